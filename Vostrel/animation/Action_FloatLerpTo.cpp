#include "Vostrel/animation/Action_FloatLerpTo.h"

#include "Vostrel/core/VostrelMath.h"

#include <cmath>

namespace Vostrel {

namespace {
// Single-precision constants of the easings; the in-out easing's quarter turn is a little
// short of pi/2 and stays so.
const float kInOutQuarter = 1.570796f;
} // namespace

void Action_FloatLerpTo::executeSetup(float dt) {
    (void)dt;
    mFrom = *mTarget;
}

float Action_FloatLerpTo::_interpolate() const {
    return _blend(_progress());
}

void Action_FloatLerpTo::_write(float const& value) {
    *mTarget = value;
}

float Action_FloatSlerpIn::_interpolate() const {
    return _blend(1.0f - std::cos(_progress() * kHalfPi));
}

float Action_FloatSlerpOut::_interpolate() const {
    return _blend(std::sin(_progress() * kHalfPi));
}

float Action_FloatSlerpTo::_interpolate() const {
    return _blend(0.5f + 0.5f * std::sin(_progress() * kPi - kInOutQuarter));
}

} // namespace Vostrel
