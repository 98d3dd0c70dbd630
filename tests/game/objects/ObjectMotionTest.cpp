// Object motion: closed loops with waits, ping-pong, settling and stopping at a path's
// end, switch counting, the gravity swing, leg timing and the broken run back.
#include "game/objects/InteractiveObject.h"

#include "tests/game/objects/ObjectTestSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using Tumbel::InteractiveObject;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

using ObjectTest::props;

constexpr float kDt = 1.0f / 60.0f;
// Radians per degree. The properties take degrees, while getLocalAngleZ gives radians.
constexpr float kDeg = 0.017453292f;

// Moves single objects by calling update directly, without a world, and records the sounds and
// dead switches they report through the hooks.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tumbel::InteractiveObject::screenHooks().playGroupSound = [this](int group) {
            sounds.push_back(group);
        };
        Tumbel::InteractiveObject::screenHooks().markSwitchDead = [this](Tumbel::Switch* s) {
            dead.push_back(s);
        };
    }
    // The hooks' lambdas captured this fixture, so they are replaced before it is destroyed.
    void TearDown() override { Tumbel::InteractiveObject::screenHooks() = Tumbel::ObjectScreenHooks(); }

    std::unique_ptr<InteractiveObject> make(Vector2 position = Vector2(0, 0), Vector2 scale = Vector2(1, 1)) {
        return std::make_unique<InteractiveObject>(position, 0.0f, scale, -1, true, false);
    }
    // Steps the object for a number of seconds (rounded to whole steps).
    static void run(InteractiveObject& o, float seconds) {
        // Rounds instead of cutting off: a float quotient such as 0.2 / kDt may land just below 12
        // and would then lose a step.
        int const steps = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < steps; ++i) {
            o.update(kDt);
        }
    }

    // Sound groups in the order they were played. An empty list shows that the motor never
    // reported an end.
    std::vector<int> sounds;
    std::vector<Tumbel::Switch*> dead;
};

