// The game's timeline actions: fades through the sound manager over the platform's fake,
// the movie and world-load waits, sprite and widget animation waits, and the sprite moves.
#include "game/objects/Action_FadeMusic.h"
#include "game/settings/GameSettings.h"
#include "game/objects/Action_FadeSoundEffect.h"
#include "game/objects/Action_PlayAnimationOnWidget.h"
#include "game/objects/Action_PlayAnimationOnWidgetAndWaitForCompletion.h"
#include "game/objects/Action_PlaySpriteAnimAndWaitForState.h"
#include "game/objects/Action_PlaySpriteAnimation.h"
#include "game/objects/Action_RotateSprite.h"
#include "game/objects/Action_ScaleSprite.h"
#include "game/objects/Action_TranslateSprite.h"
#include "game/objects/Action_WaitForMovieToComplete.h"
#include "game/objects/Action_WaitForSpriteAnimState.h"
#include "game/objects/Action_WaitForWorldLoad.h"

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "tests/Vostrel/animation/SkeletonTestSupport.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tumbel;
using Vostrel::AET_BEGAN;
using Vostrel::AET_STOPPED;
using Vostrel::SharedPtr;
using Vostrel::Sprite;
using Vostrel::SpriteAnimation;
using Vostrel::Vector2;

namespace {

// ---- fades ----

char const* const kMusicList = R"(<SoundList>
  <Music><Group id="2"><Track filename="/Tumbel/Music/theme.wav"/></Group></Music>
</SoundList>)";

// Starts each fade test with music playing at volume 0.5. The base set-up comes first, and the
// sound list and its track are written before init is given the list's path. A failed ASSERT in
// here keeps the test body from running.
class FadeTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", kMusicList);
        SoundTest::writeFile("Tumbel/Music/theme.wav", SoundTest::makeWav(8000, 10));
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        sm()->setMusicVolume(0.5f);
        // Asks for the group with id 2 in kMusicList; the update of zero seconds is what gets it
        // playing.
        sm()->mRequestedMusicGroup = 2;
        sm()->update(0.0f);
        ASSERT_TRUE(sm()->isMusicPlaying());
        ASSERT_FALSE(sm()->isMusicPaused());
    }
};

TEST_F(FadeTest, MusicFadesLinearlyAndPausesAtTheEndWhenAsked) {
    struct Case {
        float end;
        bool pause;
        std::vector<float> volumes;
        bool pausedAtEnd;
    };
    // Music volume 0 pauses the music by itself, so 0.2 shows what the flag does.
    std::vector<Case> const cases = {
        {0.0f, true, {0.375f, 0.25f, 0.125f, 0.0f}, true},
        {0.2f, true, {0.425f, 0.35f, 0.275f, 0.2f}, true},
        {0.2f, false, {0.425f, 0.35f, 0.275f, 0.2f}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << c.end << " pause " << c.pause);
        // Undoes the case before, which may have left the music paused and at volume 0. The volume
        // is raised before resuming because volume 0 pauses by itself, and both come before the
        // fade is built, since a fade takes its start volume at construction.
        sm()->setMusicVolume(0.5f);
        sm()->resumeMusic();
        ASSERT_FALSE(sm()->isMusicPaused());
        Action_FadeMusic fade(c.end, 1.0f, c.pause);
        for (size_t i = 0; i < c.volumes.size(); ++i) {
            // Each step is a quarter of the one second fade. From 0.5 to 0.2 the volume drops by
            // 0.075 a step: 0.425, 0.35, 0.275, 0.2. Four times 0.25 is exactly 1 in floating
            // point, so the fade finishes at the fourth step and not one later.
            bool const finished = fade.performExecute(0.25f);
            EXPECT_NEAR(c.volumes[i], sm()->getMusicVolume(), 1e-6f) << "step " << i;
            EXPECT_EQ(i + 1 == c.volumes.size(), finished) << "step " << i;
            if (!finished) {
                EXPECT_FALSE(sm()->isMusicPaused()) << "step " << i;
            }
        }
        EXPECT_EQ(c.pausedAtEnd, sm()->isMusicPaused());
    }
}

