/*
 * Each scale is computed from the one captured at setup, not from the node's current scale, so
 * steps never compound.
 */
#include "Vostrel/animation/Action_NodeScaleTo.h"
#include "Vostrel/graphics/Node.h"

namespace Vostrel {

void Action_NodeScaleTo::executeSetup(float dt) {
    (void)dt;
    mFrom = mTarget->getLocalScale2D();
}

Vector2 Action_NodeScaleTo::_interpolate() const {
    return mFrom.slerp(mTo, _progress());
}

void Action_NodeScaleTo::_write(Vector2 const& value) {
    mTarget->setLocalScale2D(value);
}

} // namespace Vostrel
