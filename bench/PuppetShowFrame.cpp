// A frame of the shipped intro puppet show: the show read from the built content folder and
// played to 6 s (the close-up picture of the camera quad in view), then per iteration one
// show update of 1/60 s and one draw on the headless GL context (the main pass, the camera
// quad's pass into its render buffer and the quad). The show is started again before its
// end, so every iteration is a mid-show frame. The reported time per iteration is the CPU
// cost of the frame (GPU work is waited for outside the timed part); median_us is the
// median over the iterations.
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "bench/BenchContent.h"
#include "game/screens/story/ParallaxPuppetShow.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Vostrel;

namespace {

float const kFrame = 1.0f / 60.0f;
// The close-up shows from 4 s to 13 s.
float const kFirstTimedSecond = 6.0f;
float const kLastTimedSecond = 12.0f;

void playTo(Tumbel::ParallaxPuppetShow& show, float seconds) {
    show.start();
    while (show.getShowTime() < seconds) {
        show.update(kFrame);
    }
}

void BM_PuppetShowFrame(benchmark::State& state) {
    TestSupport::GLTestContext* gl = TestSupport::GLTestContext::get();
    if (!gl) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GLExtensions::fetchOESFunctions();
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    ScreenCoord::setDesignResolution(Vector2(320, 480));
    BenchContent::mountContent();

    Tumbel::ParallaxPuppetShow show;
    show.init("/PuppetShows/intro_01.ps");
    for (int i = 0; i < 1000 && !show.isLoaded(); ++i) {
        show.update(0.0f);
    }
    if (!show.isLoaded() || !show.getRenderBuffer()) {
        state.SkipWithError("the intro show did not load (build the content target)");
        return;
    }
    playTo(show, kFirstTimedSecond);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    std::vector<double> frames;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        show.update(kFrame);
        glClear(GL_COLOR_BUFFER_BIT);
        show.draw();
        frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        glFinish();
        if (show.getShowTime() > kLastTimedSecond) {
            playTo(show, kFirstTimedSecond);
        }
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_us"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e6;
}

} // namespace

BENCHMARK(BM_PuppetShowFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
