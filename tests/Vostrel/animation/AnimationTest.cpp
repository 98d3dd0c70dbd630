/*
 * Steps single animations and tracks without a manager and checks how elapsed time becomes a
 * position, events and written values. An animation is played with a mode, a start time, a loop
 * count and a blend mode; each update then moves its time, returns the events as bits, tells the
 * callback and applies the tracks. Most tests use a small struct whose float follows the applied
 * time, so the pose can be read as a time. Others call a track's apply directly to leave time
 * keeping out, or read curves from files held in memory.
 */
#include "Vostrel/animation/Animation.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/graphics/Node.h"
#include "tests/Vostrel/animation/AnimationTestSupport.h"
#include "tests/Vostrel/animation/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vostrel;
using namespace AnimationTestSupport;

namespace {

// An animation of length 1 (a float track following the time) with its own callback.
struct TimedAnimation {
    // The track and the callback refer to the first two members, so they are declared before the
    // animation and destroyed after it.
    float value = -1.0f;
    EventRecorder recorder;
    Animation animation{"walk"};
    TimedAnimation() {
        animation.addNumericTrack(new NumericAnimationTrack(linear({{0.0f, 0.0f}, {1.0f, 1.0f}}), &value));
        animation.setCallback(recorder.callback());
    }
};

} // namespace

TEST(AnimationTest, LoopCountsPlayThatManyExtraPasses) {
    struct Case {
        int loops;
        int loopedEvents;
        // With steps of 0.25 and a length of 1, step 4 lands on 1.0 and still plays, so step 5 is
        // the first one past the end. Each extra pass adds four steps, as the wrap leaves 0.25:
        // two loops finish at 5 + 4 + 4 = 13. Without a limit the wraps fall on steps 5, 9 and so
        // on up to 97, which makes 24.
        int finishingStep; // 0: never
    } const cases[] = {{0, 0, 5}, {2, 2, 13}, {-1, 24, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.loops);
        TimedAnimation t;
        t.animation.play(APM_LOOP, 0.0f, c.loops, ABM_SET);
        int finishedAt = 0;
        // The cap of 100 steps ends the case that loops forever.
        for (int step = 1; step <= 100 && finishedAt == 0; ++step) {
            unsigned bits = t.animation.update(0.25f, 1.0f, false);
            if (bits & AET_FINISHED) {
                finishedAt = step;
            }
        }
        EXPECT_EQ(c.finishingStep, finishedAt);
        EXPECT_EQ(c.loopedEvents, t.recorder.count(AET_LOOPED));
        EXPECT_EQ(c.loopedEvents, t.animation.getLoopCount());
        // The negative count is a fixed mark for endless looping and is not counted down, while a
        // finite count is used up to zero.
        EXPECT_EQ(c.loops < 0 ? -1 : 0, t.animation.getLoopsRemaining());
    }
}

TEST(AnimationTest, TheEndIsStrictlyPastTheLengthAndALongStepWrapsOneLength) {
    TimedAnimation t;
    t.animation.play(APM_LOOP, 0.0f, -1, ABM_SET);
    // Landing on the length exactly gives no event, so the last pose is shown before the loop.
    EXPECT_EQ(0u, t.animation.update(1.0f, 1.0f, false));
    EXPECT_EQ(1.0f, t.animation.getRealTime());
    EXPECT_EQ(1.0f, t.value);

    EXPECT_EQ(unsigned(AET_LOOPED), t.animation.update(1.5f, 1.0f, false));
    EXPECT_EQ(1.5f, t.animation.getRealTime()); // 2.5 less one length
    // One update takes off one length at most, so even a step of zero loops again while the time
    // is still beyond the end.
    EXPECT_EQ(unsigned(AET_LOOPED), t.animation.update(0.0f, 1.0f, false));
    EXPECT_EQ(0.5f, t.animation.getRealTime());

    // Played once, the time at the length still plays; past it the animation finishes and
    // its tracks take that time in the same update.
    TimedAnimation once;
    once.animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    EXPECT_EQ(0u, once.animation.update(1.0f, 1.0f, false));
    EXPECT_TRUE(once.animation.isPlaying());
    EXPECT_EQ(unsigned(AET_FINISHED), once.animation.update(0.5f, 1.0f, false));
    EXPECT_FALSE(once.animation.isPlaying());
    EXPECT_EQ(1.5f, once.animation.getRealTime());
    EXPECT_EQ(1.0f, once.value); // the curve holds its last value

    // A start offset that is no time (from a broken file) starts at the beginning.
    TimedAnimation broken;
    // Comparisons such as greater-than are false for NaN, so a time that became NaN could not pass
    // the length and the animation would not finish. The finish after 1.5 shows that the clock
    // really runs from zero.
    broken.animation.play(APM_ONCE, NAN, 0, ABM_SET);
    EXPECT_EQ(0.0f, broken.animation.getRealTime());
    EXPECT_EQ(unsigned(AET_FINISHED), broken.animation.update(1.5f, 1.0f, false));
}

