/*
 * Tests the static ScreenManager through the log kept by RecordingScreen and ScriptedTransition. A
 * test queues stack operations, releases them with commitScreenChanges and applies them with
 * update, then compares the exact order of log entries. Transitions follow a scripted list of
 * phases, so a test can stop at a chosen phase and look at the stack, the input routing or the
 * notifications. The stack, hooks, callbacks and log are shared by the whole process, so the
 * fixture installs its loader before each test and resets the manager afterwards.
 */
#include "RecordingScreens.h"

#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"

#include <gtest/gtest.h>

using namespace Vostrel;
using namespace TestScreens;

namespace {

// Gives each test an empty stack and a loader for the test screens.
class ScreenManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Touch positions come in as fractions of the screen and are expected back in pixels of
        // this size.
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        registerScriptedTransition();
        loaderCallback = CreateMemberCallbackPtr(loader, &TestScreenLoader::screenFromName);
        // Priority 50 leaves room for a test to put another loader in front of this one.
        ScreenManager::addScreenLoader(loaderCallback, 50);
        eventLog().clear();
    }
    // The callback points at the fixture's own loader, so it has to be removed before the fixture
    // is destroyed.
    void TearDown() override { resetScreenManager(loaderCallback); }

    // Index 0 is the bottom of the stack. The cast holds because the screens in these tests are
    // RecordingScreens made by a TestScreenLoader.
    RecordingScreen* screenAt(int index) {
        return static_cast<RecordingScreen*>(ScreenManager::getScreenAt(index));
    }

    // Pushes the names one after another and applies them.
    void stack(std::vector<unsigned int> const& names) {
        // Adds to whatever is already stacked; it does not clear the stack first.
        for (unsigned int name : names) {
            ScreenManager::pushScreen(name);
        }
        ScreenManager::commitScreenChanges();
        // The update applies the queue but also updates the new screens. The log is dropped
        // afterwards, so a test starts from an empty one.
        ScreenManager::update(0.0f);
        takeLog();
    }

    TestScreenLoader loader;
    SharedPtr<Callback> loaderCallback;
};

// Counts calls to the two trimming hooks, which are expected once per screen popped.
struct HookCounts {
    int textures = 0;
    int sounds = 0;
};

} // namespace

TEST_F(ScreenManagerTest, PushTwoScreensThenCommitAppliesThemAtTheNextUpdate) {
    PropertyList properties;
    properties.setValueForKey("tag", Property("hello"));
    ScreenManager::pushScreen(SCREEN_A, properties);
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::commitScreenChanges();
    // A commit by itself changes nothing; the queue is applied inside update.
    EXPECT_EQ(0, ScreenManager::getScreenCount());

    ScreenManager::update(0.016f);
    ASSERT_EQ(2, ScreenManager::getScreenCount());
    EXPECT_EQ(SCREEN_A, ScreenManager::getScreenAt(0)->getName());
    EXPECT_EQ(SCREEN_B, ScreenManager::peekTop()->getName());
    // Each pushed screen is loaded and entered before the screen below hears beingStacked. The
    // same update then walks the stack from the top down.
    EXPECT_EQ(
        Log({"A.load hello", "A.enter", "B.load", "B.enter", "A.beingStacked", "B.update(top)", "A.update"}),
        takeLog());

    // A screen that keeps the lower screens still stops the walk.
    screenAt(1)->setLowerScreensUpdate(false);
    ScreenManager::update(0.016f);
    EXPECT_EQ(Log({"B.update(top)"}), takeLog());
}

TEST_F(ScreenManagerTest, QueueIsHeldAfterAFlushUntilTheNextCommit) {
    stack({SCREEN_A});
    // The flush in stack() used up its commit, so this push stays queued through an update until a
    // new commit releases it.
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::update(0.0f);
    EXPECT_EQ(1, ScreenManager::getScreenCount());
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(2, ScreenManager::getScreenCount());
}

