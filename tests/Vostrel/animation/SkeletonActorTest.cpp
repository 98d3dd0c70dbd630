// Skeleton actors: reading descriptions, playing, event actions, loops, follow-ups, props,
// copies; the character registry and the skeleton-actor cue track.
#include "Vostrel/animation/CharacterManager.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/Vostrel/animation/AnimationTestSupport.h"
#include "tests/Vostrel/animation/SkeletonTestSupport.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <cstdlib>
#include <deque>

using namespace Vostrel;
using namespace SkeletonTestSupport;

namespace {

// Start (walk, 1 s) in group G, whose follow-ups are A (weight 1) and B (weight 3);
// AnimA (wave) in A and AnimB (jump) in B.
char const* const kFollowUps = R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani">
  <Groups>
    <Group name="G"><NextAnimationGroup name="A" probability="1"/><NextAnimationGroup name="B" probability="3"/></Group>
    <Group name="A"/>
    <Group name="B"/>
  </Groups>
  <Animations>
    <Animation name="Start" armatureName="walk"><Groups><Group name="G"/></Groups></Animation>
    <Animation name="AnimA" armatureName="wave"><Groups><Group name="A"/></Groups></Animation>
    <Animation name="AnimB" armatureName="jump"><Groups><Group name="B"/></Groups></Animation>
  </Animations>
</AnimationList>)";

// Gives a test one actor, a folder with rig files and a recorder for the actor's reports. Tests
// that need another set-up order, or an actor without a skeleton, build their own actor and skip
// load().
class SkeletonActorTest : public ::testing::Test {
protected:
    // The random source is static and shared by all actors, so a scripted one would leak into the
    // next test. An empty function puts the default back.
    void TearDown() override { SkeletonActor::setRandomSource(std::function<int()>()); }

    // Order matters: the skeleton comes before the description, because markers and props are
    // attached to its animations and bones while the description is read. The recorder is
    // registered last and so hears nothing from loading or init.
    void load(std::string const& description, std::string const& groups = "", std::string const& scenes = "") {
        writeFile("Tumbel/Animations/actor.xml", description);
        actor.loadSkeleton("rig", "/Tumbel/Skeletons/rig.skeleton");
        actor.loadAnimationDescription("/Tumbel/Animations/actor.xml", groups, scenes, SharedPtr<Callback>());
        actor.init(Vector2(0, 0), 0xFFFFFFFFu, Vector2(1, 1), false);
        actor.registerEventCallback(&recorder, recorder.callback());
    }
    // Updates until the recorder holds `count` reports; the number of updates it took.
    int runUntil(size_t count, float dt = 0.1f) {
        int steps = 0;
        // The limit of 500 updates turns a play that never ends into a failed check instead of a
        // hang. Callers that care must therefore check the recorder, since returning does not
        // prove that the reports came.
        while (recorder.events.size() < count && steps < 500) {
            actor.update(dt);
            ++steps;
        }
        return steps;
    }
    // Returns the skeleton's animation name, not the actor's: while the actor plays "Start" this
    // reads "walk". The result is empty when nothing is current.
    std::string armature() {
        Animation* current = actor.getSkeleton()->getAnimationManager().getCurrentAnimation();
        return current ? current->getName() : std::string();
    }
    // A draw source answering the given values in turn (then 0).
    static void script(std::deque<int> values) {
        // The queue lives behind a shared pointer because the source is called long after this
        // function has returned, and copies of the lambda must draw from the same queue.
        auto shared = std::make_shared<std::deque<int>>(values);
        SkeletonActor::setRandomSource([shared] {
            if (shared->empty()) {
                return 0;
            }
            int v = shared->front();
            shared->pop_front();
            return v;
        });
    }

    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // actor loads from it and goes away after the actor.
    RigFolder folder;
    SkeletonActor actor;
    ActorRecorder recorder;
};

} // namespace

// ---- descriptions ---------------------------------------------------------------------

TEST_F(SkeletonActorTest, SceneFiltersGiveBitsOnlyToTheScenesAsked) {
    load(R"(<AnimationList><Scenes><Scene name="day"/><Scene name="night"/></Scenes>
      <Animations>
        <Animation name="Day" armatureName="walk"><Scenes><Scene name="day"/></Scenes></Animation>
        <Animation name="Night" armatureName="wave"><Scenes><Scene name="night"/></Scenes></Animation>
        <Animation name="Any" armatureName="jump"/>
      </Animations></AnimationList>)",
         "", "night");
    // Bits go to the scenes asked for, not by place in the file: "night" is declared second but
    // gets bit 1, as "day" was not asked for. A scene without a bit reads as all bits set.
    EXPECT_EQ(1u, actor.getSceneNameIdentifier("night"));
    EXPECT_EQ(0xFFFFFFFFu, actor.getSceneNameIdentifier("day"));
    // "Day" belongs to no requested scene and is left out altogether, while "Any" names no scene
    // and is kept.
    EXPECT_FALSE(actor.animationExists("Day"));
    EXPECT_TRUE(actor.animationExists("Night"));
    EXPECT_TRUE(actor.animationExists("Any"));
    EXPECT_EQ(1u, actor.getAnimationData().at("Night").mSceneMask);
}

