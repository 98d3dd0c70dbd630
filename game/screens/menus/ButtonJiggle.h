// What the collectibles gallery and the achievement shelves do alike with their picture
// buttons: the short squash of a pressed picture, and the focus sounds of a page whose back
// button sounds apart from the rest.
#pragma once

#include "Vostrel/widgets/Widget.h"
#include "Vostrel/widgets/WidgetManager.h"

namespace Vostrel {
class Curve;
}

namespace Tumbel {

class ButtonJiggle {
public:
    // The bounce both pages read their squash from.
    static char const* const kCurve;

    // Runs the jiggle time down by dt (not below 0) and squashes the widget by the curve:
    // with t = time / JIGGLE_DURATION, k = (curve(1 - t) - 1) x JIGGLE_CURVE_FACTOR, its
    // scale becomes (1 + k, 1 - k). Nothing while the time is 0 or less; a missing widget
    // or curve only runs the time down.
    static void step(Vostrel::Widget* widget, Vostrel::Curve const* curve, float& time, float dt);
    // The same run-down of the time, answering k (0 without a curve or once the time is 0).
    static float squash(Vostrel::Curve const* curve, float& time, float dt);

    // Finger down plays group 140 (142 on the back button), finger left or up 141 (143);
    // only for enabled push buttons that do not react on touch-down.
    static void focusSound(Vostrel::Widget* widget, Vostrel::FocusEvent event, int backId);
};

} // namespace Tumbel