TEST_F(ScreenManagerTest, PopsExitDeleteTrimAndExposeTheScreenBelow) {
    HookCounts counts;
    // The hooks hold references to the local counts. TearDown runs after counts is gone, but
    // resetScreenManager replaces the hooks before it pops anything.
    ScreenManager::hooks().textureMemoryWarning = [&](bool flag) {
        EXPECT_FALSE(flag);
        ++counts.textures;
    };
    ScreenManager::hooks().soundOptimize = [&](bool flag) {
        EXPECT_FALSE(flag);
        ++counts.sounds;
    };
    stack({SCREEN_A, SCREEN_B});

    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(Log({"B.exit", "B.deleted", "A.regainedTop", "A.update(top)"}), takeLog());
    EXPECT_EQ(1, counts.textures);
    EXPECT_EQ(1, counts.sounds);

    // Pop all with three screens, then a push: three pops, each exposing the next screen.
    stack({SCREEN_B, SCREEN_C});
    // All of this is applied in one flush, in the order queued: C, B and A go, then D is pushed
    // and popped again. No update entry follows, because the stack ends up empty.
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(SCREEN_D);
    ScreenManager::popScreen(true);
    ScreenManager::popScreen(true);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(Log({"C.exit", "C.deleted", "B.regainedTop", "B.exit", "B.deleted", "A.regainedTop", "A.exit",
                   "A.deleted", "D.load", "D.enter", "D.exit", "D.deleted"}),
              takeLog());
    // The second flagged pop met an empty stack and did nothing.
    EXPECT_EQ(0, ScreenManager::getScreenCount());
    // One from the first pop, three from popAllScreens and one for D make five. The pop on the
    // empty stack adds none.
    EXPECT_EQ(5, counts.textures);
    EXPECT_EQ(5, counts.sounds);
}

TEST_F(ScreenManagerTest, SwappedInScreenIsEnteredOnceAfterTheOldOneLeft) {
    stack({SCREEN_A, SCREEN_B});
    PropertyList properties;
    properties.setValueForKey("tag", Property("x"));
    // The new screen is loaded while the old one is still there, but entered after the old one is
    // deleted. A hears beingStacked again and never regainedTop, since it is not exposed in
    // between.
    ScreenManager::swapScreen(SCREEN_C, properties);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(
        Log({"C.load x", "B.exit", "B.deleted", "C.enter", "A.beingStacked", "C.update(top)", "A.update"}),
        takeLog());
    EXPECT_EQ(SCREEN_C, ScreenManager::peekTop()->getName());
    EXPECT_EQ(2, ScreenManager::getScreenCount());
}

TEST_F(ScreenManagerTest, UnknownNamesAreSkippedAndPushesWithoutLoadersIgnored) {
    // The loader leaves the request's screen unset for this name, so the operation is skipped and
    // the rest of the queue still runs.
    ScreenManager::pushScreen(SCREEN_UNKNOWN);
    ScreenManager::swapScreen(SCREEN_UNKNOWN);
    ScreenManager::pushScreen(SCREEN_A);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ASSERT_EQ(1, ScreenManager::getScreenCount());
    EXPECT_EQ(SCREEN_A, ScreenManager::peekTop()->getName());

    ScreenManager::removeScreenLoader(loaderCallback);
    ScreenManager::pushScreen(SCREEN_B);
    // The swap must not take A away when no loader can supply its replacement, hence the count of
    // 1 below.
    ScreenManager::swapScreen(SCREEN_B);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(1, ScreenManager::getScreenCount());
}

TEST_F(ScreenManagerTest, LoadersAreAskedInAscendingPriority) {
    TestScreenLoader early;
    // Answers for SCREEN_A with a screen named SCREEN_B, so the name at index 0 tells which loader
    // was asked first. With the fixture's loader in front it would be SCREEN_A.
    early.makers[SCREEN_A] = []() { return new RecordingScreen(SCREEN_B); };
    SharedPtr<Callback> earlyCallback = CreateMemberCallbackPtr(early, &TestScreenLoader::screenFromName);
    ScreenManager::addScreenLoader(earlyCallback, 10);
    stack({SCREEN_A, SCREEN_C});
    // The callback points at the local early, and TearDown removes just the fixture's loader, so
    // this one has to go before the test ends.
    ScreenManager::removeScreenLoader(earlyCallback);
    EXPECT_EQ(SCREEN_B, ScreenManager::getScreenAt(0)->getName());
    EXPECT_EQ(SCREEN_C, ScreenManager::getScreenAt(1)->getName());
}

