// Generator, door, portal and toadstool.
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/Portal.h"
#include "game/objects/Toadstool.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/game/simulation/FluidTestWorld.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using namespace ObjectTest;
using Tumbel::Door;
using Tumbel::Generator;
using Tumbel::InteractiveObject;
using Tumbel::Portal;
using Tumbel::Toadstool;
using TumbelConstants::FluidType;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// One 60 Hz step. The tests turn step counts into seconds with it, so 30 updates stand for half a
// second.
constexpr float kDt = 1.0f / 60.0f;

// Stands in for the gameplay screen: the lambdas put into the shared screenHooks() write what the
// objects report into the fixture's fields, where a test can read it back.
class KindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The storyline is static state that outlives a test, so it is set again before each one.
        Tumbel::GameSettings::currentStoryline = TC::STORYLINE_TUMBEL;
        auto& hooks = InteractiveObject::screenHooks();
        hooks.setEnabledPauseAndReset = [this](bool enabled) { pauseAndReset.push_back(enabled); };
        // Reads resultsScreen at the time of the call, so a test can let the results screen appear
        // halfway through.
        hooks.resultsPortalPresent = [this]() { return resultsScreen; };
        // Ignores the flag and counts calls: one call is one drop in the meter.
        hooks.addFluidToMeter = [this](bool) { ++meterDrops; };
        hooks.gameEnded = [this](int state) { ended.push_back(state); };
    }
    // The hooks hold lambdas that captured this fixture. Putting default hooks back keeps a later
    // object from calling into a destroyed test.
    void TearDown() override { InteractiveObject::screenHooks() = Tumbel::ObjectScreenHooks(); }

    // Builds a generator at the origin that accepts the named fluids. World and simulation stay
    // unset, so a test that needs emission has to set mWorld itself.
    std::unique_ptr<Generator> generator(std::string const& allowed) {
        auto g = std::make_unique<Generator>(Vector2(0, 0), 0.0f, Vector2(1, 1));
        g->setProperties(props({{"AllowedFluids", allowed}, {"GeneratorSprites", "0"}}));
        // The sprite knows the idle animation and the three kill animations, so the name of the
        // current one shows how the generator broke. It becomes main sprite 0, the index given in
        // GeneratorSprites.
        g->addSprite(spriteWith({"IDLE", "HEAT_KILL", "COLD_KILL", "GOO_KILL"}), Vector2(0, 0), 0,
                     Vector2(1, 1), true, 0);
        return g;
    }

    // The values passed to setEnabledPauseAndReset, in call order. A break adds one false.
    std::vector<bool> pauseAndReset;
    bool resultsScreen = false;
    int meterDrops = 0;
    // The states passed to gameEnded, in call order. The length shows whether the end was reported
    // more than once.
    std::vector<int> ended;
};

// ---- Generator -------------------------------------------------------------------

TEST_F(KindsTest, GeneratorAcceptsByKindAndTemperature) {
    // "taken" and "broken" are separate because addParticles also returns true for a particle that
    // breaks the generator. killSign is 1 for a heat kill, -1 for a cold kill and 0 for goo or no
    // kill. In hot mode water passes at 4, 0 and -4, while steam passes at 4 and breaks the
    // generator at 0.
    struct Case {
        char const* name;
        char const* allowed;
        int mode;
        FluidType fluid;
        float temperature;
        bool taken;
        bool broken;
        char const* animation;
        float killSign;
    } const cases[] = {
        {"water hot in hot mode", "water", Generator::TM_HOT, TC::FLUID_WATER, 4, true, false, "IDLE", 0},
        {"water cold in hot mode", "water", Generator::TM_HOT, TC::FLUID_WATER, -4, true, false, "IDLE", 0},
        {"water normal in hot mode", "water", Generator::TM_HOT, TC::FLUID_WATER, 0, true, false, "IDLE", 0},
        {"steam 4 in hot mode", "steam", Generator::TM_HOT, TC::FLUID_STEAM, 4, true, false, "IDLE", 0},
        {"steam 0 in hot mode", "steam", Generator::TM_HOT, TC::FLUID_STEAM, 0, true, true, "GOO_KILL", 0},
        {"steam cold in normal mode", "steam", Generator::TM_NORMAL, TC::FLUID_STEAM, -4, true, true,
         "COLD_KILL", -1},
        {"empty set, hot water", "", Generator::TM_ANY, TC::FLUID_WATER, 4, true, true, "HEAT_KILL", 1},
        {"acid into water", "water", Generator::TM_ANY, TC::FLUID_ACIDWATER, 0, true, true, "GOO_KILL", 0},
    };
    for (Case const& c : cases) {
        // A fresh generator for each row, because a break is lasting and would spoil the rows
        // after it.
        auto g = generator(c.allowed);
        g->mTemperatureMode = c.mode;
        EXPECT_EQ(g->addParticles(c.fluid, 1, c.temperature), c.taken) << c.name;
        EXPECT_EQ(g->mBroken, c.broken) << c.name;
        EXPECT_EQ(currentAnimation(g->getMainSprite(0)), c.animation) << c.name;
        EXPECT_EQ(g->mKillSign, c.killSign) << c.name;
        // Reading the count also resets it: after one accepted particle the first call gives 1 and
        // the second 0. A particle that breaks the generator is not counted, though addParticles
        // returned true for it.
        EXPECT_EQ(g->getParticleData(), c.broken ? 0 : 1) << c.name;
        EXPECT_EQ(g->getParticleData(), 0) << c.name;
    }
}

