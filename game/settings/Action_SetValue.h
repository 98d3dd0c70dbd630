// A timeline action that writes a stored value to a target once: its first step writes the
// value and finishes. It owns nothing but its copy of the value; the target (not owned)
// must outlive the action. Header-only so that the world and the screens share it.
#pragma once

#include "Vostrel/animation/IAction.h"

namespace Tumbel {

template <class T> class Action_SetValue : public Vostrel::IAction {
public:
    Action_SetValue(T* target, T const& value) : mTarget(target), mValue(value) {}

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
