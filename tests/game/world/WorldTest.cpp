// The world object without a level image: construction and destruction, the grids of
// a map, the simulation's questions and the goal-state hooks it answers.
#include "game/world/World.h"

#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// A world of 0.8-unit cells with a map of the given size and, when asked, the fluid
// simulation loading would give it.
std::unique_ptr<World> makeWorld(int columns, int rows, bool simulation) {
    // Callers own the world through the pointer, and its destructor has to release whatever is
    // attached below.
    std::unique_ptr<World> world(new World(0.8f, 80));
    world->_createGrids(columns, rows);
    if (simulation) {
        // The grids must come first, because the simulation is built from the fluid and world
        // bounds that _createGrids works out. The raw pointer is handed over to the world, so no
        // test deletes it. The simulation also receives the world, which lets it call back, for
        // example when a particle is removed.
        world->mFluidSim = new FluidSimulation(16, world->mFluidBounds, world->mWorldBounds, world.get());
    }
    return world;
}

// Writes one cell straight into the row-major material grid: on a 10 x 10 map, cell (9, 9) is
// index 9 * 10 + 9 = 99. There is no bounds check, so the grids must exist and the cell must lie
// inside them. The block dirty flags are left alone.
void setMaterial(World& world, GridCell const& cell, int material) {
    IndexGrid<World::MaterialInfo>& grid = *world.mMaterialGrid;
    grid.cells[cell.y * grid.width + cell.x].material = static_cast<uint8_t>(material);
}

// Makes a loose particle that belongs to no simulation. That is enough for isParticleNeighboring,
// which is handed both particles directly.
FluidParticle particleAt(Vector2 const& position, bool alive = true) {
    FluidParticle p;
    p.mPosition = position;
    p.mAlive = alive;
    return p;
}

} // namespace

TEST(World, ConstructionSetsScaleLimitsAndInstance) {
    World world(0.8f, 80);
    EXPECT_EQ(&world, World::mInstance);
    EXPECT_EQ(320, world.mMaxGridWidth);
    // 3 / (81 * 0.8) is 3 / 64.8, about 0.0463.
    EXPECT_FLOAT_EQ(3.0f / (81.0f * 0.8f), world.mUVScale);
    EXPECT_FLOAT_EQ(-world.mUVScale, world.mUVScaleNeg);
    // Grids and simulation stay null until a map is made. This world is also destroyed in that
    // state, so the destructor has to cope with null members.
    EXPECT_EQ(nullptr, world.mGrid);
    EXPECT_EQ(nullptr, world.mFluidSim);
    ASSERT_NE(nullptr, world.mGameState);
    EXPECT_EQ(8, world.mTimeline.getTrackCount());
    EXPECT_EQ(8, world.mSoundTimeline.getTrackCount());
    EXPECT_EQ(-1, world.mTouch.mFirstCutFinger);
    EXPECT_EQ(-1, world.mRandomSeed);
    EXPECT_EQ(60, world.mGoal.mBonusTriStarTime);
    EXPECT_FLOAT_EQ(2.0f, world.mRain.mNoReabsorbTimeout);
    EXPECT_FLOAT_EQ(2.5f, world.mRain.mGustTimer);
    EXPECT_FLOAT_EQ(1.0f, world.mSounds.mAcidSoundTimer);
    EXPECT_TRUE(world.mTouchesAllowed && world.mRockRTTDirty && world.mRain.mRainHappened &&
                world.mGoal.mMushroomSoupAllowed);
    for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
        EXPECT_FALSE(world.mTouchSpoutFluids[static_cast<size_t>(k)]);
        EXPECT_FALSE(world.mInfiniteSpoutFluids[static_cast<size_t>(k)]);
    }
}

// The inner scope ends the world's life before the checks run. The identity counter is set to 7
// first, so reading 0 afterwards proves a reset and not an untouched value.
TEST(World, DestroyingResetsTheStatics) {
    {
        World world(0.8f, 80);
        World::mObjectIdentity = 7;
    }
    EXPECT_EQ(nullptr, World::mInstance);
    EXPECT_EQ(0, World::mObjectIdentity);
}

