// One particle of a fluid kind, and a group of them. Particles live in the fixed slots
// of their kind's pool (FluidParticleSet): callers keep plain pointers to them, which
// stay valid for the life of the simulation (a freed slot is reused by later adds).
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/graphics/BaseParticle.h"

#include <vector>

namespace Tumbel {

class Cloud;

class FluidParticle : public Vostrel::BaseParticle {
public:
    // Units per second at which the radius and the size ease towards their targets.
    static constexpr float INTERACTION_RADIUS_LERP_SPEED = 1.8f;
    static constexpr float SIZE_LERP_SPEED = 0.8f;
    static constexpr int TRAIL_LENGTH = 8;
    // mCellIndex of a particle that is in no cell list.
    static constexpr int NO_CELL = -1;

    FluidParticle() {}
    ~FluidParticle() override {}

    // The radius moves towards its target by at most 1.8 * dt, then each size component
    // towards the target size by at most 0.8 * dt, never past either target. The
    // squared radius is left as it was given. A step of dt <= 0 changes nothing.
    void update(float dt);
    // The colour of its kind in the global fluid descriptions.
    Vostrel::Color getColor() const;

    // What the fluid step reads and writes of every particle every step comes first, so
    // with the base's fields it spans two or three cache lines instead of four: the step
    // reads and writes the records in its search order, which jumps from record to record.
    // What the frame and the world's rarer passes use follows. (Records 64-aligned at a
    // stride of 256 bytes would put every record's first line in a quarter of the cache's
    // sets: the size is left as it is.)
    // Set by the world's delete list: still bucketed and paired, no longer integrated.
    bool mMarkedForDeletion = false;
    Vostrel::Vector2 mTargetSize = Vostrel::Vector2(1.0f, 1.0f);
    float mDensity = 0.0f;
    float mNearDensity = 0.0f;
    float mInteractionRadius = 0.0f;
    // Stored when the radius is given; not recomputed while the radius eases.
    float mInteractionRadiusSq = 0.0f;
    float mTargetInteractionRadius = 0.0f;
    // The last positions, newest first (kept once per drawn frame).
    Vostrel::Vector2 mTrail[TRAIL_LENGTH];
    int mPoolIndex = -1;
    int mFluidType = 0;
    // The fluid-grid cell whose list holds it; NO_CELL until the next step buckets it.
    int mCellIndex = NO_CELL;
    float mTemperature = 0.0f;
    // Draw scale and seconds into a cloud bounce (0 when not bouncing).
    float mBounceScale = 1.0f;
    float mBounceTimer = 0.0f;
    // The cloud it belongs to (cloud particles) or is held by (water in a cloud).
    Cloud* mCloud = nullptr;
    int mAcidHits = 0;
    // Set by the world when acid first touches a cloud particle.
    bool mBurning = false;
};

// A group of fluid particles with a box (empty until its first point). Clouds derive
// from it.
class FluidPool {
public:
    FluidPool() {}
    virtual ~FluidPool() {}

    std::vector<FluidParticle*> mParticles;
    Vostrel::AABB mBox;
};

} // namespace Tumbel
