#ifndef TUMBEL_SCREENS_MENUS_SCREEN_MENUBACKGROUND_H
#define TUMBEL_SCREENS_MENUS_SCREEN_MENUBACKGROUND_H

#include "Vostrel/core/Vector2.h"
#include "game/screens/menus/BackdropScreen.h"

#include <map>

namespace Tumbel {

// The scroll speed of a menu-background layer with timeLeft of duration seconds left: over
// the first half it rises from 0 to the full direction (a quarter cosine), over the second
// half it falls back to 0 (a quarter sine); with easeOutOnly the fall spans the whole
// duration, so the scroll starts at full speed. A duration not above 0 gives no speed.
Vostrel::Vector2 menuBackgroundScrollSpeed(Vostrel::Vector2 const& direction, float duration, float timeLeft,
                                           bool easeOutOnly);

// Tiled layers kept under other screens, drawn in the layer-0 pass only. Labels 10..19 are
// background layers whose tiles scroll while an animate request runs; 20 and above are
// highlight layers, which stay still. Reacts to no input.
class Screen_MenuBackground : public BackdropScreen {
public:
    struct AnimationInfo {
        int isHilight;
        float timeLeft;
        float speedFactor;
    };

    static constexpr float BACKGROUND_SPEED_FACTOR = 2.0f;
    static constexpr float HILIGHT_SPEED_FACTOR = 0.5f;

    Screen_MenuBackground();
    ~Screen_MenuBackground() override;

    void enter() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "AnimateDirection" with "AnimateDuration" start a scroll that begins at full speed.
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void _buildUI() override;

    // Starts a scroll of every layer along direction (made length 1) for duration seconds;
    // before the layout exists the request waits and runs once it is built. A zero or
    // non-finite direction is ignored.
    void animate(Vostrel::Vector2 const& direction, float duration, bool easeOutOnly);

    // The layout callback: one entry per widget, then any waiting request.
    void _finishedLoadingWidgets(void* result);

    std::map<Vostrel::Widget*, AnimationInfo> const& getAnimationInfo() const { return mAnimationInfo; }
    bool isAnimatePending() const { return mAnimatePending; }

protected:
    std::map<Vostrel::Widget*, AnimationInfo> mAnimationInfo;
    Vostrel::Vector2 mAnimateDirection;
    float mAnimateDuration;
    bool mEaseOutOnly;
    bool mAnimatePending;
};

} // namespace Tumbel

#endif
