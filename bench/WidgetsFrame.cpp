// One frame of a busy widget screen on the headless GL context: about 100 widgets (labels
// with text, captioned buttons, toggles, groups of labels, a full-screen finger catcher
// below them all), one finger moving across the screen and 20 getWidget calls per frame.
//   BM_WidgetsUpdate:        the manager's update alone (dispatch, widget updates, events)
//   BM_WidgetsUpdateAndDraw: update, drawAll into a sprite batch and the flush to GL
// Run with --benchmark_repetitions=N to get the medians.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "tests/Vostrel/graphics/TestFont.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Vostrel;

namespace {

// Counts the events so the handler's work is not optimised away.
class Screen : public WidgetManagerEventHandler {
public:
    void handleEvent(int, Widget::WidgetActionRet const& record, Widget*) override { events += record.valInt2 + 1; }
    void handleFocus(Widget*, FocusEvent) override { ++focus; }
    long events = 0;
    long focus = 0;
};

struct Scene {
    Screen screen;
    std::unique_ptr<WidgetManager> manager;
    int widgets = 0;
};

Vector2 cell(int i) {
    return Vector2(70.0f + float(i % 10) * 125.0f, 40.0f + float(i / 10) * 70.0f);
}

std::unique_ptr<Scene> makeScene() {
    std::unique_ptr<Scene> s(new Scene());
    s->manager.reset(new WidgetManager(&s->screen, Vector2(1280, 720)));
    WidgetManager& m = *s->manager;
    SharedPtr<Texture> face(createProgrammaticSolidColorTexture2D("bench-face", 32, 32, Color::Grey, TIMC_RGBA8888));
    SharedPtr<Texture> on(createProgrammaticSolidColorTexture2D("bench-on", 32, 32, Color::Green, TIMC_RGBA8888));
    SharedPtr<Texture> off(createProgrammaticSolidColorTexture2D("bench-off", 32, 32, Color::Red, TIMC_RGBA8888));
    int id = 0;
    // Full screen, below everything else: it holds the finger.
    m.addWidget(new Widget_FingerCatcher(id++, Vector2(640, 360), Vector2(1280, 720)), 10);
    for (int i = 0; i < 30; ++i) {
        m.addWidget(new Widget_Label(id++, cell(i), Vector2(110, 30), SharedPtr<Texture>(), "Label " + std::to_string(i),
                                     "normal", 0.05f, Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_CENTER),
                    0);
    }
    for (int i = 30; i < 60; ++i) {
        m.addWidget(new Widget_PushButton(id++, cell(i), Vector2(110, 50), face, false, "Button", "normal"), 0);
    }
    for (int i = 60; i < 80; ++i) {
        m.addWidget(new Widget_Toggle(id++, cell(i), Vector2(60, 40), on, off, "On", "Off", "normal", 0, -1), 0);
    }
    for (int i = 80; i < 100; i += 2) {
        Widget_Group* group = new Widget_Group(id++, cell(i), Vector2(10, 10));
        Widget_Label* a = new Widget_Label(id++, cell(i), Vector2(110, 30), face);
        Widget_Label* b = new Widget_Label(id++, cell(i + 1), Vector2(110, 30), face);
        a->setText("Grouped");
        b->setText("Grouped");
        m.addWidget(group, 0);
        m.addWidget(a, 0);
        m.addWidget(b, 0);
        group->addWidget(a);
        group->addWidget(b);
    }
    s->widgets = id;
    m.touchDown(0, Vector2(10, 10));
    m.update(1.0f / 60.0f);
    return s;
}

void frame(Scene& s, int& step, benchmark::State& state) {
    WidgetManager& m = *s.manager;
    ++step;
    m.touchMoved(0, Vector2(float((step * 7) % 1280), float((step * 3) % 720)), Vector2());
    for (int i = 0; i < 20; ++i) {
        benchmark::DoNotOptimize(m.getWidget((step * 13 + i * 7) % s.widgets));
    }
    m.update(1.0f / 60.0f);
    (void)state;
}

bool setUp(benchmark::State& state) {
    if (!TestSupport::GLTestContext::get()) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    GraphicsGL::setViewport(0, 0, 1280, 720);
    if (!TestFont::normal()) {
        state.SkipWithError("no test font");
        return false;
    }
    return true;
}

void BM_WidgetsUpdate(benchmark::State& state) {
    if (!setUp(state)) {
        return;
    }
    std::unique_ptr<Scene> s = makeScene();
    int step = 0;
    for (auto _ : state) {
        frame(*s, step, state);
    }
    state.counters["widgets"] = double(s->widgets);
    benchmark::DoNotOptimize(s->screen.events);
}

void BM_WidgetsUpdateAndDraw(benchmark::State& state) {
    if (!setUp(state)) {
        return;
    }
    std::unique_ptr<Scene> s = makeScene();
    SpriteBatch batch;
    SpriteBatch::setDefaultProjectionMatrix();
    int step = 0;
    for (auto _ : state) {
        frame(*s, step, state);
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        s->manager->drawAll(batch);
        batch.flush();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(s->widgets);
}

} // namespace

BENCHMARK(BM_WidgetsUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WidgetsUpdateAndDraw)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
