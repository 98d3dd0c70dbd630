// A frame of menu characters: N copies of the home character from the built content
// folder, each playing its idle group, updated by 1/60 s and drawn with the draw flags 13
// (skeleton, props, emitters) as the animation widget draws them, on the headless GL
// context. The reported time per iteration is the CPU cost of that frame (GPU work is
// waited for outside the timed part); median_us is the median over the iterations.
//   arg: the number of characters (1, 16, 64)
// The content folder is found through TUMBEL_BINARY_DIR, else beside the bench folder.
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "bench/BenchContent.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

void BM_SkeletonActorFrame(benchmark::State& state) {
    if (!TestSupport::GLTestContext::get()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BenchContent::mountContent();
    BenchContent::steadyAllocator();
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    GraphicsGL::setViewport(0, 0, 1280, 720);
    SpriteBatch::setDefaultProjectionMatrix();
    glTranslatef(0.0f, 0.0f, -0.5f);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const int count = static_cast<int>(state.range(0));
    std::srand(1);
    std::vector<std::unique_ptr<SkeletonActor>> actors;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<SkeletonActor> actor(new SkeletonActor());
        actor->loadSkeleton("MrBones", "/Tumbel/Skeletons/TMBHome00_tb_model00.skeleton");
        actor->loadAnimationDescription("/Tumbel/Animations/TMBHome00_TMBHome00.xml", "", "MainMenu",
                                        SharedPtr<Callback>());
        const Vector2 at(80.0f + 140.0f * static_cast<float>(i % 8), 160.0f + 80.0f * static_cast<float>(i / 8));
        actor->init(at, "MainMenu", Vector2(1.0f, -1.0f), true);
        if (!actor->isLoaded() || !actor->getSkeleton()) {
            state.SkipWithError("the home character did not load (build the content target)");
            return;
        }
        actor->playAnimationFromGroup("Group_Idle", SkeletonActor::ASS_OFF, APM_ONCE, -1, true);
        actors.push_back(std::move(actor));
    }

    SpriteBatch batch;
    std::vector<double> frames;
    double updateSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (std::unique_ptr<SkeletonActor>& actor : actors) {
            actor->update(1.0f / 60.0f);
        }
        updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        for (std::unique_ptr<SkeletonActor>& actor : actors) {
            actor->draw(&batch, SkeletonActor::DF_SKELETON | SkeletonActor::DF_PROPS | SkeletonActor::DF_EMITTERS);
        }
        batch.flush();
        frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_us"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e6;
    state.counters["characters"] = count;
    // The part spent updating (animations, props, emitters), before drawing.
    state.counters["update_us"] = benchmark::Counter(updateSeconds * 1e6, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_SkeletonActorFrame)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
