#pragma once

#include "Vostrel/animation/Curve.h"

namespace Vostrel {

// Straight segments between keys.
class LinearCurve : public Curve {
public:
    LinearCurve();
    // A constant curve: one key at time 0 with the value.
    explicit LinearCurve(float value);

    bool loadFromXmlNode(xmlNode* root, float threshold) override;
    MinMax getMinMaxNonTimeValue() const override;
    // Slopes of the segments as key tangents (the Linear loop types extrapolate along them).
    void computeTangents() override;

protected:
    float _evaluateCurve(float t, float offset) const override;
};

} // namespace Vostrel
