// The fluid step as the world's fixed step runs it: update plus two constraint passes
// (the world's passes against the material grid are replaced by clamping into a box,
// which is not timed).
//
// - WaterBox/N: N water particles resting in a box at the density water settles to,
//   the box growing with N, to show the cost per particle-step stays flat.
// - DamBreak: the shipped maximum of 400 particles per kind: a water column and an
//   acid-water column collapsing towards each other, steam rising from the floor, and a
//   cloud with cloud water under it, with the world's five contact behaviours
//   registered. The scene is rebuilt every 240 steps (4 s), so every measurement covers
//   the same collapse. Counter "checksum": the particles' position bits at the end.
//
// - AnchorScene/N/threads:K: the reference program's dam break exactly (see
//   ../shared/anchors/fluid in the team's notes): N water particles spaced 1.25 in rows
//   from (1, 1), floor(sqrt(0.75 N)) to a row (fewer when the block would come nearer
//   than 4 units to the far wall), in a box of 64 s x 96 s with s = max(1, sqrt(N / 2000)),
//   gravity -10, 1/60 s steps, 60 steps before timing, then the 600 timed steps the
//   reference program times (the water is still falling and spreading then, so its pairs
//   and cost change from step to step: a count set by run time, half a second, timed
//   about steps 60-200 at 16000 and 60-4000 at 1000, not the reference program's). One
//   iteration is a whole step as the world runs it (update, then twice the constraints
//   and a clamp into the box), in wall-clock time; K is the simulation's thread count.
//   Counters "checksum" and "end checksum": the particles' position bits after the 60
//   steps and after the timed ones (the same for every K); "close pairs/particle": the
//   pairs closer than the spacing after the 60 steps.
//
// Each iteration is one step; the reported time is the time per step, and the counter
// "ns/particle-step" divides it by the live particles. Run with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians (or,
// on a shared machine, alternate runs of two builds and compare them run by run).
#include <benchmark/benchmark.h>

#include "game/simulation/FluidSimulation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

float const kDt = 1.0f / 60.0f;
// Spacing of water at rest (it settles to about 0.55 particles per square unit).
float const kRestSpacing = 1.35f;

// A checksum of every particle's position bits, to show that a change of the step's code
// kept its results (the same number before and after).
double positionChecksum(FluidSimulation& sim) {
    uint64_t h = 1469598103934665603ull;
    for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
        FluidParticleSet* set = sim.getParticlesForFluid(k);
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            FluidParticle const* p = set->getParticle(i);
            for (float v : {p->mPosition.x, p->mPosition.y, p->mPrevPosition.x, p->mPrevPosition.y}) {
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
        }
    }
    // Counters are doubles: the low 48 bits, which a double holds exactly.
    return static_cast<double>(h & ((1ull << 48) - 1));
}

class Scene {
public:
    Scene(int perKind, float width, float height)
        : mWidth(width), mHeight(height),
          mSim(new FluidSimulation(perKind, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(width, height)),
                                   Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(width, height)), nullptr)) {}

    void block(int kind, int count, Vector2 from, float spacing, int perRow) {
        for (int i = 0; i < count; ++i) {
            Vector2 p = from + Vector2(spacing * static_cast<float>(i % perRow), spacing * static_cast<float>(i / perRow));
            mSim->addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass, p, 0.0f);
        }
    }

    void registerWorldBehaviors() {
        int const kinds[5][2] = {{1, 4}, {2, 4}, {3, 4}, {1, 3}, {2, 3}};
        for (auto const& k : kinds) {
            auto* behavior = new FluidSimulation::CollisionBehavior();
            behavior->setCollisionCallback(Vostrel::CreateCallbackPtr([](void* records) {
                benchmark::DoNotOptimize(records);
            }));
            mSim->addCollisionBehavior(k[0], k[1], behavior);
        }
    }

    // One step; returns the seconds spent in the simulation's own calls.
    double step() {
        auto t0 = std::chrono::steady_clock::now();
        mSim->update(kDt);
        mSim->applyParticleConstraints();
        auto t1 = std::chrono::steady_clock::now();
        clamp();
        auto t2 = std::chrono::steady_clock::now();
        mSim->applyParticleConstraints();
        auto t3 = std::chrono::steady_clock::now();
        clamp();
        return std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
    }

    FluidSimulation& sim() { return *mSim; }
    int liveParticles() {
        int n = 0;
        for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
            n += mSim->getParticlesForFluid(k)->getNumLiveParticles();
        }
        return n;
    }

