/*
 * Checks the pool that holds the particles of a fluid: how slots are handed out and freed, how a
 * step integrates them, and how a particle eases towards its target radius and size. initParticles
 * comes first, since it fixes how many particles fit; after that mPoolIndex ties a particle to its
 * slot from add to removal. The last test goes through FluidSimulation, to show that a reused slot
 * keeps nothing of its former particle.
 */
#include "game/simulation/FluidParticleSet.h"

#include "game/simulation/FluidSimulation.h"
#include "tests/game/simulation/FluidTestWorld.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Tumbel;
using TumbelConstants::FLUID_WATER;
using Vostrel::Vector2;

namespace {

FluidParticle* add(FluidParticleSet& set, Vector2 p = Vector2(0.0f, 0.0f)) {
    return set.addParticle(FLUID_WATER, 1.0f, p, Vector2(1.0f, 1.0f));
}

} // namespace

TEST(FluidParticleSet, FillsThenRefusesWithALogLine) {
    FluidParticleSet set;
    set.initParticles(4);
    for (int i = 0; i < 4; ++i) {
        FluidParticle* p = add(set);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mPoolIndex, i);
        EXPECT_EQ(p, set.getParticle(i));
    }
    TestSupport::LogCapture log;
    EXPECT_EQ(add(set), nullptr);
    EXPECT_EQ(log.tagged, (std::vector<std::string>{"Vostrel:No more free particles!!!\n"}));
    EXPECT_EQ(set.getNumLiveParticles(), 4);
    EXPECT_EQ(set.getHighestIndex(), 3);
}

