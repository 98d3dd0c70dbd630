// The frame loop and the game class on the headless GL context: the step each frame takes
// on an injected clock, the frame pacing, the loading-overlay mode, the end of the loop on
// a terminate message, and the game's update, draw, database version and render targets.
#include "port/FrameLoop.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/s3eDevice.h"
#include "platform/tvkit/TvkitTesting.h"
#include "port/PortMain.h"
#include "port/TumbelGame_OSKA.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using Tumbel::GameSettings;
using Vostrel::ScreenManager;

namespace {

// Two different ids let the loader of the game screen and the loader of the overlay exist side by
// side.
unsigned int const kScreen = 9101;
unsigned int const kOverlay = 9102;

// A stream prints six significant digits by default, so 1/28 becomes "update 0.0357143". Steps are
// thus compared as rounded text, not bit by bit.
std::string stepText(float step) {
    std::ostringstream text;
    text << "update " << step;
    return text.str();
}

// ---- pacing (no GL) ---------------------------------------------------------------------

TEST(FramePacerTest, EarlyFramesArePaddedToSixtyPerSecondWithoutDrift) {
    PortTest::FakeClock clock;
    Port::FramePacer pacer;
    pacer.start(clock);
    for (int frame = 0; frame < 600; ++frame) {
        clock.advanceMilliseconds(5);
        pacer.afterSwap(clock);
    }
    // The test itself advances only 600 * 5 ms = 3 s; the other 7 s come from the pacer's sleeps.
    // Sleeps cut to whole milliseconds would lose 0.667 ms a frame, 400 ms in all, far beyond the
    // tolerance of one frame.
    EXPECT_NEAR(static_cast<double>(clock.microseconds), 10e6, 1e6 / 60);
    ASSERT_EQ(clock.sleeps.size(), 600u);
    for (int64_t sleep : clock.sleeps) {
        // One frame is 16667 microseconds and 5000 are already used, which leaves 11667. The
        // tolerance of 2 allows for rounding to whole microseconds.
        EXPECT_NEAR(static_cast<double>(sleep), 11667, 2);
    }
}

TEST(FramePacerTest, LateFramesAreLeftAndStartTheCountAgain) {
    PortTest::FakeClock clock;
    Port::FramePacer pacer;
    pacer.start(clock);
    for (int frame = 0; frame < 10; ++frame) {
        clock.advanceMilliseconds(25);
        pacer.afterSwap(clock);
    }
    // A frame of 25 ms is already longer than 16.667 ms, so there is nothing to wait for. After
    // ten of them the clock is at 250 ms where an unbroken schedule would be at 167 ms; a pacer
    // that kept to that schedule would not sleep after the next early frame either.
    EXPECT_TRUE(clock.sleeps.empty());
    // The next early frame is padded to 1/60 s after the late one, not to an old deadline.
    clock.advanceMilliseconds(5);
    pacer.afterSwap(clock);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_NEAR(static_cast<double>(clock.sleeps[0]), 11667, 2);
}

// ---- the loop on the GL context ---------------------------------------------------------

class FrameLoopTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Without a GL context the setup stops here and leaves screen and loader null.
        if (!gl) {
            return;
        }
        PortTest::prepareGameFrames();
        // Fixed starting values for the smoothed frame time, which the first test below recomputes
        // frame by frame.
        GameSettings::weightRatio = 0.4f;
        GameSettings::frameTime = 0.016f;
        // The loader has to exist before the push, since it makes the screen for this id. The raw
        // pointer is kept so that a test can reach the screen and set its onUpdate.
        loader.reset(new PortTest::OneScreenLoader(kScreen, [this]() {
            screen = new PortTest::StepRecordingScreen(kScreen, log);
            return screen;
        }));
        ScreenManager::pushScreen(kScreen);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // Drops whatever the setup itself logged, so each test starts with an empty log.
        log.clear();
    }
    void TearDown() override {
        // The screens go first, while the loader that made them and the log they write to still
        // exist.
        PortTest::clearScreens();
        loader.reset();
        // These globals are shared by the process. The tests that run the whole loop or play a
        // video change them, and a leftover stop or video flag would alter the next test.
        _gEglDisplay = EGL_NO_DISPLAY;
        _gEglSurface = EGL_NO_SURFACE;
        _gIsRunning = 1;
        iDeviceExit = 0;
        bVideoStatus = false;
    }

    PortTest::FakeClock clock;
    // Declared after the clock it refers to. Members are destroyed in reverse order, so the
    // override ends before the clock is gone.
    PortTest::ScopedClock useClock{clock};
    tvkit::testing::FakePlatform platform;
    std::vector<std::string> log;
    PortTest::StepRecordingScreen* screen = nullptr;
    std::unique_ptr<PortTest::OneScreenLoader> loader;
};

