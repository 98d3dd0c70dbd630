// Whole frames of the heaviest shipped level (garden_07: an endless spout filling two rock
// shafts, two gates on their tracks, a flip and a momentary switch, three stars, a
// collectible and the goal chain; the most water of the levels, growing for as long as the
// spout pours) loaded from the built content folder and drawn on the headless GL context's
// pbuffer. One iteration is one displayed frame of 1/60 s: World::preUpdate, the 1/60 s
// physics steps the 1.5x accumulator owes (WorldStepper's rule), World::postUpdate and
// World::draw with every part, timed up to submission (the GPU's work is waited for after
// the timed parts, so it is not counted).
//
// The level's recorded solution plays (its drags re-mesh the dug blocks in postUpdate); then
// the fluid runs for ten seconds. When that is over the level is loaded again (not timed)
// and the solution restarts. TUMBEL_BENCH_LEVEL names another level of content/levels to
// measure.
//
// Counters: the median thread CPU ms per frame, whole and per part (pre, steps, post,
// draw), the median of the frames while the solution plays, the median wall-clock ms of
// the draw with the GPU's work waited for (the software renderer draws on threads of its
// own, which the thread CPU time does not see), and the process's peak RSS in MB
// (getrusage): before the level was loaded (the GL context and the mounted content), once
// it was loaded, and after the frames. Goals: <= 2 ms per frame on one core, <= 150 MB.
// pixels_hash is a 32-bit FNV-1a hash of every 50th frame's picture, read back outside the
// timed parts: the level runs the same way each time (fixed seed; the fluid step's results
// do not depend on its threads), so a change to the drawing that keeps the pixels keeps it.
//   arg: the graphics level (64: the fluids drawn plainly, the default; 128: with
//   refraction into half-size targets; 512: full-size targets)
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "bench/BenchContent.h"
#include "bench/BenchMeasures.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/World.h"
#include "game/world/WorldStepper.h"
#include "tests/support/GLTestContext.h"
#include "tools/levelmake/LevelReplay.h"
#include "tools/levelmake/LevelSource.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

float const kFrame = 1.0f / 60.0f;

using BenchMeasures::median;
using BenchMeasures::peakRssMb;
using BenchMeasures::threadMs;

// The measured level: the heaviest shipped level unless TUMBEL_BENCH_LEVEL names another.
std::string levelName() {
    char const* name = std::getenv("TUMBEL_BENCH_LEVEL");
    return name && *name ? name : "garden_07";
}

// The level's recorded solution, read from its source; empty when the source is missing.
std::vector<WorldTouchScript::Step> script() {
    LevelMake::LevelSource level;
    std::string error;
    if (!LevelMake::readLevelFile(std::string(TUMBEL_LEVEL_SOURCES) + "/" + levelName() + ".level", level, error)) {
        return {};
    }
    return LevelMake::touchScript(level.solution);
}

// The frames the water runs after the drags before the level is loaded again.
int const kRunFrames = 600;

std::unique_ptr<World> loadLevel() {
    std::srand(1);
    std::unique_ptr<World> world(new World(0.8f, 80));
    world->setupLevelTextures();
    world->loadLevel("/Tumbel/Levels/" + levelName() + ".png", Vostrel::SharedPtr<Vostrel::Callback>());
    if (world->levelLoadFailed()) {
        return nullptr;
    }
    return world;
}

// Folds the picture in the framebuffer into the FNV-1a hash h.
uint32_t hashPixels(uint32_t h, std::vector<uint8_t> const& pixels) {
    for (uint8_t const byte : pixels) {
        h = (h ^ byte) * 16777619u;
    }
    return h;
}

// Every how many frames the picture joins pixels_hash.
int const kHashEvery = 50;

double wallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void BM_LevelFrame(benchmark::State& state) {
    TestSupport::GLTestContext* gl = TestSupport::GLTestContext::get();
    if (!gl) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The graphics level of this run, given back however the run ends.
    struct Level {
        int& level = Vostrel::PlatformManager::getInstancePtr()->mGraphicsLevel;
        int const saved = level;
        ~Level() { level = saved; }
    } graphics;
    int const graphicsLevel = graphics.level = int(state.range(0));
    Vostrel::GLExtensions::fetchOESFunctions();
    BenchContent::mountContent();
    BenchContent::steadyAllocator();
    Vostrel::TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
    double const rssBeforeLevel = peakRssMb();
    std::unique_ptr<World> world = loadLevel();
    double const rssLoaded = peakRssMb();
    if (!world) {
        state.SkipWithError("the level did not load (build the content target)");
        return;
    }
    if (script().empty()) {
        state.SkipWithError("the level's source has no solution");
        return;
    }
    std::unique_ptr<WorldTouchScript> touches(new WorldTouchScript(script()));
    Vostrel::SpriteBatch batch;
    int const width = TestSupport::GLTestContext::kWidth;
    int const height = TestSupport::GLTestContext::kHeight;
    // The camera shows the level's full width and the matching height around its middle.
    float const viewWidth = world->mWorldBounds.mMax.x - world->mWorldBounds.mMin.x;
    Vector2 const size(viewWidth, viewWidth * float(height) / float(width));
    Vector2 const centre((world->mWorldBounds.mMin.x + world->mWorldBounds.mMax.x) * 0.5f,
                         (world->mWorldBounds.mMin.y + world->mWorldBounds.mMax.y) * 0.5f);

    std::vector<double> whole, pre, steps, post, draw, drawWall, playing;
    int reloads = 0;
    int runFrames = 0;
    int frames = 0;
    uint32_t pixelsHash = 2166136261u;
    float accumulator = 0.0f;
    for (auto _ : state) {
        bool const scripted = touches->touchFrame(*world, kFrame);
        if (!scripted && ++runFrames > kRunFrames) {
            state.PauseTiming();
            touches.reset();
            world = loadLevel();
            if (!world) {
                state.SkipWithError("the level did not load again");
                return;
            }
            touches.reset(new WorldTouchScript(script()));
            runFrames = 0;
            accumulator = 0.0f;
            ++reloads;
            state.ResumeTiming();
        }

        double const t0 = threadMs();
        world->preUpdate(kFrame);
        double const t1 = threadMs();
        // The stepper's accumulator rule, timed apart from the frame's two ends.
        accumulator += kFrame * TC::PhysicsUpdateScaleFactor;
        while (accumulator >= TC::PhysicsUpdateRate) {
            world->update(TC::PhysicsUpdateRate);
            accumulator -= TC::PhysicsUpdateRate;
        }
        double const t2 = threadMs();
        world->postUpdate(kFrame);
        double const t3 = threadMs();
        double const w3 = wallMs();
        Vostrel::GraphicsGL::setViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Vostrel::SpriteBatch::setCameraProjectionMatrix(centre, size);
        world->draw(&batch, centre, Vector2::Zero, size, 7);
        batch.flush();
        double const t4 = threadMs();
        // The parts are timed up to submission; the GPU's work is waited for outside them, or
        // the software renderer's queue of unfinished frames grows by about half a megabyte
        // a frame and swamps the level's own memory.
        glFinish();
        drawWall.push_back(wallMs() - w3);
        if (frames++ % kHashEvery == 0) {
            pixelsHash = hashPixels(pixelsHash, gl->readPixels(0, 0, width, height));
        }

        pre.push_back(t1 - t0);
        steps.push_back(t2 - t1);
        post.push_back(t3 - t2);
        draw.push_back(t4 - t3);
        whole.push_back(t4 - t0);
        if (scripted) {
            playing.push_back(t4 - t0);
        }
    }
    state.counters["frame_ms"] = median(whole);
    state.counters["pre_ms"] = median(pre);
    state.counters["steps_ms"] = median(steps);
    state.counters["post_ms"] = median(post);
    state.counters["draw_ms"] = median(draw);
    state.counters["draw_wall_ms"] = median(drawWall);
    state.counters["graphics_level"] = graphicsLevel;
    state.counters["solution_frame_ms"] = median(playing);
    state.counters["rss_before_level_mb"] = rssBeforeLevel;
    state.counters["rss_loaded_mb"] = rssLoaded;
    state.counters["peak_rss_mb"] = peakRssMb();
    state.counters["reloads"] = reloads;
    state.counters["pixels_hash"] = double(pixelsHash);
}

} // namespace

// 3000 frames per run (50 s of game; the count also fixes which frames pixels_hash reads).
// garden_07's solution alone plays 2853 of them, so a run is its whole solution and the
// first seconds of the water after it, without a reload; a shorter solution restarts after
// its ten seconds of water (lemons_01: once).
BENCHMARK(BM_LevelFrame)->Arg(64)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3000);

BENCHMARK_MAIN();