TEST_F(MotionTest, ClosedSquareWithWaitsLoopsForever) {
    auto o = make();
    o->setProperties(props({{"PathPos0", Vector2(0, 0)},
                            {"PathPos1", Vector2(4, 0)},
                            {"PathPos2", Vector2(4, 4)},
                            {"PathPos3", Vector2(0, 4)},
                            {"PathIsClosed", 1},
                            {"MotorWaitTime", 1.0f},
                            {"MotorBreakable", 0},
                            {"MotorOn", 1}}));
    // A lap: wait 1 s at each corner, 4 s along each side, about 20 s in all.
    struct Sample {
        // Time since the start, not since the previous sample. The loop below runs the difference.
        // At 5.5 s the object waits at the second corner (reached at 5 s, left at 6 s), and at 8 s
        // it is 2 units up the next side.
        float time;
        Vector2 at;
    } const firstLap[] = {{0.5f, {0, 0}}, {3.0f, {2, 0}},  {5.5f, {4, 0}},
                          {8.0f, {4, 2}}, {13.0f, {2, 4}}, {18.0f, {0, 2}}};
    float now = 0.0f;
    for (Sample const& s : firstLap) {
        run(*o, s.time - now);
        now = s.time;
        EXPECT_NEAR(o->getWorldPosition2D().x, s.at.x, 0.15f) << "at " << s.time << " s";
        EXPECT_NEAR(o->getWorldPosition2D().y, s.at.y, 0.15f) << "at " << s.time << " s";
    }
    // Each later lap comes back to point 0, waits there about 1 s and leaves again.
    int arrivals = 0;
    int stillSteps = 0;
    int longestStill = 0;
    bool atStart = false;
    Vector2 last = o->getWorldPosition2D();
    // Runs from 18 s to 80 s. With laps of 20 s, point 0 is reached at about 20, 40 and 60 s. A
    // fourth arrival at 80 s falls on the edge, so the test asks for at least three.
    for (int i = 0; i < 60 * 62; ++i) {
        o->update(kDt);
        Vector2 const p = o->getWorldPosition2D();
        bool const here = (p - Vector2(0, 0)).length() < 1e-3f;
        // Counts just the step on which the object gets there. While it waits, atStart is true and
        // the arrival is not counted again.
        arrivals += here && !atStart ? 1 : 0;
        atStart = here;
        // Counts steps in a row without any movement. A wait of 1 s is about 60 of them, which the
        // limits 55 and 62 enclose.
        stillSteps = p == last ? stillSteps + 1 : 0;
        longestStill = std::max(longestStill, stillSteps);
        last = p;
    }
    EXPECT_GE(arrivals, 3) << "62 s hold three laps";
    EXPECT_LE(longestStill, 62) << "no stop longer than a wait";
    EXPECT_GE(longestStill, 55);
    EXPECT_TRUE(o->mMotorRunning);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MotionTest, PingPongBouncesBetweenTheEnds) {
    auto o = make();
    o->setProperties(props(
        {{"PathPos0", Vector2(0, 0)}, {"PathPos1", Vector2(4, 0)}, {"MotorPingPong", 1}, {"MotorOn", 1}}));
    EXPECT_FALSE(o->mMotorBreakable);
    int reversals = 0;
    float last = 0.0f;
    float direction = 0.0f;
    for (int i = 0; i < 60 * 20; ++i) {
        o->update(kDt);
        float const x = o->getWorldPosition2D().x;
        ASSERT_GE(x, -1e-4f);
        ASSERT_LE(x, 4.0f + 1e-4f);
        float const d = x - last;
        // Tiny changes are ignored, so standing still at an end or a rounding error does not pass
        // for a reversal. The last real direction is kept meanwhile.
        if (std::fabs(d) > 1e-5f) {
            // A direction of 0 means that the object has not moved yet, so its first move is not a
            // reversal.
            if (direction != 0.0f && (d > 0) != (direction > 0)) {
                ++reversals;
            }
            direction = d;
        }
        last = x;
    }
    // Legs of 4 s turn at about 4, 8, 12 and 16 s. The turn at 20 s falls on the edge and is not
    // asked for.
    EXPECT_GE(reversals, 4) << "20 s over a 4 s leg";
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MotionTest, OpenPathEndsSettleOrStop) {
    // A plain motor keeps running after the end of its path and a breakable one switches off, but
    // both play the end sound once.
    struct Case {
        char const* name;
        int breakable;
        bool runningAfter;
    } const cases[] = {{"plain motor settles", 0, true}, {"breakable motor stops", 1, false}};
    for (Case const& c : cases) {
        // The list belongs to the fixture and would otherwise still hold the first case's sound.
        sounds.clear();
        auto o = make();
        o->setProperties(props({{"PathPos0", Vector2(0, 0)},
                                {"PathPos1", Vector2(2, 0)},
                                {"PathPos2", Vector2(2, 2)},
                                {"MotorBreakable", c.breakable},
                                {"MotorOn", 1}}));
        // The path is 4 units long and takes about 4 s. The remaining time shows that the end
        // sound is not repeated.
        run(*o, 10.0f);
        EXPECT_EQ(sounds, std::vector<int>{112}) << c.name;
        // A settling motor is placed on the end; a stopping one stays where its last step left it.
        EXPECT_NEAR(o->getWorldPosition2D().x, 2.0f, 1e-4f) << c.name;
        // The breakable motor may miss the end by up to one step, 1 / 60 or about 0.017, hence the
        // tolerance of 0.02.
        EXPECT_NEAR(o->getWorldPosition2D().y, 2.0f, c.runningAfter ? 1e-4f : 0.02f) << c.name;
        EXPECT_EQ(o->mMotorRunning, c.runningAfter) << c.name;
    }
}

TEST_F(MotionTest, TwoSwitchesHoldAPlainMotor) {
    auto o = make();
    o->setProperties(props({{"PathPos0", Vector2(0, 0)}, {"PathPos1", Vector2(9, 0)}}));
    // Switches are counted, not just noted: two on and one off leave a count of 1, and the motor
    // stops when the count gets to 0.
    o->setMotorOn(true);
    o->setMotorOn(true);
    o->setMotorOn(false);
    EXPECT_TRUE(o->mMotorRunning);
    EXPECT_EQ(o->mMotorOnCount, 1);
    o->setMotorOn(false);
    EXPECT_FALSE(o->mMotorRunning);
}

