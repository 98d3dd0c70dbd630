// The remote through the real stack on the fake platform: the port's callbacks are
// registered with the platform, the platform calls them, and only the frame loop's drain
// hands what they queued to the screen stack and its top screen.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/settings/s3eDevice.h"
#include "platform/tvkit/TvkitTesting.h"
#include "port/FrameLoop.h"
#include "port/PlatformEvents.h"
#include "port/PortMain.h"
#include "port/RemoteInput.h"
#include "port/TumbelGame_OSKA.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <sstream>
#include <thread>

using Vostrel::ScreenManager;
using Vostrel::Vector2;

namespace {

// The loader answers to this id, the fixture pushes it and InputScreen reports it to its base; the
// three must agree.
unsigned int const kScreen = 9201;

// Set by the tests around each drain: input must reach the screens only inside one.
std::atomic<bool> gInDrain{false};

// Writes what reaches it as text, positions in whole pixels.
class InputScreen : public Vostrel::GameScreen {
public:
    // The log is held by reference and must outlive the screen; the fixture clears the screens in
    // TearDown, before its own members are destroyed.
    explicit InputScreen(std::vector<std::string>& log) : GameScreen(kScreen), mLog(log) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
    // Counts layer 0 alone, so a frame drawn in several layers still adds one.
    void draw(int layer) override { draws += layer == 0; }
    void touchDown(int finger, Vector2 position) override { add("down " + text(finger, position)); }
    void touchMoved(int finger, Vector2 position, Vector2 previous) override {
        add("moved " + text(finger, position) + " from " + text(previous));
    }
    void touchUp(int finger, Vector2 position) override { add("up " + text(finger, position)); }
    void scrollWheelUp() override { add("wheel up"); }
    void scrollWheelDown() override { add("wheel down"); }
    void backKeyPressed() override { add("back"); }

    // Runs after updates has been raised, so the hook sees 1 during the first update.
    std::function<void()> onUpdate;
    int updates = 0;
    int draws = 0;
    // Lines other than "back" that arrived while gInDrain was false; the tests expect 0.
    int outsideDrain = 0;

private:
    static std::string text(Vector2 position) {
        // Rounding keeps small float errors in a position from changing the text the tests
        // compare.
        std::ostringstream out;
        out << "(" << std::lround(position.x) << ", " << std::lround(position.y) << ")";
        return out.str();
    }
    static std::string text(int finger, Vector2 position) { return std::to_string(finger) + " " + text(position); }
    void add(std::string const& line) {
        // The back key is handed over by the stack's update, which is no drain.
        outsideDrain += !gInDrain && line != "back";
        mLog.push_back(line);
    }

    std::vector<std::string>& mLog;
};

// Puts one InputScreen on the stack and feeds it through the fake platform. The port's state lives
// in globals, so SetUp clears what an earlier test may have left and TearDown puts back what the
// exit tests change.
class RemoteInputTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip or failure in the base SetUp returns from that function alone, so the missing
        // context has to be tested again here.
        if (!gl) {
            return;
        }
        PortTest::prepareGameFrames();
        // A queued event or a finger still held from an earlier test would show up as input in
        // this one.
        Port::platformEvents().clear();
        Port::g_Touches[0] = Port::FingerState();
        // The callbacks the port registers at start-up.
        TVKIT_SYSTEM_CALLBACKS_T const callbacks = {&MsgEventHandler, &KeyEventCallback, &MouseEventCallback};
        ASSERT_EQ(TVKIT_SYSTEM_Initialize(0, nullptr, &callbacks), 0);
        // The fixture keeps a plain pointer to read the screen's counters and does not delete it.
        loader.reset(new PortTest::OneScreenLoader(kScreen, [this]() {
            screen = new InputScreen(log);
            return screen;
        }));
        ScreenManager::pushScreen(kScreen);
        ScreenManager::commitScreenChanges();
        // This update settles the pushed screen before the test starts. Its count is reset below,
        // so that a test's first frame is update 1, and the call log is emptied because tests
        // compare it whole.
        ScreenManager::update(0.0f);
        screen->updates = 0;
        platform.clearCalls();
    }
    void TearDown() override {
        // The screens go first, while the loader that made them and the log they write to still
        // exist.
        PortTest::clearScreens();
        loader.reset();
        Port::platformEvents().clear();
        _gEglDisplay = EGL_NO_DISPLAY;
        _gEglSurface = EGL_NO_SURFACE;
        // The exit tests leave the loop stopped and a quit requested; without this reset the next
        // test in the same process would start in that state.
        _gIsRunning = 1;
        iDeviceExit = 0;
        g_AppVolume = 0;
    }

    void drain() {
        // InputScreen::add reads this flag, so it must enclose the drain and nothing more.
        gInDrain = true;
        Port::drainPlatformEvents();
        gInDrain = false;
    }
    std::vector<std::string> take() {
        std::vector<std::string> taken;
        // Swapping empties the log, so the next comparison sees just the lines that came after
        // this one.
        taken.swap(log);
        return taken;
    }

    PortTest::FakeClock clock;
    // Declared after clock because it refers to it: members are built in this order and destroyed
    // in reverse.
    PortTest::ScopedClock useClock{clock};
    tvkit::testing::FakePlatform platform;
    std::vector<std::string> log;
    InputScreen* screen = nullptr;
    std::unique_ptr<PortTest::OneScreenLoader> loader;
};

