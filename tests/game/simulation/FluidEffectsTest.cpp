// The fluid effect particles: splashes, mist, the acid haze and the cloud puffs.
#include "tests/game/simulation/FluidTestWorld.h"

#include "Vostrel/graphics/ParticleSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using Tumbel::FluidParticle;
using Tumbel::FluidSimulation;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

constexpr float kDt = 1.0f / 60.0f;

Vostrel::AABB box40() { return Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f)); }

FluidParticle* add(FluidSimulation& sim, int kind, Vector2 p) {
    return sim.addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass, p, 0.0f);
}

int liveCount(Vostrel::ParticleSet const& set) { return set.mLiveCount; }

// Each trial steps a pair placed 1.0 apart and counts the mist it leaves, so the rate is mist over
// 2000 trials. At a true rate of 0.1 the standard deviation is about 0.0067, which puts the limits
// 0.07 and 0.13 more than four deviations away.
TEST(FluidEffects, FastHeadOnWaterSplashesAboutOnceInTenSameWayNever) {
    std::srand(1234);
    struct Case {
        Vector2 va, vb;
        double lo, hi;
    };
    // The first three cases reach a squared speed of 49, above 36, yet the third must give
    // nothing: with equal velocities the pair never closes. Limits of 0.0 and 0.0 allow not one
    // splash.
    Case const cases[] = {
        {Vector2(7.0f, 0.0f), Vector2(-7.0f, 0.0f), 0.07, 0.13}, // head-on
        {Vector2(7.0f, 0.0f), Vector2(0.0f, 7.0f), 0.07, 0.13},  // across
        {Vector2(7.0f, 0.0f), Vector2(7.0f, 0.0f), 0.0, 0.0},    // same way
        {Vector2(5.0f, 0.0f), Vector2(-5.0f, 0.0f), 0.0, 0.0},   // too slow (25 < 36)
    };
    TestSupport::FluidTestWorld world;
    for (Case const& c : cases) {
        int splashes = 0;
        int const trials = 2000;
        FluidSimulation sim(8, box40(), box40(), &world);
        FluidParticle* a = add(sim, TC::FLUID_WATER, Vector2(20.0f, 20.0f));
        FluidParticle* b = add(sim, TC::FLUID_WATER, Vector2(21.0f, 20.0f));
        Vostrel::ParticleSet& mist = *sim.getMistSet();
        for (int t = 0; t < trials; ++t) {
            // The step moves both particles and works mVelocity out again from the positions, so
            // position, previous position and velocity are all put back before each trial.
            // Otherwise later trials would test a different collision.
            a->mPosition = a->mPrevPosition = Vector2(20.0f, 20.0f);
            b->mPosition = b->mPrevPosition = Vector2(21.0f, 20.0f);
            a->mVelocity = c.va;
            b->mVelocity = c.vb;
            sim.update(kDt);
            splashes += liveCount(mist);
            for (int i = 0; i <= mist.mHighestIndex; ++i) {
                mist.removeParticle(i);
            }
        }
        double const rate = static_cast<double>(splashes) / trials;
        EXPECT_GE(rate, c.lo) << c.va.x << "," << c.vb.x;
        EXPECT_LE(rate, c.hi) << c.va.x << "," << c.vb.x;
    }
}

// On threads too: the records are written while the splash tests run beside the pair
// forces, and the splash still rises from where the particle was as the step began.
class FluidSplashThreads : public ::testing::TestWithParam<int> {};

