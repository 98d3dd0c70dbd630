// The switch: what water, clouds and acid do to flip and momentary switches, the motors
// they drive, the buttons and the gear, and the loader's switch row and cut.
#include "game/objects/Switch.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using namespace ObjectTest;
using Tumbel::FluidParticle;
using Tumbel::InteractiveObject;
using Tumbel::Switch;
using TumbelConstants::FluidType;
using Vostrel::Property;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// One simulation step of a sixtieth of a second. Expected values are worked out from it: 30
// updates are 0.5 s, and a timeout of 0.15 s is nine updates.
constexpr float kDt = 1.0f / 60.0f;

// Every state change a switch reports.
struct Reports {
    // Events in the order they arrive: 0 when the switch or one of its buttons is pressed, 1 when
    // it goes off. The tests compare the whole list, so both a missing and an extra report fail.
    std::vector<int> events;
    // The callback passes an untyped pointer, so the cast has to name the same struct the switch
    // sends with its state changes.
    void onChange(void* data) {
        auto* p = static_cast<Switch::StateChangeParameters*>(data);
        events.push_back(p->mEvent);
    }
    // The callback is bound to this very object, so it has to outlive the switch that reports to
    // it. Here it is a fixture member, while the switches are locals of the test bodies and go
    // first.
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &Reports::onChange);
    }
};

// A driven object with a motor that only counts requests (no path).
struct Driven : public InteractiveObject {
    Driven() : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), -1, true, false) {
        // The sprite needs a BROKEN animation besides IDLE, because the acid test checks that
        // breaking the switch puts the driven object into it.
        addSprite(spriteWith({"IDLE", "BROKEN"}), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
    }
};

// Holds one driven object and one event recorder that the switches made in a test share. A test
// that makes two switches therefore sees the reports and motor requests of both in the same place.
class SwitchTest : public ::testing::Test {
protected:
    // The sandbox flag and the screen hooks are global state, so they are set here for each test
    // instead of being taken over from whatever ran before.
    void SetUp() override {
        Tumbel::GameSettings::currentLevelIsSandbox = false;
        // The hook captures this fixture in order to record the sound groups, and so it must not
        // stay installed after the fixture is gone; TearDown replaces it.
        InteractiveObject::screenHooks().playGroupSound = [this](int group) { sounds.push_back(group); };
        // An area 80 units wide and high around the origin, large enough for the most distant
        // particle placed here, the drop at (1, 30).
        Vostrel::AABB const box(Vector2(-40, -40), Vector2(40, 40));
        world.mFluidSim = new Tumbel::FluidSimulation(64, box, box, &world);
    }
    // Assigning a default-constructed set drops all hooks at once, including the one that points
    // into this fixture.
    void TearDown() override { InteractiveObject::screenHooks() = Tumbel::ObjectScreenHooks(); }

