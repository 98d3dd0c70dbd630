#include "Vostrel/animation/Action_NodeLerpTo.h"
#include "Vostrel/graphics/Node.h"

namespace Vostrel {

Action_NodeLerpTo::Action_NodeLerpTo(Node* node, Vector2 const& to, float duration)
    : InterpolatingAction<Vector2>(to, duration), mNode(node) {}

void Action_NodeLerpTo::executeSetup(float dt) {
    (void)dt;
    mFrom = mNode->getLocalPosition2D();
}

Vector2 Action_NodeLerpTo::_interpolate() const {
    return mFrom.lerp(mTo, _progress());
}

void Action_NodeLerpTo::_write(Vector2 const& value) {
    mNode->setLocalPosition2D(value);
}

} // namespace Vostrel
