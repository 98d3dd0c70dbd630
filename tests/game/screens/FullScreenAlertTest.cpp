// The full-screen alert pushed through the game's factory over a red screen, with the built
// layout, curve, textures and font, on the real screen stack and the shared GL context.
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Screen_FullScreenAlert.h"
#include "tests/Vostrel/screens/ScreenSwapDrawing.h"
#include "tests/game/screens/ScreenContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Vostrel;
using namespace TestScreens;
using Tumbel::Screen_FullScreenAlert;

namespace {

// A power of two is exact in binary floating point, so 32 steps take 0.5 to exactly 0 and the
// tests can compare the timer with 0 for equality. Steps of 1/60 would be rounded.
float const kDt = 1.0f / 64.0f;
// 32 frames make the half second of each animation exactly.
int const kAnimationFrames = 32;
// The layout turns the text label by -3 degrees.
// The close button's centre, as the fraction of the screen the stack takes touches in.
Vector2 const kCloseButton(0.5f, 610.0f / 720.0f);
float const kLayoutAngle = -3.0f * 3.14159265f / 180.0f;

// Holds no line break of its own, so one found in the label must come from the wrapping.
std::string const kText =
    "This day opens on the fourth at seven in the morning. Come back then: the gate will be open and "
    "the water waiting behind it.";

// The alert whose layout file is missing.
class AlertWithoutLayout : public Screen_FullScreenAlert {
public:
    // Ends in the same completion callback but names a file that does not exist, so the alert
    // finishes loading with no label.
    void _buildUI() override {
        WidgetHelper::loadWidgetsXML(
            "/Tumbel/Data/SN_NoSuchAlert.xml", mWidgetManager,
            CreateMemberCallbackPtr(*this, &AlertWithoutLayout::_finishedLoadingWidgets));
    }
};

// Each test pushes the alert over SCREEN_A and steps it by kDt. One half-second timer serves both
// animations: it runs down once on entry, after which the alert stays, and is started again by a
// closing, after which the alert pops.
class FullScreenAlertTest : public ScreenSwapDrawingTest {
protected:
    void SetUp() override {
        ScreenSwapDrawingTest::SetUp();
        // Returning from the base SetUp does not end this one, so the missing context is tested
        // again here. TearDown makes the same test, because the factory was then never added.
        if (!gl) {
            return;
        }
        useScreenContent();
        ScreenManager::addScreenLoader(mFactory, 60);
        ScreenManager::setLayerCount(2);
        ScreenManager::pushScreen(SCREEN_A);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    void TearDown() override {
        if (gl) {
            // The callback is bound to mLoader, a member of this fixture, so it has to be
            // withdrawn before the fixture is destroyed.
            ScreenManager::removeScreenLoader(mFactory);
        }
        ScreenSwapDrawingTest::TearDown();
    }

    // The update of no length brings the alert up without using any of its timer, so tests start
    // at the full 0.5.
    Screen_FullScreenAlert* push(std::string const& text) {
        PropertyList properties;
        properties["Text"] = text;
        ScreenManager::pushScreen(Tumbel::SCREEN_FULL_SCREEN_ALERT, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen_FullScreenAlert*>(ScreenManager::peekTop());
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ScreenManager::update(kDt);
        }
    }
    // Looks the alert up by name, because a pointer from push() must not be used once the alert
    // may have popped.
    bool alertOnStack() {
        return ScreenManager::getScreenWithName(Tumbel::SCREEN_FULL_SCREEN_ALERT) != nullptr;
    }

    // Must stay declared before mFactory, which is initialised from it; members are initialised in
    // order of declaration.
    Tumbel::ScreenLoader mLoader;
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace

TEST_F(FullScreenAlertTest, TheWrappedTextGrowsTurnsAndFadesInThenStays) {
    Screen_FullScreenAlert* alert = push(kText);
    ASSERT_NE(alert, nullptr);
    Widget_Label* label = alert->getLabel();
    ASSERT_NE(label, nullptr);
    BitmapFont* font = FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    // Wrapped at 1.5 times the line height the screens aim at.
    EXPECT_NE(label->getText().find('\n'), std::string::npos);
    EXPECT_GT(alert->getTextScale(), 0.0f);
    // The bound is 45 divided by the font's line height, so a line height of 30 would allow a
    // scale of up to 1.5.
    EXPECT_LE(alert->getTextScale(), 15.0f * 1.5f * 2.0f / font->getLineHeight());
    EXPECT_NEAR(alert->getLayoutAngle(), kLayoutAngle, 1e-4f);

    // The first step starts from a turned, half-sized, transparent text.
    EXPECT_FLOAT_EQ(alert->getTimer(), 0.5f);
    EXPECT_NEAR(label->getLocalAngleZ(), kLayoutAngle - 0.3f, 1e-4f);
    EXPECT_NEAR(label->getLocalScale2D().x, 0.5f, 1e-4f);
    EXPECT_NEAR(label->mTextScale, alert->getTextScale() * 0.5f, 1e-4f);
    EXPECT_EQ(label->mTextColor.a, 0);
    EXPECT_EQ(label->mBackgroundColor.a, 0);

    // The timer stands at 0.25 here. The curve decides how far the text has turned, so the checks
    // only require it to be clearly between start and end.
    frames(kAnimationFrames / 2);
    float const halfway = label->getLocalAngleZ();
    EXPECT_GT(halfway, kLayoutAngle - 0.3f + 0.01f);
    EXPECT_LT(halfway, kLayoutAngle - 0.01f);
    EXPECT_GT(label->mBackgroundColor.a, 0);
    EXPECT_LT(label->mBackgroundColor.a, 255);

    frames(kAnimationFrames / 2);
    EXPECT_EQ(alert->getTimer(), 0.0f);
    EXPECT_NEAR(label->getLocalAngleZ(), kLayoutAngle, 1e-4f);
    EXPECT_NEAR(label->getLocalScale2D().x, 1.0f, 1e-4f);
    EXPECT_NEAR(label->mTextScale, alert->getTextScale(), 1e-4f);
    EXPECT_EQ(label->mTextColor, Color(255, 255, 255, 255));
    EXPECT_EQ(label->mBackgroundColor, Color::White);
    Widget* dim = alert->getWidgetManager()->getWidget(10);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(static_cast<Widget_Label*>(dim)->mBackgroundColor, Color::White);

    // Shown: it stays, and nothing moves any more.
    frames(40);
    // The timer has been at 0 for 40 frames, which pops the alert only when it is closing.
    EXPECT_EQ(ScreenManager::peekTop(), alert);
    EXPECT_NEAR(label->getLocalAngleZ(), kLayoutAngle, 1e-4f);

    clearWindow();
    ScreenManager::draw(ScreenManager::DrawMode_All);
    glFinish();
    Color const dimmedRed(65, 0, 0, 255);
    Color const panel(30, 45, 95, 255);
    Color const closeButton(40, 160, 80, 255);
    check("alert-shown", {{20, 20, is(dimmedRed, 10), "the red screen under the dim"},
                          {1260, 700, is(dimmedRed, 10), "the red screen under the dim"},
                          {215, 320, is(panel, 10), "the panel's left margin"},
                          {1065, 320, is(panel, 10), "the panel's right margin"},
                          {640, 582, is(closeButton, 10), "the close button"}});
    // The text is drawn on the panel: white pixels across its middle band.
    int white = 0;
    // Samples 760 columns by 40 rows, 30400 pixels. Requiring all three channels above 200 rules
    // out the panel's dark blue.
    for (int x = 260; x < 1020; ++x) {
        for (int y = 240; y < 400; y += 4) {
            Color const c = at(x, y);
            white += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 200);
}

TEST_F(FullScreenAlertTest, TheButtonClosesItOnceAndItPopsHalfASecondLater) {
    Screen_FullScreenAlert* alert = push(kText);
    ASSERT_NE(alert, nullptr);
    frames(kAnimationFrames);
    Widget_Label* label = alert->getLabel();

    ScreenManager::touchDown(0, kCloseButton);
    frames(1);
    ScreenManager::touchUp(0, kCloseButton);
    frames(1);
    ASSERT_TRUE(alert->isClosing());
    // One step of the closing is counted in the frame after the release, leaving 0.484375.
    EXPECT_FLOAT_EQ(alert->getTimer(), 0.5f - kDt);
    // Turning on the other way: past the layout angle.
    EXPECT_GT(label->getLocalAngleZ(), kLayoutAngle);

    // A second press, of the button or the back key, changes nothing.
    frames(3);
    // Four steps are counted by now, leaving 0.4375. The second press takes two more frames, so
    // the timer must read 0.40625; a restarted closing would be back near 0.5.
    float const timer = alert->getTimer();
    ScreenManager::touchDown(1, kCloseButton);
    frames(1);
    ScreenManager::touchUp(1, kCloseButton);
    ScreenManager::backButtonOnRemotePressed();
    frames(1);
    EXPECT_FLOAT_EQ(alert->getTimer(), timer - 2.0f * kDt);

    // The steps land exactly on 0: it pops all the same.
    frames(kAnimationFrames - 6);
    EXPECT_EQ(alert->getTimer(), 0.0f);
    EXPECT_NEAR(label->getLocalAngleZ(), kLayoutAngle + 0.3f, 1e-4f);
    // The pop comes in the frame after the one that reaches 0, so the alert could still be read
    // above.
    frames(1);
    EXPECT_FALSE(alertOnStack());
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
}

TEST_F(FullScreenAlertTest, BackDuringTheEntryRestartsTheTimerAsAClosing) {
    Screen_FullScreenAlert* alert = push(kText);
    ASSERT_NE(alert, nullptr);
    frames(8);
    EXPECT_FALSE(alert->isClosing());
    EXPECT_FLOAT_EQ(alert->getTimer(), 0.5f - 8 * kDt);
    ScreenManager::backButtonOnRemotePressed();
    // Lets the screen take the key without counting time: the timer reads the full 0.5, not the
    // 0.375 left of the entry.
    ScreenManager::update(0.0f);
    EXPECT_TRUE(alert->isClosing());
    EXPECT_FLOAT_EQ(alert->getTimer(), 0.5f);
    // Closing starts from the full text.
    EXPECT_NEAR(alert->getLabel()->getLocalAngleZ(), kLayoutAngle, 1e-4f);
    // Two steps of a quarter second end exactly on 0.
    ScreenManager::update(0.25f);
    EXPECT_TRUE(alertOnStack());
    ScreenManager::update(0.25f);
    // No more time has to pass once the timer is at 0; an empty update is enough for the pop.
    ScreenManager::update(0.0f);
    EXPECT_FALSE(alertOnStack());
}

TEST_F(FullScreenAlertTest, UnderAnotherScreenItNeitherAnimatesNorCounts) {
    Screen_FullScreenAlert* alert = push(kText);
    ASSERT_NE(alert, nullptr);
    frames(8);
    float const timer = alert->getTimer();
    float const angle = alert->getLabel()->getLocalAngleZ();
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::commitScreenChanges();
    // Only 24 steps of the entry were left, so an alert that kept counting under SCREEN_B would
    // have reached 0.
    frames(40);
    EXPECT_EQ(alert->getTimer(), timer);
    EXPECT_EQ(alert->getLabel()->getLocalAngleZ(), angle);
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    frames(2);
    EXPECT_LT(alert->getTimer(), timer);
}

TEST_F(FullScreenAlertTest, WithoutItsLayoutBackStillPopsIt) {
    // This maker answers for the alert's name in place of mFactory, so push() gets the variant
    // without a layout.
    loader.makers[Tumbel::SCREEN_FULL_SCREEN_ALERT] = [] { return new AlertWithoutLayout(); };
    Screen_FullScreenAlert* alert = push("");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabel(), nullptr);
    // With no label the entry does not start: the timer stays at -1 and is not counted down. Back
    // still starts the half second, so the alert pops in the frame after 32 steps, as it does with
    // a layout.
    EXPECT_EQ(alert->getTimer(), -1.0f);
    frames(10);
    EXPECT_EQ(alert->getTimer(), -1.0f);
    ScreenManager::backButtonOnRemotePressed();
    frames(kAnimationFrames);
    EXPECT_EQ(alert->getTimer(), 0.0f);
    frames(1);
    EXPECT_FALSE(alertOnStack());
}

TEST_F(FullScreenAlertTest, AnEmptyTextKeepsTheLayoutTextAtScaleOne) {
    Screen_FullScreenAlert* alert = push("");
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(alert->getLabel(), nullptr);
    EXPECT_EQ(alert->getTextScale(), 1.0f);
    // The entry's first step shows half the text scale, here half of 1.
    EXPECT_NEAR(alert->getLabel()->mTextScale, 0.5f, 1e-4f);
}
