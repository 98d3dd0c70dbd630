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

    // Brings a pool slot to life with the values every particle pool gives a new particle
    // (the size is also the end size, the lifetime also the total lifetime; a mass of 0
    // gives an inverse mass of 0).
    void start(float mass, Vector2 const& position, Vector2 const& previousPosition, float angle,
               Vector2 const& size, Vector2 const& velocity, Vector2 const& force, float lifetime, float spin,
               int textureIndex) {
        mMass = mass;
        mInvMass = mass != 0.0f ? 1.0f / mass : 0.0f;
        mPosition = position;
        mPrevPosition = previousPosition;
        mVelocity = velocity;
        mForce = force;
        mSize = size;
        mEndSize = size;
        mAngle = angle;
        mLifetime = lifetime;
        mTotalLifetime = lifetime;
        mSpin = spin;
        mTextureIndex = textureIndex;
        mAlive = true;
    }
    // Lowers a positive lifetime by dt; true when that used it up (the owner then frees
    // the slot). A lifetime of 0 or below never runs out.
    bool ageAndExpire(float dt) {
        if (mLifetime > 0.0f) {
            mLifetime -= dt;
            return mLifetime <= 0.0f;
        }
        return false;
    }
    // Damps the spin and turns the angle by it.
    void applySpin(float damping) {
        if (mSpin != 0.0f) {
            mSpin *= damping;
            mAngle += mSpin;
        }
    }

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
