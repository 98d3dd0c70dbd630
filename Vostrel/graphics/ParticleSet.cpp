/*
 * Runs a pool of particles through its life: slots are taken on add, aged and moved on update, and
 * drawn as quads. All the loops run from 0 to mHighestIndex and test mAlive, since freed slots can
 * leave holes in that range. Size and colour are not stored per frame; they are worked out from
 * the remaining and total lifetime when a particle is drawn. Forces last for one update only, so a
 * lasting force must be added again between updates.
 */
#include "Vostrel/graphics/ParticleSet.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"

namespace Vostrel {

ParticleSet::ParticleSet() {}

ParticleSet::ParticleSet(unsigned capacity) {
    initParticles(capacity);
}

void ParticleSet::initParticles(unsigned n) {
    resetSlots(n, -1);
    mCapacity = n;
}

bool ParticleSet::addParticle(float mass, Vector2 const& position, Vector2 const& previousPosition,
                              float angle, Vector2 const& size, Vector2 const& velocity, Vector2 const& force,
                              float lifetime, float spin, int textureIndex, int& index) {
    int const i = takeSlot();
    if (i < 0) {
        index = -1;
        return false;
    }
    Particle& p = mParticles[static_cast<size_t>(i)];
    p.start(mass, position, previousPosition, angle, size, velocity, force, lifetime, spin, textureIndex);
    // Set after start, so these defaults hold for a reused slot too. A caller wanting other values
    // changes them through the returned index, as the parameters do not cover them.
    p.mGravityAffected = true;
    p.mUserFlag = true;
    p.mFadeOutTime = 0.5f;
    index = i;
    return true;
}

bool ParticleSet::addParticle(float mass, Vector2 const& position, float angle, Vector2 const& size,
                              int& index) {
    // Giving the same point as current and previous position leaves no displacement for the Verlet
    // step to carry on, and the lifetime of -1 selects the branches for particles that never
    // expire.
    return addParticle(mass, position, position, angle, size, Vector2::Zero, Vector2::Zero, -1.0f, 0.0f, 0,
                       index);
}

void ParticleSet::removeParticle(int index) {
    releaseSlot(index);
}

void ParticleSet::updateParticles(float dt) {
    for (int i = 0; i <= mHighestIndex; ++i) {
        Particle& p = mParticles[static_cast<size_t>(i)];
        if (!p.mAlive) {
            continue;
        }
        // Ageing comes first, so a particle that expires in this update is neither moved nor drawn
        // again. The loop bound is read afresh on each pass, so releasing a slot here is harmless
        // to the walk.
        if (p.ageAndExpire(dt)) {
            removeParticle(i);
            continue;
        }
        p.applySpin(mSpinDamping);
        // Turns the summed force into an acceleration: a force of 10 with an inverse mass of 0.5
        // gives 5. It is cleared after the integration, or it would pile up from one update to the
        // next.
        p.mForce *= p.mInvMass;
        mIntegrator.integrateParticle(p.mPosition, p.mPrevPosition, p.mVelocity, p.mForce, dt);
        p.mForce = Vector2::Zero;
    }
    // Called once the walk is over, so the callback can add or remove particles without disturbing
    // it. The parameters live on the stack and must not be kept after the call.
    if (mUpdateCallback) {
        UpdateCallbackParameters params{this};
        mUpdateCallback->invoke(&params);
    }
}

Vector2 ParticleSet::getParticleSize(int index) const {
    // Only the range is checked, not mAlive, so the caller has to know that the slot is in use.
    if (index < 0 || static_cast<size_t>(index) >= mParticles.size()) {
        return Vector2::Zero;
    }
    return sizeOverLife(mParticles[static_cast<size_t>(index)]);
}

// With a total of 4, a grow time of 1 and a shrink start of 3, a particle with 3.5 left has
// elapsed 0.5 and is halfway from start size to size; with 0.5 left it is halfway to the end size.
// Growth is tested first, so it wins where the two phases overlap.
Vector2 ParticleSet::sizeOverLife(Particle const& p) {
    float elapsed = p.mTotalLifetime - p.mLifetime;
    if (elapsed < p.mGrowTime && p.mGrowTime > 0.0f) {
        float t = elapsed / p.mGrowTime;
        return p.mEaseGrowth ? p.mStartSize.slerpout(p.mSize, t) : p.mStartSize.lerp(p.mSize, t);
    }
    if (elapsed < p.mShrinkStart) {
        return p.mSize;
    }
    float span = p.mTotalLifetime - p.mShrinkStart;
    if (!(span > 0.0f)) {
        // No life left to shrink over (a particle that never expires).
        return p.mSize;
    }
    float t = (elapsed - p.mShrinkStart) / span;
    return p.mEaseShrink ? p.mSize.slerpin(p.mEndSize, t) : p.mSize.lerp(p.mEndSize, t);
}

Color ParticleSet::getParticleColor(int index, Color const& color) const {
    if (index < 0 || static_cast<size_t>(index) >= mParticles.size()) {
        return color;
    }
    return colorOverLife(mParticles[static_cast<size_t>(index)], color);
}

Color ParticleSet::colorOverLife(Particle const& p, Color const& color) {
    if (p.mLifetime <= 0.0f) {
        // Never expires: no fading, only the colour scale.
        return color * p.mColorScale;
    }
    float t = 1.0f;
    if (p.mFadeInTime > 0.0f) {
        t = (p.mTotalLifetime - p.mLifetime) / p.mFadeInTime;
        // Written as a negated test so that a NaN also ends up as 0.
        if (!(t > 0.0f)) {
            t = 0.0f;
        } else if (t > 1.0f) {
            t = 1.0f;
        }
    }
    // Fading in takes precedence: fading out is not looked at until the fade-in is complete, even
    // in a life too short for both.
    if (t < 1.0f) {
        return (color * t) * p.mColorScale;
    }
    if (p.mFadeOutTime == 0.0f) {
        return color;
    }
    // The factor falls to 0 at death: with a fade-out time of 0.5 and 0.25 left, the colour is at
    // half.
    return (color * p.mColorScale) * (p.mLifetime / p.mFadeOutTime);
}

void ParticleSet::_drawOne(SpriteBatch& batch, Particle const& p, int index,
                           SharedPtr<Texture> const& texture, Color const& color, int layer, float sizeScale,
                           bool fade) const {
    // mAngle is in degrees, while the offset rotation and the quad take radians. The draw offset
    // turns with the particle.
    float radians = p.mAngle * kDegToRad;
    Vector2 centre = p.mPosition + VectorTools::rotateVector(p.mDrawOffset, radians);
    Vector2 size;
    Color c = color;
    if (p.mLifetime <= 0.0f) {
        // Never expires (-1, or 0 as given at creation): full size, scaled colour.
        size = p.mSize * sizeScale;
        c *= p.mColorScale;
    } else {
        size = getParticleSize(index) * sizeScale;
        if (fade) {
            c = getParticleColor(index, color);
        }
    }
    batch.drawQuad(layer, texture, centre, radians, size, c, VCBM_MODULATE);
}

void ParticleSet::drawParticles(SpriteBatch& batch, std::vector<SharedPtr<Texture>> const& textures,
                                Color const& color, int layer) {
    for (int i = 0; i <= mHighestIndex; ++i) {
        Particle const& p = mParticles[static_cast<size_t>(i)];
        // The negative test has to come before the cast, which would turn -1 into a huge unsigned
        // value.
        if (!p.mAlive || p.mTextureIndex < 0 || static_cast<size_t>(p.mTextureIndex) >= textures.size()) {
            continue;
        }
        SharedPtr<Texture> const& texture = textures[static_cast<size_t>(p.mTextureIndex)];
        if (texture) {
            _drawOne(batch, p, i, texture, color, layer, 1.0f, true);
        }
    }
}

void ParticleSet::drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, Color const& color,
                                int layer) {
    drawParticles(batch, texture, color, layer, 1.0f, true);
}

void ParticleSet::drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, Color const& color, int layer,
                                float sizeScale, bool fade) {
    if (!texture) {
        return;
    }
    for (int i = 0; i <= mHighestIndex; ++i) {
        Particle const& p = mParticles[static_cast<size_t>(i)];
        if (p.mAlive) {
            _drawOne(batch, p, i, texture, color, layer, sizeScale, fade);
        }
    }
}

} // namespace Vostrel
