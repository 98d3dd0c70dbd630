#pragma once

#include "Vostrel/animation/Curve.h"

namespace Vostrel {

// Cubic Bezier segments from the right handle of the start key and the left handle of
// the end key; handles are absolute (time, value) points.
class BezierCurve : public Curve {
public:
    BezierCurve();

    bool loadFromXmlNode(xmlNode* root, float threshold) override;
    int getWriteSize(unsigned flags) const override;
    MinMax getMinMaxNonTimeValue() const override;
    int writeToBuffer(char* out, unsigned flags, const CompressionRecord& time,
                      const CompressionRecord& value) const override;
    void print(Logger::Severity severity) const override;

    // The value of the segment a..b at the fraction s of its time span, found by bisection
    // over the Bezier parameter (at most 52 rounds, to within 1e-5 in time).
    static float BezierInterpY(const CurveKey& a, const CurveKey& b, float s);

    static const int kMaxBisectionRounds = 52;

protected:
    float _evaluateCurve(float t, float offset) const override;
    bool _loadCompressedKeys(BasicBinaryReader& in, unsigned flags, const CompressionRecord& time,
                             const CompressionRecord& value, float threshold,
                             std::vector<int>& droppedIndices) override;
};

} // namespace Vostrel
