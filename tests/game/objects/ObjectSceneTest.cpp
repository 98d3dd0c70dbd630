// The object base inside loaded levels driven by the world frame: water seeded by the level
// rests on a gate in a shaft, the gate slides away along its path, the water falls on a
// toadstool and leaves it as acid water; a gate on a closed motor path keeps looping.
#include "game/objects/InteractiveObject.h"
#include "game/objects/Toadstool.h"
#include "tests/game/objects/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Tumbel;
using SceneSupport::object;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

using ObjectScene = SceneSupport::SceneFixture;

// 48 x 40 cells in a rock frame two cells thick; a shaft of rock walls (columns 15-17 and
// 23-25, rows 4-20) whose floor is left open for a gate; water fills the shaft's rows 10-16.
std::vector<std::string> shaftOverToadstool() {
    std::vector<std::string> rows = WorldFrameSupport::blankRows(48, 40);
    WorldFrameSupport::fillRect(rows, 0, 0, 2, 40, 'R');
    WorldFrameSupport::fillRect(rows, 46, 0, 48, 40, 'R');
    WorldFrameSupport::fillRect(rows, 0, 38, 48, 40, 'R');
    WorldFrameSupport::fillRect(rows, 15, 4, 18, 21, 'R');
    WorldFrameSupport::fillRect(rows, 23, 4, 26, 21, 'R');
    WorldFrameSupport::fillRect(rows, 18, 10, 23, 17, 'w');
    return rows;
}

TEST_F(ObjectScene, WaterRestsOnAGateThenFallsPastItAndLeavesAToadstoolAsAcidWater) {
    // The gate (8 x 2 of its units, 8 x 2 cells at the level's scale) closes the shaft. The
    // walls reach down to its middle and over its ends: a drop pushed out of a gate's end
    // would otherwise slip down beside it. Its path runs 14 of its units to the right,
    // through the walls' foot. The toadstool stands on the floor below the shaft.
    std::string const objects =
        object("gate", "object", "gate.hs", 20, 20,
               {{"PathPos0", "0 0"}, {"PathPos1", "14 0"}, {"MotorMoveSpeed", "6"}, {"MotorBreakable", "0"}}) +
        object("toad", "toadstool", "toadstool.hs", 20, 36);
    World& world = scene(shaftOverToadstool(), objects);
    InteractiveObject* gate = named<InteractiveObject>("gate");
    auto* toadstool = named<Toadstool>("toad");
    ASSERT_TRUE(gate && toadstool);
    int const water = liveCount(TC::FLUID_WATER);
    ASSERT_GT(water, 8);
    EXPECT_EQ(0, liveCount(TC::FLUID_ACIDWATER));
    Vector2 const start = gate->getWorldPosition2D();
    Vector2 const scale = gate->getWorldScale2D();
    float const gateTop = start.y + scale.y;

    // At rest: every drop stays in the shaft, above the gate.
    run(3.0f);
    std::vector<Vector2> const resting = live(TC::FLUID_WATER);
    EXPECT_EQ(size_t(water), resting.size());
    float const left = at(15, 0).x;
    float const right = at(25, 0).x;
    for (Vector2 const& p : resting) {
        EXPECT_GT(p.y, gateTop - 0.5f);
        EXPECT_GT(p.x, left);
        EXPECT_LT(p.x, right);
    }
    EXPECT_EQ(start, gate->getWorldPosition2D());

    // Switched on (as a switch would), the gate runs its path to the end and stays there.
    gate->setMotorOn(true);
    run(6.0f);
    EXPECT_NEAR(start.x + 14.0f * scale.x, gate->getWorldPosition2D().x, 0.2f);
    EXPECT_NEAR(start.y, gate->getWorldPosition2D().y, 0.01f);

    // The water fell out of the shaft; what met the toadstool became acid water.
    runUntil(10.0f, [&] { return liveCount(TC::FLUID_ACIDWATER) > water / 4; });
    EXPECT_GT(liveCount(TC::FLUID_ACIDWATER), 0);
    EXPECT_LT(liveCount(TC::FLUID_WATER), water);
    for (Vector2 const& p : live(TC::FLUID_ACIDWATER)) {
        EXPECT_LT(p.y, gateTop);
    }
    EXPECT_FALSE(world.isGameOver());
}

TEST_F(ObjectScene, GateOnAClosedPathKeepsLooping) {
    std::vector<std::string> rows = WorldFrameSupport::blankRows(40, 40);
    WorldFrameSupport::fillRect(rows, 0, 38, 40, 40, 'R');
    // A square of 6 of the gate's units a side.
    std::string const objects = object("gate", "object", "gate.hs", 16, 16,
                                       {{"PathPos0", "0 0"},
                                        {"PathPos1", "6 0"},
                                        {"PathPos2", "6 6"},
                                        {"PathPos3", "0 6"},
                                        {"PathIsClosed", "1"},
                                        {"MotorMoveSpeed", "6"},
                                        {"MotorBreakable", "0"},
                                        {"MotorOn", "1"}});
    scene(rows, objects);
    InteractiveObject* gate = named<InteractiveObject>("gate");
    ASSERT_NE(nullptr, gate);
    Vector2 const start = gate->getWorldPosition2D();
    Vector2 const far = start + gate->getWorldScale2D() * 6.0f;
    // Laps: returns to the start after the far corner was reached.
    int laps = 0;
    bool reachedFar = false;
    Vector2 lowest = start;
    Vector2 highest = start;
    for (int f = 0; f < 60 * 20; ++f) {
        frame();
        Vector2 const p = gate->getWorldPosition2D();
        lowest = Vector2(std::min(lowest.x, p.x), std::min(lowest.y, p.y));
        highest = Vector2(std::max(highest.x, p.x), std::max(highest.y, p.y));
        if ((p - far).length() < 0.3f) {
            reachedFar = true;
        } else if (reachedFar && (p - start).length() < 0.3f) {
            ++laps;
            reachedFar = false;
        }
    }
    // 20 s of frames are 30 s of game time: several laps, and never outside the square.
    EXPECT_GE(laps, 3);
    EXPECT_NEAR(start.x, lowest.x, 0.05f);
    EXPECT_NEAR(start.y, lowest.y, 0.05f);
    EXPECT_NEAR(far.x, highest.x, 0.05f);
    EXPECT_NEAR(far.y, highest.y, 0.05f);
}

} // namespace
