// The rules that keep the level's held sounds going: the shared object sounds, the spout
// sound that follows pouring, and stopping everything when play stops. The world asks the
// sound manager for its sounds when it is made; the channels are the fake platform's.
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <memory>

using namespace Tumbel;
using Vostrel::SoundEffectInstance;

namespace {

// Drives the world's looping sounds by hand: a test sets a timer or a state map, calls one of the
// world's update methods, then reads the state of the sound instance. SetUp writes this list and
// one WAV for each entry before it starts the sound manager, and makes the world last, so that its
// sound pointers are filled. Later steps in a test build on the sound state left by earlier ones,
// so their order matters.
char const* const kList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="1" loop="true"><Sound filename="/Tumbel/Audio/dig.wav"/></Group>
  <Group id="52" loop="true"><Sound filename="/Tumbel/Audio/acid.wav"/></Group>
  <Group id="71" loop="true"><Sound filename="/Tumbel/Audio/spout.wav"/></Group>
  <Group id="110" loop="true"><Sound filename="/Tumbel/Audio/move.wav"/></Group>
  <Group id="113" loop="true"><Sound filename="/Tumbel/Audio/switch.wav"/></Group>
  <Group id="121" loop="true"><Sound filename="/Tumbel/Audio/grow.wav"/></Group>
  <Group id="122" loop="true"><Sound filename="/Tumbel/Audio/shrink.wav"/></Group>
  <Group id="605" loop="true"><Sound filename="/Tumbel/Audio/rain.wav"/></Group>
</SoundList>
)";

float const kStep = 1.0f / 60.0f;

class WorldLevelSoundsTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", kList);
        for (char const* name : {"dig", "acid", "spout", "move", "switch", "grow", "shrink", "rain"}) {
            SoundTest::writeFile(std::string("Tumbel/Audio/") + name + ".wav", SoundTest::makeWav(16000, 16000));
        }
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        // The world may only be made after init has succeeded. The asserts below then check the
        // pointers that the tests dereference without a check of their own.
        world.reset(new World(0.8f, 80));
        ASSERT_TRUE(world->mDigSound && world->mSounds.mRainSound && world->mSounds.mAcidLoopSound &&
                    world->mSounds.mSwitchSound);
        ASSERT_TRUE(world->mSounds.mPlantGrowSound && world->mSounds.mPlantShrinkSound &&
                    world->mSounds.mObjectMoveSound);
        // Exactly one spout sound is expected, which is why the tests use index 0 for both the
        // sound and its timer.
        ASSERT_EQ(1u, world->mSounds.mSpoutSounds.size());
        // These settings are static and outlive a test, so they are set here and put back in
        // TearDown.
        GameSettings::mIsSandbox = false;
        GameSettings::soundOn = true;
    }
    void TearDown() override {
        // The world goes first, while the hooks and the sound manager it was using are still
        // there.
        world.reset();
        // The hooks are static too. Left in place, winLevel's answers would make every portal full
        // in later tests.
        GameState::hooks() = GameStateHooks();
        GameSettings::mIsSandbox = false;
        GameSettings::soundOn = true;
        FakeSoundTest::TearDown();
    }

    // The goal state reports the level won: one full portal with water in play.
    void winLevel() {
        // The hooks must be in place before the goal state's init and update, since update gets
        // its answers from them. They ignore the portal and simulation pointers they are handed,
        // so an int's address can pass for a portal. The count hook answers 10 for whatever fluid
        // it is asked about.
        world->_createGrids(20, 20);
        world->mFluidSim = new FluidSimulation(16, world->mFluidBounds, world->mWorldBounds, world.get());
        GameStateHooks& h = GameState::hooks();
        h.portalFull = [](Portal*) { return true; };
        h.portalAcceptableFluids = [](Portal*) { return std::set<TumbelConstants::FluidType>{TumbelConstants::FLUID_WATER}; };
        h.fluidSimulation = [](World* w) { return w->mFluidSim; };
        h.fluidParticleCount = [](FluidSimulation*, int) { return 10; };
        world->mGameState->init(GameState::PRESET_BRAMP, {reinterpret_cast<Portal*>(&portal)}, {});
        world->mGameState->update(kStep);
        ASSERT_TRUE(world->mGameState->isGameWon());
    }

    SoundEffectInstance& spout() { return *world->mSounds.mSpoutSounds[0]; }

    std::unique_ptr<World> world;
    // Only its address is used, as a portal's identity. It must never be dereferenced as a Portal.
    int portal = 0;
};

} // namespace

