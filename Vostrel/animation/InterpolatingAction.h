#ifndef VOSTREL_ANIMATION_INTERPOLATINGACTION_H
#define VOSTREL_ANIMATION_INTERPOLATINGACTION_H

#include "Vostrel/animation/IAction.h"

namespace Vostrel {

// The shared step of the actions that ease a value of what mTarget points at from where it
// stands at their first step (their set-up reads it into mFrom) to mTo over a duration. Each
// step moves elapsed on without passing the duration, writes _interpolate() and finishes
// once the duration is reached, so the last step writes exactly the value at t = 1. The
// target is not owned and must outlive the action.
template <class Value, class Result, class Target> class InterpolatingAction : public IAction {
public:
    InterpolatingAction(Target* target, Value const& to, float duration)
        : mTarget(target), mFrom(), mTo(to), mDuration(duration), mElapsed(0.0f) {}

    bool execute(float dt) override {
        mElapsed = mElapsed + dt < mDuration ? mElapsed + dt : mDuration;
        _write(_interpolate());
        return mElapsed >= mDuration;
    }

    // The value at the current progress; subclasses change only the easing.
    virtual Result _interpolate() const = 0;

protected:
    // elapsed / duration. A duration of 0 or less jumps to the end at the first step rather
    // than dividing 0 by 0.
    float _progress() const { return mDuration > 0.0f ? mElapsed / mDuration : 1.0f; }

    virtual void _write(Result const& value) = 0;

    Target* mTarget;
    Value mFrom;
    Value mTo;
    float mDuration;
    float mElapsed;
};

} // namespace Vostrel

#endif
