/*
 * Takes the node's local 2D position as the start and sets each blend of start and goal through
 * the node.
 */
#include "Vostrel/animation/Action_NodeLerpTo.h"
#include "Vostrel/graphics/Node.h"

namespace Vostrel {

void Action_NodeLerpTo::executeSetup(float dt) {
    (void)dt;
    mFrom = mTarget->getLocalPosition2D();
}

Vector2 Action_NodeLerpTo::_interpolate() const {
    return mFrom.lerp(mTo, _progress());
}

void Action_NodeLerpTo::_write(Vector2 const& value) {
    mTarget->setLocalPosition2D(value);
}

} // namespace Vostrel