TEST_F(ScreenManagerTest, OperationsQueuedWhileTheQueueIsAppliedWaitForTheirOwnFlush) {
    loader.makers[SCREEN_B] = []() {
        RecordingScreen* screen = new RecordingScreen(SCREEN_B);
        // Runs inside the flush that pushes B, so both calls reach the manager while it is working
        // through its queue.
        screen->onEnter = []() {
            ScreenManager::pushScreen(SCREEN_C);
            ScreenManager::commitScreenChanges();
        };
        return screen;
    };
    stack({SCREEN_A});
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // A and B are there, but C is not, although its commit has already been made.
    EXPECT_EQ(2, ScreenManager::getScreenCount());
    // C was committed by B's enter, so it comes at the next update and is not lost.
    ScreenManager::update(0.0f);
    ASSERT_EQ(3, ScreenManager::getScreenCount());
    EXPECT_EQ(SCREEN_C, ScreenManager::peekTop()->getName());
}

TEST_F(ScreenManagerTest, TransitionHoldsTheQueueUntilItCoversTheScreen) {
    stack({SCREEN_A});
    // The transition copies the script when it is constructed, which happens in the commit, so the
    // script must be set before that. After the last entry it reports 4, finished.
    ScriptedTransition::script() = {1, 1, 2, 3, 3};
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::commitScreenChanges(kScriptedTransitionId, 1.0f, PropertyList());
    EXPECT_TRUE(ScreenManager::isTransitioning());
    // The transition is created and set up within the commit, and the top screen hears phase 0
    // without waiting for an update.
    EXPECT_EQ(Log({"T.setup", "A.phase0"}), takeLog());

    // Leaves out entries such as A.update. takeLog still empties the whole log, so what is
    // filtered out does not turn up in a later call.
    std::vector<std::string> const watched = {"T.update", "A.phase", "B.", "T.deleted"};
    ScreenManager::update(0.1f);
    ScreenManager::update(0.1f);
    // Screens are told about a phase when it changes: two updates report 1, but A hears it once.
    EXPECT_EQ(Log({"T.update1", "A.phase1", "T.update1"}), takeLog(watched));
    ScreenManager::update(0.1f);
    EXPECT_EQ(Log({"T.update2", "A.phase2"}), takeLog(watched));
    // Phase 2 has just been reached, yet the stack is unchanged until the next update begins.
    EXPECT_EQ(1, ScreenManager::getScreenCount());

    // B is made at the start of the update after the covered phase.
    ScreenManager::update(0.1f);
    EXPECT_EQ(Log({"B.load", "B.enter", "B.update(top)", "T.update3", "B.phase3", "A.phase3"}),
              takeLog(watched));
    ScreenManager::update(0.1f);
    ScreenManager::update(0.1f);
    EXPECT_EQ(Log({"B.update(top)", "T.update3", "B.update(top)", "T.update4", "B.phase4", "A.phase4",
                   "T.deleted"}),
              takeLog(watched));
    EXPECT_FALSE(ScreenManager::isTransitioning());
    // The finished phase remains readable after the transition has been deleted.
    EXPECT_EQ(4u, ScreenManager::getCurrentTransitionPhase());
}

TEST_F(ScreenManagerTest, ChangesCommittedWhileATransitionUncoversAreStillMade) {
    stack({SCREEN_A});
    ScriptedTransition::script() = {1, 2, 3, 3, 4};
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::commitScreenChanges(kScriptedTransitionId, 1.0f);
    // The phases are 1, 2 and 3, and B is pushed at the start of the third update.
    for (int i = 0; i < 3; ++i) {
        ScreenManager::update(0.1f);
    }
    ASSERT_EQ(SCREEN_B, ScreenManager::peekTop()->getName());
    ASSERT_EQ(3u, ScreenManager::getCurrentTransitionPhase());

    // B moves on while the first transition uncovers; that one ends first and takes the
    // second with it, before the second has covered anything.
    ScriptedTransition::script() = {1, 1, 1, 1, 2, 3, 4};
    ScreenManager::pushScreen(SCREEN_C);
    ScreenManager::commitScreenChanges(kScriptedTransitionId, 1.0f);
    // The first transition has a 3 and a 4 left and ends on the second of these updates, while the
    // second script does not reach 2 until its fifth step. C must arrive all the same.
    for (int i = 0; i < 10; ++i) {
        ScreenManager::update(0.1f);
    }
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_EQ(SCREEN_C, ScreenManager::peekTop()->getName());
}

