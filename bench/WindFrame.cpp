// The wind's cost per frame with 50, 100 and 200 live wind particles in the wind test
// level (tests/fixtures/levels/wind.level: a slanted dirt-faced wall, a fan, a plant and a
// wind decay zone), loaded through the level loader on the tests' headless GL context with
// the built content mounted. The wind's object pass runs over the level's objects.
//
// - PhysicsStep: one WindSimulation::update (decay, bounds, range, turn restraint, the
//   world's grid and object passes, flocking, Verlet, stamp).
// - FramePass: WindParticleSet::updateWindParticles (integration, wobble, trail, curl).
// - RibbonBuild: the ribbon points of every live particle and the ribbon's vertex data.
// - Frame: what the world runs per drawn frame: one or two physics steps alternately
//   (1.5 on average), the frame pass and the ribbon build.
// Particles are emitted again (not timed) whenever fewer than 90 % are alive and every
// 120 iterations, so the count stays near the argument.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include "BenchContent.h"

#include "Vostrel/core/Rect.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "game/simulation/RibbonSprite.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "game/world/World.h"
#include "tests/game/world/WorldFrameSupport.h"
#include "tests/support/GLTestContext.h"
#include "tools/levelmake/LevelSource.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Tumbel;
using Vostrel::Vector2;

namespace {

float const kDt = 1.0f / 60.0f;

// Writes the wind test level's image and file into a scratch folder (made the working
// folder) and loads it; null when the GL context, the content or the level is missing.
std::unique_ptr<World> loadWindLevel(std::string& error) {
    if (!TestSupport::GLTestContext::get()) {
        error = "no GL context";
        return nullptr;
    }
    Vostrel::GLExtensions::fetchOESFunctions();
    BenchContent::mountContent();
    LevelMake::LevelSource level;
    if (!LevelMake::readLevelFile(TUMBEL_WIND_LEVEL, level, error)) {
        return nullptr;
    }
    std::filesystem::path const folder = std::filesystem::temp_directory_path() / "bench_wind_frame";
    std::filesystem::create_directories(folder / "Tumbel" / "Levels");
    std::filesystem::current_path(folder);
    if (!WorldFrameSupport::writeLevelPNG("Tumbel/Levels/wind.png", level)) {
        error = "cannot write the level into " + folder.string();
        return nullptr;
    }
    TestSupport::writeFile("Tumbel/Levels/wind.xml", level.xml);
    std::srand(5);
    std::unique_ptr<World> world(new World(0.8f, 80));
    world->setupLevelTextures();
    world->loadLevel("/Tumbel/Levels/wind.png", Vostrel::SharedPtr<Vostrel::Callback>());
    if (world->levelLoadFailed() || !world->mWindSim) {
        error = "the wind level did not load (build the content target)";
        return nullptr;
    }
    return world;
}

class Scene {
public:
    Scene() { mWorld = loadWindLevel(mError); }

    bool ready(benchmark::State& state) {
        if (!mWorld) {
            state.SkipWithError(mError.c_str());
        }
        return mWorld != nullptr;
    }

    WindSimulation& wind() { return *mWorld->mWindSim; }

    // A fresh wind of count particles in a block in front of the fan, over the plant,
    // blowing right at the wall at 9 units/s.
    void emit(int count) {
        std::srand(7);
        mWorld->_createWindSimulation();
        for (int i = 0; i < count; ++i) {
            Vector2 p = mWorld->mGrid->getCellPos(GridCell(8 + (i % 20) * 2, 22 + (i / 20) * 2));
            Vector2 previous = p - Vector2(9.0f * kDt, 0.0f);
            wind().addParticle(1.0f, p, previous, 80.0f);
        }
        mCount = count;
        mSince = 0;
    }

    // Emits again when the wind has thinned out or aged.
    void keep(benchmark::State& state) {
        if (++mSince < 120 && wind().getParticleSet()->getLiveCount() * 10 >= mCount * 9) {
            return;
        }
        state.PauseTiming();
        emit(mCount);
        state.ResumeTiming();
    }

    void ribbons() {
        WindParticleSet* set = wind().getParticleSet();
        RibbonSprite* ribbon = wind().getRibbonSprite();
        Vostrel::Rect const rect(0.0f, 0.0f, 1.0f, 1.0f);
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            WindParticle const& p = set->getParticle(i);
            if (p.mAlive) {
                unsigned const n = wind()._buildRibbonPoints(p, WindParticle::RIBBON_POINT_COUNT);
                ribbon->_updateRibbonDataForDraw(wind().getRibbonPoints(), n, rect);
            }
        }
    }

private:
    std::unique_ptr<World> mWorld;
    std::string mError;
    int mCount = 0;
    int mSince = 0;
};

Scene& scene() {
    static Scene s;
    return s;
}

void PhysicsStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready(state)) {
        return;
    }
    s.emit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.wind().update(kDt);
        s.keep(state);
    }
}

void FramePass(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready(state)) {
        return;
    }
    s.emit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.wind().getParticleSet()->updateWindParticles(kDt);
        s.keep(state);
    }
}

void RibbonBuild(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready(state)) {
        return;
    }
    s.emit(static_cast<int>(state.range(0)));
    // Trails with some history.
    for (int f = 0; f < 30; ++f) {
        s.wind().update(kDt);
        s.wind().getParticleSet()->updateWindParticles(kDt);
    }
    for (auto _ : state) {
        s.ribbons();
    }
}

void Frame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ready(state)) {
        return;
    }
    s.emit(static_cast<int>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        int const steps = (frame++ % 2) + 1;
        for (int i = 0; i < steps; ++i) {
            s.wind().update(kDt);
        }
        s.wind().getParticleSet()->updateWindParticles(kDt);
        s.ribbons();
        s.keep(state);
    }
}

} // namespace

BENCHMARK(PhysicsStep)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramePass)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(RibbonBuild)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
