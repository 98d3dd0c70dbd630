/*
 * Drives a widget's squash from a curve: elapsed time picks a curve value, that value becomes a
 * scale offset, and half of the resulting height change becomes a vertical shift.
 */
#include "game/screens/Action_WidgetScaleByCurveWithAnchor.h"

#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/widgets/Widget.h"

namespace Tumbel {

Action_WidgetScaleByCurveWithAnchor::Action_WidgetScaleByCurveWithAnchor(Vostrel::Widget* widget, float amount,
                                                                         float duration, int anchorMode,
                                                                         Vostrel::SharedPtr<Vostrel::Curve> curve)
    : mWidget(widget), mAmount(amount), mDuration(duration), mElapsed(0.0f), mAnchorMode(anchorMode),
      mCurve(curve) {}

Action_WidgetScaleByCurveWithAnchor::~Action_WidgetScaleByCurveWithAnchor() {}

bool Action_WidgetScaleByCurveWithAnchor::execute(float dt) {
    mElapsed += dt;
    Vostrel::Vector2 scaleBefore = mWidget->getLocalScale2D();
    Vostrel::Vector2 sizeBefore = mWidget->getSize();
    float c = mCurve->evaluate(Vostrel::getInterpVal(mElapsed, 0.0f, mDuration));
    float squash = (c - 1.0f) * mAmount;
    // The offset is target minus current, so steps do not pile up. With an amount of 0.2 and a
    // curve value of 1.5, squash is 0.1 and the target is (1.1, 0.9).
    mWidget->applyScaleOffset2D(
        Vostrel::Vector2(1.0f + squash - scaleBefore.x, 1.0f - squash - scaleBefore.y));
    if (mAnchorMode != 2) {
        // Widgets are placed by their centre and y grows downward.
        float shift = (mWidget->getSize().y - sizeBefore.y) * 0.5f;
        // A height that grows by 20 gives a shift of 10 downward, which holds the upper edge; the
        // negated shift holds the lower one.
        if (mAnchorMode == 1) {
            shift = -shift;
        }
        mWidget->applyPositionOffset2D(Vostrel::Vector2(0.0f, shift));
    }
    return mElapsed >= mDuration;
}

} // namespace Tumbel