TEST_F(ScreenManagerTest, TransitionsStillRunningAtTheEndAreDiscarded) {
    stack({SCREEN_A});
    ScriptedTransition::script() = {1, 1, 1};
    // Transitions can run with nothing queued. The list of two ids makes two of them, which is why
    // two deletions are expected.
    ScreenManager::commitScreenChanges(
        std::vector<unsigned int>{kScriptedTransitionId, kScriptedTransitionId}, 1.0f);
    ScreenManager::update(0.1f);
    takeLog();
    ScreenManager::discardTransitions();
    // A would show up here if it were told of a phase change, so discarding deletes the
    // transitions without notifying the screens.
    EXPECT_EQ(Log({"T.deleted", "T.deleted"}), takeLog({"T.", "A.phase"}));
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_EQ(4u, ScreenManager::getCurrentTransitionPhase());
}

TEST_F(ScreenManagerTest, UnknownTransitionIdsMakeNoTransitionAndTheQueueWaits) {
    stack({SCREEN_A});
    ScreenManager::pushScreen(SCREEN_B);
    // Neither id is known to a loader. The call therefore starts no transition, and it does not
    // count as a plain commit either: B waits for the one below.
    ScreenManager::commitScreenChanges(std::vector<unsigned int>{7, 8}, 1.0f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    ScreenManager::update(0.1f);
    EXPECT_EQ(1, ScreenManager::getScreenCount());
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.1f);
    EXPECT_EQ(2, ScreenManager::getScreenCount());
}

TEST_F(ScreenManagerTest, InputDuringATransitionReachesOnlyTheFirstResponder) {
    stack({SCREEN_A});
    std::vector<int> seen;
    struct Responder {
        std::vector<int>* seen;
        void onTouch(void* data) { seen->push_back(static_cast<TouchFirstResponderEvent*>(data)->event); }
    } responder{&seen};
    // The callback refers to locals of this test; resetScreenManager clears it before doing
    // anything else.
    ScreenManager::setTouchFirstResponderCallback(CreateMemberCallbackPtr(responder, &Responder::onTouch));

    ScriptedTransition::script() = {1, 2, 3};
    ScreenManager::commitScreenChanges(kScriptedTransitionId, 1.0f);
    // Drops the setup and phase 0 entries, so the log holds what the input calls below cause.
    takeLog();
    ScreenManager::backButtonOnRemotePressed();
    ScreenManager::touchDown(0, Vector2(0.5f, 0.5f));
    ScreenManager::touchMoved(0, Vector2(0.5f, 0.5f), Vector2(0.4f, 0.4f));
    ScreenManager::touchUp(0, Vector2(0.5f, 0.5f));
    ScreenManager::touchLost(0);
    ScreenManager::scrollWheelUp();
    ScreenManager::scrollWheelDown();
    // The responder is still served during the transition, with five events in the order of the
    // calls.
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4}), seen);
    // Phases 1, 2 and 3 and then 4 take four updates; the fifth runs with no transition left.
    for (int i = 0; i < 5; ++i) {
        ScreenManager::update(0.1f);
    }
    // The prefix list below spells out A.up0, because A.up would also match the A.update entries
    // from the loop.
    EXPECT_FALSE(ScreenManager::isTransitioning());
    // The back key pressed during the transition was dropped.
    EXPECT_EQ(Log(), takeLog({"A.back", "A.down", "A.moved", "A.up0", "A.lost", "A.wheel"}));

    // Outside a transition the back key is kept until the next update and does not reach the
    // screen from within the call.
    ScreenManager::backButtonOnRemotePressed();
    EXPECT_TRUE(takeLog({"A.back"}).empty());
    ScreenManager::update(0.1f);
    EXPECT_EQ(Log({"A.back"}), takeLog({"A.back"}));
}

