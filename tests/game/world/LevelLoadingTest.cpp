// Loading levels into a world from files: the image seeds the grids and fluids, the
// level XML gives properties and regions, broken inputs still answer once, and every
// shipped level loads from the built content folder.
#include "game/world/World.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/PCSNode.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/Portal.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/objects/Toadstool.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "tests/game/world/WorldFrameSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"
#include "tools/levelmake/LevelImage.h"
#include "tools/levelmake/LevelSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;
namespace fs = std::filesystem;

namespace {

// The flag starts true and can only turn false, so it also reads true when the callback never ran;
// a test that looks at it has to check the number of calls as well.
struct DoneCounter {
    int calls = 0;
    bool nullArgument = true;
    void onDone(void* data) {
        ++calls;
        nullArgument = nullArgument && data == nullptr;
    }
    // The callback is bound to this very counter, so the counter must still be alive whenever the
    // callback can run, and a copy of the counter would not see the calls.
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &DoneCounter::onDone);
    }
};

// The levels are written and loaded through paths relative to the working directory, which the
// fixture moves into a folder of its own. That folder is not emptied between tests, so a test
// writes its files under names no other test relies on being absent.
class LevelLoadingTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Remembered before the move, so that the later tests and the test framework find the
        // process where it was.
        mPrevious = fs::current_path();
        fs::path const dir = fs::path(TestSupport::artefactDir()) / "level-loading";
        // The folders have to exist before the next step, since changing into a missing directory
        // throws and a file stream does not create directories.
        fs::create_directories(dir / "Tumbel" / "Levels");
        fs::current_path(dir);
    }
    // This also undoes the move into the built content folder that the tests of shipped levels
    // make on their own.
    void TearDown() override { fs::current_path(mPrevious); }

    // Writes "/Tumbel/Levels/<name>.png" from map rows and, when given, the XML beside it.
    static void writeLevel(std::string const& name, std::vector<std::string> const& rows, std::string const& xml) {
        LevelMake::LevelSource level;
        std::string error;
        ASSERT_TRUE(WorldFrameSupport::levelFromRows(rows, name, level, error)) << error;
        ASSERT_TRUE(WorldFrameSupport::writeLevelPNG("Tumbel/Levels/" + name + ".png", level));
        if (!xml.empty()) {
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the file is complete before a load reads it.
            std::ofstream("Tumbel/Levels/" + name + ".xml") << xml;
        }
    }

    // Walks the whole capacity rather than a count of live particles, because live ones may sit in
    // any slot. The positions are copied in slot order, which says nothing about their order on
    // the map, so callers compare them as a set.
    static std::vector<Vector2> livePositions(World& world, int kind) {
        std::vector<Vector2> out;
        FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(kind);
        for (int i = 0; i < set->getCapacity(); ++i) {
            if (set->getParticle(i)->mAlive) {
                out.push_back(set->getParticle(i)->mPosition);
            }
        }
        return out;
    }

    fs::path mPrevious;
};

// One character stands for one cell, as rows[y][x]. Each row is a string of its own, so a test can
// replace single rows; a replacement has to keep the width, since the map is taken to be a full
// rectangle.
std::vector<std::string> blankRows(int width, int height) {
    return std::vector<std::string>(size_t(height), std::string(size_t(width), '.'));
}

// The material map that map rows stand for, as the level image reader gives it.
LevelFile::ImageMap mapOfRows(std::vector<std::string> const& rows) {
    LevelFile::ImageMap map;
    map.columns = static_cast<int>(rows[0].size());
    map.rows = static_cast<int>(rows.size());
    for (std::string const& row : rows) {
        for (char c : row) {
            map.cells.push_back(static_cast<uint8_t>(LevelMake::materialOfChar(c)));
        }
    }
    return map;
}

} // namespace

TEST_F(LevelLoadingTest, WaterBlockSeedsTheLatticeAndCellsGetTheirMaterials) {
    // The map puts one example of each material where it can be told apart from the lattice. Water
    // is expected only where x and y leave the same remainder when divided by 3, so the block of
    // nine source cells gives three particles: (0, 0), (1, 1) and (2, 2).
    std::vector<std::string> rows = blankRows(12, 9);
    rows[0] = "wwwR....#..."; // rock at (3, 0), dirt at (8, 0)
    rows[1] = "www.........";
    rows[2] = "www.....I...";
    rows[3] = "......AA....";
    rows[4] = "......CC....";
    writeLevel("seed_block", rows, "<Objects/>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/seed_block.png", done.callback());
    // Checked straight after the call with no frames run in between: the load is expected to
    // finish, and to answer, before loadLevel returns. The other loading tests rest on this too.
    EXPECT_EQ(1, done.calls);
    EXPECT_TRUE(done.nullArgument);
    // Fatal, as are the next checks on the grid, because everything below reads through the grid
    // pointer, which stays null after a failed load.
    ASSERT_FALSE(world.levelLoadFailed());
    ASSERT_NE(nullptr, world.mGrid);
    EXPECT_EQ(12, world.mGrid->columns);
    EXPECT_EQ(9, world.mGrid->rows);

    std::vector<Vector2> water = livePositions(world, TC::FLUID_WATER);
    std::vector<Vector2> const expected = {world.mGrid->getCellPos(GridCell(0, 0)),
                                           world.mGrid->getCellPos(GridCell(1, 1)),
                                           world.mGrid->getCellPos(GridCell(2, 2))};
    // Three particles in all and each of three different positions found among them makes the two
    // sets equal, whatever slots the particles took. The positions are compared exactly, so a
    // particle has to start on its cell's own position without any offset.
    ASSERT_EQ(3u, water.size());
    for (Vector2 const& e : expected) {
        EXPECT_TRUE(std::any_of(water.begin(), water.end(), [&](Vector2 const& p) { return p == e; }));
    }
    // The finished load has meshed the terrain, whose clean-up removes lone cells like these:
    // the palette is read from the map step itself.
    LevelFile::ImageMap const map = mapOfRows(rows);
    world._readLevelMap(map);
    IndexGrid<World::MaterialInfo> const& grid = *world.mMaterialGrid;
    World::MaterialInfo const& rock = grid.cells[3];
    EXPECT_EQ(TC::MATERIAL_ROCK, rock.material);
    EXPECT_EQ(World::COLLISION_FILLED, rock.collisionStatus);
    // The index counts along the rows: (3, 0) on a map 12 wide is 0 * 12 + 3.
    EXPECT_EQ(3, rock.cellIndex);
    EXPECT_EQ(TC::MATERIAL_EMPTY, grid.cells[0].material); // a source cell stays empty
    EXPECT_EQ(World::COLLISION_OPEN, grid.cells[0].collisionStatus);
    EXPECT_TRUE(world.mHasDirt);
    EXPECT_EQ(0u, world.mDirtPoolCells.size()); // (8, 0) is off the lattice
    EXPECT_EQ(1u, world.mFrozenWater.count(GridCell(8, 2)));
    // Algae and coal are kept for each cell and not on the lattice: of (6, 3) and (7, 3) only the
    // first falls on it, yet both are expected to have their dots. The same goes for the two coal
    // cells one row below.
    EXPECT_EQ(2u, world.mAlgaeDots.size());
    EXPECT_EQ(2u, world.mCoalDots.size());
    EXPECT_GE(world.mAlgaeDots.begin()->second.timer, 0.5f);
    EXPECT_FALSE(world.mTopLeftIsRock);
    EXPECT_EQ(83u, world.mEffectTextures.size());
    EXPECT_EQ(GameState::PRESET_BONUS, world.mGameState->getPreset());
    // Loading again replaces everything.
    world.loadLevel("/Tumbel/Levels/seed_block.png", done.callback());
    EXPECT_EQ(2, done.calls);
    // Three again and not six: particles of the first load must be gone before the second one
    // seeds its own.
    EXPECT_EQ(3u, livePositions(world, TC::FLUID_WATER).size());
}

