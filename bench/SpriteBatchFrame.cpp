// One frame of sprite-batch work: 2,000 textured quads of two textures in the
// optimal-by-layer mode plus 2,000 fluid teardrops, built and flushed to GL on the
// headless context. The reported CPU time per iteration is the draw submission
// cost of such a frame (GPU work is waited for outside the timed part); build_us is
// the part spent making the vertices, the rest is the flush and the GL driver.
//   arg 0: every quad on its own automatic layer (call order kept, one draw each)
//   arg 1: the quads on one explicit layer (grouped by texture)
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

using namespace Vostrel;

namespace {

struct Scene {
    std::vector<Vector2> quadCentres;
    std::vector<float> quadAngles;
    std::vector<Vector2> dropPositions;
    std::vector<Vector2> dropTails;
    SharedPtr<Texture> a, b, drop;
};

Scene makeScene() {
    Scene s;
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> x(0.0f, 1280.0f), y(0.0f, 720.0f), angle(0.0f, 6.2831853f),
        jitter(-12.0f, 12.0f);
    for (int i = 0; i < 2000; ++i) {
        s.quadCentres.push_back(Vector2(x(rng), y(rng)));
        s.quadAngles.push_back(angle(rng));
        Vector2 p(x(rng), y(rng));
        s.dropPositions.push_back(p);
        s.dropTails.push_back(p + Vector2(jitter(rng), jitter(rng)));
    }
    s.a = SharedPtr<Texture>(
        createProgrammaticSolidColorTexture2D("bench-a", 32, 32, Color::Red, TIMC_RGBA8888));
    s.b = SharedPtr<Texture>(
        createProgrammaticSolidColorTexture2D("bench-b", 32, 32, Color::Green, TIMC_RGBA8888));
    s.drop = SharedPtr<Texture>(
        createProgrammaticSolidColorTexture2D("bench-drop", 16, 16, Color::Blue, TIMC_RGBA8888));
    return s;
}

void BM_SpriteBatchFrame(benchmark::State& state) {
    if (!TestSupport::GLTestContext::get()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    GraphicsGL::setViewport(0, 0, 1280, 720);
    SpriteBatch::setDefaultProjectionMatrix();
    glTranslatef(0.0f, 0.0f, -0.11f);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    static Scene scene = makeScene();
    bool explicitLayer = state.range(0) != 0;
    Color const water(60, 120, 255, 200);
    SpriteBatch batch;
    double buildSeconds = 0.0;
    for (auto _ : state) {
        auto buildStart = std::chrono::steady_clock::now();
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        for (size_t i = 0; i < scene.quadCentres.size(); ++i) {
            SharedPtr<Texture> const& t = (i & 1) ? scene.b : scene.a;
            if (explicitLayer) {
                batch.drawQuad(0, t, scene.quadCentres[i], scene.quadAngles[i], Vector2(24, 24),
                               Color::White);
            } else {
                batch.drawQuad(t, scene.quadCentres[i], scene.quadAngles[i], Vector2(24, 24), Color::White);
            }
        }
        for (size_t i = 0; i < scene.dropPositions.size(); ++i) {
            batch.drawTeardrop(5000, scene.drop, scene.dropPositions[i], scene.dropTails[i], 6.0f, water,
                               VCBM_MODULATE, true);
        }
        buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
        batch.flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    // Time spent making the vertices, before the flush hands them to GL.
    state.counters["build_us"] = benchmark::Counter(buildSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["drawCalls"] = batch.getLastFlushStats().drawCalls;
    state.counters["vertices"] = batch.getLastFlushStats().vertices;
}

} // namespace

BENCHMARK(BM_SpriteBatchFrame)->ArgName("explicitLayer")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