// The fade keeps the 0.8 it found when built, and the later change to 0.2 does not count. Half of
// the way from 0.8 to 0 is 0.4; starting from 0.2 it would be 0.1.
TEST_F(FadeTest, MusicFadeStartsFromTheVolumeAtConstruction) {
    sm()->setMusicVolume(0.8f);
    Action_FadeMusic fade(0.0f, 1.0f, false);
    sm()->setMusicVolume(0.2f);
    EXPECT_FLOAT_EQ(0.8f, fade.getStartVolume());
    fade.performExecute(0.5f);
    EXPECT_FLOAT_EQ(0.4f, sm()->getMusicVolume());
    // A fade of no duration ends at its first step.
    Action_FadeMusic instant(0.3f, 0.0f, false);
    // Both the step and the duration are 0, so progress cannot simply be elapsed time over
    // duration; the action must go straight to its end volume.
    EXPECT_TRUE(instant.performExecute(0.0f));
    EXPECT_FLOAT_EQ(0.3f, sm()->getMusicVolume());
}

TEST_F(FadeTest, MusicSwitchedOffDuringAFadeStaysSilent) {
    sm()->setMusicVolume(0.0f);
    Action_FadeMusic fade(1.0f, 1.0f, false);
    EXPECT_FALSE(fade.performExecute(0.25f));
    EXPECT_FLOAT_EQ(0.25f, sm()->getMusicVolume());
    // The player's music switch, as the settings and the pause menu work it.
    Tumbel::GameSettings::musicOn = false;
    sm()->setMusicVolume(0.0f);
    // With the switch on, this step would set 0.5. Instead the fade ends early and leaves the
    // volume at 0, so it cannot bring back music the player has turned off.
    EXPECT_TRUE(fade.performExecute(0.25f));
    EXPECT_FLOAT_EQ(0.0f, sm()->getMusicVolume());
    Tumbel::GameSettings::musicOn = true;
}

TEST_F(FadeTest, SoundEffectFadeEasesItsOwnVolumeAndPausesTheSoundAtTheEnd) {
    // The sound is 1000 zeroed bytes, enough for an instance that can be played and paused.
    SharedPtr<Vostrel::SoundEffectInstance> sound(new Vostrel::SoundEffectInstance(
        SharedPtr<Vostrel::SoundResource>(new Vostrel::SoundResource(new char[1000](), 1000, true)),
        Vostrel::SoundEffectInstance::CGT_Sound, 1.0f, std::string(), false));
    sound->play(1.0f);
    ASSERT_EQ(Vostrel::SoundEffectInstance::ES_Playing, sound->getState());

    Action_FadeSoundEffect in(sound, 0.6f, 0.5f, false);
    EXPECT_FALSE(in.performExecute(0.25f));
    // Halfway the volume is 0.3, the middle between 0 and 0.6. The fade therefore does not begin
    // at the 1.0 the sound was played with, which would put the middle at 0.8.
    EXPECT_FLOAT_EQ(0.3f, in.getVolume());
    EXPECT_TRUE(in.performExecute(0.5f)); // elapsed held at the duration
    EXPECT_FLOAT_EQ(0.6f, in.getVolume());
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Playing, sound->getState());

    // The same duration with the pause flag set: the sound must go on playing at the halfway step
    // and pause in the step that finishes the fade.
    Action_FadeSoundEffect out(sound, 0.0f, 0.5f, true);
    EXPECT_FALSE(out.performExecute(0.25f));
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Playing, sound->getState());
    EXPECT_TRUE(out.performExecute(0.25f));
    EXPECT_EQ(Vostrel::SoundEffectInstance::ES_Paused, sound->getState());

    // Without a sound there is nothing to pause: the fade still finishes.
    Action_FadeSoundEffect soundless(SharedPtr<Vostrel::SoundEffectInstance>(), 0.0f, 0.5f, true);
    EXPECT_TRUE(soundless.performExecute(1.0f));
}

// ---- waits ----

// Counts the stop messages that reach it (registered after the action under test).
struct LaterReceiver : Vostrel::MessageReceiver {
    // Listens to the same message class that broadcast sends in. As messageRx returns false, this
    // receiver does not consume anything, so a broadcast that returns true was taken by the action
    // under test.
    LaterReceiver() : Vostrel::MessageReceiver(Vostrel::MC_Game) {}
    bool messageRx(Vostrel::Message const& message) override {
        seen += message.mID == Vostrel::MID_NotifyMovieStopped ? 1 : 0;
        return false;
    }
    int seen = 0;
};

// Returns true when a receiver consumed the message and false when it went past them.
bool broadcast(int id) {
    return Vostrel::BroadcastManager::getInstancePtr()->messageTx(Vostrel::Message(Vostrel::MC_Game, id));
}

