#ifndef VOSTREL_ANIMATION_ACTION_FLOATLERPTO_H
#define VOSTREL_ANIMATION_ACTION_FLOATLERPTO_H

#include "Vostrel/animation/InterpolatingAction.h"

namespace Vostrel {

// Moves a float linearly from its value at the first step to `to` over `duration` seconds.
// The float must outlive the action.
class Action_FloatLerpTo : public InterpolatingAction<float, float, float> {
public:
    using InterpolatingAction<float, float, float>::InterpolatingAction;

    void executeSetup(float dt) override;
    float _interpolate() const override;

protected:
    void _write(float const& value) override;
    // from + (to - from) x factor.
    float _blend(float factor) const { return mFrom + (mTo - mFrom) * factor; }
};

// Eases in: the change follows 1 - cos(t x pi/2).
class Action_FloatSlerpIn : public Action_FloatLerpTo {
public:
    using Action_FloatLerpTo::Action_FloatLerpTo;
    float _interpolate() const override;
};

// Eases out: the change follows sin(t x pi/2).
class Action_FloatSlerpOut : public Action_FloatLerpTo {
public:
    using Action_FloatLerpTo::Action_FloatLerpTo;
    float _interpolate() const override;
};

// Eases in and out: the change follows 0.5 + 0.5 sin(t x pi - pi/2).
class Action_FloatSlerpTo : public Action_FloatLerpTo {
public:
    using Action_FloatLerpTo::Action_FloatLerpTo;
    float _interpolate() const override;
};

} // namespace Vostrel

#endif