    // A switch of the given kind around the origin: shape 0 the housing below y = 0, shape
    // 1 the trigger plate above it, the main piece (sprite 0), a button at (0, 4) (sprite
    // 1) and a gear (sprite 2), a background sprite; connected to `driven`.
    std::unique_ptr<Switch> makeSwitch(char const* type, Tumbel::World* owner,
                                       std::vector<std::pair<char const*, Property>> extra = {}) {
        auto sw = std::make_unique<Switch>(Vector2(0, 0), 0.0f, Vector2(1, 1), owner);
        sw->addShape({{-2, -2}, {2, -2}, {2, 0}, {-2, 0}});
        sw->addShape({{-2, 0}, {2, 0}, {2, 2}, {-2, 2}});
        std::vector<std::string> const anims = {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF", "BROKEN"};
        sw->addSprite(spriteWith(anims), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
        // The buttons at (-3, 4) and (3, 4) both lie 5 units from the origin (9 + 16 = 25), equal
        // to ButtonOut below, so they start fully out.
        sw->addSprite(spriteWith(anims), Vector2(-3, 4), 0, Vector2(1, 1), true, 0);
        sw->addSprite(spriteWith(anims), Vector2(3, 4), 0, Vector2(1, 1), true, 0);
        sw->addSprite(spriteWith(anims), Vector2(1, -1), 0, Vector2(1, 1), true, 0);
        sw->addSprite(spriteWith({"IDLE"}), Vector2(0, 0), 0, Vector2(1, 1), false, 0);
        auto list = props({{"SwitchType", type},
                           {"SpoutCollisionIndex", 1},
                           {"Button0", 1},
                           {"Button1", 2},
                           {"GearIndex", 3},
                           {"ButtonIn", 2.0f},
                           {"ButtonOut", 5.0f}});
        // Extras join the list before it is handed over, so the switch receives the standard
        // settings and those of the test in a single setProperties call.
        for (auto const& e : extra) {
            list.setValueForKey(e.first, e.second);
        }
        // Properties are applied before the callback and the driven object are attached. Whatever
        // setProperties itself switches on is thus neither recorded in reports nor passed on to
        // driven.
        sw->setProperties(list);
        sw->setStateChangeCallback(reports.callback());
        sw->connectObject(&driven);
        sw->updateShapes();
        return sw;
    }
    // The kind serves both as the fluid type and as the index into the description table, which
    // supplies the particle's mass.
    FluidParticle* add(int kind, Vector2 at) {
        return world.mFluidSim->addParticle(static_cast<FluidType>(kind), TC::FluidDescriptions[kind].particleMass,
                                            at, at, 0.0f);
    }
    // Calls the collision handler directly, without running the simulation, and returns the
    // switch's request to remove the particle. Nothing here acts on that request. The shape index
    // is passed as given, so a test can name a shape the particle does not lie in; the default 1
    // is the trigger plate.
    bool hit(Switch& sw, FluidParticle* p, int shape = 1) {
        bool remove = false;
        sw.particleHasCollided(*world.mFluidSim, *p, shape, remove);
        return remove;
    }
    int live(int kind) { return world.mFluidSim->getParticlesForFluid(kind)->getNumLiveParticles(); }

    Tumbel::World world{1.0f, 10};
    Driven driven;
    Reports reports;
    std::vector<int> sounds;
};

TEST_F(SwitchTest, ReadsItsPropertiesAndConnectsBothWays) {
    // The mixed capitals check that the type text is matched without regard to case.
    auto sw = makeSwitch("MoMeNtArY", nullptr, {{"MomentaryTimeout", 0.15f}, {"MainPieceIndex", 0}});
    EXPECT_EQ(Tumbel::IO_TYPE_SWITCH, sw->mType);
    EXPECT_EQ(Switch::SWITCH_MOMENTARY, sw->getSwitchType());
    // Button0 and Button1 are gathered into one list of sprite indices. A button's place in that
    // list, not its sprite index, is what mButtonPressed is indexed by.
    EXPECT_EQ((std::vector<int>{1, 2}), sw->mButtons);
    EXPECT_EQ((std::vector<bool>{false, false}), sw->mButtonPressed);
    EXPECT_FLOAT_EQ(0.15f, sw->mMomentaryTimeout);
    EXPECT_EQ(sw.get(), driven.mDrivingSwitch);
    EXPECT_EQ(1u, sw->getConnectedObjects().count(&driven));
    // Unknown switch text leaves the type; StartOn turns it on at once.
    auto flip = makeSwitch("toggle", nullptr, {{"StartOn", 1}});
    EXPECT_EQ(Switch::SWITCH_FLIP, flip->getSwitchType());
    EXPECT_TRUE(flip->isOn());
    // Stands in for the end of the driven object, which is in fact still alive: the switch has to
    // drop its pointer so that it never reaches for a deleted object.
    flip->notifyObjectDestroyed(&driven);
    EXPECT_TRUE(flip->getConnectedObjects().empty());
}

TEST_F(SwitchTest, WaterThrowsAFlipSwitchOnceAndIsConsumedOnlyThen) {
    auto sw = makeSwitch("flip", nullptr);
    // Both ways to trigger fail here: the reported shape is 0, and the point (0, -1) lies below
    // the plate, which spans y from 0 to 2.
    EXPECT_FALSE(hit(*sw, add(TC::FLUID_WATER, Vector2(0, -1)), 0)) << "housing only: no trigger";
    EXPECT_FALSE(sw->isOn());
    EXPECT_TRUE(hit(*sw, add(TC::FLUID_WATER, Vector2(0, 1)))) << "the flipping drop is consumed";
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ((std::vector<int>{0}), reports.events);
    EXPECT_EQ((std::vector<int>{Switch::SOUND_PRESSED}), sounds);
    // The count goes up by one for a request to run and down by one for a request to stop, so 1
    // means a single request is outstanding.
    EXPECT_EQ(1, driven.mMotorOnCount);
    EXPECT_TRUE(driven.mSwitchedOnce);
    EXPECT_EQ("TURN_ON", currentAnimation(sw->getMainSprite(0)));
    // Already on: the next drop stays and nothing is reported.
    EXPECT_FALSE(hit(*sw, add(TC::FLUID_WATER, Vector2(0, 1))));
    EXPECT_EQ(1u, reports.events.size());
    EXPECT_EQ(1, driven.mMotorOnCount);
}

TEST_F(SwitchTest, TriggerIsTheShapeIndexOrAPositionInsideTheTriggerShape) {
    // Reported in the housing but lying in the trigger plate: it counts.
    auto sw = makeSwitch("flip", nullptr);
    // Shape 0 is reported, but (1, 1.5) lies within the plate's x from -2 to 2 and y from 0 to 2,
    // so the position alone throws the switch.
    EXPECT_TRUE(hit(*sw, add(TC::FLUID_WATER, Vector2(1, 1.5f)), 0));
    EXPECT_TRUE(sw->isOn());
}

TEST_F(SwitchTest, AnOffFlipSwitchReportsPressedBeforeEveryStateItIsGiven) {
    auto sw = makeSwitch("flip", nullptr);
    // The switch is already off, yet the call is not skipped: event 0 comes first, then event 1
    // for the off state, with one sound for the two.
    sw->setOn(false);
    EXPECT_EQ((std::vector<int>{0, 1}), reports.events);
    EXPECT_EQ((std::vector<int>{Switch::SOUND_PRESSED}), sounds);
    // From 0 the stop request takes the count to -1, since it is not held at zero. A caller that
    // sends off without an earlier on leaves the motor one request short.
    EXPECT_EQ(-1, driven.mMotorOnCount);
}

TEST_F(SwitchTest, OtherFluidsAndDryCloudsDoNothing) {
    for (char const* type : {"flip", "momentary"}) {
        auto sw = makeSwitch(type, nullptr);
        for (int kind : {TC::FLUID_STEAM, TC::FLUID_CLOUDWATER}) {
            EXPECT_FALSE(hit(*sw, add(kind, Vector2(0, 1)))) << type << " kind " << kind;
        }
        Tumbel::Cloud dry;
        // Placed far from the switch, so that if the cloud's water were drawn towards it, the
        // changed position would show.
        FluidParticle* water = add(TC::FLUID_WATER, Vector2(20, 20));
        dry.mContainedFluids.push_back(water);
        // The flag decides, not the list: the cloud does contain a drop, but with mHasWater false
        // the switch must ignore it.
        dry.mHasWater = false;
        FluidParticle* puff = add(TC::FLUID_CLOUD, Vector2(0, 1));
        puff->mCloud = &dry;
        EXPECT_FALSE(hit(*sw, puff)) << type;
        EXPECT_EQ(1u, dry.mContainedFluids.size()) << type;
        EXPECT_EQ(Vector2(20, 20), water->mPosition) << type << ": not pulled";
        EXPECT_FALSE(sw->isOn()) << type;
        // The cloud is a local of this loop pass while the particle stays in the simulation, so
        // the pointer is cleared before the cloud goes out of scope.
        puff->mCloud = nullptr;
    }
    EXPECT_TRUE(reports.events.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(SwitchTest, AWateryCloudThrowsAFlipSwitchAndGivesUpItsLowestDrop) {
    // This switch is given a world, because the drop taken from the cloud goes into that world's
    // delete list.
    auto sw = makeSwitch("flip", &world);
    Tumbel::Cloud cloud;
    FluidParticle* high = add(TC::FLUID_WATER, Vector2(1, 30));
    FluidParticle* low = add(TC::FLUID_WATER, Vector2(0, 10));
    // The lower drop stands second, so a switch that simply took the first entry would fail. The
    // choice is by height: y 10 against y 30.
    cloud.mContainedFluids = {high, low};
    cloud.mHasWater = true;
    FluidParticle* puff = add(TC::FLUID_CLOUD, Vector2(0, 1));
    puff->mCloud = &cloud;
    EXPECT_FALSE(hit(*sw, puff)) << "the cloud particle itself stays";
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ((std::vector<FluidParticle*>{high}), cloud.mContainedFluids);
    EXPECT_EQ((std::vector<FluidParticle*>{low}), world.mDeleteList);
    EXPECT_TRUE(low->mMarkedForDeletion);
    // The drop is only marked and listed at the time of the hit; it stops being alive when the
    // world works through its delete list.
    world.deleteAllParticlesInDeleteList();
    EXPECT_FALSE(low->mAlive);
}

TEST_F(SwitchTest, MomentarySwitchHoldsWhileHitAndLetsGoAfterItsTimeout) {
    auto sw = makeSwitch("momentary", nullptr, {{"MomentaryTimeout", 0.15f}});
    // Two hits next to button 0 (left), then one next to button 1 (right).
    EXPECT_FALSE(hit(*sw, add(TC::FLUID_WATER, Vector2(-1, 1)))) << "momentary switches consume nothing";
    EXPECT_EQ((std::vector<int>{0}), reports.events);
    // Five steps use up about 0.083 s of the 0.15 s, so a timer back at the full value after the
    // next hit must have been restarted.
    for (int i = 0; i < 5; ++i) {
        sw->update(kDt);
    }
    hit(*sw, add(TC::FLUID_WATER, Vector2(-1.5f, 1)));
    EXPECT_EQ(1u, reports.events.size()) << "a pressed button reports once";
    EXPECT_FLOAT_EQ(0.15f, sw->mMomentaryTimer) << "every hit restarts the timer";
    hit(*sw, add(TC::FLUID_WATER, Vector2(1.5f, 1)));
    // Event 0 is sent once per newly pressed button, whereas the driven motor is asked to run only
    // for the first of them.
    EXPECT_EQ((std::vector<int>{0, 0}), reports.events);
    EXPECT_EQ((std::vector<bool>{true, true}), sw->mButtonPressed);
    EXPECT_EQ(1, driven.mMotorOnCount) << "on once, however often pressed";
    // Drops the sounds of pressing, so that the check below sees the release alone.
    sounds.clear();
    // 0.15 s is nine steps; still on after eight.
    for (int i = 0; i < 8; ++i) {
        sw->update(kDt);
    }
    EXPECT_TRUE(sw->isOn());
    // The ninth step reaches 0.15 s only to within float rounding, so a tenth makes sure the timer
    // has run out.
    sw->update(kDt);
    sw->update(kDt);
    EXPECT_FALSE(sw->isOn());
    // Each of the two pressed buttons gives its own release sound, but the switch as a whole
    // reports going off once.
    EXPECT_EQ((std::vector<int>{Switch::SOUND_RELEASED, Switch::SOUND_RELEASED}), sounds);
    EXPECT_EQ((std::vector<int>{0, 0, 1}), reports.events);
    EXPECT_EQ((std::vector<bool>{false, false}), sw->mButtonPressed);
    EXPECT_EQ(0, driven.mMotorOnCount);
}

TEST_F(SwitchTest, ButtonsTravelBetweenTheirDistancesAndTheGearTurnsWhileAMotorRuns) {
    // The 10 s timeout far exceeds the roughly 1.5 s simulated here, so the button stays pressed
    // throughout.
    auto sw = makeSwitch("momentary", nullptr, {{"MomentaryTimeout", 10.0f}});
    Vostrel::Sprite* button = sw->getMainSprite(1);
    Vector2 const start = button->getLocalPosition2D(); // (-3, 4): distance 5, the out distance
    hit(*sw, add(TC::FLUID_WATER, Vector2(-1, 1)));
    for (int i = 0; i < 30; ++i) {
        sw->update(kDt); // 0.5 s at 4 units per second
    }
    // 0.5 s at 4 units per second is 2 units, which takes the button from distance 5 to 3.
    EXPECT_NEAR(3.0f, button->getLocalPosition2D().length(), 1e-3f);
    Vector2 const direction = button->getLocalPosition2D() / button->getLocalPosition2D().length();
    // The cross product of the current and the starting direction is zero when they are parallel,
    // so the button has slid along its own line without drifting sideways.
    EXPECT_NEAR(0.0f, direction.x * start.y - direction.y * start.x, 1e-4f) << "along its own direction";
    // Another second would carry the button 4 units further, through the origin, if it were not
    // stopped at ButtonIn.
    for (int i = 0; i < 60; ++i) {
        sw->update(kDt);
    }
    EXPECT_NEAR(2.0f, button->getLocalPosition2D().length(), 1e-3f) << "held at the in distance";
    EXPECT_NEAR(5.0f, sw->getMainSprite(2)->getLocalPosition2D().length(), 1e-4f) << "unpressed stays out";

    // The driven object's motor runs only when it has somewhere to go; force it to run.
    Vostrel::Sprite* gear = sw->getMainSprite(3);
    float const before = gear->getLocalAngleZ();
    driven.mMotorRunning = true;
    sw->update(kDt);
    EXPECT_NEAR(before - Switch::GEAR_ROTATION_SPEED * kDt, gear->getLocalAngleZ(), 1e-5f);
    driven.mMotorRunning = false;
    sw->update(kDt);
    // The button is still pressed, yet the angle stays where the single turning step left it: the
    // gear follows the driven object's motor, not the state of the switch.
    EXPECT_NEAR(before - Switch::GEAR_ROTATION_SPEED * kDt, gear->getLocalAngleZ(), 1e-5f) << "no motor, no turn";
}

// Adds a scratch copy of the game database, so that achievement progress can be written and read
// back without touching the content file.
class SwitchAcidTest : public SwitchTest {
protected:
    void SetUp() override {
        SwitchTest::SetUp();
        // Without options copy_file fails if the target already exists, so it relies on a folder
        // that holds no game.db yet.
        std::filesystem::copy_file(ContentTest::contentPath("/Tumbel/Data/tobbs.db"), "game.db");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
        // One short of the goal, so a single broken switch takes the achievement from 19 to 20 and
        // to 100 percent.
        ASSERT_TRUE(Vostrel::DatabaseManager::updateEntry("Achievements", "Progress = ?", "ID = ?",
                                                          Vostrel::SqlValues{19, "ACH_CIRCUIT_BREAKER"}));
        // The manager is a single shared instance. It is emptied and loaded after the row has been
        // changed, so that it starts from 19 and not from an earlier test's values.
        Vostrel::AchievementManager::getInstancePtr()->_clear();
        Vostrel::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    }
    // Undoes the set-up from the inside out: the manager is emptied while the database is still
    // open, and the base fixture is torn down last.
    void TearDown() override {
        Vostrel::AchievementManager::getInstancePtr()->_clear();
        Vostrel::DatabaseManager::closeDatabase();
        Tumbel::GameSettings::currentLevelIsSandbox = false;
        SwitchTest::TearDown();
    }
    // Reads the table rather than the manager, so a match proves the progress was written to the
    // database. A missing row gives -1, which no test expects.
    static int progress() {
        Vostrel::DatabaseIterator it("Progress", "Achievements", "ID = ?", Vostrel::SqlValues{"ACH_CIRCUIT_BREAKER"});
        return it.next() ? it.getIntAtIndex(0) : -1;
    }
    static float percent() {
        Vostrel::DatabaseIterator it("PercentComplete", "Achievements", "ID = ?",
                                     Vostrel::SqlValues{"ACH_CIRCUIT_BREAKER"});
        return it.next() ? static_cast<float>(it.getFloatAtIndex(0)) : -1.0f;
    }
    // As a member it exists before SetUp copies the database and is destroyed after TearDown has
    // closed it.
    DbTest::ScratchFolder scratch;
};

TEST_F(SwitchAcidTest, AcidBreaksAMomentarySwitchForGoodAndCountsTheAchievement) {
    auto sw = makeSwitch("momentary", nullptr);
    // One press before the acid arrives gives the driven object its mSwitchedOnce mark, which
    // decides whether breaking the switch starts its motor again.
    hit(*sw, add(TC::FLUID_WATER, Vector2(-1, 1)));
    sw->update(kDt);
    ASSERT_TRUE(driven.mSwitchedOnce);
    reports.events.clear();
    driven.mMotorRunning = false; // the motor has run its path and stopped
    int const requests = driven.mMotorOnCount;

    // The same point and shape that leave a flip switch untouched when water hits them: acid does
    // not have to reach the trigger plate.
    EXPECT_TRUE(hit(*sw, add(TC::FLUID_ACIDWATER, Vector2(0, -1)), 0)) << "acid anywhere on it is removed";
    EXPECT_TRUE(sw->isBroken());
    EXPECT_EQ((std::vector<int>{0}), reports.events);
    EXPECT_EQ(20, progress());
    EXPECT_FLOAT_EQ(100.0f, percent());
    EXPECT_TRUE(driven.mMotorBroken);
    EXPECT_EQ("BROKEN", currentAnimation(driven.getMainSprite(0)));
    EXPECT_EQ(requests + 1, driven.mMotorOnCount) << "switched on before and stopped: turned on again";
    EXPECT_EQ("BROKEN", currentAnimation(sw->getMainSprite(0)));
    EXPECT_FALSE(sw->getBackgroundSprite(0)->isVisible());
    ASSERT_EQ(1u, sw->mLocalShapes.size()) << "the first shape is gone";
    ASSERT_EQ(1u, sw->mWorldShapes.size());
    // The third corner tells the shapes apart: it is (2, 2) in the plate and (2, 0) in the
    // housing. The plate has moved down to index 0, so shape indices from before the break no
    // longer hold.
    EXPECT_FLOAT_EQ(2.0f, sw->mWorldShapes[0][2].y) << "the trigger plate is what is left";

    // Broken is final: acid and water change nothing more.
    EXPECT_FALSE(hit(*sw, add(TC::FLUID_ACIDWATER, Vector2(0, 1)), 0));
    EXPECT_FALSE(hit(*sw, add(TC::FLUID_WATER, Vector2(0, 1)), 0));
    EXPECT_EQ(1u, reports.events.size());
    EXPECT_EQ(20, progress());
    EXPECT_EQ(1u, sw->mLocalShapes.size());
    // The gear turns backwards at double speed while the driven motor runs.
    Vostrel::Sprite* gear = sw->getMainSprite(3);
    float const before = gear->getLocalAngleZ();
    driven.mMotorRunning = true;
    sw->update(kDt);
    // The sign is the opposite of the intact gear's, which subtracts from the angle.
    EXPECT_NEAR(before + Switch::GEAR_ROTATION_SPEED * Switch::GEAR_BROKEN_SPEED_MULTIPLIER * kDt,
                gear->getLocalAngleZ(), 1e-5f);
    // The driven object tells the switch when its run back is over.
    ASSERT_TRUE(InteractiveObject::screenHooks().markSwitchDead);
    InteractiveObject::screenHooks().markSwitchDead(sw.get());
    EXPECT_TRUE(sw->isDead());
}

TEST_F(SwitchAcidTest, TheSandboxCountsNoAchievementAndAnUnusedObjectStaysPut) {
    Tumbel::GameSettings::currentLevelIsSandbox = true;
    auto sw = makeSwitch("flip", nullptr);
    EXPECT_TRUE(hit(*sw, add(TC::FLUID_ACIDWATER, Vector2(0, 1))));
    EXPECT_TRUE(sw->isBroken());
    // The table still holds the starting 19, although the switch did break: the sandbox holds back
    // the achievement, not the damage.
    EXPECT_EQ(19, progress());
    EXPECT_TRUE(driven.mMotorBroken);
    EXPECT_EQ(0, driven.mMotorOnCount) << "never switched on: its motor is not started";
}

// ---- the loader's side -------------------------------------------------------------

TEST_F(SwitchTest, TheLoaderMakesSwitchesLinksThemAndCutsAboveAFlipSwitch) {
    world._createGrids(20, 20);
    // Solid dirt everywhere, so a cell found empty later can only have been cut by the loader.
    for (int i = 0; i < world.mMaterialGrid->count; ++i) {
        world.mMaterialGrid->cells[i].material = TC::MATERIAL_DIRT;
    }
    Tumbel::LevelFile::ObjectElement element;
    Vector2 const at = world.mGrid->getCellPos(Tumbel::GridCell(10, 15));
    Vector2 const cell = world.mGrid->absCellSize;
    auto const& ops = Tumbel::World::levelObjectOps();
    ASSERT_TRUE(ops.create[Tumbel::LevelFile::KIND_SWITCH]);
    // The create function returns a raw pointer, and the test takes ownership of it. The world's
    // switch list refers to the same object without keeping it alive for this test.
    std::unique_ptr<InteractiveObject> made(ops.create[Tumbel::LevelFile::KIND_SWITCH](
        world, element, "/Tumbel/Objects/switch_flip.hs", at, cell));
    auto* sw = dynamic_cast<Switch*>(made.get());
    ASSERT_NE(nullptr, sw);
    EXPECT_EQ(&world, sw->mWorld);
    EXPECT_EQ((std::vector<Switch*>{sw}), world.mSwitches);
    ops.connect(world, Tumbel::World::LevelObjectOps::LINK_OBJECT, sw, &driven, 1.0f);
    EXPECT_EQ(sw, driven.mDrivingSwitch);

    ops.loaded(world, sw);
    // Radius 3 cells, centred 5 x |scale| straight up (angle 0 + 90 degrees).
    Vector2 const centre = at + Vector2(0.0f, 5.0f * cell.length());
    auto material = [&](Vector2 const& p) { return world.getMaterialForPosition(world.mMaterialGrid, p); };
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(centre));
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(centre + Vector2(2.0f * cell.x, 0)));
    EXPECT_EQ(TC::MATERIAL_DIRT, material(centre + Vector2(4.5f * cell.x, 0)));
    EXPECT_EQ(TC::MATERIAL_DIRT, material(at)) << "the switch itself stays buried";

    // A momentary switch cuts nothing.
    for (int i = 0; i < world.mMaterialGrid->count; ++i) {
        world.mMaterialGrid->cells[i].material = TC::MATERIAL_DIRT;
    }
    // Changes the kind of the same switch through its properties, so position and scale are equal
    // in both runs and the type is the only difference.
    sw->setProperties(props({{"SwitchType", "momentary"}}));
    ops.loaded(world, sw);
    EXPECT_EQ(TC::MATERIAL_DIRT, material(centre));

    // Forgotten by the world, it leaves the switch list and the switches let go of it.
    ops.forgetInKindLists(world, sw);
    EXPECT_TRUE(world.mSwitches.empty());
}

TEST_F(SwitchTest, TheGameStateNamesASwitchByItsNode) {
    // The game state reaches switch names through a hook that the world installs, so this has to
    // run before the hook is looked up.
    Tumbel::World::installObjectGameStateHooks();
    auto sw = makeSwitch("flip", nullptr);
    sw->setName("lever");
    ASSERT_TRUE(Tumbel::GameState::hooks().switchName);
    EXPECT_EQ("lever", Tumbel::GameState::hooks().switchName(sw.get()));
}

} // namespace
