/*
 * Advances particles by damped Verlet steps. The motion carried forward is the gap between current
 * and previous position; the stored velocity is only an output, so changing it alone does not
 * alter the path.
 */
#include "Vostrel/graphics/VerletIntegrator.h"

namespace Vostrel {

namespace {
inline Vector2 positionStep(Vector2 const& position, Vector2 const& previous, Vector2 const& acceleration,
                            float damping, float dt) {
    // With position 10, previous 8, damping 0, acceleration 4 and dt 0.5 this gives 10 + 2 + 1 =
    // 13.
    return position + (position - previous) * (1.0f - damping) + acceleration * (dt * dt);
}
} // namespace

void VerletIntegrator::integrateParticle(Vector2& position, Vector2& previousPosition, Vector2& velocity,
                                         Vector2 const& acceleration, float const& dt) const {
    Vector2 next = positionStep(position, previousPosition, acceleration, mDamping, dt);
    // Saved before the overwrite, as the next step and the velocity below both need the old
    // position.
    previousPosition = position;
    position = next;
    if (dt > 0.0f) {
        velocity = (next - previousPosition) / dt;
    }
}

void VerletIntegrator::integrateParticles(Vector2* positions, Vector2* previousPositions, Vector2* velocities,
                                          Vector2* accelerations, float dt, int count) const {
    for (int i = 0; i < count; ++i) {
        Vector2 next = positionStep(positions[i], previousPositions[i], accelerations[i], mDamping, dt);
        previousPositions[i] = positions[i];
        positions[i] = next;
    }
    integrateVelocities(positions, previousPositions, velocities, dt, count);
}

void VerletIntegrator::integrateVelocities(Vector2* positions, Vector2* previousPositions,
                                           Vector2* velocities, float dt, int count) const {
    // Written as a negation so that a NaN dt also returns here.
    if (!(dt > 0.0f)) {
        return;
    }
    float inv = 1.0f / dt;
    for (int i = 0; i < count; ++i) {
        velocities[i] = (positions[i] - previousPositions[i]) * inv;
    }
}

} // namespace Vostrel
