// The animation widget actions: play, and play and wait for the first loop or the end.
#include "game/objects/Action_PlayAnimationOnWidget.h"
#include "game/objects/Action_PlayAnimationOnWidgetAndWaitForCompletion.h"

#include "Vostrel/widgets/Widget_Animation.h"

namespace Tumbel {

using Vostrel::AnimationPlaybackMode;
using Vostrel::SharedPtr;
using Vostrel::Widget_Animation;

Action_PlayAnimationOnWidget::Action_PlayAnimationOnWidget(Widget_Animation& widget, std::string const& name,
                                                           AnimationPlaybackMode mode, int loops, bool flag)
    : mWidget(&widget), mFlag(flag), mAnimationName(name), mPlaybackMode(mode), mLoopCount(loops) {}

// Nothing waits for the animation: the callback is empty, and returning true ends the action in
// the same call that starts it.
bool Action_PlayAnimationOnWidget::execute(float) {
    mWidget->playAnimation(mAnimationName, mPlaybackMode, mLoopCount, SharedPtr<Vostrel::Callback>());
    return true;
}

Action_PlayAnimationOnWidgetAndWaitForCompletion::Action_PlayAnimationOnWidgetAndWaitForCompletion(
    Widget_Animation& widget, std::string const& name, AnimationPlaybackMode mode, int loops)
    : mWidget(&widget), mAnimationName(name), mFinished(false), mPlaybackMode(mode), mLoopCount(loops) {}

// The widget may still hold the callback after this action is gone, so it is disarmed to keep it
// from calling into a destroyed object. The handle is empty if setup never ran.
Action_PlayAnimationOnWidgetAndWaitForCompletion::~Action_PlayAnimationOnWidgetAndWaitForCompletion() {
    if (mCallbackHandle) {
        mCallbackHandle->disarm();
    }
}

void Action_PlayAnimationOnWidgetAndWaitForCompletion::executeSetup(float) {
    mCallback = ActionCallback<Action_PlayAnimationOnWidgetAndWaitForCompletion>::make(
        this, &Action_PlayAnimationOnWidgetAndWaitForCompletion::_finishedCallback, mCallbackHandle);
    // If the animation can't start, no callback will come, so the action is marked finished here;
    // otherwise it would wait forever.
    if (!mWidget->playAnimation(mAnimationName, mPlaybackMode, mLoopCount, mCallback)) {
        mFinished = true;
    }
}

bool Action_PlayAnimationOnWidgetAndWaitForCompletion::execute(float) {
    return mFinished;
}

// Only sets the flag; the action ends when execute next reads it.
void Action_PlayAnimationOnWidgetAndWaitForCompletion::_finishedCallback(void*) {
    mFinished = true;
}

} // namespace Tumbel