TEST_F(ScreenManagerTest, TouchesGoToTheTopScreenInPixelsAndOnlyPassWhenNotConsumed) {
    stack({SCREEN_A, SCREEN_B});
    // (0.5, 0.25) of 1280 by 720 gives 640,180. B is on top and consumes input, so A sees none of
    // these events.
    ScreenManager::touchDown(1, Vector2(0.5f, 0.25f));
    ScreenManager::touchMoved(1, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.25f));
    ScreenManager::touchUp(1, Vector2(1.0f, 1.0f));
    ScreenManager::scrollWheelUp();
    EXPECT_EQ(Log({"B.down1 640,180", "B.moved1 640,360 640,180", "B.up1 1280,720", "B.wheelUp"}), takeLog());

    // With B not consuming, the same event goes on to the screen below, after B has handled it.
    screenAt(1)->consumes = false;
    ScreenManager::touchDown(0, Vector2(0.0f, 0.0f));
    ScreenManager::scrollWheelDown();
    EXPECT_EQ(Log({"B.down0 0,0", "A.down0 0,0", "B.wheelDown", "A.wheelDown"}), takeLog());

    // touchLost reaches every screen.
    screenAt(1)->consumes = true;
    ScreenManager::touchLost(2);
    EXPECT_EQ(Log({"B.lost2", "A.lost2"}), takeLog());
}

TEST_F(ScreenManagerTest, FirstResponderSeesPixelsAndMayConsume) {
    stack({SCREEN_A});
    struct Responder {
        std::vector<TouchFirstResponderEvent> events;
        void onTouch(void* data) {
            TouchFirstResponderEvent* event = static_cast<TouchFirstResponderEvent*>(data);
            events.push_back(*event);
            // Keeps touch-downs in the upper half for itself.
            event->consumed =
                event->event == TouchFirstResponderEvent::TouchDown && event->position.y < 360.0f;
        }
    } responder;
    ScreenManager::setTouchFirstResponderCallback(CreateMemberCallbackPtr(responder, &Responder::onTouch));

    // y = 0.25 * 720 = 180 lies in the upper half, so the responder keeps it and A logs nothing.
    // The second touch, at 540, is passed on.
    ScreenManager::touchDown(3, Vector2(0.25f, 0.25f));
    ScreenManager::touchDown(3, Vector2(0.25f, 0.75f));
    ScreenManager::touchMoved(3, Vector2(0.5f, 0.5f), Vector2(0.25f, 0.75f));
    ScreenManager::scrollWheelDown();
    EXPECT_EQ(Log({"A.down3 320,540", "A.moved3 640,360 320,540", "A.wheelDown"}), takeLog());

    // All four events reach the responder, including the one it consumed.
    ASSERT_EQ(4u, responder.events.size());
    EXPECT_EQ(Vector2(320.0f, 180.0f), responder.events[0].position);
    EXPECT_EQ(3, responder.events[0].finger);
    EXPECT_EQ(Vector2(320.0f, 540.0f), responder.events[2].previousPosition);
    EXPECT_EQ(TouchFirstResponderEvent::WheelDown, responder.events[3].event);
    // Wheel events have no place on the screen, so position and finger stay at zero.
    EXPECT_EQ(Vector2::Zero, responder.events[3].position);
    EXPECT_EQ(0, responder.events[3].finger);
}

TEST_F(ScreenManagerTest, DrawsScreensPerLayerThenTransitionsThenThePostDrawCallback) {
    // Two layers make each screen draw twice, with the layer number telling the passes apart.
    // resetScreenManager sets the count back to 1.
    ScreenManager::setLayerCount(2);
    stack({SCREEN_A, SCREEN_B});
    ScreenManager::initLoadingOverlay(SCREEN_OVERLAY);
    ScriptedTransition::script() = {1, 1, 1};
    ScreenManager::commitScreenChanges(
        std::vector<unsigned int>{kScriptedTransitionId, kScriptedTransitionId}, 1.0f);
    ScreenManager::setPostDrawCallback(CreateCallbackPtr([](void* data) {
        EXPECT_EQ(nullptr, data);
        record("post");
    }));
    takeLog();

    // A layer is finished for the whole stack, bottom to top and then the loading overlay, before
    // the next layer begins.
    ScreenManager::draw(ScreenManager::DrawMode_All);
    EXPECT_EQ(
        Log({"A.draw0", "B.draw0", "O.draw0", "A.draw1", "B.draw1", "O.draw1", "T.draw", "T.draw", "post"}),
        takeLog());
    ScreenManager::draw(ScreenManager::DrawMode_Screens | 2);
    // Six is what A, B and O make over two layers; with both transitions and the callback there
    // would be nine entries.
    EXPECT_EQ(6u, takeLog().size());
    ScreenManager::draw(ScreenManager::DrawMode_PostDrawCallback);
    EXPECT_EQ(Log({"post"}), takeLog());
    // Draws the transitions first and the overlay over them, and leaves out the stack and the
    // callback.
    ScreenManager::loadingOverlayDraw();
    EXPECT_EQ(Log({"T.draw", "T.draw", "O.draw0", "O.draw1"}), takeLog());
}

