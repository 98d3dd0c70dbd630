// A timeline action that writes a value into a variable it does not own, then finishes
// at once. The owner keeps the variable alive while the action may run (a member of the
// object whose timeline runs it).
#pragma once

#include "Vostrel/animation/IAction.h"

namespace Tumbel {

template <class T> class Action_SetValue : public Vostrel::IAction {
public:
    Action_SetValue(T* target, T value) : mTarget(target), mValue(value) {}

    bool execute(float) override {
        if (mTarget) {
            *mTarget = mValue;
        }
        return true;
    }

private:
    T* mTarget;
    T mValue;
};

} // namespace Tumbel