TEST_F(SkeletonActorTest, GroupIdsAndFollowUpsWithAndWithoutADeclaredNone) {
    const std::string withNone = R"(<AnimationList><Groups>
        <Group name="idle"><NextAnimationGroup name="tap" probability="3"/><NextAnimationGroup name="none"/>
          <NextAnimationGroup name="unknown"/></Group>
        <Group name="None"/><Group name="tap"/>
        <Group name="none"/>
      </Groups></AnimationList>)";
    load(withNone);
    // Ids count from 1 in file order and skip the declared None, which has the fixed id 0; that is
    // why "tap" is 2 although it stands third.
    EXPECT_EQ(1, actor.getGroupIds().at("idle"));
    EXPECT_EQ(2, actor.getGroupIds().at("tap"));
    EXPECT_EQ(0, actor.getGroupIds().at("None"));
    std::vector<SkeletonActor::AnimationGroupData> const& next = actor.getNextGroups().at(1);
    // Three follow-ups are listed and two remain: "unknown" matches no group and is dropped.
    // "none" is kept with id 0, and its missing probability counts as 1.
    ASSERT_EQ(2u, next.size());
    EXPECT_EQ(2, next[0].mGroupId);
    EXPECT_EQ(3, next[0].mProbability);
    EXPECT_EQ(0, next[1].mGroupId);
    EXPECT_EQ(1, next[1].mProbability);

    SkeletonActor other;
    writeFile("Tumbel/Animations/other.xml",
              R"(<AnimationList><Groups><Group name="idle"><NextAnimationGroup name="tap" probability="3"/>
                 <NextAnimationGroup name="none"/></Group><Group name="tap"/></Groups></AnimationList>)");
    other.loadAnimationDescription("/Tumbel/Animations/other.xml", SharedPtr<Callback>());
    // The same "none" follow-up is dropped here, because this description declares no such group.
    // Id 0 can be drawn only where the group is declared.
    ASSERT_EQ(1u, other.getNextGroups().at(1).size());
    EXPECT_EQ(2, other.getNextGroups().at(1)[0].mGroupId);
}

TEST_F(SkeletonActorTest, MarkerEventsAddMarkersAndShareTheirActions) {
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
        <Animation name="Start" armatureName="walk"><Events>
          <Event type="Marker"><EmitterAction emitterIndex="0"/></Event>
          <Event type="marker|finished" time="0.25"><EmitterAction emitterIndex="1"/></Event>
        </Events></Animation>
      </Animations></AnimationList>)");
    // Markers are added to the skeleton's own animation, so they are looked up on "walk" and not
    // on the actor's "Start".
    Animation* walk = actor.getSkeleton()->getAnimationManager().getAnimation("walk");
    ASSERT_NE(nullptr, walk);
    // The capital M counts as a marker event without a time: id 0, no marker.
    ASSERT_EQ(1u, walk->getMarkers().size());
    EXPECT_FLOAT_EQ(0.25f, walk->getMarkers()[0].first);
    // The marker's id matches the order number of its action, checked below, which is how a marker
    // hit can be traced back to the right action.
    EXPECT_EQ(1, walk->getMarkers()[0].second);
    SkeletonActor::EventActions const& actions = actor.getAnimationData().at("Start").mEventActions;
    ASSERT_EQ(2u, actions.at(AET_MARKER).size());
    EXPECT_EQ(0, actions.at(AET_MARKER)[0]->mOrder);
    EXPECT_EQ(1, actions.at(AET_MARKER)[1]->mOrder);
    ASSERT_EQ(1u, actions.at(AET_FINISHED).size());
    // An event with two types puts one action object in both lists, not two copies, so a change to
    // it shows under either type.
    EXPECT_EQ(actions.at(AET_MARKER)[1].get(), actions.at(AET_FINISHED)[0].get());
}

TEST_F(SkeletonActorTest, PropsAreMadeWhenReferencedOrInAScene) {
    load(R"(<AnimationList><Scenes><Scene name="night"/></Scenes><Animations>
        <Animation name="Start" armatureName="walk"><Events>
          <Event type="began"><PropAction propName="leaf_0"/></Event></Events></Animation>
      </Animations><Props>
        <Prop sprite="/Tumbel/Sprites/leaf.sprite"/>
        <Prop sprite="/Tumbel/Sprites/leaf.sprite"/>
        <Prop sprite="/Tumbel/Sprites/leaf.sprite" type="scene" scenes="night"/>
        <Prop name="nothing"/>
        <Prop sprite="/Tumbel/Sprites/leaf.sprite" type="scene" scenes="night"/>
        <Prop sprite="/Tumbel/Sprites/dot.xml" name="free" relativePos="1 2"/>
      </Props></AnimationList>)",
         "", "night");
    // The number in a generated name is not the place in the list: scene props stand third and
    // fifth, yet neither leaf_2 nor leaf_4 appears.
    std::vector<std::string> names;
    for (auto const& entry : actor.getProps()) {
        names.push_back(entry.first);
    }
    // The free prop is not referenced and in no scene: not made.
    EXPECT_EQ((std::vector<std::string>{"leaf_0", "leaf_1", "leaf_3"}), names);
}

