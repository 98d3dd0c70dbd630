// Small helpers shared by the pool reactions and the collision passes: one effect
// particle in a world particle set, and a unit vector that is never taken of nothing.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/ParticleSet.h"

#include <cmath>

namespace Tumbel {
namespace PoolEffects {

inline bool finite(Vostrel::Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// v scaled to length 1; false (unit untouched) for a zero or non-finite vector.
inline bool unitOf(Vostrel::Vector2 const& v, Vostrel::Vector2& unit) {
    float const lengthSq = v.squaredLength();
    if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq)) {
        return false;
    }
    unit = v / std::sqrt(lengthSq);
    return true;
}

// One effect particle of mass 1: lifetime in seconds, angle and spin in degrees (spin
// per update), the size it shrinks to over its life. Dropped when the set is full.
inline void addEffect(Vostrel::ParticleSet* set, Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous,
                      float angle, Vostrel::Vector2 const& size, float life, float spin, int texture, bool gravity,
                      Vostrel::Vector2 const& endSize) {
    if (!set) {
        return;
    }
    int index = -1;
    if (!set->addParticle(1.0f, position, previous, angle, size, Vostrel::Vector2::Zero, Vostrel::Vector2::Zero, life,
                          spin, texture, index)) {
        return;
    }
    Vostrel::Particle& p = set->mParticles[static_cast<size_t>(index)];
    p.mGravityAffected = gravity;
    p.mEndSize = endSize;
}

} // namespace PoolEffects
} // namespace Tumbel