TEST_F(ScreenManagerTest, PausedScreensAreSkippedAndLoadingScreensRunTheirLoading) {
    stack({SCREEN_A, SCREEN_B, SCREEN_C});
    screenAt(2)->pause(true);
    // Steps of 0.1 s pass the 0.15 s delay on the second update, so B logs loading twice and its
    // first normal update on the third.
    screenAt(1)->getLoadingActions().addAction(new Action_Delay(0.15f));
    EXPECT_TRUE(screenAt(1)->isLoading());
    int postUpdates = 0;
    struct Counter {
        int* count;
        void onUpdate(void* data) {
            // The callback is handed a pointer to the frame's dt.
            EXPECT_FLOAT_EQ(0.1f, *static_cast<float*>(data));
            ++*count;
        }
    } counter{&postUpdates};
    ScreenManager::setPostUpdateCallback(CreateMemberCallbackPtr(counter, &Counter::onUpdate));

    ScreenManager::update(0.1f);
    // The paused C is left out but does not stop the walk, and a loading screen lets the ones
    // below it update too.
    EXPECT_EQ(Log({"B.loading", "A.update"}), takeLog());
    ScreenManager::update(0.1f);
    EXPECT_FALSE(screenAt(1)->isLoading());
    ScreenManager::update(0.1f);
    // B logs a plain update without (top), because the paused C still holds the top place.
    EXPECT_EQ(Log({"B.loading", "A.update", "B.update", "A.update"}), takeLog());
    EXPECT_EQ(3, postUpdates);

    // Paused screens are still drawn.
    ScreenManager::draw(ScreenManager::DrawMode_Screens);
    EXPECT_EQ(Log({"A.draw0", "B.draw0", "C.draw0"}), takeLog());
}

TEST_F(ScreenManagerTest, ScreensApartFromTheStackAreFoundAndResetButNotUpdated) {
    stack({SCREEN_A});
    PropertyList properties;
    properties.setValueForKey("tag", Property("r"));
    // These screens are loaded and entered within the call, without the queue or a commit, and
    // both resume screens get the same properties.
    ScreenManager::pushResumeScreen(SCREEN_B, SCREEN_C, properties);
    ScreenManager::pushGraphicsContextRestoreScreen(SCREEN_D, properties);
    EXPECT_EQ(Log({"B.load r", "B.enter", "C.load r", "C.enter", "D.load r", "D.enter"}), takeLog());
    EXPECT_TRUE(ScreenManager::isResumeScreen());
    EXPECT_TRUE(ScreenManager::isRestoreScreenPresent());

    // Lookup by name also covers the screens outside the stack; a name that is nowhere gives null.
    EXPECT_EQ(SCREEN_C, ScreenManager::getScreenWithName(SCREEN_C)->getName());
    EXPECT_NE(nullptr, ScreenManager::getSpecificScreenWithName<RecordingScreen>(SCREEN_A));
    EXPECT_EQ(nullptr, ScreenManager::getScreenWithName(SCREEN_OVERLAY));

    ScreenManager::update(0.0f);
    // A is still the top of the stack, whatever screens are kept beside it.
    EXPECT_EQ(Log({"A.update(top)"}), takeLog());
    ScreenManager::resetFingers();
    EXPECT_EQ(Log({"D.resetFingers", "C.resetFingers", "B.resetFingers", "A.resetFingers"}), takeLog());
    ScreenManager::recreateGraphicsContext();
    // The two resume screens come in the opposite order from resetFingers.
    EXPECT_EQ(Log({"D.recreate", "B.recreate", "C.recreate", "A.recreate"}), takeLog());

    // Replacing and removing delete without exit.
    ScreenManager::pushResumeScreen(SCREEN_B, SCREEN_OVERLAY, PropertyList());
    EXPECT_EQ(Log({"B.deleted", "C.deleted", "B.load", "B.enter", "O.load", "O.enter"}), takeLog());
    ScreenManager::popResumeScreen();
    ScreenManager::popGraphicsContextRestoreScreen();
    EXPECT_EQ(Log({"B.deleted", "O.deleted", "D.deleted"}), takeLog());
    EXPECT_FALSE(ScreenManager::isResumeScreenPresent());
}