TEST(AnimationTest, MarkersFireOnceInTimeOrderAndFromTheStartTime) {
    TimedAnimation t;
    // Added out of time order, with two at the same time, to show that firing goes by time first
    // and by order of adding second.
    t.animation.addMarker(0.5f, 7);
    t.animation.addMarker(0.0f, 1);
    t.animation.addMarker(0.5f, 8);
    t.animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    // Playing reports the start but fires no marker; the one at time 0 needs an update, and a step
    // of zero will do.
    EXPECT_EQ(unsigned(AET_MARKER), t.animation.update(0.0f, 1.0f, false)); // a zero step
    EXPECT_EQ(std::vector<int>({1}), t.animation.getMarkersHit());
    EXPECT_EQ(0u, t.animation.update(0.25f, 1.0f, false));
    // The hit list covers the last update alone and is emptied even by one that hits nothing.
    EXPECT_TRUE(t.animation.getMarkersHit().empty());
    // A marker fires when the time reaches it, here 0.25 + 0.25 = 0.5, unlike the end of the
    // animation, which has to be passed.
    EXPECT_EQ(unsigned(AET_MARKER), t.animation.update(0.25f, 1.0f, false));
    EXPECT_EQ(std::vector<int>({7, 8}), t.animation.getMarkersHit()); // equal times in list order
    EXPECT_EQ(std::vector<Event>({{"walk", AET_BEGAN, -1},
                                  {"walk", AET_MARKER, 1},
                                  {"walk", AET_MARKER, 7},
                                  {"walk", AET_MARKER, 8}}),
              t.recorder.take());

    // From a start time, markers before it count as passed and one exactly at it fires.
    t.animation.play(APM_ONCE, 0.5f, 0, ABM_SET);
    // The index counts in time order: entry 0 is the marker at time 0, already passed, and both
    // markers at 0.5 are still to come.
    EXPECT_EQ(0, t.animation.getLastHitIndex());
    t.animation.update(0.0f, 1.0f, false);
    EXPECT_EQ(std::vector<int>({7, 8}), t.animation.getMarkersHit());
}

TEST(AnimationTest, PingPongTurnsSilentlyAndFinishesBelowZero) {
    TimedAnimation t;
    t.animation.addMarker(0.5f, 3);
    t.animation.play(APM_PING_PONG, 0.0f, 0, ABM_SET);
    std::vector<float> values;
    int finishedAt = 0;
    for (int step = 1; step <= 20 && !finishedAt; ++step) {
        if (t.animation.update(0.25f, 1.0f, false) & AET_FINISHED) {
            finishedAt = step;
        }
        values.push_back(t.value);
    }
    // Steps 1 to 4 climb to 1.0, step 5 turns back to 0.75 without an event, and step 8 lands on
    // zero, which still plays. Step 9 goes below zero and finishes. The marker at 0.5 fires in
    // step 2 but not on the way back in step 6.
    EXPECT_EQ(9, finishedAt);
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}), values);
    EXPECT_EQ(std::vector<Event>({{"walk", AET_BEGAN, -1}, {"walk", AET_MARKER, 3}, {"walk", AET_FINISHED, -1}}),
              t.recorder.take());

    // With a loop left, the turn below zero loops; markers stay with the first forward pass.
    TimedAnimation looped;
    looped.animation.addMarker(0.5f, 3);
    looped.animation.play(APM_PING_PONG, 0.0f, 1, ABM_SET);
    // Step 9 turns below zero and uses the one loop, leaving 0.25; steps 10 and 11 bring the time
    // to 0.75. Step 10 reaches 0.5 again without firing the marker.
    for (int step = 1; step <= 11; ++step) {
        looped.animation.update(0.25f, 1.0f, false);
    }
    EXPECT_EQ(1, looped.recorder.count(AET_MARKER));
    EXPECT_EQ(1, looped.recorder.count(AET_LOOPED));
    EXPECT_TRUE(looped.animation.isForward());
    EXPECT_EQ(0.75f, looped.animation.getRealTime());
}

