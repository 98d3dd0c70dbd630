// The wind's cost per frame with 50, 100 and 200 live wind particles blowing at a
// slanted wall on a built 120 x 68-cell level (meshed once, no GL).
//
// - PhysicsStep: one WindSimulation::update (decay, bounds, range, turn restraint, the
//   world's grid pass, flocking, Verlet, stamp).
// - FramePass: WindParticleSet::updateWindParticles (integration, wobble, trail, curl).
// - RibbonBuild: the ribbon points of every live particle and the ribbon's vertex data.
// - Frame: what the world runs per drawn frame: one or two physics steps alternately
//   (1.5 on average), the frame pass and the ribbon build.
// Particles are emitted again (not timed) whenever fewer than 90 % are alive and every
// 120 iterations, so the count stays near the argument.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include "BuiltLevel.h"

#include "Vostrel/core/Rect.h"
#include "game/simulation/RibbonSprite.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "game/world/World.h"

#include <cstdlib>
#include <memory>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

int const kColumns = 120;
int const kRows = 68;
float const kDt = 1.0f / 60.0f;

// A rock frame and a dirt face leaning right from column 70 at the top, one column
// further every two rows.
int materialAt(int x, int y) {
    if (x < 2 || x >= kColumns - 2 || y < 2 || y >= kRows - 2) {
        return TC::MATERIAL_ROCK;
    }
    return x >= 70 + y / 2 ? TC::MATERIAL_DIRT : TC::MATERIAL_EMPTY;
}

class Scene {
public:
    Scene() {
        mWorld = BuiltLevel::make(kColumns, kRows, materialAt);
        mWorld->createPolygonsForGrid(mWorld->mMaterialGrid);
        mWorld->_createWindSimulation();
    }

    WindSimulation& wind() { return *mWorld->mWindSim; }

    // A fresh wind of count particles in a block at the left, blowing right at 9 units/s.
    void emit(int count) {
        std::srand(7);
        mWorld->_createWindSimulation();
        for (int i = 0; i < count; ++i) {
            Vector2 p = mWorld->mGrid->getCellPos(GridCell(6 + (i % 10) * 3, 6 + (i / 10) * 3));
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
    int mCount = 0;
    int mSince = 0;
};

Scene& scene() {
    static Scene s;
    return s;
}

void PhysicsStep(benchmark::State& state) {
    Scene& s = scene();
    s.emit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.wind().update(kDt);
        s.keep(state);
    }
}

void FramePass(benchmark::State& state) {
    Scene& s = scene();
    s.emit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.wind().getParticleSet()->updateWindParticles(kDt);
        s.keep(state);
    }
}

void RibbonBuild(benchmark::State& state) {
    Scene& s = scene();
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