TEST_F(LevelLoadingTest, PropertiesAndRegionsApply) {
    std::vector<std::string> rows = blankRows(9, 9);
    rows[0] = "RwwwwwwwR";
    rows[3] = ".www.www.";
    // The properties mix values that are taken as they stand with one past its limit. The two
    // regions test the two conditions for setting a velocity: a particle has to lie inside the
    // region's cells, corners included, and be of the region's fluid.
    writeLevel("props_regions", rows, R"(<Objects>
  <Properties><Property name="NumOfRays" value="500"/><Property name="BreezeSpeed" value="0.5"/>
    <Property name="RandomSeed" value="0"/><Property name="EnvironmentType" value="Snow"/>
    <Property name="WindSightMin" value="3"/><Property name="LevelTag" value="beach_end"/></Properties>
  <Region tlCell="1,0" brCell="4,0"><Properties><Property name="InitialVelocity" value="6 -3"/></Properties></Region>
  <Region tlCell="0,3" brCell="8,3"><Properties><Property name="FluidType" value="steam"/>
    <Property name="InitialVelocity" value="60 60"/></Properties></Region>
</Objects>)");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/props_regions.png", done.callback());
    ASSERT_EQ(1, done.calls);
    // The file asks for 500; the number is held at 64.
    EXPECT_EQ(64, world.mNumOfRays);
    EXPECT_FLOAT_EQ(0.5f, world.mBreezeSpeed);
    EXPECT_EQ(0, world.mRandomSeed);
    EXPECT_FALSE(world.mSpaceEnvironment);
    EXPECT_TRUE(world.mLevelProperties.keyExists("WindSightMin")); // kept for the wind simulation
    EXPECT_EQ("beach_end", world.getWorldlocationTag());
    EXPECT_EQ(2u, world.mRegions.size());
    // Water on the lattice of row 0: columns 0, 3, 6 (0 is rock). Columns 3 moves, 6 is
    // outside the first region; the steam region finds no steam and changes nothing.
    FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(TC::FLUID_WATER);
    // Both kinds are counted, so the test cannot pass by finding no particles, or by finding that
    // the region pushed all of them or none.
    int moving = 0, resting = 0;
    for (int i = 0; i < set->getCapacity(); ++i) {
        FluidParticle const* p = set->getParticle(i);
        if (!p->mAlive) {
            continue;
        }
        // A particle has no velocity field in use here: its speed is the step from its previous
        // position to its present one. A region velocity of (6, -3) therefore has to show up as
        // that velocity times the length of one physics step. A resting particle must have both
        // positions exactly equal to count as zero.
        Vector2 const v = p->mPosition - p->mPrevPosition;
        if (v == Vector2::Zero) {
            ++resting;
        } else {
            ++moving;
            // This also guards the steam region. If its (60, 60) were applied to the water in row
            // 3, those particles would land in this branch and miss the expected step by far.
            EXPECT_NEAR(6.0f * TC::PhysicsUpdateRate, v.x, 1e-5f);
            EXPECT_NEAR(-3.0f * TC::PhysicsUpdateRate, v.y, 1e-5f);
        }
    }
    EXPECT_EQ(1, moving);
    // Only a lower bound: column 6 of row 0 is sure to rest, and the water of row 3 rests as well
    // because the region over it is for steam.
    EXPECT_GE(resting, 1);
}

TEST_F(LevelLoadingTest, BrokenInputsAnswerOnce) {
    // The text stops in the middle of a tag, so it cannot be parsed as XML, while the image beside
    // it is good.
    writeLevel("broken_xml", blankRows(6, 6), "<Objects><Object name=\"a\"><Proper");
    // Two plants and one pipe: kinds the loader knows no class for. One plant also names the other
    // as a connected spout, so the wiring step meets a connection whose two ends were never made.
    writeLevel("classless", blankRows(6, 6), R"(<Objects>
  <Object name="s1"><Properties><Property name="Type" value="plant"/></Properties></Object>
  <Object name="s2"><Properties><Property name="Type" value="plant"/><Property name="ConnectedSpout0" value="s1"/></Properties></Object>
  <Object name="p"><Properties><Property name="Type" value="pipe"/></Properties></Object>
</Objects>)");
    writeLevel("no_xml", blankRows(6, 6), "");
    struct Case {
        char const* image;
        // Only a missing image makes the load fail. A level whose XML is absent, broken or full of
        // objects that cannot be made still loads its map and comes out without objects.
        bool failed;
    } const cases[] = {{"/Tumbel/Levels/missing.png", true},
                       {"/Tumbel/Levels/broken_xml.png", false},
                       {"/Tumbel/Levels/classless.png", false},
                       {"/Tumbel/Levels/no_xml.png", false}};
    for (Case const& c : cases) {
        // Declared before the world, so it is destroyed after it and is there for the world's
        // whole life.
        TestSupport::LogCapture log;
        World world(0.8f, 80);
        DoneCounter done;
        world.loadLevel(c.image, done.callback());
        EXPECT_EQ(1, done.calls) << c.image;
        EXPECT_EQ(c.failed, world.levelLoadFailed()) << c.image;
        // A null grid has to go together with failure in both directions: no grid is left over
        // after a failed load, and none is missing after a good one.
        EXPECT_EQ(c.failed, world.mGrid == nullptr) << c.image;
        EXPECT_TRUE(world.mObjects.empty());
        EXPECT_TRUE(world.mLoading.mObjectsByName.empty());
        EXPECT_TRUE(world.mSpouts.empty());
        // Checked for the failed load too: a count that stays above zero would mean the world
        // still waits for an answer that has already come.
        EXPECT_EQ(0, world.mPendingLoads);
        if (!c.failed) {
            EXPECT_EQ(GameState::PRESET_BONUS, world.mGameState->getPreset());
        }
        if (std::string(c.image).find("classless") != std::string::npos) {
            // A kind without a class is named once however many objects ask for it.
            for (char const* kind : {"\"plant\"", "\"pipe\""}) {
                int lines = 0;
                for (std::string const& line : log.lines) {
                    // The comparison gives 0 or 1, so the sum is the number of matching lines. The
                    // quotes are part of the searched kind, which keeps a longer kind name from
                    // matching.
                    lines += line.find(std::string(kind) + " cannot be made") != std::string::npos;
                }
                // With two plants in the file, a report for each object would give two lines and
                // fail here.
                EXPECT_LE(lines, 1) << kind;
            }
        }
        // A later object answer for nothing waiting changes nothing.
        World::ObjectLoadResult stray;
        world.interactiveObjectLoaded(&stray);
        // Still one: an answer that arrives when no object is pending must not finish the level a
        // second time.
        EXPECT_EQ(1, done.calls);
    }
}