// Under the sanitizer build a leak of any grid or the simulation fails this test.
TEST(World, DestroyingFreesGridsAndSimulation) {
    std::unique_ptr<World> world = makeWorld(70, 40, true);
    // With a live particle the simulation is torn down while in use, not just while empty.
    world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0.0f, 0.0f), 0.0f);
    world.reset();
    EXPECT_EQ(nullptr, World::mInstance);
}

TEST(World, CreateGridsSpansTheMapCentredAtTheOrigin) {
    std::unique_ptr<World> world = makeWorld(70, 40, false);
    // The map is 70 * 0.8 = 56 wide and 40 * 0.8 = 32 high, so centring it puts the left edge at
    // -28 and the top at 16.
    EXPECT_FLOAT_EQ(-28.0f, world->mWorldBounds.mMin.x);
    EXPECT_FLOAT_EQ(16.0f, world->mWorldBounds.mMax.y);
    // The fluid area reaches 22.5 units past the map on the sides checked here: -50.5 on the left
    // and 38.5 at the top.
    EXPECT_FLOAT_EQ(-28.0f - 22.5f, world->mFluidBounds.mMin.x);
    EXPECT_FLOAT_EQ(16.0f + 22.5f, world->mFluidBounds.mMax.y);

    Grid const& grid = *world->getGrid();
    EXPECT_EQ(70, grid.columns);
    EXPECT_EQ(40, grid.rows);
    EXPECT_FLOAT_EQ(0.8f, grid.cellSize.x);
    EXPECT_FLOAT_EQ(-0.8f, grid.cellSize.y); // rows go down
    // The point is 0.1 in from the top left corner on both axes. 0.1 / 0.8 is 0.125, which falls
    // in cell 0; for y the negative cell height cancels the negative offset.
    EXPECT_EQ(GridCell(0, 0), grid.getCellForPos(Vector2(-27.9f, 15.9f)));

    EXPECT_EQ(70, world->mMaterialGrid->width);
    EXPECT_EQ(40, world->mCloudGrid->height);
    EXPECT_EQ(0, world->mMaterialGrid->cells[5].material);
    // A new map starts with each cell filled and unvisited. ASSERT stops at the first wrong cell,
    // where EXPECT could report thousands.
    for (int i = 0; i < 70 * 40; ++i) {
        ASSERT_EQ(World::COLLISION_FILLED, world->mCollisionStatusGrid->cells[i]);
        ASSERT_EQ(0, world->mVisitedCells->cells[i]);
    }

    // Blocks of 32 cells: (70 >> 5) + 1 = 3 by (40 >> 5) + 1 = 2, from the same corner.
    EXPECT_EQ(3, world->mBlockGrid->columns);
    EXPECT_EQ(2, world->mBlockGrid->rows);
    EXPECT_FLOAT_EQ(0.8f * 32.0f, world->mBlockGrid->cellSize.x);
    EXPECT_FLOAT_EQ(-0.8f * 32.0f, world->mBlockGrid->cellSize.y);
    // Sharing the origin lets a cell index shifted right by 5 name its block: cell (69, 39) lies
    // in block (2, 1).
    EXPECT_EQ(grid.origin, world->mBlockGrid->origin);
    // One dirty flag for each block, 3 * 2.
    EXPECT_EQ(6, world->mBlockDirty->count);

    // A second map replaces the first (the sanitizer build checks nothing leaks).
    world->_createGrids(10, 10);
    EXPECT_EQ(10, world->getGrid()->columns);
}