// b is the faster one, 8 against 2, so the splash must carry its position. A trial without a
// splash proves nothing and is repeated in a fresh simulation; at one in ten, 500 misses in a row
// have a chance near 1e-23.
TEST_P(FluidSplashThreads, SplashesRiseFromTheFasterParticle) {
    std::srand(7);
    TestSupport::FluidTestWorld world;
    for (int t = 0; t < 500; ++t) {
        FluidSimulation sim(8, box40(), box40(), &world);
        sim.setThreadCount(GetParam(), 0);
        FluidParticle* a = add(sim, TC::FLUID_WATER, Vector2(20.0f, 20.0f));
        FluidParticle* b = add(sim, TC::FLUID_WATER, Vector2(21.0f, 20.0f));
        a->mVelocity = Vector2(2.0f, 0.0f);
        b->mVelocity = Vector2(-8.0f, 0.0f);
        sim.update(kDt);
        Vostrel::ParticleSet const& mist = *sim.getMistSet();
        if (mist.mLiveCount == 0) {
            continue;
        }
        Vostrel::Particle const& e = mist.mParticles[0];
        // Where b stood before the step. By now b itself has moved on, so an exact match shows
        // that the start position was used.
        EXPECT_EQ(e.mPosition, Vector2(21.0f, 20.0f));
        EXPECT_TRUE(e.mGravityAffected);
        EXPECT_FLOAT_EQ(e.mFadeOutTime, 0.5f);
        EXPECT_GE(e.mLifetime, 0.4f);
        EXPECT_LE(e.mLifetime, 1.5f);
        EXPECT_GE(e.mSize.x, 1.0f);
        EXPECT_EQ(e.mSize.y, -e.mSize.x);
        EXPECT_EQ(FluidSimulation::effectTextureKind(e.mTextureIndex), TC::FLUID_WATER);
        return;
    }
    FAIL() << "no splash in 500 trials";
}
INSTANTIATE_TEST_SUITE_P(FluidEffects, FluidSplashThreads, ::testing::Values(1, 4));

// Effects go by pool slot: clouds get one at multiples of 30, acid at multiples of 4. A new
// simulation fills its slots in order, so an index into either vector is also the slot, and 61
// particles reach slot 60: three puffs and sixteen hazes.
TEST(FluidEffects, AttachedEffectsOnEveryIntervalSlotAndPuffsStartHidden) {
    std::srand(3);
    TestSupport::FluidTestWorld world;
    FluidSimulation sim(400, box40(), box40(), &world);
    std::vector<FluidParticle*> clouds;
    std::vector<FluidParticle*> acids;
    for (int i = 0; i < 61; ++i) {
        clouds.push_back(add(sim, TC::FLUID_CLOUD, Vector2(1.0f + 0.5f * static_cast<float>(i % 60), 30.0f)));
        acids.push_back(add(sim, TC::FLUID_ACIDWATER, Vector2(1.0f + 0.5f * static_cast<float>(i % 60), 5.0f)));
    }
    for (int slot : {0, 30, 60}) {
        int const e = sim.getAttachedEffectIndex(*clouds[static_cast<size_t>(slot)]);
        ASSERT_GE(e, 0) << slot;
        EXPECT_EQ(sim.getEffectParticleOwner(sim.getCloudPuffSet(), e), clouds[static_cast<size_t>(slot)]);
        EXPECT_EQ(sim.getCloudPuffSet()->mParticles[static_cast<size_t>(e)].mColorScale, 0.0f);
    }
    for (int slot : {1, 15, 29, 59}) {
        EXPECT_EQ(sim.getAttachedEffectIndex(*clouds[static_cast<size_t>(slot)]), -1) << slot;
    }
    EXPECT_EQ(liveCount(*sim.getCloudPuffSet()), 3);
    EXPECT_EQ(liveCount(*sim.getAcidHazeSet()), 16); // slots 0, 4, ..., 60
    EXPECT_EQ(sim.getAttachedEffectIndex(*acids[3]), -1);

    // The haze follows its particle once per frame.
    int const haze = sim.getAttachedEffectIndex(*acids[4]);
    acids[4]->mPosition = Vector2(33.0f, 7.0f);
    sim.updatePerFrame(kDt);
    EXPECT_EQ(sim.getAcidHazeSet()->mParticles[static_cast<size_t>(haze)].mPosition, Vector2(33.0f, 7.0f));
}

