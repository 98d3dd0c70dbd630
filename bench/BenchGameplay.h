// What the gameplay benchmarks share: the content and database set up as a level start
// finds them, lemons_01 opened on the real stack, its recorded solution dug through the
// stack (not timed) and one frame (a stack update of 1/60 s and a draw of both layers).
#pragma once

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

#include <cstdlib>
#include <string>
#include <vector>

namespace BenchGameplay {

using namespace Vostrel;

float const kFrame = 1.0f / 60.0f;
char const* const kLevel = "lemons_01";

inline bool setUp(std::string const& database) {
    BenchContent::mountContent();
    TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
    FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
    Tumbel::GameSettings::reloadGameFonts();
    Tumbel::GameSettings::loadFluidTextures();
    return BenchContent::openDatabaseCopy(database);
}

// The level's solution, read from its source.
inline bool readSolution(LevelMake::LevelSource& level) {
    std::string error;
    return LevelMake::readLevelFile(std::string(TUMBEL_LEVEL_SOURCES) + "/" + kLevel + ".level", level, error);
}

inline void frame() {
    ScreenManager::update(kFrame);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(ScreenManager::DrawMode_All);
}

// The factory on the stack and lemons_01 opened as a level start opens it; its gameplay
// screen, or null.
inline Tumbel::Screen_Game* openLevel() {
    using Tumbel::GameSettings;
    static Tumbel::ScreenLoader loader;
    ScreenManager::setLayerCount(2);
    ScreenManager::addScreenLoader(CreateMemberCallbackPtr(loader, &Tumbel::ScreenLoader::screenFromName), 50);
    std::srand(1);
    int storyline = 0;
    bool unlocked = false;
    GameSettings::packAndLevelInfoFromLevelFilename(
        kLevel, GameSettings::currentLevelPackName, GameSettings::currentLevelPackIndex,
        GameSettings::currentLevelPackFacebookName, GameSettings::currentLevelName, GameSettings::currentLevelIndex,
        storyline, GameSettings::currentLevelIsBonus, GameSettings::currentLevelIsSecret, unlocked);
    GameSettings::currentStoryline = storyline;
    PropertyList properties;
    properties["Level"] = std::string(kLevel) + ".png";
    properties["CameraSize"] = Vector2(64.0f, 96.0f);
    properties["CameraPos"] = Vector2(0.0f, 0.0f);
    ScreenManager::pushScreen(Tumbel::SCREEN_GAME, properties);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    auto* game = dynamic_cast<Tumbel::Screen_Game*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME));
    return game && game->getWorld() ? game : nullptr;
}

// The pointer events fed through the stack at their times, a frame each; then the water
// runs into the dug channel for two seconds.
inline void dig(std::vector<TestSupport::PointerEvent> const& pointer) {
    Vector2 last;
    size_t next = 0;
    for (int digFrames = 0; next < pointer.size(); ++digFrames) {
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
}

// The measured frames: thread CPU of each frame to its submission (the GPU waited for
// outside the timing), then the counters both gameplay benchmarks report.
inline void measureFrames(benchmark::State& state, Tumbel::Screen_Game* game) {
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
}

} // namespace BenchGameplay