TEST_F(SkeletonActorTest, AFreePropIsPlacedFromTheSkeleton) {
    // load() is not used here because the skeleton must be moved and scaled between its loading
    // and the reading of the description, which is when a free prop takes its place.
    writeFile("Tumbel/Animations/actor.xml", R"(<AnimationList><Animations>
        <Animation name="Start" armatureName="walk"><Events>
          <Event type="began"><PropAction propName="free"/><PropAction propName="held"/></Event></Events></Animation>
      </Animations><Props>
        <Prop sprite="/Tumbel/Sprites/dot.xml" name="free" relativePos="1 2"/>
        <Prop sprite="/Tumbel/Sprites/dot.xml" name="held" type="skeleton" bone="arm" relativePos="1 2"/>
      </Props></AnimationList>)");
    actor.loadSkeleton("rig", "/Tumbel/Skeletons/rig.skeleton");
    actor.getSkeleton()->setLocalPosition2D(Vector2(10, 20));
    actor.getSkeleton()->setLocalScale2D(Vector2(2, 2));
    actor.loadAnimationDescription("/Tumbel/Animations/actor.xml", SharedPtr<Callback>());
    DrawableNode* free = actor.getProps().at("free")->mNode;
    // The relative position is scaled and then moved with the skeleton: 10 + 1 x 2 = 12 and 20 + 2
    // x 2 = 24.
    EXPECT_FLOAT_EQ(12.0f, free->getLocalPosition().x);
    EXPECT_FLOAT_EQ(24.0f, free->getLocalPosition().y);
    DrawableNode* held = actor.getProps().at("held")->mNode;
    // A prop tied to a bone becomes its child and keeps the plain offset (1, 2); the skeleton's
    // position and scale reach it through its parent.
    EXPECT_EQ(actor.getSkeleton()->getBone("arm"), held->getParent());
    EXPECT_FLOAT_EQ(1.0f, held->getLocalPosition().x);
    // A prop sprite's y scale is turned.
    EXPECT_FLOAT_EQ(-1.0f, held->getLocalScale().y);
}

TEST_F(SkeletonActorTest, EmitterZonesAreReadAndLimited) {
    writeFile("Tumbel/Particles/e.xml", "<Emitter maxParticles=\"8\"/>");
    load(R"(<AnimationList><Emitters>
        <Emitter path="/Tumbel/Particles/e.xml" baseNode="arm">
          <EmitterZone position="1 2" radius="3" rect="4 5" ringparticles="99999999" ringradius="6"/>
          <EmitterZone radius="3"/>
        </Emitter>
        <Emitter baseNode="arm"/>
      </Emitters></AnimationList>)");
    // The second emitter has no path and is not made, and of the two zones the one with just a
    // radius is dropped. The assertion stops the test before the indexing below could go out of
    // range.
    ASSERT_EQ(1u, actor.getEmitters().size());
    ParticleEmitter* emitter = actor.getEmitters()[0];
    EXPECT_EQ(actor.getSkeleton()->getBone("arm"), emitter->getParent());
    ASSERT_EQ(1u, emitter->mZones.size());
    // The huge count in the description is cut to the limit rather than refused, so the zone
    // itself stays.
    EXPECT_EQ(ParticleEmitter::kMaxRingParticles, emitter->mZones[0].mRingParticles);
    EXPECT_FLOAT_EQ(5.0f, emitter->mZones[0].mRect.y);
}

// ---- playing ----------------------------------------------------------------------------

TEST_F(SkeletonActorTest, FollowUpsAreDrawnByWeightAndStartWhenThePlayEnds) {
    struct Case {
        int draw;
        char const* group;
        char const* armature;
    } const cases[] = {{0, "A", "wave"}, {1, "B", "jump"}, {2, "B", "jump"}, {3, "B", "jump"}};
    load(kFollowUps);
    // The weights add up to 4, so a draw of 0 falls to A (weight 1) and draws of 1, 2 and 3 fall
    // to B (weight 3).
    for (Case const& c : cases) {
        SCOPED_TRACE(c.draw);
        recorder.events.clear();
        // The member of G, then the follow-up.
        script({0, c.draw});
        actor.playAnimationFromGroup("G", APM_ONCE, -1, false);
        EXPECT_EQ("walk", armature());
        runUntil(1);
        ASSERT_EQ(1u, recorder.events.size());
        EXPECT_EQ((ActorEvent{"Start", AET_FINISHED}), recorder.events[0]);
        // Started in the update that reported the end.
        EXPECT_EQ(c.armature, armature());
        // The current group must move on together with the animation, since the next follow-up is
        // chosen from it.
        EXPECT_TRUE(actor.isCurrentAnimationMemberOfGroup(c.group));
        EXPECT_EQ(actor.getGroupIds().at(c.group), actor.getCurrentGroup());
    }
}