TEST_F(MotionTest, GravitySwingTurnsToItsLimitAndBackToRest) {
    auto o = make();
    o->setProperties(
        props({{"DegreesPerSecond", 90.0f}, {"SwitchBehavior", "Gravity"}, {"MaxRelativeAngle", 30.0f}}));
    // With this behaviour the motor runs from the start, even with no switch on. The switch
    // decides which way it turns: on towards the limit, off back to rest.
    EXPECT_TRUE(o->mMotorRunning);
    run(*o, 0.5f);
    EXPECT_NEAR(o->getLocalAngleZ(), 0.0f, 1e-5f) << "switched off it rests";
    o->setMotorOn(true);
    // 0.2 s at 90 degrees a second gives 18 degrees. The next second would lead far past 30, so
    // the angle is held at the limit.
    run(*o, 0.2f);
    EXPECT_NEAR(o->getLocalAngleZ(), 18.0f * kDeg, 1e-3f);
    run(*o, 1.0f);
    EXPECT_NEAR(o->getLocalAngleZ(), 30.0f * kDeg, 1e-5f);
    o->setMotorOn(false);
    // 0.1 s takes 9 degrees off the 30 and leaves 21. The way back ends at 0 and does not swing to
    // the other side.
    run(*o, 0.1f);
    EXPECT_NEAR(o->getLocalAngleZ(), 21.0f * kDeg, 1e-3f);
    run(*o, 1.0f);
    EXPECT_NEAR(o->getLocalAngleZ(), 0.0f, 1e-5f);
}

TEST_F(MotionTest, LegTimeFollowsSpeedAndScale) {
    auto o = make(Vector2(0, 0), Vector2(2, 2));
    o->setProperties(props({{"PathIsGlobal", 1},
                            {"PathPos0", Vector2(0, 0)},
                            {"PathPos1", Vector2(10, 0)},
                            {"MotorMoveSpeed", 2.0f},
                            {"MotorBreakable", 0},
                            {"MotorOn", 1}}));
    o->update(kDt);
    // The rate is the part of a leg covered in one second. Speed 2 times scale 2 makes 4 units a
    // second, so the leg of 10 takes 2.5 s and the rate is 0.4.
    EXPECT_NEAR(o->mMotorProgressRate, 1.0f / 2.5f, 1e-5f);
    // One step was already taken above to get the rate. Leaving it out here makes 1.25 s in all,
    // half of the leg.
    run(*o, 1.25f - kDt);
    EXPECT_NEAR(o->getWorldPosition2D().x, 5.0f, 0.05f);
    run(*o, 1.25f);
    EXPECT_NEAR(o->getWorldPosition2D().x, 10.0f, 1e-4f);
}

TEST_F(MotionTest, NoSpeedKeepsTheObjectStill) {
    auto o = make();
    // Two edge cases for a leg's time, which depends on length and speed: no speed at all, and a
    // last leg of length zero between two equal points. Neither may yield an invalid position or
    // angle.
    o->setProperties(props({{"PathPos0", Vector2(0, 0)},
                            {"PathPos1", Vector2(4, 0)},
                            {"PathPos2", Vector2(4, 0)},
                            {"MotorMoveSpeed", 0.0f},
                            {"MotorBreakable", 0},
                            {"MotorOn", 1}}));
    run(*o, 2.0f);
    EXPECT_EQ(o->getWorldPosition2D(), Vector2(0, 0));
    // Changes just the speed. The path and the running motor stay as they were, so the object now
    // sets off.
    o->setProperties(props({{"MotorMoveSpeed", 1.0f}}));
    run(*o, 6.0f);
    EXPECT_NEAR(o->getWorldPosition2D().x, 4.0f, 1e-4f) << "the zero-length last leg ends at once";
    EXPECT_FALSE(std::isnan(o->getLocalAngleZ()));
}

TEST_F(MotionTest, BrokenMotorRunsBackFasterStopsAndMarksItsSwitch) {
    auto o = make();
    o->setProperties(props({{"PathPos0", Vector2(0, 0)}, {"PathPos1", Vector2(10, 0)}, {"MotorOn", 1}}));
    // Serves as a recognisable address and is not a real switch. It may be passed on and compared,
    // but never used as a Switch.
    auto* driving = reinterpret_cast<Tumbel::Switch*>(o.get());
    o->mDrivingSwitch = driving;
    run(*o, 5.0f);
    EXPECT_NEAR(o->getWorldPosition2D().x, 5.0f, 0.05f);
    // Broken halfway, at x = 5. The way back at 2.5 units a second takes 2 s, so after one second
    // the object is at 2.5.
    o->mMotorBroken = true;
    run(*o, 1.0f);
    EXPECT_NEAR(o->getWorldPosition2D().x, 5.0f - 2.5f, 0.1f) << "runs back at 2.5 times the speed";
    EXPECT_TRUE(o->mMotorReturning);
    // One more second would do, and the rest shows that it stays stopped. A step back is 2.5 / 60,
    // about 0.042, which the tolerance of 0.05 covers.
    run(*o, 2.0f);
    EXPECT_NEAR(o->getWorldPosition2D().x, 0.0f, 0.05f) << "it stops where its last step left it";
    EXPECT_FALSE(o->mMotorRunning);
    EXPECT_EQ(sounds, std::vector<int>{112});
    EXPECT_EQ(dead, std::vector<Tumbel::Switch*>{driving});
}

} // namespace

