// The finger dispatch as a screen sees it: scripted touches and updates against the
// widget calls and the focus and widget events they give, in order.
#include "WidgetTestSupport.h"

#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_Manipulator.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vostrel;
using namespace WidgetTest;

namespace {

// With the size below this covers 60 to 140 by 80 to 120, so the scripts' (100, 100) hits the
// centre while x = 300 is well outside.
Vector2 const kAt(100, 100);
Vector2 const kSize(80, 40);

// The order of members matters: the handler points to the log and the manager to the handler. They
// are built in this order and destroyed in reverse, so the log outlives whatever might still write
// to it.
struct Scene {
    Log log;
    LoggingHandler handler{&log};
    WidgetManager manager{&handler, Vector2(1280, 720)};
};

// Returns the widget after it was added, so a row can still switch its answers, such as takesDown,
// before the script runs.
Logged<Probe>* probe(Scene& s, int id, int priority, Vector2 pos = kAt, Vector2 size = kSize) {
    Logged<Probe>* w = new Logged<Probe>(&s.log, id, pos, size);
    s.manager.addWidget(w, priority);
    return w;
}

Logged<Widget_PushButton>* button(Scene& s, int id, bool reactOnDown) {
    Logged<Widget_PushButton>* w = new Logged<Widget_PushButton>(&s.log, id, kAt, kSize, SharedPtr<Texture>(),
                                                                 reactOnDown);
    s.manager.addWidget(w, 0);
    return w;
}

// In a script D, M and U are a finger's down, move and up, u is an update with optional seconds,
// and E switches the manager. In the expected text "1:" starts a call on widget 1, with + or - for
// its answer, F1 is a focus event and E1 a widget event with its five values.
struct Row {
    char const* name;
    std::function<void(Scene&)> build;
    char const* script;
    char const* expected;
};

// The expected text is the entire log, so a surplus call fails a row just as a missing one does.
std::vector<Row> const kRows = {
    {"a tap before any update is a press and a release",
     [](Scene& s) { probe(s, 1, 0); }, "D0@100,100 U0 u", "1:acceptDown+ F1:DOWN 1:releaseUp F1:UP"},
    {"the lower priority number gets the finger first",
     [](Scene& s) {
         probe(s, 1, 5);
         probe(s, 2, 2);
     },
     "D0@100,100 u", "2:acceptDown+ F2:DOWN"},
    {"a refusing widget passes the press on by priority",
     [](Scene& s) {
         probe(s, 1, 5);
         // The refusal is logged as well, which shows that 2 was asked first and 1 only
         // afterwards.
         probe(s, 2, 2)->takesDown = false;
     },
     "D0@100,100 u", "2:acceptDown- 1:acceptDown+ F1:DOWN"},
    {"equal priorities: the widget added last wins",
     [](Scene& s) {
         // The same number and the same place leave only the order of adding to decide.
         probe(s, 1, 3);
         probe(s, 2, 3);
     },
     "D0@100,100 u", "2:acceptDown+ F2:DOWN"},
    {"a quick tap on overlapping widgets goes by priority as a slow one does",
     [](Scene& s) {
         // Widget 2 was added last and covers the same spot, yet 1 wins: the number comes before
         // the order of adding. Both touches arrive ahead of the first update, so the press is
         // still waiting when the lift comes.
         probe(s, 1, 2);
         probe(s, 2, 5);
     },
     "D0@100,100 U0 u", "1:acceptDown+ F1:DOWN 1:releaseUp F1:UP"},
    {"a higher number cannot take a moving finger; a lower one does, LOST before ENTERED",
     [](Scene& s) {
         // At x = 300 the finger has left widget 1, which gives it up before 2 is asked. At x =
         // 500 widget 3 has a lower number than the holder 2 and takes the finger directly, so 2
         // gets a lost call and no releaseLeft.
         probe(s, 1, 2);
         probe(s, 2, 5, Vector2(300, 100))->takesEntered = true;
         probe(s, 3, 1, Vector2(500, 100))->takesEntered = true;
     },
     "D0@100,100 u M0@300,100 u M0@500,100 u",
     "1:acceptDown+ F1:DOWN 1:releaseLeft+ F1:LEFT 2:acceptEntered+ F2:ENTERED "
     "3:acceptEntered+ 2:lost F2:LOST F3:ENTERED"},
    {"the holder keeps a finger moving inside it",
     [](Scene& s) {
         // 400 wide around x = 100 reaches to 300, so at 200 the finger is inside both widgets.
         // The holder answers releaseMoved with a minus, meaning it keeps the finger, and 2 is
         // never asked.
         probe(s, 1, 2, kAt, Vector2(400, 40));
         probe(s, 2, 5, Vector2(200, 100))->takesEntered = true;
     },
     "D0@100,100 u M0@200,100 u", "1:acceptDown+ F1:DOWN 1:releaseMoved-"},
    {"a disabled manager records nothing and updates nothing",
     [](Scene& s) { probe(s, 1, 0); }, "E0 D0@100,100 u U0 u", "1:reset"},
    {"switching the manager off ends a held finger without UP",
     [](Scene& s) { probe(s, 1, 0); }, "D0@100,100 u E0 u E1 U0 u", "1:acceptDown+ F1:DOWN 1:lost 1:reset"},
    {"button: press, slide out, lift: no click",
     [](Scene& s) { button(s, 1, false); }, "D0@100,100 u M0@300,100 u U0 u u",
     "1:acceptDown+ F1:DOWN 1:releaseLeft+ F1:LEFT"},
    {"button: press and lift inside clicks once",
     [](Scene& s) { button(s, 1, false); }, "D0@100,100 u u U0 u u",
     "1:acceptDown+ F1:DOWN 1:releaseStayed- 1:releaseUp F1:UP E1:1,0,0,0,0"},
    {"button reacting on down: true at the press, false at the lift",
     [](Scene& s) { button(s, 1, true); }, "D0@100,100 u U0 u",
     "1:acceptDown+ F1:DOWN E1:1,0,0,0,0 1:releaseUp F1:UP E1:0,0,0,0,0"},
    {"a disabled button takes the finger silently",
     [](Scene& s) {
         // The probe behind the button would log a press that got through; none appears, and the
         // button gives focus events but no widget event.
         probe(s, 2, 5);
         button(s, 1, false)->setEnabled(false);
     },
     "D0@100,100 u U0 u", "1:acceptDown+ F1:DOWN 1:releaseUp F1:UP"},
    {"a button that takes entering fingers treats one as a press",
     [](Scene& s) { button(s, 1, false)->mAcceptsEntered = true; }, "D0@300,100 u M0@100,100 u U0 u",
     "1:acceptDown+ 1:acceptEntered+ F1:ENTERED 1:releaseUp F1:UP E1:1,0,0,0,0"},
    {"toggle with a 2 s reset delay: refuses presses meanwhile, then flips back",
     [](Scene& s) {
         Widget_Toggle* t = new Logged<Widget_Toggle>(&s.log, 1, kAt, kSize);
         // The first press turns the toggle on and starts the delay. Finger 1 comes too early and
         // is refused. After u2 the toggle reports 0 by itself, and finger 2 can turn it on again.
         t->setResetDelay(2.0f);
         s.manager.addWidget(t, 0);
     },
     "D0@100,100 u U0 u D1@100,100 u U1 u2 u u D2@100,100 u",
     "1:acceptDown+ F1:DOWN E1:1,0,0,0,0 1:releaseUp F1:UP 1:acceptDown- E1:0,0,0,0,0 1:acceptDown+ F1:DOWN "
     "E1:1,0,0,0,0"},
    {"toggle whose sound group does not exist is not locked",
     [](Scene& s) {
         Widget_Toggle* t = new Logged<Widget_Toggle>(&s.log, 1, kAt, kSize);
         // The flip back to 0 still comes after the lift and the next press is accepted, so an
         // unknown group does not leave the toggle refusing fingers.
         t->setSoundGroup(9999);
         s.manager.addWidget(t, 0);
     },
     "D0@100,100 u U0 u u D1@100,100 u",
     "1:acceptDown+ F1:DOWN E1:1,0,0,0,0 1:releaseUp F1:UP E1:0,0,0,0,0 1:acceptDown+ F1:DOWN E1:1,0,0,0,0"},
    {"canvas: press, drag, then a tap 5 units from the press",
     [](Scene& s) { s.manager.addWidget(new Widget_Canvas(1, Vector2(640, 360), Vector2(1280, 720)), 0); },
     "D0@100,100 u M0@105,100 u U0 u u", "F1:DOWN E1:0,100,100,1,0 E1:0,5,0,2,0 F1:UP E1:0,105,100,3,0"},
    {"canvas: a release 20 units away is no tap",
     [](Scene& s) { s.manager.addWidget(new Widget_Canvas(1, Vector2(640, 360), Vector2(1280, 720)), 0); },
     "D0@100,100 u M0@120,100 u U0 u", "F1:DOWN E1:0,100,100,1,0 E1:0,20,0,2,0 F1:UP E1:0,120,100,4,0"},
    {"canvas: a second finger presses, then the two pinch",
     [](Scene& s) {
         // Without this the manager would not take the second finger. The two start 100 apart and
         // end 120 apart, and the 20 gained is the first value of the pinch event.
         s.manager.mMultipleFingers = true;
         s.manager.addWidget(new Widget_Canvas(1, Vector2(640, 360), Vector2(1280, 720)), 0);
     },
     "D0@100,100 u D1@200,100 u M1@220,100 u",
     "F1:DOWN E1:0,100,100,1,0 F1:DOWN E1:0,200,100,1,0 E1:0,20,0,5,0"},
    {"canvas: a press held past the tap time is a release, not a tap",
     [](Scene& s) { s.manager.addWidget(new Widget_Canvas(1, Vector2(640, 360), Vector2(1280, 720)), 0); },
     "D0@100,100 u u0.5 U0 u", "F1:DOWN E1:0,100,100,1,0 E1:0,0,0,2,0 F1:UP E1:0,100,100,4,0"},
    {"canvas: a press moved before its first update, then resting, drags by nothing",
     [](Scene& s) { s.manager.addWidget(new Widget_Canvas(1, Vector2(640, 360), Vector2(1280, 720)), 0); },
     "D0@100,100 M0@110,100 u u u", "F1:DOWN E1:0,110,100,1,0 E1:0,0,0,2,0 E1:0,0,0,2,0"},
    {"finger catcher: nothing at rest, then caught, then lost",
     [](Scene& s) { s.manager.addWidget(new Widget_FingerCatcher(1, Vector2(640, 360), Vector2(1280, 720)), 0); },
     "u D0@100,100 u u U0 u",
     "E1:0,0,0,0,0 F1:DOWN E1:0,0,0,1,0 E1:0,0,0,1,0 F1:UP E1:0,0,0,0,1"},
    {"one-shot manipulator: its position once at the press, the finger let go at the move",
     [](Scene& s) {
         // The event holds the widget's own position, (100, 100), not the finger's (110, 100).
         // After letting go it is offered the same finger as an entering one and refuses, so the
         // press is not reported twice.
         s.manager.addWidget(new Logged<Widget_Manipulator>(&s.log, 1, kAt, kSize, SharedPtr<Texture>(), true), 0);
     },
     "D0@110,100 u M0@120,100 u u", "1:acceptDown+ F1:DOWN E1:0,100,100,0,0 1:releaseMoved+ F1:MOVED 1:acceptEntered-"},
};

class TouchScript : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(TouchScript, GivesTheExpectedCallsAndEvents) {
    Row const& row = GetParam();
    // Each row gets its own scene, so no finger, widget or log entry carries over.
    Scene scene;
    row.build(scene);
    runScript(scene.manager, row.script);
    // The row's name and script are printed on failure because the test's own name holds only an
    // index.
    EXPECT_EQ(row.expected, joined(scene.log)) << row.name << "\n  script: " << row.script;
}

// GoogleTest names allow only letters, digits and underscores, so the row titles with their spaces
// cannot serve and the index is used.
INSTANTIATE_TEST_SUITE_P(Rows, TouchScript, ::testing::ValuesIn(kRows),
                         [](::testing::TestParamInfo<Row> const& info) { return "row" + std::to_string(info.index); });

TEST(WidgetDispatch, DisabledManagerDoesNotUpdateWidgets) {
    Scene s;
    Logged<Probe>* p = probe(s, 1, 0);
    s.manager.update(0.1f);
    s.manager.setEnabled(false);
    s.manager.update(0.1f);
    // Two passes ran but only the one before the switch-off reached the widget.
    EXPECT_EQ(1, p->updates);
    EXPECT_FALSE(s.manager.isEnabled());
}

TEST(WidgetDispatch, SecondFingerNeedsMultipleFingers) {
    Scene s;
    probe(s, 1, 0);
    s.manager.touchDown(0, kAt);
    // Dropped, not queued: the count stays at 1, and the finger has to go down again once several
    // are allowed.
    s.manager.touchDown(1, kAt);
    EXPECT_EQ(1u, s.manager.getFingerCount());
    s.manager.mMultipleFingers = true;
    s.manager.touchDown(1, kAt);
    EXPECT_EQ(2u, s.manager.getFingerCount());
    // A repeated id ends the old finger first: offered as a press, then lifted.
    s.log.clear();
    // No update runs here, so the waiting press and its lift are delivered inside touchDown
    // itself. The new finger then takes the old one's place and the count stays at 2.
    s.manager.touchDown(1, kAt);
    EXPECT_EQ("1:acceptDown+ F1:DOWN 1:releaseUp F1:UP", joined(s.log));
    EXPECT_EQ(2u, s.manager.getFingerCount());
}

TEST(WidgetDispatch, EachEventCarriesOnlyItsOwnWidgetsWords) {
    // A canvas event (valInt2, valInt3) followed in the same pass by a button click.
    Scene s;
    s.manager.mMultipleFingers = true;
    // Reacting on down makes the button report in the same update as the canvas.
    button(s, 2, true);
    // This canvas covers only y from 400 to 600, so the press at (100, 100) reaches the button.
    s.manager.addWidget(new Widget_Canvas(1, Vector2(640, 500), Vector2(1280, 200)), 0);
    s.manager.touchDown(7, Vector2(640, 500));
    s.manager.touchDown(8, kAt);
    s.manager.update(0.016f);
    // The finger's id, 7, is the canvas event's last value. The button's event comes next and must
    // show zeros there, not what the canvas left behind.
    EXPECT_EQ("F1:DOWN 2:acceptDown+ F2:DOWN E1:0,640,500,1,7 E2:1,0,0,0,0", joined(s.log));
}

TEST(WidgetDispatch, NullHandlerSkipsFocusAndEvents) {
    // With no handler there is nobody to tell, but the widget must still go through press and
    // lift.
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget_PushButton* b = new Widget_PushButton(1, kAt, kSize);
    manager.addWidget(b, 0);
    manager.touchDown(0, kAt);
    // Press and lift each get their own update, so the button is really held before it is
    // released.
    manager.update(0.016f);
    manager.touchUp(0, kAt);
    manager.update(0.016f);
    EXPECT_FALSE(b->isPressed());
}
