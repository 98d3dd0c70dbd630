// The game screen base over the platform stand-in's fake media: the push-button sounds,
// fingers dropped under a stacked screen, the widget rebuild; and the two widget actions.
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/Action_ToggleWidgetVisible.h"
#include "game/screens/Action_WidgetScaleByCurveWithAnchor.h"
#include "game/screens/TQScreen.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vostrel;

namespace {

// Group 140 carries the press sound and 141 the release sound. The files named here are written by
// SetUp under the same paths, so a rename has to be made in both places.
char const* const kSoundList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="140"><Sound filename="/Tumbel/Audio/down.wav"/></Group>
  <Group id="141"><Sound filename="/Tumbel/Audio/up.wav"/></Group>
</SoundList>
)";

// The second arguments differ (100 and 200) so that the two clips differ in size. A recorded play
// call shows a byte count and no file name, so clips of equal size would make press and release
// look the same.
std::string const kDown = SoundTest::makeWav(16000, 100);
std::string const kUp = SoundTest::makeWav(16000, 200);

// Gives the exact text the fake media records for playing this clip. The match covers the leading
// 1 as well as the size.
std::string playOf(std::string const& wav) {
    return "TVKIT_MEDIA_PlayBuffer(1, " + std::to_string(wav.size()) + " bytes)";
}

// Builds one labelled button in _buildUI and records IsReloading at every build.
class BuildingScreen : public Tumbel::TQScreen {
public:
    BuildingScreen() : TQScreen(600) {}
    void enter() override { _buildUI(); }
    void exit() override {}
    void update(float dt, bool) override { mWidgetManager->update(dt); }
    void draw(int) override {}
    // Notes the reloading flag before adding the button, so the list has one entry per build, in
    // build order. Widget 7 is the one the tests look up again.
    void _buildUI() override {
        reloading.push_back(IsReloading());
        mWidgetManager->addWidget(new Widget_PushButton(7, Vector2(100, 100), Vector2(80, 40)), 0);
    }
    std::vector<bool> reloading;
};

class TQScreenTest : public SoundTest::FakeSoundTest {
protected:
    // The files must exist before init reads the list. The call log is cleared last, so that
    // nothing recorded during setup counts as a button sound.
    void SetUp() override {
        FakeSoundTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", kSoundList);
        SoundTest::writeFile("Tumbel/Audio/down.wav", kDown);
        SoundTest::writeFile("Tumbel/Audio/up.wav", kUp);
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        mFake.clearCalls();
    }
};

} // namespace

TEST_F(TQScreenTest, FocusEventsOnPushButtonsPlayTheButtonGroupsAndNothingElseDoes) {
    BuildingScreen screen;
    Widget_PushButton enabled(1, Vector2(10, 10), Vector2(20, 20));
    Widget_PushButton disabled(2, Vector2(10, 10), Vector2(20, 20));
    disabled.setEnabled(false);
    Widget_PushButton onDown(3, Vector2(10, 10), Vector2(20, 20));
    onDown.mReactOnDown = true;
    Widget_Toggle toggle(4, Vector2(10, 10), Vector2(20, 20));
    Widget_FingerCatcher catcher(5, Vector2(10, 10), Vector2(20, 20));

    // Sound is expected from an enabled push button that acts on release: down plays the press
    // clip, up and left both play the release clip. Disabled buttons, buttons with mReactOnDown
    // and other widget kinds stay silent.
    struct Case {
        Widget* widget;
        FocusEvent event;
        std::string const* plays; // null: nothing
    } const cases[] = {
        {&enabled, FE_FINGER_DOWN, &kDown},  {&enabled, FE_FINGER_LEFT, &kUp},
        {&enabled, FE_FINGER_UP, &kUp},      {&enabled, FE_FINGER_ENTERED, nullptr},
        {&enabled, FE_FINGER_MOVED, nullptr}, {&enabled, FE_FINGER_STAYED, nullptr},
        {&enabled, FE_FINGER_LOST, nullptr}, {&disabled, FE_FINGER_DOWN, nullptr},
        {&disabled, FE_FINGER_UP, nullptr},  {&onDown, FE_FINGER_DOWN, nullptr},
        {&onDown, FE_FINGER_UP, nullptr},    {&toggle, FE_FINGER_DOWN, nullptr},
        {&catcher, FE_FINGER_UP, nullptr},
    };
    for (Case const& c : cases) {
        mFake.clearCalls();
        // Stops what the previous case started, so that it cannot affect this one. Anything the
        // stop itself records stays in the log, but the prefix test below does not count it.
        sm()->stopAllSoundChannels();
        screen.handleFocus(c.widget, c.event);
        int n = 0;
        for (std::string const& call : calls()) {
            // 22 is the length of the function name, so any buffer play counts whatever its
            // arguments. The stricter check further down then asks for the right clip.
            n += call.compare(0, 22, "TVKIT_MEDIA_PlayBuffer") == 0 ? 1 : 0;
        }
        EXPECT_EQ(n, c.plays ? 1 : 0) << "widget " << c.widget->getName() << " event " << c.event;
        if (c.plays && n == 1) {
            EXPECT_EQ(countCalls(playOf(*c.plays)), 1) << "widget " << c.widget->getName() << " event " << c.event;
        }
    }
}

