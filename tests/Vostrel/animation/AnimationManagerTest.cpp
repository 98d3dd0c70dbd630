/*
 * Drives an animation manager through plays, cross-fades, replacements and clearing, and judges it
 * by two outputs: the float that tracks write and the events that callbacks receive. The fixture
 * registers three named animations and a recorder; a typical test starts one by name, steps time
 * with update, then compares the float, the current and outgoing animations and the recorded list.
 * Taking the recorded events also empties the recorder, so a later check sees just what followed.
 * Where lifetime matters, the reference count of a curve shared with the tracks shows whether the
 * animations owning those tracks were deleted.
 */
#include "Vostrel/animation/AnimationManager.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/BasicBinaryWriter.h"
#include "tests/Vostrel/animation/AnimationTestSupport.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"
#include "tools/curvepack/CurveCollectionWriter.h"

#include <gtest/gtest.h>

using namespace Vostrel;
using namespace AnimationTestSupport;

namespace {

// A manager whose animations write one float: "low" holds 10, "high" 20 (both 10 s long),
// "walk" follows its time over 1 s. Manager events go to the recorder.
class AnimationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        addWriter("low", linear({{0.0f, 10.0f}, {10.0f, 10.0f}}));
        addWriter("high", linear({{0.0f, 20.0f}, {10.0f, 20.0f}}));
        addWriter("walk", linear({{0.0f, 0.0f}, {1.0f, 1.0f}}));
        // The owner pointer serves as the key of the registration, so the same address has to be
        // given again to remove the callback.
        manager.registerEventCallback(&recorder, recorder.callback());
    }

    Animation* addWriter(std::string const& name, SharedPtr<Curve> curve) {
        Animation* animation = manager.createAnimation(name);
        // The animation takes ownership of the track, while the track keeps a plain pointer to the
        // float, which must therefore outlive it.
        animation->addNumericTrack(new NumericAnimationTrack(curve, &value));
        return animation;
    }

    // Members are destroyed in reverse order, so the manager goes first while the float and the
    // recorder it refers to still exist. None of the three curves yields -1, which makes that
    // value a sign that nothing was written.
    float value = -1.0f;
    EventRecorder recorder;
    AnimationManager manager;
};

} // namespace

TEST_F(AnimationManagerTest, CrossFadeBlendsOutgoingAndIncomingThenPlaysTheIncomingAlone) {
    manager.playAnimation("low", APM_LOOP, -1);
    // No update has run yet: playing an animation writes its start pose at once.
    EXPECT_EQ(10.0f, value);
    manager.crossFade("high", 1.0f, APM_LOOP, -1);
    EXPECT_EQ(10.0f, value); // the incoming zero step adds nothing
    EXPECT_EQ(manager.getAnimation("low"), manager.getOutgoingAnimation());
    std::vector<float> blended;
    // The incoming weight is elapsed time over fade length, so the first step gives 0.75 * 10 +
    // 0.25 * 20 = 12.5. Quarter steps are exact in binary, which is why the floats can be compared
    // for equality. The fourth step lands on the full length and still belongs to the fade,
    // because only a time past the length ends it.
    for (int step = 0; step < 4; ++step) {
        manager.update(0.25f);
        blended.push_back(value);
    }
    EXPECT_EQ(std::vector<float>({12.5f, 15.0f, 17.5f, 20.0f}), blended);

    value = -1.0f;
    manager.update(0.25f); // the fade ends: nothing applied
    EXPECT_EQ(-1.0f, value);
    EXPECT_EQ(nullptr, manager.getOutgoingAnimation());
    // The incoming animation must be back in set mode after the fade, otherwise later updates
    // would go on mixing with whatever the float already holds.
    EXPECT_EQ(ABM_SET, manager.getCurrentAnimation()->getBlendMode());
    manager.update(0.25f);
    EXPECT_EQ(20.0f, value);
}

TEST_F(AnimationManagerTest, AFadeOfNoLengthCompletesWithoutDividingByZero) {
    manager.playAnimation("low", APM_LOOP, -1);
    manager.crossFade("high", 0.0f, APM_LOOP, -1);
    // A zero step leaves the elapsed time at 0, which is not past the length of 0, so the fade is
    // still running and needs a weight although 0 / 0 has no value.
    manager.update(0.0f); // incoming weight 1, outgoing 0
    EXPECT_EQ(20.0f, value);
    value = -1.0f;
    manager.update(0.1f); // a positive step ends the fade, applying neither
    EXPECT_EQ(-1.0f, value);
    EXPECT_EQ(nullptr, manager.getOutgoingAnimation());
}

