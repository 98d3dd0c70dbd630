// The world's wind: the simulation made with the level (with the level's wind keys),
// wind particles kept out of the material grid and turned along its edges, and the
// wind's push on clouds.
#include "tests/game/world/WorldFrameSupport.h"

#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"

#include <cmath>

using namespace Tumbel;
using Vostrel::Vector2;
using WorldFrameSupport::blankRows;

namespace {

class WorldWindTest : public WorldFrameSupport::WorldFixture {
protected:
    int statusAt(Vector2 p) const {
        GridCell const c = mWorld->mGrid->getCellForPos(p);
        return cell(c.x, c.y).collisionStatus;
    }
    bool solidAt(Vector2 p) const {
        int const s = statusAt(p);
        return s == World::COLLISION_EDGE || s == World::COLLISION_FILLED;
    }
    WindParticle* emit(Vector2 p, Vector2 velocity) {
        Vector2 previous = p - velocity / 60.0f;
        return mWorld->mWindSim->addParticle(1.0f, p, previous, 80.0f);
    }
};

TEST_F(WorldWindTest, TheLevelMakesItsWindWithTheLevelKeys) {
    World& world = load(blankRows(30, 20), "<Property name=\"WindSightMin\" value=\"2\"/>"
                                           "<Property name=\"WindSightMax\" value=\"4\"/>"
                                           "<Property name=\"WindTurnRestraintMin\" value=\"3\"/>"
                                           "<Property name=\"WindTurnRestraintMax\" value=\"9\"/>");
    ASSERT_NE(world.mWindSim, nullptr);
    EXPECT_EQ(world.mWindSim->mSightMin, 2.0f);
    EXPECT_EQ(world.mWindSim->mSightMax, 4.0f);
    EXPECT_EQ(world.mWindSim->mTurnRestraintMin, 3.0f);
    EXPECT_EQ(world.mWindSim->mTurnRestraintMax, 9.0f);
    EXPECT_EQ(world.mWindSim->getBounds().mMin, world.mFluidBounds.mMin);
    EXPECT_EQ(world.mWindSim->getBounds().mMax, world.mFluidBounds.mMax);

    // A level without the keys keeps the defaults.
    World& plain = load(blankRows(30, 20));
    EXPECT_EQ(plain.mWindSim->mSightMin, WindSimulation::WIND_SIGHT_MIN);
    EXPECT_EQ(plain.mWindSim->mTurnRestraintMax, WindSimulation::WIND_TURN_RESTRAINT_MAX);
    EXPECT_EQ(plain.mWindSim->getParticleSet()->getLiveCount(), 0);
}

TEST_F(WorldWindTest, AParticleInsideMaterialIsFlaggedAndTurnedBack) {
    std::vector<std::string> rows = blankRows(30, 20);
    WorldFrameSupport::dirtFromRow(rows, 10);
    World& world = load(rows);
    Vector2 const inside = at(15, 15);
    ASSERT_TRUE(solidAt(inside));
    struct Case {
        float perStep;
        float restraint;
    };
    for (Case const& c : {Case{0.02f, 5.0f}, Case{0.325f, 3.75f}, Case{1.0f, 2.5f}}) {
        WindParticle particle;
        particle.mPosition = inside;
        particle.mPrevPosition = inside - Vector2(0.0f, -c.perStep);
        world.resolveWindParticleVsGrid(particle, false, false);
        EXPECT_TRUE(particle.mColliding);
        EXPECT_TRUE(particle.mCollidingWithGrid);
        EXPECT_NEAR(particle.mTurnRestraint, c.restraint, 1e-4f);
        EXPECT_NEAR(particle.mPrevPosition.y, inside.y - c.perStep, 1e-5f);
    }
    // In the open with nothing ahead nothing changes.
    WindParticle open;
    open.mPosition = at(15, 2);
    open.mPrevPosition = open.mPosition - Vector2(0.2f, 0.0f);
    Vector2 const before = open.mPrevPosition;
    world.resolveWindParticleVsGrid(open, false, false);
    EXPECT_FALSE(open.mColliding || open.mCorrected);
    EXPECT_EQ(open.mPrevPosition, before);
}

// Wind blowing at a slanted wall runs down along it and stays out of it.
TEST_F(WorldWindTest, WindTurnsAlongASlantedWall) {
    int const width = 70;
    int const height = 50;
    std::vector<std::string> rows = blankRows(width, height);
    // Dirt right of a steep face: column 30 at the top, one further right every two rows.
    for (int y = 0; y < height; ++y) {
        WorldFrameSupport::fillRect(rows, 30 + y / 2, y, width, y + 1, '#');
    }
    World& world = load(rows);
    std::vector<WindParticle*> particles;
    std::vector<Vector2> starts;
    for (int i = 0; i < 8; ++i) {
        starts.push_back(at(8, 8 + 2 * i));
        ASSERT_FALSE(solidAt(starts.back()));
        particles.push_back(emit(starts.back(), Vector2(9.0f, 0.0f)));
        ASSERT_NE(particles.back(), nullptr);
    }
    // Edge cells are the surface (a particle reaching one is sent back); none gets
    // into the filled material behind them.
    int inside = 0;
    for (int f = 0; f < 120; ++f) {
        frame();
        for (WindParticle* p : particles) {
            if (p->mAlive && statusAt(p->mPosition) == World::COLLISION_FILLED) {
                ++inside;
            }
        }
    }
    EXPECT_EQ(inside, 0);
    // Straight on they would have met the face about half way down the map and turned
    // back; along it they are well to the right and lower than they started.
    for (size_t i = 0; i < particles.size(); ++i) {
        ASSERT_TRUE(particles[i]->mAlive) << i;
        EXPECT_GT(particles[i]->mPosition.x, starts[i].x + 20.0f) << i;
        EXPECT_LT(particles[i]->mPosition.y, starts[i].y - 2.0f) << i;
    }
    // Their wind is in the grid where they passed.
    EXPECT_NE(world.mWindSim->getWindVelocityAtPosition(at(20, 10)), Vector2());
}

} // namespace