TEST(AnimationTest, SpeedAndFixedFrameRateShapeTheAppliedTime) {
    TimedAnimation t;
    t.animation.setSpeed(2.0f);
    t.animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    t.animation.update(0.1f, 1.0f, false);
    // The speed scales the step before it is added: 0.1 * 2 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, t.animation.getRealTime());

    struct Case {
        float fps;
        // At 10 frames a second the time 0.27 is frame 2.7, cut down to frame 2 and so to 0.2. A
        // rate that is zero, negative or not finite gives no usable frame length, so the time is
        // applied as it is.
        float applied;
    } const cases[] = {{10.0f, 0.2f}, {0.0f, 0.27f}, {-5.0f, 0.27f}, {NAN, 0.27f}, {INFINITY, 0.27f}};
    for (Case const& c : cases) {
        TimedAnimation f;
        f.animation.setFixedFrameRate(true);
        f.animation.setFrameRate(c.fps);
        f.animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
        f.animation.update(0.27f, 1.0f, false);
        EXPECT_FLOAT_EQ(c.applied, f.animation.getAppliedTime()) << c.fps;
        EXPECT_FLOAT_EQ(c.applied, f.value) << c.fps;
    }
}

TEST(AnimationTest, TracksHoldTheLastPoseWhenNotPlaying) {
    TimedAnimation t;
    t.animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    t.animation.update(0.5f, 1.0f, false);
    t.animation.pause();
    // Overwrites the pose from outside, so the next check can tell a track that writes its held
    // value from one that writes nothing.
    t.value = 9.0f;
    EXPECT_EQ(0u, t.animation.update(0.25f, 1.0f, false));
    EXPECT_EQ(0.5f, t.value);
    EXPECT_EQ(0.5f, t.animation.getRealTime());
    t.animation.stop();
    // Stopping resets the real time but not the applied time, so the next update still writes 0.5
    // and not the pose at zero.
    EXPECT_EQ(0.0f, t.animation.getRealTime());
    t.animation.update(0.25f, 1.0f, false);
    EXPECT_EQ(0.5f, t.value); // the applied time of the last playing update
    EXPECT_EQ(std::vector<Event>({{"walk", AET_BEGAN, -1}, {"walk", AET_PAUSED, -1}, {"walk", AET_STOPPED, -1}}),
              t.recorder.take());
}

