// Whether the level is won or lost.
//
// The world owns one GameState, initialises it from the level's portals and star
// seeds, steps it last in every physics step and feeds it the level's events (stars,
// spouts, switches, touches, ice, steam on ice, explosions). The gameplay screen asks
// it for the result, the lose reason, the stars and the portals' overflow.
//
// Three kinds of rule: primary goals (every portal full wins), secondary goals (star
// seeds; at most three count) and extra requirements read from the level's
// requirement text.
//
// The facts it needs of the portals, stars, generators, spouts, switches, the fluid
// simulation and the world itself come through GameState::hooks(), which the world
// and the object kinds fill. An entry nobody filled answers "none" and says so once
// in the log. It never dereferences the World, object or simulation pointers it holds.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "game/settings/TumbelConstants.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Tumbel {

class World;
class FluidSimulation;
class Portal;
class StarSeed;
class Spout;
class Switch;

// What GameState asks of the world, the level objects and the fluid simulation.
// Each entry, when empty, gives the answer noted after it.
struct GameStateHooks {
    // The portal's full flag. (not full)
    std::function<bool(Portal* portal)> portalFull;
    // Portal::getAcceptableFluids: the fluid kinds the portal takes in. (none)
    std::function<std::set<TumbelConstants::FluidType>(Portal* portal)> portalAcceptableFluids;
    // Portal::getOverflow: drops that went in after the portal was full. (0)
    std::function<int(Portal* portal)> portalOverflow;
    // The star seed's type. (0)
    std::function<int(StarSeed* star)> starType;
    // Whether a generator of the world's object list was killed by a fluid. (not killed)
    std::function<bool(World* world)> generatorKilled;
    // The spout's and the switch's scene-node names. (empty: the event is dropped)
    std::function<std::string(Spout* spout)> spoutName;
    std::function<std::string(Switch* sw)> switchName;
    // World::canProduce: the kind can still be made in the level. (cannot)
    std::function<bool(World* world, int kind)> canProduce;
    // World::bonusWon and World::bonusFail. (neither)
    std::function<bool(World* world)> bonusWon;
    std::function<bool(World* world)> bonusFail;
    // The world's mBonusLevel. (not a bonus level)
    std::function<bool(World* world)> bonusLevel;
    // The world's fluid simulation. (null)
    std::function<FluidSimulation*(World* world)> fluidSimulation;
    // Live particles of one fluid kind in the simulation. (0)
    std::function<int(FluidSimulation* simulation, int kind)> fluidParticleCount;

    // Names of the empty entries already reported; a freshly assigned record reports again.
    std::set<std::string> reportedUnset;
};

class GameState {
public:
    enum StatePreset {
        PRESET_TUMBEL = 0, // "Tumbel": the main storyline
        PRESET_BRAMP = 1,  // "Bramp": the second storyline
        PRESET_BONUS = 2,  // "Bonus": bonus levels
    };

    enum GameOverReason {
        REASON_NONE = 0,
        REASON_NO_FLUID = 1,                // no fluid a goal accepts is left or can be made
        REASON_GENERATOR_KILLED_BRAMP = 5,  // a generator was killed (preset 1)
        REASON_GENERATOR_KILLED_TUMBEL = 6, // a generator was killed (preset 0)
        REASON_REQUIREMENTS_FAILED = 7,     // the extra requirements failed
    };

    static const int NUM_SECONDARY_GOALS = 3; // the stars that count

    // Seconds a shortage of usable fluid must last, the first time, before it loses.
    static constexpr float kLoseGraceTime = 0.6f;
    // Above this many levels lost for want of fluid the achievement is reported.
    static const int kNotADropThreshold = 19;

    struct Goal {
        Portal* portal = nullptr;
        bool failed = false;
    };

    struct SecondaryGoal {
        StarSeed* star = nullptr;
        bool success = false;
        bool failure = false;
        int type = 0; // the star's type
    };

    // What a star seed hands _starChangeCallback.
    struct StarChangeParameters {
        StarSeed* star;
        bool success;
        bool failure;
    };

    static GameStateHooks& hooks();

    explicit GameState(World* world);
    GameState(World* world, std::set<TumbelConstants::FluidType> const& accepted,
              std::vector<Goal> const& goals, std::vector<SecondaryGoal> const& secondary);
    GameState(World* world, StatePreset preset, std::vector<Portal*> const& portals,
              std::vector<StarSeed*> const& stars);