// The steps share one finger and build on each other: "moved held" starts at the (640, 360) where
// "OK pressed" left it. Reordering them changes the expected lines.
TEST_F(RemoteInputTest, PointerKeysAndWheelReachTheTopScreenOnlyThroughTheDrain) {
    using Lines = std::vector<std::string>;
    tvkit::testing::FakePlatform& p = platform;
    // The expected lines are what one drain and one update deliver for everything that input
    // queued.
    struct Step {
        char const* what;
        std::function<void()> input;
        Lines expected;
    };
    Step const steps[] = {
        {"OK pressed", [&] { p.pointer(640, 360, TVKIT_KEY_OK, TVKIT_KEY_COND_PRESSED); }, {"down 0 (640, 360)"}},
        {"moved held", [&] { p.pointer(660, 360, TVKIT_KEY_OK, TVKIT_KEY_COND_MOVED); },
         {"moved 0 (660, 360) from (640, 360)"}},
        {"moves in a row merge",
         [&] {
             p.pointer(670, 360, TVKIT_KEY_OK, TVKIT_KEY_COND_MOVED);
             // The bare condition 6 is expected to count as a move too. Both moves become one line
             // that ends at the later (680, 365) and starts at (660, 360), the last position
             // handed on; (670, 360) is not seen.
             p.pointer(680, 365, TVKIT_KEY_OK, 6);
         },
         {"moved 0 (680, 365) from (660, 360)"}},
        {"released", [&] { p.pointer(680, 365, TVKIT_KEY_OK, TVKIT_KEY_COND_RELEASED); }, {"up 0 (680, 365)"}},
        {"moved with nothing held", [&] { p.pointer(700, 400, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_MOVED); }, {}},
        {"left button",
         [&] {
             // Three events wait for the same drain and stay three lines: a press or a release is
             // not merged with the move beside it.
             p.pointer(10, 20, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_PRESSED);
             p.pointer(30, 20, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_MOVED);
             p.pointer(1279, 719, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_RELEASED);
         },
         {"down 0 (10, 20)", "moved 0 (30, 20) from (10, 20)", "up 0 (1279, 719)"}},
        {"wheel 3", [&] { p.wheel(5, 5, 3); }, {"wheel up"}},
        {"wheel -1", [&] { p.wheel(5, 5, -1); }, {"wheel down"}},
        {"wheel 0", [&] { p.wheel(5, 5, 0); }, {}},
        {"back key pressed and released",
         [&] {
             // The press and release together give a single "back".
             p.key(TVKIT_KEY_BACK, TVKIT_KEY_COND_PRESSED);
             p.key(TVKIT_KEY_BACK, TVKIT_KEY_COND_RELEASED);
         },
         {"back"}},
        {"back on the pointer device", [&] { p.pointer(0, 0, TVKIT_KEY_BACK, TVKIT_KEY_COND_PRESSED); }, {"back"}},
        {"keys that mean nothing",
         [&] {
             // OK sent as a key rather than through the pointer gives no touch. Releasing EXIT
             // must not stop the loop either, which the check of _gIsRunning after the steps
             // confirms.
             p.key(TVKIT_KEY_OK, TVKIT_KEY_COND_PRESSED);
             p.key(TVKIT_KEY_EXIT, TVKIT_KEY_COND_RELEASED);
             p.pointer(0, 0, 999, TVKIT_KEY_COND_PRESSED);
         },
         {}},
    };
    for (Step const& step : steps) {
        step.input();
        EXPECT_TRUE(log.empty()) << step.what << ": input before the drain";
        drain();
        ScreenManager::update(0.0f); // hands over the back key
        EXPECT_EQ(take(), step.expected) << step.what;
    }
    EXPECT_EQ(screen->outsideDrain, 0);
    EXPECT_EQ(_gIsRunning.load(), 1);
    EXPECT_TRUE(platform.callLog().empty());
    // Both callbacks answer 1.
    EXPECT_EQ(platform.key(TVKIT_KEY_BACK, TVKIT_KEY_COND_RELEASED), 1);
    // Whatever these last two calls queue is not drained here; TearDown empties the queue.
    EXPECT_EQ(platform.pointer(1, 1, TVKIT_KEY_OK, TVKIT_KEY_COND_MOVED), 1);
}

