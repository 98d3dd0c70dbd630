// One frame of a busy widget screen on the headless GL context: about 100 widgets (labels
// with text, captioned buttons, toggles, groups of labels, a full-screen finger catcher
// below them all), one finger moving across the screen and 20 getWidget calls per frame.
//   BM_WidgetsUpdate:        the manager's update alone (dispatch, widget updates, events)
//   BM_WidgetsUpdateAndDraw: update, drawAll into a sprite batch and the flush to GL
//   BM_ScrollGroupGlide:     a vertical scroll group of 100 labels kept gliding, update and draw
//   BM_PagerFivePages:       a five-page pager (ten labels a page) kept moving between pages,
//                            update and draw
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
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "tests/Vostrel/graphics/TestFont.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Vostrel;

namespace {

// Counts the events so the handler's work is not optimised away.
class Screen : public WidgetManagerEventHandler {
public:
    // Adds the record's valInt2 plus one, so a record whose valInt2 is 0 still changes the sum;
    // the total is therefore not a plain number of events.
    void handleEvent(int, Widget::WidgetActionRet const& record, Widget*) override { events += record.valInt2 + 1; }
    void handleFocus(Widget*, FocusEvent) override { ++focus; }
    long events = 0;
    long focus = 0;
};

// The manager is given the address of screen. Members are destroyed in reverse order, so screen
// must stay declared before manager to outlive it, and the Scene must not be copied or moved to
// another address; makeScene hands it out by pointer for that reason.
struct Scene {
    Screen screen;
    std::unique_ptr<WidgetManager> manager;
    // Also the end of the id range: the ids run from 0 to widgets - 1 without gaps, which frame
    // relies on for its lookups.
    int widgets = 0;
};

// Centre of slot i in a grid of ten columns, 125 apart, with rows 70 apart. Slot 37 is column 7,
// row 3, so (945, 250); the last slot used, 99, is at (1195, 670), still inside the 1280 x 720
// screen.
Vector2 cell(int i) {
    return Vector2(70.0f + float(i % 10) * 125.0f, 40.0f + float(i / 10) * 70.0f);
}

// Fills slots 0 to 99 row by row and returns the scene with finger 0 already down, so that the
// timed frames only have to move it. Ids come from one running counter; a new widget must take its
// id from there too, or the lookups in frame no longer match.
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
    // Steps by two because each group takes two neighbouring slots, one per label: ten groups and
    // twenty labels, thirty widgets in all.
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
    // Each widget took one id, so the counter now equals their number: 1 + 30 + 30 + 20 + 30 =
    // 111.
    s->widgets = id;
    // The point (10, 10) misses the first label, which starts at x = 15 and y = 25, so only the
    // finger catcher lies under it. The update that follows runs here to keep the handling of the
    // new touch out of the timed loop.
    m.touchDown(0, Vector2(10, 10));
    m.update(1.0f / 60.0f);
    return s;
}

// One frame of input, lookups and update. The caller keeps step across frames, so every run that
// starts at 0 repeats the same finger path and the same ids.
void frame(Scene& s, int& step, benchmark::State& state) {
    WidgetManager& m = *s.manager;
    ++step;
    // The finger wraps at the screen edges without being lifted: x goes from 1274 at step 182 to 1
    // at step 183, and y returns to 0 at step 240.
    m.touchMoved(0, Vector2(float((step * 7) % 1280), float((step * 3) % 720)), Vector2());
    for (int i = 0; i < 20; ++i) {
        // The modulo keeps each id within the scene. As 7 and 111 share no factor, the 20 ids of a
        // frame are all different: step 1 asks for 13, 20, 27 and so on, wrapping to end at 35.
        benchmark::DoNotOptimize(m.getWidget((step * 13 + i * 7) % s.widgets));
    }
    m.update(1.0f / 60.0f);
    (void)state;
}

// On false the skip message is already set and the caller must return before building widgets. The
// screen size set here must match the 1280 x 720 given to the managers.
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

// The timed part is the whole of frame, so the touch move and the 20 lookups count along with the
// update.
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
        // Waiting here keeps the GPU work of one frame from spilling into the time of the next.
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(s->widgets);
}

// Draws the manager's widgets into the batch and waits for GL outside the timing.
void drawFrame(WidgetManager& m, SpriteBatch& batch, benchmark::State& state) {
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    m.drawAll(batch);
    batch.flush();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
}

