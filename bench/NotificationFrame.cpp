// The notification centre's share of every frame, on the headless GL context over the
// built content folder: its post-update (1/60 s) and its post-draw, as the screen stack
// calls them after the screens.
//   BM_NotificationIdle:     nothing shown (the state of almost every frame)
//   BM_NotificationPanel:    the results toast held on screen (a note of duration -1)
//   BM_NotificationSubtitle: a subtitle line held on screen
// GPU work is waited for outside the timed part. Run with --benchmark_repetitions=N to get
// the medians.
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "bench/BenchContent.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/story/NotificationSingleton.h"
#include "game/settings/GameSettings.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <string>

using namespace Vostrel;
using Tumbel::NotificationSingleton;

namespace {

// The centre as the loading screen leaves it, with the game's texts, fonts and atlases.
NotificationSingleton* setUp(benchmark::State& state) {
    if (!TestSupport::GLTestContext::get()) {
        state.SkipWithError("no headless GL context");
        return nullptr;
    }
    static bool ready = false;
    static Tumbel::ScreenLoader loader;
    if (!ready) {
        ready = true;
        GLExtensions::fetchOESFunctions();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        ScreenCoord::setDesignResolution(Vector2(320, 480));
        BenchContent::mountContent();
        TextureManager::getManager()->loadTextureAtlas("/Tumbel/Textures/ui_atlas.imagelist",
                                                       SharedPtr<Callback>());
        TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
        Tumbel::GameSettings::reloadGameFonts();
    }
    GraphicsGL::setViewport(0, 0, 1280, 720);
    Tumbel::ScreenSettings::hooks().installNotifications();
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    // The line of start-up has faded: nothing is shown.
    centre->hideSubtitle();
    float settle = 0.25f;
    centre->update(&settle);
    return centre;
}

void frame(NotificationSingleton* centre, benchmark::State& state) {
    float dt = 1.0f / 60.0f;
    centre->update(&dt);
    centre->draw(nullptr);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
}

void BM_NotificationIdle(benchmark::State& state) {
    NotificationSingleton* centre = setUp(state);
    if (!centre) {
        return;
    }
    for (auto _ : state) {
        frame(centre, state);
    }
}

void BM_NotificationPanel(benchmark::State& state) {
    NotificationSingleton* centre = setUp(state);
    if (!centre) {
        return;
    }
    centre->notify("Achievement unlocked: Lemon Squeezer", "results", -1.0f, 0);
    // Fully entered before the timing starts.
    for (int i = 0; i < 60; ++i) {
        float dt = 1.0f / 60.0f;
        centre->update(&dt);
    }
    for (auto _ : state) {
        frame(centre, state);
    }
    centre->clearNotifications();
}

void BM_NotificationSubtitle(benchmark::State& state) {
    NotificationSingleton* centre = setUp(state);
    if (!centre) {
        return;
    }
    for (auto _ : state) {
        // Kept showing: a new line whenever the last one nears its end.
        if (centre->getSubtitleTimeLeft() < 0.5f) {
            centre->showSubtitle("Lemons first. Dig a path and let the water through.", 3.0f,
                                 Color(6, 125, 84));
        }
        frame(centre, state);
    }
}

} // namespace

BENCHMARK(BM_NotificationIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotificationPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotificationSubtitle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