// With one particle alive at a time, each add takes the slot just freed, slot 0, which lies on the
// interval of both kinds and so must tie an effect. A removal that kept its effect would leave a
// live count above 0 at the end.
TEST(FluidEffects, FiveHundredTiesAndRemovalsNeverExhaustASet) {
    std::srand(5);
    TestSupport::FluidTestWorld world;
    FluidSimulation sim(400, box40(), box40(), &world);
    for (int round = 0; round < 500; ++round) {
        for (int kind : {TC::FLUID_ACIDWATER, TC::FLUID_CLOUD}) {
            FluidParticle* p = add(sim, kind, Vector2(20.0f, 20.0f));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(p->mPoolIndex, 0);
            ASSERT_GE(sim.getAttachedEffectIndex(*p), 0) << "round " << round;
            sim.removeParticle(*p);
            EXPECT_EQ(sim.getAttachedEffectIndex(*p), -1);
        }
        sim.updatePerFrame(kDt);
    }
    EXPECT_EQ(liveCount(*sim.getAcidHazeSet()), 0);
    EXPECT_EQ(liveCount(*sim.getCloudPuffSet()), 0);
}

// A particle converted into acid gets its haze as one added fresh would (on the same
// interval slots), and the water it came from carried none.
TEST(FluidEffects, AConvertedParticleGetsTheAttachedEffectOfItsNewKind) {
    std::srand(7);
    TestSupport::FluidTestWorld world;
    FluidSimulation sim(400, box40(), box40(), &world);
    std::vector<FluidParticle*> water;
    for (int i = 0; i < 5; ++i) {
        water.push_back(add(sim, TC::FLUID_WATER, Vector2(2.0f + 2.0f * static_cast<float>(i), 5.0f)));
    }
    // Conversion moves each particle into the acid set, where the five take slots 0 to 4 in order.
    // From then on they are reached through that set, not through these pointers.
    for (FluidParticle* w : water) {
        EXPECT_EQ(sim.getAttachedEffectIndex(*w), -1);
        sim.changeParticleToFluidType(*w, TC::FLUID_ACIDWATER);
    }
    Tumbel::FluidParticleSet& acid = *sim.getParticlesForFluid(TC::FLUID_ACIDWATER);
    ASSERT_EQ(acid.getNumLiveParticles(), 5);
    for (int slot = 0; slot < 5; ++slot) {
        FluidParticle* a = acid.getParticle(slot);
        int const e = sim.getAttachedEffectIndex(*a);
        EXPECT_EQ(e >= 0, slot % 4 == 0) << slot;
        if (e >= 0) {
            EXPECT_EQ(sim.getEffectParticleOwner(sim.getAcidHazeSet(), e), a);
            EXPECT_EQ(sim.getAcidHazeSet()->mParticles[static_cast<size_t>(e)].mPosition, a->mPosition);
        }
    }
    EXPECT_EQ(liveCount(*sim.getAcidHazeSet()), 2);
    // And it goes with the particle, as a fresh one's does.
    sim.removeParticle(*acid.getParticle(4));
    EXPECT_EQ(liveCount(*sim.getAcidHazeSet()), 1);
}

