// Loading the heaviest shipped level into a fresh world: image read and palette match,
// grids, fluid seeding, the level file, effect textures and completion. Runs from the
// built content folder with the texture archive mounted, on the tests' headless GL context.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "game/world/World.h"
#include "tests/support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The heaviest shipped level to draw and step: an endless spout over two gated shafts, with
// two switches, two tracks, three stars, a collectible and the goal chain.
char const* const kHeaviest = "/Tumbel/Levels/garden_07.png";

int gAnswers = 0;
void onLoaded(void*) { ++gAnswers; }

bool prepare() {
    static bool ready = [] {
        if (!TestSupport::GLTestContext::get()) {
            return false;
        }
        Vostrel::GLExtensions::fetchOESFunctions();
        std::filesystem::path const exe = std::filesystem::read_symlink("/proc/self/exe");
        std::filesystem::path const content = exe.parent_path().parent_path() / "content";
        if (!std::filesystem::exists(content / "Tumbel" / "Levels")) {
            return false;
        }
        std::filesystem::current_path(content);
        auto* archive = new Vostrel::FileManager::FH_ZipFileSystem((content / "Tumbel" / "vostex.bin").string(),
                                                                   "/Tumbel/Textures/");
        Vostrel::FileManager::getInstancePtr()->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1,
                                                               archive);
        return true;
    }();
    return ready;
}

void BM_LoadHeaviestLevel(benchmark::State& state) {
    if (!prepare()) {
        state.SkipWithError("no GL context or no built content (build the content target)");
        return;
    }
    for (auto _ : state) {
        Tumbel::World world(0.8f, 80);
        world.setupLevelTextures();
        gAnswers = 0;
        world.loadLevel(kHeaviest, Vostrel::CreateCallbackPtr(onLoaded));
        if (gAnswers != 1 || world.levelLoadFailed()) {
            state.SkipWithError("the level did not load");
            return;
        }
        benchmark::DoNotOptimize(world.mGrid);
    }
}
BENCHMARK(BM_LoadHeaviestLevel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
