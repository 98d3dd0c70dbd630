// The overlay of the resume view that greets a returning player: the game's logo in the
// player's language and a resume button over a sandbox level running below it (the
// resume sandbox). It takes no touch for itself: touches also reach the level.
#pragma once

#include "game/screens/TQScreen.h"

#include <string>

namespace Tumbel {

class Screen_Resume : public TQScreen {
public:
    // Widget ids of "/Tumbel/Data/SN_Resume.xml".
    enum WidgetName {
        WN_Logo = 101,
        WN_Resume = 1016,
        WN_Restart = 230,
    };

    static char const* const kLayout;

    Screen_Resume();
    ~Screen_Resume() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    // Every widget, in every pass.
    void draw(int layer) override;
    bool consumesInput() override { return false; }
    void _buildUI() override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    void _finishedLoadingWidgets(void* data);
    void _setGameLogoForLanguage();
    // The logo texture's path for an ISO language code.
    static std::string _logoPathForLanguage(std::string const& code);
};

} // namespace Tumbel
