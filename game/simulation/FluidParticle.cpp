/*
 * Eases a particle's radius and size towards their targets at a constant speed and looks up its
 * colour by fluid kind.
 */
#include "game/simulation/FluidParticle.h"

#include "game/settings/TumbelConstants.h"

namespace Tumbel {

namespace {

// value moved towards target by at most step, never past it.
float approach(float value, float target, float step) {
    // With target 2 and step 0.3, a value of 1 becomes 1.3 and 1.9 becomes exactly 2.
    if (value < target) {
        return value + step < target ? value + step : target;
    }
    return value - step > target ? value - step : target;
}

} // namespace

void FluidParticle::update(float dt) {
    if (!(dt > 0.0f)) {
        return;
    }
    mInteractionRadius = approach(mInteractionRadius, mTargetInteractionRadius, INTERACTION_RADIUS_LERP_SPEED * dt);
    float sizeStep = SIZE_LERP_SPEED * dt;
    mSize.x = approach(mSize.x, mTargetSize.x, sizeStep);
    mSize.y = approach(mSize.y, mTargetSize.y, sizeStep);
}

Vostrel::Color FluidParticle::getColor() const {
    int kind = mFluidType;
    // An unknown kind falls back to water, so the table index stays in range.
    if (kind < 0 || kind >= TumbelConstants::NUM_FLUID_TYPES) {
        kind = TumbelConstants::FLUID_WATER;
    }
    return TumbelConstants::FluidDescriptions[kind].color;
}

} // namespace Tumbel