// The object descriptions of the built kinds, copied beside the written levels.
void copyObjectDescriptions() {
    // The target paths are relative, so this has to run after the fixture has moved the working
    // directory. As in the other helper, a failed assertion leaves only this function.
    char const* source = std::getenv("TUMBEL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    fs::create_directories("Tumbel/Objects");
    // The door descriptions are needed although no level in these tests lists a door: the portal
    // makes its doors itself, and they load from door.hs.
    for (char const* file : {"generator.hs", "door.hs", "door_zelk.hs", "portal.hs", "toadstool.hs"}) {
        fs::copy_file(fs::path(source) / "content" / "Tumbel" / "Objects" / file, fs::path("Tumbel/Objects") / file,
                      fs::copy_options::overwrite_existing);
    }
}

// Builds one object element: cell is written as "column,row", and extra holds complete Property
// elements that go inside the same Properties block. Nothing is escaped, so the arguments must be
// free of quotes, ampersands and angle brackets.
std::string objectXml(char const* name, char const* type, char const* file, char const* cell,
                      std::string const& extra = "") {
    return std::string("  <Object name=\"") + name + "\"><GridLocation value=\"" + cell +
           "\"/><Properties><Property name=\"Type\" value=\"" + type + "\"/><Property name=\"Filename\" value=\"" +
           file + "\"/>" + extra + "</Properties></Object>\n";
}

TEST_F(LevelLoadingTest, BuiltKindsAreCreatedNamedAndWired) {
    copyObjectDescriptions();
    std::string const doors = R"(<Property name="ConnectedDoor0" value="PORTAL_DOOR_0"/>)"
                              R"(<Property name="ConnectedDoor1" value="PORTAL_DOOR_1"/>)";
    // The generator stands before the portal and names doors that the file does not list. They
    // exist only once the portal has been made, so connections can be resolved only after all
    // objects have loaded.
    writeLevel("built_kinds", blankRows(16, 16),
               "<Objects>\n" + objectXml("gen", "generator", "/Tumbel/Objects/generator.hs", "3,3", doors) +
                   objectXml("portal", "portal", "/Tumbel/Objects/portal.hs", "8,8",
                             R"(<Property name="NumberDoors" value="2"/>)") +
                   objectXml("toad", "toadstool", "/Tumbel/Objects/toadstool.hs", "12,12") + "</Objects>");
    TestSupport::LogCapture log;
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/built_kinds.png", done.callback());
    EXPECT_EQ(1, done.calls);
    EXPECT_TRUE(done.nullArgument);
    EXPECT_EQ(0, world.mPendingLoads);
    EXPECT_TRUE(world.mLoading.mObjectsLoading.empty());
    // Three objects from the file and two doors made by the portal for its "NumberDoors" of 2.
    ASSERT_EQ(5u, world.mObjects.size());
    // Looking up a name that is not there gives null, the cast of null is null, and so is the cast
    // of an object of another class. The one fatal check below covers all of these cases before
    // any pointer is used.
    auto* generator = dynamic_cast<Generator*>(world.mLoading.mObjectsByName["gen"]);
    auto* portal = dynamic_cast<Portal*>(world.mLoading.mObjectsByName["portal"]);
    auto* toadstool = dynamic_cast<Toadstool*>(world.mLoading.mObjectsByName["toad"]);
    auto* door0 = dynamic_cast<Door*>(world.mLoading.mObjectsByName["PORTAL_DOOR_0"]);
    auto* door1 = dynamic_cast<Door*>(world.mLoading.mObjectsByName["PORTAL_DOOR_1"]);
    ASSERT_TRUE(generator && portal && toadstool && door0 && door1);
    EXPECT_EQ((std::vector<Portal*>{portal}), world.mPortals);
    // The order counts here: the door numbered 0 has to come first in the portal's list, whichever
    // description finished loading first.
    EXPECT_EQ((std::vector<Door*>{door0, door1}), portal->mDoors);
    EXPECT_STREQ("PORTAL_DOOR_1", door1->getName());
    EXPECT_EQ(&world, door0->mWorld);
    EXPECT_EQ(&world, toadstool->mWorld);
    EXPECT_EQ("/Tumbel/Objects/door.hs", door0->getFilename());
    // The link is kept at both ends, in the door and in the generator, so both are checked; one
    // end alone would pass a wiring step that did half its work.
    EXPECT_TRUE(door0->hasGenerator(generator));
    EXPECT_TRUE(door1->hasGenerator(generator));
    EXPECT_EQ(2u, generator->mDoors.size());
    EXPECT_EQ(world.mGrid->getCellPos(GridCell(12, 12)), World::levelObjectOps().worldPosition(toadstool));
    for (std::string const& line : log.lines) {
        EXPECT_EQ(std::string::npos, line.find("cannot be made")) << line;
        EXPECT_EQ(std::string::npos, line.find("Failed to load")) << line;
    }

    // Loading again removes every object of the first load; the destructor the rest.
    DoneCounter again;
    world.loadLevel("/Tumbel/Levels/built_kinds.png", again.callback());
    EXPECT_EQ(1, again.calls);
    // Five and not ten, and each object of the first load has to leave the lists on the way.
    EXPECT_EQ(5u, world.mObjects.size());
}

TEST_F(LevelLoadingTest, FailingDescriptionsLeaveNothingBehind) {
    copyObjectDescriptions();
    // The generator names a door of a portal whose description is missing, so no door exists.
    writeLevel("failing_kinds", blankRows(12, 12),
               "<Objects>\n" +
                   objectXml("gen", "generator", "/Tumbel/Objects/generator.hs", "3,3",
                             R"(<Property name="ConnectedDoor0" value="PORTAL_DOOR_0"/>)") +
                   objectXml("portal", "portal", "/Tumbel/Objects/missing_portal.hs", "6,6") +
                   objectXml("toad", "toadstool", "/Tumbel/Objects/not_there.hs", "9,9") + "</Objects>");
    TestSupport::LogCapture log;
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/failing_kinds.png", done.callback());
    EXPECT_EQ(1, done.calls);
    EXPECT_EQ(0, world.mPendingLoads);
    ASSERT_EQ(1u, world.mObjects.size());
    EXPECT_EQ(1u, world.mLoading.mObjectsByName.size());
    // Asked with count and not with square brackets, which would add a null entry for the name and
    // so spoil the very thing being checked.
    EXPECT_EQ(0u, world.mLoading.mObjectsByName.count("portal"));
    EXPECT_TRUE(world.mPortals.empty());
    EXPECT_TRUE(world.mLoading.mObjectsLoading.empty());
    auto* generator = dynamic_cast<Generator*>(world.mLoading.mObjectsByName["gen"]);
    ASSERT_NE(nullptr, generator);
    // The connection to PORTAL_DOOR_0 leads nowhere, since its portal was never made. It has to be
    // dropped, not kept as a null door.
    EXPECT_TRUE(generator->mDoors.empty());
    EXPECT_EQ(GameState::PRESET_BONUS, world.mGameState->getPreset());
    int failures = 0;
    for (std::string const& line : log.lines) {
        failures += line.find("Failed to load Interactive Object") != std::string::npos;
    }
    // One line for the portal and one for the toadstool; the door that never came to be is not a
    // failed load of its own.
    EXPECT_EQ(2, failures);
}

TEST_F(LevelLoadingTest, RequirementsSetStarRulesAndAllowedFluids) {
    World world(0.8f, 80);
    // No level is loaded here, so the requirements must be readable on a bare world. The words are
    // split at spaces, and the fluids after the colon at commas, keeping their order. The text
    // itself is kept unchanged as well.
    world.setLevelRequirements("nospout allowedFluids:water,steam steamgnomes");
    EXPECT_TRUE(world.mGoal.mSteamStars);
    EXPECT_FALSE(world.mGoal.mFlippedStars);
    EXPECT_EQ((std::vector<std::string>{"water", "steam"}), world.mAllowedFluids);
    EXPECT_EQ("nospout allowedFluids:water,steam steamgnomes", world.mLevelRequirements);
}

TEST_F(LevelLoadingTest, QueriesWithoutObjects) {
    writeLevel("queries", blankRows(6, 6), "<Objects/>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/queries.png", done.callback());
    // The answers for a level without a portal are fixed values that callers can count on, not an
    // error: a position of (-1, -1) and a radius of 0.1.
    EXPECT_EQ(Vector2(-1.0f, -1.0f), world.getPortalPosition());
    EXPECT_FLOAT_EQ(0.1f, world.getPortalScreenRadius());
    EXPECT_EQ("", world.getCollectibleID());
    EXPECT_FALSE(world.canProduce(TC::FLUID_ACIDWATER));
    EXPECT_FALSE(world.hasTouchSpoutFluidType(-1));
    // Set by hand, as no spout backs it. Rebuilding the cache two lines further down starts from
    // the objects in the level, finds no spout and so has to clear the flag again.
    world.mInfiniteSpoutFluids[TC::FLUID_STEAM] = true;
    EXPECT_TRUE(world.canProduce(TC::FLUID_STEAM));
    world.updateInifinteSpoutCache();
    EXPECT_FALSE(world.canProduce(TC::FLUID_STEAM));
    world.mGoal.mAllCloudsKilled = true;
    EXPECT_TRUE(world.bonusFail()); // no clouds: the killed flag answers
    EXPECT_FALSE(world.bonusWon());
    world.mTouchesAllowed = false;
    world.allowTouches();
    // Touches are not allowed at once; the call only puts the change on the timeline, which has to
    // be run for it to take effect.
    EXPECT_FALSE(world.mTouchesAllowed);
    // Seventy steps of a sixtieth of a second are about 1.17 seconds, so the delay must have run
    // out by then.
    for (int i = 0; i < 70; ++i) {
        world.mTimeline.execute(1.0f / 60.0f);
    }
    EXPECT_TRUE(world.mTouchesAllowed);
}

TEST_F(LevelLoadingTest, ShippedLevelsLoadFromTheBuiltContent) {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    ASSERT_NE(nullptr, binary);
    fs::path const content = fs::path(binary) / "content";
    ASSERT_TRUE(fs::exists(content / "Tumbel" / "Levels")) << content;
    // The game paths start at the content folder, so the working directory has to be there before
    // the archive is mounted and the first level is loaded.
    fs::current_path(content);
    // The texture archive, mounted as the game mounts it.
    auto* archive = WorldFrameSupport::mountTextureArchive(content);
    std::vector<std::string> const levels = WorldFrameSupport::shippedLevelNames();
    // A floor on the number of levels, so that an empty or half-built folder fails instead of
    // passing a loop that does nothing.
    ASSERT_GE(levels.size(), 30u);
    for (std::string const& name : levels) {
        std::string const image = std::string("/Tumbel/Levels/") + name + ".png";
        TestSupport::LogCapture log;
        World world(0.8f, 80);
        DoneCounter done;
        world.loadLevel(image, done.callback());
        EXPECT_EQ(1, done.calls) << name;
        ASSERT_FALSE(world.levelLoadFailed()) << name;
        EXPECT_EQ(80, world.mGrid->columns) << name;
        EXPECT_EQ(120, world.mGrid->rows) << name;
        // Every object names a kind of the object classes and a description; the chain
        // spout -> generator -> portal and three star seeds are there.
        std::ifstream in(content / "Tumbel" / "Levels" / (name + ".xml"));
        std::string const xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The XML is read a second time, apart from the world, so that what the world made can be
        // held against what the file lists.
        LevelFile::Contents contents;
        std::string reason;
        ASSERT_TRUE(LevelFile::readContents(xml.data(), xml.size(), contents, reason)) << name << ": " << reason;
        // A connection may only be skipped for an end whose kind has no class yet.
        auto classless = [&](std::string const& line) {
            for (LevelFile::ObjectElement const& object : contents.objects) {
                if (world.mLoading.mClasslessKindsReported.count(object.kind) &&
                    (line.find(" " + object.name + " ->") != std::string::npos ||
                     line.find("-> " + object.name + " ") != std::string::npos)) {
                    return true;
                }
            }
            return false;
        };
        for (std::string const& line : log.lines) {
            EXPECT_EQ(std::string::npos, line.find("FAILED TO FIND TEXTURE")) << name << ": " << line;
            EXPECT_EQ(std::string::npos, line.find("not read")) << name << ": " << line;
            if (!classless(line)) {
                EXPECT_EQ(std::string::npos, line.find("skipped")) << name << ": " << line;
            }
        }
        int counts[LevelFile::KIND_COUNT] = {};
        for (LevelFile::ObjectElement const& object : contents.objects) {
            // Gates are plain objects; every other object names its kind.
            if (object.descriptionPath != "/Tumbel/Objects/gate.hs") {
                EXPECT_NE(LevelFile::KIND_BASE, object.kind) << name << ": " << object.name;
            }
            // A search backwards that starts at position 0 can match only at the very beginning,
            // so a result of 0 means the path has this prefix.
            EXPECT_EQ(0u, object.descriptionPath.rfind("/Tumbel/Objects/", 0)) << name << ": " << object.name;
            EXPECT_EQ(LevelFile::ObjectElement::AT_CELL, object.location) << name << ": " << object.name;
            // Every object of the level is made and loaded its description.
            EXPECT_NE(nullptr, world.mLoading.mObjectsByName[object.name]) << name << ": " << object.name;
            ++counts[object.kind];
        }
        EXPECT_TRUE(world.mLoading.mClasslessKindsReported.empty()) << name;
        EXPECT_TRUE(world.mLoading.mObjectsLoading.empty()) << name;
        EXPECT_GE(counts[LevelFile::KIND_SPOUT], 1) << name;
        EXPECT_GE(counts[LevelFile::KIND_GENERATOR], 1) << name;
        EXPECT_EQ(1, counts[LevelFile::KIND_PORTAL]) << name;
        EXPECT_EQ(3, counts[LevelFile::KIND_STAR]) << name;
        // The built kinds are there as objects, the portal's doors fed by the generator.
        ASSERT_EQ(1u, world.mPortals.size()) << name;
        Portal const* portal = world.mPortals[0];
        ASSERT_FALSE(portal->mDoors.empty()) << name;
        // The position in the portal's list and the number in the door's name have to agree,
        // because the generators reach the doors by name.
        EXPECT_EQ(portal->mDoors[0], world.mLoading.mObjectsByName["PORTAL_DOOR_0"]) << name;
        int generators = 0;
        for (InteractiveObject* object : world.mObjects) {
            if (auto* generator = dynamic_cast<Generator*>(object)) {
                ++generators;
                EXPECT_FALSE(generator->mDoors.empty()) << name;
            }
        }
        // The number of generators in the world has to match the file exactly: fewer would mean
        // one failed to load, more that one was made twice.
        EXPECT_EQ(counts[LevelFile::KIND_GENERATOR], generators) << name;
        // Every switch is there, of the type its description gives.
        ASSERT_EQ(size_t(counts[LevelFile::KIND_SWITCH]), world.mSwitches.size()) << name;
        for (Switch* sw : world.mSwitches) {
            // The comparison binds tighter than the question mark, so the whole choice is the
            // expected value: the flip type for this one description and momentary for any other.
            EXPECT_EQ(sw->getFilename() == "/Tumbel/Objects/switch_flip.hs" ? Switch::SWITCH_FLIP : Switch::SWITCH_MOMENTARY,
                      sw->getSwitchType())
                << name << ": " << sw->getFilename();
        }
    }
    // The file manager must let go of the archive before it is deleted, or it would keep a handler
    // that no longer exists. The worlds that read through it are gone by now, each at the end of
    // its pass through the loop.
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(archive);
    delete archive;
}

// A pack's sandbox level loads whole, wider than a played level so that it shows around
// the calendar, with a spout to pour and nothing to win: no portal, no generator, no star.
TEST_F(LevelLoadingTest, SandboxLevelsLoadWithASpoutAndNothingToWin) {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    ASSERT_NE(nullptr, binary);
    fs::path const content = fs::path(binary) / "content";
    fs::current_path(content);
    auto* archive = WorldFrameSupport::mountTextureArchive(content);
    // The flag asks for the sandbox levels in place of the played ones.
    std::vector<std::string> const levels = WorldFrameSupport::shippedLevelNames(true);
    ASSERT_GE(levels.size(), 2u);
    for (std::string const& name : levels) {
        TestSupport::LogCapture log;
        World world(0.8f, 80);
        DoneCounter done;
        world.loadLevel("/Tumbel/Levels/" + name + ".png", done.callback());
        EXPECT_EQ(1, done.calls) << name;
        ASSERT_FALSE(world.levelLoadFailed()) << name;
        // Played levels are 80 columns wide, so anything above that shows past them at the sides.
        EXPECT_GT(world.mGrid->columns, 80) << name;
        for (std::string const& line : log.lines) {
            EXPECT_EQ(std::string::npos, line.find("FAILED TO FIND TEXTURE")) << name << ": " << line;
            EXPECT_EQ(std::string::npos, line.find("not read")) << name << ": " << line;
        }
        EXPECT_TRUE(world.mPortals.empty()) << name;
        int spouts = 0;
        for (InteractiveObject* object : world.mObjects) {
            EXPECT_EQ(nullptr, dynamic_cast<Generator*>(object)) << name;
            spouts += dynamic_cast<Spout*>(object) ? 1 : 0;
        }
        EXPECT_GE(spouts, 1) << name;
        EXPECT_TRUE(world.mStars.empty()) << name;
    }
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(archive);
    delete archive;
}

// The built kinds' descriptions and one more shipped one, beside the written levels.
void copyObjectDescriptionsAnd(char const* file) {
    copyObjectDescriptions();
    fs::copy_file(fs::path(std::getenv("TUMBEL_SOURCE_DIR")) / "content" / "Tumbel" / "Objects" / file,
                  fs::path("Tumbel/Objects") / file, fs::copy_options::overwrite_existing);
}

// A square of dirt, size cells on a side, inside a rock border.
std::vector<std::string> dirtField(int size) {
    std::vector<std::string> rows(size_t(size), "R" + std::string(size_t(size - 2), '#') + "R");
    rows.front() = rows.back() = std::string(size_t(size), 'R');
    return rows;
}

// ---- star seeds ----
TEST_F(LevelLoadingTest, StarsJoinTheStarListReportToTheGoalStateAndClearTheDirtAroundThem) {
    copyObjectDescriptionsAnd("star.hs");
    std::vector<std::string> const rows = dirtField(24);
    writeLevel("star_in_dirt", rows,
               "<Objects>\n" + objectXml("star", "star", "/Tumbel/Objects/star.hs", "12,12") + "</Objects>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/star_in_dirt.png", done.callback());
    ASSERT_EQ(1, done.calls);
    auto* star = dynamic_cast<StarSeed*>(world.mLoading.mObjectsByName["star"]);
    ASSERT_NE(nullptr, star);
    EXPECT_EQ((std::vector<StarSeed*>{star}), world.mStars);
    EXPECT_EQ(&world, star->mWorld);
    // Goes through the cell's world position and not its index, so the lookup from position to
    // cell is exercised along with the cut.
    auto material = [&world](int x, int y) {
        return world.getMaterialForPosition(world.mMaterialGrid, world.mGrid->getCellPos(GridCell(x, y)));
    };
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(12, 12));
    // Three cells away must be cleared and six must not, which leaves the edge of the cut
    // somewhere between the two; the test does not fix it more closely.
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(15, 12)) << "three cells away, inside the cut";
    EXPECT_EQ(TC::MATERIAL_DIRT, material(18, 12)) << "six cells away, outside it";
    EXPECT_EQ(TC::MATERIAL_DIRT, material(12, 18));
    ASSERT_NE(nullptr, world.mGameState);
    EXPECT_EQ(1, world.mGameState->getNumSecondaryGoalsOfType(-1));
    star->killMe();
    // Killing the star has to reach the goal state at once, with no update of the world in
    // between.
    EXPECT_EQ(1, world.mGameState->getNumSecondaryGoalFailures(-1));
}
// ---- end of star seeds ----

