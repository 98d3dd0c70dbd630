// Small records of the world's state, each kept together because one part of the world
// reads and writes it: the level's sounds, the plant values, the effect particle sets and
// their timers, the level drawing's state, the goal's counts and the loading chain's
// bookkeeping.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/WorldTypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vostrel {
class ParticleEmitter;
class ParticleSet;
} // namespace Vostrel

namespace Tumbel {

class InteractiveObject;
class Spout;
class Switch;

// The level's held sounds (requested at construction, each arriving through its handler)
// and what the frame decides about them.
struct WorldSounds {
    using SoundPtr = Vostrel::SharedPtr<Vostrel::SoundEffectInstance>;
    using StateMap = std::map<int, Vostrel::SoundEffectInstance::EffectState>;
    SoundPtr mSwitchSound;              // group 113
    SoundPtr mRainSound;                // group 605
    SoundPtr mAcidLoopSound;            // group 52
    SoundPtr mPlantGrowSound;           // group 121
    SoundPtr mPlantShrinkSound;         // group 122
    SoundPtr mObjectMoveSound;          // group 110
    std::vector<SoundPtr> mSpoutSounds; // group 71
    std::vector<float> mSpoutSoundTimers;
    // Per object or plant identity: where its looping sound stands.
    StateMap mForwardSoundStates;
    StateMap mBackwardSoundStates;
    StateMap mGrowSoundStates;
    StateMap mShrinkSoundStates;
    float mAcidSoundTimer = TumbelConstants::ACID_CORRUPTION_SOUND_DELAY;
    bool mAcidSoundAllowed = true;
    bool mLoopSoundRequested = false;
    bool mRainFadeInRequested = false;
    bool mRainFadeOutRequested = false;
};

// The level's six plant values, handed to every plant made.
struct PlantSettings {
    float mPlantMaxWidth = 5.85f;
    float mPlantMinWidth = 3.8f;
    float mPlantSegmentGrowthTime = 0.12f;
    float mPlantSegmentDeathTime = 0.04f;
    float mPlantSegmentLength = 1.5f;
    float mPlantStartSegmentLength = 5.0f;
};

// The world's effect particle sets (owned; null until the level makes them) and the
// emitter and timer of the ambient effects.
struct WorldEffectSets {
    Vostrel::ParticleSet* mDigParticles = nullptr;
    Vostrel::ParticleSet* mEffectParticles = nullptr;
    Vostrel::ParticleSet* mTopParticles = nullptr;
    Vostrel::ParticleSet* mHazeParticles = nullptr;
    Vostrel::ParticleSet* mAcidSmokeParticles = nullptr;
    Vostrel::ParticleSet* mWindEffectParticles = nullptr;
    Vostrel::ParticleSet* mCloudEffectParticles = nullptr;
    Vostrel::ParticleEmitter* mAmbientEmitter = nullptr;
    float mSparkleTimer = 0.0f;
    float mWaterExitClock = 0.0f; // paces the splashes of particles leaving the level
    // The collectible's delayed ring: where, and the steps still to wait.
    Vostrel::Vector2 mPulsePosition;
    int mPulseCountdown = 0;
    // Each switched-on switch's pulse animation.
    std::map<Switch*, WorldTypes::SwitchAnimInfo> mSwitchAnims;
};

// What the level drawing keeps besides the terrain's textures: the bright water background
// and its scale, the coal glow's colours, and whether the fill has been drawn.
struct WorldDrawState {
    Vostrel::SharedPtr<Vostrel::Texture> mBGTextureBright;
    float mWaterBGScale = 0.0f;
    std::vector<Vostrel::Color> mCoalGlowColors;
    bool mFillDrawn = false;
};

// What the level's goal and achievements count on: the bonus level's three-star time and
// its cloud tally, the star kinds, the mushroom soup, and the spouts that feed the goal.
struct WorldGoalState {
    int mBonusTriStarTime = 60;
    int mCloudParticlesKilled = 0;
    int mInitialCloudParticles = 0;
    bool mAllCloudsKilled = false;
    bool mSteamStars = false;
    bool mNoCollectibles = false;
    bool mFlippedStars = false;
    bool mMushroomSoupAllowed = true;
    std::vector<Spout*> mGoalFeedSpouts;
};

// The loading chain's bookkeeping for the current loadLevel.
struct WorldLoadingState {
    std::string mLevelImagePath;
    std::string mLevelFilePath;
    Vostrel::SharedPtr<Vostrel::Callback> mLevelLoadedCallback;
    std::map<std::string, InteractiveObject*> mObjectsByName; // the level file's name table
    std::set<int> mClasslessKindsReported;                    // kinds already logged as not built
    std::set<InteractiveObject*> mObjectsLoading;             // descriptions not answered yet
    bool mLevelDoneReported = false;                          // completion answered for the current loadLevel
    bool mAllowedFluidsGiven = false;
};

} // namespace Tumbel
