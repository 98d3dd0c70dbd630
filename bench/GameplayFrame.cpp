// A frame of the gameplay screen on the real screen stack: lemons_01 opened as a level start
// opens it (over the built content folder and a copy of the template database), its
// recorded solution dug by the pointer through the stack (not timed) until the water runs
// in the dug channel; then per iteration one stack update of 1/60 s (the world's steps,
// the HUD, the widgets) and one draw of both screen layers on the headless GL context.
// The time per iteration is the thread's CPU time up to submission; the GPU's work is
// waited for outside it. Counters: median_ms (goal <= 2 ms), the stars reached, and the
// process's peak RSS in MB.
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
#include "game/screens/Screen_Game.h"
#include "game/settings/GameSettings.h"
#include "tests/support/SolutionPointer.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

float const kFrame = 1.0f / 60.0f;
char const* const kLevel = "lemons_01";

bool setUp(std::string const& database) {
    BenchContent::mountContent();
    TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
    FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
    Tumbel::GameSettings::reloadGameFonts();
    Tumbel::GameSettings::loadFluidTextures();
    return BenchContent::openDatabaseCopy(database);
}

// The level's solution, read from its source.
bool readSolution(LevelMake::LevelSource& level) {
    std::string error;
    return LevelMake::readLevelFile(std::string(TUMBEL_LEVEL_SOURCES) + "/" + kLevel + ".level", level,
                                    error);
}

void openLevel() {
    using Tumbel::GameSettings;
    int storyline = 0;
    bool unlocked = false;
    GameSettings::packAndLevelInfoFromLevelFilename(
        kLevel, GameSettings::currentLevelPackName, GameSettings::currentLevelPackIndex,
        GameSettings::currentLevelPackFacebookName, GameSettings::currentLevelName,
        GameSettings::currentLevelIndex, storyline, GameSettings::currentLevelIsBonus,
        GameSettings::currentLevelIsSecret, unlocked);
    GameSettings::currentStoryline = storyline;
    PropertyList properties;
    properties["Level"] = std::string(kLevel) + ".png";
    properties["CameraSize"] = Vector2(64.0f, 96.0f);
    properties["CameraPos"] = Vector2(0.0f, 0.0f);
    ScreenManager::pushScreen(Tumbel::SCREEN_GAME, properties);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
}

void frame() {
    ScreenManager::update(kFrame);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(ScreenManager::DrawMode_All);
}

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
    std::vector<TestSupport::PointerEvent> const pointer = TestSupport::SolutionPointer::events(level);
    static Tumbel::ScreenLoader loader;
    ScreenManager::setLayerCount(2);
    ScreenManager::addScreenLoader(CreateMemberCallbackPtr(loader, &Tumbel::ScreenLoader::screenFromName),
                                   50);
    std::srand(1);
    openLevel();
    auto* game = dynamic_cast<Tumbel::Screen_Game*>(ScreenManager::peekTop());
    if (!game || !game->getWorld()) {
        state.SkipWithError("the gameplay screen was not made");
        return;
    }

    // Dig the channel through the stack, then let the water run into it for two seconds.
    Vector2 last;
    size_t next = 0;
    int digFrames = 0;
    for (; next < pointer.size(); ++digFrames) {
        while (next < pointer.size() && pointer[next].seconds <= digFrames * double(kFrame)) {
            TestSupport::PointerEvent const& e = pointer[next++];
            Vector2 const at(e.position.x / 1280.0f, e.position.y / 720.0f);
            if (e.kind == TestSupport::PointerEvent::Press) {
                ScreenManager::touchDown(0, at);
            } else if (e.kind == TestSupport::PointerEvent::Move) {
                ScreenManager::touchMoved(0, at, last);
            } else {
                ScreenManager::touchUp(0, at);
            }
            last = at;
        }
        frame();
        glFinish();
    }
    for (int i = 0; i < 120; ++i) {
        frame();
        glFinish();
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
    Tumbel::World* world = game->getWorld();
    state.counters["median_ms"] = BenchMeasures::median(times);
    state.counters["stars"] =
        world && world->mGameState ? world->mGameState->getNumSecondaryGoalSuccesses(-1) : -1;
    state.counters["won"] = game->isLevelEnded() ? 1 : 0;
    state.counters["peak_rss_mb"] = BenchMeasures::peakRssMb();
    BenchContent::closeScreensAndDatabase(database);
}

} // namespace

// Twenty seconds of play after the dig: the water fills the stars and the goal.
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

BENCHMARK_MAIN();
