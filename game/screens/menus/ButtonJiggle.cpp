/*
 * Squashes and stretches a widget along a curve while a countdown runs, and picks the press and
 * release sounds of push buttons. The caller keeps the remaining time; step lets squash reduce it
 * and turns the result into a scale.
 */
#include "game/screens/menus/ButtonJiggle.h"

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>

namespace Tumbel {

char const* const ButtonJiggle::kCurve = "/Tumbel/Curves/one_to_one_bounce_fade.xml";

void ButtonJiggle::step(Vostrel::Widget* widget, Vostrel::Curve const* curve, float& time, float dt) {
    if (!(time > 0.0f)) {
        return;
    }
    // Comes before the null checks so that the countdown runs out even without a widget or curve.
    float const k = squash(curve, time, dt);
    if (!widget || !curve) {
        return;
    }
    Vostrel::Vector2 const wanted(1.0f + k, 1.0f - k);
    // The offset is the wanted scale minus the current one: for k 0.1 and a current scale of 1.0
    // by 1.0 it is 0.1 by -0.1.
    widget->applyScaleOffset2D(wanted - widget->getLocalScale2D());
}

float ButtonJiggle::squash(Vostrel::Curve const* curve, float& time, float dt) {
    if (!(time > 0.0f)) {
        return 0.0f;
    }
    time = std::max(0.0f, time - dt);
    if (!curve) {
        return 0.0f;
    }
    float const t = Vostrel::getInterpVal(time / TumbelConstants::JIGGLE_DURATION, 0.0f, 1.0f);
    // The time counts down, so 1 - t reads the curve forwards; a curve value of 1 gives no squash.
    return (curve->evaluate(1.0f - t) - 1.0f) * TumbelConstants::JIGGLE_CURVE_FACTOR;
}

void ButtonJiggle::focusSound(Vostrel::Widget* widget, Vostrel::FocusEvent event, int backId) {
    if (!widget || widget->getType() != Vostrel::WT_PUSH_BUTTON || !widget->isEnabled() ||
        static_cast<Vostrel::Widget_PushButton*>(widget)->mReactOnDown) {
        return;
    }
    bool const back = widget->getWidgetNameAsInt() == backId;
    int group;
    if (event == Vostrel::FE_FINGER_DOWN) {
        group = back ? 142 : 140;
    } else if (event == Vostrel::FE_FINGER_LEFT || event == Vostrel::FE_FINGER_UP) {
        group = back ? 143 : 141;
    } else {
        return;
    }
    Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

} // namespace Tumbel