TEST_F(LevelLoadingTest, AFlipSwitchSitsInAPocketOfThreeUnitsRadius) {
    copyObjectDescriptionsAnd("switch_flip.hs");
    writeLevel("switch_in_dirt", dirtField(40),
               "<Objects>\n" + objectXml("flip", "switch", "/Tumbel/Objects/switch_flip.hs", "20,20") +
                   "</Objects>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/switch_in_dirt.png", done.callback());
    ASSERT_EQ(1, done.calls);
    InteractiveObject* flip = world.mLoading.mObjectsByName["flip"];
    ASSERT_NE(nullptr, dynamic_cast<Switch*>(flip));
    // The pocket's centre: five scale lengths out from the switch, square to its angle.
    float const direction = flip->getWorldAngleZ() + 1.5707963f;
    Vector2 const centre = flip->getWorldPosition2D() + Vector2(std::cos(direction), std::sin(direction)) *
                                                            (5.0f * flip->getWorldScale2D().length());
    int inside = 0, outside = 0;
    // Runs from 1 to 38 to leave out the rock border of the 40-cell field, which is neither empty
    // nor dirt.
    for (int x = 1; x < 39; ++x) {
        for (int y = 1; y < 39; ++y) {
            Vector2 const at = world.mGrid->getCellPos(GridCell(x, y));
            float const d = (at - centre).length();
            int const material = world.getMaterialForPosition(world.mMaterialGrid, at);
            // Two narrow rings on either side of radius 3 are looked at. Cells within 0.05 of the
            // edge are left out, since rounding may put them on either side, and so is the middle
            // of the pocket.
            if (d >= 2.5f && d < 2.95f) {
                EXPECT_EQ(TC::MATERIAL_EMPTY, material) << x << "," << y << " at " << d;
                ++inside;
            } else if (d > 3.05f && d < 3.6f) {
                EXPECT_EQ(TC::MATERIAL_DIRT, material) << x << "," << y << " at " << d;
                ++outside;
            }
        }
    }
    // Shows that the rings did contain cell centres; with none, the checks in the loop would never
    // have run.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
}
namespace {

// A description of a plain object: a square of half-size `half` (in cells), interactive or not.
void writeBlockDescription(char const* file, float half, bool interactive, bool clearMaterialGrid = false) {
    fs::create_directories("Tumbel/Objects");
    std::string const h = std::to_string(half);
    std::ofstream(std::string("Tumbel/Objects/") + file)
        << "<?xml version=\"1.0\"?><InteractiveObject><Shapes><Shape><Point pos=\"-" << h << " -" << h
        << "\"/><Point pos=\"" << h << " -" << h << "\"/><Point pos=\"" << h << " " << h
        << "\"/><Point pos=\"-" << h << " " << h
        << "\"/></Shape></Shapes><DefaultProperties><Property name=\"Interactive\" value=\""
        << (interactive ? 1 : 0) << "\"/>"
        << (clearMaterialGrid ? "<Property name=\"ClearMaterialGrid\" value=\"1\"/>" : "")
        << "</DefaultProperties></InteractiveObject>";
}

} // namespace

