#pragma once

#include "Vostrel/animation/Curve.h"

namespace Vostrel {

// Cubic Hermite segments from the tangentOut of the start key and the tangentIn of the
// end key; tangents are value changes over the segment.
class HermiteCurve : public Curve {
public:
    enum HermiteCurveTangent : int { HCT_FLAT = 0, HCT_LINEAR = 1, HCT_SMOOTH = 2 };

    HermiteCurve();

    // Reads an "XnaContent" curve asset.
    bool loadFromXmlNode(xmlNode* root, float threshold) override;

    void ComputeTangent(int index, HermiteCurveTangent in, HermiteCurveTangent out);
    void ComputeTangent(int index, HermiteCurveTangent both);
    void ComputeTangents(HermiteCurveTangent in, HermiteCurveTangent out);
    void ComputeTangents(HermiteCurveTangent both);

    static float Hermite(const CurveKey& a, const CurveKey& b, float s);

protected:
    float _evaluateCurve(float t, float offset) const override;
};

} // namespace Vostrel