TEST_F(FrameLoopTest, EachFrameStepsBetweenOneSixtiethAndOneTwentyEighthOfASecond) {
    struct Frame {
        int64_t advanceMs;
        float step;
    };
    float const longest = 1.0f / 28.0f, shortest = 1.0f / 60.0f;
    // The first frame has no previous reading: it steps 1/28 s whatever the clock says.
    Frame const frames[] = {{0, longest}, {5, shortest},  {100, longest},
                            {20, 0.02f},  {16, shortest}, {30, 0.03f}};
    float expectedFrameTime = 0.016f;
    for (Frame const& frame : frames) {
        clock.advanceMilliseconds(frame.advanceMs);
        log.clear();
        run_kpz();
        EXPECT_EQ(log, (std::vector<std::string>{stepText(frame.step), "draw"})) << frame.advanceMs;
        EXPECT_FLOAT_EQ(Port::frameLoopState().secondsSinceLastUpdate, frame.step);
        // The old value weighs 0.4, the weightRatio from SetUp, and the limited step 0.6. The
        // first frame gives 0.4 * 0.016 + 0.6 * 0.0357143, about 0.02783.
        expectedFrameTime = static_cast<float>(0.4 * expectedFrameTime + frame.step * 0.6);
        EXPECT_FLOAT_EQ(GameSettings::frameTime, expectedFrameTime);
    }

    // The millisecond clock wraps at 32 bits; a step across the wrap is still its difference.
    clock.wallMs = 0xFFFFFFF0ull;
    // This frame only records the reading before the wrap. In 32 bits the next reading is 4, and 4
    // minus 0xFFFFFFF0 is 0x14, or 20 ms, hence the step of 0.02.
    run_kpz();
    clock.wallMs = 0x100000004ull;
    log.clear();
    run_kpz();
    EXPECT_EQ(log.front(), stepText(0.02f));
}

TEST_F(FrameLoopTest, WhileAVideoPlaysTheScreensUpdateButNotTheSoundAndTheClearIsTransparent) {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    sound->setSoundVolume(0.0f); // a sound update now pauses the playing effect channels
    for (bool video : {true, false}) {
        bVideoStatus = video;
        // Set again in each pass, because a sound update pauses only channels that are playing.
        Vostrel::_setChannelStatus(1, Vostrel::ChannelState_Playing);
        platform.clearCalls();
        log.clear();
        run_kpz();
        EXPECT_EQ(log.size(), 2u);
        std::vector<std::string> const calls = platform.callLog();
        // The pause call is the visible trace of a sound update: it must be missing while the
        // video plays and present afterwards. The log has two entries either way, so the screens
        // run in both passes.
        bool const paused = std::find(calls.begin(), calls.end(), "TVKIT_MEDIA_Pause(1)") != calls.end();
        EXPECT_EQ(paused, !video);
        EXPECT_EQ(gl->pixel(640, 360),
                  video ? TestSupport::rgba(0, 0, 0, 0) : TestSupport::rgba(0, 0, 0, 255));
    }
    // The sound manager and the channel table outlive the test, so the volume and the channel are
    // put back.
    sound->setSoundVolume(1.0f);
    Vostrel::_setChannelStatus(1, Vostrel::ChannelState_Free);
}

TEST_F(FrameLoopTest, TheGameLimitsItsStepToOneFifteenthOfASecond) {
    // The game is called directly here, past the limits of the loop. It has only an upper limit of
    // its own: 0.2 becomes 1/15, while 0.01 passes although the loop would raise it to 1/60.
    tumbel->update(0.2f);
    tumbel->update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{stepText(0.06666667f), stepText(0.01f)}));
}

