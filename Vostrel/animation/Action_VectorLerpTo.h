#ifndef VOSTREL_ANIMATION_ACTION_VECTORLERPTO_H
#define VOSTREL_ANIMATION_ACTION_VECTORLERPTO_H

#include "Vostrel/animation/InterpolatingAction.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

// Moves a vector linearly from its value at the first step to `to`. The vector must
// outlive the action.
class Action_VectorLerpTo : public InterpolatingAction<Vector2, Vector2, Vector2> {
public:
    using InterpolatingAction<Vector2, Vector2, Vector2>::InterpolatingAction;

    void executeSetup(float dt) override;
    Vector2 _interpolate() const override;

protected:
    void _write(Vector2 const& value) override;
};

// The same with an ease in and out (Vector2::slerp).
class Action_VectorSlerpTo : public Action_VectorLerpTo {
public:
    using Action_VectorLerpTo::Action_VectorLerpTo;
    Vector2 _interpolate() const override;
};

} // namespace Vostrel

#endif