TEST(MovieWaitTest, AStopBeforeTheFirstStepIsMissedAndOneAfterItEndsTheWait) {
    // Built before the later receiver on purpose: whether a message gets through to that one shows
    // whether the wait took it.
    Action_WaitForMovieToComplete wait;
    LaterReceiver later;
    EXPECT_FALSE(broadcast(Vostrel::MID_NotifyMovieStopped));
    EXPECT_EQ(1, later.seen);
    // The first step is where the wait begins to listen. The stop sent before it went by
    // uncounted, so this step and the next still report unfinished.
    EXPECT_FALSE(wait.performExecute(0.1f));
    EXPECT_FALSE(wait.performExecute(0.1f));

    EXPECT_FALSE(broadcast(Vostrel::MID_NotifyMovieStopped + 1)); // another message: not taken
    EXPECT_TRUE(broadcast(Vostrel::MID_NotifyMovieStopped));
    EXPECT_EQ(1, later.seen); // consumed
    EXPECT_TRUE(wait.performExecute(0.1f));
}

// The query captures the flag by reference and is asked again at each step, so the change is seen
// without a message. In the last check the query is default-constructed, and the wait treats that
// as not loaded yet.
TEST(WorldLoadWaitTest, FollowsTheFinishedLoadingQuery) {
    bool loaded = false;
    Action_WaitForWorldLoad wait([&loaded] { return loaded; });
    EXPECT_FALSE(wait.performExecute(0.1f));
    loaded = true;
    EXPECT_TRUE(wait.performExecute(0.1f));
    EXPECT_FALSE(Action_WaitForWorldLoad(Action_WaitForWorldLoad::FinishedLoadingQuery()).performExecute(0.1f));
}

// ---- sprite animations ----

// A sprite with one textureless frame in two animations of 0.5 s: "BLINK" plays once,
// "IDLE" loops.
std::unique_ptr<Sprite> makeSprite() {
    std::unique_ptr<Sprite> sprite(new Sprite("star", Vector2(0, 0), 0.0f, Vector2(1, 1), 0));
    for (char const* name : {"IDLE", "BLINK"}) {
        SharedPtr<SpriteAnimation> animation(
            new SpriteAnimation(name, SharedPtr<Vostrel::Texture>(), Vector2(), Vector2(), Vector2(1, 1)));
        animation->mDuration = 0.5f;
        animation->mPlaybackMode = std::string(name) == "BLINK" ? Vostrel::APM_ONCE : Vostrel::APM_LOOP;
        sprite->addAnimation(animation);
    }
    return sprite;
}

TEST(SpriteAnimationActionTest, PlayAndWaitEndsOneStepAfterTheAnimationStops) {
    std::unique_ptr<Sprite> sprite = makeSprite();
    sprite->playAnimation("IDLE");
    Vostrel::ActionTimeline timeline(1);
    auto* action = new Action_PlaySpriteAnimAndWaitForState(sprite.get(), "BLINK", AET_STOPPED);
    timeline.addActionToTrack(0, action);

    // The timeline's step starts the animation but does not advance it; time passes for the sprite
    // in its own update calls. BLINK lasts 0.5 s, so it is still running after the first 0.3 and
    // over after the second.
    timeline.performExecute(0.1f); // starts BLINK
    ASSERT_EQ("BLINK", sprite->getCurrentAnimation()->getName());
    EXPECT_EQ(1, timeline.getActionUnitsForTrack(0));
    sprite->update(0.3f);
    timeline.performExecute(0.1f);
    EXPECT_EQ(1, timeline.getActionUnitsForTrack(0));
    sprite->update(0.3f); // reaches the end: AET_STOPPED
    // The stop event has arrived inside the sprite's update, yet the action stays on its track
    // until the timeline steps again and asks it.
    EXPECT_EQ(1, timeline.getActionUnitsForTrack(0));
    timeline.performExecute(0.1f);
    EXPECT_EQ(0, timeline.getActionUnitsForTrack(0));
    // The released wait left no callback behind on the sprite.
    sprite->playAnimation("BLINK");
    // Runs BLINK to its end once more, now that the action is gone; a callback still pointing at
    // it would be called here.
    sprite->update(1.0f);
}