TEST(AnimationTest, NumericTracksSetOrAddWeightedValues) {
    SharedPtr<Curve> curve = linear({{0.0f, 0.0f}, {1.0f, 10.0f}});
    float f = 100.0f;
    int i = 100;
    NumericAnimationTrack floatTrack(curve, &f);
    NumericAnimationTrack intTrack(curve, &i);
    struct Case {
        // The curve gives ten times the time, so 0.57 means 5.7. An int target takes the value cut
        // toward zero, and in add mode this happens before the sum: negated, 100 + (-5) = 95,
        // where cutting 94.3 would give 94. A blend at weight 0.25 toward 4 gives 100 + 0.25 * (4
        // - 100) = 76. A mode outside the known ones leaves the target alone.
        AnimationBlendMode blend;
        float time, weight;
        bool negate;
        float f;
        int i;
    } const cases[] = {
        {ABM_SET, 0.57f, 1.0f, false, 5.7f, 5},         {ABM_SET, 0.57f, 1.0f, true, -5.7f, -5},
        {ABM_SET, 0.57f, 0.5f, false, 2.85f, 2},        {ABM_ADD, 0.57f, 1.0f, false, 105.7f, 105},
        {ABM_ADD, 0.57f, 1.0f, true, 94.3f, 95},        {static_cast<AnimationBlendMode>(5), 0.5f, 1.0f, false, 100.0f, 100},
        // A blend moves the target toward the value: a quarter of the way, all of it, none.
        {ABM_BLEND, 0.4f, 0.25f, false, 76.0f, 76},     {ABM_BLEND, 0.4f, 1.0f, true, -4.0f, -4},
        {ABM_BLEND, 0.4f, 0.0f, false, 100.0f, 100},
    };
    for (Case const& c : cases) {
        // Both targets are reset for each case, since adding and blending depend on what is
        // already there.
        f = 100.0f;
        i = 100;
        floatTrack.apply(c.blend, c.time, c.weight, 1.0f, c.negate);
        intTrack.apply(c.blend, c.time, c.weight, 1.0f, c.negate);
        EXPECT_NEAR(c.f, f, 1e-4f) << c.blend << " " << c.weight << " " << c.negate;
        EXPECT_EQ(c.i, i) << c.blend << " " << c.weight << " " << c.negate;
    }

    // A kind other than float or int, or a track without curve or target, writes nothing;
    // a copy of such a track takes no target.
    NumericAnimationTrack odd(curve, &f);
    // Overrides the kind that the constructor took from the float pointer, leaving a track that
    // has a curve and a target but no usable type.
    odd.mValueKind = 2;
    f = 1.0f;
    odd.apply(ABM_SET, 0.5f, 1.0f, 1.0f, false);
    NumericAnimationTrack().apply(ABM_SET, 0.5f, 1.0f, 1.0f, false);
    EXPECT_EQ(1.0f, f);
    NumericAnimationTrack copy(odd);
    EXPECT_EQ(nullptr, copy.mTarget);
    EXPECT_EQ(nullptr, NumericAnimationTrack(floatTrack).mAnimation);
}

TEST(AnimationTest, NodeTracksWriteEachEnabledGroup) {
    Node node;
    NodeAnimationTrack track(&node);
    // X climbs to 20 over two seconds, Y stays at 5 and Z has no curve. The length of the track is
    // that of its longest curve.
    track.setCurvePosition(linear({{0.0f, 0.0f}, {2.0f, 20.0f}}), linear({{0.0f, 5.0f}}),
                           SharedPtr<Curve>());
    EXPECT_EQ(2.0f, track.getTrackLength());
    // At time 1 the curves give (10, 5) and setting scales that by the weight of 0.5. Adding the
    // same half again then reaches the full (10, 5).
    track.apply(ABM_SET, 1.0f, 0.5f, 1.0f, false);
    EXPECT_EQ(Vector3(5.0f, 2.5f, 0.0f), node.getLocalPosition());
    EXPECT_EQ(Vector3(1.0f, 1.0f, 1.0f), node.getLocalScale()); // scale group not enabled
    track.apply(ABM_ADD, 1.0f, 0.5f, 1.0f, true); // negate does nothing to nodes
    EXPECT_EQ(Vector3(10.0f, 5.0f, 0.0f), node.getLocalPosition());
    track.apply(ABM_BLEND, 1.0f, 0.5f, 1.0f, false); // halfway from (10, 5) to (10, 5)
    EXPECT_EQ(Vector3(10.0f, 5.0f, 0.0f), node.getLocalPosition());
    node.setLocalPosition(Vector3(0.0f, 0.0f, 4.0f));
    track.apply(ABM_BLEND, 1.0f, 0.5f, 1.0f, false);
    // Halfway from (0, 0, 4) to (10, 5, 0). Z drops from 4 to 2, so an axis without a curve counts
    // as zero and is not left alone.
    EXPECT_EQ(Vector3(5.0f, 2.5f, 2.0f), node.getLocalPosition());
}

