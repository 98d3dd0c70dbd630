/*
 * Evaluates, loads, measures and prints curves whose segments are cubic Beziers. Loading hands the
 * XML element to the base class reader, which fills the inherited mKeys with values and handles.
 * Evaluation comes from Curve::evaluate, which first brings the time into the key range;
 * findSegment then turns that time into a key pair and a fraction, and the bisection turns the
 * fraction into a value.
 */
#include "Vostrel/animation/BezierCurve.h"

#include <algorithm>
#include <cmath>

#include "Vostrel/core/VectorTools.h"

namespace Vostrel {

namespace {
const char* const kTag = "Vostrel";
}

BezierCurve::BezierCurve() {}

// Reports success even for a null root or an element without usable keys, so a caller that cares
// has to look at the key count.
bool BezierCurve::loadFromXmlNode(xmlNode* root, float threshold) {
    _loadCurveElement(root, threshold, XKK_BEZIER, 0);
    return true;
}

float BezierCurve::BezierInterpY(const CurveKey& a, const CurveKey& b, float s) {
    // The fraction becomes a time again: keys at 0 and 4 with s = 0.25 give target 1. The first
    // try is u = 0.5; if its point lies at time 1 or later, the next try is 0.25, otherwise 0.75.
    // This relies on time rising along the segment.
    const float target = a.position + (b.position - a.position) * s;
    const Vector2 p0(a.position, a.internalValue);
    const Vector2 p1(a.handleRightPosition, a.handleRightValue);
    const Vector2 p2(b.position, b.internalValue);
    const Vector2 p3(b.handleLeftPosition, b.handleLeftValue);
    float lo = 0.0f;
    float hi = 1.0f;
    Vector2 p = p0;
    for (int round = 0; round < kMaxBisectionRounds; ++round) {
        const float u = (lo + hi) * 0.5f;
        p = VectorTools::bezierInterp(p0, p1, p2, p3, u);
        if (p.x >= target)
            hi = u;
        else
            lo = u;
        if (std::fabs(p.x - target) <= 1e-5f)
            break;
    }
    return p.y;
}

float BezierCurve::_evaluateCurve(float t, float offset) const {
    int segment = 0;
    // findSegment leaves next alone when there is no second key, so it has to start as a valid
    // index.
    int next = 0;
    const float s = findSegment(t, segment, next);
    return offset + BezierInterpY(mKeys[segment], mKeys[next], s);
}

Curve::MinMax BezierCurve::getMinMaxNonTimeValue() const {
    if (mKeys.empty())
        return MinMax(0.0f, 0.0f);
    MinMax r(mKeys[0].internalValue, mKeys[0].internalValue);
    for (unsigned i = 1; i < mKeys.size(); ++i) {
        const CurveKey& k = mKeys[i];
        // tangentIn and tangentOut share storage with the left handle, so for these keys the log
        // shows that handle's position and value.
        Logger::printf(kTag, 1, "key: [%i] pos: [%f] val: [%f] tanIn: [%f] tanOut: [%f]\n",
                       static_cast<int>(i), k.position, k.internalValue, k.tangentIn, k.tangentOut);
        for (float v : {k.internalValue, k.handleLeftPosition, k.handleLeftValue, k.handleRightPosition,
                        k.handleRightValue}) {
            r.first = std::min(r.first, v);
            r.second = std::max(r.second, v);
        }
    }
    return r;
}

void BezierCurve::print(Logger::Severity severity) const {
    for (unsigned i = 0; i < mKeys.size(); ++i) {
        const CurveKey& k = mKeys[i];
        Logger::printf(kTag, severity, "Key: [ %i ]\n", static_cast<int>(i));
        Logger::printf(kTag, severity, "position: [ %f ]\n", k.position);
        Logger::printf(kTag, severity, "internalValue: [ %f ]\n", k.internalValue);
        Logger::printf(kTag, severity, "handleLeftPosition: [ %f ]\n", k.handleLeftPosition);
        Logger::printf(kTag, severity, "handleLeftValue: [ %f ]\n", k.handleLeftValue);
        Logger::printf(kTag, severity, "handleRightPosition: [ %f ]\n", k.handleRightPosition);
        Logger::printf(kTag, severity, "handleRightValue: [ %f ]\n", k.handleRightValue);
    }
    Logger::printf(kTag, severity, "pre-loop:           [ %i ]\n", static_cast<int>(mPreLoop));
    Logger::printf(kTag, severity, "post-loop:          [ %i ]\n", static_cast<int>(mPostLoop));
    Logger::printf(kTag, severity, "time range:         [ %f ]\n", mTimeRange);
    Logger::printf(kTag, severity, "inv time range:     [ %f ]\n", mInvTimeRange);
}

} // namespace Vostrel
