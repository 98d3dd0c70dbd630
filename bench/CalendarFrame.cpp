// A frame of the calendar level select over its pack's sandbox level, on the real screen
// stack: the first pack opened as the episode select opens it (over the built content
// folder and a copy of the template database in which one of its days is wrapped in a
// gift), the entry settled and the sandbox's water run for three seconds (not timed); then
// per iteration one stack update of 1/60 s (the sandbox world's steps, the calendar's
// widgets and gift) and one draw of both screen layers on the headless GL context. The time
// per iteration is the thread's CPU time up to submission; the GPU's work is waited for
// outside it. Counters: median_ms and the process's peak RSS in MB.
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "bench/BenchContent.h"
#include "bench/BenchMeasures.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"
#include "game/settings/GameSettings.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

float const kFrame = 1.0f / 60.0f;

bool setUp(std::string const& database) {
    BenchContent::mountContent();
    TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
    for (char const* atlas : {"ui_atlas", "particles", "objects", "collectibles", "world_select_atlas"}) {
        TextureManager::getManager()->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas + ".imagelist",
                                                       SharedPtr<Callback>());
    }
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
    FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
    Tumbel::GameSettings::reloadGameFonts();
    Tumbel::GameSettings::loadFluidTextures();
    if (!BenchContent::openDatabaseCopy(database)) {
        return false;
    }
    DatabaseManager::queryDatabase(
        "UPDATE LevelInfo SET Type = 2, StartDate = '2099-12-31 00:00:00' WHERE Filename = 'lemons_04'");
    return true;
}

void frame() {
    ScreenManager::update(kFrame);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(ScreenManager::DrawMode_All);
}

void BM_CalendarFrame(benchmark::State& state) {
    if (!BenchContent::screenContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::string const database = "/tmp/bench_calendar_" + std::to_string(getpid()) + ".db";
    if (!setUp(database)) {
        state.SkipWithError("the built content is missing (build the content target)");
        return;
    }
    static Tumbel::ScreenLoader loader;
    ScreenManager::setLayerCount(2);
    ScreenManager::addScreenLoader(CreateMemberCallbackPtr(loader, &Tumbel::ScreenLoader::screenFromName),
                                   50);
    std::srand(1);
    Tumbel::GameSettings::currentLevelPackName = "LP_LEMONS";
    Tumbel::GameSettings::currentStoryline = 1000;
    Tumbel::ScreenSettings::goLevelSelect(true);
    for (int i = 0; i < 180 + 60; ++i) {
        frame();
        glFinish();
    }
    if (!dynamic_cast<Tumbel::Screen_LevelSelect_Sandbox*>(ScreenManager::peekTop())) {
        state.SkipWithError("the calendar was not made");
        return;
    }

    std::vector<double> times;
    for (auto _ : state) {
        double const start = BenchMeasures::threadMs();
        frame();
        times.push_back(BenchMeasures::threadMs() - start);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = BenchMeasures::median(times);
    state.counters["peak_rss_mb"] = BenchMeasures::peakRssMb();
    BenchContent::closeScreensAndDatabase(database);
}

} // namespace

BENCHMARK(BM_CalendarFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

BENCHMARK_MAIN();