TEST(AnimationTest, AnimationCopiesOwnTheirTracksAndStartWithoutLoops) {
    TimedAnimation t;
    t.animation.addMarker(0.25f, 4);
    t.animation.play(APM_LOOP, 0.0f, -1, ABM_ADD);
    // Passes the marker and wraps to 0.5, so the source has a loop count and a hit list which the
    // copies must not inherit.
    t.animation.update(1.5f, 1.0f, false);
    ASSERT_EQ(1, t.animation.getLoopCount());

    Animation copy(t.animation);
    Animation assigned("other");
    // Assignment has to end in the same state as copy construction, including the name, which
    // changes from "other" to "walk".
    assigned = t.animation;
    for (Animation* a : {&copy, &assigned}) {
        EXPECT_EQ("walk", a->getName());
        EXPECT_EQ(0, a->getLoopCount());
        EXPECT_TRUE(a->getMarkersHit().empty());
        EXPECT_EQ(t.animation.getRealTime(), a->getRealTime());
        EXPECT_EQ(ABM_ADD, a->getBlendMode());
        EXPECT_EQ(1.0f, a->getLength());
        ASSERT_EQ(1u, a->getNumericTrackCount());
        EXPECT_NE(t.animation.getNumericTrack(0), a->getNumericTrack(0));
        // The track's link back must lead to the copy; one still leading to the source would make
        // later curve loads raise the wrong animation's length.
        EXPECT_EQ(a, a->getNumericTrack(0)->mAnimation);
        EXPECT_EQ(t.animation.getMarkers(), a->getMarkers());
    }
    // The tracks are separate objects but share the target pointer, so clearing the float makes a
    // write by the copy visible.
    t.value = 0.0f;
    copy.update(0.0f, 1.0f, false);
    EXPECT_EQ(0.5f, t.value); // the copy's track drives the same target
}

// ---- sprite tracks ----------------------------------------------------------------------

TEST(AnimationTest, SpriteCuesFireWithinToleranceAndStartLateCuesAsFarInAsTheyAreLate) {
    // The cue track starts animations that belong to the sprite, so its effects are read from the
    // sprite's own entries.
    std::unique_ptr<Sprite> sprite = spriteWith({"idle", "jump", "land"});
    SpriteAnimationTrack track(sprite.get());
    track.addSpriteAnimationEvent(0.5f, "idle", true, 0.0f, false);
    track.addSpriteAnimationEvent(1.0f, "jump", false, 0.1f, false);
    // The last argument asks for a single frame to be shown, which leaves the sprite animation
    // paused.
    track.addSpriteAnimationEvent(1.1f, "land", false, 0.0f, true);
    track.addSpriteAnimationEvent(1.2f, "missing", false, 0.0f, false);
    EXPECT_EQ(1.2f, track.getLastEventTime());

    // This is 0.00002 before the cue and too early, while the next time is close enough to count
    // as reached. The tolerance keeps rounding in summed steps from delaying a cue by one update.
    track.apply(0.49998f);
    EXPECT_EQ(-1, track.getCuePosition());
    track.apply(0.499995f); // 0.000005 ahead of the cue
    EXPECT_EQ(0, track.getCuePosition());
    SharedPtr<SpriteAnimation> idle = sprite->getAnimation("idle");
    EXPECT_EQ(idle.get(), track.getCurrentSpriteAnimation().get());
    EXPECT_TRUE(idle->mPlaying);
    // A cue changes the playback mode on the sprite's shared entry, so it has to be restored when
    // the next cue takes over, as is checked below.
    EXPECT_EQ(APM_LOOP, idle->mPlaybackMode); // a looping cue loops

    track.apply(1.05f);
    SharedPtr<SpriteAnimation> jump = sprite->getAnimation("jump");
    EXPECT_EQ(1, track.getCuePosition());
    EXPECT_EQ(APM_ONCE, idle->mPlaybackMode); // given back when its cue ended
    EXPECT_FALSE(idle->mPlaying);
    EXPECT_TRUE(jump->mPlaying);
    EXPECT_NEAR(0.15f, jump->mCurrentTime, 1e-6f); // 0.05 late plus its 0.1 offset

    track.apply(1.15f);
    SharedPtr<SpriteAnimation> land = sprite->getAnimation("land");
    EXPECT_EQ(land.get(), track.getCurrentSpriteAnimation().get());
    EXPECT_FALSE(land->mPlaying); // a single frame is shown paused
    EXPECT_FALSE(jump->mPlaying);

    // A name the sprite lacks leaves no current sprite animation.
    track.apply(1.3f);
    // The position moves on even though nothing could be started, so a missing name is not tried
    // again in every update.
    EXPECT_EQ(3, track.getCuePosition());
    EXPECT_TRUE(track.getCurrentSpriteAnimation().isNull());
}

