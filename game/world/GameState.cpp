/*
 * Turns reported events and polled facts into a win or a loss. Event methods only record what
 * happened; update then polls portals, fluids and generators through the hooks and sets mGameWon
 * or mGameLost, after which neither is worked out again until reset. Extra requirements are not
 * stepped: isGameWon and isGameOver work them out when called, from the recorded events, mGameWon
 * and the win-wait clock that update advances. Call init before the first update, since outside
 * the bonus preset a state without goals decides nothing. Call setAdditionalRequirements before
 * events arrive, since stars and mixing explosions are filtered as they come in.
 */
#include "game/world/GameState.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using TumbelConstants::FluidType;
using Vostrel::Logger;

namespace {

char const* const kTag = "Tumbel";
char const* const kNotADrop = "ACH_NOT_A_DROP";

// Asks one entry of the hooks; an empty entry answers `none` and is reported once.
template <class Entry, class Answer, class... Args>
Answer ask(Entry GameStateHooks::*entry, char const* name, Answer none, Args... args) {
    // Answer is deduced from the default argument, so callers must pass a value the entry's result
    // converts to. A bare nullptr would deduce std::nullptr_t and not compile, hence the casts at
    // the fluidSimulation calls.
    GameStateHooks& hooks = GameState::hooks();
    if (!(hooks.*entry)) {
        // insert reports true only for a name not yet in the set, which limits the log to one line
        // per name even when update asks every step.
        if (hooks.reportedUnset.insert(name).second) {
            Logger::printf(kTag, 3, "GameState - no %s hook installed; answering none\n", name);
        }
        return none;
    }
    return (hooks.*entry)(args...);
}

// A decimal integer at the start of the text (clamped to int); false when none starts it.
bool readInt(std::string const& text, int& out) {
    char const* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(start, &end, 10);
    // No digits were consumed. The output stays untouched, so a member passed in directly keeps
    // its earlier value.
    if (end == start) {
        return false;
    }
    // strtol saturates at the limits of long, and the clamp then brings the value into int:
    // 99999999999 becomes INT_MAX whether long has 32 or 64 bits. Text after the digits is
    // ignored, so 12abc reads as 12.
    out = static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
    return true;
}

// A finite number at the start of the text; false for none, NaN or infinity.
bool readFloat(std::string const& text, float& out) {
    char const* start = text.c_str();
    char* end = nullptr;
    float value = std::strtof(start, &end);
    // strtof accepts the words nan and inf and returns infinity on overflow. A NaN win wait would
    // compare false with every clock value, and _requirementsWon could then never succeed.
    if (end == start || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// The non-empty names of a comma-separated list, appended.
void readNames(std::string const& text, std::vector<std::string>& out) {
    for (std::string const& name : Vostrel::StringHelper::split(text, ',')) {
        // Skipping blanks makes a,,b give just a and b.
        if (!name.empty()) {
            out.push_back(name);
        }
    }
}

} // namespace

GameStateHooks& GameState::hooks() {
    // Built on the first call, so hooks can be filled even from another source file's static
    // initialisers. All GameState objects share this one record.
    static GameStateHooks sHooks;
    return sHooks;
}

// The simulation is asked for at once and may still be null here; _init asks again in that case,
// and update decides nothing outside the bonus preset while it stays null.
GameState::GameState(World* world)
    : mWorld(world), mFluidSim(ask(&GameStateHooks::fluidSimulation, "fluidSimulation",
                                   static_cast<FluidSimulation*>(nullptr), world)) {
    reset();
}

// Takes the goals as given: no portal is asked for its fluids, the preset stays PRESET_TUMBEL and
// the current storyline is not touched.
GameState::GameState(World* world, std::set<FluidType> const& accepted, std::vector<Goal> const& goals,
                     std::vector<SecondaryGoal> const& secondary)
    : GameState(world) {
    mAcceptedFluids = accepted;
    mGoals = goals;
    mSecondaryGoals = secondary;
    reset();
}

GameState::GameState(World* world, StatePreset preset, std::vector<Portal*> const& portals,
                     std::vector<StarSeed*> const& stars)
    : GameState(world) {
    init(preset, portals, stars);
    reset();
}

void GameState::reset() {
    // Grace elapsed together with a timer of exactly 0 means the grace is unused, so the next
    // shortage of fluid can start it again.
    mGraceElapsed = true;
    mGameWon = false;
    mGameLost = false;
    mSecondaryWon = false;
    mSecondaryLost = false;
    mGameOverReason = REASON_NONE;
    mWinWaitClock = 0.0f;
    mLoseGraceTimer = 0.0f;
    mStarsCollected = 0;
    mBombExplosions = 0;
    mMixExplosions = 0;
}

// The bonus wait is written here, so a winwait requirement must be read after this call to replace
// the 2 seconds. The overload that takes a StatePreset leaves mWinWait alone.
void GameState::init(std::string const& preset, std::vector<Portal*> const& portals,
                     std::vector<StarSeed*> const& stars) {
    StatePreset mapped = PRESET_TUMBEL;
    if (preset == "Bramp") {
        mapped = PRESET_BRAMP;
    } else if (preset == "Bonus") {
        mapped = PRESET_BONUS;
        mWinWait = 2.0f;
    }
    // Only a level that names the main storyline makes it current: a text that merely
    // falls back to preset 0 (a third storyline's, or none) must not switch the player.
    _init(mapped, portals, stars, preset == "Tumbel");
}

void GameState::init(StatePreset preset, std::vector<Portal*> const& portals,
                     std::vector<StarSeed*> const& stars) {
    _init(preset, portals, stars, preset == PRESET_TUMBEL);
}

void GameState::_init(StatePreset preset, std::vector<Portal*> const& portals,
                      std::vector<StarSeed*> const& stars, bool makeStorylineCurrent) {
    mGoals.clear();
    mSecondaryGoals.clear();
    mAcceptedFluids.clear();
    mPreset = preset;
    if (makeStorylineCurrent) {
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
    }
    // Only a null pointer is asked for again; once found, the simulation is kept for the life of
    // this object.
    if (!mFluidSim) {
        mFluidSim = ask(&GameStateHooks::fluidSimulation, "fluidSimulation",
                        static_cast<FluidSimulation*>(nullptr), mWorld);
    }
    for (Portal* portal : portals) {
        mGoals.push_back(Goal{portal, false});
        std::set<FluidType> accepted = ask(&GameStateHooks::portalAcceptableFluids, "portalAcceptableFluids",
                                           std::set<FluidType>(), portal);
        // The kinds of all portals merge into one set, so a kind that just one portal accepts
        // still counts as usable fluid in _noUsableFluidLeft.
        mAcceptedFluids.insert(accepted.begin(), accepted.end());
    }
    for (StarSeed* star : stars) {
        mSecondaryGoals.push_back(
            SecondaryGoal{star, false, false, ask(&GameStateHooks::starType, "starType", 0, star)});
    }
}

// Each item is tried first as a flag, then as a word left to the world, then as a word with a
// value. Nothing is cleared beforehand: a second call adds to the name lists and the lose fluids,
// while numbers and the onlybombs and onlymixing pair follow the last item read.
void GameState::setAdditionalRequirements(std::string const& requirements) {
    // Words that take no value: the flag they set and the one they clear.
    struct Flag {
        char const* word;
        bool GameState::*set;
        bool GameState::*clear;
    };
    static Flag const kFlags[] = {
        {"onlybombs", &GameState::mOnlyBombs, &GameState::mOnlyMixing},
        {"onlymixing", &GameState::mOnlyMixing, &GameState::mOnlyBombs},
        {"ignoremixing", &GameState::mIgnoreMixing, nullptr},
        {"ignorebombs", &GameState::mIgnoreBombs, nullptr},
        {"nomakeice", &GameState::mNoMakeIce, nullptr},
        {"nosteamtouchice", &GameState::mNoSteamTouchIce, nullptr},
    };
    struct Number {
        char const* word;
        int GameState::*target;
    };
    static Number const kNumbers[] = {
        {"stars", &GameState::mRequiredStars},
        {"explosions", &GameState::mRequiredExplosions},
        {"touches", &GameState::mMaxTouches},
    };
    struct Names {
        char const* word;
        std::vector<std::string> GameState::*target;
    };
    static Names const kNames[] = {
        {"nospout", &GameState::mNoSpouts},
        {"noswitch", &GameState::mNoSwitches},
        {"nofingerpop", &GameState::mNoFingerPop},
        {"nopop", &GameState::mNoPop},
    };

    // Spaces separate items and commas separate names, so a spout or switch whose name contains
    // either cannot be listed.
    for (std::string const& item : Vostrel::StringHelper::split(requirements, ' ')) {
        if (item.empty()) {
            continue;
        }
        size_t const colon = item.find(':');
        // Without a colon, find gives npos and substr takes the whole item. With stars:2 the word
        // is stars and the value is 2.
        std::string const word = item.substr(0, colon);
        std::string const value = colon == std::string::npos ? std::string() : item.substr(colon + 1);

        bool known = false;
        for (Flag const& s : kFlags) {
            if (word == s.word) {
                // A flag word counts by its presence alone; a value after it is not looked at, so
                // onlybombs:0 still sets the flag.
                this->*s.set = true;
                if (s.clear) {
                    this->*s.clear = false;
                }
                known = true;
            }
        }
        // The world reads these.
        known = known || word == "steamgnomes" || word == "flippedgnomes" || word == "allowedFluids";
        if (known) {
            continue;
        }
        if (value.empty()) {
            Logger::printf(kTag, 3, "GameState - requirement [%s] without a value ignored\n", word.c_str());
            continue;
        }

        bool usable = true;
        int number = 0;
        if (word == "waitforwin") {
            usable = readInt(value, number);
            // Only 1 turns the wait on; any other number turns it off, and unreadable text keeps
            // the current setting.
            mWaitForWin = usable ? number == 1 : mWaitForWin;
            known = true;
        } else if (word == "winwait") {
            // A value of -1 equals kNoWinWait and so means no wait at all.
            usable = readFloat(value, mWinWait);
            known = true;
        } else if (word == "losefluid") {
            std::vector<std::string> fluids;
            readNames(value, fluids);
            for (std::string const& fluid : fluids) {
                mLoseFluids.insert(TumbelConstants::stringToFluidType(fluid));
            }
            known = true;
        }
        for (Number const& n : kNumbers) {
            if (word == n.word) {
                // The number goes straight into the member. The rules test for >= 0, so stars:0 is
                // a real requirement that the first collected star breaks, while a negative number
                // switches the rule off.
                usable = readInt(value, this->*n.target);
                known = true;
            }
        }
        for (Names const& n : kNames) {
            if (word == n.word) {
                readNames(value, this->*n.target);
                known = true;
            }
        }
        if (!known) {
            Logger::printf(kTag, 3, "GameState - unknown requirement [%s] ignored\n", word.c_str());
        } else if (!usable) {
            Logger::printf(kTag, 4, "GameState - requirement [%s] has no usable value [%s]; ignored\n",
                           word.c_str(), value.c_str());
        }
    }
}

// ---- Events -------------------------------------------------------------------------

void GameState::_starChangeCallback(void* parameters) {
    if (!parameters) {
        return;
    }
    StarChangeParameters const& change = *static_cast<StarChangeParameters const*>(parameters);
    for (SecondaryGoal& goal : mSecondaryGoals) {
        if (goal.star == change.star) {
            goal.success = change.success;
            goal.failure = change.failure;
        }
    }
    // Stars are counted only while a star requirement is set, so one collected before the
    // requirement text is read does not count.
    if (mRequiredStars >= 0 && change.success) {
        ++mStarsCollected;
    }
}

void GameState::_addParticleCallback(void*) {}

void GameState::_notifySpoutActivity(Spout* spout) {
    std::string name = ask(&GameStateHooks::spoutName, "spoutName", std::string(), spout);
    if (!name.empty()) {
        // Every named spout is recorded, forbidden or not; the comparison with mNoSpouts is made
        // when the result is asked for.
        mActiveSpouts.insert(name);
    }
}

void GameState::_switchChangeCallback(void* parameters) {
    Switch* sw = parameters ? *static_cast<Switch* const*>(parameters) : nullptr;
    if (!sw) {
        return;
    }
    std::string name = ask(&GameStateHooks::switchName, "switchName", std::string(), sw);
    if (!name.empty()) {
        mUsedSwitches.insert(name);
    }
}

void GameState::_notifyTouch() {
    // Counted even without a limit. With touches:3 the third touch is still allowed and the fourth
    // breaks the rule.
    ++mTouchCount;
}

void GameState::_notifyMadeIce() {
    mMadeIce = true;
}

void GameState::_notifySteamTouchedIce() {
    mSteamTouchedIce = true;
}

void GameState::_notifyExplosion(Vostrel::Vector2 const&) {
    // With ignoremixing these explosions reach neither the total nor the onlybombs test.
    if (!mIgnoreMixing) {
        ++mMixExplosions;
    }
}

// ---- Queries ------------------------------------------------------------------------

bool GameState::isGameWon() {
    // With requirements set, full portals alone do not win; mGameWon then enters only through
    // _requirementsWon.
    return _hasRequirements() ? _requirementsWon() : mGameWon;
}

// Not a pure query: a failed requirement overwrites the stored reason, so getGameOverReason gives
// that reason only after this call.
bool GameState::isGameOver() {
    if (!mBonusGameOverAllowed && ask(&GameStateHooks::bonusLevel, "bonusLevel", false, mWorld)) {
        return false;
    }
    if (_hasRequirements() && _requirementsFailed()) {
        mGameOverReason = REASON_REQUIREMENTS_FAILED;
        return true;
    }
    return mGameLost;
}

int GameState::getGoalOverflow() {
    int overflow = 0;
    for (Goal const& goal : mGoals) {
        overflow += ask(&GameStateHooks::portalOverflow, "portalOverflow", 0, goal.portal);
    }
    return overflow;
}

int GameState::_countSecondary(int type, bool SecondaryGoal::*flag) const {
    int count = 0;
    for (SecondaryGoal const& goal : mSecondaryGoals) {
        // Type -1 matches every star and a null flag skips the success or failure test.
        if ((type == -1 || goal.type == type) && (!flag || goal.*flag)) {
            ++count;
        }
    }
    // Capped so that a level with five matching stars still reports 3.
    return std::min(count, static_cast<int>(NUM_SECONDARY_GOALS));
}

int GameState::getNumSecondaryGoalsOfType(int type) const {
    return _countSecondary(type, nullptr);
}

int GameState::getNumSecondaryGoalSuccesses(int type) const {
    return _countSecondary(type, &SecondaryGoal::success);
}

int GameState::getNumSecondaryGoalFailures(int type) const {
    return _countSecondary(type, &SecondaryGoal::failure);
}

// ---- Requirements -------------------------------------------------------------------

bool GameState::_hasRequirements() const {
    // onlybombs and onlymixing are absent because they merely narrow an explosions requirement and
    // mean nothing without one.
    return mRequiredStars >= 0 || !mNoSpouts.empty() || !mNoSwitches.empty() || mRequiredExplosions >= 0 ||
           !mLoseFluids.empty() || !mNoFingerPop.empty() || mNoMakeIce || mMaxTouches >= 0 ||
           mNoSteamTouchIce;
}

// True when no name of the forbidden list happened.
bool GameState::_requirementMet(std::vector<std::string> const& forbidden,
                                std::set<std::string> const& happened) const {
    for (std::string const& name : forbidden) {
        if (happened.count(name)) {
            return false;
        }
    }
    return true;
}

bool GameState::_requirementsFailed() const {
    // The clock starts only with the win, so while a wait is set no requirement can fail before
    // the win or until the wait has passed.
    if (_winWaitSet() && mWinWaitClock <= mWinWait) {
        return false;
    }
    // A star requirement decides alone here, and an explosion requirement likewise skips the tests
    // below it. With stars:2, a third star fails at once, while having only one fails once the
    // level is won.
    if (mRequiredStars >= 0) {
        return mStarsCollected > mRequiredStars ||
               (mStarsCollected < mRequiredStars && mGameWon && mWinWait <= mWinWaitClock);
    }
    if (mRequiredExplosions >= 0) {
        int const total = mBombExplosions + mMixExplosions;
        // Too many explosions fail immediately; too few fail only when the portals are full, since
        // more could still come until then.
        return (mOnlyBombs && mMixExplosions > 0) || (mOnlyMixing && mBombExplosions > 0) ||
               total > mRequiredExplosions || (total < mRequiredExplosions && mGameWon);
    }
    if (!_requirementMet(mNoSpouts, mActiveSpouts) || !_requirementMet(mNoSwitches, mUsedSwitches)) {
        return true;
    }
    return (mNoMakeIce && mMadeIce) || (mMaxTouches >= 0 && mTouchCount > mMaxTouches) ||
           (mNoSteamTouchIce && mSteamTouchedIce);
}

bool GameState::_requirementsWon() const {
    // The clock must pass the wait, not just reach it. With a wait of 2 and steps of 0.5, the
    // winning step already adds 0.5, so the fifth step, at 2.5, is the first that can win.
    if (_winWaitSet() && !(mWinWait < mWinWaitClock)) {
        return false;
    }
    if (mRequiredStars >= 0 && mStarsCollected != mRequiredStars) {
        return false;
    }
    if (!_requirementMet(mNoSpouts, mActiveSpouts) || !_requirementMet(mNoSwitches, mUsedSwitches)) {
        return false;
    }
    // These kinds must be gone from the simulation; a single live particle holds the win back
    // without losing the level.
    for (FluidType kind : mLoseFluids) {
        if (ask(&GameStateHooks::fluidParticleCount, "fluidParticleCount", 0, mFluidSim,
                static_cast<int>(kind)) > 0) {
            return false;
        }
    }
    if ((mNoMakeIce && mMadeIce) || (mMaxTouches >= 0 && mTouchCount > mMaxTouches) ||
        (mNoSteamTouchIce && mSteamTouchedIce)) {
        return false;
    }
    // With waitforwin:0 the requirements alone win, even if the portals are not full.
    return !mWaitForWin || mGameWon;
}

// ---- Step ---------------------------------------------------------------------------

bool GameState::_noUsableFluidLeft() const {
    // A kind is usable if it is present or can still be made. An empty set has no such kind, so
    // the answer is then true.
    for (FluidType kind : mAcceptedFluids) {
        int const k = static_cast<int>(kind);
        if (ask(&GameStateHooks::fluidParticleCount, "fluidParticleCount", 0, mFluidSim, k) > 0 ||
            ask(&GameStateHooks::canProduce, "canProduce", false, mWorld, k)) {
            return false;
        }
    }
    return true;
}

void GameState::_recordNoFluidLoss() {
    GameDatabase::countAchievement(kNotADrop, kNotADropThreshold);
}

void GameState::update(float step) {
    // The lose grace runs down; once over it never starts again.
    if (mLoseGraceTimer > 0.0f) {
        mLoseGraceTimer -= step;
        if (mLoseGraceTimer <= 0.0f) {
            mGraceElapsed = true;
            // Zero is the mark of an unused grace. Two steps of 0.3 bring 0.6 exactly to 0, and
            // without this change the next shortage would start a second grace.
            if (mLoseGraceTimer == 0.0f) {
                mLoseGraceTimer = -1.0f;
            }
        }
    }

    // Without goals _updateGoals would find no unfilled portal and declare a win, so this return
    // must stay ahead of it. Bonus levels need neither goals nor simulation, as the world answers
    // for them.
    if (mPreset != PRESET_BONUS && (mGoals.empty() || !mFluidSim)) {
        return;
    }

    if (!mGameWon && !mGameLost) {
        if (mPreset == PRESET_BONUS) {
            if (ask(&GameStateHooks::bonusFail, "bonusFail", false, mWorld)) {
                mGameLost = true;
            } else if (ask(&GameStateHooks::bonusWon, "bonusWon", false, mWorld)) {
                mGameWon = true;
            }
        } else {
            _updateGoals();
            _updateLoss();
        }
    }

    // The step that decides the result already counts towards the wait. With no wait set, mWinWait
    // is -1 and the clock stays at 0.
    if ((mGameWon || (mPreset == PRESET_BONUS && mGameLost)) && mWinWaitClock <= mWinWait) {
        mWinWaitClock += step;
    }
}

void GameState::_updateGoals() {
    bool allFull = true;
    for (Goal const& goal : mGoals) {
        if (!ask(&GameStateHooks::portalFull, "portalFull", false, goal.portal)) {
            allFull = false;
        }
    }
    if (allFull) {
        mGameWon = true;
    }

    int successes = 0;
    int failures = 0;
    for (SecondaryGoal const& goal : mSecondaryGoals) {
        successes += goal.success ? 1 : 0;
        failures += goal.failure ? 1 : 0;
    }
    // A level with fewer than three star seeds can reach neither result.
    if (successes >= NUM_SECONDARY_GOALS) {
        mSecondaryWon = true;
    } else if (failures >= NUM_SECONDARY_GOALS) {
        mSecondaryLost = true;
    }
}

// Finds the losses of this step first, then lets the grace take back one caused by missing fluid.
// With steps of 0.25 the timer runs 0.6, 0.35, 0.1, -0.15, so a lasting shortage loses on the
// third step after it began.
void GameState::_updateLoss() {
    bool lossFound = false;
    if (_noUsableFluidLeft()) {
        mGameLost = true;
        mGameOverReason = REASON_NO_FLUID;
        lossFound = true;
    }
    if (ask(&GameStateHooks::generatorKilled, "generatorKilled", false, mWorld)) {
        // This replaces a no-fluid reason found just above, so the grace branches do not apply:
        // when both happen in one step, the level is lost at once.
        mGameOverReason =
            mPreset == PRESET_TUMBEL ? REASON_GENERATOR_KILLED_TUMBEL : REASON_GENERATOR_KILLED_BRAMP;
        lossFound = true;
    }

    // The first shortage of usable fluid gets a grace: it loses only if it lasts.
    if (mGameOverReason == REASON_NO_FLUID && mLoseGraceTimer == 0.0f) {
        mLoseGraceTimer = kLoseGraceTime;
        mGraceElapsed = false;
        mGameOverReason = REASON_NONE;
        mGameLost = false;
    } else if (mGameOverReason == REASON_NO_FLUID && !mGraceElapsed) {
        // The shortage is found anew each step and undone here while the timer runs. If fluid
        // returns, the timer still runs out, and a later shortage then loses immediately.
        mGameOverReason = REASON_NONE;
        mGameLost = false;
    } else if (lossFound && mGraceElapsed) {
        // Needed for a killed generator, which has set only the reason so far; one found alone
        // during a running grace has to wait for its end.
        mGameLost = true;
    }

    // Counted when the loss stands, not at a shortage the grace may still take back.
    if (mGameLost && mGameOverReason == REASON_NO_FLUID && !mNoFluidRecorded) {
        // reset does not clear this flag, so one GameState counts at most one such loss.
        mNoFluidRecorded = true;
        _recordNoFluidLoss();
    }
}

} // namespace Tumbel