TEST_F(SkeletonActorTest, AFixedSeedRunOfManyEndsGivesItsExactCounts) {
    load(kFollowUps);
    const unsigned seed = 20240601;
    const int ends = 200;
    // The same draws replayed: the member of G, the follow-up, the member of A or B.
    std::srand(seed);
    int expectedA = 0;
    for (int i = 0; i < ends; ++i) {
        std::rand();
        expectedA += std::rand() % 4 == 0 ? 1 : 0;
        // This draw picks the member of the follow-up group. Its value does not matter, but
        // leaving it out would shift the draws that follow and the replay would no longer match.
        std::rand();
    }
    // Rewinds to the start of the same sequence for the real run.
    std::srand(seed);
    int a = 0, b = 0;
    for (int i = 0; i < ends; ++i) {
        recorder.events.clear();
        actor.playAnimationFromGroup("G", APM_ONCE, -1, false);
        // With 0.6 s per update the 1 s walk ends in the second one. The loop stops at that
        // report, so the follow-up has started but not ended, and no further draw is made.
        runUntil(1, 0.6f);
        a += armature() == "wave" ? 1 : 0;
        b += armature() == "jump" ? 1 : 0;
    }
    EXPECT_EQ(expectedA, a);
    EXPECT_EQ(ends - expectedA, b);
    // Loose bounds around the expected 50 and 150, so that the exact counts above cannot both hold
    // for a run that picked almost nothing but one group.
    EXPECT_GT(a, 20);
    EXPECT_GT(b, 100);
}

TEST_F(SkeletonActorTest, WeightsAsLargeAsAnIntStillDrawAFollowUp) {
    std::string description = kFollowUps;
    for (char const* weight : {R"(probability="1")", R"(probability="3")"}) {
        description.replace(description.find(weight), std::string(weight).size(), R"(probability="2000000000")");
    }
    load(description);
    // The weights add up to 4000000000, more than a 32-bit int can hold. A draw of 2100000000 lies
    // past A's 2000000000 and must reach B; a sum that wrapped around would spoil the choice.
    script({0, 2100000000});
    actor.playAnimationFromGroup("G", APM_ONCE, -1, false);
    runUntil(1);
    EXPECT_EQ("jump", armature());
}

TEST_F(SkeletonActorTest, WeightsBelowZeroCountZeroAndNoWeightGivesNoFollowUp) {
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Groups>
        <Group name="G"><NextAnimationGroup name="A" probability="-5"/><NextAnimationGroup name="B" probability="0"/></Group>
        <Group name="H"><NextAnimationGroup name="A" probability="-5"/><NextAnimationGroup name="B" probability="2"/></Group>
        <Group name="A"/><Group name="B"/></Groups><Animations>
        <Animation name="Start" armatureName="walk"><Groups><Group name="G"/><Group name="H"/></Groups></Animation>
        <Animation name="AnimA" armatureName="wave"><Groups><Group name="A"/></Groups></Animation>
        <Animation name="AnimB" armatureName="jump"><Groups><Group name="B"/></Groups></Animation>
      </Animations></AnimationList>)");
    actor.playAnimationFromGroup("G", APM_ONCE, -1, false);
    runUntil(1);
    // Both weights count as 0, so there is nothing to draw from: the walk stays the current
    // animation and no group is pending.
    EXPECT_EQ("walk", armature());
    EXPECT_EQ(0, actor.getPendingNextGroup().mGroupId);
    recorder.events.clear();
    // In H the -5 must count as 0 and not lower the sum. The total is then 2, and a draw of 0
    // already belongs to B.
    script({0, 0});
    actor.playAnimationFromGroup("H", APM_ONCE, -1, false);
    runUntil(1);
    EXPECT_EQ("jump", armature());
}

TEST_F(SkeletonActorTest, ALoopingPlayRepeatsItselfAndReportsEachPass) {
    load(kFollowUps);
    AnimationTestSupport::EventRecorder began;
    // Listens one level below the actor, at the skeleton's own animations, to see how often the
    // walk is really started.
    actor.getSkeleton()->getAnimationManager().registerEventCallback(&began, began.callback());
    // A loop count of 2 means two repeats after the first pass, so three passes in all: two looped
    // reports and one finished.
    actor.playAnimation("Start", 0.0f, APM_LOOP, 2, false);
    runUntil(3, 0.25f);
    EXPECT_EQ((std::vector<ActorEvent>{{"Start", AET_LOOPED}, {"Start", AET_LOOPED}, {"Start", AET_FINISHED}}),
              recorder.events);
    // Three fresh plays of the armature animation.
    EXPECT_EQ(3, began.count(AET_BEGAN));
    // Another 2.5 s, longer than two more passes, must bring no report; the loop is over for good.
    for (int i = 0; i < 10; ++i) {
        actor.update(0.25f);
    }
    EXPECT_EQ(3u, recorder.events.size());
}