TEST(AnimationTest, SpriteTracksRewindOnLoopAndStayPendingWhileSuspended) {
    std::unique_ptr<Sprite> sprite = spriteWith({"idle", "jump"});
    TimedAnimation t;
    // The animation owns this track once it is added; the pointer stays valid here as long as the
    // animation lives.
    SpriteAnimationTrack* track = new SpriteAnimationTrack(sprite.get());
    track->addSpriteAnimationEvent(0.0f, "idle", false, 0.0f, false);
    track->addSpriteAnimationEvent(0.5f, "jump", false, 0.0f, false);
    t.animation.addSpriteTrack(track);
    t.animation.play(APM_LOOP, 0.0f, -1, ABM_SET);

    t.animation.setSpriteTracksSuspended(true);
    // Time goes on to 0.75 while the cue position stays at -1, so no cue is lost by being
    // suspended.
    t.animation.update(0.75f, 1.0f, false);
    EXPECT_EQ(-1, track->getCuePosition());
    t.animation.setSpriteTracksSuspended(false);
    t.animation.update(0.0f, 1.0f, false);
    EXPECT_EQ(1, track->getCuePosition()); // the skipped cues fire now
    EXPECT_TRUE(sprite->getAnimation("jump")->mPlaying);

    // 0.75 + 0.5 wraps to 0.25 and the track rewinds. The cue at time 0 is then the latest one
    // reached, and "jump" at 0.5 lies ahead again.
    t.animation.update(0.5f, 1.0f, false); // loops to 0.25
    EXPECT_EQ(0, track->getCuePosition());
    EXPECT_TRUE(sprite->getAnimation("idle")->mPlaying);

    // Started in the middle, the cues up to the start fire at once.
    t.animation.play(APM_LOOP, 0.6f, -1, ABM_SET);
    // No update was needed. The cue at 0.5 is 0.1 behind the start at 0.6, so its sprite animation
    // begins 0.1 in.
    EXPECT_EQ(1, track->getCuePosition());
    EXPECT_NEAR(0.1f, sprite->getAnimation("jump")->mCurrentTime, 1e-6f);

    // Taking over a copy's state takes its cue positions when the names match.
    Animation copy(t.animation);
    // Rewinds the copy's track alone, so the two positions differ and the transfer can be seen.
    copy.getSpriteTrack(0)->rewind();
    t.animation.copyProperties(copy);
    EXPECT_EQ(-1, track->getCuePosition());
}

// ---- node tracks from curve files -------------------------------------------------------

namespace {

// The value is twice the time, over three seconds.
char const* const kRampXml = R"(<Curve type="linear"><Keys>
  <Key position="0" value="0"/><Key position="3" value="6"/></Keys></Curve>)";
// A constant 4 is larger than pi, which makes it an angle that has to be wrapped.
char const* const kTurnXml = R"(<Curve type="linear"><Keys>
  <Key position="0" value="4"/><Key position="1" value="4"/></Keys></Curve>)";

class NodeTrackFilesTest : public CurveTestSupport::MemoryFilesTest {};

} // namespace

