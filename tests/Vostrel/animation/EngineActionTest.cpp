/*
 * Drives the engine's timed actions by hand, one performExecute call per step, and checks the
 * values they write, the step in which they finish and the sounds they start. The lerp and scale
 * actions are given a pointer to a plain value or a node, so the tests read that target back after
 * a step. The sound tests run against a fake platform whose call log shows what was played or
 * stopped, and some of them go through an ActionTimeline to see when a track becomes free.
 */
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/animation/Action_IntLerpTo.h"
#include "Vostrel/animation/Action_NodeLerpTo.h"
#include "Vostrel/animation/Action_NodeScaleByCurve.h"
#include "Vostrel/animation/Action_NodeScaleTo.h"
#include "Vostrel/animation/Action_PlayGroupSound.h"
#include "Vostrel/animation/Action_VectorLerpTo.h"
#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/graphics/Node.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Vostrel;

namespace {

// Steps an action as a container would until it finishes or `maxSteps` ran; returns the
// number of the finishing step (0 when it never finished).
int stepsToFinish(IAction& action, float dt, int maxSteps, std::function<void()> afterStep = nullptr) {
    // Counting starts at 1 so that 0 stays free to mean "never finished"; maxSteps keeps a stuck
    // action from hanging the test.
    for (int step = 1; step <= maxSteps; ++step) {
        bool finished = action.performExecute(dt);
        // Runs before the finished check, so the value written by the finishing step is recorded
        // as well.
        if (afterStep) {
            afterStep();
        }
        if (finished) {
            return step;
        }
    }
    return 0;
}

// Records the offsets given to the 2D scale offset operation.
class OffsetRecordingNode : public Node {
public:
    std::vector<Vector2> offsets;
    void applyScaleOffset2D(Vector2 const& offset) override {
        // The call is recorded and then passed on to Node, so the scale still changes and the
        // tests can check both the offset and its result.
        offsets.push_back(offset);
        Node::applyScaleOffset2D(offset);
    }
};

SharedPtr<Curve> constantCurve(float value) {
    return SharedPtr<Curve>(new LinearCurve(value));
}

} // namespace

TEST(EngineActionTest, DelayFinishesOnceItsTimeHasPassed) {
    struct Case {
        float duration, dt;
        int finishingStep;
    } const cases[] = {{0.5f, 0.2f, 3}, {0.0f, 0.2f, 1}, {-1.0f, 0.0f, 1}, {0.4f, 0.2f, 2}};
    // Reaching the duration exactly counts as finished: 0.4 by 0.2 ends in step 2, while 0.5 by
    // 0.2 needs a third step to get past 0.4. Zero and negative durations end in step 1, even when
    // no time passes.
    for (Case const& c : cases) {
        Action_Delay delay(c.duration);
        EXPECT_EQ(c.finishingStep, stepsToFinish(delay, c.dt, 10)) << c.duration << " by " << c.dt;
    }
}

TEST(EngineActionTest, FloatLerpWritesEveryStepAndEndsExactlyOnTheTarget) {
    float value = 2.0f;
    Action_FloatLerpTo lerp(&value, 10.0f, 1.0f);
    std::vector<float> written;
    EXPECT_EQ(4, stepsToFinish(lerp, 0.25f, 10, [&] { written.push_back(value); }));
    // The change is 8 over four quarter steps, so 2 becomes 4, 6, 8 and 10. The exact comparison
    // works because 0.25 and its multiples have no rounding error in binary.
    EXPECT_EQ(std::vector<float>({4.0f, 6.0f, 8.0f, 10.0f}), written);

    // One long step does not overshoot.
    value = 2.0f;
    Action_FloatLerpTo once(&value, 10.0f, 1.0f);
    EXPECT_TRUE(once.performExecute(5.0f));
    EXPECT_EQ(10.0f, value);
}

TEST(EngineActionTest, IntLerpTruncatesTowardZero) {
    struct Case {
        int to;
        std::vector<int> written;
    } const cases[] = {{10, {3, 6, 9, 10}}, {-10, {-3, -6, -9, -10}}};
    // Three steps of 0.33 give 3.3, 6.6 and 9.9 of the way to 10, cut to 3, 6 and 9; the fourth
    // passes the end and writes the target. The negative row tells truncation from rounding down,
    // which would turn -3.3 into -4.
    for (Case const& c : cases) {
        int value = 0;
        Action_IntLerpTo lerp(&value, c.to, 1.0f);
        std::vector<int> written;
        EXPECT_EQ(4, stepsToFinish(lerp, 0.33f, 10, [&] { written.push_back(value); }));
        EXPECT_EQ(c.written, written) << c.to;
    }
}