TEST_F(LevelLoadingTest, InteractiveObjectsStampObjectSolidUnderTheirShape) {
    writeBlockDescription("block.hs", 1.5f, true);
    writeBlockDescription("ghost.hs", 1.5f, false);
    writeBlockDescription("clearer.hs", 1.5f, false, true);
    std::vector<std::string> rows = blankRows(20, 14);
    for (int y = 2; y <= 11; ++y) {
        rows[size_t(y)] = "..##########....####";
    }
    // The algae sits at columns 5 and 6 of rows 5 and 6, inside the square around (6, 6), so that
    // stamping has cells with dots to overwrite.
    rows[5] = "..###AA#####..CC.###";
    rows[6] = "..###AA#####..CC.###";
    // A half-size of 1.5 cells reaches the centres one cell away and not those two away, which
    // makes 3 x 3 cells for each object. The three objects differ only in whether they are
    // interactive and whether they ask for clearing.
    writeLevel("stamp", rows,
               "<Objects>\n" + objectXml("block", "thing", "/Tumbel/Objects/block.hs", "6,6") +
                   objectXml("ghost", "thing", "/Tumbel/Objects/ghost.hs", "15,6") +
                   objectXml("clearer", "thing", "/Tumbel/Objects/clearer.hs", "18,9") + "</Objects>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/stamp.png", done.callback());
    ASSERT_EQ(1, done.calls);
    ASSERT_EQ(3u, world.mObjects.size());
    InteractiveObject* block = world.mLoading.mObjectsByName["block"];
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(block->mInteractive);
    EXPECT_EQ(1, block->mIdentity);
    EXPECT_EQ(1u, world.mSounds.mForwardSoundStates.count(1));
    EXPECT_EQ(1u, world.mSounds.mBackwardSoundStates.count(2));
    // The 20 is the width of this map, as the cells are stored row after row.
    auto material = [&](int x, int y) { return int(world.mMaterialGrid->cells[y * 20 + x].material); };
    // The block covers the 3 x 3 cells around (6, 6): the algae under it became object
    // solid and lost its dots; the ghost is not interactive and stamps nothing.
    EXPECT_EQ(TC::MATERIAL_OBJECT_SOLID, material(5, 5));
    EXPECT_EQ(TC::MATERIAL_OBJECT_SOLID, material(6, 6));
    EXPECT_EQ(TC::MATERIAL_OBJECT_SOLID, material(7, 7));
    EXPECT_EQ(0u, world.mAlgaeDots.count(GridCell(5, 5)));
    EXPECT_EQ(TC::MATERIAL_DIRT, material(9, 6));
    EXPECT_NE(TC::MATERIAL_OBJECT_SOLID, material(15, 6));
    // Not interactive but asking for it with "ClearMaterialGrid": the dirt under it is cleared to
    // object solid too.
    for (int y = 8; y <= 10; ++y) {
        for (int x = 17; x <= 19; ++x) {
            EXPECT_EQ(TC::MATERIAL_OBJECT_SOLID, material(x, y)) << x << "," << y;
        }
    }
    // Column 16 is two cells from the clearing object's centre at 18, just outside its shape, so
    // its dirt has to stay.
    EXPECT_EQ(TC::MATERIAL_DIRT, material(16, 9));

    // The step on its own, over the map as read: every cell whose centre the shape contains,
    // and only those; empty cells only unless it overwrites.
    LevelFile::ImageMap const map = mapOfRows(rows);
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "empty cells only");
        // The map is read afresh for each pass, because the load and the pass before have already
        // changed the cells and removed algae dots.
        world._readLevelMap(map);
        ASSERT_EQ(1u, world.mAlgaeDots.count(GridCell(5, 5)));
        world._fillMaterialGridUsingObjectShape(world.mMaterialGrid, block, TC::MATERIAL_ROCK, overwrite);
        int stamped = 0;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 20; ++x) {
                int shape = -1;
                bool const inside = block->contains(world.mGrid->getCellPos(GridCell(x, y)), shape);
                int const before = LevelMake::materialOfChar(rows[size_t(y)][size_t(x)]);
                // The expected result is worked out from the map text and the shape alone: a cell
                // changes when its centre is inside and it may be overwritten, and otherwise must
                // still hold the material the map gave it.
                bool const written = inside && (overwrite || before == 0);
                EXPECT_EQ(written ? TC::MATERIAL_ROCK : before, material(x, y)) << x << "," << y;
                if (written) {
                    EXPECT_EQ(0u, world.mAlgaeDots.count(GridCell(x, y))) << x << "," << y;
                }
                stamped += written;
            }
        }
        // The nine cells under the block are four of algae and five of dirt, none empty, so
        // without overwriting nothing may be stamped at all.
        EXPECT_EQ(overwrite ? 9 : 0, stamped);
    }
}