TEST_F(RemoteInputTest, TheBackKeyIsDroppedWhileATransitionRuns) {
    ScreenManager::commitScreenChanges(1u, 10.0f); // a fade of ten seconds
    ASSERT_TRUE(ScreenManager::isTransitioning());
    platform.key(TVKIT_KEY_BACK, TVKIT_KEY_COND_PRESSED);
    drain();
    // A tenth of a second leaves the ten-second fade running, so the key meets the stack in
    // mid-transition.
    ScreenManager::update(0.1f);
    EXPECT_TRUE(take().empty());
    // Ten updates of 5 seconds are far more than the fade needs; the limit makes a stuck
    // transition fail the check below instead of hanging the test.
    for (int i = 0; i < 10 && ScreenManager::isTransitioning(); ++i) {
        ScreenManager::update(5.0f);
    }
    EXPECT_FALSE(ScreenManager::isTransitioning());
}

TEST_F(RemoteInputTest, TheExitKeyEndsTheLoopAfterItsFrameAndPutsTheVolumeBackFirst) {
    _gEglDisplay = gl->display();
    _gEglSurface = gl->surface();
    g_AppVolume = 20;
    platform.setVolume(TVKIT_VOLUME_TYPE_TV, 38);
    // The key arrives from inside the second update, in the middle of a frame. That frame must
    // still be drawn, hence two updates and two draws.
    screen->onUpdate = [&] {
        if (screen->updates == 2) {
            platform.key(TVKIT_KEY_EXIT, TVKIT_KEY_COND_PRESSED);
        }
    };
    // The counter runs on across tests, so the difference is compared. It grows by 4 while the
    // screen is drawn twice.
    long const presented = Port::framesPresented();
    Port::runFrames();
    EXPECT_EQ(screen->updates, 2);
    EXPECT_EQ(screen->draws, 2);
    EXPECT_EQ(Port::framesPresented() - presented, 2 + 2);
    // With the exit key the volume is read and set from 38 to the stored 20 before the media
    // stops.
    EXPECT_EQ(platform.callLog(), (std::vector<std::string>{"TVKIT_SYSTEM_GetVolume(2)",
                                                             "TVKIT_SYSTEM_SetVolume(0, 2, 0, 20)",
                                                             "TVKIT_MEDIA_Stop(0)"}));
    EXPECT_EQ(platform.volume(TVKIT_VOLUME_TYPE_TV), 20);
    // The stored volume is back to 0 once it has been used.
    EXPECT_EQ(g_AppVolume.load(), 0);
    EXPECT_TRUE(s3eDeviceCheckQuitRequest());
}