// The map spans -4 to 4 on both axes. Marking opposite corners with different materials shows that
// each axis clamps to its own end.
TEST(World, GetMaterialForPositionClampsIntoTheGrid) {
    std::unique_ptr<World> world = makeWorld(10, 10, false);
    setMaterial(*world, GridCell(0, 0), TC::MATERIAL_ROCK);
    setMaterial(*world, GridCell(9, 9), TC::MATERIAL_ICE);
    EXPECT_EQ(TC::MATERIAL_ROCK, world->getMaterialForPosition(Vector2(-3.9f, 3.9f)));
    EXPECT_EQ(TC::MATERIAL_ROCK, world->getMaterialForPosition(Vector2(-100.0f, 100.0f)));
    // 1e9 / 0.8 is 1.25e9 cells, far off the map but still within a 32-bit int. Negative y is
    // downwards, so the result is the last row.
    EXPECT_EQ(TC::MATERIAL_ICE, world->getMaterialForPosition(Vector2(1e9f, -1e9f)));
    // (0.1 + 4) / 0.8 is 5.125 and (0.1 - 4) / -0.8 is 4.875, giving cell (5, 4), which was never
    // set.
    EXPECT_EQ(TC::MATERIAL_EMPTY, world->getMaterialForPosition(Vector2(0.1f, 0.1f)));
    // The same position is rock in the material grid, so reading 0 shows that this overload uses
    // the grid it is given.
    EXPECT_EQ(0, world->getMaterialForPosition(world->mCloudGrid, Vector2(-3.9f, 3.9f)));

    // Without any map there is no grid to clamp into, and the answer is empty material.
    World empty(0.8f, 80);
    EXPECT_EQ(TC::MATERIAL_EMPTY, empty.getMaterialForPosition(Vector2(0.0f, 0.0f)));
}

TEST(World, IsParticleNeighboringTable) {
    // 20 x 20 cells of 0.8 from (-8, 8); the cell under (0.1, 0.1) is (10, 9).
    std::unique_ptr<World> world = makeWorld(20, 20, false);
    GridCell const rockCell = world->getGrid()->getCellForPos(Vector2(0.1f, 0.1f));
    // The rule has three steps: b must be alive, the squared distance must be strictly below
    // radiusSq, and only beyond two cells does the material at the midpoint decide. A gap of 2.0
    // against 4.0 therefore fails, and 2.2 squared is 4.84, outside 4.0 but inside 9.0. A gap of
    // 1.5 is under 1.6, so rock between the particles is ignored.
    struct Case {
        char const* what;
        Vector2 a;
        Vector2 b;
        bool bAlive;
        float radiusSq;
        bool rockAtMidpoint;
        bool expected;
    };
    // Two cells are 1.6; the midpoint of (-1, 0.1) and (1.2, 0.1) is (0.1, 0.1).
    Case const cases[] = {
        {"dead b", Vector2(0.0f, 0.0f), Vector2(0.5f, 0.0f), false, 9.0f, false, false},
        {"outside the radius", Vector2(-1.0f, 0.1f), Vector2(1.2f, 0.1f), true, 4.0f, false, false},
        {"exactly at the radius", Vector2(0.0f, 0.0f), Vector2(2.0f, 0.0f), true, 4.0f, false, false},
        {"within two cells over rock", Vector2(-0.65f, 0.1f), Vector2(0.85f, 0.1f), true, 9.0f, true, true},
        {"beyond two cells, midpoint empty", Vector2(-1.0f, 0.1f), Vector2(1.2f, 0.1f), true, 9.0f, false,
         true},
        {"beyond two cells, midpoint rock", Vector2(-1.0f, 0.1f), Vector2(1.2f, 0.1f), true, 9.0f, true,
         false},
    };
    for (Case const& c : cases) {
        // The cell is rewritten for each case, so rock from one row can't carry over into the
        // next.
        setMaterial(*world, rockCell, c.rockAtMidpoint ? TC::MATERIAL_ROCK : TC::MATERIAL_EMPTY);
        FluidParticle const a = particleAt(c.a);
        FluidParticle const b = particleAt(c.b, c.bAlive);
        EXPECT_EQ(c.expected, world->isParticleNeighboring(a, b, c.radiusSq)) << c.what;
        EXPECT_EQ(c.expected, world->isParticleNeighboring(world->mMaterialGrid, a, b, c.radiusSq)) << c.what;
    }
}

