/*
 * Pins down the order in which action containers set up, step and destroy their members, including
 * members that change the container from inside their own step. Probe actions and a callback write
 * to one log owned by the fixture, and take() hands over what was written since the last call, so
 * each check sees only the steps just run. The fixture points the global callback log at its own
 * before a test and clears it afterwards.
 */
#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_TimedCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

// Records its set-up, steps and destruction under a name; finishes after a number of steps
// and may run a hook inside a step.
class ProbeAction : public IAction {
public:
    ProbeAction(std::string name, std::vector<std::string>& log, int stepsToFinish = 1,
                std::function<void()> onStep = nullptr)
        : mName(std::move(name)), mLog(log), mStepsLeft(stepsToFinish), mOnStep(std::move(onStep)) {}
    // Shows the moment a container lets go of the action. The log is held by reference and has to
    // outlive the probe.
    ~ProbeAction() override { mLog.push_back(mName + ".gone"); }

    void executeSetup(float) override { mLog.push_back(mName + ".setup"); }
    bool execute(float) override {
        mLog.push_back(mName);
        if (mOnStep) {
            // Runs after the name is logged, so whatever the hook causes appears behind it. The
            // member read below also needs the probe to be alive still when the hook has emptied
            // its container.
            mOnStep();
        }
        return --mStepsLeft <= 0;
    }

private:
    std::string mName;
    std::vector<std::string>& mLog;
    int mStepsLeft;
    std::function<void()> mOnStep;
};

// The callback is a plain function and cannot capture the fixture's log, so it finds it here.
std::vector<std::string>* gCallbackLog = nullptr;

void recordCallback(void* data) {
    PropertyList* parameters = static_cast<PropertyList*>(data);
    gCallbackLog->push_back("callback " + (*parameters)["tag"].asString());
}

SharedPtr<IAction> callbackAction(char const* tag) {
    PropertyList parameters;
    parameters.setValueForKey("tag", Property(tag));
    return CreateActionPtr(new Action_Callback(CreateCallbackPtr(&recordCallback), &parameters));
}

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { gCallbackLog = &log; }
    void TearDown() override { gCallbackLog = nullptr; }

    // The log since the last call.
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    // A fixture member outlives the containers local to a test body, so their last ".gone" entries
    // still have a place to go.
    std::vector<std::string> log;
};

typedef std::vector<std::string> Log;

} // namespace

TEST_F(ActionTest, SequenceRunsOneActionPerStepAndStartsTheNextOneAtTheFollowingStep) {
    ActionSequence sequence;
    sequence.addAction(callbackAction("a"));
    sequence.addAction(callbackAction("b"));
    Action_Delay* delay = new Action_Delay(0.5f);
    sequence.addAction(delay);
    EXPECT_EQ(3, sequence.calculateActionUnits());

    // Four steps of 0.25: one for each callback, then two that add up to the delay's 0.5. The
    // sequence reports its end in the step that finishes the last action.
    EXPECT_FALSE(sequence.execute(0.25f));
    EXPECT_EQ(Log({"callback a"}), take());
    EXPECT_FALSE(sequence.execute(0.25f));
    EXPECT_EQ(Log({"callback b"}), take());
    // The delay counts the step in which it starts.
    EXPECT_FALSE(sequence.execute(0.25f));
    EXPECT_TRUE(sequence.execute(0.25f));
    EXPECT_EQ(0, sequence.calculateActionUnits());
}

TEST_F(ActionTest, EmptyContainersFinishAtOnceButATimelineNever) {
    ActionSequence sequence;
    ActionConcurrent concurrent;
    ActionTimeline timeline(0);
    EXPECT_TRUE(sequence.execute(0.1f));
    EXPECT_TRUE(concurrent.execute(0.1f));
    // Zero tracks still count as unfinished and as one unit, unlike the two empty containers
    // above.
    EXPECT_FALSE(timeline.execute(0.1f));
    EXPECT_EQ(1, timeline.calculateActionUnits());
}

TEST_F(ActionTest, SetupRunsOnceBeforeTheFirstStepEvenWhenThatStepFinishes) {
    ActionSequence sequence;
    sequence.addAction(new ProbeAction("x", log, 1));
    sequence.addAction(new ProbeAction("y", log, 2));
    // x is set up, stepped and destroyed in the first step, yet y's set-up waits for the second. y
    // needs two steps, so the sequence ends with the third.
    EXPECT_FALSE(sequence.execute(0.1f));
    EXPECT_FALSE(sequence.execute(0.1f));
    EXPECT_TRUE(sequence.execute(0.1f));
    EXPECT_EQ(Log({"x.setup", "x", "x.gone", "y.setup", "y", "y", "y.gone"}), take());
}

TEST_F(ActionTest, ConcurrentStepsEveryMemberAndDropsTheFinishedOnes) {
    ActionConcurrent concurrent;
    concurrent.addAction(new ProbeAction("a", log, 2));
    concurrent.addAction(new ProbeAction("b", log, 1));
    concurrent.addAction(new ProbeAction("c", log, 2));
    // b finishes in the middle of the pass; c must still get its step although the list shrank in
    // front of it.
    EXPECT_FALSE(concurrent.execute(0.1f));
    EXPECT_EQ(Log({"a.setup", "a", "b.setup", "b", "b.gone", "c.setup", "c"}), take());
    EXPECT_EQ(2, concurrent.calculateActionUnits());
    EXPECT_TRUE(concurrent.execute(0.1f));
    EXPECT_EQ(Log({"a", "a.gone", "c", "c.gone"}), take());
}

