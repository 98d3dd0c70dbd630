// The level's sounds: requested when the world is made, kept by group as they arrive.
#include "game/world/World.h"

#include "Vostrel/sound/SoundManager.h"

namespace Tumbel {

using Vostrel::SoundManager;

void World::_requestLevelSounds() {
    // Without a sound manager (tools, tests) the world simply has no sounds.
    if (!SoundManager::hasInstance()) {
        return;
    }
    SoundManager* sounds = SoundManager::getInstancePtr();
    auto other = Vostrel::CreateMemberCallbackPtr(*this, &World::_gotOtherSE);
    sounds->newSoundFromGroup(1, other, Vostrel::PropertyList());
    sounds->newSoundFromGroup(71, Vostrel::CreateMemberCallbackPtr(*this, &World::_gotSpoutSE), Vostrel::PropertyList());
    mSpoutSoundTimers.push_back(0.0f);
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
    switch (loaded->mGroup) {
    case 1:
        mDigSound = loaded->mInstance;
        break;
    case 113:
        mSwitchSound = loaded->mInstance;
        break;
    case 605:
        mRainSound = loaded->mInstance;
        break;
    case 52:
        mAcidLoopSound = loaded->mInstance;
        break;
    default:
        break;
    }
}

void World::_gotSpoutSE(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (loaded) {
        mSpoutSounds.push_back(loaded->mInstance);
    }
}

void World::_gotPlantSound(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (!loaded) {
        return;
    }
    if (loaded->mGroup == 121) {
        mPlantGrowSound = loaded->mInstance;
    } else if (loaded->mGroup == 122) {
        mPlantShrinkSound = loaded->mInstance;
    }
}

void World::_gotIOSE(void* parameters) {
    auto* loaded = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(parameters);
    if (loaded && loaded->mGroup == 110) {
        mObjectMoveSound = loaded->mInstance;
    }
}

} // namespace Tumbel
