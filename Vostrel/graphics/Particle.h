// An engine particle: a BaseParticle with drawing state (offset, sizes over life,
// angle and spin in degrees, fades, texture index).
#pragma once

#include "Vostrel/graphics/BaseParticle.h"

namespace Vostrel {

class Particle : public BaseParticle {
public:
    // A fresh pool slot.
    Particle() { mGravityAffected = false; }
    ~Particle() override {}

    // Added to the position when drawn, rotated by the angle.
    Vector2 mDrawOffset;
    // Size at birth, for the growing phase.
    Vector2 mStartSize;
    // Size at death, for the shrinking phase.
    Vector2 mEndSize;
    // Degrees.
    float mAngle = 0.0f;
    // Multiplies the drawing colour.
    float mColorScale = 1.0f;
    // The lifetime given at creation (-1 for unlimited).
    float mTotalLifetime = -1.0f;
    // Degrees added to the angle at every update.
    float mSpin = 0.0f;
    // Seconds before death over which the colour fades out.
    float mFadeOutTime = 0.1f;
    // Seconds after birth over which the colour fades in.
    float mFadeInTime = 0.0f;
    // Index into the texture list passed to drawing.
    int mTextureIndex = 0;
    // Seconds after birth until the full size is reached.
    float mGrowTime = 0.0f;
    // Seconds after birth at which shrinking towards the end size begins.
    float mShrinkStart = 0.0f;
    // Growth along the ease-out curve, shrinking along the ease-in curve.
    bool mEaseGrowth = false;
    bool mEaseShrink = false;
};

} // namespace Vostrel