private:
    void clamp() {
        for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
            FluidParticleSet* set = mSim->getParticlesForFluid(k);
            for (int i = 0; i <= set->getHighestIndex(); ++i) {
                FluidParticle* p = set->getParticle(i);
                p->mPosition.x = std::min(std::max(p->mPosition.x, 1.0f), mWidth - 1.0f);
                p->mPosition.y = std::min(std::max(p->mPosition.y, 1.0f), mHeight - 1.0f);
            }
        }
    }

    float mWidth;
    float mHeight;
    std::unique_ptr<FluidSimulation> mSim;
};

// The simulation's thread count (0: every core); a simulation without threads ignores it.
template <class Sim> auto setThreadsImpl(Sim& sim, int threads, int) -> decltype(sim.setThreadCount(threads), void()) {
    sim.setThreadCount(threads);
}
template <class Sim> void setThreadsImpl(Sim&, int, long) {}
void setThreads(FluidSimulation& sim, int threads) {
    setThreadsImpl(sim, threads, 0);
}

// The simulation's time per particle and step, in nanoseconds.
void reportPerParticle(benchmark::State& state, double seconds, double particleSteps) {
    state.counters["ns/particle-step"] = particleSteps > 0.0 ? seconds * 1e9 / particleSteps : 0.0;
}

void WaterBox(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    // A square body of water at rest density on the floor of a box twice its height.
    int const perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    float const side = static_cast<float>(perRow) * kRestSpacing;
    Scene scene(n, side + 2.0f, 2.0f * side + 2.0f);
    scene.block(TC::FLUID_WATER, n, Vector2(1.5f, 1.5f), kRestSpacing, perRow);
    for (int i = 0; i < 300; ++i) {
        scene.step();
    }
    double seconds = 0.0;
    double particleSteps = 0.0;
    for (auto _ : state) {
        particleSteps += scene.liveParticles();
        double t = scene.step();
        seconds += t;
        state.SetIterationTime(t);
    }
    reportPerParticle(state, seconds, particleSteps);
    state.counters["particles"] = scene.liveParticles();
    state.counters["pairs"] = scene.sim().getPairCount();
}

std::unique_ptr<Scene> damBreak() {
    int const perKind = TC::NUM_PARTICLES;
    std::unique_ptr<Scene> scene(new Scene(perKind, 160.0f, 90.0f));
    scene->registerWorldBehaviors();
    scene->block(TC::FLUID_WATER, perKind, Vector2(2.0f, 2.0f), kRestSpacing, 16);
    scene->block(TC::FLUID_ACIDWATER, perKind, Vector2(136.0f, 2.0f), kRestSpacing, 16);
    scene->block(TC::FLUID_STEAM, perKind, Vector2(40.0f, 2.0f), 1.4f, 50);
    scene->block(TC::FLUID_CLOUD, perKind, Vector2(55.0f, 70.0f), 1.0f, 40);
    scene->block(TC::FLUID_CLOUDWATER, perKind, Vector2(55.0f, 58.0f), 1.2f, 34);
    return scene;
}

void DamBreak(benchmark::State& state) {
    int const stepsPerScene = 240;
    std::unique_ptr<Scene> scene = damBreak();
    int step = 0;
    double seconds = 0.0;
    double particleSteps = 0.0;
    for (auto _ : state) {
        if (step == stepsPerScene) {
            scene = damBreak();
            step = 0;
        }
        particleSteps += scene->liveParticles();
        double t = scene->step();
        seconds += t;
        state.SetIterationTime(t);
        ++step;
    }
    reportPerParticle(state, seconds, particleSteps);
    state.counters["particles"] = particleSteps / static_cast<double>(state.iterations());
    state.counters["checksum"] = positionChecksum(scene->sim());
}