    // Back to "nothing happened yet"; the goals and requirements stay.
    void reset();
    // "Tumbel", "Bramp" or "Bonus" (which also waits 2 s after the win); any other text
    // plays as preset 0 but leaves the player's storyline alone.
    void init(std::string const& preset, std::vector<Portal*> const& portals,
              std::vector<StarSeed*> const& stars);
    // Preset 0 makes the main storyline current.
    void init(StatePreset preset, std::vector<Portal*> const& portals, std::vector<StarSeed*> const& stars);
    // Space-separated items "word" or "word:value" ("word:a,b" for lists). Unknown words,
    // missing values and values that are not numbers where one is needed are skipped.
    void setAdditionalRequirements(std::string const& requirements);

    // Events from the world's handlers.
    void _starChangeCallback(void* parameters);  // StarChangeParameters
    void _addParticleCallback(void* parameters); // nothing to do
    void _notifySpoutActivity(Spout* spout);
    void _switchChangeCallback(void* parameters); // a record whose first field is the Switch*
    void _notifyTouch();
    void _notifyMadeIce();
    void _notifySteamTouchedIce();
    void _notifyExplosion(Vostrel::Vector2 const& position);

    // Queries.
    bool isGameWon();
    bool isGameOver();
    bool isSecondaryGameWon() const { return mSecondaryWon; }
    bool isSecondaryGameOver() const { return mSecondaryLost; }
    bool areGoalsFull() const { return true; }
    int getGoalOverflow();
    int getNumSecondaryGoalsOfType(int type) const; // -1: any type
    int getNumSecondaryGoalSuccesses(int type) const;
    int getNumSecondaryGoalFailures(int type) const;
    int getGameOverReason() const { return mGameOverReason; }
    StatePreset getPreset() const { return mPreset; }

    // One physics step of the rules; the world calls it last in its step.
    void update(float step);
    void audioUpdate(float, int) {}

    // The world clears it while acid annihilates a cloud on a bonus level.
    void setBonusGameOverAllowed(bool allowed) { mBonusGameOverAllowed = allowed; }
    bool getBonusGameOverAllowed() const { return mBonusGameOverAllowed; }

private:
    void _init(StatePreset preset, std::vector<Portal*> const& portals, std::vector<StarSeed*> const& stars,
               bool makeStorylineCurrent);
    bool _hasRequirements() const;
    bool _requirementsFailed() const;
    bool _requirementsWon() const;
    bool _requirementMet(std::vector<std::string> const& forbidden,
                         std::set<std::string> const& happened) const;
    void _updateGoals();
    void _updateLoss();
    bool _noUsableFluidLeft() const;
    void _recordNoFluidLoss();
    int _countSecondary(int type, bool SecondaryGoal::*flag) const;
    bool _winWaitSet() const { return mWinWait != kNoWinWait; }

    static constexpr float kNoWinWait = -1.0f;

    std::set<TumbelConstants::FluidType> mAcceptedFluids;
    std::vector<Goal> mGoals;
    std::vector<SecondaryGoal> mSecondaryGoals;
    World* mWorld;
    FluidSimulation* mFluidSim;
    bool mGameWon = false;
    bool mGameLost = false;
    bool mSecondaryWon = false;
    bool mSecondaryLost = false;
    int mGameOverReason = REASON_NONE;
    bool mBonusGameOverAllowed = true;
    StatePreset mPreset = PRESET_TUMBEL;
    bool mWaitForWin = true;
    bool mGraceElapsed = true;
    float mWinWaitClock = 0.0f;
    float mWinWait = kNoWinWait;
    float mLoseGraceTimer = 0.0f;
    int mRequiredStars = -1;
    int mStarsCollected = 0;
    std::vector<std::string> mNoSpouts;
    std::set<std::string> mActiveSpouts;
    std::vector<std::string> mNoSwitches;
    std::set<std::string> mUsedSwitches;
    int mRequiredExplosions = -1;
    int mBombExplosions = 0;
    int mMixExplosions = 0;
    bool mOnlyBombs = false;
    bool mOnlyMixing = false;
    bool mIgnoreMixing = false;
    bool mIgnoreBombs = false;
    std::set<TumbelConstants::FluidType> mLoseFluids;
    std::vector<std::string> mNoFingerPop;
    std::vector<std::string> mNoPop;
    bool mNoMakeIce = false;
    bool mMadeIce = false;
    int mMaxTouches = -1;
    int mTouchCount = 0;
    bool mNoSteamTouchIce = false;
    bool mSteamTouchedIce = false;
    bool mNoFluidRecorded = false;
};

} // namespace Tumbel