TEST_F(ScreenManagerTest, LoadingOverlayIsUpdatedAndDestroyedOnRequest) {
    ScreenManager::initLoadingOverlay(SCREEN_OVERLAY);
    // The second call is ignored while an overlay exists, hence the single enter below.
    ScreenManager::initLoadingOverlay(SCREEN_OVERLAY);
    EXPECT_EQ(Log({"O.enter"}), takeLog());
    ScreenManager::update(0.1f);
    EXPECT_EQ(Log({"O.update(top)"}), takeLog());
    // The request takes effect in the next update, which removes the overlay without updating it
    // once more.
    ScreenManager::requestDestroyLoadingOverlay();
    ScreenManager::update(0.1f);
    EXPECT_EQ(Log({"O.exit", "O.deleted"}), takeLog());

    // The developer overlay steps with every frame and draws once over everything (layer 1).
    ScreenManager::initDebugInfoOverlay(SCREEN_OVERLAY);
    ScreenManager::initDebugInfoOverlay(SCREEN_OVERLAY);
    // With one layer the stack draws layer 0, so layer 1 puts this overlay above it. Unlike the
    // loading overlay, it is destroyed within the call.
    ScreenManager::update(0.1f);
    ScreenManager::draw(ScreenManager::DrawMode_All);
    ScreenManager::destroyDebugInfoOverlay();
    EXPECT_EQ(Log({"O.enter", "O.update(top)", "O.draw1", "O.exit", "O.deleted"}), takeLog());
}

TEST_F(ScreenManagerTest, ResetFingersDropsTheWidgetManagersFingers) {
    stack({SCREEN_A});
    // Without a widget manager nothing happens.
    ScreenManager::resetFingers();

    // A button pressed on the screen's manager: resetting the fingers ends the press
    // without a click, and lifting the finger afterwards clicks nothing either.
    struct Clicks : WidgetManagerEventHandler {
        // Sums valInt1 over the events and stays 0 as long as none brings a value.
        int count = 0;
        void handleEvent(int, Widget::WidgetActionRet const& record, Widget*) override { count += record.valInt1; }
    } clicks;
    // Declared after clicks, so it is destroyed first and its handler outlives it.
    WidgetManager manager(&clicks, Vector2(1280, 720));
    Widget_PushButton* button = new Widget_PushButton(1, Vector2(100, 100), Vector2(80, 40));
    manager.addWidget(button, 0);
    screenAt(0)->setWidgetManager(&manager);
    manager.touchDown(0, Vector2(100, 100));
    // The press is checked after an update, in which the button gets to react to the touch.
    manager.update(0.016f);
    ASSERT_TRUE(button->isPressed());
    ScreenManager::resetFingers();
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(0u, manager.getFingerCount());
    manager.touchUp(0, Vector2(100, 100));
    // Two updates give a late click the chance to arrive before the count is checked.
    manager.update(0.016f);
    manager.update(0.016f);
    EXPECT_EQ(0, clicks.count);
    // The manager is a local and goes away before TearDown pops the screen, so the screen must not
    // keep pointing at it.
    screenAt(0)->setWidgetManager(nullptr);
}

TEST(GameScreenTest, FreshScreenDefaults) {
    RecordingScreen screen(SCREEN_A);
    // The qualified call goes past RecordingScreen's override, which would return its own consumes
    // flag instead of the base default.
    EXPECT_TRUE(screen.GameScreen::consumesInput());
    EXPECT_FALSE(screen.isLoading());
    EXPECT_FALSE(screen.isPaused());
    EXPECT_TRUE(screen.allowsLowerScreensToUpdate());
    EXPECT_FALSE(screen.GameScreen::shouldLoadAsync());
    EXPECT_EQ(3, screen.getTimeline().getTrackCount());
    EXPECT_EQ(nullptr, screen.getWidgetManager());
    // The remote's back button is the back key.
    screen.backButtonOnRemotePressed();
    EXPECT_EQ(Log({"A.back"}), takeLog({"A.back"}));
    eventLog().clear();
}
