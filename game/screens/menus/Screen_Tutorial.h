// The one-page "how to play" screen. Opened from the main menu on a first play it offers
// only the forward button (the first level pack starts); opened from the settings page it
// offers only the back button.
#pragma once

#include "Vostrel/core/MessageReceiver.h"
#include "game/screens/TQScreen.h"

namespace Tumbel {

class Screen_Tutorial : public TQScreen, public Vostrel::MessageReceiver {
public:
    // Widget ids of the layout.
    static int const kForwardButton = 1;
    static int const kBackButton = 3;

    Screen_Tutorial();
    ~Screen_Tutorial() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // The presence of "FromMainMenu" (any value) picks the main-menu route.
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // Once per screen: pops this screen and, when it was the only one, rebuilds the menu
    // it came from.
    void backKeyPressed() override;
    void _buildUI() override;

    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    bool messageRx(Vostrel::Message const& message) override;

    // Pops every screen and starts the first level pack; stays (logged) while the gameplay
    // screen cannot be made.
    void forwardKeyPressed();

    void _finishedLoadingWidgets(void* parameters);

    bool isFromMainMenu() const { return mFromMainMenu; }

private:
    bool mFromMainMenu;
    bool mBackPressed;
};

} // namespace Tumbel
