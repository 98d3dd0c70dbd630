/*
 * Captures the vector's value as the start and writes blends straight through the pointer; the
 * slerp variant replaces only the blend.
 */
#include "Vostrel/animation/Action_VectorLerpTo.h"

namespace Vostrel {

void Action_VectorLerpTo::executeSetup(float dt) {
    (void)dt;
    mFrom = *mTarget;
}

Vector2 Action_VectorLerpTo::_interpolate() const {
    return mFrom.lerp(mTo, _progress());
}

void Action_VectorLerpTo::_write(Vector2 const& value) {
    *mTarget = value;
}

Vector2 Action_VectorSlerpTo::_interpolate() const {
    return mFrom.slerp(mTo, _progress());
}

} // namespace Vostrel