TEST_F(FrameLoopTest, WhileTheLoaderThreadRunsOnlyTheOverlayRunsAndRenderTargetsAreMade) {
    std::vector<std::string> overlayLog;
    PortTest::OneScreenLoader overlays(
        kOverlay, [&]() { return new PortTest::StepRecordingScreen(kOverlay, overlayLog); });
    ScreenManager::initLoadingOverlay(kOverlay);
    overlayLog.clear();
    GameSettings::RockRTTCreate = true;
    GameSettings::ResultsRTTCreate = true;
    // Emptied first, so that a target found later must have been made by the frames below.
    GameSettings::rockRTT = Vostrel::SharedPtr<Vostrel::Texture>();
    GameSettings::resultsRTT = Vostrel::SharedPtr<Vostrel::Texture>();

    // The flag is set by hand and no thread is started; the flag alone switches the loop to
    // overlay mode.
    ScreenManager::mLoadingThreadIsRunning = true;
    run_kpz();
    run_kpz();
    ScreenManager::mLoadingThreadIsRunning = false;
    EXPECT_TRUE(log.empty());
    // Two frames with an update and a draw each make four entries, while the log of the game
    // screen stays empty.
    EXPECT_EQ(overlayLog.size(), 4u);
    EXPECT_EQ(overlayLog[0], stepText(1.0f / 28.0f));
    EXPECT_EQ(overlayLog[1], "draw");

    ASSERT_TRUE(GameSettings::rockRTT);
    ASSERT_TRUE(GameSettings::resultsRTT);
    auto rock = Vostrel::static_pointer_cast<Vostrel::RenderTexture2D>(GameSettings::rockRTT);
    EXPECT_EQ(rock->getWidth(), 1024u);
    EXPECT_EQ(rock->getHeight(), 1024u);
    EXPECT_EQ(rock->getGLType(), static_cast<GLenum>(GL_UNSIGNED_SHORT_4_4_4_4));
    EXPECT_EQ(rock->getSettings().mWrapU, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(GameSettings::resultsRTT->getContentSize(), Vostrel::Vector2(1280.0f, 720.0f));
    // Made one after the other, the rock target first.
    EXPECT_LT(rock->getTextureName(), GameSettings::resultsRTT->getTextureName());
    // Making a target clears its request, so later frames do not make it again.
    EXPECT_FALSE(GameSettings::RockRTTCreate);
    EXPECT_FALSE(GameSettings::ResultsRTTCreate);

    // Back in game mode the overlay goes, once: an overlay made afterwards stays.
    overlayLog.clear();
    run_kpz();
    // A lone "exit" means that the overlay is neither updated nor drawn in the frame that removes
    // it. The game screen runs in that same frame, hence its two entries.
    EXPECT_EQ(overlayLog, (std::vector<std::string>{"exit"}));
    EXPECT_EQ(log.size(), 2u);
    ScreenManager::initLoadingOverlay(kOverlay);
    overlayLog.clear();
    run_kpz();
    // The clock has not moved since the last frame, so the step of zero is raised to 1/60 s.
    EXPECT_EQ(overlayLog.front(), stepText(1.0f / 60.0f));
    // The request takes effect in the update that follows. The overlay has to go here because it
    // writes to overlayLog, which ends with this test.
    ScreenManager::requestDestroyLoadingOverlay();
    ScreenManager::update(0.0f);
    GameSettings::rockRTT = Vostrel::SharedPtr<Vostrel::Texture>();
    GameSettings::resultsRTT = Vostrel::SharedPtr<Vostrel::Texture>();
}

TEST_F(FrameLoopTest, RenderTargetsAreMadeOnlyWhenAskedFor) {
    GameSettings::RockRTTCreate = false;
    GameSettings::ResultsRTTCreate = false;
    GameSettings::rockRTT = Vostrel::SharedPtr<Vostrel::Texture>();
    tumbel->createRockRTT();
    tumbel->createResultsRTT();
    EXPECT_FALSE(GameSettings::rockRTT);
    EXPECT_FALSE(GameSettings::resultsRTT);
}

TEST_F(FrameLoopTest, ATerminateMessageEndsTheLoopAfterItsFrameWithTwoBlackFrames) {
    // Both tests that call runFrames first point the loop's globals at the display and surface of
    // the test context.
    _gEglDisplay = gl->display();
    _gEglSurface = gl->surface();
    _gIsRunning = 1;
    int updates = 0;
    screen->onUpdate = [&]() {
        if (++updates == 3) {
            // Cleared just before the message, so the call log compared below holds only what the
            // shutdown does.
            platform.clearCalls();
            MsgEventHandler(TVKIT_MSG_TERMINATE, 0, nullptr, 0);
        }
    };
    // The counter is not reset for each test, so only the difference counts.
    long const presented = Port::framesPresented();
    Port::runFrames();
    EXPECT_EQ(std::count(log.begin(), log.end(), "draw"), 3);
    EXPECT_EQ(updates, 3);
    // The frame that receives the message is still drawn and presented, which makes three, and the
    // two black ones follow. Only three sleeps are recorded, so the black frames are not paced.
    EXPECT_EQ(Port::framesPresented() - presented, 3 + 2);
    EXPECT_EQ(platform.callLog(),
              (std::vector<std::string>{"TVKIT_MEDIA_Stop(0)", "TVKIT_SYSTEM_SetCursorShape(0, 0, 0)"}));
    // Three paced frames on the injected clock, none of them waited for.
    EXPECT_EQ(clock.sleeps.size(), 3u);
    EXPECT_EQ(gl->pixel(10, 10), TestSupport::rgba(0, 0, 0, 255));
}

TEST_F(FrameLoopTest, AStopRequestedBeforeTheFirstFrameIsHonoured) {
    _gEglDisplay = gl->display();
    _gEglSurface = gl->surface();
    // The stop comes before runFrames, which must therefore not set the running flag again on
    // entry. No screen is updated, yet the two closing frames are still presented.
    OpenGLES_Stop();
    long const presented = Port::framesPresented();
    Port::runFrames();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Port::framesPresented() - presented, 2);
}

