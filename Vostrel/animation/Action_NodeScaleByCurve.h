#ifndef VOSTREL_ANIMATION_ACTION_NODESCALEBYCURVE_H
#define VOSTREL_ANIMATION_ACTION_NODESCALEBYCURVE_H

#include "Vostrel/animation/Curve.h"
#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/SharedPtr.h"

namespace Vostrel {

class Node;

// Squash and stretch: each step sets the node's local scale to (1 + d, 1 - d) with
// d = (curve(elapsed / duration, held to 0..1) - 1) x amount, written as an offset so a node
// class that overrides applyScaleOffset2D sees it as one. A curve that starts and ends at 1
// leaves the node at (1, 1); the scale it had before is not restored. The node must outlive
// the action.
class Action_NodeScaleByCurve : public IAction {
public:
    Action_NodeScaleByCurve(Node* node, float amount, float duration, SharedPtr<Curve> curve);

    bool execute(float dt) override;

private:
    Node* mNode;
    float mAmount;
    float mDuration;
    float mElapsed;
    SharedPtr<Curve> mCurve;
};

} // namespace Vostrel

#endif
