// A frame of the gameplay screen on the real screen stack: lemons_01 opened as a level start
// opens it (over the built content folder and a copy of the template database), its
// recorded solution dug by the pointer through the stack (not timed) until the water runs
// in the dug channel; then per iteration one stack update of 1/60 s (the world's steps,
// the HUD, the widgets) and one draw of both screen layers on the headless GL context.
// The time per iteration is the thread's CPU time up to submission; the GPU's work is
// waited for outside it. Counters: median_ms (goal <= 2 ms), the stars reached, and the
// process's peak RSS in MB.
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "bench/BenchGameplay.h"
#include "bench/BenchMeasures.h"
#include "game/screens/ScreenTypes.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace Vostrel;
using namespace BenchGameplay;

namespace {

void BM_GameplayFrame(benchmark::State& state) {
    if (!BenchContent::screenContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::string const database = "/tmp/bench_gameplay_" + std::to_string(getpid()) + ".db";
    LevelMake::LevelSource level;
    if (!setUp(database) || !readSolution(level)) {
        state.SkipWithError("the built content or the level source is missing (build the content target)");
        return;
    }
    Tumbel::Screen_Game* game = openLevel();
    if (!game) {
        state.SkipWithError("the gameplay screen was not made");
        return;
    }
    // One frame first: the results screen the gameplay screen pushes lands on the stack, and
    // the pointer reaches the level through it.
    frame();
    dig(TestSupport::SolutionPointer::events(level));

    measureFrames(state, game);
    BenchContent::closeScreensAndDatabase(database);
}

} // namespace

// Twenty seconds of play after the dig: the water fills the stars and the goal.
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

BENCHMARK_MAIN();