TEST(EngineActionTest, FloatEasingsAtHalfTime) {
    struct Case {
        char const* name;
        std::function<IAction*(float*)> make;
        // Value at half time on the way from 0 to 1: 1 - cos(pi / 4) = 0.29289 for slerp in,
        // sin(pi / 4) = 0.70711 for slerp out, and 0.5 - 0.5 cos(pi / 2) = 0.5 for slerp to.
        float factor;
    } const cases[] = {
        {"lerp", [](float* v) { return new Action_FloatLerpTo(v, 1.0f, 1.0f); }, 0.5f},
        {"slerp in", [](float* v) { return new Action_FloatSlerpIn(v, 1.0f, 1.0f); }, 0.29289f},
        {"slerp out", [](float* v) { return new Action_FloatSlerpOut(v, 1.0f, 1.0f); }, 0.70711f},
        {"slerp to", [](float* v) { return new Action_FloatSlerpTo(v, 1.0f, 1.0f); }, 0.5f},
    };
    for (Case const& c : cases) {
        float value = 0.0f;
        // The factory returns a plain new action that writes to this pass's value, so the pointer
        // must be owned here and must not outlive that value.
        std::unique_ptr<IAction> action(c.make(&value));
        EXPECT_FALSE(action->performExecute(0.5f));
        EXPECT_NEAR(c.factor, value, 1e-4f) << c.name;
        EXPECT_TRUE(action->performExecute(0.5f));
        EXPECT_NEAR(1.0f, value, 1e-6f) << c.name;
    }
}

TEST(EngineActionTest, StartValuesAreTakenAtTheFirstStep) {
    float value = 2.0f;
    Action_FloatLerpTo lerp(&value, 10.0f, 1.0f);
    value = 6.0f; // changed after construction, before the first step
    lerp.performExecute(0.5f);
    // Halfway from 6 to 10 is 8. A start value taken at construction would have given 6, halfway
    // from 2 to 10.
    EXPECT_FLOAT_EQ(8.0f, value);

    Node node;
    node.setLocalPosition2D(Vector2(10.0f, 0.0f));
    node.setLocalScale2D(Vector2(2.0f, 2.0f));
    Action_NodeLerpTo move(&node, Vector2(20.0f, 10.0f), 1.0f);
    Action_NodeScaleTo scale(&node, Vector2(1.0f, 1.0f), 1.0f);
    node.setLocalPosition2D(Vector2(0.0f, 0.0f));
    node.setLocalScale2D(Vector2(1.0f, 3.0f));
    move.performExecute(0.25f);
    scale.performExecute(0.25f);
    // A quarter of the way from the new position (0, 0) to (20, 10) is (5, 2.5); starting from the
    // old x of 10 would give 12.5.
    EXPECT_FLOAT_EQ(5.0f, node.getLocalPosition().x);
    EXPECT_FLOAT_EQ(2.5f, node.getLocalPosition().y);
    // The scale is eased: 0.5 - 0.5 cos(pi / 4) of the way at a quarter of the time.
    EXPECT_NEAR(1.0f, node.getLocalScale().x, 1e-6f);
    // Only y has a distance to cover here, from 3 to 1; x was already set to its target and must
    // stay there.
    EXPECT_NEAR(3.0f - 2.0f * 0.146447f, node.getLocalScale().y, 1e-5f);
}

TEST(EngineActionTest, VectorLerpIsLinearAndSlerpEased) {
    Vector2 linear(1.0f, 1.0f), eased(1.0f, 1.0f);
    Action_VectorLerpTo lerp(&linear, Vector2(2.0f, 3.0f), 1.0f);
    Action_VectorSlerpTo slerp(&eased, Vector2(2.0f, 3.0f), 1.0f);
    lerp.performExecute(0.25f);
    slerp.performExecute(0.25f);
    EXPECT_FLOAT_EQ(1.25f, linear.x);
    EXPECT_FLOAT_EQ(1.5f, linear.y);
    // The eased fraction at a quarter of the time is 0.146447, so x moves by 1 x 0.146447 and y by
    // 2 x 0.146447, against 0.25 and 0.5 for the linear action.
    EXPECT_NEAR(1.146447f, eased.x, 1e-5f);
    EXPECT_NEAR(1.292893f, eased.y, 1e-5f);
}

