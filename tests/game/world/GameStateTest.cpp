// The goal state against a fake level: portals, stars, spouts, switches, generators
// and the fluid simulation are answered by hooks that read a small table.
#include "game/world/GameState.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "game/settings/GameSettings.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Tumbel::FluidSimulation;
using Tumbel::GameSettings;
using Tumbel::GameState;
using Tumbel::GameStateHooks;
using Tumbel::Portal;
using Tumbel::Spout;
using Tumbel::StarSeed;
using Tumbel::Switch;
using Tumbel::World;
using TumbelConstants::FluidType;

namespace {

// Steps GameState at a fixed rate against a table of plain values and checks when it reports a
// win, a loss or neither. The fixture installs hooks that read the table on every call, so a test
// changes an entry and the next query sees it, with no world or simulation behind it. The hooks
// and the current storyline are shared by the whole process, so they are set before a test and put
// back after it. A second fixture adds a scratch database and follows how final losses are counted
// in an achievement row.
float const kStep = TumbelConstants::PhysicsUpdateRate;

// The level the hooks describe. Objects are distinct addresses in a slot array; the
// goal state only passes them back to the hooks.
struct FakeLevel {
    // Used for their addresses alone. There is no real object behind them, so a hook may compare
    // such a pointer or use it as a map key but must not read through it. Index 0 is the world, 1
    // the simulation, then the portals and the stars.
    char slots[16] = {};
    template <class T> T* object(int index) { return reinterpret_cast<T*>(&slots[index]); }
    World* world() { return object<World>(0); }
    FluidSimulation* simulation() { return object<FluidSimulation>(1); }
    Portal* portal(int i) { return object<Portal>(2 + i); }   // 2..4
    StarSeed* star(int i) { return object<StarSeed>(5 + i); } // 5..10

    // When false, the fluidSimulation hook answers null.
    bool hasSimulation = true;
    bool portalsFull = false;
    // The fluids that count as usable for the portals. With the set empty, no amount of live
    // particles prevents a shortage.
    std::set<FluidType> accepts{TumbelConstants::FLUID_WATER};
    std::map<Portal*, int> overflow;
    // A kind without an entry reads as 0, so a fresh table is already short of water on the first
    // step.
    std::map<int, int> particles; // fluid kind -> live particles
    std::set<int> producible;
    bool generatorKilled = false;
    bool bonusLevel = false;
    bool bonusWon = false;
    bool bonusFail = false;
    // The hook looks stars up with operator[], so a star without an entry gets type 0.
    std::map<StarSeed*, int> starTypes;

    // The lambdas capture this, so the level must stay at its address and outlive the installed
    // hooks; the fixture's TearDown takes them out before the level is destroyed.
    void install() {
        GameStateHooks& h = GameState::hooks();
        // Starting from an empty set drops whatever an earlier user of the shared hooks had
        // installed.
        h = GameStateHooks();
        h.portalFull = [this](Portal*) { return portalsFull; };
        h.portalAcceptableFluids = [this](Portal*) { return accepts; };
        h.portalOverflow = [this](Portal* p) { return overflow[p]; };
        h.starType = [this](StarSeed* s) { return starTypes[s]; };
        // The comparison with world() also checks that the goal state hands back the pointer it
        // was given; any other world gets false.
        h.generatorKilled = [this](World* w) { return w == world() && generatorKilled; };
        // Reads the address itself as text, so a spout that reaches this hook must come from
        // spoutNamed; a slot address would not give a usable name.
        h.spoutName = [](Spout* s) { return std::string(reinterpret_cast<char const*>(s)); };
        h.switchName = [](Switch* s) { return std::string(reinterpret_cast<char const*>(s)); };
        h.canProduce = [this](World*, int kind) { return producible.count(kind) > 0; };
        h.bonusWon = [this](World*) { return bonusWon; };
        h.bonusFail = [this](World*) { return bonusFail; };
        h.bonusLevel = [this](World*) { return bonusLevel; };
        h.fluidSimulation = [this](World*) { return hasSimulation ? simulation() : nullptr; };
        h.fluidParticleCount = [this](FluidSimulation* sim, int kind) {
            return sim == simulation() ? particles[kind] : 0;
        };
    }
};

// Spouts and switches are named by their address: a C string.
Spout* spoutNamed(char const* name) {
    // The const_cast only satisfies the pointer type, since the hook reads the text and does not
    // write it. The text must outlive the call, which string literals do.
    return reinterpret_cast<Spout*>(const_cast<char*>(name));
}
Switch* switchNamed(char const* name) {
    return reinterpret_cast<Switch*>(const_cast<char*>(name));
}

// GoogleTest builds a new fixture for each test, so the table starts from its defaults every time.
class GoalStateTest : public ::testing::Test {
protected:
    // The storyline starts at Zelk so that a switch to Tumbel by a preset shows up as a change.
    void SetUp() override {
        level.install();
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_ZELK;
    }
    // The hooks point into level, which dies with the fixture right after this, so they have to be
    // cleared here.
    void TearDown() override {
        GameState::hooks() = GameStateHooks();
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
    }

