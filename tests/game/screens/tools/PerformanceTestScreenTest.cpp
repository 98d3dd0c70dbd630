// The frame-rate calibration over the gameplay screen on lemons_01 started with
// "PerformanceTest" 1, stepped with fixed time steps through the real stack: the passes
// and what they store, the hitch that the two dropped steps take away, the pause under
// another screen, the back key, and where it leaves for.
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/legacy/Screen_Hub.h"
#include "game/screens/tools/Screen_PerformanceTest.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/LogCapture.h"

#include <functional>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_PerformanceTest;

namespace {

// Drives the real calibration screen with chosen step lengths and checks the quality it settles
// on, what it writes to the Settings table and which screen it leaves for. Each test opens the
// level through start(), which hands back the calibration on top of the stack, then feeds it
// steps, mostly through run(), until it reports that it is finished. Leaving only queues a screen
// change, so the tests call flush() before they look at the stack. Platform flags, graphics level
// and target frame rate are shared by the whole process, so the fixture puts them back afterwards.
class PerformanceTestScreenTest : public GameplayTest::GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        mPlatformFlags = PlatformManager::getInstancePtr()->mPlatformFlags;
        mGraphicsLevel = PlatformManager::getInstancePtr()->mGraphicsLevel;
        // The value -5 is none that the tests expect the calibration to store, so a setting it
        // never wrote can be told from one it wrote.
        sql("UPDATE Settings SET Value = -5 WHERE Name IN ('Graphics', 'TargetFramerate');");
    }
    void TearDown() override {
        GameplayGLTest::TearDown();
        PlatformManager::getInstancePtr()->mPlatformFlags = mPlatformFlags;
        PlatformManager::getInstancePtr()->mGraphicsLevel = mGraphicsLevel;
        GameSettings::TargetFramerate = 0;
    }

    // The level with the calibration over it, its layout in.
    Screen_PerformanceTest* start() {
        PropertyList properties;
        properties["PerformanceTest"] = 1;
        GameplayTest::OpenGame* game = play("lemons_01", properties);
        EXPECT_NE(game, nullptr);
        // Steps of zero length let the pending screen changes go through without using up
        // calibration time. The limit of 600 turns a calibration that never opens into a failed
        // check and not an endless loop.
        for (int i = 0; i < 600 && !dynamic_cast<Screen_PerformanceTest*>(ScreenManager::peekTop()); ++i) {
            ScreenManager::update(0.0f);
        }
        auto* test = dynamic_cast<Screen_PerformanceTest*>(ScreenManager::peekTop());
        // A function that returns a value can't use the ASSERT macros, so a null result goes back
        // to the caller, which has to assert on it before use.
        EXPECT_NE(test, nullptr);
        EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME), game);
        return test;
    }
    // Steps the stack with dt until the test is finished or the frames run out.
    static int run(Screen_PerformanceTest* test, std::function<float(int)> const& step, int most = 2000) {
        // Returns the number of steps made. A result equal to the limit can mean that the
        // calibration never finished, so isFinished() or the stored settings still have to be
        // checked.
        int frame = 0;
        for (; frame < most && !test->isFinished(); ++frame) {
            ScreenManager::update(step(frame));
        }
        return frame;
    }
    // Reads the stored row and not the copy in GameSettings, so both can be checked on their own.
    int setting(char const* name) {
        return readInt(std::string("SELECT Value FROM Settings WHERE Name = '") + name + "'");
    }
    static bool framebufferObjects() { return GraphicsGL::getExtensions().renderToTexture; }

    int mPlatformFlags = 0;
    int mGraphicsLevel = 0;
};

} // namespace

TEST_F(PerformanceTestScreenTest, SteadyRatesSettleInOnePass) {
    // At 60 frames per second the full rate is targeted (1), at 30 it is not (0). Both are fast
    // enough to keep the first quality.
    struct Row {
        float dt;
        int targetFramerate;
    };
    Row const rows[] = {{1.0f / 60.0f, 1}, {1.0f / 30.0f, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.dt);
        Screen_PerformanceTest* test = start();
        ASSERT_NE(test, nullptr);
        // With framebuffer objects the calibration begins at quality 4, otherwise at 1, the
        // lowest.
        int const quality = framebufferObjects() ? 4 : 1;
        EXPECT_EQ(test->getQualityLevel(), quality);
        EXPECT_EQ(PlatformManager::getInstancePtr()->mGraphicsLevel, quality == 4 ? 512 : 64);
        TestSupport::LogCapture log;
        int const frames = run(test, [&row](int) { return row.dt; });
        // A second of settling and one pass of four seconds.
        EXPECT_NEAR(frames * row.dt, 5.0f, 2.5f * row.dt);
        EXPECT_EQ(test->getQualityLevel(), quality);
        EXPECT_EQ(setting("Graphics"), quality);
        EXPECT_EQ(setting("TargetFramerate"), row.targetFramerate);
        EXPECT_EQ(GameSettings::TargetFramerate, row.targetFramerate);
        EXPECT_TRUE(test->hasNavigated());
        bool told = false;
        for (std::string const& line : log.lines) {
            told = told || line.find("the main menu opens instead") != std::string::npos;
        }
        EXPECT_FALSE(told) << "the factory builds the hub";
        flush();
        EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB});
        // The stack check compares names only; the cast shows that the object behind the name is a
        // Screen_Hub.
        EXPECT_NE(dynamic_cast<Tumbel::Screen_Hub*>(ScreenManager::peekTop()), nullptr) << "the real hub";
    }
}