// Whole numbers of the level's properties come back exact (a ten-digit seed the editor writes),
// a fraction is cut, and "NumOfRays" 0 turns the finger breeze off; out of range is held, logged.
TEST_F(LevelLoadingTest, WholeNumberPropertiesReadExactAndRaysMayBeNone) {
    struct Case {
        char const* rays;
        char const* seed;
        int wantRays;
        int wantSeed;
    };
    // The seeds need whole-number reading: a float holds whole numbers exactly only up to 16777216
    // and would turn 123456789 into 123456792. The largest int still passes, while one more gives
    // -1. For the rays, 12.7 is cut to 12, -3 is raised to 0, 500 is held at 64 and a word gives
    // 9.
    for (Case const& c : {Case{"0", "123456789", 0, 123456789}, Case{"12.7", "1797000001", 12, 1797000001},
                          Case{"-3", "2147483647", 0, 2147483647}, Case{"500", "7", 64, 7},
                          Case{"many", "2147483648", 9, -1}}) {
        SCOPED_TRACE(std::string(c.rays) + " / " + c.seed);
        // The same level name is written again for each case; opening the file for writing empties
        // it first, so nothing of the last case is left.
        writeLevel("rays", blankRows(4, 4),
                   std::string("<Objects><Properties><Property name=\"NumOfRays\" value=\"") + c.rays +
                       "\"/><Property name=\"RandomSeed\" value=\"" + c.seed + "\"/></Properties></Objects>");
        World world(0.8f, 80);
        DoneCounter done;
        world.loadLevel("/Tumbel/Levels/rays.png", done.callback());
        ASSERT_EQ(1, done.calls);
        EXPECT_EQ(c.wantRays, world.mNumOfRays);
        EXPECT_EQ(c.wantSeed, world.mRandomSeed);
        size_t const before = world.mObjects.size();
        world._generateBreeze(Vostrel::Vector2(1.0f, 1.0f));
        // The breeze adds one object for each ray, so with no rays the world must stay as it was.
        EXPECT_EQ(before + size_t(c.wantRays), world.mObjects.size());
    }
}

