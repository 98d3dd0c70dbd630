// Spouts, generators, doors, portals, stars and switches inside loaded levels driven by the
// world frame: the goal chain wins the level, a fed star reports success and goes, and
// water on a flip switch runs its gate while acid breaks it.
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/Portal.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/world/GameState.h"
#include "tests/game/objects/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

using namespace Tumbel;
using SceneSupport::object;

namespace {

// 40 x 40 cells of open space in a rock frame two cells thick.
std::vector<std::string> framedRoom() {
    std::vector<std::string> rows = WorldFrameSupport::blankRows(40, 40);
    WorldFrameSupport::fillRect(rows, 0, 0, 2, 40, 'R');
    WorldFrameSupport::fillRect(rows, 38, 0, 40, 40, 'R');
    WorldFrameSupport::fillRect(rows, 0, 38, 40, 40, 'R');
    return rows;
}

std::string openSpout(std::string const& fluid, int x, int y) {
    return object("spout", "spout", "spout.hs", x, y, {{"FluidType", fluid}, {"ParticlesPerSecond", "20"}});
}

using SpoutStarScene = SceneSupport::SceneFixture;

TEST_F(SpoutStarScene, OpenSpoutFeedsTheGeneratorWhoseDoorFillsThePortalAndWins) {
    std::string const objects =
        object("spout", "spout", "spout.hs", 10, 8,
               {{"FluidType", "water"}, {"ParticlesPerSecond", "20"}, {"Goal", "1"}, {"GoalPreset", "Tumbel"}}) +
        object("intake", "spout", "spout_splitter.hs", 10, 35,
               {{"SpoutType", "Splitter"}, {"ConnectedGenerator0", "generator"}}) +
        object("generator", "generator", "generator.hs", 20, 33, {{"ConnectedDoor0", "PORTAL_DOOR_0"}}) +
        object("portal", "portal", "portal.hs", 30, 33, {{"NumberDoors", "1"}});
    World& world = scene(framedRoom(), objects);
    auto* generator = named<Generator>("generator");
    auto* door = named<Door>("PORTAL_DOOR_0");
    auto* portal = named<Portal>("portal");
    ASSERT_TRUE(generator && door && portal);
    ASSERT_TRUE(door->hasGenerator(generator));
    ASSERT_NE(nullptr, world.mGameState);
    EXPECT_FALSE(world.mGameState->isGameWon());
    ASSERT_EQ((std::vector<Door*>{door}), portal->mDoors);
    ASSERT_EQ(1u, door->mInputs.size());

    float const seconds = runUntil(40.0f, [&] { return world.isGameWon(); });
    EXPECT_TRUE(world.isGameWon()) << "after " << seconds << " s the door had " << door->mInputs[0].received;
    // The door received its whole share from the generator the intake fed, then the
    // portal went active.
    EXPECT_GE(door->mInputs[0].received, Door::GOAL_PARTICLES);
    EXPECT_TRUE(door->mActive);
    EXPECT_TRUE(portal->mActive);
    // Not at once: the drops fall 27 cells first.
    EXPECT_GT(seconds, 0.5f);
    EXPECT_FALSE(world.isGameOver());
}

TEST_F(SpoutStarScene, FedStarReportsSuccessAndGoes) {
    World& world = scene(framedRoom(), openSpout("water", 10, 8) + object("star", "star", "star.hs", 10, 28));
    auto* star = named<StarSeed>("star");
    ASSERT_NE(nullptr, star);
    ASSERT_NE(nullptr, world.mGameState);
    EXPECT_EQ(1, world.mGameState->getNumSecondaryGoalsOfType(-1));
    EXPECT_EQ(0, world.mGameState->getNumSecondaryGoalSuccesses(-1));

    float const filled = runUntil(30.0f, [&] { return star->mSeedState == StarSeed::SEED_FULL; });
    ASSERT_EQ(StarSeed::SEED_FULL, star->mSeedState) << "after " << filled << " s";
    EXPECT_EQ(1, world.mGameState->getNumSecondaryGoalSuccesses(-1));
    EXPECT_EQ(0, world.mGameState->getNumSecondaryGoalFailures(-1));
    // It fades out within a second or two and the world removes it (the pointer is not
    // read again: the star is deleted).
    auto gone = [&] { return std::find(world.mObjects.begin(), world.mObjects.end(), star) == world.mObjects.end(); };
    runUntil(3.0f, gone);
    EXPECT_TRUE(gone());
    EXPECT_TRUE(world.mStars.empty());
    EXPECT_EQ(0u, world.mLoading.mObjectsByName.count("star"));
    EXPECT_EQ(1, world.mGameState->getNumSecondaryGoalSuccesses(-1));
}

// A flip switch under a spout of the fluid drives a gate along a path of 8 of its units.
struct SwitchCase {
    char const* fluid;
    bool on;
    bool broken;
    bool gateMoves;
};

TEST_F(SpoutStarScene, WaterOnAFlipSwitchRunsTheGateAcidBreaksIt) {
    SwitchCase const cases[] = {{"water", true, false, true}, {"acidwater", false, true, false}};
    for (SwitchCase const& c : cases) {
        SCOPED_TRACE(c.fluid);
        std::string const objects =
            openSpout(c.fluid, 10, 8) +
            object("switch", "switch", "switch_flip.hs", 10, 30, {{"ConnectedObject0", "gate"}}) +
            object("gate", "object", "gate.hs", 26, 20,
                   {{"PathPos0", "0 0"}, {"PathPos1", "8 0"}, {"MotorMoveSpeed", "4"}, {"MotorBreakable", "0"}});
        scene(framedRoom(), objects);
        auto* flip = named<Switch>("switch");
        InteractiveObject* gate = named<InteractiveObject>("gate");
        ASSERT_TRUE(flip && gate);
        ASSERT_EQ(1u, flip->getConnectedObjects().count(gate));
        float const startX = gate->getWorldPosition2D().x;

        runUntil(8.0f, [&] { return flip->isOn() || flip->isBroken(); });
        run(4.0f);
        EXPECT_EQ(c.on, flip->isOn());
        EXPECT_EQ(c.broken, flip->isBroken());
        float const moved = std::abs(gate->getWorldPosition2D().x - startX);
        if (c.gateMoves) {
            EXPECT_NEAR(8.0f * gate->getWorldScale2D().x, moved, 0.2f);
        } else {
            EXPECT_LT(moved, 0.1f);
        }
    }
}

} // namespace
