#include "game/simulation/FluidParticleSet.h"

#include "Vostrel/core/Logger.h"

namespace Tumbel {

void FluidParticleSet::initParticles(unsigned n) {
    mParticles.assign(n, FluidParticle());
    mFreeIndices.clear();
    mFreeIndices.reserve(n);
    for (unsigned i = n; i > 0; --i) {
        mFreeIndices.push_back(static_cast<int>(i - 1));
    }
    mCapacity = static_cast<int>(n);
    mHighestIndex = 0;
    mNumLiveParticles = 0;
}

FluidParticle* FluidParticleSet::addParticle(TumbelConstants::FluidType kind, float mass,
                                             Vostrel::Vector2 const& position, Vostrel::Vector2 const& size) {
    return addParticle(kind, mass, position, position, size, Vostrel::Vector2::Zero, Vostrel::Vector2::Zero);
}

FluidParticle* FluidParticleSet::addParticle(TumbelConstants::FluidType kind, float mass,
                                             Vostrel::Vector2 const& position,
                                             Vostrel::Vector2 const& previousPosition, Vostrel::Vector2 const& size,
                                             Vostrel::Vector2 const& velocity, Vostrel::Vector2 const& force) {
    if (mFreeIndices.empty()) {
        Vostrel::Logger::printf("Vostrel", 2, "No more free particles!!!\n");
        return nullptr;
    }
    int index = mFreeIndices.back();
    mFreeIndices.pop_back();

    // A reused slot starts clean: flags, cloud link, radii and bounce state of the
    // particle that held it before must not leak into the new one.
    FluidParticle& p = mParticles[static_cast<size_t>(index)];
    p = FluidParticle();
    p.mMass = mass;
    p.mInvMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    p.mPoolIndex = index;
    p.mFluidType = kind;
    p.mPosition = position;
    p.mPrevPosition = previousPosition;
    p.mVelocity = velocity;
    p.mForce = force;
    p.mSize = size;
    p.mLifetime = -1.0f;
    for (Vostrel::Vector2& t : p.mTrail) {
        t = position;
    }
    p.mAlive = true;

    ++mNumLiveParticles;
    if (index > mHighestIndex) {
        mHighestIndex = index;
    }
    return &p;
}

bool FluidParticleSet::removeParticle(FluidParticle& p) {
    int index = p.mPoolIndex;
    if (index < 0 || index >= mCapacity || &mParticles[static_cast<size_t>(index)] != &p || !p.mAlive) {
        return false;
    }
    p.mAlive = false;
    --mNumLiveParticles;
    Vostrel::releaseParticleSlot(mParticles, mFreeIndices, mHighestIndex, index);
    return true;
}

void FluidParticleSet::updateParticles(float dt) {
    if (mNumLiveParticles > 0) {
        for (int i = 0; i <= mHighestIndex; ++i) {
            FluidParticle& p = mParticles[static_cast<size_t>(i)];
            if (!p.mAlive || p.mMarkedForDeletion) {
                continue;
            }
            integrateParticle(p, dt);
        }
    }
    if (mUpdateCallback) {
        Vostrel::SharedPtr<Vostrel::Callback> callback = mUpdateCallback;
        callback->invoke(this);
    }
}

Fluid::Fluid() {
    Vostrel::Color const black(0, 0, 0, 255);
    mDescription.color = black;
    mDescription.secondColor = black;
    mDescription.thirdColor = black;
}

} // namespace Tumbel