TEST_F(RemoteInputTest, TheMenuKeyExitsOnPressAndReleaseAndPutsTheVolumeBackOnce) {
    g_AppVolume = 20;
    // Starting from 57 the expected call sets 30, not the stored 20, unlike the drop from 38 to 20
    // in the exit key test.
    platform.setVolume(TVKIT_VOLUME_TYPE_TV, 57);
    platform.pointer(100, 100, TVKIT_KEY_MENU, TVKIT_KEY_COND_PRESSED);
    platform.pointer(100, 100, TVKIT_KEY_MENU, TVKIT_KEY_COND_RELEASED);
    // Both events are still waiting in the queue: the key takes effect in the drain, not in the
    // callback.
    EXPECT_EQ(_gIsRunning.load(), 1);
    drain();
    EXPECT_EQ(_gIsRunning.load(), 0);
    EXPECT_TRUE(s3eDeviceCheckQuitRequest());
    // The pointer's order: the music channel stops before the volume is put back.
    EXPECT_EQ(platform.callLog(),
              (std::vector<std::string>{"TVKIT_MEDIA_Stop(0)", "TVKIT_SYSTEM_GetVolume(2)",
                                        "TVKIT_SYSTEM_SetVolume(0, 2, 0, 30)", "TVKIT_MEDIA_Stop(0)"}));
    // The menu key is used up by the port and gives the screen no touch.
    EXPECT_TRUE(take().empty());
}

TEST_F(RemoteInputTest, ABurstFromAnotherThreadArrivesInOrderOnlyInsideTheDrain) {
    int const kTouches = 400;
    std::atomic<bool> done{false};
    std::thread remote([&] {
        for (int i = 0; i < kTouches; ++i) {
            // The remainders keep positions on a 1280 by 720 screen: touch 399 has x 399 and y
            // 2793 % 720 = 633.
            int const x = i % 1280, y = (i * 7) % 720;
            platform.pointer(x, y, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_PRESSED);
            for (int step = 1; step <= 3; ++step) {
                platform.pointer(x, (y + step) % 720, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_MOVED);
            }
            platform.pointer(x, y, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_RELEASED);
            platform.wheel(x, y, i % 2 ? 1 : -1);
        }
        // Set after the last event is queued. The loop below reads it before the queue's size, so
        // an empty queue seen after it means nothing is still to come.
        done = true;
    });
    // Frames, as the loop runs them: the drain, then the game's frame.
    int frames = 0;
    while (!done || Port::platformEvents().size() > 0) {
        drain();
        run_kpz();
        ++frames;
    }
    remote.join();
    drain();

    // Moves are left out: how many of the three merge depends on where the drains fall between the
    // two threads. Presses, releases and wheel turns must match exactly.
    std::vector<std::string> expected;
    for (int i = 0; i < kTouches; ++i) {
        int const x = i % 1280, y = (i * 7) % 720;
        std::string const at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        expected.push_back("down 0 " + at);
        expected.push_back("up 0 " + at);
        expected.push_back(i % 2 ? "wheel up" : "wheel down");
    }
    std::vector<std::string> got;
    std::string lastPosition;
    for (std::string const& line : log) {
        if (line.rfind("moved", 0) == 0) {
            // Merged or not, a move starts where the finger was last handed on.
            EXPECT_EQ(line.substr(line.find(" from ") + 6), lastPosition) << line;
            // Cuts out the new position: "moved 0 " is 8 characters, so "moved 0 (5, 36) from (5,
            // 35)" gives "(5, 36)".
            lastPosition = line.substr(8, line.find(" from ") - 8);
            continue;
        }
        // A press or release also hands on a position, from which a following move must start;
        // wheel lines leave it alone.
        if (line.rfind("down", 0) == 0 || line.rfind("up", 0) == 0) {
            lastPosition = line.substr(line.find('('));
        }
        got.push_back(line);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(screen->outsideDrain, 0);
    EXPECT_GT(frames, 0);
}

} // namespace
