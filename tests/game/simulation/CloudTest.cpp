// Clouds: regrouping of the cloud particles every step, held water and the bounce.
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/simulation/FluidTestWorld.h"

#include "game/simulation/Cloud.h"
#include "game/simulation/CloudTracker.h"
#include "Vostrel/animation/CurveManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Tumbel::Cloud;
using Tumbel::CloudTracker;
using Tumbel::FluidParticle;
using Tumbel::FluidSimulation;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Neighbours by distance, with a material grid, and optionally a wall at x = wallX
// that no pair may reach across.
class CloudWorld : public TestSupport::FluidTestWorld {
public:
    // Returning null plays a world whose grid is not there yet, which the tracker has to put up
    // with.
    Tumbel::Grid const* getGrid() const override { return hasGrid ? &grid : nullptr; }
    bool isParticleNeighboring(FluidParticle const& a, FluidParticle const& b, float radiusSq) const override {
        if (!FluidTestWorld::isParticleNeighboring(a, b, radiusSq)) {
            return false;
        }
        // NAN means no wall. Otherwise two particles are neighbours only on the same side, and one
        // exactly at wallX counts as right of it.
        return std::isnan(wallX) || ((a.mPosition.x < wallX) == (b.mPosition.x < wallX));
    }

    Tumbel::Grid grid{Vector2(0.0f, 40.0f), 40.0f, -40.0f, 20, 20};
    bool hasGrid = true;
    float wallX = NAN;
};

// The clouds fetch their bounce curve when made: the content is mounted first.
struct MountedContent {
    MountedContent() { ContentTest::mountContentFolder(); }
};

struct CloudFixture : ::testing::Test {
    // The simulation and the tracker both keep to the same world; the tracker gets its simulation
    // separately, since it may exist without one.
    CloudFixture() : sim(400, box(), box(), &world), tracker(&world) { tracker.setFluidSimulation(&sim); }
    static Vostrel::AABB box() { return Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f)); }
    FluidParticle* add(int kind, Vector2 p) {
        return sim.addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass, p, 0.0f);
    }
    FluidParticle* cloud(Vector2 p) { return add(TC::FLUID_CLOUD, p); }
    FluidParticle* water(Vector2 p) { return add(TC::FLUID_WATER, p); }
    // Buckets the particles without moving them, then regroups.
    void regroup() {
        sim.update(0.0f);
        tracker.update(kDt);
    }

    // The order of these members matters. They are built from top to bottom, so the content is
    // mounted before any cloud asks for its curve, and the world exists before the simulation and
    // the tracker receive its address.
    MountedContent mounted;
    CloudWorld world;
    FluidSimulation sim;
    CloudTracker tracker;
};

// Gives the pool slots in the order the cloud holds them, so comparing the result checks that
// order as well as the membership.
std::vector<int> slots(Cloud const& c) {
    std::vector<int> out;
    for (FluidParticle const* p : c.mParticles) {
        out.push_back(p->mPoolIndex);
    }
    return out;
}

TEST_F(CloudFixture, GroupsAreNumberedByLowestSlotAndSafeBeforeTheFirstStep) {
    cloud(Vector2(30.0f, 20.0f)); // slot 0
    cloud(Vector2(10.0f, 20.0f)); // slot 1
    cloud(Vector2(31.5f, 20.0f)); // slot 2, next to slot 0
    cloud(Vector2(11.5f, 21.0f)); // slot 3, next to slot 1
    // Not bucketed yet: each seeds a cloud of its own, its cell taken from its position.
    tracker.update(kDt);
    // Neighbours are not found before the particles are bucketed, so even the close pairs stay
    // apart. The regrouping after this joins them into two clouds.
    EXPECT_EQ(tracker.getCloudCount(), 4);
    regroup();
    ASSERT_EQ(tracker.getCloudCount(), 2);
    EXPECT_EQ(slots(tracker.getCloud(0)), (std::vector<int>{0, 2}));
    EXPECT_EQ(slots(tracker.getCloud(1)), (std::vector<int>{1, 3}));
    // The position is the mean of the members: (30 + 31.5) / 2 = 30.75.
    EXPECT_NEAR(tracker.getCloudPos(0).x, 30.75f, 1e-4f);
    // The previous boxes lag one update behind. They still describe the four single clouds here
    // and drop to two after the next regrouping.
    EXPECT_EQ(tracker.getPreviousBoxes().size(), 4u);
    regroup();
    EXPECT_EQ(tracker.getPreviousBoxes().size(), 2u);
    // Cloud 1 lies around x = 10 to 11.5, inside this view that ends at 15; cloud 0 lies around x
    // = 30.
    EXPECT_TRUE(tracker.cloudOnScreen(1, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(15.0f, 40.0f))));
    EXPECT_FALSE(tracker.cloudOnScreen(0, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(15.0f, 40.0f))));
}