TEST_F(AnimationManagerTest, AFadeIntoItselfPlaysAPrivateCopyAndHandsItsStateBack) {
    Animation* walk = manager.getAnimation("walk");
    manager.playAnimation("walk", APM_LOOP, -1);
    manager.update(0.6f);
    // The manager needs two separate states for one name here: the original goes on from 0.6 as
    // the outgoing side, while a copy starts at 0 with the new loop count of 2.
    manager.crossFade("walk", 0.5f, APM_LOOP, 2);
    Animation* copy = manager.getCurrentAnimation();
    EXPECT_NE(walk, copy);
    EXPECT_TRUE(manager.isCurrentAnimationPrivateCopy());
    EXPECT_EQ(walk, manager.getOutgoingAnimation());
    EXPECT_FLOAT_EQ(0.6f, walk->getRealTime()); // not restarted
    EXPECT_EQ(-1, walk->getLoopsRemaining());
    EXPECT_EQ(0.0f, copy->getRealTime());
    EXPECT_EQ(1u, manager.getAnimations().count("walk"));

    // The fade clock reads 0.25, 0.5 and 0.75, so the third step is the one past the length of
    // 0.5. The copy is gone after it, so its pointer must not be followed from there on.
    manager.update(0.25f);
    manager.update(0.25f);
    manager.update(0.25f); // the fade ends; the copy is freed
    EXPECT_EQ(walk, manager.getCurrentAnimation());
    EXPECT_FALSE(manager.isCurrentAnimationPrivateCopy());
    // This is the copy's time after two steps, as the step that ends the fade moves nothing. The
    // original's own time would have been near 0.1, since 0.6 + 0.5 wraps at 1.
    EXPECT_FLOAT_EQ(0.5f, walk->getRealTime());
    EXPECT_EQ(2, walk->getLoopsRemaining());
    EXPECT_EQ(ABM_SET, walk->getBlendMode());
    manager.update(0.25f);
    EXPECT_FLOAT_EQ(0.75f, value);

    // A copy dropped by a later play is freed too (the sanitizer build checks both).
    manager.crossFade("walk", 1.0f, APM_LOOP, -1);
    EXPECT_TRUE(manager.isCurrentAnimationPrivateCopy());
    manager.playAnimation("low", APM_ONCE, 0);
    EXPECT_FALSE(manager.isCurrentAnimationPrivateCopy());
    EXPECT_EQ(manager.getAnimation("low"), manager.getCurrentAnimation());
}

TEST_F(AnimationManagerTest, CrossFadingBackMakesTheOutgoingAnimationIncomingAgain) {
    manager.playAnimation("low", APM_LOOP, -1);
    manager.crossFade("high", 1.0f, APM_LOOP, -1);
    // Halfway through the first fade the mix is 15; the fade back does not continue from it.
    manager.update(0.5f);
    manager.crossFade("low", 1.0f, APM_LOOP, -1);
    EXPECT_EQ(manager.getAnimation("high"), manager.getOutgoingAnimation());
    EXPECT_EQ(manager.getAnimation("low"), manager.getCurrentAnimation());
    // Suspension has to follow the roles: the side fading out is held back, and the one coming in
    // again must have its own suspension lifted or its sprite cues would stay silent.
    EXPECT_TRUE(manager.getAnimation("high")->areSpriteTracksSuspended());
    EXPECT_FALSE(manager.getAnimation("low")->areSpriteTracksSuspended());
    manager.update(0.25f);
    // The second fade starts its weight from zero, so after 0.25 of 1 second "high" still counts
    // for three quarters: 15 + 2.5 = 17.5.
    EXPECT_FLOAT_EQ(0.75f * 20.0f + 0.25f * 10.0f, value);
}