TEST_F(LevelLoadingTest, ParentsKeepTheirChildrenWhereTheyWereAndConvertersLink) {
    writeBlockDescription("block.hs", 1.0f, false);
    // The file gives places and angles in the level, also for an object with a parent. Attaching
    // the arm must therefore turn them into values relative to the base, or it would jump when it
    // joins.
    std::string const base = objectXml("base", "thing", "/Tumbel/Objects/block.hs", "4,4",
                                       R"(<Property name="Angle" value="30"/>)");
    std::string const arm =
        objectXml("arm", "thing", "/Tumbel/Objects/block.hs", "9,6",
                  R"(<Property name="Angle" value="75"/><Property name="Parent" value="base"/>)"
                  R"(<Property name="ConnectedConverter" value="base"/>)");
    std::string const stray = objectXml("stray", "thing", "/Tumbel/Objects/block.hs", "2,8",
                                        R"(<Property name="Parent" value="nobody"/>)");
    writeLevel("parents", blankRows(12, 12), "<Objects>\n" + base + arm + stray + "</Objects>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/parents.png", done.callback());
    ASSERT_EQ(1, done.calls);
    InteractiveObject* parent = world.mLoading.mObjectsByName["base"];
    InteractiveObject* child = world.mLoading.mObjectsByName["arm"];
    InteractiveObject* orphan = world.mLoading.mObjectsByName["stray"];
    ASSERT_TRUE(parent && child && orphan);
    EXPECT_EQ(parent, child->getParent());
    EXPECT_EQ(child, parent->getFirstChild());
    // A parent name that matches no object leaves the object in the level without a parent, and is
    // no reason to drop it.
    EXPECT_EQ(nullptr, orphan->getParent());
    Vector2 const where = world.mGrid->getCellPos(GridCell(9, 6));
    EXPECT_NEAR(where.x, child->getWorldPosition2D().x, 1e-4f);
    EXPECT_NEAR(where.y, child->getWorldPosition2D().y, 1e-4f);
    // The arm keeps its 75 degrees in the world, although the base it hangs from is itself turned
    // by 30.
    EXPECT_NEAR(75.0f * 3.14159265f / 180.0f, child->getWorldAngleZ(), 1e-5f);
    EXPECT_NEAR(0.8f, child->getWorldScale2D().x, 1e-5f);
    // The parent already carries the level's scale of 0.8, so the child's own scale has to become
    // 1; keeping 0.8 would shrink it twice, to 0.64.
    EXPECT_NEAR(1.0f, child->getLocalScale2D().y, 1e-5f);
    // Turning the parent carries the child along.
    parent->Vostrel::Node::setLocalAngleZ(parent->getLocalAngleZ() + 3.14159265f);
    Vector2 const pivot = parent->getWorldPosition2D();
    // Half a turn mirrors a point through the pivot, giving 2 * pivot - where. The arm's offset of
    // (5, 2) cells from the base becomes (-5, -2). The tolerance is wider here because the turn
    // uses a rounded value of pi.
    EXPECT_NEAR(2.0f * pivot.x - where.x, child->getWorldPosition2D().x, 1e-3f);
    EXPECT_NEAR(2.0f * pivot.y - where.y, child->getWorldPosition2D().y, 1e-3f);

    EXPECT_EQ(parent, child->mConverter);
    // The base keeps a list of those that use it as converter, so the link has to be entered at
    // both ends.
    EXPECT_EQ(1u, parent->mConverterUsers.count(child));
}