namespace {

// Cloud water feels the wind of its own cell, by its own mass; other fluids do not.
TEST_F(WorldWindTest, WindPushesCloudWaterOnly) {
    World& world = load(blankRows(40, 30));
    Vector2 const here = at(10, 10);
    Vector2 const elsewhere = at(30, 20);
    FluidParticle* drop = world.mFluidSim->addParticle(TumbelConstants::FLUID_CLOUDWATER, 2.0f, here, 0.0f);
    FluidParticle* far = world.mFluidSim->addParticle(TumbelConstants::FLUID_CLOUDWATER, 2.0f, elsewhere, 0.0f);
    FluidParticle* water = world.mFluidSim->addParticle(TumbelConstants::FLUID_WATER, 1.0f, here, 0.0f);
    ASSERT_TRUE(drop && far && water);
    drop->mForce = far->mForce = water->mForce = Vector2();
    world.mWindSim->addWindVelocityAtPosition(here, Vector2(8.0f, 2.0f));
    world._applyWindForcesToCloudWater();
    EXPECT_EQ(drop->mForce, Vector2(8.0f, 2.0f));
    EXPECT_EQ(far->mForce, Vector2());
    EXPECT_EQ(water->mForce, Vector2());
}

} // namespace

namespace {

// Wind pushes every particle of a cloud by its mass; a gust is noted (and its sound
// held back for a while) when the push is strong and most of the cloud drifts without
// racing.
TEST_F(WorldWindTest, WindPushesCloudsAndDriftingCloudsGust) {
    struct Case {
        char const* name;
        Vector2 wind;    // added once into a still cell: half of it is stored
        float speed;     // of every particle, units per second
        float drift;     // distance from each particle to its recent trail
        bool gust;
    };
    Case const cases[] = {
        {"drifting in wind", Vector2(20.0f, 0.0f), 1.0f, 1.0f, true},
        {"no wind", Vector2(), 1.0f, 1.0f, false},
        {"racing", Vector2(20.0f, 0.0f), 5.0f, 1.0f, false},
        {"not moving", Vector2(20.0f, 0.0f), 1.0f, 0.0f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        World& world = load(blankRows(40, 30));
        Cloud cloud;
        for (int i = 0; i < 4; ++i) {
            Vector2 const p = at(10 + i, 10);
            FluidParticle* q = world.mFluidSim->addParticle(TumbelConstants::FLUID_CLOUD, 1.0f, p, 0.0f);
            ASSERT_NE(q, nullptr);
            q->mMass = 1.0f;
            q->mForce = Vector2();
            q->mVelocity = Vector2(c.speed, 0.0f);
            for (Vector2& t : q->mTrail) {
                t = p - Vector2(c.drift, 0.0f);
            }
            cloud.mParticles.push_back(q);
        }
        world.mWindSim->addWindVelocityAtPosition(at(11, 10), c.wind);
        world.mRain.mGustAllowed = true;
        world._applyWindForcesToCloud(cloud);
        for (FluidParticle* q : cloud.mParticles) {
            EXPECT_EQ(q->mForce, world.mWindSim->getWindVelocityAtPosition(q->mPosition));
        }
        EXPECT_EQ(world.mRain.mGustAllowed, !c.gust);
    }
}

} // namespace