TEST_F(PerformanceTestScreenTest, TwentyFiveExactlyIsTooSlowAndTheHubOpensOnceBuilt) {
    mRecorder.recorded.insert(Tumbel::SCREEN_HUB);
    Screen_PerformanceTest* test = start();
    ASSERT_NE(test, nullptr);
    if (!framebufferObjects()) {
        GTEST_SKIP() << "one pass only without framebuffer objects";
    }
    // Settling: 16 steps of 1/16 s. Then two hitches of 0.5 s, which the two dropped steps
    // take away, and 75 steps in exactly 3 s: 75 / 3 = 25 frames per second.
    std::vector<float> steps(16, 1.0f / 16.0f);
    steps.push_back(0.5f);
    steps.push_back(0.5f);
    for (int second = 0; second < 3; ++second) {
        for (int i = 0; i < 25; ++i) {
            // 18 steps of 1/32 s and 7 of 1/16 s make 0.5625 + 0.4375 = 1 s, so 25 steps fill each
            // second without being equally long.
            steps.push_back(i < 18 ? 1.0f / 32.0f : 1.0f / 16.0f);
        }
    }
    for (float dt : steps) {
        ScreenManager::update(dt);
    }
    // Exactly 25 fails the pass: the quality drops from 4 to 2 and the frame count starts again at
    // zero.
    EXPECT_FALSE(test->isFinished());
    EXPECT_EQ(test->getQualityLevel(), 2);
    EXPECT_EQ(test->getFrameCount(), 0);
    // The second pass at 1/60 s is taken, and the hub opens over nothing else.
    run(test, [](int) { return 1.0f / 60.0f; });
    EXPECT_EQ(setting("Graphics"), 2);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB});
}

TEST_F(PerformanceTestScreenTest, TooSlowForEveryQualityAsksForALowerResolution) {
    Screen_PerformanceTest* test = start();
    ASSERT_NE(test, nullptr);
    if (!framebufferObjects()) {
        GTEST_SKIP() << "one pass only without framebuffer objects";
    }
    // Set up before the first step, so that the request for a lower resolution can't be missed.
    MenuTest::SentMessages sent;
    std::vector<int> qualities;
    std::vector<int> levels;
    std::vector<std::string> messages;
    int frames = 0;
    while (!test->isFinished() && frames < 2000) {
        int const before = test->getQualityLevel();
        ScreenManager::update(1.0f / 20.0f);
        ++frames;
        // Notes the state after the first step and after each change of quality. The failure at
        // quality 1 ends the calibration without another change, so three entries are expected.
        if (qualities.empty() || test->getQualityLevel() != before) {
            qualities.push_back(test->getQualityLevel());
            levels.push_back(PlatformManager::getInstancePtr()->mGraphicsLevel);
            messages.push_back(static_cast<Widget_Label*>(test->getWidgetManager()->getWidget(1))->getText());
        }
    }
    EXPECT_EQ(qualities, (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(levels, (std::vector<int>{512, 128, 64}));
    EXPECT_EQ(messages, (std::vector<std::string>{"", TextManager::getString("FRAMERATE_CHECK_1"),
                                                  TextManager::getString("FRAMERATE_CHECK_2")}));
    PlatformManager* platform = PlatformManager::getInstancePtr();
    // The flags must be just the three platform codes and the last graphics level, 64. A level
    // left over from an earlier pass would break the equality unless one of the codes holds it
    // too.
    EXPECT_EQ(platform->mPlatformFlags,
              platform->mPlatformCode | platform->mDeviceType | platform->mFurtherCode | 64);
    // Quality 1 was too slow as well, so 0 is stored, below each of the qualities tried.
    EXPECT_EQ(setting("Graphics"), 0);
    EXPECT_EQ(setting("TargetFramerate"), -5) << "left as it was";
    ASSERT_EQ(sent.count(MID_SetResolutionPercent), 1);
    EXPECT_EQ(ScreenManager::getScreenAt(0)->getName(), unsigned(Tumbel::SCREEN_GAME)) << "until the commit";
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB});
}

TEST_F(PerformanceTestScreenTest, AStartDelayHitchIsOneOfTheDroppedSteps) {
    Screen_PerformanceTest* test = start();
    ASSERT_NE(test, nullptr);
    // 1/32 s steps with one hitch of half a second while settling: the window loses the
    // hitch and one 1/32 step, 126 / 3.46875 > 35, so the full rate is targeted.
    run(test, [](int frame) { return frame == 5 ? 0.5f : 1.0f / 32.0f; });
    EXPECT_FLOAT_EQ(test->getLongestFrame(), 0.5f);
    EXPECT_FLOAT_EQ(test->getSecondLongestFrame(), 1.0f / 32.0f);
    EXPECT_EQ(setting("TargetFramerate"), 1);
}

TEST_F(PerformanceTestScreenTest, PausesUnderAnotherScreenAndTheBackKeyOnlySetsTheFlag) {
    Screen_PerformanceTest* test = start();
    ASSERT_NE(test, nullptr);
    frames(30);
    float const elapsed = test->getElapsed();
    int const count = test->getFrameCount();
    // Pressed in the middle of the run, so the checks further down also show that the key neither
    // closes the calibration nor ends it.
    test->backKeyPressed();
    ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
    // A push or pop is only queued, so it has to be committed before the next steps count as
    // paused or resumed.
    ScreenManager::commitScreenChanges();
    frames(40);
    EXPECT_FLOAT_EQ(test->getElapsed(), elapsed);
    EXPECT_EQ(test->getFrameCount(), count);
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    frames(2);
    // Exactly two more: the 40 steps spent under the other screen are not made up for.
    EXPECT_EQ(test->getFrameCount(), count + 2);
    EXPECT_EQ(ScreenManager::peekTop(), test);
    run(test, [](int) { return 1.0f / 60.0f; });
    EXPECT_TRUE(test->isFinished());
}
