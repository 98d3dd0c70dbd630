/*
 * Values between two keys are blended by the fraction s that findSegment returns. The one-value
 * constructor and the loader both add their keys first and then store the segment slopes in them.
 */
#include "Vostrel/animation/LinearCurve.h"

namespace Vostrel {

LinearCurve::LinearCurve() {}

LinearCurve::LinearCurve(float value) {
    addCurveKey(CurveKey(0.0f, value));
    computeTangents();
}

float LinearCurve::_evaluateCurve(float t, float offset) const {
    int segment = 0;
    int next = 0;
    const float s = findSegment(t, segment, next);
    const CurveKey& a = mKeys[segment];
    const CurveKey& b = mKeys[next];
    return offset + a.internalValue + (b.internalValue - a.internalValue) * s;
}

Curve::MinMax LinearCurve::getMinMaxNonTimeValue() const {
    return getMinMaxKeyValue();
}

bool LinearCurve::loadFromXmlNode(xmlNode* root, float threshold) {
    _loadCurveElement(root, threshold, XKK_LINEAR, 1);
    computeTangents();
    return true;
}

void LinearCurve::computeTangents() {
    const unsigned n = mKeys.size();
    if (n < 2)
        return;
    // Each segment's slope goes to both of its ends, with the sign turned on the incoming side:
    // keys (0, 1) and (2, 5) give tangentOut 2 and tangentIn -2.
    for (unsigned i = 0; i + 1 < n; ++i) {
        const float slope = (mKeys[i + 1].internalValue - mKeys[i].internalValue) /
                            (mKeys[i + 1].position - mKeys[i].position);
        mKeys[i].tangentOut = slope;
        mKeys[i + 1].tangentIn = -slope;
    }
    mKeys[0].tangentIn = -mKeys[0].tangentOut;
    mKeys[n - 1].tangentOut = -mKeys[n - 1].tangentIn;
}

} // namespace Vostrel