TEST_F(NodeTrackFilesTest, EmptyPathsGiveZeroOrOneForScaleAndLoadedCurvesRaiseTheLength) {
    mFiles.put("/anim/ramp.xml", kRampXml);
    mFiles.put("/anim/turn.xml", kTurnXml);
    Node node;
    node.setLocalPosition(Vector3(7.0f, 7.0f, 7.0f));
    node.setLocalScale(Vector3(7.0f, 7.0f, 7.0f));
    Animation animation("files");
    NodeAnimationTrack* track = new NodeAnimationTrack(&node);
    // Added before the curves are loaded, because a load passes its new length on to the animation
    // that owns the track.
    animation.addNodeTrack(track);
    track->loadCurvesPosition("", "/anim/ramp.xml", "");
    track->loadCurvesScale("", "", "");
    track->loadCurvesAngle("", "", "/anim/turn.xml");
    track->loadCurveSkewGradient("");
    track->loadCurvesPivot("", "", "");
    // Five groups were loaded, position, scale, angle, skew and pivot, and each sets one bit: 1 +
    // 2 + 4 + 8 + 16 = 31.
    EXPECT_EQ(31u, track->getChannelGroups());
    EXPECT_EQ(3.0f, track->getTrackLength());
    EXPECT_EQ(3.0f, animation.getLength());
    // Compares addresses: the defaults are shared curves and not new ones with equal values. Scale
    // needs one instead of zero, or the node would shrink to nothing.
    EXPECT_EQ(CurveManager::getOneCurve().get(), track->getCurve(NodeAnimationTrack::NCS_SCALE_Z).get());
    EXPECT_EQ(CurveManager::getEmptyCurve().get(), track->getCurve(NodeAnimationTrack::NCS_PIVOT_X).get());

    animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    animation.update(1.5f, 1.0f, false);
    // The ramp gives 2 * 1.5 = 3 on Y, and the sevens set at the start are gone from the axes
    // without a file too.
    EXPECT_EQ(Vector3(0.0f, 3.0f, 0.0f), node.getLocalPosition());
    EXPECT_EQ(Vector3(1.0f, 1.0f, 1.0f), node.getLocalScale());
    // One full turn is taken off: 4 - 6.2832 is about -2.2832.
    EXPECT_NEAR(4.0f - 6.2831855f, node.getLocalAngles().z, 1e-6f); // brought into (-pi, pi]
    EXPECT_EQ(0.0f, node.getLocalSkew());
    EXPECT_EQ(Vector3(0.0f, 0.0f, 0.0f), node.getLocalPivot());

    // A missing file leaves the empty curve and does not raise the length.
    NodeAnimationTrack* missing = new NodeAnimationTrack(&node);
    animation.addNodeTrack(missing);
    missing->loadCurvesPosition("/anim/none.xml", "", "");
    EXPECT_EQ(CurveManager::getEmptyCurve().get(), missing->getCurve(NodeAnimationTrack::NCS_POSITION_X).get());
    EXPECT_EQ(3.0f, animation.getLength());
}

TEST_F(NodeTrackFilesTest, NumericTrackCurvesRaiseTheLengthOfTheirAnimation) {
    mFiles.put("/anim/ramp.xml", kRampXml);
    float value = 0.0f;
    Animation animation("numbers");
    NumericAnimationTrack* track = new NumericAnimationTrack();
    // The target is set directly on a default-built track, which treats it as a float.
    track->mTarget = &value;
    animation.addNumericTrack(track);
    // A track without a curve adds no length, so the 3 seconds below can only come from the load.
    EXPECT_EQ(0.0f, animation.getLength());
    track->loadCurve("/anim/ramp.xml");
    EXPECT_EQ(3.0f, animation.getLength());
    animation.play(APM_ONCE, 1.0f, 0, ABM_SET);
    // A step of zero applies the pose at the start time: at 1.0 the ramp gives 2.
    animation.update(0.0f, 1.0f, false);
    EXPECT_EQ(2.0f, value);
}
