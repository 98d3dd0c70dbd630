// Fingers on a loaded world: taps and drags dig with their sounds, touches wait for the
// next preUpdate, taps on a cloud rain in three columns over three frames.
#include "tests/game/world/WorldFrameSupport.h"

#include "game/simulation/Cloud.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

class WorldTouchTest : public WorldFrameSupport::WorldFixture {
protected:
    // A block of dirt inside a rock frame, open air above it.
    World& loadDirt(bool bonus) {
        std::vector<std::string> rows = WorldFrameSupport::blankRows(40, 40);
        WorldFrameSupport::dirtFromRow(rows, 10);
        return load(rows, bonus ? "<Property name=\"BonusLevel\" value=\"1\"/>" : "");
    }

    // A cloud of water in open air, an empty floor below it.
    World& loadCloud() {
        std::vector<std::string> rows = WorldFrameSupport::blankRows(60, 50);
        WorldFrameSupport::fillRect(rows, 15, 8, 45, 16, 'W');
        WorldFrameSupport::fillRect(rows, 0, 48, 60, 50, 'R');
        World& world = load(rows);
        // Let the tracker group the cloud: in the first steps every particle is a cloud of
        // its own, and a drop let go by one of those would be taken back by the whole.
        for (int i = 0; i < 3; ++i) {
            frame();
        }
        return world;
    }

    // What the cloud-absorbs-water handler does for a level: every live cloud-water
    // particle is held by the cloud it sits in.
    void fillClouds() {
        FluidParticleSet* water = mWorld->mFluidSim->getParticlesForFluid(TC::FLUID_CLOUDWATER);
        for (int i = 0; i <= water->getHighestIndex(); ++i) {
            FluidParticle* p = water->getParticle(i);
            if (!p->mAlive) {
                continue;
            }
            FluidSimulation::ParticleList const list = mWorld->mFluidSim->getParticleListForFluidCell(
                mWorld->mFluidSim->getFluidGrid().getCellForPos(p->mPosition));
            for (FluidParticle* q : list) {
                if (q->mFluidType == TC::FLUID_CLOUD && q->mCloud) {
                    Cloud* cloud = q->mCloud;
                    if (std::find(cloud->mContainedFluids.begin(), cloud->mContainedFluids.end(), p) ==
                        cloud->mContainedFluids.end()) {
                        cloud->addWaterToCloud(p);
                    }
                    break;
                }
            }
        }
    }

    std::set<FluidParticle*> liveWater() {
        std::set<FluidParticle*> out;
        FluidParticleSet* set = mWorld->mFluidSim->getParticlesForFluid(TC::FLUID_WATER);
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            if (set->getParticle(i)->mAlive) {
                out.insert(set->getParticle(i));
            }
        }
        return out;
    }

    // One frame with the clouds holding their water; the water drops it made.
    std::vector<FluidParticle*> rainFrame() {
        fillClouds();
        std::set<FluidParticle*> const before = liveWater();
        frame();
        std::vector<FluidParticle*> made;
        for (FluidParticle* p : liveWater()) {
            if (!before.count(p)) {
                made.push_back(p);
            }
        }
        return made;
    }
};

} // namespace

TEST_F(WorldTouchTest, ATapOnDirtClearsADiscOfTheTouchRadiusAndPlaysTheTapSoundOnce) {
    for (bool const bonus : {false, true}) {
        World& world = loadDirt(bonus);
        float const radius = bonus ? TC::TOUCH_RADIUS_BONUS : TC::TOUCH_RADIUS;
        Vector2 const tap = at(20, 24) + Vector2(0.1f, -0.2f);
        world.handleTouchDown(3, tap);
        // Queued only: nothing changes before the next preUpdate.
        EXPECT_EQ(TC::MATERIAL_DIRT, material(20, 24));
        EXPECT_EQ(1u, world.mTouch.mTouchQueue.size());
        EXPECT_EQ(0, plays(0));

        world.preUpdate(1.0f / 60.0f);
        EXPECT_TRUE(world.mTouch.mTouchQueue.empty());
        int cleared = 0;
        for (int y = 10; y < 39; ++y) {
            for (int x = 1; x < 39; ++x) {
                Vector2 const d = at(x, y) - tap;
                bool const inside = d.squaredLength() < radius * radius;
                EXPECT_EQ(inside ? TC::MATERIAL_EMPTY : TC::MATERIAL_DIRT, material(x, y))
                    << "bonus " << bonus << " cell " << x << "," << y;
                cleared += inside ? 1 : 0;
            }
        }
        EXPECT_GT(cleared, bonus ? 100 : 40);
        world.postUpdate(1.0f / 60.0f);
        EXPECT_EQ(1, plays(0)) << "bonus " << bonus;
        EXPECT_EQ(0, plays(1)) << "bonus " << bonus;
        EXPECT_EQ(3, world.mTouch.mFirstCutFinger);
        EXPECT_TRUE(world.mTouch.mCutting && world.mPlayerInteracted);

        world.handleTouchUp(3, tap);
        frame();
        EXPECT_EQ(1, world.mTouch.mCutCount);
        EXPECT_FALSE(world.mTouch.mCutting);
        EXPECT_EQ(-1, world.mTouch.mFirstCutFinger);
        EXPECT_TRUE(world.mTouch.mTouchOwners.empty());
    }
}