TEST_F(SkeletonActorTest, UnknownNamesPlayNothingAndChangeNoTable) {
    load(kFollowUps);
    LogCatcher log;
    actor.playAnimation("Nope", 0.0f, APM_ONCE, 0, false);
    actor.playAnimationFromGroup("Nope", APM_ONCE, 0, false);
    // Asked after the failed plays on purpose: looking up an unknown name must not have added an
    // empty entry for it.
    EXPECT_FALSE(actor.animationExists("Nope"));
    EXPECT_FALSE(actor.groupExists("Nope"));
    EXPECT_EQ(-1, actor.getCurrentIndex());
    EXPECT_EQ(2, log.count("[Nope]"));

    // An actor without any animation.
    SkeletonActor empty;
    writeFile("Tumbel/Animations/empty.xml", "<AnimationList/>");
    empty.loadAnimationDescription("/Tumbel/Animations/empty.xml", SharedPtr<Callback>());
    empty.playAnimation("Start", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(-1, empty.getCurrentIndex());
    // An unknown name gives the text "ERR" instead of an empty string, so callers have to compare
    // with that.
    EXPECT_EQ("ERR", empty.getArmatureAnimationForActorAnimation("Start"));
}

TEST_F(SkeletonActorTest, PlaysStartedByActionsNestOnlyAFewLevels) {
    // The animation's began event starts the same animation again, and that start raises began
    // once more. Without a depth limit the calls would nest until the stack ran out.
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
        <Animation name="Again" armatureName="walk"><Events><Event type="began">
          <AnimationAction animation="Again" isSpecific="1" crossFade="0"/></Event></Events></Animation>
      </Animations></AnimationList>)");
    LogCatcher log;
    actor.playAnimation("Again", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ("walk", armature());
    EXPECT_EQ(1, log.count("nest deeper than"));
}

TEST_F(SkeletonActorTest, TheEndWaitsForPropAnimationsAndTheirStartRunsOnce) {
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
        <Animation name="Start" armatureName="walk"><Events><Event type="began">
          <PropAction propName="spinner" animationName="spin"/>
          <PropAction propName="popper" animationName="pop" playbackMode="once"/>
        </Event></Events></Animation>
      </Animations><Props>
        <Prop skeleton="/Tumbel/Skeletons/prop.skeleton" name="spinner"/>
        <Prop sprite="/Tumbel/Sprites/dot.xml" name="popper"/>
      </Props></AnimationList>)");
    // The cast is unchecked and relies on the description above: this prop is declared with a
    // skeleton, the other one with a sprite.
    Skeleton* spinner = static_cast<Skeleton*>(actor.getProps().at("spinner")->mNode);
    ASSERT_NE(nullptr, spinner->getAnimationManager().getAnimation("spin"));
    // The spin takes 1.5 s at a fifth of its speed; the pop 2 s (20 frames at 10 a second).
    spinner->getAnimationManager().getAnimation("spin")->setSpeed(0.2f);
    SharedPtr<SpriteAnimation> pop = static_cast<Sprite*>(actor.getProps().at("popper")->mNode)->getAnimation("pop");
    ASSERT_TRUE(pop);
    // Gives the sprite animation a length without loading pictures. Frames, rate and duration are
    // plain fields, so they must be set to agree: 20 / 10 = 2 s.
    pop->mFrames.assign(20, SpriteAnimation::AnimationFrame());
    pop->mFPS = 10.0f;
    pop->mDuration = 2.0f;

    actor.playAnimation("Start", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(2u, actor.getWaitingPropAnimationCount());
    // Steps of 0.125 s add up without rounding error, so the sixteenth lands exactly on 2 s and
    // the step count can be compared exactly.
    int steps = runUntil(1, 0.125f);
    // The walk ends after 1 s, the spin after 1.5 s, the pop in the update that reaches 2 s.
    EXPECT_EQ(16, steps);
    EXPECT_EQ((ActorEvent{"Start", AET_FINISHED}), recorder.events.back());
    EXPECT_EQ(0u, actor.getWaitingPropAnimationCount());
}

TEST_F(SkeletonActorTest, SoundStateOnceTakesOnlyBeganTimeSounds) {
    tvkit::testing::FakePlatform fake;
    // The sound manager and the channel table are shared by the whole process, so leftovers from
    // an earlier test are cleared before the fake platform is used.
    SoundManager::teardown();
    MediaChannelTable::reset();
    writeFile("Tumbel/Audio/a.wav", SoundTest::makeWav(8000, 800));
    writeFile("Tumbel/Audio/sounds.xml",
              "<SoundList><Group id=\"5\"><Sound filename=\"/Tumbel/Audio/a.wav\"/></Group></SoundList>");
    ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000));
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
        <Animation name="Start" armatureName="walk"><Events>
          <Event type="began"><SoundAction sound="5"/></Event>
          <Event type="marker" time="0.25"><SoundAction sound="5"/></Event>
          <Event type="finished"><SoundAction sound="5"/><SoundAction/></Event>
        </Events></Animation>
      </Animations></AnimationList>)");
    struct Case {
        SkeletonActor::AnimationSoundState state;
        int sounds;
    } const cases[] = {{SkeletonActor::ASS_ON, 3}, {SkeletonActor::ASS_ONCE, 2}, {SkeletonActor::ASS_OFF, 0}};
    // With ASS_ON the three actions that name a sound all play, and the empty SoundAction adds
    // nothing. ASS_ONCE lets two of them through and ASS_OFF none.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.state);
        // Frees the channels used by the previous row and empties the log, so the count belongs to
        // this row alone.
        actor.stopAllSounds();
        MediaChannelTable::reset();
        fake.clearCalls();
        recorder.events.clear();
        actor.playAnimation("Start", c.state, 0.0f, APM_ONCE, 0, false);
        runUntil(1, 0.1f);
        int plays = 0;
        for (std::string const& call : fake.callLog()) {
            // 22 is the length of "TVKIT_MEDIA_PlayBuffer"; comparing that prefix ignores the
            // arguments that follow it in the log.
            plays += call.compare(0, 22, "TVKIT_MEDIA_PlayBuffer") == 0 ? 1 : 0;
        }
        EXPECT_EQ(c.sounds, plays);
    }
    // The fake platform is a local of this test, so the sound system is taken down while it still
    // exists to receive the calls.
    actor.stopAllSounds();
    SoundManager::teardown();
    MediaChannelTable::reset();
}