TEST_F(CloudFixture, AWallSplitsACloudAndMarkedParticlesSeedTheirOwn) {
    cloud(Vector2(10.0f, 20.0f));
    FluidParticle* marked = cloud(Vector2(11.0f, 20.0f));
    cloud(Vector2(12.0f, 20.0f));
    cloud(Vector2(13.5f, 20.0f));
    // The marked particle sits between slots 0 and 2. Those two are 2 units apart and join
    // directly, so the group does not depend on it as a link.
    marked->mMarkedForDeletion = true;
    // Slots 2 and 3 are just 1.5 units apart, nearer than slots 0 and 2, so it is the wall at 13
    // that separates them.
    world.wallX = 13.0f;
    regroup();
    ASSERT_EQ(tracker.getCloudCount(), 3);
    EXPECT_EQ(slots(tracker.getCloud(0)), (std::vector<int>{0, 2}));
    EXPECT_EQ(slots(tracker.getCloud(1)), (std::vector<int>{1}));
    EXPECT_EQ(slots(tracker.getCloud(2)), (std::vector<int>{3}));
    EXPECT_EQ(marked->mCloud, &tracker.getCloud(1));
}

TEST_F(CloudFixture, NothingHappensWithoutWorldGridOrSimulation) {
    FluidParticle* p = cloud(Vector2(10.0f, 20.0f));
    world.hasGrid = false;
    tracker.update(kDt);
    EXPECT_EQ(tracker.getCloudCount(), 0);
    EXPECT_EQ(p->mCloud, nullptr);

    CloudTracker noWorld(nullptr);
    noWorld.setFluidSimulation(&sim);
    noWorld.update(kDt);
    EXPECT_EQ(noWorld.getCloudCount(), 0);
    CloudTracker noSim(&world);
    // The grid comes back, so the missing simulation is the one remaining reason for doing
    // nothing.
    world.hasGrid = true;
    noSim.update(kDt);
    EXPECT_EQ(noSim.getCloudCount(), 0);
    EXPECT_EQ(p->mCloud, nullptr);

    EXPECT_EQ(tracker.getCloudPos(600), Vector2(0.0f, 0.0f));
    EXPECT_EQ(tracker.getCloudPos(-1), Vector2(0.0f, 0.0f));
    // The box is large enough to hold the zero position given for a bad index, so the answer must
    // come from the index check and not from the geometry.
    EXPECT_FALSE(tracker.cloudOnScreen(550, Vostrel::AABB(Vector2(-1e6f, -1e6f), Vector2(1e6f, 1e6f))));
}

TEST_F(CloudFixture, HeldWaterIsCappedAndTheLowestLeavesFirst) {
    // Steps of one unit chain the five particles into a single cloud. A cloud holds one water
    // particle for each of its own, so the room here is 5.
    for (int i = 0; i < 5; ++i) {
        cloud(Vector2(10.0f + static_cast<float>(i), 20.0f));
    }
    regroup();
    ASSERT_EQ(tracker.getCloudCount(), 1);
    Cloud& c = tracker.getCloud(0);
    float const heights[6] = {3.0f, 1.0f, 2.0f, 5.0f, 4.0f, 0.5f};
    FluidParticle* w[6];
    for (int i = 0; i < 6; ++i) {
        // The sixth, at height 0.5, finds the cloud full and is turned away, although it is the
        // lowest of them.
        w[i] = water(Vector2(30.0f, heights[i]));
        c.addWaterToCloud(w[i]);
    }
    c.addWaterToCloud(nullptr);
    EXPECT_TRUE(c.isFull());
    EXPECT_EQ(c.capcityRemaining(), 0);
    EXPECT_FLOAT_EQ(c.percentageFull(), 1.0f);
    EXPECT_EQ(w[4]->mCloud, &c);
    EXPECT_EQ(w[5]->mCloud, nullptr);

    // Taking a particle out of the simulation must also take it out of the cloud that holds it.
    // Heights 3, 1 and 2 remain, so w[1] leaves first, then w[2], then w[0].
    sim.removeParticle(*w[3]);
    sim.removeParticle(*w[4]);
    EXPECT_EQ(c.removeLowestWaterParticle(), w[1]);
    // The others keep their order when one is taken from between them.
    EXPECT_EQ(c.mContainedFluids, (std::vector<FluidParticle*>{w[0], w[2]}));
    EXPECT_TRUE(c.hasWater());
    EXPECT_EQ(c.removeLowestWaterParticle(), w[2]);
    EXPECT_EQ(c.removeLowestWaterParticle(), w[0]);
    EXPECT_FALSE(c.hasWater());
    EXPECT_EQ(c.removeLowestWaterParticle(), nullptr);

    // Regrouping empties the held water; a shrunken cloud reports a negative room.
    tracker.update(kDt);
    EXPECT_TRUE(tracker.getCloud(0).mContainedFluids.empty());
    // The reference is still good after the update, since the tracker refills its clouds in place.
    c.addWaterToCloud(w[0]);
    c.mParticles.pop_back();
    c.mParticles.clear();
    // No cloud particles and one held water: 0 - 1 = -1. A caller must not take the room for an
    // unsigned count.
    EXPECT_EQ(c.capcityRemaining(), -1);
}