TEST_F(KindsTest, GeneratorBreaksOnceAndRefusesBlockedFluidsWithoutBreaking) {
    auto g = generator("water");
    // Steam is not among the accepted fluids either, so without the block it would break this
    // generator. The block wins: the particle is refused and nothing breaks.
    g->setBlockedFluids({TC::FLUID_STEAM});
    EXPECT_FALSE(g->addParticles(TC::FLUID_STEAM, 1, 4));
    EXPECT_FALSE(g->mBroken);
    EXPECT_TRUE(pauseAndReset.empty());
    EXPECT_TRUE(g->addParticles(TC::FLUID_ACIDWATER, 1, 0));
    // The generator is already broken here. The wrong fluid is still taken, but it sends no second
    // hook call, and the temperature of -2 does not replace GOO_KILL with COLD_KILL.
    EXPECT_TRUE(g->addParticles(TC::FLUID_CLOUDWATER, 1, -2));
    EXPECT_EQ(pauseAndReset, std::vector<bool>{false}) << "the gameplay screen hears of the first break only";
    EXPECT_EQ(currentAnimation(g->getMainSprite(0)), "GOO_KILL");
    EXPECT_FALSE(g->addParticles(TC::FLUID_WATER, 1, 0)) << "a broken generator refuses what it accepts";
    // Default hooks have no functions set, which is the state without a gameplay screen. Breaking
    // must not depend on anyone listening.
    InteractiveObject::screenHooks() = Tumbel::ObjectScreenHooks();
    auto quiet = generator("");
    EXPECT_TRUE(quiet->addParticles(TC::FLUID_WATER, 1, 0)) << "no gameplay screen: still breaks";
    EXPECT_TRUE(quiet->mBroken);
}