void BM_ScrollGroupGlide(benchmark::State& state) {
    if (!setUp(state)) {
        return;
    }
    Screen screen;
    WidgetManager m(&screen, Vector2(1280, 720));
    SharedPtr<Texture> face(createProgrammaticSolidColorTexture2D("bench-row", 32, 32, Color::Grey, TIMC_RGBA8888));
    // 100 rows of 60, a list 6000 high seen through a view 600 high.
    Widget_Group* group = new Widget_Group(1, Vector2(640, 360), Vector2(400, 6000));
    m.addWidget(group, 5);
    for (int i = 0; i < 100; ++i) {
        // The rows fill the group exactly: its top is at 360 - 3000 = -2640, the first row's
        // centre 30 below that at -2610, and the last one's at 3330, 30 above the bottom edge at
        // 3360.
        Widget_Label* row = new Widget_Label(100 + i, Vector2(640, 360 - 2970 + 60.0f * float(i)), Vector2(380, 50), face);
        row->setText("Row " + std::to_string(i));
        m.addWidget(row, 5);
        group->addWidget(row);
    }
    Widget_ScrollableGroup* view = new Widget_ScrollableGroup(2, Vector2(640, 360), Vector2(400, 600));
    m.addWidget(view, 1);
    view->setGroup(group);
    view->setDirectionMask(Vector2(0, 1));
    SpriteBatch batch;
    SpriteBatch::setDefaultProjectionMatrix();
    // The sign flips after each flick, so the list is sent back and forth instead of being pushed
    // against the same end.
    float kick = -3000.0f;
    for (auto _ : state) {
        // Keep it gliding: a new flick whenever the last one has died down.
        if (std::abs(view->mVelocity.y) < 5.0f) {
            view->mVelocity.y = kick;
            kick = -kick;
        }
        m.update(1.0f / 60.0f);
        drawFrame(m, batch, state);
    }
    state.counters["members"] = 100.0;
}

void BM_PagerFivePages(benchmark::State& state) {
    if (!setUp(state)) {
        return;
    }
    Screen screen;
    WidgetManager m(&screen, Vector2(1280, 720));
    SharedPtr<Texture> face(createProgrammaticSolidColorTexture2D("bench-page", 32, 32, Color::Grey, TIMC_RGBA8888));
    Widget_ScrollableCamera* pager = new Widget_ScrollableCamera(1, Vector2(640, 360), Vector2(1280, 720));
    m.addWidget(pager, 1);
    pager->mSliderOnTexture = face;
    pager->mSliderOffTexture = face;
    int id = 10;
    for (int page = 0; page < 5; ++page) {
        Widget_Group* group = new Widget_Group(id++, Vector2(1280.0f * float(page), 0), Vector2(1280, 720));
        m.addWidget(group, 5);
        for (int i = 0; i < 10; ++i) {
            // Ten labels 100 wide at a spacing of 110, shifted by 1280 per page: those of page 2
            // have their centres from x = 2700 to 3690.
            Widget_Label* label =
                new Widget_Label(id++, Vector2(1280.0f * float(page) + 140.0f + 110.0f * float(i), 360), Vector2(100, 60), face);
            label->setText("Page " + std::to_string(page));
            m.addWidget(label, 5);
            group->addWidget(label);
        }
        pager->addGroup(group, true);
    }
    pager->centerSliderAt(Vector2(0.5f, 0.9f));
    SpriteBatch batch;
    SpriteBatch::setDefaultProjectionMatrix();
    int target = 0;
    for (auto _ : state) {
        // A new target is set only in state 0, so a move under way is not restarted on every
        // frame. Adding 2 modulo 5 visits 2, 4, 1, 3, 0 and repeats, which reaches all five pages
        // and never picks the current target again.
        if (pager->mState == 0) {
            target = (target + 2) % 5;
            pager->setIndex(target, 0.5f);
        }
        m.update(1.0f / 60.0f);
        drawFrame(m, batch, state);
    }
    state.counters["pages"] = 5.0;
}

} // namespace

// No iteration count is fixed, so the library chooses it and may call a function several times;
// each call builds its widgets afresh.
BENCHMARK(BM_WidgetsUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WidgetsUpdateAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollGroupGlide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PagerFivePages)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