TEST(SpriteAnimationActionTest, WaitTakesOnlyTheAwaitedEventOfTheAwaitedName) {
    std::unique_ptr<Sprite> sprite = makeSprite();
    Action_WaitForSpriteAnimState wait(AET_STOPPED, "BLINK");
    sprite->setEventCallback(wait.getCallback());
    // Asking again must hand out the same callback, not a new one.
    EXPECT_EQ(wait.getCallback(), wait.getCallback());
    // IDLE normally loops and would not stop, so it is played once here to get a stop event under
    // the wrong name.
    sprite->playAnimation("IDLE", 0.0f, Vostrel::APM_ONCE, 0);
    sprite->update(1.0f); // IDLE stopped: another name
    sprite->playAnimation("BLINK"); // AET_BEGAN of the right name
    EXPECT_FALSE(wait.performExecute(0.1f));
    sprite->update(1.0f); // before the next step: still counts
    EXPECT_TRUE(wait.performExecute(0.1f));

    // A name the sprite lacks: the play finishes, its wait never does.
    Action_PlaySpriteAnimAndWaitForState missing(sprite.get(), "GONE", AET_STOPPED);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(missing.performExecute(0.5f));
        sprite->update(0.5f);
    }
}

TEST(SpriteAnimationActionTest, AWaitGoneBeforeItsSpriteLeavesAHarmlessCallback) {
    std::unique_ptr<Sprite> sprite = makeSprite();
    {
        Action_WaitForSpriteAnimState wait(AET_STOPPED, "BLINK");
        // The sprite keeps its reference to the callback after the wait is destroyed, so the wait
        // has to disarm it on the way out. Playing BLINK to its end then sends both a start and a
        // stop event through it.
        sprite->setEventCallback(wait.getCallback());
    }
    sprite->playAnimation("BLINK");
    sprite->update(1.0f); // calls the disarmed callback (ASan watches)
    SUCCEED();
}

// ---- sprite moves ----

TEST(SpriteMoveActionTest, ScaleRotateAndTranslateFromTheirFirstStep) {
    struct Case {
        bool eased;
        float dt;
        float expected;
    };
    // The scale goes from 1 to 2 in one second. Eased progress is (1 - cos(pi * t)) / 2: at 0.5
    // that is 0.5, the same as linear, so the case at 0.25 is the one that tells them apart, with
    // 0.1464 against 0.25.
    for (Case const& c : std::vector<Case>{{true, 0.5f, 1.5f}, {true, 0.25f, 1.1464466f}, {false, 0.25f, 1.25f}}) {
        SCOPED_TRACE(testing::Message() << "eased " << c.eased << " dt " << c.dt);
        std::unique_ptr<Sprite> sprite = makeSprite();
        Action_ScaleSprite scale(sprite.get(), Vector2(2, 2), 1.0f, c.eased);
        EXPECT_FALSE(scale.performExecute(c.dt));
        EXPECT_NEAR(c.expected, sprite->getLocalScale2D().x, 1e-5f);
        EXPECT_NEAR(c.expected, sprite->getLocalScale2D().y, 1e-5f);
        // Far past the duration, the scale must stop exactly on its target and not overshoot.
        EXPECT_TRUE(scale.performExecute(5.0f));
        EXPECT_EQ(Vector2(2, 2), sprite->getLocalScale2D());
    }

    std::unique_ptr<Sprite> sprite = makeSprite();
    sprite->setLocalAngleZ(1.0f);
    sprite->setLocalPosition2D(Vector2(2, 4));
    Action_RotateSprite rotate(sprite.get(), 3.0f, 2.0f);
    Action_TranslateSprite move(sprite.get(), Vector2(4, 0), 2.0f);
    sprite->setLocalAngleZ(2.0f); // the move starts where the sprite is at its first step
    EXPECT_FALSE(rotate.performExecute(1.0f));
    // Halfway from 2 to 3. Had the action kept the angle of 1 from its construction, this would be
    // 2. The music fade does the opposite and keeps its value from construction.
    EXPECT_FLOAT_EQ(2.5f, sprite->getLocalAngleZ());
    EXPECT_FALSE(move.performExecute(0.5f));
    // Half a second of two is a quarter of the way from (2, 4) to (4, 0): x gains 0.5 and y loses
    // 1.
    EXPECT_EQ(Vector2(2.5f, 3.0f), sprite->getLocalPosition2D());
    EXPECT_TRUE(rotate.performExecute(1.0f));
    EXPECT_FLOAT_EQ(3.0f, sprite->getLocalAngleZ());
    EXPECT_TRUE(move.performExecute(3.0f));
    EXPECT_EQ(Vector2(4, 0), sprite->getLocalPosition2D());
}

