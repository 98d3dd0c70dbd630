#ifndef VOSTREL_ANIMATION_ACTION_NODESCALETO_H
#define VOSTREL_ANIMATION_ACTION_NODESCALETO_H

#include "Vostrel/animation/InterpolatingAction.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

class Node;

// Scales a node from its local 2D scale at the first step to `to`, eased in and out
// (Vector2::slerp). The node must outlive the action.
class Action_NodeScaleTo : public InterpolatingAction<Vector2, Vector2, Node> {
public:
    using InterpolatingAction<Vector2, Vector2, Node>::InterpolatingAction;

    void executeSetup(float dt) override;
    Vector2 _interpolate() const override;

protected:
    void _write(Vector2 const& value) override;
};

} // namespace Vostrel

#endif