TEST(World, RemovedParticleLeavesTheNoReabsorbTable) {
    std::unique_ptr<World> world = makeWorld(20, 20, true);
    FluidParticle* kept = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0.0f, 0.0f), 0.0f);
    FluidParticle* removed = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(1.0f, 0.0f), 0.0f);
    ASSERT_TRUE(kept && removed);
    world->mRain.mNoReabsorb[kept] = World::NoReabsorbData{2.0f, nullptr};
    world->mRain.mNoReabsorb[removed] = World::NoReabsorbData{2.0f, nullptr};
    // Only the simulation is called here, so the entry can disappear only if removal reaches the
    // world. The table is keyed by address and slots are reused, so a stale entry would attach
    // itself to a later particle.
    world->mFluidSim->removeParticle(*removed);
    EXPECT_EQ(1u, world->mRain.mNoReabsorb.size());
    EXPECT_EQ(1u, world->mRain.mNoReabsorb.count(kept));
}

TEST(World, DeleteListRemovesEachParticleOnceAndSparesReusedSlots) {
    std::unique_ptr<World> world = makeWorld(20, 20, true);
    FluidParticleSet& water = *world->mFluidSim->getParticlesForFluid(TC::FLUID_WATER);
    FluidParticle* twice = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0.0f, 0.0f), 0.0f);
    FluidParticle* reused = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(1.0f, 0.0f), 0.0f);
    ASSERT_TRUE(twice && reused);
    world->addParticleToDeleteList(twice);
    world->addParticleToDeleteList(twice);
    EXPECT_TRUE(twice->mMarkedForDeletion);
    // Freed elsewhere and handed out again before the list runs: the new particle stays.
    world->addParticleToDeleteList(reused);
    world->mFluidSim->removeParticle(*reused);
    FluidParticle* fresh = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(2.0f, 0.0f), 0.0f);
    // The rest of the test means nothing unless the freed slot comes back at the same address,
    // hence ASSERT. The list still holds that address, so the address alone can't decide what to
    // delete.
    ASSERT_EQ(reused, fresh);
    FluidParticle* other = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(3.0f, 0.0f), 0.0f);
    ASSERT_TRUE(other);
    // Live now are twice, fresh and other. Running the list may remove only the first, which
    // leaves 2.
    EXPECT_EQ(3, water.getNumLiveParticles());

    world->deleteAllParticlesInDeleteList();
    EXPECT_TRUE(world->mDeleteList.empty());
    EXPECT_EQ(2, water.getNumLiveParticles());
    EXPECT_FALSE(twice->mAlive && twice->mMarkedForDeletion);
    EXPECT_TRUE(fresh->mAlive);
}

TEST(World, ElapsedLevelTimeComesFromTheInstalledSource) {
    World world(0.8f, 80);
    float seconds = -1.0f;
    // With no source installed the call fails and leaves the argument as it was; -1 would reveal a
    // write.
    EXPECT_FALSE(world.getElapsedLevelTime(seconds));
    EXPECT_EQ(-1.0f, seconds);
    world.setElapsedLevelTimeSource([](float& s) {
        s = 4.5f;
        return true;
    });
    EXPECT_TRUE(world.getElapsedLevelTime(seconds));
    EXPECT_EQ(4.5f, seconds);
}

TEST(World, AnswersTheGoalStateHooks) {
    // Clearing has to come before the world is made, since making it is what installs the hooks
    // checked below.
    GameState::hooks() = GameStateHooks();
    std::unique_ptr<World> world = makeWorld(20, 20, true);
    GameStateHooks& hooks = GameState::hooks();
    ASSERT_TRUE(hooks.bonusLevel && hooks.fluidSimulation && hooks.fluidParticleCount);

    EXPECT_FALSE(hooks.bonusLevel(world.get()));
    world->mBonusLevel = true;
    EXPECT_TRUE(hooks.bonusLevel(world.get()));
    EXPECT_EQ(world->mFluidSim, hooks.fluidSimulation(world.get()));

    world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0.0f, 0.0f), 0.0f);
    world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(1.0f, 0.0f), 0.0f);
    world->mFluidSim->addParticle(TC::FLUID_STEAM, 1.0f, Vector2(2.0f, 0.0f), 0.0f);
    EXPECT_EQ(2, hooks.fluidParticleCount(world->mFluidSim, TC::FLUID_WATER));
    EXPECT_EQ(1, hooks.fluidParticleCount(world->mFluidSim, TC::FLUID_STEAM));
    // NUM_FLUID_TYPES is one past the last valid type. It must count as 0, as a null simulation
    // does, and not index beyond the particle sets.
    EXPECT_EQ(0, hooks.fluidParticleCount(world->mFluidSim, TC::NUM_FLUID_TYPES));
    EXPECT_EQ(0, hooks.fluidParticleCount(nullptr, TC::FLUID_WATER));
}