TEST_F(WorldLevelSoundsTest, TwoPlantsShareOneGrowSoundThatPausesOnlyWhenNeitherGrows) {
    using S = SoundEffectInstance;
    SoundEffectInstance& grow = *world->mSounds.mPlantGrowSound;
    // Each row gives the states of plants 1 and 2 and the state the shared sound must end in. The
    // rows depend on each other: the fourth expects paused rather than stopped only because the
    // third left the sound playing.
    struct Step {
        S::EffectState first, second;
        S::EffectState expected;
    } const steps[] = {
        {S::ES_Stopped, S::ES_Stopped, S::ES_Stopped}, // nothing grows: nothing starts
        {S::ES_Playing, S::ES_Playing, S::ES_Playing}, // two plants, one sound
        {S::ES_Stopped, S::ES_Playing, S::ES_Playing}, // the other still grows
        {S::ES_Stopped, S::ES_Paused, S::ES_Paused},   // neither: paused
        {S::ES_Playing, S::ES_Stopped, S::ES_Playing}, // resumed, not restarted
    };
    for (Step const& step : steps) {
        world->mSounds.mGrowSoundStates[1] = step.first;
        world->mSounds.mGrowSoundStates[2] = step.second;
        world->_checkGrowSoundEffect();
        EXPECT_EQ(step.expected, grow.getState()) << step.first << "," << step.second;
    }
    // Over all five rows only the second hands a buffer to the platform. The resume in the fifth
    // must not add another.
    EXPECT_EQ(1, countCalls("TVKIT_MEDIA_PlayBuffer"));
    // Identity 0 is no object; the shrink sound is a sound of its own.
    world->mSounds.mShrinkSoundStates[0] = S::ES_Playing;
    world->_checkShrinkSoundEffect();
    EXPECT_EQ(S::ES_Stopped, world->mSounds.mPlantShrinkSound->getState());
    // Forward and backward share the move sound.
    world->mSounds.mBackwardSoundStates[3] = S::ES_Playing;
    // The backward check runs first and starts the shared sound for object 3. The forward check
    // then finds no object moving forward and pauses it, so the later call decides the state.
    world->_checkBackwardSoundEffect();
    world->_checkForwardSoundEffect();
    EXPECT_EQ(S::ES_Paused, world->mSounds.mObjectMoveSound->getState());
}

TEST_F(WorldLevelSoundsTest, TheSpoutSoundFollowsPouringAndPausesAThirdOfASecondAfterTheLast) {
    for (int i = 0; i < 30; ++i) {
        // Refilling the timer before each update keeps it from running out, however long the
        // pouring lasts.
        world->mSounds.mSpoutSoundTimers[0] = World::SPOUT_PLAY_LENGTH; // a pour every step
        world->_updateSpoutSounds(kStep);
        EXPECT_EQ(SoundEffectInstance::ES_Playing, spout().getState()) << i;
    }
    int steps = 0;
    // The limit of 60 steps ends the loop with a failure below, instead of a hang, if the sound
    // never pauses.
    while (spout().getState() == SoundEffectInstance::ES_Playing && steps < 60) {
        world->_updateSpoutSounds(kStep);
        ++steps;
    }
    // A third of a second at 60 steps a second is about 20 steps. One step of slack covers
    // rounding as the timer is counted down.
    EXPECT_NEAR(World::SPOUT_PLAY_LENGTH / kStep, float(steps), 1.0f);
    EXPECT_EQ(SoundEffectInstance::ES_Paused, spout().getState());
    EXPECT_EQ(1, countCalls("TVKIT_MEDIA_PlayBuffer"));
}

TEST_F(WorldLevelSoundsTest, AWonLevelResumesAPausedSpoutButStartsAStoppedOneOnlyInTheSandbox) {
    winLevel();
    // Filled once for the whole test: the four updates below use at most 4/60 of a second, so time
    // is left on it throughout.
    world->mSounds.mSpoutSoundTimers[0] = World::SPOUT_PLAY_LENGTH;
    world->_updateSpoutSounds(kStep);
    EXPECT_EQ(SoundEffectInstance::ES_Stopped, spout().getState());

    GameSettings::mIsSandbox = true;
    world->_updateSpoutSounds(kStep);
    EXPECT_EQ(SoundEffectInstance::ES_Playing, spout().getState());
    spout().pause();
    GameSettings::mIsSandbox = false;

    // With sound switched off the paused spout has to stay paused, although its timer still has
    // time left.
    GameSettings::soundOn = false;
    world->_updateSpoutSounds(kStep);
    EXPECT_EQ(SoundEffectInstance::ES_Paused, spout().getState());
    GameSettings::soundOn = true;
    // The sandbox is off again here, so this resume rests on the sound being paused rather than
    // stopped.
    world->_updateSpoutSounds(kStep);
    EXPECT_EQ(SoundEffectInstance::ES_Playing, spout().getState());
}

TEST_F(WorldLevelSoundsTest, StoppingPausesWhatCanResumeAndStopsTheRest) {
    for (auto const* sound :
         {&world->mSounds.mRainSound, &world->mDigSound, &world->mSounds.mAcidLoopSound,
          &world->mSounds.mSwitchSound, &world->mSounds.mPlantGrowSound, &world->mSounds.mObjectMoveSound}) {
        (*sound)->play(1.0f);
    }
    // The spout is started through its timer instead of play, so that stopSounds has both a
    // running timer and a playing sound to deal with.
    world->mSounds.mSpoutSoundTimers[0] = World::SPOUT_PLAY_LENGTH;
    world->_updateSpoutSounds(kStep);
    ASSERT_EQ(SoundEffectInstance::ES_Playing, spout().getState());

    world->stopSounds();
    EXPECT_EQ(SoundEffectInstance::ES_Paused, spout().getState());
    EXPECT_EQ(0.0f, world->mSounds.mSpoutSoundTimers[0]);
    for (auto const* sound : {&world->mSounds.mRainSound, &world->mDigSound, &world->mSounds.mAcidLoopSound,
                              &world->mSounds.mSwitchSound}) {
        EXPECT_EQ(SoundEffectInstance::ES_Stopped, (*sound)->getState());
    }
    EXPECT_EQ(SoundEffectInstance::ES_Paused, world->mSounds.mPlantGrowSound->getState());
    EXPECT_EQ(SoundEffectInstance::ES_Paused, world->mSounds.mObjectMoveSound->getState());

    // Once the level is won, the spout sound stops for good.
    winLevel();
    // The spout is still paused from the first call, so this shows that a won level turns even a
    // paused spout sound into a stopped one.
    world->stopSounds();
    EXPECT_EQ(SoundEffectInstance::ES_Stopped, spout().getState());
}