TEST_F(WorldTouchTest, ADragKeepsTheDigLoopUntilAMoveDigsNothing) {
    World& world = loadDirt(false);
    ASSERT_TRUE(world.mDigSound);
    Vector2 const a = at(10, 20);
    Vector2 const b = at(20, 20);
    world.handleTouchDown(0, a);
    frame();
    world.handleTouchMoved(0, b, a);
    frame();
    // The capsule from a to b is open.
    for (int x = 10; x <= 20; ++x) {
        EXPECT_EQ(TC::MATERIAL_EMPTY, material(x, 20)) << x;
    }
    EXPECT_EQ(1, plays(1));
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Playing, world.mDigSound->getState());

    // Back through the open tunnel: nothing to dig, the loop pauses.
    world.handleTouchMoved(0, a, b);
    frame();
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Paused, world.mDigSound->getState());

    // Into fresh dirt: it resumes; the finger's lift pauses it.
    Vector2 const c = at(10, 30);
    world.handleTouchMoved(0, c, a);
    frame();
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(10, 27));
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Playing, world.mDigSound->getState());
    world.handleTouchUp(0, c);
    frame();
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Paused, world.mDigSound->getState());
    EXPECT_EQ(1, plays(0));
    EXPECT_EQ(1, world.mTouch.mCutCount);
}

TEST_F(WorldTouchTest, TouchesWhileNotAllowedAndMovesWithoutADownDoNothing) {
    World& world = loadDirt(false);
    world.mTouchesAllowed = false;
    world.handleTouchDown(0, at(20, 20));
    EXPECT_TRUE(world.mTouch.mTouchQueue.empty());
    world.mTouchesAllowed = true;
    // A move and an up of a finger that never went down.
    world.handleTouchMoved(5, at(25, 20), at(15, 20));
    world.handleTouchUp(5, at(25, 20));
    frame();
    for (int x = 15; x <= 25; ++x) {
        EXPECT_EQ(TC::MATERIAL_DIRT, material(x, 20)) << x;
    }
    EXPECT_EQ(0, world.mTouch.mCutCount);
    EXPECT_FALSE(world.mPlayerInteracted);
}

TEST_F(WorldTouchTest, ATapOnACloudRainsThreeFramesInThreeColumnsAndASecondTapWithinTheDelayDoesNot) {
    World& world = loadCloud();
    ASSERT_GT(world.mCloudTracker.getCloudCount(), 0);
    Vector2 const tap = at(30, 12);
    world.handleTouchDown(0, tap);
    std::vector<FluidParticle*> const first = rainFrame();
    EXPECT_EQ(1, plays(604));
    world.handleTouchUp(0, tap);
    // Another finger taps in the next frame, within 0.12 s.
    world.handleTouchDown(1, tap);
    std::vector<FluidParticle*> const second = rainFrame();
    EXPECT_EQ(1, plays(606));
    EXPECT_EQ(1, plays(604));
    world.handleTouchUp(1, tap);
    std::vector<FluidParticle*> const third = rainFrame();
    std::vector<FluidParticle*> const fourth = rainFrame();

    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(1u, second.size());
    ASSERT_EQ(1u, third.size());
    EXPECT_TRUE(fourth.empty());
    // Each drop started at its column's x: x - 2.55, x, x + 2.55 in some order. They have
    // fallen a little since, straight down.
    std::set<int> columns;
    for (FluidParticle* drop : {first[0], second[0], third[0]}) {
        float const offset = drop->mPrevPosition.x - tap.x;
        int const column = static_cast<int>(std::lround(offset / 2.55f)) + 1;
        EXPECT_NEAR(offset, static_cast<float>(column - 1) * 2.55f, 0.3f);
        columns.insert(column);
        EXPECT_TRUE(world.mRain.mNoReabsorb.count(drop) == 1);
    }
    EXPECT_EQ((std::set<int>{0, 1, 2}), columns);
}

TEST_F(WorldTouchTest, AFullWaterPoolLeavesTheWaterInTheCloud) {
    World& world = loadCloud();
    // Fill every free slot of the water pool.
    while (world.mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, at(5, 40), 0.0f)) {
    }
    fillClouds();
    auto held = [&world] {
        int n = 0;
        for (int c = 0; c < world.mCloudTracker.getCloudCount(); ++c) {
            n += static_cast<int>(world.mCloudTracker.getCloud(c).mContainedFluids.size());
        }
        return n;
    };
    int const cloudWater = liveCount(TC::FLUID_CLOUDWATER);
    int const heldBefore = held();
    ASSERT_GT(heldBefore, 0);
    World::TouchEvent event;
    event.position = event.previousPosition = at(30, 12);
    EXPECT_TRUE(world._rainAtTouchX(event, 1.0f / 60.0f, false, 1));
    EXPECT_EQ(cloudWater, liveCount(TC::FLUID_CLOUDWATER));
    EXPECT_EQ(heldBefore, held());
}

TEST_F(WorldTouchTest, ACloudFingerDraggedOffIntoDirtBecomesADiggingFingerThatCutsAhead) {
    std::vector<std::string> rows = WorldFrameSupport::blankRows(60, 60);
    WorldFrameSupport::fillRect(rows, 15, 8, 45, 16, 'W');
    WorldFrameSupport::dirtFromRow(rows, 20);
    World& world = load(rows);
    frame();
    world.handleTouchDown(0, at(30, 12));
    frame();
    ASSERT_EQ(2, world.mTouch.mTouchOwners[0].kind);
    // 12 cells (9.6 units) straight down, into the dirt.
    world.handleTouchMoved(0, at(30, 24), at(30, 12));
    frame();
    EXPECT_EQ(0, world.mTouch.mTouchOwners[0].kind);
    // The move's own capsule reaches about 4 cells past the finger; the cut ahead goes
    // 12 units (15 cells) further down.
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(30, 24));
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(30, 38));
    EXPECT_EQ(TC::MATERIAL_DIRT, material(30, 46));
    EXPECT_EQ(TC::MATERIAL_DIRT, material(40, 30));
}
