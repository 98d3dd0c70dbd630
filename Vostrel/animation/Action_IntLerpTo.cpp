/*
 * Eases an int through float arithmetic and drops the fraction on writing: from 0 to 10, progress
 * 0.37 stores 3.
 */
#include "Vostrel/animation/Action_IntLerpTo.h"

namespace Vostrel {

void Action_IntLerpTo::executeSetup(float dt) {
    (void)dt;
    mFrom = *mTarget;
}

float Action_IntLerpTo::_interpolate() const {
    float from = static_cast<float>(mFrom);
    return from + (static_cast<float>(mTo) - from) * _progress();
}

void Action_IntLerpTo::_write(float const& value) {
    *mTarget = static_cast<int>(value);
}

} // namespace Vostrel
