// Starts a named animation (or group) on an animation widget and finishes in the same
// step, whether the widget started it or not.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/graphics/SpriteAnimation.h"

#include <string>

namespace Vostrel {
class Widget_Animation;
}

namespace Tumbel {

// The widget must outlive the action.
class Action_PlayAnimationOnWidget : public Vostrel::IAction {
public:
    // The last flag is kept and not used.
    Action_PlayAnimationOnWidget(Vostrel::Widget_Animation& widget, std::string const& name,
                                 Vostrel::AnimationPlaybackMode mode, int loops, bool flag);

    bool execute(float dt) override;

    bool getFlag() const { return mFlag; }

private:
    Vostrel::Widget_Animation* mWidget;
    bool mFlag;
    std::string mAnimationName;
    Vostrel::AnimationPlaybackMode mPlaybackMode;
    int mLoopCount;
};

} // namespace Tumbel