TEST_F(KindsTest, GeneratorReEmitsWhatItTookAtItsRate) {
    Tumbel::World world(1.0f, 10);
    Vostrel::AABB const box(Vector2(-40, -40), Vector2(40, 40));
    world.mFluidSim = new Tumbel::FluidSimulation(64, box, box, &world);
    auto g = generator("water");
    // The generator finds the simulation through its world, so mWorld has to be set before the
    // updates below.
    g->mWorld = &world;
    // A second setProperties call adds to the first: water, allowed by the helper, is still
    // accepted afterwards. Giving these spawn values is what turns mReEmits on.
    g->setProperties(props({{"SpawnOffset", Vector2(1, 0)},
                            {"ParticlesPerSecond", 2.0f},
                            {"SpawnDirection", Vector2(0, -1)},
                            {"ParticleSpeed", 3.0f}}));
    EXPECT_TRUE(g->mReEmits);
    ASSERT_TRUE(g->addParticles(TC::FLUID_WATER, 1, 0));
    auto* water = world.mFluidSim->getParticlesForFluid(TC::FLUID_WATER);
    // The first emission only fetches the world's simulation.
    for (int i = 0; i < 30; ++i) {
        g->update(kDt);
    }
    EXPECT_EQ(g->mFluidSim, world.mFluidSim);
    EXPECT_EQ(water->getNumLiveParticles(), 0);
    // Empties the queue and the fraction of an emission saved up so far. Otherwise leftovers from
    // the first half second would shift the timing measured next.
    g->mReEmitQueue.clear();
    g->mEmissionCarry = 0.0f;

    ASSERT_TRUE(g->addParticles(TC::FLUID_WATER, 10, 0));
    EXPECT_EQ(g->nextFluidInQueue(), TC::FLUID_WATER);
    int steps = 0;
    // The limit of 600 steps, or 10 s, ends the loop when the generator emits too few particles,
    // so the test fails instead of hanging.
    while (water->getNumLiveParticles() < 10 && steps < 60 * 10) {
        g->update(kDt);
        ++steps;
    }
    EXPECT_EQ(water->getNumLiveParticles(), 10);
    // Ten particles at two a second take 5 s, or 300 steps. The tolerance of 0.05 s leaves room
    // for three steps.
    EXPECT_NEAR(steps * kDt, 5.0f, 0.05f) << "two a second";
    // -1 means that the queue is empty: each queued particle came out once.
    EXPECT_EQ(g->nextFluidInQueue(), -1);
    // The highest index is itself a valid slot, hence <=. Slots may hold dead particles, so the
    // loop looks for the first live one and checks that.
    for (int i = 0; i <= water->getHighestIndex(); ++i) {
        Tumbel::FluidParticle* p = water->getParticle(i);
        if (p->mAlive) {
            EXPECT_EQ(p->mPosition, Vector2(1, 0));
            // Speed is stored as the distance between the previous and the current position.
            // Direction (0, -1) at speed 3 gives -3 / 60 = -0.05 for one step. The simulation is
            // never stepped here, so the particle still shows its starting values.
            EXPECT_NEAR(p->mPosition.y - p->mPrevPosition.y, -3.0f * kDt, 1e-5f);
            break;
        }
    }
}

// ---- Door ------------------------------------------------------------------------

TEST_F(KindsTest, DoorSharesTheGoalAmongItsInputs) {
    // The goal of 20 is divided among the inputs, rounded down, but never below 1: three inputs
    // need 20 / 3 = 6 each, and 25 inputs would get 0 and are raised to 1.
    struct Case {
        int inputs;
        int required;
    } const cases[] = {{1, 20}, {2, 10}, {3, 6}, {4, 5}, {20, 1}, {25, 1}};
    for (Case const& c : cases) {
        Door door(Vector2(0, 0), 0.0f, Vector2(1, 1));
        std::vector<std::unique_ptr<Generator>> generators;
        for (int i = 0; i < c.inputs; ++i) {
            generators.push_back(generator("water"));
            door.addGenerator(generators.back().get());
        }
        // Each input is checked, not just the last, because adding a generator also has to lower
        // the shares of those added before it.
        for (auto const& input : door.mInputs) {
            EXPECT_EQ(input.required, c.required) << c.inputs;
        }
        // The link runs both ways: the door lists its generator as an input, and the generator
        // lists the door.
        EXPECT_EQ(generators[0]->mDoors, std::vector<Door*>{&door});
    }
}

TEST_F(KindsTest, DoorIsDoneWhenOneInputHasItsShare) {
    Door door(Vector2(0, 0), 0.0f, Vector2(1, 1));
    auto a = generator("water");
    auto b = generator("water");
    auto c = generator("steam");
    // The order matters: the steam generator goes in last because the top light takes its colour
    // from the latest input.
    for (Generator* g : {a.get(), b.get(), c.get()}) {
        door.addGenerator(g);
    }
    EXPECT_EQ(door.mTopLightColor, Door::COLOR_TOP_HEAT) << "the last input takes steam alone";
    a->addParticles(TC::FLUID_WATER, 5, 0);
    b->addParticles(TC::FLUID_WATER, 4, 0);
    // The door picks up its generators' counts in update, not in addParticles. With shares of 20 /
    // 3 = 6, the inputs stand at 5 and 4. Together they pass 6, but neither does alone, so the
    // door stays inactive.
    door.update(kDt);
    EXPECT_FALSE(door.mActive);
    EXPECT_EQ(door.getOverflow(), 0);
    // Raises the second input to 4 + 4 = 8. That is 2 past its share of 6, while the first input,
    // at 5, adds nothing to the overflow.
    b->addParticles(TC::FLUID_WATER, 4, 0);
    door.update(kDt);
    EXPECT_TRUE(door.mActive);
    EXPECT_EQ(door.getOverflow(), 2) << "only the input past its share overflows";
    EXPECT_EQ(door.getAcceptableFluids(), (std::set<FluidType>{TC::FLUID_STEAM, TC::FLUID_WATER}));
    // Removal undoes the link on both sides. Removing the same generator again finds nothing and
    // returns false.
    EXPECT_TRUE(door.removeGenerator(b.get()));
    EXPECT_FALSE(door.hasGenerator(b.get()));
    EXPECT_TRUE(b->mDoors.empty());
    // Two inputs would get 10 each if the goal were shared out again. Removal leaves the 6 in
    // place, so an input's progress keeps its meaning.
    EXPECT_EQ(door.mInputs[0].required, 6) << "shares are kept";
    EXPECT_FALSE(door.removeGenerator(b.get()));
}

