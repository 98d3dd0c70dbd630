/*
 * Evaluates a curve whose segments each follow their own easing function. Loading fills the keys,
 * then derives the value change and time from each key to the next. Evaluation finds the segment
 * for a time and hands its start value, change and length to the stored function. The easing list
 * runs parallel to the keys but may be shorter, and a missing entry reads as linear.
 */
#include "Vostrel/animation/TweenedLinearCurve.h"

namespace Vostrel {

TweenedLinearCurve::TweenedLinearCurve() {}

bool TweenedLinearCurve::loadFromXmlNode(xmlNode* root, float threshold) {
    _loadCurveElement(root, threshold, XKK_TWEENED, 1);
    // Needs the loaded keys, so it must follow the element load: keys at 0 and 2 with values 10
    // and 16 give the pairs (6, 2) and (0, 1).
    _computeDurations();
    computeTangents();
    return true;
}

bool TweenedLinearCurve::_appendXmlKey(const CurveKey& key, Tweens::EasingFunction easing) {
    return addCurveKeyWithEasing(key, easing);
}

bool TweenedLinearCurve::addCurveKeyWithEasing(const CurveKey& key, Tweens::EasingFunction easing) {
    if (!addCurveKey(key))
        return false;
    // Keys added through the plain append have no function of their own: they ease linearly.
    while (mEasingFunctions.size() + 1 < mKeys.size())
        mEasingFunctions.push_back(&Tweens::linearTween);
    // The padding above puts this entry at the new key's index: after three plain keys, the fourth
    // key first gets three linear entries, then its own.
    mEasingFunctions.push_back(easing ? easing : &Tweens::linearTween);
    return true;
}

Tweens::EasingFunction TweenedLinearCurve::getEasingFunction(unsigned index) const {
    if (index < mEasingFunctions.size() && mEasingFunctions[index])
        return mEasingFunctions[index];
    return &Tweens::linearTween;
}

void TweenedLinearCurve::_computeDurations() {
    const unsigned n = mKeys.size();
    KeyToKeyDuration zero = {0.0f, 0.0f};
    mDurations.resize(n, zero);
    if (n == 0)
        return;
    for (unsigned i = 0; i + 1 < n; ++i) {
        mDurations[i].change = mKeys[i + 1].internalValue - mKeys[i].internalValue;
        mDurations[i].time = mKeys[i + 1].position - mKeys[i].position;
    }
    // With no next key the change is zero, and a time of 1 keeps the easing division defined, so
    // the last key holds its value.
    mDurations[n - 1].change = 0.0f;
    mDurations[n - 1].time = 1.0f;
}

TweenedLinearCurve::KeyToKeyDuration TweenedLinearCurve::_durationAt(unsigned index) const {
    if (index < mDurations.size())
        return mDurations[index];
    // Keys appended after the last duration step: derive the pair from the keys.
    KeyToKeyDuration d = {0.0f, 1.0f};
    if (index + 1 < mKeys.size()) {
        d.change = mKeys[index + 1].internalValue - mKeys[index].internalValue;
        d.time = mKeys[index + 1].position - mKeys[index].position;
    }
    return d;
}

float TweenedLinearCurve::_evaluateCurve(float t, float /*offset*/) const {
    // The offset of CycleOffset is not applied: tweened curves repeat plainly.
    int segment = 0;
    int next = 0;
    findSegment(t, segment, next);
    const CurveKey& a = mKeys[segment];
    const KeyToKeyDuration d = _durationAt(static_cast<unsigned>(segment));
    // Easing functions expect time measured from the segment start, hence the subtraction.
    return getEasingFunction(static_cast<unsigned>(segment))(t - a.position, a.internalValue, d.change,
                                                             d.time);
}

} // namespace Vostrel
