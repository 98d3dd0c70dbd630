// The world's physics step with full fluid pools, and the freeze of a large pool, on a
// built 120 x 68-cell level (a rock frame, five basins of dirt and rock; meshed once,
// no GL: the buffer uploads are recorded in memory).
//
// - FullPools: 400 particles of each of the five kinds (steam over the basins, cloud
//   water and clouds near the top, water and acid water in the basins). One iteration is
//   one physics step as the frame runs it: FluidSimulation::update, then twice
//   applyParticleConstraints (marking with World::particleMeetsTerrain) and
//   _resolveParticleCollisions, then
//   _resolveObjectCollisions. The scene is rebuilt (not timed) every 240 steps.
// - FreezePool400: a pool of 400 resting water particles frozen by one
//   changePoolTemperature(colder): the flood fill, the ice cells and the removals. The
//   grid and the pool are put back before each iteration (not timed).
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include "BuiltLevel.h"

#include "Vostrel/graphics/ParticleSet.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

int const kColumns = 120;
int const kRows = 68;
float const kDt = 1.0f / 60.0f;

// The frame, five basins with walls of rock and dirt, and a dirt floor (no ice or coal,
// so the pools stay full).
int materialAt(int x, int y) {
    if (x < 2 || x >= kColumns - 2 || y < 2 || y >= kRows - 2) {
        return TC::MATERIAL_ROCK;
    }
    if (y >= kRows - 8) {
        return TC::MATERIAL_DIRT;
    }
    int const wall = x % 24;
    if (y >= 30 && wall < 3) {
        return wall == 0 ? TC::MATERIAL_ROCK : TC::MATERIAL_DIRT;
    }
    return TC::MATERIAL_EMPTY;
}

class Level {
public:
    Level() {
        mWorld = BuiltLevel::make(kColumns, kRows, materialAt);
        World& w = *mWorld;
        IndexGrid<World::MaterialInfo>& grid = *w.mMaterialGrid;
        w.createPolygonsForGrid(w.mMaterialGrid);
        w.mCeilingY = w.mWorldBounds.mMax.y;
        w.mEffects.mEffectParticles = new Vostrel::ParticleSet(World::MAX_PARTICLES);
        w.mEffects.mTopParticles = new Vostrel::ParticleSet(World::MAX_TOP_PARTICLES);
        w.mEffects.mAcidSmokeParticles = new Vostrel::ParticleSet(World::MAX_ACIDSMOKE_PARTICLES);
        mSaved.assign(grid.cells, grid.cells + grid.count);
    }

    World& world() { return *mWorld; }

    // A fresh simulation with the grid as it was meshed.
    void reset() {
        World& w = *mWorld;
        std::copy(mSaved.begin(), mSaved.end(), w.mMaterialGrid->cells);
        w.mFrozenWater.clear();
        w.mBlockDirty->setGridMemoryToZero();
        w.mCloudTracker.setFluidSimulation(nullptr);
        delete w.mFluidSim;
        w.mFluidSim = new FluidSimulation(TC::NUM_PARTICLES, w.mFluidBounds, w.mWorldBounds, &w);
        w.mCloudTracker.setFluidSimulation(w.mFluidSim);
    }

    Vector2 centre(int x, int y) const { return mWorld->mGrid->getCellPos(GridCell(x, y)); }

    // count particles of a kind in rows of perRow, from cell (x, y) rightwards and upwards,
    // spaced by the given number of world units.
    void block(int kind, int count, int x, int y, int perRow, float spacing) {
        Vector2 const from = centre(x, y);
        for (int i = 0; i < count; ++i) {
            Vector2 const p = from + Vector2(spacing * static_cast<float>(i % perRow),
                                             spacing * static_cast<float>(i / perRow));
            mWorld->mFluidSim->addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass,
                                           p, 0.0f);
        }
    }

private:
    std::unique_ptr<World> mWorld;
    std::vector<World::MaterialInfo> mSaved;
};

Level& level() {
    static Level l;
    return l;
}

void fillPools(Level& l) {
    l.reset();
    std::srand(5);
    // Water and acid water fill the basins, steam above them, cloud water and clouds
    // near the top.
    l.block(TC::FLUID_WATER, 400, 4, kRows - 10, 40, 1.2f);
    l.block(TC::FLUID_ACIDWATER, 400, 52, kRows - 10, 40, 1.2f);
    l.block(TC::FLUID_STEAM, 400, 6, 38, 50, 1.4f);
    l.block(TC::FLUID_CLOUDWATER, 400, 10, 16, 50, 1.0f);
    l.block(TC::FLUID_CLOUD, 400, 66, 16, 40, 1.0f);
}

void BM_WorldStep_FullPools(benchmark::State& state) {
    Level& l = level();
    World& w = l.world();
    int step = 0;
    for (auto _ : state) {
        if (step % 240 == 0) {
            fillPools(l);
        }
        ++step;
        // The frame rebuilds the grid that cloud water meets before each step (not timed).
        w.updateCloudGrid();
        auto const t0 = std::chrono::steady_clock::now();
        w.mFluidSim->update(kDt);
        for (int pass = 0; pass < 2; ++pass) {
            w.mFluidSim->applyParticleConstraints(
                FluidSimulation::ParticleTest{&World::particleMeetsTerrain, &w});
            w._resolveParticleCollisions();
        }
        w._resolveObjectCollisions();
        auto const t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // The trails advance once per drawn frame (not timed).
        w.mFluidSim->updatePerFrame(kDt);
    }
    int live = 0;
    for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
        int const n = w.mFluidSim->getParticlesForFluid(k)->getNumLiveParticles();
        state.counters["kind " + std::to_string(k)] = n;
        live += n;
    }
    state.counters["live particles"] = live;
}
BENCHMARK(BM_WorldStep_FullPools)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WorldStep_FreezePool400(benchmark::State& state) {
    Level& l = level();
    World& w = l.world();
    int poolSize = 0;
    for (auto _ : state) {
        l.reset();
        // 400 water particles one unit apart: one connected pool.
        l.block(TC::FLUID_WATER, 400, 4, kRows - 10, 40, 1.0f);
        FluidParticle* first = w.mFluidSim->getParticlesForFluid(TC::FLUID_WATER)->getParticle(0);
        auto const t0 = std::chrono::steady_clock::now();
        poolSize = w.changePoolTemperature(*first, World::TEMP_COLDER, TC::POOL_H_SCALE_STANDARD, true);
        auto const t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["pool"] = poolSize;
}
BENCHMARK(BM_WorldStep_FreezePool400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