TEST_F(KindsTest, DoorMeterCatchesUpAndTheGameEndsOnce) {
    Door door(Vector2(0, 0), 0.0f, Vector2(1, 1));
    auto g = generator("water");
    door.addGenerator(g.get());
    g->addParticles(TC::FLUID_WATER, 7, 0);
    // The door counts these 7 particles although there is no meter to fill yet. The difference is
    // kept and paid out once the results screen is there.
    door.update(kDt);
    EXPECT_EQ(meterDrops, 0) << "no results screen yet";
    resultsScreen = true;
    door.update(kDt);
    EXPECT_EQ(meterDrops, 7) << "the meter catches up in one update";
    // Brings the input to 7 + 14 = 21, one past the goal of 20. The meter gets the extra drop too,
    // so it ends at 21 and not at 20.
    g->addParticles(TC::FLUID_WATER, 14, 0);
    door.update(kDt);
    // The door is already done at this point. The second update shows that neither the end of the
    // game nor the drops are reported again.
    door.update(kDt);
    EXPECT_EQ(meterDrops, 21);
    EXPECT_TRUE(door.mActive);
    EXPECT_EQ(ended, std::vector<int>{0});
}

// ---- Portal ----------------------------------------------------------------------

TEST_F(KindsTest, PortalMakesItsDoorsAndIsDoneWhenAllAreDone) {
    // The number asked for is held between 1 and MAX_DOORS. The largest int checks that a
    // senseless property cannot make the portal create that many doors.
    struct Case {
        int asked;
        size_t made;
    } const cases[] = {{0, 1}, {-3, 1}, {3, 3}, {2147483647, size_t(Portal::MAX_DOORS)}};
    for (Case const& c : cases) {
        Portal portal(Vector2(5, 5), 0.0f, Vector2(1, 1));
        portal.setProperties(props({{"NumberDoors", c.asked}}));
        // The doors are created here from the properties, so NumberDoors has to be set first.
        portal._initFinished();
        ASSERT_EQ(portal.mDoors.size(), c.made) << c.asked;
        EXPECT_EQ(portal.mDoors[0]->getWorldPosition2D(), Vector2(0, 0))
            << "no guide: the doors stand at the origin";
        for (Door* door : portal.mDoors) {
            // Sets the result directly, without generators or particles, because the portal just
            // reads its doors' mActive in update.
            door->mActive = true;
        }
        portal.update(kDt);
        EXPECT_TRUE(portal.mActive) << c.asked;
        // These doors are in no world that would delete them, so the test does it. _clearDoors
        // follows so that the portal is not left with pointers to deleted doors when it is
        // destroyed.
        for (Door* door : portal.mDoors) {
            delete door;
        }
        portal._clearDoors();
    }
}

