// A frame of the shipped intro puppet show: the show read from the built content folder and
// played to 6 s (the close-up picture of the camera quad in view), then per iteration one
// show update of 1/60 s and one draw on the headless GL context (the main pass, the camera
// quad's pass into its render buffer and the quad). The show is started again before its
// end, so every iteration is a mid-show frame. GPU work is waited for outside the timed
// part; median_us is the median of the frames' thread CPU time.
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/graphics/GraphicsGL.h"
#include "bench/BenchContent.h"
#include "bench/BenchMeasures.h"
#include "game/screens/story/ParallaxPuppetShow.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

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
    if (!BenchContent::screenContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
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
        double const start = BenchMeasures::threadMs();
        show.update(kFrame);
        glClear(GL_COLOR_BUFFER_BIT);
        show.draw();
        frames.push_back(BenchMeasures::threadMs() - start);
        state.PauseTiming();
        glFinish();
        if (show.getShowTime() > kLastTimedSecond) {
            playTo(show, kFirstTimedSecond);
        }
        state.ResumeTiming();
    }
    state.counters["median_us"] = BenchMeasures::median(frames) * 1e3;
}

} // namespace

BENCHMARK(BM_PuppetShowFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