TEST(EngineActionTest, ZeroOrNegativeDurationsJumpToTheEndInTheFirstStep) {
    for (float duration : {0.0f, -1.0f}) {
        // A dt of 0 is the harder case: elapsed time and duration can both be 0, and the action
        // must still finish and write its target.
        for (float dt : {0.0f, 0.1f}) {
            SCOPED_TRACE(::testing::Message() << "duration " << duration << " dt " << dt);
            float f = 1.0f;
            int i = 1;
            Vector2 v(1.0f, 1.0f);
            Node node;
            Action_FloatSlerpTo floatAction(&f, 5.0f, duration);
            Action_IntLerpTo intAction(&i, 7, duration);
            Action_VectorSlerpTo vectorAction(&v, Vector2(3.0f, 4.0f), duration);
            Action_NodeLerpTo moveAction(&node, Vector2(8.0f, 9.0f), duration);
            Action_NodeScaleTo scaleAction(&node, Vector2(0.5f, 0.25f), duration);
            // Move and scale share one node without disturbing each other, since one sets the
            // position and the other the scale.
            for (IAction* action : std::vector<IAction*>{&floatAction, &intAction, &vectorAction, &moveAction,
                                                         &scaleAction}) {
                EXPECT_TRUE(action->performExecute(dt));
            }
            EXPECT_EQ(5.0f, f);
            EXPECT_EQ(7, i);
            EXPECT_EQ(3.0f, v.x);
            EXPECT_EQ(4.0f, v.y);
            EXPECT_EQ(8.0f, node.getLocalPosition().x);
            EXPECT_EQ(0.25f, node.getLocalScale().y);

            // The squash takes the curve's end value, not a 0 / 0 progress.
            SharedPtr<Curve> ramp(new LinearCurve());
            // The ramp tells its ends apart: the end value 2 gives an offset of (2 - 1) x 0.5 =
            // 0.5 and so a scale of (1.5, 0.5), while the start value 0 would give (0.5, 1.5).
            ramp->addCurveKey(CurveKey(0.0f, 0.0f));
            ramp->addCurveKey(CurveKey(1.0f, 2.0f));
            Node squashed;
            Action_NodeScaleByCurve squash(&squashed, 0.5f, duration, ramp);
            EXPECT_TRUE(squash.performExecute(dt));
            EXPECT_FLOAT_EQ(1.5f, squashed.getLocalScale().x);
            EXPECT_FLOAT_EQ(0.5f, squashed.getLocalScale().y);
        }
    }
}

TEST(EngineActionTest, ScaleByCurveSquashesAroundOneThroughTheOffsetOperation) {
    OffsetRecordingNode node;
    node.setLocalScale2D(Vector2(3.0f, 2.0f));
    // A curve that stays at 1 means no squash, so the scale must become (1, 1) whatever it was
    // before; the node starts at (3, 2) to make that visible.
    Action_NodeScaleByCurve flat(&node, 0.25f, 0.2f, CurveManager::getOneCurve());
    std::vector<Vector2> scales;
    EXPECT_EQ(2, stepsToFinish(flat, 0.1f, 10, [&] { scales.push_back(node.getLocalScale2D()); }));
    for (Vector2 const& s : scales) {
        EXPECT_EQ(1.0f, s.x);
        EXPECT_EQ(1.0f, s.y);
    }
    // The first step went from (3, 2) to (1, 1) as an offset.
    ASSERT_EQ(2u, node.offsets.size());
    // Target minus old scale: 1 - 3 = -2 and 1 - 2 = -1.
    EXPECT_EQ(-2.0f, node.offsets[0].x);
    EXPECT_EQ(-1.0f, node.offsets[0].y);

    // d = (1.5 - 1) x 0.25.
    Action_NodeScaleByCurve stretch(&node, 0.25f, 0.2f, constantCurve(1.5f));
    // d is 0.125, added to 1 for x and taken from 1 for y. The curve is constant, so half the
    // duration already shows the full stretch.
    stretch.performExecute(0.1f);
    EXPECT_FLOAT_EQ(1.125f, node.getLocalScale().x);
    EXPECT_FLOAT_EQ(0.875f, node.getLocalScale().y);
}

