// The damped Verlet step shared by particle sets and the fluid and wind simulations.
#pragma once

#include "Vostrel/core/Vector2.h"

namespace Vostrel {

class VerletIntegrator {
public:
    static constexpr float kDefaultDamping = 0.0001f;

    explicit VerletIntegrator(float damping = kDefaultDamping) : mDamping(damping) {}

    // new = position + (position - previous) * (1 - damping) + acceleration * dt^2;
    // previous = the old position; velocity = (new - previous) / dt. A step of
    // dt <= 0 still moves the particle but leaves its velocity as it was (no
    // division by zero).
    void integrateParticle(Vector2& position, Vector2& previousPosition, Vector2& velocity,
                           Vector2 const& acceleration, float const& dt) const;
    // The position step for every element, then integrateVelocities.
    void integrateParticles(Vector2* positions, Vector2* previousPositions, Vector2* velocities,
                            Vector2* accelerations, float dt, int count) const;
    void integrateVelocities(Vector2* positions, Vector2* previousPositions, Vector2* velocities, float dt,
                             int count) const;

    float mDamping;
};

} // namespace Vostrel
