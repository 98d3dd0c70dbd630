// A frame of the built main menu: the menu opened on the screen stack over the built
// content folder (a returning player's copy of the template database with three story
// pages), then per iteration one stack update of 1/60 s and one draw of both screen layers
// on the headless GL context. The reported time per iteration is the CPU cost of the frame
// (GPU work is waited for outside the timed part); median_us is the median over the
// iterations.
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "bench/BenchContent.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenTypes.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

bool setUp(std::string const& database) {
    BenchContent::mountContent();
    for (char const* atlas : {"ui_atlas", "particles", "MainMenu_Hub_atlas"}) {
        TextureManager::getManager()->loadTextureAtlas(
            std::string("/Tumbel/Textures/") + atlas + ".imagelist", SharedPtr<Callback>());
    }
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
    if (!BenchContent::openDatabaseCopy(database)) {
        return false;
    }
    DatabaseManager::queryDatabase("INSERT INTO HubInfo (Storyline, TitleTexture, DisplayOrder) VALUES"
                                   " (1001, 'Title_Tumbel.png', 1), (1199, 'Title_Tumbel.png', 2)");
    DatabaseManager::queryDatabase(
        "UPDATE LevelInfo SET Stars = 1 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
    return true;
}

void BM_MainMenuFrame(benchmark::State& state) {
    if (!BenchContent::screenContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::string const database = "/tmp/bench_main_menu_" + std::to_string(getpid()) + ".db";
    if (!setUp(database)) {
        state.SkipWithError("the built template database did not open (build the content target)");
        return;
    }
    static Tumbel::ScreenLoader loader;
    ScreenManager::setLayerCount(2);
    ScreenManager::addScreenLoader(CreateMemberCallbackPtr(loader, &Tumbel::ScreenLoader::screenFromName),
                                   50);
    PropertyList properties;
    properties["FirstLoad"] = 1;
    ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2, properties);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    if (!ScreenManager::peekTop()) {
        state.SkipWithError("the main menu was not made");
        return;
    }
    // Settle the pager and the character before timing.
    for (int i = 0; i < 30; ++i) {
        ScreenManager::update(1.0f / 60.0f);
    }

    std::vector<double> frames;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ScreenManager::update(1.0f / 60.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::draw(ScreenManager::DrawMode_All);
        frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_us"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e6;
    BenchContent::closeScreensAndDatabase(database);
}

} // namespace

BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
