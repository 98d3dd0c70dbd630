#ifndef TUMBEL_SCREENS_ACTION_WIDGETSCALEBYCURVEWITHANCHOR_H
#define TUMBEL_SCREENS_ACTION_WIDGETSCALEBYCURVEWITHANCHOR_H

#include "Vostrel/animation/Curve.h"
#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/SharedPtr.h"

namespace Vostrel {
class Widget;
}

namespace Tumbel {

// A squash-and-stretch pop: each step sets the widget's local scale to (1 + d, 1 - d) with
// d = (curve(elapsed / duration) - 1) x amount, then moves the widget so that one edge stays
// put. Anchor mode 0 keeps the upper edge, 1 the lower edge, 2 the centre (no move). The
// widget (not owned) must outlive the action.
class Action_WidgetScaleByCurveWithAnchor : public Vostrel::IAction {
public:
    Action_WidgetScaleByCurveWithAnchor(Vostrel::Widget* widget, float amount, float duration, int anchorMode,
                                        Vostrel::SharedPtr<Vostrel::Curve> curve);
    ~Action_WidgetScaleByCurveWithAnchor() override;

    bool execute(float dt) override;

private:
    Vostrel::Widget* mWidget;
    float mAmount;
    float mDuration;
    float mElapsed;
    int mAnchorMode;
    Vostrel::SharedPtr<Vostrel::Curve> mCurve;
};

} // namespace Tumbel

#endif