    // A level of the given preset with one portal and the given number of stars.
    GameState make(GameState::StatePreset preset = GameState::PRESET_BRAMP, int stars = 0) {
        // Star i sits in slot 5 + i, so the count has to stay small enough for the 16 slots; five
        // is the largest number used below.
        std::vector<StarSeed*> seeds;
        for (int i = 0; i < stars; ++i) {
            seeds.push_back(level.star(i));
        }
        return GameState(level.world(), preset, {level.portal(0)}, seeds);
    }

    // Steps until the state reports game over; the number of steps taken, or -1.
    static int stepsUntilOver(GameState& state, int limit) {
        // Counts from 1 and looks after the update, so a loss in the very first step returns 1.
        // The state is left as it stood at the loss, and callers may go on stepping it.
        for (int i = 1; i <= limit; ++i) {
            state.update(kStep);
            if (state.isGameOver()) {
                return i;
            }
        }
        // Here all limit steps have really been run, so callers also use this to let time pass: 60
        // steps are one second, longer than the 0.6 s grace.
        return -1;
    }

    // Goes through the same callback a star change would use. The two flags are reached and
    // failed; the counting test below sends them the other way round to report a failed star.
    static void reachStar(GameState& state, StarSeed* star) {
        GameState::StarChangeParameters change{star, true, false};
        state._starChangeCallback(&change);
    }

