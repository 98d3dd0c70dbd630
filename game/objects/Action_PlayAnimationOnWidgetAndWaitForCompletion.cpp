/*
 * Turns the widget's completion callback into a flag: setup creates the callback and starts the
 * animation, the callback sets mFinished, and execute only reports it.
 */
#include "game/objects/Action_PlayAnimationOnWidgetAndWaitForCompletion.h"

#include "Vostrel/widgets/Widget_Animation.h"

namespace Tumbel {

using Vostrel::AnimationPlaybackMode;
using Vostrel::SharedPtr;
using Vostrel::Widget_Animation;

Action_PlayAnimationOnWidgetAndWaitForCompletion::Action_PlayAnimationOnWidgetAndWaitForCompletion(
    Widget_Animation& widget, std::string const& name, AnimationPlaybackMode mode, int loops)
    : mWidget(&widget), mAnimationName(name), mFinished(false), mPlaybackMode(mode), mLoopCount(loops) {}

Action_PlayAnimationOnWidgetAndWaitForCompletion::~Action_PlayAnimationOnWidgetAndWaitForCompletion() {
    // The handle stays null until setup has run; after that mCallback still holds a reference
    // here, so the raw pointer is valid.
    if (mCallbackHandle) {
        mCallbackHandle->disarm();
    }
}

void Action_PlayAnimationOnWidgetAndWaitForCompletion::executeSetup(float) {
    mCallback = ActionCallback<Action_PlayAnimationOnWidgetAndWaitForCompletion>::make(
        this, &Action_PlayAnimationOnWidgetAndWaitForCompletion::_finishedCallback, mCallbackHandle);
    // A refused start would leave nothing to set the flag, so it is set here and the next execute
    // returns true.
    if (!mWidget->playAnimation(mAnimationName, mPlaybackMode, mLoopCount, mCallback)) {
        mFinished = true;
    }
}

bool Action_PlayAnimationOnWidgetAndWaitForCompletion::execute(float) {
    return mFinished;
}

void Action_PlayAnimationOnWidgetAndWaitForCompletion::_finishedCallback(void*) {
    mFinished = true;
}

} // namespace Tumbel