TEST_F(ActionTest, ConcurrentStepsAMemberAppendedDuringThePass) {
    ActionConcurrent concurrent;
    // The hook appends while the pass is running, and a itself finishes in that step. The new
    // member is still set up and stepped before execute() returns.
    concurrent.addAction(
        new ProbeAction("a", log, 1, [&]() { concurrent.addAction(new ProbeAction("late", log, 5)); }));
    concurrent.execute(0.1f);
    EXPECT_EQ(Log({"a.setup", "a", "a.gone", "late.setup", "late"}), take());
}

TEST_F(ActionTest, ConcurrentMemberThatClearsItsListEndsThePassSafely) {
    ActionConcurrent concurrent;
    concurrent.addAction(new ProbeAction("a", log, 5, [&]() { concurrent.clear(); }));
    concurrent.addAction(new ProbeAction("b", log, 5));
    // Clearing destroys the waiting b at once, but a only after its own step has returned. The
    // list is then empty, so the pass reports the end although a had four steps left.
    EXPECT_TRUE(concurrent.execute(0.1f));
    EXPECT_EQ(Log({"a.setup", "a", "b.gone", "a.gone"}), take());
}

TEST_F(ActionTest, TimedCallbackRunsOneStepAfterItsDelay) {
    ActionSequence sequence;
    PropertyList parameters;
    parameters.setValueForKey("tag", Property("t"));
    sequence.addAction(new Action_TimedCallback(0.0f, CreateCallbackPtr(&recordCallback), &parameters));
    // The delay and the callback count as one unit each. Even a delay of 0 takes the first step
    // for itself, so the callback runs in the second.
    EXPECT_EQ(2, sequence.calculateActionUnits());
    EXPECT_FALSE(sequence.execute(0.1f));
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(sequence.execute(0.1f));
    EXPECT_EQ(Log({"callback t"}), take());
}

TEST_F(ActionTest, TimelineIgnoresBadTracksAndCountsUnitsPerTrack) {
    ActionTimeline timeline(3);
    // Three tracks accept the indexes 0 to 2. A refused action is destroyed at once, so the caller
    // has nothing to release.
    timeline.addActionToTrack(3, new ProbeAction("high", log));
    timeline.addActionToTrack(-1, new ProbeAction("negative", log));
    EXPECT_EQ(Log({"high.gone", "negative.gone"}), take());
    EXPECT_EQ(3, timeline.getTrackCount());
    EXPECT_EQ(0, timeline.getActionUnitsForTrack(0));

    ActionSequence* two = new ActionSequence();
    two->addAction(new Action_Delay(1.0f));
    two->addAction(new Action_Delay(1.0f));
    ActionConcurrent* three = new ActionConcurrent();
    for (int i = 0; i < 3; ++i) {
        three->addAction(new Action_Delay(1.0f));
    }
    timeline.addActionToTrack(1, two);
    timeline.addActionToTrack(1, three);
    // Nested containers count by their contents: 2 delays in the sequence and 3 in the concurrent
    // give 5.
    EXPECT_EQ(5, timeline.getActionUnitsForTrack(1));

    timeline.reserve(5);
    EXPECT_EQ(5, timeline.getTrackCount());
    // A smaller request leaves the five tracks as they are.
    timeline.reserve(2);
    EXPECT_EQ(5, timeline.getTrackCount());

    timeline.clearActions();
    EXPECT_EQ(0, timeline.getActionUnitsForTrack(1));
    EXPECT_EQ(5, timeline.getTrackCount());
}

TEST_F(ActionTest, ActionQueuedOnAnIdleLaterTrackStartsInTheSamePass) {
    ActionTimeline timeline(3);
    // Tracks are stepped in rising order. During track 1's step, track 2 is still ahead and starts
    // in this pass, while track 0 has been passed and starts in the next one.
    timeline.addActionToTrack(1, new ProbeAction("cue", log, 1, [&]() {
                                  timeline.addActionToTrack(2, new ProbeAction("later", log, 9));
                                  timeline.addActionToTrack(0, new ProbeAction("earlier", log, 9));
                              }));
    timeline.execute(0.1f);
    EXPECT_EQ(Log({"cue.setup", "cue", "cue.gone", "later.setup", "later"}), take());
    timeline.execute(0.1f);
    EXPECT_EQ(Log({"earlier.setup", "earlier", "later"}), take());
}

TEST_F(ActionTest, ActionThatClearsItsTrackAndQueuesNewOnesLosesNone) {
    ActionTimeline timeline(1);
    // The order inside the hook matters: the clear removes what waited before it, and the action
    // queued afterwards has to stay. "dropped" goes at once, the running action only after its
    // step, and "next" waits for the following pass.
    timeline.addActionToTrack(0, new ProbeAction("restart", log, 1, [&]() {
                                  timeline.clearTrack(0);
                                  timeline.addActionToTrack(0, new ProbeAction("next", log, 1));
                              }));
    timeline.addActionToTrack(0, new ProbeAction("dropped", log, 1));
    timeline.execute(0.1f);
    EXPECT_EQ(Log({"restart.setup", "restart", "dropped.gone", "restart.gone"}), take());
    EXPECT_EQ(1, timeline.getActionUnitsForTrack(0));
    timeline.execute(0.1f);
    EXPECT_EQ(Log({"next.setup", "next", "next.gone"}), take());
    EXPECT_EQ(0, timeline.getActionUnitsForTrack(0));
}

TEST_F(ActionTest, DestroyingContainersReleasesTheirActions) {
    {
        ActionTimeline timeline(2);
        timeline.addActionToTrack(1, new ProbeAction("t", log, 3));
        ActionSequence sequence;
        sequence.addAction(new ProbeAction("s", log, 3));
    }
    // Neither action was stepped, so no set-up appears. Locals are destroyed in reverse order,
    // which puts the sequence's action first.
    EXPECT_EQ(Log({"s.gone", "t.gone"}), take());
}