    FakeLevel level;
};

// 0.6 s in steps of 1/60 s: the loss stands on the 36th or 37th step (float rounding).
int const kGraceSteps = 36;

// The table holds no water and the portal accepts nothing else, so the shortage begins with the
// first update and 0.6 s / (1/60 s) = 36 steps must pass before it counts.
TEST_F(GoalStateTest, ShortageLosesOnlyAfterTheGrace) {
    GameState state = make();
    int const over = stepsUntilOver(state, 100);
    EXPECT_GE(over, kGraceSteps);
    EXPECT_LE(over, kGraceSteps + 1);
    EXPECT_EQ(state.getGameOverReason(), GameState::REASON_NO_FLUID);
}

TEST_F(GoalStateTest, FluidThatAppearsOrCanBeMadeKeepsTheLevelAlive) {
    struct Case {
        char const* name;
        std::function<void(FakeLevel&)> during; // applied after the first shortage step
    } const cases[] = {
        {"water appears", [](FakeLevel& l) { l.particles[TumbelConstants::FLUID_WATER] = 3; }},
        {"water can be made", [](FakeLevel& l) { l.producible.insert(TumbelConstants::FLUID_WATER); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is shared by both cases, so the first case's water must go or the second would
        // never see a shortage.
        level.particles.clear();
        level.producible.clear();
        GameState state = make();
        state.update(kStep);
        EXPECT_FALSE(state.isGameOver());
        c.during(level);
        // 120 steps are 2 s, more than three times the grace, so a loss that was merely delayed
        // would still be caught.
        EXPECT_EQ(stepsUntilOver(state, 120), -1);
        EXPECT_EQ(state.getGameOverReason(), GameState::REASON_NONE);
    }
}

// The grace is granted once per state. It runs on from the first shortage even while water is
// back, and after it has run out a new shortage gets no second delay.
TEST_F(GoalStateTest, SecondShortageLosesInTheSameStep) {
    GameState state = make();
    state.update(kStep); // the grace starts
    level.particles[TumbelConstants::FLUID_WATER] = 1;
    EXPECT_EQ(stepsUntilOver(state, 60), -1); // the grace runs out while water is there
    level.particles.clear();
    state.update(kStep);
    EXPECT_TRUE(state.isGameOver());
    EXPECT_EQ(state.getGameOverReason(), GameState::REASON_NO_FLUID);
}

// Fifty live water particles do not help when no portal accepts water: the shortage is measured
// against the accepted kinds, not against all fluid.
TEST_F(GoalStateTest, NoAcceptedFluidAtAllIsAShortage) {
    level.accepts.clear();
    level.particles[TumbelConstants::FLUID_WATER] = 50;
    GameState state = make();
    // A result of -1, no loss at all, also fails this comparison.
    EXPECT_GE(stepsUntilOver(state, 100), kGraceSteps);
    EXPECT_EQ(state.getGameOverReason(), GameState::REASON_NO_FLUID);
}

TEST_F(GoalStateTest, KilledGeneratorLosesAtOnceWithThePresetsReason) {
    // Water rules out a shortage, so the loss and its reason can come from the generator alone.
    level.particles[TumbelConstants::FLUID_WATER] = 10;
    level.generatorKilled = true;
    GameState bramp = make(GameState::PRESET_BRAMP);
    // A limit of one step shows that this loss has no grace period.
    EXPECT_EQ(stepsUntilOver(bramp, 1), 1);
    EXPECT_EQ(bramp.getGameOverReason(), GameState::REASON_GENERATOR_KILLED_BRAMP);
    GameState tumbel = make(GameState::PRESET_TUMBEL);
    EXPECT_EQ(stepsUntilOver(tumbel, 1), 1);
    EXPECT_EQ(tumbel.getGameOverReason(), GameState::REASON_GENERATOR_KILLED_TUMBEL);
}

TEST_F(GoalStateTest, WithoutGoalsOrSimulationNothingIsDecided) {
    // Both endings are on offer, a killed generator for a loss and full portals for a win, and
    // neither may be taken.
    level.generatorKilled = true;
    level.portalsFull = true;
    GameState noGoals(level.world(), GameState::PRESET_BRAMP, {}, {});
    level.hasSimulation = false;
    GameState noSimulation = make();
    for (GameState* state : {&noGoals, &noSimulation}) {
        EXPECT_EQ(stepsUntilOver(*state, 60), -1);
        EXPECT_FALSE(state->isGameWon());
    }
}

TEST_F(GoalStateTest, FullPortalsWinAndThreeStarsWinTheSecondaryGoals) {
    level.particles[TumbelConstants::FLUID_WATER] = 10;
    GameState state = make(GameState::PRESET_BRAMP, 3);
    state.update(kStep);
    // Water is there but the portals are not full, so the state stays undecided.
    EXPECT_FALSE(state.isGameWon());
    for (int i = 0; i < 3; ++i) {
        reachStar(state, level.star(i));
    }
    // The hook reads this entry afresh, so the change counts from the following update.
    level.portalsFull = true;
    state.update(kStep);
    EXPECT_TRUE(state.isGameWon());
    EXPECT_TRUE(state.isSecondaryGameWon());
    EXPECT_FALSE(state.isSecondaryGameOver());
}

TEST_F(GoalStateTest, TwoStarsWithWinWaitWinOnlyAfterTheWait) {
    level.particles[TumbelConstants::FLUID_WATER] = 10;
    GameState state = make(GameState::PRESET_BRAMP, 2);
    // Asks for exactly two stars and a hold of 1.5 s, about 90 steps, between reaching the primary
    // goals and the win.
    state.setAdditionalRequirements("stars:2 winwait:1.5");
    reachStar(state, level.star(0));
    reachStar(state, level.star(1));
    state.update(kStep);
    EXPECT_FALSE(state.isGameWon()); // the portals are not full yet
    level.portalsFull = true;
    state.update(kStep); // the primary goals are won from here
    int steps = 0;
    // The cap of 200 keeps a win that never comes from hanging the test; the upper bound below
    // then fails instead.
    while (!state.isGameWon() && steps < 200) {
        EXPECT_FALSE(state.isGameOver());
        state.update(kStep);
        ++steps;
    }
    EXPECT_GE(steps, 89); // 1.5 s of steps, counting the one that won the goals
    EXPECT_LE(steps, 91);
    EXPECT_FALSE(state.isGameOver());
}

// No update is run here: the star callback itself judges the limit. One star meets stars:1
// exactly, and the second breaks it.
TEST_F(GoalStateTest, TooManyStarsFailAtOnce) {
    GameState state = make(GameState::PRESET_BRAMP, 2);
    state.setAdditionalRequirements("stars:1");
    reachStar(state, level.star(0));
    EXPECT_FALSE(state.isGameOver());
    reachStar(state, level.star(1));
    EXPECT_TRUE(state.isGameOver());
    EXPECT_EQ(state.getGameOverReason(), GameState::REASON_REQUIREMENTS_FAILED);
}

// The limit is inclusive, so three touches are still allowed and the fourth one loses, again
// without an update.
TEST_F(GoalStateTest, FourthTouchBreaksTouchesThree) {
    GameState state = make();
    state.setAdditionalRequirements("touches:3");
    for (int i = 0; i < 3; ++i) {
        state._notifyTouch();
        EXPECT_FALSE(state.isGameOver());
    }
    state._notifyTouch();
    EXPECT_TRUE(state.isGameOver());
    EXPECT_EQ(state.getGameOverReason(), GameState::REASON_REQUIREMENTS_FAILED);
}

// Each requirement text, one event, and whether the level is then over (reason 7).
TEST_F(GoalStateTest, RequirementTextTable) {
    // The text is parsed first, then the event is sent to the state directly, and over is the
    // verdict right after it with no step in between.
    struct Case {
        char const* text;
        std::function<void(GameState&)> event;
        bool over;
    } const cases[] = {
        {"nospout:a,b", [](GameState& s) { s._notifySpoutActivity(spoutNamed("b")); }, true},
        {"nospout:a,b", [](GameState& s) { s._notifySpoutActivity(spoutNamed("c")); }, false},
        {"noswitch:lever",
         [](GameState& s) {
             // The callback takes an untyped pointer, so this local struct has to match what it
             // reads: the switch pointer first, then an int.
             struct {
                 Switch* sw;
                 int state;
             } change{switchNamed("lever"), 0};
             s._switchChangeCallback(&change);
         },
         true},
        {"noswitch:lever", [](GameState& s) { s._switchChangeCallback(nullptr); }, false},
        {"nomakeice", [](GameState& s) { s._notifyMadeIce(); }, true},
        {"nosteamtouchice", [](GameState& s) { s._notifySteamTouchedIce(); }, true},
        {"explosions:1 onlybombs",
         [](GameState& s) {
             // With onlybombs this one explosion loses although the count of 1 would allow it; the
             // next case sends the same event without the flag and stays alive.
             s._notifyExplosion({0, 0});
         },
         true},
        {"explosions:1",
         [](GameState& s) {
             s._notifyExplosion({0, 0});
         },
         false},
        {"explosions:0 ignoremixing",
         [](GameState& s) {
             // The limit is 0, yet the level goes on because ignoremixing leaves this explosion
             // out of the count.
             s._notifyExplosion({0, 0});
         },
         false},
        {"  touches:0   nomakeice ", [](GameState& s) { s._notifyTouch(); }, true},
        // A value that is not a number, a missing value, an unknown or a world's word is skipped.
        {"touches:many", [](GameState& s) { s._notifyTouch(); }, false},
        {"touches:", [](GameState& s) { s._notifyTouch(); }, false},
        {"maxtouches:0 steamgnomes:1 allowedFluids:water", [](GameState& s) { s._notifyTouch(); }, false},
        // A winwait that is not finite is skipped, so the touch limit holds at once.
        {"winwait:nan touches:0", [](GameState& s) { s._notifyTouch(); }, true},
        {"winwait:5 touches:0", [](GameState& s) { s._notifyTouch(); }, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // A new state per case, since a failed requirement or a counted touch would carry over
        // into the next text.
        GameState state = make();
        state.setAdditionalRequirements(c.text);
        // Reading the text must not decide anything by itself, not even for a limit of 0.
        EXPECT_FALSE(state.isGameOver());
        c.event(state);
        EXPECT_EQ(state.isGameOver(), c.over);
        EXPECT_EQ(state.getGameOverReason(), c.over ? int(GameState::REASON_REQUIREMENTS_FAILED) : 0);
    }
    // What is skipped says so: a word without its value (a space for the colon), a misspelt flag.
    for (char const* text : {"touches 0", "nomakeicee", "touches:", "touches:many", "frobnicate:3"}) {
        SCOPED_TRACE(text);
        // Opened anew for each text and before parsing, so the message found below must come from
        // this very text.
        DbTest::LogCapture log;
        GameState state = make();
        state.setAdditionalRequirements(text);
        EXPECT_TRUE(log.contains("GameState - ")) << "skipped without a word";
    }
}

TEST_F(GoalStateTest, LoseFluidAndWaitForWinDecideTheWin) {
    level.particles[TumbelConstants::FLUID_WATER] = 5;
    level.particles[TumbelConstants::FLUID_ACIDWATER] = 2;
    GameState state = make();
    // The list mixes upper and lower case and has an empty entry between the commas; both named
    // fluids must still be recognised.
    state.setAdditionalRequirements("losefluid:AcidWater,,water");
    level.portalsFull = true;
    state.update(kStep);
    EXPECT_FALSE(state.isGameWon());
    level.particles[TumbelConstants::FLUID_ACIDWATER] = 0;
    // There is no update between these checks: isGameWon follows the particle counts as they are
    // now, and all listed fluids have to be gone.
    EXPECT_FALSE(state.isGameWon()); // water too
    level.particles[TumbelConstants::FLUID_WATER] = 0;
    EXPECT_TRUE(state.isGameWon());

    level.portalsFull = false;
    GameState noWait = make();
    // A wait of 0 is over at once, so the state is won before its first step.
    noWait.setAdditionalRequirements("waitforwin:0 nomakeice");
    EXPECT_TRUE(noWait.isGameWon()); // the portals need not be full
    // The second text takes over from the first on the same state, and with a second still to wait
    // the win is withdrawn.
    noWait.setAdditionalRequirements("waitforwin:1");
    EXPECT_FALSE(noWait.isGameWon());
}

TEST_F(GoalStateTest, SecondaryGoalCountsAreCappedAtThree) {
    for (int i = 0; i < 5; ++i) {
        // Stars 0 to 3 get type 1 and star 4 gets type 2.
        level.starTypes[level.star(i)] = i < 4 ? 1 : 2;
    }
    GameState state = make(GameState::PRESET_BRAMP, 5);
    // Type -1 asks for all types together: five stars, reported as 3.
    EXPECT_EQ(state.getNumSecondaryGoalsOfType(-1), 3);
    EXPECT_EQ(state.getNumSecondaryGoalsOfType(2), 1);
    EXPECT_EQ(state.getNumSecondaryGoalsOfType(7), 0);
    // Four failures of type 1 are reported, one more than the cap lets through.
    for (int i = 0; i < 4; ++i) {
        GameState::StarChangeParameters change{level.star(i), false, true};
        state._starChangeCallback(&change);
    }
    reachStar(state, level.star(4));
    EXPECT_EQ(state.getNumSecondaryGoalFailures(-1), 3);
    EXPECT_EQ(state.getNumSecondaryGoalFailures(2), 0);
    EXPECT_EQ(state.getNumSecondaryGoalSuccesses(2), 1);
    // Without water the update below would also start a shortage.
    level.particles[TumbelConstants::FLUID_WATER] = 1;
    // The verdict on the secondary goals is checked after a step, with the failures already
    // reported.
    state.update(kStep);
    EXPECT_TRUE(state.isSecondaryGameOver());
    EXPECT_FALSE(state.isSecondaryGameWon());
}

TEST_F(GoalStateTest, OverflowIsTheSumOverThePortals) {
    level.overflow[level.portal(0)] = 2;
    level.overflow[level.portal(1)] = 3;
    // Built directly because make passes a single portal. The sum is 2 + 3 = 5.
    GameState state(level.world(), GameState::PRESET_BRAMP, {level.portal(0), level.portal(1)}, {});
    EXPECT_EQ(state.getGoalOverflow(), 5);
    // Holds although the table's portalsFull is still false.
    EXPECT_TRUE(state.areGoalsFull());
}

// The text must match exactly, case included. Anything else falls back to the Tumbel preset but
// leaves the storyline alone, so the last three cases keep Zelk while the exact word Tumbel
// changes it.
TEST_F(GoalStateTest, PresetTextsAndTheStoryline) {
    struct Case {
        char const* text;
        GameState::StatePreset preset;
        int storyline;
    } const cases[] = {
        {"Tumbel", GameState::PRESET_TUMBEL, TumbelConstants::STORYLINE_TUMBEL},
        {"Bramp", GameState::PRESET_BRAMP, TumbelConstants::STORYLINE_ZELK},
        {"Bonus", GameState::PRESET_BONUS, TumbelConstants::STORYLINE_ZELK},
        {"bramp", GameState::PRESET_TUMBEL, TumbelConstants::STORYLINE_ZELK},
        {"Zelk", GameState::PRESET_TUMBEL, TumbelConstants::STORYLINE_ZELK},
        {"", GameState::PRESET_TUMBEL, TumbelConstants::STORYLINE_ZELK},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // Needed in each round, because the first case moves the shared storyline to Tumbel.
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_ZELK;
        GameState state(level.world());
        state.init(c.text, {level.portal(0)}, {});
        EXPECT_EQ(state.getPreset(), c.preset);
        EXPECT_EQ(GameSettings::currentStoryline, c.storyline);
    }
    GameSettings::currentStoryline = TumbelConstants::STORYLINE_ZELK;
    // Giving the preset as a value switches the storyline too, unlike the fallback from an unknown
    // text.
    GameState byValue = make(GameState::PRESET_TUMBEL);
    EXPECT_EQ(GameSettings::currentStoryline, TumbelConstants::STORYLINE_TUMBEL);
}

TEST_F(GoalStateTest, BonusLevelFollowsTheWorldAndCannotBeLostWhileHeldOpen) {
    level.bonusLevel = true;
    GameState state(level.world());
    // No portals or stars are given, so the verdict has to come from the world's bonus hooks.
    state.init("Bonus", {}, {});
    level.bonusFail = true;
    state.update(kStep);
    EXPECT_TRUE(state.isGameOver());
    // Holding the level open hides the loss without clearing it: once allowed again, the state is
    // over with no further step.
    state.setBonusGameOverAllowed(false);
    EXPECT_FALSE(state.isGameOver());
    state.setBonusGameOverAllowed(true);
    EXPECT_TRUE(state.isGameOver());

    level.bonusFail = false;
    level.bonusWon = true;
    // A new state, since the one above has already recorded a loss.
    GameState won(level.world());
    won.init("Bonus", {}, {});
    won.update(kStep);
    EXPECT_TRUE(won.isGameWon());
    EXPECT_FALSE(won.isGameOver());
}

TEST_F(GoalStateTest, UnsetHooksAnswerNoneAndSayItOnce) {
    // Replaces the fixture's hooks with empty ones before the state is built, so none of its
    // questions reaches the table.
    GameState::hooks() = GameStateHooks();
    DbTest::LogCapture log;
    GameState state(level.world(), GameState::PRESET_BRAMP, {level.portal(0)}, {level.star(0)});
    state._notifySpoutActivity(spoutNamed("a"));
    // The repeat is there for the count below: two questions to the same unset hook must leave a
    // single log line.
    state._notifySpoutActivity(spoutNamed("a"));
    state.setAdditionalRequirements("nospout:a");
    EXPECT_FALSE(state.isGameOver()); // the unnamed spout counts for nothing
    // One second of steps, longer than the grace, so a missing simulation is not mistaken for a
    // shortage.
    for (int i = 0; i < 60; ++i) {
        state.update(kStep); // no simulation: nothing is decided
    }
    EXPECT_FALSE(state.isGameOver());
    EXPECT_EQ(state.getGoalOverflow(), 0);
    // An unset starType answers 0, which puts the one star under type 0.
    EXPECT_EQ(state.getNumSecondaryGoalsOfType(0), 1);
    int spoutLines = 0;
    for (std::string const& line : log.lines()) {
        spoutLines += line.find("spoutName") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(spoutLines, 1);
    EXPECT_TRUE(log.contains("fluidSimulation"));
    EXPECT_TRUE(log.contains("portalAcceptableFluids"));
}

// ---- The "not a drop" achievement ------------------------------------------------

char const* const kAchievementsTable = R"SQL(
CREATE TABLE Achievements (Rowid INTEGER PRIMARY KEY, HasViewed INTEGER DEFAULT 0, ID TEXT NOT NULL,
    Progress INTEGER NOT NULL DEFAULT 0, PercentComplete REAL NOT NULL DEFAULT 0, Hidden INTEGER DEFAULT 0,
    PreEarnedDescription TEXT DEFAULT '', EarnedDescription TEXT DEFAULT '', Image TEXT DEFAULT '',
    Points INTEGER DEFAULT 10, SortingGroup INTEGER DEFAULT 0, FacebookDescription TEXT DEFAULT '');
INSERT INTO Achievements (Rowid, ID, Progress) VALUES (1, 'ACH_NOT_A_DROP', 0), (2, 'ACH_NOT_A_DROP''--', 0);
)SQL";

// Adds a real database with two rows whose IDs differ by a trailing quote and dashes, so a loss
// that touched the wrong row would show.
class NotADropTest : public GoalStateTest {
protected:
    // The order matters: the table must exist before it is opened, and the shared manager is
    // emptied before it loads the rows, so nothing stays from an earlier test.
    void SetUp() override {
        GoalStateTest::SetUp();
        DbTest::makeDatabase("game.db", kAchievementsTable);
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
        manager()->_clear();
        manager()->loadAchievements("Achievements");
    }
    // Undoes SetUp in reverse. The database is closed here, before the scratch folder member is
    // destroyed.
    void TearDown() override {
        manager()->_clear();
        Vostrel::DatabaseManager::closeDatabase();
        GoalStateTest::TearDown();
    }
    static Vostrel::AchievementManager* manager() { return Vostrel::AchievementManager::getInstancePtr(); }
    // Reads the row from the database, not from the manager's copy. The ID is bound as a value, so
    // a quote in it is plain data; -1 means there is no such row.
    static int progress(char const* id) {
        Vostrel::DatabaseIterator it("Progress", "Achievements", "ID = ?", Vostrel::SqlValues{id});
        return it.next() ? it.getIntAtIndex(0) : -1;
    }
    // Plays a level into a final no-fluid loss and some steps past it.
    void loseForWantOfFluid() {
        // Needs a table without water, and mLosses equal to the stored progress on entry.
        GameState state = make();
        state.update(kStep);
        EXPECT_EQ(progress("ACH_NOT_A_DROP"), 0 + mLosses) << "counted while the grace may take it back";
        // Rejects the -1 of a level that was not lost.
        EXPECT_GT(stepsUntilOver(state, 100), 0);
        // Half a second past the loss, in which the same loss must not be counted again.
        for (int i = 0; i < 30; ++i) {
            state.update(kStep);
        }
        ++mLosses;
        EXPECT_EQ(progress("ACH_NOT_A_DROP"), mLosses);
    }

    DbTest::ScratchFolder mFolder;
    // The progress the row is expected to hold, kept in step by loseForWantOfFluid.
    int mLosses = 0;
};

TEST_F(NotADropTest, CountedOncePerFinalLossAndOnlyThatRow) {
    // A shortage that water ends within the grace is not counted.
    GameState saved = make();
    saved.update(kStep);
    // Water returns after one short step and stays past the end of the grace, so this shortage
    // never becomes a loss.
    level.particles[TumbelConstants::FLUID_WATER] = 1;
    EXPECT_EQ(stepsUntilOver(saved, 60), -1);
    level.particles.clear();
    EXPECT_EQ(progress("ACH_NOT_A_DROP"), 0);

    loseForWantOfFluid();
    loseForWantOfFluid();
    // The row with the similar ID must still be untouched after two losses.
    EXPECT_EQ(progress("ACH_NOT_A_DROP'--"), 0);
    EXPECT_EQ(manager()->getAchievement("ACH_NOT_A_DROP")->mPercentComplete, 0.0f);
}

TEST_F(NotADropTest, ReportedPastNineteen) {
    // Writes the row directly to spare 18 played losses; mLosses is set to match, or the helper's
    // own checks would fail.
    Vostrel::DatabaseManager::updateEntry("Achievements", "Progress = ?", "ID = ?",
                                          Vostrel::SqlValues{18, "ACH_NOT_A_DROP"});
    mLosses = 18;
    loseForWantOfFluid(); // 19: not yet
    EXPECT_EQ(manager()->getAchievement("ACH_NOT_A_DROP")->mPercentComplete, 0.0f);
    loseForWantOfFluid(); // 20
    EXPECT_EQ(manager()->getAchievement("ACH_NOT_A_DROP")->mPercentComplete, 100.0f);
    // The full percentage has to reach the table as well as the manager's object.
    Vostrel::DatabaseIterator it("PercentComplete", "Achievements", "ID = ?",
                                 Vostrel::SqlValues{"ACH_NOT_A_DROP"});
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getFloatAtIndex(0), 100.0f);
}

} // namespace