// ---- the game's database version --------------------------------------------------------

class GameDatabaseVersionTest : public ::testing::Test {
protected:
    // SQLite accepts an empty file as a new database, so the file is made first and then opened.
    // An ASSERT in this helper leaves only the helper, not the test that called it. The database
    // is closed at the end because the manager holds a single open one.
    static void makeDatabase(std::string const& path, char const* sql) {
        TestSupport::writeFile(path, "");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(path));
        ASSERT_TRUE(
            Vostrel::DatabaseManager::queryDatabase("CREATE TABLE Settings (Name TEXT, Value INTEGER)"));
        if (sql) {
            ASSERT_TRUE(Vostrel::DatabaseManager::queryDatabase(sql));
        }
        Vostrel::DatabaseManager::closeDatabase();
    }
    TestSupport::ScratchFolder folder{"tumbel_version"};
};

TEST_F(GameDatabaseVersionTest, TheVersionIsReadBesideTheOpenDatabase) {
    Tumbel::TumbelGame_OSKA::installAsGameClass();
    Tumbel::TumbelGame* game = Tumbel::TumbelGame::getInstance();
    makeDatabase("game.db", "INSERT INTO Settings VALUES ('DatabaseVersion', 4)");
    makeDatabase("seven.db", "INSERT INTO Settings VALUES ('DatabaseVersion', 7)");
    makeDatabase("norow.db", "INSERT INTO Settings VALUES ('Other', 7)");
    TestSupport::writeFile("broken.db", "this is not a database at all, just some text");

    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
    // Kept to show that reading the version of any file, even of game.db itself, leaves the open
    // connection in place.
    sqlite3* const live = Vostrel::DatabaseManager::Database;
    struct Case {
        char const* path;
        int version;
    };
    // -1 stands for no version row, no such file and a file that is not a database alike.
    for (Case const& c : {Case{"seven.db", 7}, Case{"norow.db", -1}, Case{"missing.db", -1},
                          Case{"broken.db", -1}, Case{"game.db", 4}}) {
        EXPECT_EQ(game->getDatabaseVersion(Vostrel::DatabaseManager::kDatabaseKey, c.path), c.version)
            << c.path;
        EXPECT_EQ(Vostrel::DatabaseManager::Database, live) << c.path;
    }
    // Opening a missing path with SQLite can create an empty file, so asking for a version must
    // not leave one behind.
    EXPECT_FALSE(Vostrel::FileHelper::fileExists("missing.db"));

    game->revertDatabaseVersion(Vostrel::DatabaseManager::kDatabaseKey, 3);
    // No path is passed to the revert, so it acts on the open game.db. Reading 3 in place of 4 by
    // file name shows that the change has reached the file.
    EXPECT_EQ(game->getDatabaseVersion(Vostrel::DatabaseManager::kDatabaseKey, "game.db"), 3);
    Vostrel::DatabaseManager::closeDatabase();
}

} // namespace