TEST_F(CloudFixture, MagnetPullsHeldWaterWithinTheRadius) {
    cloud(Vector2(10.0f, 20.0f));
    cloud(Vector2(11.0f, 20.0f));
    regroup();
    Cloud& c = tracker.getCloud(0);
    FluidParticle* near = water(Vector2(30.0f, 10.0f));
    FluidParticle* far = water(Vector2(30.0f, 30.0f));
    c.addWaterToCloud(near);
    c.addWaterToCloud(far);
    // The near particle is 10 units from the magnet. The far one is sqrt(10^2 + 20^2), about 22.4
    // units away and outside the radius of 15. Near lies level with the magnet, so its pull has no
    // vertical part.
    c.magnetFluidsToPosition(Vector2(20.0f, 10.0f), 15.0f);
    EXPECT_LT(near->mForce.x, 0.0f);
    EXPECT_NEAR(near->mForce.y, 0.0f, 1e-4f);
    EXPECT_EQ(far->mForce, Vector2(0.0f, 0.0f));
}

TEST_F(CloudFixture, ABounceRunsTwoSecondsOnceWhileCloudsComeAndGo) {
    FluidParticle* other = cloud(Vector2(30.0f, 20.0f)); // slot 0: cloud 0, then gone
    FluidParticle* a = cloud(Vector2(10.0f, 20.0f));
    FluidParticle* b = cloud(Vector2(11.0f, 20.0f));
    regroup();
    ASSERT_EQ(tracker.getCloudCount(), 2);
    // Slot 0 belongs to the other particle, which makes the pair a and b cloud 1.
    tracker.getCloud(1).bounceCloud();
    // The tap itself already applies the first 0.1 s, so the scale is above 1 before any step has
    // run.
    EXPECT_FLOAT_EQ(a->mBounceTimer, 0.1f);
    EXPECT_GT(a->mBounceScale, 1.0f);
    EXPECT_LE(a->mBounceScale, 1.18f);

    int steps = 0;
    // The limit of 200 steps ends the loop if the bounce never finishes.
    for (; steps < 200 && a->mBounceTimer > 0.0f; ++steps) {
        if (steps == 30) {
            // A tap while bouncing leaves the running bounce alone.
            float const timer = a->mBounceTimer;
            // The bouncing cloud has the higher slots and is therefore the last one, whatever the
            // count is.
            tracker.getCloud(tracker.getCloudCount() - 1).bounceCloud();
            EXPECT_EQ(a->mBounceTimer, timer);
        }
        if (steps == 40) {
            // The index of the bouncing cloud changes in the middle of the bounce, so the progress
            // must follow the particles and not the place in the tracker's list.
            sim.removeParticle(*other); // the bouncing cloud becomes cloud 0
        }
        if (steps == 70) {
            cloud(Vector2(30.0f, 20.0f)); // and cloud 1 again
        }
        tracker.update(kDt);
        sim.update(kDt);
    }
    // 1.9 s left of the 2 s after the tap's first 0.1 s: 114 steps of 1/60 s.
    EXPECT_GE(steps, 113);
    // One step either way allows for rounding when the small steps are summed.
    EXPECT_LE(steps, 115);
    // The two particles share one bounce, so b is finished in the same step as a.
    EXPECT_EQ(b->mBounceTimer, 0.0f);
    EXPECT_NEAR(a->mBounceScale, 1.0f, 1e-3f);
}

TEST_F(CloudFixture, AMissingCurveHoldsTheEnlargedScale) {
    cloud(Vector2(10.0f, 20.0f));
    tracker.update(kDt);
    Cloud& c = tracker.getCloud(0);
    // An empty curve replaces the one fetched when the cloud was made. The scale then stays at its
    // upper value of 1.18 instead of returning to 1 along the curve.
    c.mBounceCurve = Vostrel::CurveManager::getEmptyCurve();
    c.bounceCloud();
    c.update(0.5f);
    EXPECT_FLOAT_EQ(c.mParticles[0]->mBounceScale, 1.18f);
}

} // namespace