// Eight adds take slots 0 to 7. Slots 5 and 3 are freed in that order and come back as 3, then 5:
// last freed, first reused. The pointers in p stay usable because a slot keeps its particle
// object.
TEST(FluidParticleSet, ReusesTheSlotFreedLastAndLowersTheHighestIndex) {
    FluidParticleSet set;
    set.initParticles(10);
    std::vector<FluidParticle*> p;
    for (int i = 0; i < 8; ++i) {
        p.push_back(add(set));
    }
    EXPECT_TRUE(set.removeParticle(*p[5]));
    EXPECT_TRUE(set.removeParticle(*p[3]));
    EXPECT_EQ(add(set)->mPoolIndex, 3);
    EXPECT_EQ(add(set)->mPoolIndex, 5);

    // Freeing the top slot walks the highest index down past free slots.
    EXPECT_TRUE(set.removeParticle(*p[6]));
    EXPECT_EQ(set.getHighestIndex(), 7);
    EXPECT_TRUE(set.removeParticle(*p[7]));
    EXPECT_EQ(set.getHighestIndex(), 5);
    for (int i : {0, 1, 2, 3, 4}) {
        set.removeParticle(*p[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(set.removeParticle(*set.getParticle(5)));
    // An empty set reports 0, not -1, so a loop up to and including the highest index still visits
    // slot 0 and has to test mAlive.
    EXPECT_EQ(set.getHighestIndex(), 0);
    EXPECT_EQ(set.getNumLiveParticles(), 0);

    // Not a live particle of this set: left alone.
    EXPECT_FALSE(set.removeParticle(*p[5]));
    // Built outside the set, with a slot number in range and its own alive flag up. Those two
    // fields must not be enough to get it removed, or the live count would fall below 0.
    FluidParticle stranger;
    stranger.mPoolIndex = 2;
    stranger.mAlive = true;
    EXPECT_FALSE(set.removeParticle(stranger));
    EXPECT_EQ(set.getNumLiveParticles(), 0);
}

TEST(FluidParticleSet, FirstVerletStepKeepsDampedVelocityPlusAcceleration) {
    FluidParticleSet set;
    set.initParticles(2);
    float const dt = 1.0f / 60.0f;
    // A displacement per step, not a speed: the previous position is set back by v, which at this
    // dt means 18 and 6 units per second.
    Vector2 const v(0.3f, 0.1f);
    FluidParticle* p = set.addParticle(FLUID_WATER, 2.0f, Vector2(5.0f, 5.0f), Vector2(5.0f, 5.0f) - v,
                                       Vector2(1.0f, 1.0f), Vector2::Zero, Vector2::Zero);
    // Force over mass gives an acceleration of -10, which the step adds as -10 * dt * dt, about
    // -0.0028. The step then clears the force, so it has to be set anew before each one.
    p->mForce = Vector2(0.0f, -20.0f); // gravity on mass 2
    set.updateParticles(dt);
    float damping = set.mIntegrator.mDamping;
    EXPECT_FLOAT_EQ(p->mPosition.x, 5.0f + v.x * (1.0f - damping));
    EXPECT_FLOAT_EQ(p->mPosition.y, 5.0f + v.y * (1.0f - damping) - 10.0f * dt * dt);
    EXPECT_EQ(p->mForce, Vector2::Zero);
    EXPECT_FLOAT_EQ(p->mVelocity.y, (p->mPosition.y - p->mPrevPosition.y) / dt);

    // A particle marked for deletion is no longer integrated.
    p->mMarkedForDeletion = true;
    Vector2 held = p->mPosition;
    set.updateParticles(dt);
    EXPECT_EQ(p->mPosition, held);
}

// At 1.8 per second the radius gains 0.03 a step: 2.47 after 49, 2.5 after 50, and the 51st takes
// up what rounding left. Each size axis moves 0.8 per second on its own, up or down; y has 2.0 to
// cover, about 150 steps, so the 251 run here are enough.
TEST(FluidParticle, RadiusAndSizeEaseAtTheirSpeeds) {
    FluidParticle p;
    p.mInteractionRadius = 1.0f;
    p.mTargetInteractionRadius = 2.5f;
    p.mInteractionRadiusSq = 1.0f;
    p.mSize = Vector2(0.2f, 3.0f);
    p.mTargetSize = Vector2(1.0f, 1.0f);
    float const dt = 1.0f / 60.0f;
    for (int i = 0; i < 49; ++i) {
        p.update(dt);
    }
    EXPECT_NEAR(p.mInteractionRadius, 1.0f + 49.0f * 1.8f * dt, 1e-4f);
    p.update(dt);
    // 50 steps of 0.03 (up to float rounding), and never past the target.
    EXPECT_NEAR(p.mInteractionRadius, 2.5f, 1e-5f);
    p.update(dt);
    EXPECT_EQ(p.mInteractionRadius, 2.5f);
    EXPECT_EQ(p.mInteractionRadiusSq, 1.0f); // the square is left as it was given
    EXPECT_NEAR(p.mSize.x, 0.2f + 51.0f * 0.8f * dt, 1e-4f);
    EXPECT_NEAR(p.mSize.y, 3.0f - 51.0f * 0.8f * dt, 1e-4f);
    for (int i = 0; i < 200; ++i) {
        p.update(dt);
    }
    EXPECT_EQ(p.mSize, Vector2(1.0f, 1.0f));

    Vector2 size = p.mSize;
    p.update(0.0f);
    p.update(-1.0f);
    EXPECT_EQ(p.mSize, size);
}

TEST(FluidParticleSet, AReusedSlotComesBackClean) {
    // A particle that was burning, marked, in a cloud, bouncing and resized is freed;
    // the particle that takes its slot must start from the defaults.
    TestSupport::FluidTestWorld world;
    FluidSimulation sim(4, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f)),
                        Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f)), &world);
    FluidParticle* p = sim.addParticle(FLUID_WATER, 1.0f, Vector2(10.0f, 10.0f), 5.0f);
    p->mMarkedForDeletion = true;
    p->mBurning = true;
    // Only has to be non-null. It does not point at a Cloud, so nothing that runs before the slot
    // is reset may follow it.
    p->mCloud = reinterpret_cast<Cloud*>(p);
    p->mTargetSize = Vector2(7.0f, 7.0f);
    p->mInteractionRadius = 9.0f;
    p->mBounceTimer = 0.5f;
    p->mBounceScale = 1.1f;
    p->mAcidHits = 3;
    sim.update(1.0f / 60.0f);
    sim.removeParticle(*p);

    FluidParticle* q = sim.addParticle(FLUID_WATER, 1.0f, Vector2(20.0f, 20.0f), 0.0f);
    // The checks below mean something only if q took over the very slot that p left.
    ASSERT_EQ(q, p);
    EXPECT_FALSE(q->mMarkedForDeletion);
    EXPECT_FALSE(q->mBurning);
    EXPECT_EQ(q->mCloud, nullptr);
    EXPECT_EQ(q->mTargetSize, Vector2(1.0f, 1.0f));
    EXPECT_EQ(q->mInteractionRadius, 2.5f);
    EXPECT_EQ(q->mTargetInteractionRadius, 2.5f);
    EXPECT_EQ(q->mInteractionRadiusSq, 6.25f);
    EXPECT_EQ(q->mBounceTimer, 0.0f);
    EXPECT_EQ(q->mBounceScale, 1.0f);
    EXPECT_EQ(q->mAcidHits, 0);
    EXPECT_EQ(q->mCellIndex, FluidParticle::NO_CELL);
    EXPECT_EQ(q->mSize, Vector2(0.2f, 0.2f));
    EXPECT_EQ(q->mLifetime, 0.0f);
    EXPECT_EQ(q->mTemperature, 0.0f);
    for (Vector2 const& t : q->mTrail) {
        EXPECT_EQ(t, Vector2(20.0f, 20.0f));
    }
    // And it is integrated again.
    sim.update(1.0f / 60.0f);
    EXPECT_LT(q->mPosition.y, 20.0f);
}