TEST_F(AnimationManagerTest, BeganIsReportedOnceForAPlayAndTwiceForAFadeFromNothing) {
    manager.crossFade("walk", 1.0f, APM_ONCE, 0);
    // The last field of an event is the marker id, with -1 for events that have none. With nothing
    // to fade from, there is no outgoing animation, yet listeners get the start twice and must
    // cope with that.
    EXPECT_EQ(std::vector<Event>({{"walk", AET_BEGAN, -1}, {"walk", AET_BEGAN, -1}}), recorder.take());
    EXPECT_EQ(nullptr, manager.getOutgoingAnimation());
    manager.playAnimation("low", APM_ONCE, 0);
    // Playing over a current animation reports the new start alone, with no stop event for the one
    // that was replaced.
    EXPECT_EQ(std::vector<Event>({{"low", AET_BEGAN, -1}}), recorder.take());
}

TEST_F(AnimationManagerTest, StepEventsAreReportedLoopedFinishedThenMarkers) {
    Animation* walk = manager.getAnimation("walk");
    // The markers are added against their time order, so the results below do not depend on the
    // order of adding.
    walk->addMarker(0.9f, 5);
    walk->addMarker(0.0f, 4);
    manager.playAnimation("walk", APM_LOOP, 1);
    EXPECT_EQ(std::vector<Event>({{"walk", AET_BEGAN, -1}, {"walk", AET_MARKER, 4}}), recorder.take());
    // Time runs from 0 to 1.2 and wraps to 0.2. Marker 5 at 0.9 was crossed before the wrap but is
    // still listed after the loop event, as reports are grouped by kind and not by moment. Marker
    // 4 at time 0 of the new pass waits for the next step.
    manager.update(1.2f); // marker 5, then the wrap
    EXPECT_EQ(std::vector<Event>({{"walk", AET_LOOPED, -1}, {"walk", AET_MARKER, 5}}), recorder.take());
    manager.update(0.5f); // marker 4 again
    // From 0.7 the time reaches 1.2 with no loop left, so this step finishes the animation instead
    // of wrapping it.
    manager.update(0.5f); // marker 5 and the end
    // Drops the repeated marker 4 of the step before, leaving the events of the last step alone.
    recorder.events.erase(recorder.events.begin());
    EXPECT_EQ(std::vector<Event>({{"walk", AET_FINISHED, -1}, {"walk", AET_MARKER, 5}}), recorder.take());
    EXPECT_FALSE(manager.isCurrentAnimationPlaying());
    EXPECT_EQ(walk, manager.getCurrentAnimation()); // a finished animation stays current
}

