#ifndef VOSTREL_ANIMATION_ACTION_DELAY_H
#define VOSTREL_ANIMATION_ACTION_DELAY_H

#include "Vostrel/animation/IAction.h"

namespace Vostrel {

// Finishes once the given number of seconds has passed (at the first step for 0 or less).
class Action_Delay : public IAction {
public:
    explicit Action_Delay(float duration) : mElapsed(0.0f), mDuration(duration) {}

    bool execute(float dt) override {
        mElapsed += dt;
        return mElapsed >= mDuration;
    }

private:
    float mElapsed;
    float mDuration;
};

} // namespace Vostrel

#endif
