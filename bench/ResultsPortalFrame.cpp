// What the results screen adds to a gameplay frame: the gameplay frame of GameplayFrame.cpp
// (lemons_01 opened as a level start opens it, its solution dug, then per iteration one
// stack update of 1/60 s and one draw of both layers) with the results screen over the
// gameplay screen (argument 1: its page drawn into the render texture, the portal and the
// meter filling over the goal) and without it (argument 0: the results screen popped as
// soon as it came). Ten seconds of play after the dig, in which the level is won (with the
// results screen its portal's payoff and growth to the full page run then).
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

void BM_ResultsPortalFrame(benchmark::State& state) {
    if (!BenchContent::screenContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::string const database = "/tmp/bench_results_portal_" + std::to_string(getpid()) + ".db";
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
    // Argument 1 keeps the results screen the gameplay screen pushed; 0 pops it at once.
    bool const withResults = state.range(0) == 1;
    frame();
    if (!withResults) {
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges();
        frame();
    }
    state.counters["results_screens"] = ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL) ? 1 : 0;
    dig(TestSupport::SolutionPointer::events(level));

    measureFrames(state, game);
    BenchContent::closeScreensAndDatabase(database);
}

} // namespace

// Ten seconds of play after the dig.
BENCHMARK(BM_ResultsPortalFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

BENCHMARK_MAIN();