TEST_F(SkeletonActorTest, EmitterActionsSwitchTheirEmitterAndIgnoreBadIndices) {
    writeFile("Tumbel/Particles/e.xml", "<Emitter maxParticles=\"8\"/>");
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
        <Animation name="Start" armatureName="walk"><Events><Event type="began">
          <EmitterAction emitterIndex="0" active="1" numParticles="-2"/>
          <EmitterAction emitterIndex="1" active="1" numParticles="-1"/>
          <EmitterAction emitterIndex="7" active="1"/>
          <EmitterAction emitterIndex="-3" active="1"/>
        </Event></Events></Animation>
      </Animations><Emitters>
        <Emitter path="/Tumbel/Particles/e.xml"/><Emitter path="/Tumbel/Particles/e.xml"/>
      </Emitters></AnimationList>)");
    // A start value of 4 shows which action wrote to its emitter: -2 leaves the count alone, while
    // -1 is stored as it is.
    actor.getEmitters()[0]->mSpawnEventsLeft = 4;
    actor.getEmitters()[1]->mSpawnEventsLeft = 4;
    // There are two emitters, so the actions with index 7 and -3 point outside the list and must
    // be skipped without touching memory.
    actor.playAnimation("Start", 0.0f, APM_ONCE, 0, false);
    EXPECT_TRUE(actor.getEmitters()[0]->mActive);
    EXPECT_EQ(4, actor.getEmitters()[0]->mSpawnEventsLeft);
    EXPECT_EQ(-1, actor.getEmitters()[1]->mSpawnEventsLeft);
}

TEST_F(SkeletonActorTest, APropAnimationThatCannotEndIsNotWaitedFor) {
    // The pop has no frames (its picture failed to load); the spin starts past its end or
    // on a hidden prop.
    struct Case {
        // The action is placed in the began event, and prop adds attributes to the spinner's tag,
        // here to hide it.
        char const* action;
        char const* prop;
    } const cases[] = {
        {R"(<PropAction propName="popper" animationName="pop" playbackMode="once"/>)", ""},
        {R"(<PropAction propName="spinner" animationName="spin" playOffset="50"/>)", ""},
        {R"(<PropAction propName="spinner" animationName="spin"/>)", R"( visible="0")"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.action);
        // A new actor for each row, because props and the waiting count belong to one loaded
        // description.
        SkeletonActor fresh;
        actor.unregisterEventCallback(&recorder);
        recorder.events.clear();
        std::string const description =
            std::string(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
            <Animation name="Start" armatureName="walk"><Events><Event type="began">)") +
            c.action + R"(</Event></Events></Animation></Animations><Props>
            <Prop skeleton="/Tumbel/Skeletons/prop.skeleton" name="spinner")" + c.prop + R"(/>
            <Prop sprite="/Tumbel/Sprites/dot.xml" name="popper"/></Props></AnimationList>)";
        writeFile("Tumbel/Animations/actor.xml", description);
        fresh.loadSkeleton("rig", "/Tumbel/Skeletons/rig.skeleton");
        fresh.loadAnimationDescription("/Tumbel/Animations/actor.xml", "", "", SharedPtr<Callback>());
        fresh.init(Vector2(0, 0), 0xFFFFFFFFu, Vector2(1, 1), false);
        fresh.registerEventCallback(&recorder, recorder.callback());
        fresh.playAnimation("Start", 0.0f, APM_ONCE, 0, false);
        EXPECT_EQ(0u, fresh.getWaitingPropAnimationCount());
        // Allows up to 5 s, far more than the walk needs, but stops at the first report. An actor
        // that waited for the prop would use up the loop and fail the check below.
        for (int i = 0; i < 40 && recorder.events.empty(); ++i) {
            fresh.update(0.125f);
        }
        ASSERT_EQ(1u, recorder.events.size());
        EXPECT_EQ((ActorEvent{"Start", AET_FINISHED}), recorder.events[0]);
    }
}

TEST_F(SkeletonActorTest, APlayTheSkeletonCannotStartEndsAtOnce) {
    // An armature name the skeleton lacks.
    load(R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani"><Animations>
        <Animation name="Typo" armatureName="wavee"/></Animations></AnimationList>)");
    LogCatcher log;
    actor.playAnimation("Typo", 0.0f, APM_ONCE, 0, false);
    runUntil(1);
    // One more update after the report shows that the end is told once and not again in later
    // updates.
    actor.update(0.1f);
    ASSERT_EQ(1u, recorder.events.size());
    EXPECT_EQ(AET_FINISHED, recorder.events[0].type);
    EXPECT_EQ(1, log.count("[wavee]"));
}

