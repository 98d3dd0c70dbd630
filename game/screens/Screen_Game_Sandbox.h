// The gameplay screen of a pack's sandbox level: the level runs beneath the calendar level
// select (which it pushes over itself) with no goal checked, no results screen and no HUD.
// It carries the ordinary gameplay screen's id 516, so every lookup of 516 finds it.
// GameSettings::mIsSandbox is true exactly while one exists.
#pragma once

#include "game/screens/Screen_Game.h"

namespace Tumbel {

class Screen_Game_Sandbox : public Screen_Game {
public:
    Screen_Game_Sandbox();
    ~Screen_Game_Sandbox() override;

    // The gameplay screen's, then "ResumeScreen" (a bool) when present.
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    // The gameplay screen's enter; then, unless rebuilding a resume stack, pushes the
    // calendar level select (522) with "World" and commits at once.
    void enter() override;
    void update(float dt, bool isTop) override;
    // The level is drawn in the frame's last screen layer, under the calendar's last pass:
    // each pass clears the colour buffer, hides the title widgets and draws the gameplay
    // screen's other pass (a reload's fade is drawn over the level).
    void draw(int layer) override;
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    // Hides the HUD: the heads, the collectible slot and icon, the title, the buttons and
    // the camera slider.
    void hideGameUI();

    bool isResumeScreen() const { return mResumeScreen; }

protected:
    void _finalLoadStep() override;

    bool mResumeScreen;
};

} // namespace Tumbel