// The goal state of a real world reads the world's simulation and bonus flag.
TEST(World, GoalStateReadsTheRealWorld) {
    GameState::hooks() = GameStateHooks();
    std::unique_ptr<World> world = makeWorld(20, 20, true);
    GameState& state = *world->mGameState;
    state.init("Bramp", {}, {});
    state.setAdditionalRequirements("losefluid:water waitforwin:0 touches:0");

    FluidParticle* water = world->mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0.0f, 0.0f), 0.0f);
    // The goal is checked against the simulation at the moment of the call: the answer flips once
    // the particle is removed, with no update in between.
    EXPECT_FALSE(state.isGameWon()); // water is left
    world->mFluidSim->removeParticle(*water);
    EXPECT_TRUE(state.isGameWon());

    state._notifyTouch(); // one touch more than allowed
    // Game over is held back only when both conditions meet, a bonus level and permission
    // withdrawn. The checks below change one of them at a time.
    state.setBonusGameOverAllowed(false);
    EXPECT_TRUE(state.isGameOver()); // not a bonus level: the pause does not apply
    world->mBonusLevel = true;
    EXPECT_FALSE(state.isGameOver());
    state.setBonusGameOverAllowed(true);
    EXPECT_TRUE(state.isGameOver());
}

// The tracker asks the world whether two cloud particles neighbour: particles 2.2
// apart (beyond two cells) join over empty material and stay apart over rock.
TEST(World, TheCloudTrackerGroupsThroughTheRealWorld) {
    for (bool rock : {false, true}) {
        std::unique_ptr<World> world = makeWorld(50, 50, false);
        // Built by hand because this test wants room for 400 particles, where makeWorld gives 16.
        // The tracker must then be pointed at the new simulation.
        world->mFluidSim = new FluidSimulation(400, world->mFluidBounds, world->mWorldBounds, world.get());
        world->mCloudTracker.setFluidSimulation(world->mFluidSim);
        float const mass = TC::FluidDescriptions[TC::FLUID_CLOUD].particleMass;
        world->mFluidSim->addParticle(TC::FLUID_CLOUD, mass, Vector2(-1.0f, 0.1f), 0.0f);
        world->mFluidSim->addParticle(TC::FLUID_CLOUD, mass, Vector2(1.2f, 0.1f), 0.0f);
        // Far from the other two but still on the map, which spans -20 to 20, so it forms a cloud
        // of its own in both runs.
        world->mFluidSim->addParticle(TC::FLUID_CLOUD, mass, Vector2(-12.0f, -12.0f), 0.0f);
        setMaterial(*world, world->getGrid()->getCellForPos(Vector2(0.1f, 0.1f)),
                    rock ? TC::MATERIAL_ROCK : TC::MATERIAL_EMPTY);
        // The simulation is updated before the tracker reads it, with a zero time step so that the
        // 2.2 gap is not changed by motion.
        world->mFluidSim->update(0.0f);
        world->mCloudTracker.update(1.0f / 60.0f);
        // Over empty material the pair counts as one cloud, plus the distant one: 2. Rock at the
        // midpoint splits the pair, making 3, so a lone particle counts as a cloud too.
        EXPECT_EQ(rock ? 3 : 2, world->mCloudTracker.getCloudCount()) << (rock ? "rock" : "empty");
    }
}
