// Plays a named animation (or group) on an animation widget and waits until the widget
// reports that it looped or finished: a looping animation completes the action at the end
// of its first pass. A name the widget does not start finishes the action in its first
// step. If something else plays on the widget first, the action is no longer told and
// waits until its track is cleared.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "game/objects/ActionCallback.h"

#include <string>

namespace Vostrel {
class Widget_Animation;
}

namespace Tumbel {

// The widget must outlive the action.
class Action_PlayAnimationOnWidgetAndWaitForCompletion : public Vostrel::IAction {
public:
    Action_PlayAnimationOnWidgetAndWaitForCompletion(Vostrel::Widget_Animation& widget, std::string const& name,
                                                     Vostrel::AnimationPlaybackMode mode, int loops);
    ~Action_PlayAnimationOnWidgetAndWaitForCompletion() override;

    // Starts the animation with the completion callback.
    void executeSetup(float dt) override;
    bool execute(float dt) override;

    void _finishedCallback(void* data);

private:
    Vostrel::Widget_Animation* mWidget;
    std::string mAnimationName;
    bool mFinished;
    Vostrel::AnimationPlaybackMode mPlaybackMode;
    int mLoopCount;
    Vostrel::SharedPtr<Vostrel::Callback> mCallback;
    ActionCallback<Action_PlayAnimationOnWidgetAndWaitForCompletion>* mCallbackHandle = nullptr;
};

} // namespace Tumbel