TEST_F(SkeletonActorTest, WithoutASkeletonTheActorSkipsWhatNeedsOneLoggingOnce) {
    LogCatcher log;
    SkeletonActor lonely;
    writeFile("Tumbel/Animations/actor.xml", kFollowUps);
    lonely.loadSkeleton("rig", "/Tumbel/Skeletons/none.skeleton");
    lonely.loadAnimationDescription("/Tumbel/Animations/actor.xml", SharedPtr<Callback>());
    lonely.init(Vector2(1, 2), 0xFFFFFFFFu, Vector2(1, 1), true);
    // A failed skeleton does not keep the actor from counting as loaded; loading is complete once
    // the description has been read.
    EXPECT_TRUE(lonely.isLoaded());
    ActorRecorder heard;
    lonely.registerEventCallback(&heard, heard.callback());
    lonely.playAnimation("Start", 0.0f, APM_ONCE, 0, false);
    lonely.playAnimationFromGroup("G", APM_ONCE, 0, false);
    lonely.setColor(Color::Red);
    lonely.update(0.1f);
    // Each play it could not start is reported as over, so nothing waits for it.
    ASSERT_EQ(2u, heard.events.size());
    EXPECT_EQ(AET_FINISHED, heard.events[0].type);
    EXPECT_EQ(AET_FINISHED, heard.events[1].type);
    lonely.draw(nullptr, 13);
    // Plays, colour, update and draw all ran without a skeleton, yet the message appears once, so
    // a missing file does not flood the log every frame.
    EXPECT_EQ(1, log.count("has no skeleton"));
}

TEST_F(SkeletonActorTest, AnInitBeforeTheDescriptionIsKeptUntilItArrives) {
    SkeletonActor late;
    late.loadSkeleton("rig", "/Tumbel/Skeletons/rig.skeleton");
    // The scene name cannot be turned into a bit yet, as no scenes are known. The actor has to
    // keep the name along with the position and scale and apply them later.
    late.init(Vector2(3, 4), "night", Vector2(2, 2), true);
    EXPECT_FALSE(late.isLoaded());
    int loaded = 0;
    struct Counter {
        int* n;
        void got(void*) { ++*n; }
    } counter{&loaded};
    writeFile("Tumbel/Animations/late.xml",
              "<AnimationList><Scenes><Scene name=\"day\"/><Scene name=\"night\"/></Scenes></AnimationList>");
    late.loadAnimationDescription("/Tumbel/Animations/late.xml", "", "",
                                  CreateMemberCallbackPtr(counter, &Counter::got));
    // Reading the description also carries out the stored init, so the actor is ready without a
    // second call, and the callback has run once.
    EXPECT_TRUE(late.isLoaded());
    EXPECT_EQ(1, loaded);
    // No scene filter was given, so both scenes get bits in file order: "day" 1 and "night" 2.
    EXPECT_EQ(2u, late.getSceneMask());
    EXPECT_FLOAT_EQ(3.0f, late.getSkeleton()->getLocalPosition().x);
    EXPECT_FLOAT_EQ(-2.0f, late.getSkeleton()->getLocalScale().y);
    // An unknown scene selects every scene.
    late.init(Vector2(0, 0), "dusk", Vector2(1, 1), false);
    EXPECT_EQ(0xFFFFFFFFu, late.getSceneMask());
}

TEST_F(SkeletonActorTest, ScenePropsStartWithTheirSceneAndPauseWhenAsked) {
    load(R"(<AnimationList><Scenes><Scene name="menu"/><Scene name="game"/></Scenes><Props>
        <Prop sprite="/Tumbel/Sprites/dot.xml" name="sign" type="skeleton|scene" scenes="menu"
              startAnimation="pop" pauseOnStart="1"/>
        <Prop sprite="/Tumbel/Sprites/dot.xml" name="flag" type="scene" scenes="game" startAnimation="pop"/>
      </Props></AnimationList>)",
         "", "menu|game");
    actor.init(Vector2(0, 0), "menu", Vector2(1, 1), false);
    // load() has already called init with all scene bits set. A count of 1 shows that the new init
    // leaves no prop of the other scene active.
    ASSERT_EQ(1u, actor.getActiveProps().size());
    Sprite* sign = static_cast<Sprite*>(actor.getActiveProps().at("sign")->mNode);
    ASSERT_TRUE(sign->getCurrentAnimation());
    EXPECT_EQ("pop", sign->getCurrentAnimation()->getName());
    // A paused start still makes "pop" the current animation; it just does not run.
    EXPECT_FALSE(sign->getCurrentAnimation()->mPlaying);
    actor.init(Vector2(0, 0), "game", Vector2(1, 1), false);
    EXPECT_EQ(1u, actor.getActiveProps().count("flag"));
    actor.clearSceneProps();
    EXPECT_TRUE(actor.getActiveProps().empty());
}

