#ifndef VOSTREL_ANIMATION_ACTION_INTLERPTO_H
#define VOSTREL_ANIMATION_ACTION_INTLERPTO_H

#include "Vostrel/animation/InterpolatingAction.h"

namespace Vostrel {

// Moves an int linearly from its value at the first step to `to`; the eased value is
// computed as a float and written truncated toward zero. The int must outlive the action.
class Action_IntLerpTo : public InterpolatingAction<int, float, int> {
public:
    using InterpolatingAction<int, float, int>::InterpolatingAction;

    void executeSetup(float dt) override;
    float _interpolate() const override;

protected:
    void _write(float const& value) override;
};

} // namespace Vostrel

#endif
