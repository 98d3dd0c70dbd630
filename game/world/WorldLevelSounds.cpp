// The level's sounds: requested when the world is made, kept by group as they arrive, and
// the rules that start, pause and stop the held ones as play goes on.
#include "game/world/World.h"

#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/settings/GameSettings.h"
#include "game/world/GameState.h"

namespace Tumbel {

using Vostrel::SoundManager;

// Requests the level's sounds by group number, stores each instance when its callback delivers it,
// and then starts, pauses and stops the stored ones. Because a sound may not have arrived yet, the
// code that plays or pauses one checks its pointer first. postUpdate runs the four object sound
// checks once a frame, which read the state maps, while _updateSpoutSounds runs every physics step
// and follows countdown timers. Spout sounds and their timers are two lists matched by index.
// stopSounds silences the held sounds and clears those timers.
void World::_requestLevelSounds() {
    // Without a sound manager (tools, tests) the world simply has no sounds.
    if (!SoundManager::hasInstance()) {
        return;
    }
    SoundManager* sounds = SoundManager::getInstancePtr();
    auto other = Vostrel::CreateMemberCallbackPtr(*this, &World::_gotOtherSE);
    sounds->newSoundFromGroup(1, other, Vostrel::PropertyList());
    sounds->newSoundFromGroup(71, Vostrel::CreateMemberCallbackPtr(*this, &World::_gotSpoutSE), Vostrel::PropertyList());
    // One timer is added for each spout sound requested, so the index in mSpoutSoundTimers matches
    // the index in mSpoutSounds once it has loaded. Another spout request needs another timer, or
    // its sound would not be updated.
    mSounds.mSpoutSoundTimers.push_back(0.0f);
    for (int group : {113, 605, 52}) {
        sounds->newSoundFromGroup(group, other, Vostrel::PropertyList());
    }
    auto plant = Vostrel::CreateMemberCallbackPtr(*this, &World::_gotPlantSound);
    sounds->newSoundFromGroup(121, plant, Vostrel::PropertyList());
    sounds->newSoundFromGroup(122, plant, Vostrel::PropertyList());
    sounds->newSoundFromGroup(110, Vostrel::CreateMemberCallbackPtr(*this, &World::_gotIOSE), Vostrel::PropertyList());
}

void World::_gotOtherSE(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (!loaded) {
        return;
    }
    // Four requests share this callback, so the group number decides which member takes the
    // instance. A group added to the requests needs its own case here, otherwise its instance is
    // dropped.
    switch (loaded->mGroup) {
    case 1:
        mDigSound = loaded->mInstance;
        break;
    case 113:
        mSounds.mSwitchSound = loaded->mInstance;
        break;
    case 605:
        mSounds.mRainSound = loaded->mInstance;
        break;
    case 52:
        mSounds.mAcidLoopSound = loaded->mInstance;
        break;
    default:
        break;
    }
}

void World::_gotSpoutSE(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (loaded) {
        mSounds.mSpoutSounds.push_back(loaded->mInstance);
    }
}

void World::_gotPlantSound(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (!loaded) {
        return;
    }
    if (loaded->mGroup == 121) {
        mSounds.mPlantGrowSound = loaded->mInstance;
    } else if (loaded->mGroup == 122) {
        mSounds.mPlantShrinkSound = loaded->mInstance;
    }
}

void World::_gotIOSE(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (loaded && loaded->mGroup == 110) {
        mSounds.mObjectMoveSound = loaded->mInstance;
    }
}

namespace {

// The first object (identity above 0) that reports its sound playing keeps the shared
// sound going; when none does, the sound pauses. Nothing happens before it has loaded.
void checkObjectSound(std::map<int, Vostrel::SoundEffectInstance::EffectState> const& states,
                      Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const& sound) {
    using Vostrel::SoundEffectInstance;
    if (!sound) {
        return;
    }
    for (auto const& entry : states) {
        // The map is walked in ascending key order, and entries with a key of 0 or less are
        // ignored even if they report playing.
        if (entry.first > 0 && entry.second == SoundEffectInstance::ES_Playing) {
            // A stopped sound has to be started again with play, while a paused one continues
            // through resume.
            if (sound->getState() == SoundEffectInstance::ES_Stopped) {
                sound->play(1.0f);
            } else {
                sound->resume();
            }
            return;
        }
    }
    // Reached only when no object reports playing, since the loop returns otherwise. A sound
    // already stopped or paused is left as it is.
    if (sound->getState() == SoundEffectInstance::ES_Playing) {
        sound->pause();
    }
}

void pauseIfPlaying(Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const& sound) {
    if (sound && sound->getState() == Vostrel::SoundEffectInstance::ES_Playing) {
        sound->pause();
    }
}

} // namespace

// Plays a sound without keeping its instance, so stopSounds holds nothing with which to end it.
void World::playOneShot(int group) {
    if (SoundManager::hasInstance()) {
        SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
    }
}

// Growing and shrinking have their own state maps and their own sounds, so pausing one leaves the
// other running.
void World::_checkGrowSoundEffect() {
    checkObjectSound(mSounds.mGrowSoundStates, mSounds.mPlantGrowSound);
}

void World::_checkShrinkSoundEffect() {
    checkObjectSound(mSounds.mShrinkSoundStates, mSounds.mPlantShrinkSound);
}

void World::_checkBackwardSoundEffect() {
    checkObjectSound(mSounds.mBackwardSoundStates, mSounds.mObjectMoveSound);
}

void World::_checkForwardSoundEffect() {
    checkObjectSound(mSounds.mForwardSoundStates, mSounds.mObjectMoveSound);
}

void World::_updateSpoutSounds(float step) {
    using Vostrel::SoundEffectInstance;
    for (size_t i = 0; i < mSounds.mSpoutSoundTimers.size(); ++i) {
        // A timer without its sound (not loaded yet) only counts down.
        Vostrel::SharedPtr<SoundEffectInstance> sound =
            i < mSounds.mSpoutSounds.size() ? mSounds.mSpoutSounds[i] : nullptr;
        float& timer = mSounds.mSpoutSoundTimers[i];
        // A spout is heard while its timer is above zero. From 0.05 with steps of 0.02 the timer
        // goes to 0.03, 0.01 and -0.01, and the third step pauses the sound.
        if (timer > 0.0f) {
            timer -= step;
            if (sound) {
                if (timer <= 0.0f) {
                    pauseIfPlaying(sound);
                } else if (sound->getState() == SoundEffectInstance::ES_Stopped) {
                    // After the level is won or lost a stopped spout sound is not started again,
                    // except in sandbox mode.
                    bool const over = mGameState && (mGameState->isGameOver() || mGameState->isGameWon());
                    if (!over || GameSettings::mIsSandbox) {
                        sound->play(1.0f);
                    }
                } else if (sound->getState() == SoundEffectInstance::ES_Paused && GameSettings::soundOn) {
                    sound->resume();
                }
            }
        }
        // Also covers timers that were at zero before this step, so a sound left playing without
        // time on its timer is paused.
        if (timer <= 0.0f) {
            pauseIfPlaying(sound);
        }
    }
}

void World::stopSounds() {
    for (Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const* sound :
         {&mSounds.mRainSound, &mDigSound, &mSounds.mAcidLoopSound}) {
        if (*sound) {
            (*sound)->stop();
        }
    }
    bool const over = mGameState && (mGameState->isGameOver() || mGameState->isGameWon());
    // With the timers at zero, _updateSpoutSounds does not start or resume a spout until its timer
    // is set above zero again.
    for (size_t i = 0; i < mSounds.mSpoutSoundTimers.size(); ++i) {
        mSounds.mSpoutSoundTimers[i] = 0.0f;
    }
    for (Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const& sound : mSounds.mSpoutSounds) {
        if (!sound) {
            continue;
        }
        // At the end of the level the spouts are stopped, because restarting a stopped one goes
        // through the game-over test in _updateSpoutSounds. During play a pause is enough, and
        // they can resume where they were.
        if (over) {
            sound->stop();
        } else {
            sound->pause();
        }
    }
    if (mSounds.mSwitchSound) {
        mSounds.mSwitchSound->stop();
    }
    for (InteractiveObject* object : mObjects) {
        if (object) {
            object->stopSounds();
        }
    }
    // These are paused rather than stopped, so checkObjectSound can resume them when an object
    // next reports its sound playing.
    for (Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const* sound :
         {&mSounds.mPlantGrowSound, &mSounds.mPlantShrinkSound, &mSounds.mObjectMoveSound}) {
        if (*sound) {
            (*sound)->pause();
        }
    }
}

} // namespace Tumbel
