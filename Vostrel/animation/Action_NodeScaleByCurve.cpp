#include "Vostrel/animation/Action_NodeScaleByCurve.h"

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Node.h"

namespace Vostrel {

Action_NodeScaleByCurve::Action_NodeScaleByCurve(Node* node, float amount, float duration, SharedPtr<Curve> curve)
    : mNode(node), mAmount(amount), mDuration(duration), mElapsed(0.0f), mCurve(curve) {}

bool Action_NodeScaleByCurve::execute(float dt) {
    mElapsed += dt;
    // A duration of 0 or less goes straight to the curve's end (no 0 / 0 on a zero step).
    float t = mDuration > 0.0f ? clampf(mElapsed / mDuration, 0.0f, 1.0f) : 1.0f;
    float d = (mCurve->evaluate(t) - 1.0f) * mAmount;
    Vector2 scale = mNode->getLocalScale2D();
    mNode->applyScaleOffset2D(Vector2(1.0f + d - scale.x, 1.0f - d - scale.y));
    return mElapsed >= mDuration;
}

} // namespace Vostrel