TEST_F(AnimationManagerTest, OutgoingEventsNeverReachTheCallbacks) {
    Animation* low = manager.getAnimation("low");
    EventRecorder own;
    // This callback sits on the animation itself, whereas the fixture's recorder sits on the
    // manager. That separates what the animation notices from what the manager passes on.
    low->setCallback(own.callback());
    low->addMarker(0.5f, 9);
    manager.playAnimation("low", APM_ONCE, 0);
    manager.crossFade("high", 2.0f, APM_ONCE, 0);
    // Discards the start reports, so an empty list later means that the step itself reported
    // nothing.
    recorder.take();
    manager.update(1.0f);
    EXPECT_EQ(1, own.count(AET_MARKER)); // the animation saw its marker
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(AnimationManagerTest, CurrentAnimationOperationsReportOnlyWithACurrentAnimation) {
    // With no current animation these three calls must return quietly, reporting nothing and
    // following no null pointer.
    manager.stopCurrentAnimation();
    manager.pauseCurrentAnimation();
    manager.playCurrentAnimation();
    EXPECT_FALSE(manager.isCurrentAnimationPlaying());
    EXPECT_TRUE(recorder.events.empty());

    manager.playAnimation("walk", 0.5f, APM_ONCE, 0);
    EXPECT_FLOAT_EQ(0.5f, value); // the start pose at once
    manager.pauseCurrentAnimation();
    EXPECT_FALSE(manager.isCurrentAnimationPlaying());
    // Resuming after a pause is reported as a start, since there is no separate event for it; the
    // list below therefore holds two.
    manager.playCurrentAnimation();
    EXPECT_TRUE(manager.isCurrentAnimationPlaying());
    manager.stopCurrentAnimation();
    // Stopping rewinds the time but leaves the animation current, so it can still be asked for its
    // state.
    EXPECT_EQ(0.0f, manager.getCurrentAnimation()->getRealTime());
    EXPECT_EQ(std::vector<Event>({{"walk", AET_BEGAN, -1},
                                  {"walk", AET_PAUSED, -1},
                                  {"walk", AET_BEGAN, -1},
                                  {"walk", AET_STOPPED, -1}}),
              recorder.take());
}

TEST_F(AnimationManagerTest, CallbacksAreCalledInOwnerOrderAndOnePerOwner) {
    EventRecorder owners[3];
    manager.unregisterEventCallback(&recorder);
    // Registered out of address order on purpose, so that the calling order cannot be mistaken for
    // the order of registration.
    manager.registerEventCallback(&owners[2], owners[2].callback());
    manager.registerEventCallback(&owners[0], owners[0].callback());
    // Gives owner 1 the callback of owner 0 for a moment. If the next line added an entry instead
    // of replacing this one, owner 0 would record two events and the size check would fail.
    manager.registerEventCallback(&owners[1], owners[0].callback());
    manager.registerEventCallback(&owners[1], owners[1].callback()); // replaces
    std::vector<int> order;
    // Only the address of the vector matters here, as a key. The null callback is taken out again
    // before an event could reach it.
    manager.registerEventCallback(&order, CreateCallbackPtr(nullptr));
    manager.unregisterEventCallback(&order);
    manager.unregisterEventCallback(&value); // unknown: ignored

    manager.playAnimation("low", APM_ONCE, 0);
    for (EventRecorder& r : owners) {
        EXPECT_EQ(1u, r.events.size());
    }
    // Ascending owner pointers: seen through a callback that notes who it is.
    struct Noter {
        std::vector<int>* order;
        int id;
        void got(void*) { order->push_back(id); }
    } noters[3] = {{&order, 0}, {&order, 1}, {&order, 2}};
    // Replaces the three recorders under their existing keys. Elements of one array have ascending
    // addresses, so the expected order is that of the indices.
    for (int i : {2, 0, 1}) {
        manager.registerEventCallback(&owners[i], CreateMemberCallbackPtr(noters[i], &Noter::got));
    }
    // Used as a trigger: it reports a start even though the animation is already playing, which
    // gives one call for each owner.
    manager.playCurrentAnimation();
    EXPECT_EQ(std::vector<int>({0, 1, 2}), order);
}

TEST_F(AnimationManagerTest, UnknownNamesAreLoggedAndChangeNothing) {
    CurveTestSupport::LogCapture log;
    manager.playAnimation("walk", APM_ONCE, 0);
    recorder.take();
    EXPECT_EQ(nullptr, manager.getAnimation("run"));
    manager.playAnimation("run", APM_ONCE, 0);
    manager.crossFade("run", 1.0f, APM_ONCE, 0);
    // The unique pointers keep ownership while the calls are expected to fail; a manager that took
    // or deleted the tracks would cause a double delete at the end of the test.
    std::unique_ptr<NumericAnimationTrack> numeric(new NumericAnimationTrack());
    std::unique_ptr<NodeAnimationTrack> node(new NodeAnimationTrack());
    manager.addNumericTrackToAnimation("run", numeric.get()); // not taken: still ours
    manager.addNodeTrackToAnimation("run", node.get());
    EXPECT_EQ(manager.getAnimation("walk"), manager.getCurrentAnimation());
    EXPECT_EQ(nullptr, manager.getOutgoingAnimation());
    EXPECT_TRUE(recorder.events.empty());
    for (char const* op : {"getAnimation", "playAnimation", "crossFade", "addNumericTrackToAnimation",
                           "addNodeTrackToAnimation"}) {
        // An exact count of one also catches an operation that logs the same failure twice, for
        // instance once in its own lookup and once more afterwards.
        EXPECT_EQ(1, log.count(std::string("Cannot ") + op + ". Animation [run] does not exist!")) << op;
    }

    // Ownership is released only for the call that succeeds. The count of 2 is the track from the
    // fixture plus this one.
    manager.addNumericTrackToAnimation("walk", numeric.release());
    EXPECT_EQ(2u, manager.getAnimation("walk")->getNumericTrackCount());
}

TEST_F(AnimationManagerTest, AReplacedAnimationIsFreedAndStopsBeingPlayed) {
    SharedPtr<Curve> curve = linear({{0.0f, 1.0f}, {2.0f, 1.0f}});
    float other = 0.0f;
    Animation* first = manager.createAnimation("spin");
    first->addNumericTrack(new NumericAnimationTrack(curve, &other));
    // One reference is the local handle and one belongs to the track, so the count tells whether
    // the animation holding that track still exists.
    ASSERT_EQ(2, curve.getCount());
    manager.playAnimation("spin", APM_LOOP, -1);

    // From here the first pointer dangles. The manager also has to forget it as the current
    // animation, or the update below would step freed memory.
    Animation* second = manager.createAnimation("spin"); // deletes the first
    EXPECT_EQ(1, curve.getCount());
    EXPECT_EQ(nullptr, manager.getCurrentAnimation());
    EXPECT_EQ(second, manager.getAnimation("spin"));
    manager.update(0.1f);

    // Adding the stored animation again changes nothing; a new one under the name replaces it.
    manager.addAnimation(second);
    EXPECT_EQ(second, manager.getAnimation("spin"));
    Animation* third = new Animation("spin");
    third->addNumericTrack(new NumericAnimationTrack(curve, &other));
    manager.addAnimation(third);
    EXPECT_EQ(&manager, third->getManager());
    EXPECT_EQ(third, manager.getAnimation("spin"));
    // The second animation had no track, so the two references are the local handle and the track
    // of the third.
    EXPECT_EQ(2, curve.getCount());

    // Replacing either side of a fade ends the fade.
    manager.playAnimation("low", APM_LOOP, -1);
    manager.crossFade("spin", 1.0f, APM_LOOP, -1);
    manager.createAnimation("low");
    EXPECT_EQ(nullptr, manager.getOutgoingAnimation());
    EXPECT_EQ(third, manager.getCurrentAnimation());
    EXPECT_EQ(ABM_SET, third->getBlendMode());
    manager.crossFade("spin", 1.0f, APM_LOOP, -1); // into itself: a private copy
    // During this fade the stored original is outgoing and its copy is current. Replacing the name
    // must drop both, which takes the count from 3 back to 1.
    manager.createAnimation("spin");
    EXPECT_EQ(nullptr, manager.getCurrentAnimation());
    EXPECT_EQ(nullptr, manager.getOutgoingAnimation());
    EXPECT_EQ(1, curve.getCount());
    manager.update(0.1f);
}

TEST_F(AnimationManagerTest, CallbacksMayReplayOrReplaceTheCurrentAnimationWhileReporting) {
    Animation* walk = manager.getAnimation("walk");
    walk->addMarker(0.5f, 1);
    walk->addMarker(0.6f, 2);
    struct Replacer {
        AnimationManager* manager;
        int markers = 0;
        void got(void* data) {
            AnimationCallbackParameters* p = static_cast<AnimationCallbackParameters*>(data);
            if (p->mEventType == AET_MARKER && ++markers == 1) {
                // The manager is still reporting the step of this very animation, so deleting it
                // at once would pull its marker list from under the loop. Unregistering below
                // likewise changes the set of callbacks while it is being walked.
                manager->createAnimation("walk"); // frees the reporting animation, later
                manager->unregisterEventCallback(this);
            }
        }
    } replacer{&manager};
    manager.registerEventCallback(&replacer, CreateMemberCallbackPtr(replacer, &Replacer::got));
    manager.playAnimation("walk", APM_ONCE, 0);
    recorder.take();
    // One step crosses both markers, at 0.5 and 0.6, so the replacement happens between two
    // reports of the same step.
    manager.update(0.7f);
    EXPECT_EQ(1, replacer.markers);
    // Both markers of the step still reach the owners that remain.
    EXPECT_EQ(2, recorder.count(AET_MARKER));
    EXPECT_EQ(nullptr, manager.getCurrentAnimation());
    // The old pointer is compared but not followed. The new animation was allocated while the old
    // one still existed, so the addresses cannot be equal.
    EXPECT_NE(walk, manager.getAnimation("walk"));
}

TEST_F(AnimationManagerTest, AnimationCuesPlayOtherAnimationsStrictlyAfterTheirTime) {
    Animation* director = manager.createAnimation("director");
    AnimationCueAnimationTrack* cues = new AnimationCueAnimationTrack(&manager);
    cues->addAnimationEvent(0.5f, "high", APM_ONCE, 0);
    cues->addAnimationEvent(0.6f, "low", APM_ONCE, 0);
    director->addAnimationCueTrack(cues);
    EXPECT_EQ(0.6f, director->getLength());

    // The director is stepped directly and not through the manager, so it never becomes the
    // current animation and the cues alone decide which one is.
    director->play(APM_ONCE, 0.0f, 0, ABM_SET);
    director->update(0.5f, 1.0f, false); // exactly at the first cue: nothing
    EXPECT_EQ(nullptr, manager.getCurrentAnimation());
    director->update(0.5f, 1.0f, false); // past both: one cue per update
    EXPECT_EQ(manager.getAnimation("high"), manager.getCurrentAnimation());
    // A step of zero is enough for the second cue, because the applied time is already past 0.6
    // and the cue was merely waiting for its turn.
    director->update(0.0f, 1.0f, false);
    EXPECT_EQ(manager.getAnimation("low"), manager.getCurrentAnimation());

    // Started later, the cues before the start are passed without firing.
    director->play(APM_ONCE, 0.55f, 0, ABM_SET);
    // The position is the index of the last cue passed: 0.5 lies before the start at 0.55, while
    // 0.6 is still ahead.
    EXPECT_EQ(0, cues->getCuePosition());
    // Makes something other than "low" current, so that finding "low" afterwards proves that the
    // cue fired again.
    manager.playAnimation("walk", APM_ONCE, 0);
    director->update(0.1f, 1.0f, false);
    EXPECT_EQ(manager.getAnimation("low"), manager.getCurrentAnimation());
}

TEST_F(AnimationManagerTest, NegateReachesNumericTracks) {
    manager.setNegate(true);
    manager.playAnimation("low", APM_ONCE, 0);
    // The start pose of 10 is written by the play call, so negation has to be set before it to
    // show here.
    EXPECT_EQ(-10.0f, value);
}

namespace {

class AnimationManagerCollectionTest : public CurveTestSupport::MemoryFilesTest {};

} // namespace

TEST_F(AnimationManagerCollectionTest, ClearDeletesEverythingAndUnloadsTheCurveCollection) {
    CurvePack::CurveCollectionWriter writer(2, CCF_RAW);
    writer.addCurve("Bones/hip_x", linear({{0.0f, 3.0f}}));
    BasicBinaryWriter out;
    std::string error;
    ASSERT_TRUE(writer.write(out, error)) << error;
    // The size is passed explicitly because packed curve data is binary and may contain zero
    // bytes, which would cut a plain C string short.
    mFiles.put("/anim/bones.bin", std::string(out.getBuffer(), out.getSize()));
    CurveManager::getManager()->loadCurveCollection("/anim/bones.bin");
    ASSERT_TRUE(CurveManager::getManager()->hasCurve("Bones/hip_x"));

    float value = 0.0f;
    SharedPtr<Curve> curve = linear({{0.0f, 1.0f}});
    std::unique_ptr<AnimationManager> manager(new AnimationManager());
    // Loading is done through the curve manager; this name tells the animation manager which
    // collection to unload when it is cleared.
    manager->setCurveCollectionName("/anim/bones.bin");
    for (char const* name : {"a", "b"}) {
        manager->createAnimation(name)->addNumericTrack(new NumericAnimationTrack(curve, &value));
    }
    manager->playAnimation("a", APM_LOOP, -1);
    manager->crossFade("a", 1.0f, APM_LOOP, -1);
    ASSERT_EQ(4, curve.getCount()); // two stored, one private copy

    manager->clear();
    EXPECT_EQ(1, curve.getCount());
    EXPECT_TRUE(manager->getAnimations().empty());
    EXPECT_EQ(nullptr, manager->getCurrentAnimation());
    EXPECT_FALSE(manager->isCurrentAnimationPrivateCopy());
    EXPECT_FALSE(CurveManager::getManager()->hasCurve("Bones/hip_x"));
    // The name outlives the clearing although the curves behind it are unloaded.
    EXPECT_EQ("/anim/bones.bin", manager->getCurveCollectionName());

    // A cleared manager can be filled again, and this new track gives its destruction something to
    // release.
    manager->createAnimation("c")->addNumericTrack(new NumericAnimationTrack(curve, &value));
    manager.reset(); // destruction clears too
    EXPECT_EQ(1, curve.getCount());
}