TEST_F(LevelLoadingTest, AGeneratorReachesMoreDoorsThanTheFileHasObjects) {
    // Two objects in the file, three portal doors: every numbered connection is kept.
    copyObjectDescriptions();
    std::string doors;
    // Numbers 0, 1 and 2: a search that stopped at the number of objects in the file, which is
    // two, would lose the last door.
    for (int i = 0; i < 3; ++i) {
        doors += "<Property name=\"ConnectedDoor" + std::to_string(i) + "\" value=\"PORTAL_DOOR_" +
                 std::to_string(i) + "\"/>";
    }
    writeLevel("three_doors", blankRows(16, 16),
               "<Objects>\n" + objectXml("gen", "generator", "/Tumbel/Objects/generator.hs", "3,3", doors) +
                   objectXml("portal", "portal", "/Tumbel/Objects/portal.hs", "8,8",
                             R"(<Property name="NumberDoors" value="3"/>)") +
                   "</Objects>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/three_doors.png", done.callback());
    ASSERT_EQ(1, done.calls);
    auto* generator = dynamic_cast<Generator*>(world.mLoading.mObjectsByName["gen"]);
    ASSERT_TRUE(generator);
    for (char const* name : {"PORTAL_DOOR_0", "PORTAL_DOOR_1", "PORTAL_DOOR_2"}) {
        auto* door = dynamic_cast<Door*>(world.mLoading.mObjectsByName[name]);
        ASSERT_TRUE(door) << name;
        EXPECT_TRUE(door->hasGenerator(generator)) << name;
    }
}

TEST_F(LevelLoadingTest, AChildListedBeforeItsParentLeavesTheTreeWhenTheLevelGoes) {
    // The parent has sprites of its own, which its teardown takes out of its child list:
    // a child deleted before it must not be in that list any more.
    copyObjectDescriptions();
    writeBlockDescription("block.hs", 1.0f, false);
    std::string const arm = objectXml("arm", "thing", "/Tumbel/Objects/block.hs", "9,6",
                                      R"(<Property name="Parent" value="base"/>)");
    std::string const base = objectXml("base", "thing", "/Tumbel/Objects/generator.hs", "4,4");
    // The arm comes first, so the loader meets a child whose parent does not exist yet, and has to
    // attach it once both are there.
    writeLevel("child_first", blankRows(12, 12), "<Objects>\n" + arm + base + "</Objects>");
    // Declared outside the block so that it outlives the world and can still be asked for its
    // parent afterwards.
    Vostrel::PCSNode probe;
    {
        World world(0.8f, 80);
        DoneCounter done;
        world.loadLevel("/Tumbel/Levels/child_first.png", done.callback());
        ASSERT_EQ(1, done.calls);
        InteractiveObject* parent = world.mLoading.mObjectsByName["base"];
        InteractiveObject* child = world.mLoading.mObjectsByName["arm"];
        ASSERT_TRUE(parent && child);
        ASSERT_EQ(parent, child->getParent());
        // The probe lives on the stack, so the parent must only detach it when it goes and must
        // not delete it.
        parent->addChild(&probe);
    }
    // The parent left the tree too, letting go of what else hung from it.
    EXPECT_EQ(nullptr, probe.getParent());
}

TEST_F(LevelLoadingTest, PortalPositionAndRadiusComeFromTheFirstPortal) {
    copyObjectDescriptions();
    // The shipped portal's box comes from its sprites; this one has a 4-cell square shape.
    std::ofstream("Tumbel/Objects/portal_square.hs")
        << R"(<?xml version="1.0"?><InteractiveObject><Shapes><Shape><Point pos="-2 -2"/><Point pos="2 -2"/>)"
           R"(<Point pos="2 2"/><Point pos="-2 2"/></Shape></Shapes></InteractiveObject>)";
    writeLevel("portal_place", blankRows(16, 16),
               "<Objects>\n" + objectXml("portal", "portal", "/Tumbel/Objects/portal_square.hs", "8,5") +
                   "</Objects>");
    World world(0.8f, 80);
    DoneCounter done;
    world.loadLevel("/Tumbel/Levels/portal_place.png", done.callback());
    ASSERT_EQ(1u, world.mPortals.size());
    EXPECT_EQ(world.mGrid->getCellPos(GridCell(8, 5)), world.getPortalPosition());
    Portal const* portal = world.mPortals[0];
    ASSERT_TRUE(portal->mAABB.isValid());
    // The radius is a share of the view's height at the design aspect ratio.
    Vector2 const screen = Vostrel::ScreenCoord::sScreenSize, design = Vostrel::ScreenCoord::sDesignRes,
                  convert = Vostrel::ScreenCoord::sResConvert;
    // From here on only checks that let the test continue are used, so the values are put back
    // even when one of them fails.
    Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
    Vostrel::ScreenCoord::setDesignResolution(Vector2(720, 480));
    // Half the box width is taken as a share of the view's width, which is the world's height
    // times the aspect ratio, and then enlarged by a fifth. With a box 3.2 wide that is 1.6 * 1.2
    // = 1.92 divided by the view's width.
    float const expected = portal->mAABB.getSize().x / 2.0f /
                           (Vostrel::ScreenCoord::getDesignAspectRatio() * world.mWorldBounds.getSize().y) * 1.2f;
    // The square is 4 cells wide and the world scales a cell to 0.8, which makes 3.2.
    EXPECT_NEAR(3.2f, portal->mAABB.getSize().x, 1e-4f);
    EXPECT_FLOAT_EQ(expected, world.getPortalScreenRadius());
    Vostrel::ScreenCoord::sScreenSize = screen;
    Vostrel::ScreenCoord::sDesignRes = design;
    Vostrel::ScreenCoord::sResConvert = convert;
}