// ---- sound ------------------------------------------------------------------------------

namespace {

char const* const kSoundList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="30"><Sound filename="/Tumbel/Audio/click.wav"/></Group>
  <Group id="31" loop="true"><Sound filename="/Tumbel/Audio/hum.wav"/></Group>
</SoundList>
)";

class PlayGroupSoundTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the files, the sound manager and the call log used
        // below rely on the fake environment.
        FakeSoundTest::SetUp();
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", kSoundList);
        SoundTest::writeFile("Tumbel/Audio/click.wav", SoundTest::makeWav(16000, 100));
        SoundTest::writeFile("Tumbel/Audio/hum.wav", SoundTest::makeWav(16000, 5000));
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        // Drops what init logged, so the counts in the tests start from zero.
        mFake.clearCalls();
    }
};

} // namespace

TEST_F(PlayGroupSoundTest, WithoutWaitingPlaysAndFinishesInItsFirstStep) {
    Action_PlayGroupSound action(30, false);
    EXPECT_EQ(0, countCalls("TVKIT_MEDIA_PlayBuffer")); // nothing at construction
    EXPECT_TRUE(action.performExecute(0.016f));
    EXPECT_EQ(1, countCalls("TVKIT_MEDIA_PlayBuffer"));
}

TEST_F(PlayGroupSoundTest, WaitingStartsTheSoundAtOnceAndFinishesWhenItStops) {
    Action_PlayGroupSound action(30, true);
    // A waiting action plays in its constructor, before any step. The bracket and comma pin the
    // first argument to exactly 1, the number the ended event is sent for below.
    ASSERT_EQ(1, countCalls("TVKIT_MEDIA_PlayBuffer(1,"));
    EXPECT_FALSE(action.performExecute(0.016f));
    EXPECT_FALSE(action.performExecute(0.016f));
    // The test takes the platform's part here: the action keeps waiting until the channel is
    // reported as ended, however many steps run.
    MediaChannelTable::onMediaEvent(1, TVKIT_CB_MSG_ENDED);
    EXPECT_TRUE(action.performExecute(0.016f));
}

TEST_F(PlayGroupSoundTest, AMissingOrSilencedSoundDoesNotKeepATrackBusy) {
    CurveTestSupport::LogCapture log;
    ActionTimeline timeline(1);
    timeline.addActionToTrack(0, new Action_PlayGroupSound(4242, true)); // no such group
    timeline.execute(0.016f);
    // An action that waited for a sound which never started would hold the track forever and block
    // whatever is queued behind it.
    EXPECT_EQ(0, timeline.getActionUnitsForTrack(0));
    EXPECT_EQ(1, log.count("Action_PlayGroupSound - couldn't load the sound properly."));

    // With the effect volume at 0 the sound gets no channel and reads as stopped.
    sm()->setSoundVolume(0.0f);
    timeline.addActionToTrack(0, new Action_PlayGroupSound(30, true));
    timeline.execute(0.016f);
    EXPECT_EQ(0, timeline.getActionUnitsForTrack(0));
    // The log has not been cleared since the start of the test, so this covers the missing group
    // as well as the silenced one.
    EXPECT_EQ(0, countCalls("TVKIT_MEDIA_PlayBuffer"));
}

TEST_F(PlayGroupSoundTest, ALoopingSoundWaitsUntilItIsStopped) {
    ActionTimeline timeline(1);
    timeline.addActionToTrack(0, new Action_PlayGroupSound(31, true));
    for (int i = 0; i < 5; ++i) {
        timeline.execute(0.5f);
    }
    // Five steps of 0.5 s have passed and the action is still on the track, as a looping sound has
    // no end of its own.
    EXPECT_EQ(1, timeline.getActionUnitsForTrack(0));
    // Clearing the track releases the action, and with it the loop.
    mFake.clearCalls();
    timeline.clearTrack(0);
    EXPECT_EQ(1, countCalls("TVKIT_MEDIA_Stop"));
}