TEST_F(SkeletonActorTest, ACopySharesNothingAndRepeatsTheLoads) {
    load(kFollowUps);
    actor.init(Vector2(7, 8), 0xFFFFFFFFu, Vector2(1, 1), false);
    SkeletonActor copy;
    // Assignment loads the skeleton and description again and repeats the last init, which is why
    // the copy stands at x = 7 with a skeleton of its own.
    copy = actor;
    ASSERT_NE(nullptr, copy.getSkeleton());
    EXPECT_NE(actor.getSkeleton(), copy.getSkeleton());
    EXPECT_TRUE(copy.isLoaded());
    EXPECT_TRUE(copy.groupExists("G"));
    EXPECT_FLOAT_EQ(7.0f, copy.getSkeleton()->getLocalPosition().x);
    copy.playAnimation("Start", 0.0f, APM_ONCE, 0, false);
    EXPECT_EQ(-1, actor.getCurrentIndex());
    // The original's reports stay with the original.
    for (int i = 0; i < 12; ++i) {
        // 1.2 s is enough for the copy to finish its 1 s walk, so a recorder carried over by the
        // copy would have heard the end.
        copy.update(0.1f);
    }
    EXPECT_TRUE(recorder.events.empty());
    // Copying into an actor that owns things releases them first (checked by the sanitiser build).
    copy = actor;
    // The source actor has never played, so the copy loses the index it had from its own play.
    EXPECT_EQ(-1, copy.getCurrentIndex());
}

TEST_F(SkeletonActorTest, TheViewerStepsThroughEveryAnimationAndWraps) {
    load(kFollowUps);
    actor.setViewerCursor(2);
    // The returned text is the skeleton's animation name, "walk" for Start and "jump" for AnimB,
    // which the last check compares with what is really playing.
    EXPECT_EQ("walk", actor.playNextAnimation(true, APM_ONCE, false));
    EXPECT_EQ("jump", actor.playNextAnimation(false, APM_ONCE, false));
    EXPECT_EQ("jump", armature());
}

// ---- the character registry and the cue track -------------------------------------------------

TEST(CharacterManagerTest, HoldsActorsByIdAndDeletesThemWhenTheyLeave) {
    CharacterManager* characters = CharacterManager::getInstancePtr();
    // The registry is one shared object, so the test begins by emptying it. Actors added to it are
    // owned by it and are never deleted here.
    characters->removeAllSkeletonActors();
    EXPECT_FALSE(characters->removeSkeletonActorWithID(1000));
    characters->addSkeletonActor(1000, new SkeletonActor());
    characters->addSkeletonActor(1000, new SkeletonActor()); // replaces (and deletes) the first
    characters->addSkeletonActor(7, new SkeletonActor());
    // Two ids are left after three additions, 1000 and 7, because the second actor for 1000 took
    // the place of the first.
    EXPECT_EQ(2u, characters->getCount());
    EXPECT_TRUE(characters->removeSkeletonActorWithID(1000));
    EXPECT_FALSE(characters->removeSkeletonActorWithID(1000));
    characters->removeAllSkeletonActors();
    EXPECT_EQ(0u, characters->getCount());
    EXPECT_EQ(nullptr, characters->getSkeletonActor(7));
}

TEST_F(SkeletonActorTest, CueTracksPlayTheActorAtTheirTimes) {
    load(kFollowUps);
    // This local hides the fixture's script() helper for the rest of the test.
    Animation script("script");
    SkeletonActorCueAnimationTrack* track = new SkeletonActorCueAnimationTrack(&actor);
    track->addAnimationEvent(0.2f, "AnimA", APM_ONCE, 0, false, false, SkeletonActor::ASS_ON, 0.0f);
    track->addAnimationEvent(0.4f, "AnimB", APM_ONCE, 0, true, false, SkeletonActor::ASS_ON, 0.0f);
    track->addAnimationPauseEvent(0.6f);
    script.addSkeletonActorCueTrack(track);
    // The pause event is the last entry, so the track's 0.6 s sets the length of an animation that
    // has no other tracks.
    EXPECT_FLOAT_EQ(0.6f, script.getLength());
    script.play(APM_LOOP, 0.0f, -1, ABM_SET);
    script.update(0.2f, 1.0f, false); // exactly at the cue: not yet
    EXPECT_EQ(-1, actor.getCurrentIndex());
    // The time is now 0.3 s; a cue fires once the time has gone past it, so the one at 0.2 s
    // starts here.
    script.update(0.1f, 1.0f, false);
    EXPECT_EQ("wave", armature());
    script.update(0.2f, 1.0f, false);
    EXPECT_EQ("jump", armature());
    // The cue for AnimB differs from the first in its first flag, which is true: the animation
    // becomes current but does not run.
    EXPECT_FALSE(actor.getSkeleton()->getAnimationManager().isCurrentAnimationPlaying());
    // The loop rewinds the track: the first cue fires again.
    script.update(0.25f, 1.0f, false);
    // The step before went from 0.5 to 0.75 s and wrapped to 0.15 s, short of the first cue. This
    // one reaches 0.25 s and passes it again.
    script.update(0.1f, 1.0f, false);
    EXPECT_EQ("wave", armature());
    // A copy of the animation copies the track.
    Animation copy(script);
    EXPECT_EQ(1u, copy.getSkeletonActorCueTrackCount());
}