// Puffs sit at slots 0, 30 and 60. Cloud 30 is moved to within 0.5 of cloud 0, so its puff stays
// at 0 while the lower slot's grows; cloud 60 is far from both and grows too. The scale rises by
// 0.05 per unit of time: 2.0 gives 0.1, and 1.5 gives 0.075.
TEST(FluidEffects, OverlappingPuffsKeepTheLowerSlot) {
    std::srand(11);
    TestSupport::FluidTestWorld world;
    FluidSimulation sim(400, box40(), box40(), &world);
    std::vector<FluidParticle*> clouds;
    for (int i = 0; i < 61; ++i) {
        clouds.push_back(add(sim, TC::FLUID_CLOUD, Vector2(1.0f + 0.5f * static_cast<float>(i), 20.0f)));
    }
    clouds[30]->mPosition = Vector2(1.5f, 20.0f); // next to slot 0
    clouds[60]->mPosition = Vector2(35.0f, 5.0f); // alone
    Vostrel::ParticleSet const& puffs = *sim.getCloudPuffSet();
    // Good only for slots that carry a puff (0, 30, 60). For other slots the index is -1, which
    // the cast would turn into a huge subscript.
    auto scale = [&](int slot) {
        return puffs.mParticles[static_cast<size_t>(sim.getAttachedEffectIndex(*clouds[static_cast<size_t>(slot)]))]
            .mColorScale;
    };
    sim.updateCloudSuspendedParticles(2.0f, false);
    EXPECT_FLOAT_EQ(scale(0), 0.1f);
    EXPECT_FLOAT_EQ(scale(30), 0.0f);
    EXPECT_FLOAT_EQ(scale(60), 0.1f);
    // With true the scale jumps to its goal even in zero time: 1 for the puff that shows, 0 for
    // the one held back.
    sim.updateCloudSuspendedParticles(0.0f, true);
    EXPECT_EQ(scale(0), 1.0f);
    EXPECT_EQ(scale(30), 0.0f);
    // Apart again: both show, the second fading in.
    clouds[30]->mPosition = Vector2(20.0f, 35.0f);
    sim.updateCloudSuspendedParticles(1.5f, false);
    EXPECT_FLOAT_EQ(scale(30), 0.075f);
    EXPECT_EQ(puffs.mParticles[static_cast<size_t>(sim.getAttachedEffectIndex(*clouds[30]))].mPosition,
              Vector2(20.0f, 35.0f));
}

TEST(FluidEffects, MistNeedsThreeParticlesInACell) {
    TestSupport::FluidTestWorld world;
    for (int n : {2, 3}) {
        // Seeded again for each n, so both runs start from the same random sequence and differ
        // only in the third particle.
        std::srand(21);
        FluidSimulation sim(400, box40(), box40(), &world);
        for (int i = 0; i < n; ++i) {
            add(sim, TC::FLUID_WATER, Vector2(21.0f + 0.5f * static_cast<float>(i), 21.0f));
        }
        // A particle just added is in no cell yet, so one step runs before the frames that look
        // for mist.
        sim.update(0.0f);
        bool spawned = false;
        // Up to 4400 frames, about 73 seconds. Three particles end the loop at their first mist;
        // two must go the whole way without any.
        for (int frame = 0; frame < 22 * 200 && !spawned; ++frame) {
            sim.updatePerFrame(kDt);
            spawned = sim.getMistSet()->mHighestIndex >= 0;
        }
        EXPECT_EQ(spawned, n == 3) << n;
    }
}

TEST(FluidEffects, MistOverAnEmptiedCellFadesWithinAFifthOfASecond) {
    TestSupport::FluidTestWorld world;
    FluidSimulation sim(400, box40(), box40(), &world);
    int index = -1;
    ASSERT_TRUE(sim.getMistSet()->addParticle(1.0f, Vector2(10.0f, 10.0f), Vector2(10.0f, 10.0f), 0.0f,
                                              Vector2(1.0f, -1.0f), Vector2::Zero, Vector2::Zero, 4.0f, 0.0f, 1,
                                              index));
    sim.updatePerFrame(kDt);
    Vostrel::Particle const& e = sim.getMistSet()->mParticles[static_cast<size_t>(index)];
    // No water was added, so the cell under the mist is empty and the first frame already has to
    // bring the lifetime down to 0.2 or less. The thirteen frames that follow last about 0.217
    // seconds, just past that.
    EXPECT_LE(e.mLifetime, 0.2f);
    for (int frame = 0; frame < 13; ++frame) {
        sim.updatePerFrame(kDt);
    }
    EXPECT_FALSE(e.mAlive);
}

} // namespace