// ---- widget animations ----

// The skeleton tests' rig: "Wave" 0.5 s, "Jump" 0.5 s.
char const* const kWidgetDescription = R"(<AnimationList aniFiles="/Tumbel/Animations/rig.ani">
  <Scenes><Scene name="Menu"/></Scenes>
  <Groups><Group name="Idle"><NextAnimationGroup name="Idle" crossFade="0"/></Group></Groups>
  <Animations>
    <Animation name="Breathe" armatureName="walk"><Groups><Group name="Idle"/></Groups></Animation>
    <Animation name="Wave" armatureName="wave"/>
    <Animation name="Jump" armatureName="jump"/>
  </Animations>
</AnimationList>)";

// Loads the rig into a widget that idles in the group "Idle". The folder is declared before the
// widget, so it is set up first and destroyed last, after the widget that was loaded from it.
class WidgetActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be written before loadSkeletonActor, which is given its path.
        TestSupport::writeFile("Tumbel/Animations/widget.xml", kWidgetDescription);
        widget.reset(new Vostrel::Widget_Animation(7, Vector2(640, 360), Vector2(200, 200)));
        widget->setIdleAnimationOrGroup("Idle");
        widget->loadSkeletonActor("/Tumbel/Skeletons/rig.skeleton", "/Tumbel/Animations/widget.xml", "Menu", "",
                                  "");
        ASSERT_TRUE(widget->getActor().isLoaded());
    }
    // Advances the widget in steps of 0.05 s. The sum of the steps is rounded, so run(0.3f) may
    // take six or seven of them; the tests keep clear of the 0.5 s animation ends by more than
    // that one step.
    void run(float seconds) {
        Vostrel::Widget::WidgetActionRet record;
        for (float t = 0.0f; t < seconds; t += 0.05f) {
            widget->update(0.05f, record);
        }
    }
    std::string current() { return widget->getActor().getCurrentAnimationName(); }

    SkeletonTestSupport::RigFolder folder;
    std::unique_ptr<Vostrel::Widget_Animation> widget;
};

TEST_F(WidgetActionTest, AWaitOnALoopingAnimationEndsAfterTheFirstPass) {
    Action_PlayAnimationOnWidgetAndWaitForCompletion wait(*widget, "Wave", Vostrel::APM_LOOP, 5);
    // Steps of zero seconds throughout: the wait ends through the widget's report of completion,
    // not through time of its own.
    EXPECT_FALSE(wait.performExecute(0.0f));
    EXPECT_EQ("Wave", current());
    run(0.3f);
    EXPECT_FALSE(wait.performExecute(0.0f));
    // Between 0.6 and 0.7 s have passed in all, which is beyond the first pass of 0.5 s and short
    // of a second.
    run(0.3f);
    EXPECT_TRUE(wait.performExecute(0.0f));
    EXPECT_EQ("Wave", current()); // still looping
}

TEST_F(WidgetActionTest, UnknownNamesFinishAtOnceAndThePlainPlayFinishesInItsStep) {
    Action_PlayAnimationOnWidgetAndWaitForCompletion unknown(*widget, "Nope", Vostrel::APM_ONCE, 0);
    // A name the widget lacks will not produce a completion, so the wait finishes at once instead
    // of blocking its timeline.
    EXPECT_TRUE(unknown.performExecute(0.0f));

    Action_PlayAnimationOnWidget play(*widget, "Jump", Vostrel::APM_ONCE, 0, false);
    // Finished in the very step that starts the animation; "Jump" has only just become current.
    EXPECT_TRUE(play.performExecute(0.0f));
    EXPECT_EQ("Jump", current());
    EXPECT_TRUE(Action_PlayAnimationOnWidget(*widget, "Nope", Vostrel::APM_ONCE, 0, false).performExecute(0.0f));
}

TEST_F(WidgetActionTest, AWaitClearedBeforeTheEndLeavesAHarmlessCallback) {
    {
        // The one step starts "Jump" and leaves the widget with the wait's callback; the wait is
        // then destroyed at the end of the block, well before the animation is over.
        Action_PlayAnimationOnWidgetAndWaitForCompletion wait(*widget, "Jump", Vostrel::APM_ONCE, 0);
        EXPECT_FALSE(wait.performExecute(0.0f));
    }
    run(1.0f); // the widget reports the end to the disarmed callback (ASan watches)
    SUCCEED();
}

} // namespace
