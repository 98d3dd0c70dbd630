#include "Vostrel/animation/Action_NodeScaleTo.h"
#include "Vostrel/graphics/Node.h"

namespace Vostrel {

Action_NodeScaleTo::Action_NodeScaleTo(Node* node, Vector2 const& to, float duration)
    : InterpolatingAction<Vector2>(to, duration), mNode(node) {}

void Action_NodeScaleTo::executeSetup(float dt) {
    (void)dt;
    mFrom = mNode->getLocalScale2D();
}

Vector2 Action_NodeScaleTo::_interpolate() const {
    return mFrom.slerp(mTo, _progress());
}

void Action_NodeScaleTo::_write(Vector2 const& value) {
    mNode->setLocalScale2D(value);
}

} // namespace Vostrel
