// How the world answers its objects' reports: spouts pouring, switches turned on and off,
// star seeds filled, changing mood or dying, and the collectible being found. Each answer
// is a mix of effect particles, sounds, progress counters and a word to the goal state or
// the gameplay screen.
#include "game/world/World.h"

#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/objects/Collectible.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/world/GameState.h"
#include "game/world/WorldEffectSpawn.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Particle;
using Vostrel::Vector2;
using Vostrel::randomRange;
using EffectSpawn::kTexWhiteSmoke;

namespace {

// Effect texture indices.
constexpr int kTexSprayFirst = 38;
constexpr int kTexSprayLast = 46; // the last spray texture (47) is kept for other sprays
constexpr int kTexDeadStar = 51;
constexpr int kTexDeadStarAlt = 52;
constexpr int kTexDeadStarCircle = 53;

// Spout sounds: group 80 + the fluid kind of the poured particle.
constexpr int kSpoutSoundGroupBase = 80;

// Star seed states and their sound groups per storyline.
constexpr int kStarFilled = 4;
constexpr int kStarDead = 5;
constexpr int kDeadStarAltVariant = 2;
// Dead stars over the player's history before the achievement; the counter is its stored progress.
constexpr int kStartledThreshold = 49;
constexpr char const* kStartledAchievement = "ACH_STARTLED";

// filled, dead, mood: the group on the first storyline; the second adds 3; others play none.
void playStarSound(int firstStorylineGroup) {
    if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL) {
        World::playOneShot(firstStorylineGroup);
    } else if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP) {
        World::playOneShot(firstStorylineGroup + 3);
    }
}

} // namespace

void World::_spoutStateChangeCallback(void* parameters) {
    auto const* record = static_cast<Spout::StateChangeParameters const*>(parameters);
    if (!record || mPendingLoads >= 1) {
        return;
    }
    if (record->mEvent == 1) {
        if (record->mSound != -1 && !record->mMuted && !mSounds.mSpoutSoundTimers.empty()) {
            if (mSounds.mSpoutSoundTimers[0] <= 0.0f) {
                World::playOneShot(kSpoutSoundGroupBase + record->mSound);
            }
            // The frame keeps the spout loop going while this runs down.
            mSounds.mSpoutSoundTimers[0] = SPOUT_PLAY_LENGTH;
        }
        if (mEffects.mEffectParticles) {
            EffectSpawn::spawnPuff(*mEffects.mEffectParticles, record->mPosition,
                                   randomRange(kTexSprayFirst, kTexSprayLast));
        }
    }
    if (mGameState) {
        mGameState->_notifySpoutActivity(record->mSpout);
    }
}

void World::_switchStateChangeCallback(void* parameters) {
    auto* record = static_cast<Switch::StateChangeParameters*>(parameters);
    if (!record || !record->mSwitch || record->mSwitch->isBroken()) {
        // Acid has touched it: whatever it does now is no play of the player's.
        return;
    }
    Switch* sw = record->mSwitch;
    if (record->mEvent == 0) {
        if (std::find(mSwitchesAnimating.begin(), mSwitchesAnimating.end(), sw) == mSwitchesAnimating.end()) {
            mSwitchesAnimating.push_back(sw);
        }
        if (sw->getSwitchType() == 0) {
            mEffects.mSwitchAnims[sw] = SwitchAnimInfo();
        }
    } else if (record->mEvent == 1) {
        mSwitchesAnimating.erase(std::remove(mSwitchesAnimating.begin(), mSwitchesAnimating.end(), sw),
                                 mSwitchesAnimating.end());
        if (mSwitchesAnimating.empty() && mSounds.mSwitchSound &&
            mSounds.mSwitchSound->getState() == Vostrel::SoundEffectInstance::ES_Playing) {
            mSounds.mSwitchSound->pause();
        }
    }
    if (mGameState) {
        mGameState->_switchChangeCallback(record);
    }
}

void World::_starSeedStateChangeCallback(void* parameters) {
    auto const* record = static_cast<StarSeed::StateChangeParameters const*>(parameters);
    if (!record) {
        return;
    }
    auto forget = [this](StarSeed* star) {
        mStarSeedsByState.erase(std::remove(mStarSeedsByState.begin(), mStarSeedsByState.end(), star),
                                mStarSeedsByState.end());
    };
    Vector2 const& at = record->position;
    if (record->state == kStarFilled) {
        _spawnParticleRing(at, 10, 0.8f, kTexWhiteSmoke);
        playStarSound(10);
        forget(record->star);
        return;
    }
    if (record->state != kStarDead) {
        // A change of mood.
        _spawnParticleRing(at, 3, 0.5f, kTexWhiteSmoke);
        playStarSound(12);
        return;
    }

    mStarseedDeadSeen = true;
    if (mEffects.mEffectParticles) {
        // The star's ghost rises slowly and swells as it fades.
        float const rise = randomRange(-0.075f, -0.05f);
        float const s = randomRange(3.0f, 4.0f);
        float const life = randomRange(1.15f, 1.25f);
        int const texture = record->gnomeType == kDeadStarAltVariant ? kTexDeadStarAlt : kTexDeadStar;
        if (Particle* ghost =
                EffectSpawn::spawn(*mEffects.mEffectParticles, at, Vector2(at.x, at.y + rise), 180.0f,
                                   Vector2(s, s), Vector2::Zero, life, 0.0f, texture, false)) {
            ghost->mEndSize = Vector2(2.5f * s, 2.5f * s);
            ghost->mFadeOutTime = 0.25f;
        }
        for (int i = 0; i < 5; ++i) {
            Vector2 const previous = at + Vector2(randomRange(-0.15f, 0.15f), randomRange(-0.25f, 0.125f));
            float const size = randomRange(1.0f, 2.0f);
            float const puffLife = randomRange(0.5f, 0.6f);
            EffectSpawn::spawn(*mEffects.mEffectParticles, at, previous, 180.0f, Vector2(size, size),
                               Vector2::Zero, puffLife, 0.0f, kTexDeadStarCircle, true);
        }
    }
    // The player's history: the achievement's progress counts every dead star.
    if (Vostrel::AchievementManager::getInstancePtr()) {
        GameDatabase::countAchievement(kStartledAchievement, kStartledThreshold);
    }
    playStarSound(11);
    Vostrel::DatabaseManager::incrementValue(GameDatabase::userDataTable(), GameDatabase::ud(GameDatabase::UD_EventValue),
                                             GameDatabase::eq(GameDatabase::ud(GameDatabase::UD_EventName)),
                                             Vostrel::SqlValues{GameDatabase::udEvent(GameDatabase::UDE_StarSeedsKilled)});
    forget(record->star);
}

void World::_collectibleCollected(void* parameters) {
    auto const* record = static_cast<Collectible::CollectedParameters const*>(parameters);
    if (!record || !record->mCollectible) {
        return;
    }
    Collectible* collectible = record->mCollectible;
    // Two steps from now the frame rings the spot.
    mEffects.mPulseCountdown = 2;
    mEffects.mPulsePosition = collectible->getWorldPosition2D();
    if (!mCollectibleCallback) {
        return;
    }
    CollectibleReport report;
    report.id = collectible->getCollectibleID();
    report.position = mEffects.mPulsePosition;
    if (Vostrel::Sprite const* sprite = collectible->getMainSprite(0)) {
        report.size = sprite->getWorldScale2D() * sprite->getCurrentSize();
    }
    report.colour = collectible->mColor;
    mCollectibleCallback->invoke(&report);
}

} // namespace Tumbel