TEST_F(KindsTest, PortalGuideSpritePlacesTheDoorsAndTheBeamPlays) {
    Portal portal(Vector2(5, 5), 0.0f, Vector2(1, 1));
    portal.addSprite(spriteWith({"DEFAULT"}), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
    // The guide sprite: its offset (2, -1) from the portal at (5, 5) puts the doors at (7, 4). It
    // merely marks the place and is hidden once the doors stand.
    portal.addSprite(spriteWith({"DEFAULT"}), Vector2(2, -1), 0, Vector2(1, 1), true, 0);
    portal.setProperties(props({{"DoorGuideSpriteIndex", 1}, {"BeamSpriteIndex", 0}, {"NumberDoors", 2}}));
    portal._initFinished();
    ASSERT_EQ(portal.mDoors.size(), 2u);
    EXPECT_EQ(portal.mDoors[1]->getWorldPosition2D(), Vector2(7, 4));
    EXPECT_FALSE(portal.getMainSprite(1)->isVisible());
    EXPECT_EQ(currentAnimation(portal.getMainSprite(0)), "DEFAULT");
    auto g = generator("water");
    portal.mDoors[0]->addGenerator(g.get());
    // Writes the count directly. A single input needs the full 20, so 23 leaves an overflow of 3,
    // which the portal passes on from its door.
    portal.mDoors[0]->mInputs[0].received = 23;
    EXPECT_EQ(portal.getOverflow(), 3);
    EXPECT_EQ(portal.getAcceptableFluids(), std::set<FluidType>{TC::FLUID_WATER});
    portal.mDoors[0]->mActive = true;
    portal.update(kDt);
    EXPECT_FALSE(portal.mActive) << "one door of two";
    portal.hideBeamSprite();
    EXPECT_FALSE(portal.getMainSprite(0)->isVisible());
    // Frees the generator while the door it is linked to still exists, so its mDoors entry does
    // not point to a deleted door.
    g.reset();
    for (Door* door : portal.mDoors) {
        delete door;
    }
    portal._clearDoors();
}

// ---- Toadstool -------------------------------------------------------------------

class ToadstoolTest : public KindsTest {
protected:
    void SetUp() override {
        // The override hides the base version, so the hooks and the storyline are set up by
        // calling it here.
        KindsTest::SetUp();
        Vostrel::AABB const box(Vector2(-40, -40), Vector2(40, 40));
        world.mFluidSim = new Tumbel::FluidSimulation(64, box, box, &world);
        toadstool = std::make_unique<Toadstool>(Vector2(0, 0), 0.0f, Vector2(1, 1), world.mFluidSim);
        // A square from -2 to 2 around the origin. The particles of these tests are placed inside
        // it, so a push-out would show as a changed position.
        toadstool->addShape({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    }
    // Adds a particle whose previous position is a little off, which gives it some motion. The
    // kind also indexes FluidDescriptions for the mass, so it has to be a valid fluid type.
    Tumbel::FluidParticle* add(int kind, Vector2 at) {
        return world.mFluidSim->addParticle(static_cast<FluidType>(kind),
                                            TC::FluidDescriptions[kind].particleMass, at,
                                            at + Vector2(0.1f, 0.1f), 0.0f);
    }
    int touch(Tumbel::FluidParticle* p) {
        // Starts as true so that the check below proves the toadstool sets it to false itself. A
        // touched particle must not be removed by the collision.
        bool remove = true;
        toadstool->particleHasCollided(*world.mFluidSim, *p, 0, remove);
        EXPECT_FALSE(remove);
        return 0;
    }
    // Declared before the toadstool and therefore destroyed after it: the toadstool holds a
    // pointer to this world's simulation.
    Tumbel::World world{1.0f, 10};
    std::unique_ptr<Toadstool> toadstool;
};

TEST_F(ToadstoolTest, WaterTurnsToAcidAndOtherKindsPassUnchanged) {
    for (int kind : {TC::FLUID_STEAM, TC::FLUID_CLOUDWATER, TC::FLUID_ACIDWATER, TC::FLUID_CLOUD}) {
        Tumbel::FluidParticle* p = add(kind, Vector2(0.5f, 0.5f));
        touch(p);
        EXPECT_EQ(p->mPosition, Vector2(0.5f, 0.5f)) << "no push-out";
        EXPECT_EQ(p->mFluidType, kind);
    }
    EXPECT_FALSE(toadstool->mConverted);
    Tumbel::FluidParticle* water = add(TC::FLUID_WATER, Vector2(1, 1));
    // The touch sets mConverted and queues the particle. The change of kind waits for update, so
    // particles are not swapped while a collision is being handled.
    touch(water);
    EXPECT_TRUE(toadstool->mConverted);
    EXPECT_EQ(water->mPosition, Vector2(1, 1));
    toadstool->update(kDt);
    EXPECT_EQ(world.mFluidSim->getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles(), 0);
    // One acid particle is left from the loop above and one comes from the converted water, hence
    // 2.
    EXPECT_EQ(world.mFluidSim->getParticlesForFluid(TC::FLUID_ACIDWATER)->getNumLiveParticles(), 2);
    EXPECT_TRUE(toadstool->mPending.empty());
}

TEST_F(ToadstoolTest, WaterRemovedBeforeTheUpdateIsNotConverted) {
    Tumbel::FluidParticle* water = add(TC::FLUID_WATER, Vector2(1, 1));
    touch(water);
    // The particle dies between the touch and the update, so its queued conversion is out of date
    // and has to be dropped. The steam added at the same spot must not be converted in its place.
    world.mFluidSim->removeParticle(*water);
    Tumbel::FluidParticle* steam = add(TC::FLUID_STEAM, Vector2(1, 1));
    toadstool->update(kDt);
    EXPECT_EQ(steam->mFluidType, TC::FLUID_STEAM);
    EXPECT_EQ(world.mFluidSim->getParticlesForFluid(TC::FLUID_ACIDWATER)->getNumLiveParticles(), 0);
}

TEST_F(ToadstoolTest, MushroomSoupCountsOncePerFlag) {
    DbTest::ScratchFolder scratch;
    // The template database the build writes, one count short of the threshold.
    std::filesystem::copy_file(ContentTest::contentPath("/Tumbel/Data/tobbs.db"), "game.db");
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
    // Starting at 48, the two counts below lead to 49 and then to 50, where the achievement is
    // complete.
    ASSERT_TRUE(Vostrel::DatabaseManager::updateEntry("Achievements", "Progress = ?", "ID = ?",
                                                      Vostrel::SqlValues{48, "ACH_MUSHROOM_SOUP"}));
    auto* achievements = Vostrel::AchievementManager::getInstancePtr();
    // The manager is a single shared instance. It is emptied and loaded after the entry was
    // changed, so that it starts from 48 and not from older values.
    achievements->_clear();
    achievements->loadAchievements("Achievements");
    // The toadstool reaches the goal's mMushroomSoupAllowed flag through its world.
    toadstool->mWorld = &world;
    // Reads the database and not the manager, so it shows that a count was written straight away.
    // -1 means that there is no such entry.
    auto progress = [](char const* id) {
        Vostrel::DatabaseIterator it("Progress", "Achievements", "ID = ?", Vostrel::SqlValues{id});
        return it.next() ? it.getIntAtIndex(0) : -1;
    };
    world.mGoal.mMushroomSoupAllowed = true;
    // The first touch counts and clears the flag, so the other four add nothing: 48 becomes 49,
    // not 53.
    for (int i = 0; i < 5; ++i) {
        touch(add(TC::FLUID_WATER, Vector2(0, 0)));
    }
    EXPECT_EQ(progress("ACH_MUSHROOM_SOUP"), 49);
    EXPECT_FALSE(world.mGoal.mMushroomSoupAllowed);
    // Setting the flag again allows exactly one more count.
    world.mGoal.mMushroomSoupAllowed = true;
    touch(add(TC::FLUID_WATER, Vector2(0, 0)));
    EXPECT_EQ(progress("ACH_MUSHROOM_SOUP"), 50);
    Vostrel::DatabaseIterator percent("PercentComplete", "Achievements", "ID = ?",
                                      Vostrel::SqlValues{"ACH_MUSHROOM_SOUP"});
    ASSERT_TRUE(percent.next());
    EXPECT_FLOAT_EQ(static_cast<float>(percent.getFloatAtIndex(0)), 100.0f);
    // Leaves no loaded achievements behind in the shared manager for tests that run later.
    achievements->_clear();
    Vostrel::DatabaseManager::closeDatabase();
}

} // namespace

namespace {

// ---- The world's side ------------------------------------------------------------

struct Counted : public InteractiveObject {
    // Takes a pointer to the caller's counter, which has to outlive the object because the
    // destructor adds to it.
    explicit Counted(int* deaths)
        : InteractiveObject(Vector2(0, 0), 0, Vector2(1, 1), -1, true, false), mDeaths(deaths) {}
    ~Counted() override { ++*mDeaths; }
    int* mDeaths;
};

TEST_F(KindsTest, WorldAnswersGoalHooksAndDeletesItsObjects) {
    // Declared outside the inner block so that it still exists while the world's destructor
    // deletes the counted objects.
    int deaths = 0;
    {
        Tumbel::World world(1.0f, 10);
        auto* portal = new Portal(Vector2(0, 0), 0, Vector2(1, 1));
        portal->_initFinished();
        auto* g = new Generator(Vector2(0, 0), 0, Vector2(1, 1));
        g->setAcceptableFluids({TC::FLUID_WATER});
        portal->mDoors[0]->addGenerator(g);
        // The world deletes what stands in mObjects. The portal's door is listed once like the
        // others, so this test deletes nothing itself.
        world.mObjects = {portal, g, portal->mDoors[0], new Counted(&deaths), new Counted(&deaths)};
        auto& hooks = Tumbel::GameState::hooks();
        EXPECT_FALSE(hooks.portalFull(portal));
        EXPECT_EQ(hooks.portalAcceptableFluids(portal), std::set<FluidType>{TC::FLUID_WATER});
        EXPECT_FALSE(hooks.generatorKilled(&world));
        // The door's one input needs 20, so 25 particles fill it and leave the overflow of 5
        // checked below.
        g->addParticles(TC::FLUID_WATER, 25, 0);
        // The door has to go first: it turns active in its own update, and the portal reads that
        // in the next call.
        portal->mDoors[0]->update(kDt);
        portal->update(kDt);
        EXPECT_TRUE(hooks.portalFull(portal));
        EXPECT_EQ(hooks.portalOverflow(portal), 5);
        // Steam is not accepted, so it breaks the generator, and generatorKilled changes from
        // false to true.
        g->addParticles(TC::FLUID_STEAM, 1, 4);
        EXPECT_TRUE(hooks.generatorKilled(&world));
        // A full portal and a killed generator are just answers to the hooks. The world itself was
        // never updated, so the game is neither lost nor won.
        EXPECT_FALSE(world.isGameOver());
        EXPECT_FALSE(world.isGameWon());
        world.setJustAddedParticleToGenerator(true);
        EXPECT_TRUE(world.getJustAddedParticleToGenerator());
    }
    EXPECT_EQ(deaths, 2);
}

TEST_F(KindsTest, RayQueryMeetsTheNearestObjectTheFilterKeeps) {
    Tumbel::World world(1.0f, 10);
    auto* nearObject = new InteractiveObject(Vector2(3, 0), 0, Vector2(1, 1), -1, true, false);
    auto* farObject = new InteractiveObject(Vector2(6, 0), 0, Vector2(1, 1), -1, true, false);
    for (InteractiveObject* o : {nearObject, farObject}) {
        // Squares reaching 1 to each side: their near faces lie at x = 2 and x = 5 on the ray
        // along the x axis.
        o->addShape({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
        world.mObjects.push_back(o);
    }
    InteractiveObject* hit = nullptr;
    Vector2 point;
    Vector2 normal;
    // Goes in as the farthest distance that still counts and comes back as the distance of the
    // hit. It starts just above the ray's length of 10.
    float best = 10.01f;
    // An empty callback means no filter, so the nearer object wins at distance 2, with a normal
    // pointing back towards the ray's start.
    EXPECT_TRUE(world._raycastObjects(Vector2(0, 0), Vector2(10, 0), Vostrel::SharedPtr<Vostrel::Callback>(),
                                      hit, point, normal, best));
    EXPECT_EQ(hit, nearObject);
    EXPECT_NEAR(best, 2.0f, 1e-5f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);

    // A filter that turns down one object. The query passes its parameters as void*, and the
    // answer goes back through mReject, which is written for each object asked about.
    struct Reject {
        InteractiveObject* skip;
        void onAsk(void* data) {
            auto* p = static_cast<Tumbel::World::RaycastObjectFilterParameters*>(data);
            p->mReject = p->mObject == skip;
        }
    } reject{nearObject};
    hit = nullptr;
    // Has to be reset: the first query left 2 here, and the far object at distance 5 would no
    // longer count as closer.
    best = 10.01f;
    EXPECT_TRUE(world._raycastObjects(Vector2(0, 0), Vector2(10, 0),
                                      Vostrel::CreateMemberCallbackPtr(reject, &Reject::onAsk), hit, point,
                                      normal, best));
    EXPECT_EQ(hit, farObject);
    EXPECT_NEAR(point.x, 5.0f, 1e-5f);
}

} // namespace