// The reference scene: water only, in a box of 64 s x 96 s.
class AnchorBox {
public:
    explicit AnchorBox(int n)
        : mScale(std::max(1.0f, std::sqrt(static_cast<float>(n) / 2000.0f))), mWidth(64.0f * mScale),
          mHeight(96.0f * mScale),
          mSim(n, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(mWidth, mHeight)),
               Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(mWidth, mHeight)), nullptr) {
        float const spacing = 1.25f;
        int cols = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n) * 0.75)));
        if (static_cast<float>(cols) * spacing > mWidth - 4.0f) {
            cols = static_cast<int>((mWidth - 4.0f) / spacing);
        }
        for (int i = 0; i < n; ++i) {
            Vector2 const p(1.0f + static_cast<float>(i % cols) * spacing, 1.0f + static_cast<float>(i / cols) * spacing);
            mSim.addParticle(TC::FLUID_WATER, TC::FluidDescriptions[TC::FLUID_WATER].particleMass, p, 0.0f);
        }
    }

    // As the world steps: the constraint passes mark the particles outside the box (as
    // they mark those meeting the terrain), and the clamp looks at those only.
    void step() {
        mSim.update(kDt);
        for (int pass = 0; pass < 2; ++pass) {
            mSim.applyParticleConstraints(FluidSimulation::ParticleTest{&outside, this});
            clamp();
        }
    }

    FluidSimulation& sim() { return mSim; }

private:
    static constexpr float kRadius = 0.625f;

    static bool outside(void const* context, Vector2 at, int) {
        AnchorBox const& box = *static_cast<AnchorBox const*>(context);
        return !(at.x >= kRadius && at.x <= box.mWidth - kRadius && at.y >= kRadius &&
                 at.y <= box.mHeight - kRadius);
    }

    // Into the box, one particle radius from its walls. Only the particles outside are
    // written, as the world's terrain pass writes only the particles it moves: writing
    // every record would take each record's cache line from the threads of the step's
    // passes, a cost the game does not have.
    void clampOne(FluidParticle& p) {
        Vector2 const at = p.mPosition;
        Vector2 const in(std::min(std::max(at.x, kRadius), mWidth - kRadius),
                         std::min(std::max(at.y, kRadius), mHeight - kRadius));
        if (in.x != at.x || in.y != at.y) {
            p.mPosition = in;
        }
    }

    void clamp() {
        FluidParticleSet* set = mSim.getParticlesForFluid(TC::FLUID_WATER);
        int const base = TC::FLUID_WATER * mSim.getParticlesPerFluid();
        if (mSim.useMarks()) {
            for (int id = mSim.takeMarked(0); id >= 0; id = mSim.takeMarked(id + 1)) {
                clampOne(*set->getParticle(id - base));
            }
            return;
        }
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            clampOne(*set->getParticle(i));
        }
    }

    float mScale;
    float mWidth;
    float mHeight;
    FluidSimulation mSim;
};

// The steps the reference program times after its warm-up.
constexpr int kAnchorTimedSteps = 600;

void AnchorScene(benchmark::State& state) {
    int const n = static_cast<int>(state.range(0));
    AnchorBox box(n);
    setThreads(box.sim(), static_cast<int>(state.range(1)));
    for (int i = 0; i < 60; ++i) {
        box.step();
    }
    state.counters["checksum"] = positionChecksum(box.sim());
    // Pairs closer than the spacing (1.25, the reference program's contact distance:
    // q = 1 - d / 2.5 above one half), per particle, after the warm-up.
    int close = 0;
    for (int i = 0; i < box.sim().getPairCount(); ++i) {
        close += box.sim().getPair(i).q > 0.5f ? 1 : 0;
    }
    state.counters["close pairs/particle"] = static_cast<double>(close) / n;
    double pairs = 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        box.step();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        pairs += box.sim().getPairCount();
    }
    double const steps = static_cast<double>(state.iterations());
    reportPerParticle(state, seconds, steps * n);
    state.counters["pairs/particle"] = steps > 0.0 ? pairs / steps / n : 0.0;
    state.counters["ns/pair"] = pairs > 0.0 ? seconds * 1e9 / pairs : 0.0;
    state.counters["end checksum"] = positionChecksum(box.sim());
}

} // namespace

BENCHMARK(AnchorScene)
    ->ArgNames({"", "threads"})
    ->ArgsProduct({{1000, 2000, 4000, 16000}, {1, 0}})
    ->Iterations(kAnchorTimedSteps)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WaterBox)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMicrosecond);
// A whole number of scenes per run, so every run measures the same collapse.
BENCHMARK(DamBreak)->Iterations(240 * 10)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