TEST_F(TQScreenTest, ABeingStackedScreenReleasesTheHeldButton) {
    BuildingScreen screen;
    screen.enter();
    auto* button = static_cast<Widget_PushButton*>(screen.getWidgetManager()->getWidget(7));
    ASSERT_NE(button, nullptr);
    screen.touchDown(0, Vector2(100, 100));
    // The press is checked after one update, since the touch is given to the screen first and the
    // widgets are updated here.
    screen.update(0.016f, true);
    ASSERT_TRUE(button->isPressed());
    EXPECT_EQ(countCalls(playOf(kDown)), 1);
    // The finger is still down at this point. Without the release the button would stay pressed
    // under the new screen, and the manager would go on tracking a finger.
    screen.beingStacked();
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(screen.getWidgetManager()->getFingerCount(), 0u);
}

TEST_F(TQScreenTest, RecreatingTheContextRebuildsOnlyTheBuiltWidgetsWhileReloading) {
    BuildingScreen screen;
    screen.enter();
    // Widget 8 is added outside _buildUI, so a rebuild has no way to bring it back. Its absence
    // afterwards shows that the old widgets were dropped rather than kept.
    screen.getWidgetManager()->addWidget(new Widget_PushButton(8, Vector2(300, 300), Vector2(20, 20)), 0);
    // The size changes before the rebuild so that the manager can be seen to take the current one.
    // It is static and shared, so it is put back straight after the call, before any check.
    ScreenCoord::sScreenSize = Vector2(640, 480);
    screen.recreateGraphicsContext();
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    // The first entry comes from enter, the second from the rebuild. The flag must be true only
    // during the rebuild and false again once it returns.
    EXPECT_EQ(screen.reloading, (std::vector<bool>{false, true}));
    EXPECT_FALSE(screen.IsReloading());
    EXPECT_NE(screen.getWidgetManager()->getWidget(7), nullptr);
    EXPECT_EQ(screen.getWidgetManager()->getWidget(8), nullptr);
    EXPECT_EQ(screen.getWidgetManager()->mScreenSize, Vector2(640, 480));
}

TEST(WidgetActions, ToggleVisibleFinishesAtOnce) {
    Widget_PushButton button(1, Vector2(0, 0), Vector2(10, 10));
    Tumbel::Action_ToggleWidgetVisible hide(&button, false);
    // True means finished, here even with no time passed. The constructor's flag is the visibility
    // expected afterwards.
    EXPECT_TRUE(hide.performExecute(0.0f));
    EXPECT_FALSE(button.isVisible());
    Tumbel::Action_ToggleWidgetVisible show(&button, true);
    EXPECT_TRUE(show.performExecute(0.5f));
    EXPECT_TRUE(button.isVisible());
}

// With amount 0.15 and curve value 1.2 the x scale is 1 + 0.15 * 0.2 = 1.03 and the y scale 1 -
// 0.03 = 0.97. Height 40 changes by 1.2, and half of that, 0.6, is the move: mode 0 and mode 1 go
// opposite ways, mode 2 stays put.
TEST(WidgetActions, ScaleByCurveSquashesAndKeepsTheAnchoredEdge) {
    struct Case {
        float curveValue;
        int mode;
        Vector2 scale;
        float moveY;
    } const cases[] = {
        {1.2f, 0, Vector2(1.03f, 0.97f), -0.6f}, // 40 high shrinks to 38.8: the top stays
        {0.8f, 0, Vector2(0.97f, 1.03f), 0.6f},  {0.8f, 1, Vector2(0.97f, 1.03f), -0.6f},
        {0.8f, 2, Vector2(0.97f, 1.03f), 0.0f},
    };
    for (Case const& c : cases) {
        Widget_PushButton button(1, Vector2(50, 100), Vector2(20, 40));
        Tumbel::Action_WidgetScaleByCurveWithAnchor pop(&button, 0.15f, 1.0f, c.mode,
                                                        SharedPtr<Curve>(new LinearCurve(c.curveValue)));
        // Half of the 1.0 s duration: scale and place are already set but the action is not
        // finished. The second half below reaches the full duration and ends it.
        EXPECT_FALSE(pop.performExecute(0.5f));
        EXPECT_NEAR(button.getLocalScale2D().x, c.scale.x, 1e-5f);
        EXPECT_NEAR(button.getLocalScale2D().y, c.scale.y, 1e-5f);
        EXPECT_NEAR(button.getLocalPosition2D().y - 100.0f, c.moveY, 1e-4f) << "mode " << c.mode;
        EXPECT_TRUE(pop.performExecute(0.5f));
    }
}

TEST(WidgetActions, ScaleByCurveWith40HighGrowingTo44MovesTwoDownInMode0) {
    Widget_PushButton button(1, Vector2(50, 100), Vector2(20, 40));
    // Amount 1 and curve 0.9 give the y scale 1.1: 40 grows to 44.
    Tumbel::Action_WidgetScaleByCurveWithAnchor pop(&button, 1.0f, 2.0f, 0,
                                                    SharedPtr<Curve>(new LinearCurve(0.9f)));
    pop.performExecute(0.1f);
    EXPECT_NEAR(button.getSize().y, 44.0f, 1e-4f);
    EXPECT_NEAR(button.getLocalPosition2D().y, 102.0f, 1e-4f);
    Widget_PushButton other(2, Vector2(50, 100), Vector2(20, 40));
    Tumbel::Action_WidgetScaleByCurveWithAnchor up(&other, 1.0f, 2.0f, 1, SharedPtr<Curve>(new LinearCurve(0.9f)));
    // The same growth of 4 in mode 1 moves the widget by half of it the other way, from 100 to 98.
    up.performExecute(0.1f);
    EXPECT_NEAR(other.getLocalPosition2D().y, 98.0f, 1e-4f);
}
