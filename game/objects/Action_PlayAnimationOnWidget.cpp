/*
 * Passes the stored name, mode and loop count to the widget and is done after one call.
 */
#include "game/objects/Action_PlayAnimationOnWidget.h"

#include "Vostrel/widgets/Widget_Animation.h"

namespace Tumbel {

using Vostrel::AnimationPlaybackMode;
using Vostrel::SharedPtr;
using Vostrel::Widget_Animation;

// Copies the name but keeps only the widget's address.
Action_PlayAnimationOnWidget::Action_PlayAnimationOnWidget(Widget_Animation& widget, std::string const& name,
                                                           AnimationPlaybackMode mode, int loops, bool flag)
    : mWidget(&widget), mFlag(flag), mAnimationName(name), mPlaybackMode(mode), mLoopCount(loops) {}

bool Action_PlayAnimationOnWidget::execute(float) {
    // With an empty callback, this action is not told when the animation ends.
    mWidget->playAnimation(mAnimationName, mPlaybackMode, mLoopCount, SharedPtr<Vostrel::Callback>());
    return true;
}

} // namespace Tumbel
