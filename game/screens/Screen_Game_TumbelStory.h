// The gameplay screen of every story level (the factory's class for 516): the gameplay
// screen whose HUD slot shows the picture of the level's collectible and whose lost level
// names the kind of failure in its analytics event.
#pragma once

#include "game/screens/Screen_Game.h"

namespace Tumbel {

class Screen_Game_TumbelStory : public Screen_Game {
public:
    // The failure texts of the analytics event.
    static char const* const kUnknownFailure;
    static char const* const kOutOfWater;
    static char const* const kOutOfSteam;

    Screen_Game_TumbelStory();
    ~Screen_Game_TumbelStory() override;

    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;

    // Why a level was lost, as the analytics event names it: no fluid left (reason 1)
    // with a generator that takes water, or one that takes steam but not water.
    static char const* failureText(World const* world);

protected:
    void _loadCharacter() override {}
    void _finalLoadStep() override;
    void _gameLost() override;
    void _handleAnimationEvent(void*) override {}
    virtual void _voiceWillPlayCallback(void*) {}
};

} // namespace Tumbel
