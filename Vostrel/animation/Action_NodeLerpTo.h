#ifndef VOSTREL_ANIMATION_ACTION_NODELERPTO_H
#define VOSTREL_ANIMATION_ACTION_NODELERPTO_H

#include "Vostrel/animation/InterpolatingAction.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

class Node;

// Moves a node's local 2D position linearly from where it is at the first step to `to`.
// The node must outlive the action.
class Action_NodeLerpTo : public InterpolatingAction<Vector2, Vector2, Node> {
public:
    using InterpolatingAction<Vector2, Vector2, Node>::InterpolatingAction;

    void executeSetup(float dt) override;
    Vector2 _interpolate() const override;

protected:
    void _write(Vector2 const& value) override;
};

} // namespace Vostrel

#endif
