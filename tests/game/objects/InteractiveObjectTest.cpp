// The object base: its property vocabulary, schedule, loop states, touch, and the shape
// queries and push-out of Part of its collision.
#include "game/objects/InteractiveObject.h"

#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"
#include "tests/game/simulation/FluidTestWorld.h"

#include "tests/game/objects/ObjectTestSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

using Tumbel::InteractiveObject;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;
using SEI = Vostrel::SoundEffectInstance;

namespace {

using ObjectTest::props;

// One update step of a sixtieth of a second. The tests below turn times into step counts with it:
// 30 updates are half a second, 60 are one second.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.1415927f;

// Builds an object at angle 0 for the tests to poke at directly. The default identity of -1 means
// the object has no number, which the loop state tests rely on; they pass 3 or 4 where a number is
// needed.
std::unique_ptr<InteractiveObject> object(Vector2 position = Vector2(0, 0), Vector2 scale = Vector2(1, 1),
                                          int identity = -1) {
    return std::make_unique<InteractiveObject>(position, 0.0f, scale, identity, true, false);
}

// Counter-clockwise from the lower left corner with y up, so edge 0 is the bottom, 1 the right, 2
// the top and 3 the left. The left-hand normals then point into the square; the push-out test
// reverses the list to turn them outwards.
std::vector<Vector2> square(float half) {
    return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

// Each motor list gets three entries: numbered keys fill it from index 0 up to the first gap, the
// unnumbered key fills the rest, and 1 is used where neither is given. In the first call index 0
// is missing, so MotorMoveSpeed1 is not reached and all three entries are 2.
TEST(InteractiveObjectProperties, MotorListsAreRebuiltOnEveryCall) {
    auto o = object();
    o->setProperties(props({{"PathPos0", Vector2(0, 0)},
                            {"PathPos1", Vector2(4, 0)},
                            {"MotorMoveSpeed", 2.0f},
                            {"MotorMoveSpeed1", 3.0f}}));
    EXPECT_EQ(o->mMoveSpeeds, (std::vector<float>{2.0f, 2.0f, 2.0f})) << "numbered keys start at 0";
    // With index 0 present the scan takes 4 and 3, stops at the missing index 2 and fills that
    // last entry with the unnumbered 2.
    o->setProperties(props({{"MotorMoveSpeed", 2.0f}, {"MotorMoveSpeed0", 4.0f}, {"MotorMoveSpeed1", 3.0f}}));
    EXPECT_EQ(o->mMoveSpeeds, (std::vector<float>{4.0f, 3.0f, 2.0f}));
    // This list names no move speed at all. The 4, 3, 2 of the call before must not linger, so the
    // speeds fall back to 1.
    o->setProperties(props({{"MotorWaitTime", 1.0f}}));
    EXPECT_EQ(o->mMoveSpeeds, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(o->mWaitTimes, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(o->mBrokenSpeedMultiplier, 2.5f);
    EXPECT_TRUE(o->mGearReversed) << "the second point is not left of the first";
}

TEST(InteractiveObjectProperties, FlagsPinAndPathPoints) {
    struct NoPulse {
        int value;
        bool enabled;
    } const pulses[] = {{2, false}, {1, false}, {0, true}};
    auto o = object();
    // The rows run on one object and the order matters: 2 and 1 switch the pulse off, then 0 must
    // switch it on again. That shows the flag is assigned from the value, not just cleared.
    for (NoPulse const& c : pulses) {
        o->setProperties(props({{"NoPulse", c.value}}));
        EXPECT_EQ(o->mPulseEnabled, c.enabled) << c.value;
    }

    auto relative = object(Vector2(10, 5), Vector2(2, 2));
    // Path points are offsets from the object by default, scaled with it: 10 + 1 * 2 = 12 and 5 +
    // 0 * 2 = 5. A single point is enough to select the path constraint.
    relative->setProperties(props({{"PathPos0", Vector2(1, 0)}}));
    ASSERT_EQ(relative->mPath.size(), 1u);
    EXPECT_EQ(relative->mPath[0], Vector2(12, 5));
    EXPECT_EQ(relative->mConstraintKind, InteractiveObject::CONSTRAINT_PATH);
    auto global = object(Vector2(10, 5), Vector2(2, 2));
    // With PathIsGlobal the points are kept as given, without the object's position (10, 5) or its
    // scale of 2. PathPos2 is missing, so PathPos3 is not read.
    global->setProperties(props({{"PathIsGlobal", 1},
                                 {"PathPos0", Vector2(1, 0)},
                                 {"PathPos1", Vector2(3, 0)},
                                 {"PathPos3", Vector2(9, 9)}}));
    EXPECT_EQ(global->mPath, (std::vector<Vector2>{{1, 0}, {3, 0}})) << "read up to the first missing index";

    auto pinned = object(Vector2(0, 4));
    // The pin point is the object's position plus the offset, 4 + 2 = 6 in y. The list gives no
    // angle limits, and the swing then covers a quarter turn to either side.
    pinned->setProperties(props({{"PinOffset", Vector2(0, 2)}}));
    EXPECT_EQ(pinned->mConstraintKind, InteractiveObject::CONSTRAINT_PIN);
    EXPECT_NEAR(pinned->mPinMinAngle, -kPi / 2, 1e-5f);
    EXPECT_NEAR(pinned->mPinMaxAngle, kPi / 2, 1e-5f);
    EXPECT_EQ(pinned->mPinPoint, Vector2(0, 6));
}

TEST(InteractiveObjectProperties, TimersBlinkTheScheduleOnAndOff) {
    auto o = object();
    // Cleared by hand first, so that the true checked below can only come from the first timer
    // entry.
    o->mActive = false;
    o->setProperties(props({{"Timer0", Vector2(1, 2)}, {"Timer1", Vector2(0, 3)}}));
    EXPECT_TRUE(o->mActive) << "the first entry sets the active flag";
    std::vector<bool> seen;
    // Half a second of lead-in puts the polls at 0.5 s, 1.5 s and so on. The switches fall at 2,
    // 5, 7 and 10 s, so rounding in the summed steps can't move a sample across one.
    for (int i = 0; i < 30; ++i) {
        o->update(kDt);
    }
    for (int second = 0; second < 10; ++second) {
        seen.push_back(o->pollTimerOnOff());
        for (int i = 0; i < 60; ++i) {
            o->update(kDt);
        }
    }
    // Sampled in the middle of each second: on for 2 s, off for 3 s, repeating.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false, false, false, true, true, false, false, false}));
}

// The sound switch is a static shared by the whole test program, so it is set before each test and
// does not depend on what ran earlier. Each test gets its own world, and with it sound maps of its
// own.
class LoopStateTest : public ::testing::Test {
protected:
    void SetUp() override { Tumbel::GameSettings::soundOn = true; }
    Tumbel::World world{1.0f, 10};
};

// One object has no number and the other has number 4 but is muted. Starting the motor, stopping
// it and stopSounds are each tried on both. Empty maps afterwards show that no entry was even
// created, which is stricter than checking for a stopped state.
TEST_F(LoopStateTest, MutedOrUnnumberedObjectsNeverTouchTheMaps) {
    auto unnumbered = object(Vector2(0, 0), Vector2(1, 1), -1);
    auto muted = object(Vector2(0, 0), Vector2(1, 1), 4);
    muted->setProperties(props({{"Mute", 1}}));
    for (InteractiveObject* o : {unnumbered.get(), muted.get()}) {
        o->mWorld = &world;
        o->mMotorRunning = true;
        o->update(kDt);
        o->mMotorRunning = false;
        o->update(kDt);
        o->stopSounds();
    }
    EXPECT_TRUE(world.mSounds.mForwardSoundStates.empty());
    EXPECT_TRUE(world.mSounds.mBackwardSoundStates.empty());
}

TEST_F(LoopStateTest, RunningMotorWantsItsLoopAndPausesTheOther) {
    auto o = object(Vector2(0, 0), Vector2(1, 1), 3);
    o->mWorld = &world;
    // Both loops start out as stopped, so a later playing or paused state can only come from the
    // object. The key 3 is the object's identity.
    world.mSounds.mForwardSoundStates[3] = SEI::ES_Stopped;
    world.mSounds.mBackwardSoundStates[3] = SEI::ES_Stopped;
    o->mMotorRunning = true;
    o->update(kDt);
    EXPECT_EQ(world.mSounds.mForwardSoundStates[3], SEI::ES_Playing);
    // The other loop stays stopped here: pausing acts on a loop that is playing. After the motor
    // turns round, the forward loop was playing and does become paused.
    EXPECT_EQ(world.mSounds.mBackwardSoundStates[3], SEI::ES_Stopped);
    o->mMotorReturning = true;
    o->update(kDt);
    EXPECT_EQ(world.mSounds.mBackwardSoundStates[3], SEI::ES_Playing);
    EXPECT_EQ(world.mSounds.mForwardSoundStates[3], SEI::ES_Paused);
    o->mMotorRunning = false;
    o->update(kDt);
    EXPECT_EQ(world.mSounds.mBackwardSoundStates[3], SEI::ES_Paused);
    o->stopSounds();
    EXPECT_EQ(world.mSounds.mForwardSoundStates[3], SEI::ES_Paused);
}

// The position comes from the second main sprite, so one sprite yields false. The object sits at
// (1, 1) and the second sprite at offset (2, 0), which gives (3, 1).
TEST(InteractiveObjectBase, GearPositionNeedsTwoMainSprites) {
    auto o = object(Vector2(1, 1));
    Vector2 gear;
    o->addSprite(new Vostrel::Sprite("a", Vector2(0, 0), 0, Vector2(1, 1), -1), Vector2(0, 0), 0,
                 Vector2(1, 1), true, 0);
    EXPECT_FALSE(o->getGearPosition(gear));
    o->addSprite(new Vostrel::Sprite("b", Vector2(0, 0), 0, Vector2(1, 1), -1), Vector2(2, 0), 0,
                 Vector2(1, 1), true, 0);
    ASSERT_TRUE(o->getGearPosition(gear));
    EXPECT_EQ(gear, Vector2(3, 1));
}

TEST(InteractiveObjectBase, TouchesDragOnlyDraggableObjects) {
    auto o = object(Vector2(0, 0));
    o->handleTouchDown(Vector2(1, 1));
    o->handleTouchMoved(Vector2(5, 5), Vector2(1, 1));
    o->update(kDt);
    EXPECT_FALSE(o->mTouched);
    EXPECT_EQ(o->getWorldPosition2D(), Vector2(0, 0));

    // The same object and gestures again, now with dragging allowed. The first half of the test
    // shows that without this property a touch leaves both the touched flag and the position
    // alone.
    o->setProperties(props({{"Draggable", 1}}));
    o->handleTouchDown(Vector2(1, 1));
    o->handleTouchMoved(Vector2(1, 1), Vector2(1, 1)); // first move: grabs
    // The grab at (1, 1) on an object at (0, 0) is held as an offset, so a finger at (3, 1) asks
    // for (3, 1) - (1, 1) = (2, 0).
    o->handleTouchMoved(Vector2(3, 1), Vector2(1, 1)); // the object wants to be at (2, 0)
    // The object travels to the target over several updates and does not jump there, so it gets
    // two seconds and a tolerance of 0.05.
    for (int i = 0; i < 120; ++i) {
        o->update(kDt);
    }
    EXPECT_NEAR(o->getWorldPosition2D().x, 2.0f, 0.05f);
    o->handleTouchUp(Vector2(3, 1));
    EXPECT_FALSE(o->mTouched);
    // Letting go also clears the velocity, otherwise the object would drift on with the speed of
    // the drag.
    EXPECT_EQ(o->mVelocity, Vector2(0, 0));
}

// A zero offset puts the pin on the object's own position (2, 2). There is then no direction from
// pin to object to take an angle from, and normalising that zero vector would give NaN, so the
// angle set beforehand has to stay.
TEST(InteractiveObjectBase, PinAtTheObjectsOwnPositionKeepsItsAngle) {
    auto o = object(Vector2(2, 2));
    o->setAngle(0.5f);
    o->setProperties(props({{"PinOffset", Vector2(0, 0)}}));
    o->update(kDt);
    EXPECT_FLOAT_EQ(o->getLocalAngleZ(), 0.5f);
    EXPECT_FALSE(std::isnan(o->getWorldPosition2D().x));
}

// ---- Shapes ---------------------------------------------------------------------

TEST(ObjectShapes, BothWindingsContainTheSamePoints) {
    auto ccw = object(Vector2(1, 0));
    auto cw = object(Vector2(1, 0));
    std::vector<Vector2> l = {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}; // a notched square
    ccw->addShape(l);
    // The same points in reverse order give the same outline with the opposite winding.
    cw->addShape(std::vector<Vector2>(l.rbegin(), l.rend()));
    // The probes are in world space and the objects sit at (1, 0), so one is subtracted from x:
    // (2, 0.5) is (1, 0.5) inside, (2, 1.5) is (1, 1.5) in the notch, and (1, 1.5) is (0, 1.5)
    // right on the left edge. For the edge case only agreement between the windings is asked, not
    // a fixed answer.
    Vector2 const probes[] = {{2, 0.5f}, {2, 1.5f}, {1.5f, 0.5f}, {1, 1.5f}, {3.5f, 0.5f}, {-1, 0}, {2, 3}};
    for (Vector2 const& p : probes) {
        int a = -2;
        int b = -2;
        EXPECT_EQ(ccw->contains(p, a), cw->contains(p, b)) << p.x << "," << p.y;
        EXPECT_EQ(a, b);
    }
    int index = 0;
    EXPECT_TRUE(ccw->contains(Vector2(1.5f, 0.5f), index));
    EXPECT_FALSE(ccw->contains(Vector2(2, 1.5f), index)) << "inside the notch";
    EXPECT_EQ(index, -1);
}

TEST(ObjectShapes, ClosestPointTakesTheFirstOfEqualEdgesAndSkipsZeroEdges) {
    auto o = object();
    o->addShape({{-1, -1}, {1, -1}, {1, -1}, {1, 1}, {-1, 1}}); // a repeated vertex: a zero-length edge
    Vector2 q;
    Vector2 n;
    int edge = -1;
    float fraction = 0.0f;
    // The point lies 0.5 from both the bottom and the right edge. On the bottom edge, which runs
    // from x = -1 to x = 1, the foot is at 0.5, so the fraction is (0.5 + 1) / 2 = 0.75.
    float const d = o->getClosestPointOnShape(Vector2(0.5f, -0.5f), 0, q, n, edge, fraction);
    EXPECT_FLOAT_EQ(d, 0.5f);
    EXPECT_EQ(edge, 0) << "equidistant from the bottom and the right edge: the first wins";
    EXPECT_EQ(q, Vector2(0.5f, -1));
    EXPECT_EQ(n, Vector2(0, 1));
    EXPECT_FLOAT_EQ(fraction, 0.75f);
    // A point at the repeated vertex never reads a NaN normal.
    o->getClosestPoint(Vector2(1.5f, -1.5f), q, n);
    EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y));
    EXPECT_EQ(q, Vector2(1, -1));
    auto empty = object();
    // Without any shape there is nothing to measure, and the answer is the fixed distance 1000.
    // Callers that compare distances then see the object as far away.
    EXPECT_FLOAT_EQ(empty->getClosestPoint(Vector2(0, 0), q, n), 1000.0f);
}

TEST(ObjectShapes, PushOutReflectsInwardMotionAndLeavesOutwardMotion) {
    TestSupport::FluidTestWorld fluidWorld;
    Vostrel::AABB const box(Vector2(-20, -20), Vector2(20, 20));
    // The simulation is handed the address of the fluid world, which is declared first so that it
    // is destroyed last.
    Tumbel::FluidSimulation sim(16, box, box, &fluidWorld);
    auto o = object();
    // Clockwise: the left-hand edge normals point out of the shape.
    std::vector<Vector2> clockwise = square(1.0f);
    std::reverse(clockwise.begin(), clockwise.end());
    o->addShape(clockwise);

    Tumbel::FluidParticle in;
    in.mPosition = Vector2(0.2f, 0.9f);
    in.mPrevPosition = Vector2(0.0f, 1.1f); // moving down into the top edge
    // Starts as true so that the check below proves the collision call writes the flag.
    bool remove = true;
    o->particleHasCollided(sim, in, 0, remove);
    EXPECT_FALSE(remove);
    EXPECT_NEAR(in.mPosition.x, 0.2f, 1e-6f);
    EXPECT_NEAR(in.mPosition.y, 1.0f, 1e-6f);
    // The step was (0.2, -0.2) against the top edge's normal (0, 1).
    Vector2 const v = in.mPosition - in.mPrevPosition;
    EXPECT_NEAR(v.x, 0.2f, 1e-5f) << "tangential motion survives";
    EXPECT_NEAR(v.y, 0.01f, 1e-5f) << "5% of the reflected normal motion";

    Tumbel::FluidParticle out;
    out.mPosition = Vector2(0.3f, 0.95f);
    out.mPrevPosition = Vector2(0.3f, 0.9f); // moving up, out of the shape
    // The particle is inside but already leaving. It is moved onto the edge at y = 1, while its
    // previous position is left alone, so its outward motion is not reflected back in.
    o->particleHasCollided(sim, out, 0, remove);
    EXPECT_NEAR(out.mPosition.y, 1.0f, 1e-6f);
    EXPECT_EQ(out.mPrevPosition, Vector2(0.3f, 0.9f));
}

TEST(ObjectShapes, VacuumArcsHaveTheirPointCounts) {
    // The counts agree with one point for each 5 degrees of the span plus two, but at least 12. A
    // span of 90 gives 20, the spans of 40 and 49 both give 12, and 800 is cut to a full turn of
    // 360, which gives 74.
    struct Case {
        float minimum;
        float maximum;
        size_t arcPoints;
    } const cases[] = {{-45, 45, 20}, {-20, 20, 12}, {0, 49, 12}, {-400, 400, 74}};
    for (Case const& c : cases) {
        auto o = object();
        // Setting the angles only marks the shape as pending. _buildVaccuum then makes it from the
        // stored limits, and as the object has no other shape it lands at index 0.
        o->setProperties(props({{"VacuumMinAngle", c.minimum}, {"VacuumMaxAngle", c.maximum}}));
        EXPECT_EQ(o->mVacuumShapeIndex, InteractiveObject::kVacuumPending);
        o->_buildVaccuum();
        ASSERT_EQ(o->mVacuumShapeIndex, 0);
        EXPECT_EQ(o->mLocalShapes[0].size(), c.arcPoints + 1) << c.minimum << " " << c.maximum;
        EXPECT_EQ(o->mLocalShapes[0][0], Vector2(0, 0)) << "the arc's centre comes first";
        // Ignoring the vacuum takes the built shape out of the list again and leaves the index at
        // -1, not at pending.
        o->setProperties(props({{"IgnoreVacuum", 1}}));
        EXPECT_EQ(o->mVacuumShapeIndex, -1);
        EXPECT_TRUE(o->mLocalShapes.empty());
    }
}

TEST(ObjectShapes, RayFromInsideReportsTheExitEdge) {
    auto o = object(Vector2(5, 0));
    o->addShape(square(1.0f));
    float distance = 0.0f;
    Vector2 point;
    Vector2 normal;
    // The square covers x from 4 to 6 and the ray starts at its centre, so the only crossing is on
    // the way out at x = 6, a distance of 1.
    ASSERT_TRUE(o->rayIntersect(Vector2(5, 0), Vector2(10, 0), distance, point, normal, true));
    EXPECT_NEAR(distance, 1.0f, 1e-5f);
    EXPECT_NEAR(point.x, 6.0f, 1e-5f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f) << "the left-hand normal of the upward right edge";
    // This ray passes above the square. On a miss the outputs are still written: the full length
    // of 10 and the ray's end point.
    EXPECT_FALSE(o->rayIntersect(Vector2(0, 5), Vector2(10, 5), distance, point, normal, true));
    EXPECT_NEAR(distance, 10.0f, 1e-5f);
    EXPECT_EQ(point, Vector2(10, 5));
}

// Corner 0 is (-1, -1). Scaling by 2 gives (-2, -2), a quarter turn gives (2, -2), and adding (10,
// 5) gives (12, 3). The box spans 8 to 12 and 3 to 7. The world shapes are current straight after
// setAngle, with no update in between.
TEST(ObjectShapes, WorldShapesFollowTheTransformAndBoundTheBox) {
    auto o = object(Vector2(10, 5), Vector2(2, 2));
    o->addShape(square(1.0f));
    o->setAngle(kPi / 2);
    EXPECT_NEAR(o->mWorldShapes[0][0].x, 12.0f, 1e-4f);
    EXPECT_NEAR(o->mWorldShapes[0][0].y, 3.0f, 1e-4f);
    EXPECT_NEAR(o->mAABB.mMin.x, 8.0f, 1e-4f);
    EXPECT_NEAR(o->mAABB.mMax.y, 7.0f, 1e-4f);
}

} // namespace