namespace {

TEST_F(MotionTest, SwitchBehavioursPauseAndReverseARotationMotor) {
    // Both motors run without a switch. "Pause" stands still while one is on and then turns 90
    // degrees. "ReverseDirection" turns to -90 while it is on and then comes back to 0.
    struct Case {
        char const* behavior;
        float afterOn;  // degrees turned in 1 s with one switch on
        float afterOff; // and in the following second, switched off again
    } const cases[] = {{"Pause", 0.0f, 90.0f}, {"ReverseDirection", -90.0f, 0.0f}};
    for (Case const& c : cases) {
        auto o = make();
        o->setProperties(props({{"DegreesPerSecond", 90.0f}, {"SwitchBehavior", c.behavior}}));
        EXPECT_TRUE(o->mMotorRunning) << c.behavior;
        o->setMotorOn(true);
        run(*o, 1.0f);
        EXPECT_NEAR(o->getLocalAngleZ(), c.afterOn * kDeg, 1e-3f) << c.behavior;
        o->setMotorOn(false);
        run(*o, 1.0f);
        EXPECT_NEAR(o->getLocalAngleZ(), c.afterOff * kDeg, 1e-3f) << c.behavior;
    }
}

TEST_F(MotionTest, PinnedObjectSwingsAndStopsDeadAtItsLimits) {
    auto o = make(Vector2(0, -4));
    // The pin lies at (0, -4) + (0, 4), the origin, so the arm is 4 long. Without gravity, the
    // push alone drives the swing.
    o->setProperties(props({{"PinOffset", Vector2(0, 4)}, {"GravityScale", 0.0f}, {"VelDamping", 1.0f}}));
    o->mVelocity = Vector2(6, 0); // pushed to the right: swings anticlockwise about (0, 0)
    for (int i = 0; i < 240; ++i) {
        o->update(kDt);
        // Checked after each step: the distance to the pin must not drift, although the object
        // moves by its velocity.
        EXPECT_NEAR((o->getWorldPosition2D() - Vector2(0, 0)).length(), 4.0f, 1e-3f);
        EXPECT_NEAR(o->getLocalAngleZ(), o->mPinCurrentAngle, 1e-5f) << "the object turns with its arm";
    }
    // A quarter circle of radius 4 is about 6.3 units long, so at speed 6 the limit is reached
    // after about 1 s. The rest of the 4 s shows that the object neither bounces nor swings back.
    EXPECT_NEAR(o->mPinCurrentAngle, 90.0f * kDeg, 1e-4f);
    EXPECT_NEAR(o->getWorldPosition2D().x, 4.0f, 1e-3f);
    EXPECT_EQ(o->mVelocity, Vector2(0, 0)) << "stopped dead at the limit";
}

TEST_F(MotionTest, BrokenGateSpritesTurnAQuarterAndPlayBroken) {
    auto o = make();
    o->addSprite(ObjectTest::spriteWith({"IDLE", "BROKEN"}), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
    o->addSprite(ObjectTest::spriteWith({"IDLE"}), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
    o->breakGateSprites();
    EXPECT_EQ(ObjectTest::currentAnimation(o->getMainSprite(0)), "BROKEN");
    // The turn may be any whole number of quarters from 1 to 4, so the test checks for a whole
    // number within these bounds and not for one fixed angle.
    float const quarters = o->getMainSprite(0)->getLocalAngleZ() / (90.0f * kDeg);
    EXPECT_NEAR(quarters, std::round(quarters), 1e-4f);
    EXPECT_GE(quarters, 0.5f);
    EXPECT_LE(quarters, 4.5f);
    // The second sprite has no BROKEN animation and is left alone, both in its angle and in what
    // it plays.
    EXPECT_EQ(o->getMainSprite(1)->getLocalAngleZ(), 0.0f);
    EXPECT_EQ(ObjectTest::currentAnimation(o->getMainSprite(1)), "IDLE");
}

} // namespace
