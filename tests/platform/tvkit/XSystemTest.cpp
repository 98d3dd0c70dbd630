// The system layer on a real X server (Xvfb in the test run): the window takes an EGL window
// surface and a GLES 1.1 context, screenshots show what was drawn, input from the X server
// reaches the callbacks, and the cursor record is checked. Skipped without a display.
#include "platform/tvkit/tvkit.h"
#include "tests/platform/tvkit/TestSounds.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestTimeFactor.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using TvkitTest::ScratchFolder;

namespace {

// The callbacks receive no pointer to the test, so they record into this one global object. Each
// appends under lock and then notifies changed, which lets waitFor sleep until a condition over
// the lists holds. The object outlives a single test, so the fixture's SetUp empties the lists.
struct InputRecorder {
    std::mutex lock;
    std::condition_variable changed;
    // An entry is "x,y key/condition", with " wheel n" added for a wheel event. The tests expect
    // condition 0 for a press, 1 for a release, 2 for a move with the button held and 3 for the
    // wheel.
    std::vector<std::string> pointer;
    std::vector<std::string> keys;
    std::vector<int> system;
} gInput;

int onSystem(TVKIT_MSG_TYPE_T type, unsigned int, unsigned char*, unsigned short) {
    std::lock_guard<std::mutex> guard(gInput.lock);
    gInput.system.push_back(type);
    gInput.changed.notify_all();
    return 0;
}

// Only some keys are expected here: BackSpace and Escape are recorded in keys, while F12 and
// Return are expected through onPointer with the pointer's position.
int onKey(unsigned int key, TVKIT_KEY_COND_T condition, TVKIT_ADDITIONAL_INPUT_INFO_T*) {
    std::lock_guard<std::mutex> guard(gInput.lock);
    gInput.keys.push_back(std::to_string(key) + "/" + std::to_string(condition));
    gInput.changed.notify_all();
    return 1;
}

// The text is put together before the lock is taken, so the lock covers only the append. info may
// be null; the wheel value is added only for a wheel event.
int onPointer(int x, int y, unsigned int key, TVKIT_KEY_COND_T condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    std::string text = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(key) + "/" +
                       std::to_string(condition);
    if (info && info->eventType == TVKIT_INPUT_EVENT_WHEEL)
        text += " wheel " + std::to_string(info->value);
    std::lock_guard<std::mutex> guard(gInput.lock);
    gInput.pointer.push_back(text);
    gInput.changed.notify_all();
    return 1;
}

// The predicate runs with gInput.lock held, so it reads the lists directly and must not lock
// again, as std::mutex is not recursive. At the timeout the predicate's last value is returned, so
// a false result also serves to show that nothing arrived during the wait.
template <typename Predicate> bool waitFor(Predicate predicate, int timeoutMs = 3000) {
    std::unique_lock<std::mutex> lock(gInput.lock);
    return gInput.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), predicate);
}

// A GLES 1.1 context on the window's surface, made as the port makes it: the default
// display, the first exact RGBA8888 configuration.
struct WindowContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;

    // On failure it returns false and leaves what was made so far in the members, where release()
    // finds it. A caller may therefore simply give up, and the destructor cleans up.
    bool make(TVKIT_DISPLAY_ID_T id) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return false;
        EGLint count = 0;
        // With a null array the call only reports how many configurations exist, so the vector has
        // room for as many as eglChooseConfig can return.
        eglGetConfigs(display, nullptr, 0, &count);
        std::vector<EGLConfig> configs(static_cast<size_t>(count));
        // EGL treats these sizes as minimums: asking for 4 bits also matches configurations with
        // more. The list can thus hold several formats, and the loop below has to pick the one
        // with exactly 8 bits in each channel.
        EGLint const attributes[] = {EGL_RED_SIZE,   4, EGL_GREEN_SIZE, 4,  EGL_BLUE_SIZE, 4,
                                     EGL_ALPHA_SIZE, 4, EGL_DEPTH_SIZE, 24, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, attributes, configs.data(), count, &found))
            return false;
        EGLConfig config = nullptr;
        for (EGLint i = 0; i < found && !config; ++i) {
            EGLint r, g, b, a;
            eglGetConfigAttrib(display, configs[size_t(i)], EGL_RED_SIZE, &r);
            eglGetConfigAttrib(display, configs[size_t(i)], EGL_GREEN_SIZE, &g);
            eglGetConfigAttrib(display, configs[size_t(i)], EGL_BLUE_SIZE, &b);
            eglGetConfigAttrib(display, configs[size_t(i)], EGL_ALPHA_SIZE, &a);
            if (r == 8 && g == 8 && b == 8 && a == 8)
                config = configs[size_t(i)];
        }
        if (!config)
            return false;
        // The display id is used as the native X window. Surface and context are both tried before
        // either is checked, and the return statement judges them together.
        surface = eglCreateWindowSurface(display, config, EGLNativeWindowType(id), nullptr);
        EGLint const contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
               eglMakeCurrent(display, surface, surface, context);
    }
    // The context is unbound first, since EGL puts off destroying a surface or context that is
    // still current. Resetting display makes a second call do nothing, which matters because tests
    // call this themselves and the destructor calls it again.
    void release() {
        if (display == EGL_NO_DISPLAY)
            return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        eglTerminate(display);
        display = EGL_NO_DISPLAY;
    }
    ~WindowContext() { release(); }
};

class XSystem : public ::testing::Test {
protected:
    // After a skip GoogleTest leaves out the test body but still runs TearDown, so Finalize is
    // expected to return 0 even when Initialize was not called.
    void SetUp() override {
        char const* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display (DISPLAY is not set); these tests run under xvfb-run";
        std::lock_guard<std::mutex> guard(gInput.lock);
        gInput.pointer.clear();
        gInput.keys.clear();
        gInput.system.clear();
    }
    void TearDown() override { EXPECT_EQ(0, TVKIT_SYSTEM_Finalize()); }

    // The program name goes in before any pointer is taken, because the insertion moves the
    // strings. The remaining arguments follow it as on a command line.
    int start(std::vector<std::string> args) {
        args.insert(args.begin(), "tvkit_test");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // Moving the vector hands over its buffer, so the string objects stay at their addresses
        // and the pointers in argv remain valid, for short strings too. Copying here would leave
        // them pointing into args, which ends with this call.
        mArgs = std::move(args);
        TVKIT_SYSTEM_CALLBACKS_T callbacks{&onSystem, &onKey, &onPointer};
        return TVKIT_SYSTEM_Initialize(int(argv.size()), argv.data(), &callbacks);
    }

    std::vector<std::string> mArgs;
};

} // namespace

// This uses no fixture, so it also runs where no display exists. DISPLAY is copied to a string
// before unsetenv, which may invalidate getenv's pointer, and is put back so that later tests in
// the same process still find the server.
TEST(XSystemNoDisplay, InitializeFailsWithoutADisplay) {
    char const* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    TVKIT_SYSTEM_CALLBACKS_T callbacks{&onSystem, &onKey, &onPointer};
    EXPECT_NE(0, TVKIT_SYSTEM_Initialize(0, nullptr, &callbacks));
    TVKIT_DISPLAY_ID_T id = 0;
    EXPECT_NE(0, TVKIT_SYSTEM_GetDisplayId(&id));
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(XSystem, WindowTakesAGlesSurfaceAndTheScreenshotShowsTheFrame) {
    // Screenshots every 500 ms; the test looks at the first one taken well after its first frame.
    ScratchFolder folder;
    // Taken before start(), so the measured time of the first frame includes the whole start-up.
    auto const started = std::chrono::steady_clock::now();
    std::vector<std::string> args;
    for (int ms = 500; ms <= 12000; ms += 500) {
        args.push_back("--tvkit-screenshot");
        args.push_back(std::to_string(ms) + ":" + folder.path() + "/frame" + std::to_string(ms) + ".png");
    }
    ASSERT_EQ(0, start(args));
    TVKIT_DISPLAY_ID_T id = 0;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetDisplayId(&id));
    ASSERT_EQ(0, TVKIT_SYSTEM_SetResolution(1280, 720));

    WindowContext gl;
    ASSERT_TRUE(gl.make(id));
    EGLDisplay display = gl.display;
    EGLSurface surface = gl.surface;

    // Draw frames, as a game does, until that screenshot has been written.
    auto drawFrame = [&] {
        glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        eglSwapBuffers(display, surface);
    };
    drawFrame();
    auto firstFrameMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // Picks the first multiple of 500 that lies more than 100 ms after the first frame. With 420
    // ms, 520 / 500 + 1 = 2 gives 1000, passing over the shot at 500 that would come only 80 ms
    // later; with 730 ms the result is also 1000.
    int const shotMs = int((firstFrameMs + 100) / 500 + 1) * 500;
    // The last shot asked for is at 12000, so a first frame later than 11899 ms has no picture to
    // check: 11900 would already give 12500.
    ASSERT_LE(shotMs, 12000) << "the first frame took " << firstFrameMs << " ms";
    std::string const shot = folder.path() + "/frame" + std::to_string(shotMs) + ".png";
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool read = false;
    auto const deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(20000 * TestSupport::timeFactor()));
    // Drawing goes on while waiting, and a failed read is simply tried again after the next frame
    // until the deadline, which is stretched by the time factor.
    while (!read && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16)); // frame pacing, as in a game
        drawFrame();
        read = TestSupport::readPNG(shot, width, height, rgb);
    }
    gl.release();

    ASSERT_TRUE(read) << "no screenshot at " << shot;
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // The centre and two opposite corners show that the frame fills the whole picture. The clear
    // colour 0.2, 0.6, 0.4 times 255 gives 51, 153, 102. With three bytes a pixel, the corner
    // 1279,719 starts at (719 * 1280 + 1279) * 3 = 2764797, the last pixel of 2764800 bytes.
    for (auto [x, y] : {std::pair{640, 360}, std::pair{0, 0}, std::pair{1279, 719}}) {
        uint8_t const* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        EXPECT_NEAR(p[0], 51, 2) << x << "," << y;
        EXPECT_NEAR(p[1], 153, 2) << x << "," << y;
        EXPECT_NEAR(p[2], 102, 2) << x << "," << y;
    }
}

TEST_F(XSystem, FrameScreenshotsShowTheirFrameAndScriptActionsWaitForTheirFrame) {
    // Each frame clears to its own colour. Frames 2 and 5 are saved; the BackSpace waits for
    // frame 3 (and an action after it for frame 3 too), whatever the clock says.
    ScratchFolder folder;
    std::string const script = "f3 key BackSpace\n0 key F12\n";
    std::string const input = folder.write("input.txt", std::vector<uint8_t>(script.begin(), script.end()));
    std::string const two = folder.path() + "/two.png";
    std::string const five = folder.path() + "/five.ppm"; // a raw picture, quick to write
    // The option is given once with its value as a separate argument and once joined by "=", and
    // frame 5 is named before frame 2, so neither the form nor the order may matter.
    ASSERT_EQ(0, start({"--tvkit-input-script", input, "--tvkit-screenshot-frame", "5:" + five,
                        "--tvkit-screenshot-frame=2:" + two}));
    TVKIT_DISPLAY_ID_T id = 0;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetDisplayId(&id));
    WindowContext gl;
    ASSERT_TRUE(gl.make(id));
    auto drawFrame = [&](int frame) {
        // Neighbouring frames differ by 25.5 in red and in blue, far more than the tolerance of 2,
        // so a picture taken one frame early or late fails.
        glClearColor(float(frame) * 0.1f, 0.5f, 1.0f - float(frame) * 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Reported before the swap, while the finished picture is still in the back buffer; after
        // eglSwapBuffers the buffer's content may be undefined.
        EXPECT_EQ(0, TVKIT_SYSTEM_FrameDrawn());
        eglSwapBuffers(gl.display, gl.surface);
    };
    for (int frame = 1; frame <= 2; ++frame)
        drawFrame(frame);
    // Two frames in, long after the clock allowed the F12: neither key yet.
    EXPECT_FALSE(waitFor([] { return !gInput.keys.empty() || !gInput.pointer.empty(); }, 300));
    drawFrame(3);
    // BackSpace arrives in keys and F12 in pointer, each as a press and a release, hence two
    // entries in both lists.
    ASSERT_TRUE(waitFor([] { return gInput.keys.size() >= 2 && gInput.pointer.size() >= 2; }));
    for (int frame = 4; frame <= 6; ++frame)
        drawFrame(frame);
    gl.release();
    {
        std::lock_guard<std::mutex> guard(gInput.lock);
        EXPECT_EQ(gInput.keys, (std::vector<std::string>{"412/0", "412/1"}));
    }
    for (auto const& [path, frame] : {std::pair{two, 2}, std::pair{five, 5}}) {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(TestSupport::readPNG(path, width, height, rgb)) << path;
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 720);
        for (auto [x, y] : {std::pair{640, 360}, std::pair{0, 0}, std::pair{1279, 719}}) {
            uint8_t const* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            // Frame 2 should give red 51 and blue 204; frame 5 gives 127.5 for both, which the
            // tolerance absorbs.
            EXPECT_NEAR(p[0], frame * 25.5, 2) << path;
            EXPECT_NEAR(p[2], 255 - frame * 25.5, 2) << path;
        }
    }
}

TEST_F(XSystem, ClickEscapeFocusCloseAndSigtermReachTheCallbacks) {
    ASSERT_EQ(0, start({}));
    TVKIT_DISPLAY_ID_T id = 0;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetDisplayId(&id));
    // The test opens its own connection, so its input travels through the server to the window as
    // that of any other client would.
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    int rootX = 0, rootY = 0;
    Window child;
    // XTest moves the pointer in root coordinates, so the window's point 200,150 is translated
    // first. The callback must report 200,150 again, wherever the window stands.
    XTranslateCoordinates(x, Window(id), DefaultRootWindow(x), 200, 150, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x, DefaultScreen(x), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    KeyCode escape = XKeysymToKeycode(x, XK_Escape);
    XTestFakeKeyEvent(x, escape, True, CurrentTime);
    XTestFakeKeyEvent(x, escape, False, CurrentTime);
    // Xlib buffers requests; without the flush the events could stay in this process while waitFor
    // runs into its timeout.
    XFlush(x);
    ASSERT_TRUE(waitFor([] { return gInput.keys.size() >= 2 && gInput.pointer.size() >= 2; }));
    {
        std::lock_guard<std::mutex> guard(gInput.lock);
        // The exact list also shows that the motion before the click, made with no button held,
        // leaves no entry.
        EXPECT_EQ(gInput.pointer, (std::vector<std::string>{"200,150 272/0", "200,150 272/1"}));
        EXPECT_EQ(gInput.keys, (std::vector<std::string>{"174/0", "174/1"}));
    }

    // Focus comes to the window, leaves it while OK is held and comes back: the held key is let
    // go of when focus leaves, and works again afterwards.
    auto pointerEndsWith = [](std::vector<std::string> const& tail) {
        // Only the end of the list is compared, so the earlier click does not matter. The size is
        // checked first because end() minus a longer tail would point before the beginning.
        return [tail] {
            return gInput.pointer.size() >= tail.size() &&
                   std::equal(tail.begin(), tail.end(), gInput.pointer.end() - long(tail.size()));
        };
    };
    KeyCode ok = XKeysymToKeycode(x, XK_Return);
    XSetInputFocus(x, Window(id), RevertToNone, CurrentTime);
    XTestFakeKeyEvent(x, ok, True, CurrentTime);
    XFlush(x);
    ASSERT_TRUE(waitFor(pointerEndsWith({"200,150 28/0"})));
    // With the focus set to None the server discards keyboard events, so the release expected next
    // cannot come from the keyboard.
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    XFlush(x);
    ASSERT_TRUE(waitFor([] { return !gInput.system.empty() && gInput.system.back() == TVKIT_MSG_FOCUS_OUT; }));
    ASSERT_TRUE(waitFor(pointerEndsWith({"200,150 28/0", "200,150 28/1"})));
    XTestFakeKeyEvent(x, ok, False, CurrentTime); // lost: nothing has the focus
    XSetInputFocus(x, Window(id), RevertToNone, CurrentTime);
    XFlush(x);
    ASSERT_TRUE(waitFor([] { return !gInput.system.empty() && gInput.system.back() == TVKIT_MSG_FOCUS_IN; }));
    XTestFakeKeyEvent(x, ok, True, CurrentTime);
    XTestFakeKeyEvent(x, ok, False, CurrentTime);
    XFlush(x);
    // Press, release, press, release with nothing between them shows that the key was let go
    // exactly once on losing focus and that the discarded release left no trace.
    ASSERT_TRUE(waitFor(pointerEndsWith({"200,150 28/0", "200,150 28/1", "200,150 28/0", "200,150 28/1"})));

    // This is the message a window manager sends when a window is closed: WM_PROTOCOLS in format
    // 32, with WM_DELETE_WINDOW as its first value. With an empty event mask the server delivers
    // it to the client that created the window.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = Window(id);
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    XSendEvent(x, Window(id), False, NoEventMask, &close);
    XFlush(x);
    XCloseDisplay(x);
    // The messages are counted because both causes give the same one: the close request must bring
    // the count to 1 before SIGTERM brings it to 2. Unhandled, SIGTERM would end the test program.
    auto terminations = [] { return std::count(gInput.system.begin(), gInput.system.end(), TVKIT_MSG_TERMINATE); };
    ASSERT_TRUE(waitFor([&] { return terminations() == 1; }));
    std::raise(SIGTERM);
    ASSERT_TRUE(waitFor([&] { return terminations() == 2; }));
}

TEST_F(XSystem, InputScriptAndExitTimerPlayThroughTheXServer) {
    ScratchFolder folder;
    std::string const script = "50 press 100 100\n"
                               "60 move 120 110\n"
                               "70 release 120 110\n"
                               "80 key BackSpace\n"
                               "90 key F12\n"
                               "100 wheel up\n"
                               "110 wheel down\n"
                               "120 key Return\n"
                               "130 keydown Escape\n"
                               "140 keyup Escape\n"
                               "150 key NoSuchKey\n";
    std::string path = folder.write("input.txt", std::vector<uint8_t>(script.begin(), script.end()));
    // The last action is due at 150 ms and the exit at 0.3 s, so the terminate message comes after
    // the whole script and the lists are complete when compared. The unknown key at the end must
    // add no entry and not keep the exit from coming.
    ASSERT_EQ(0, start({"--tvkit-input-script", path, "--tvkit-exit-after", "0.3"}));
    ASSERT_TRUE(waitFor([] { return !gInput.system.empty() && gInput.system.back() == TVKIT_MSG_TERMINATE; }));
    std::lock_guard<std::mutex> guard(gInput.lock);
    EXPECT_EQ(gInput.pointer, (std::vector<std::string>{
                                  "100,100 272/0",
                                  "120,110 272/2",
                                  "120,110 272/1",
                                  "120,110 139/0",
                                  "120,110 139/1",
                                  "120,110 0/3 wheel 1",
                                  "120,110 0/3 wheel -1",
                                  "120,110 28/0",
                                  "120,110 28/1",
                              }));
    EXPECT_EQ(gInput.keys, (std::vector<std::string>{"412/0", "412/1", "174/0", "174/1"}));
}

TEST_F(XSystem, CustomCursorRecordIsChecked) {
    ASSERT_EQ(0, start({}));
    // Shape 9 is refused until a custom cursor is installed and accepted afterwards.
    EXPECT_NE(0, TVKIT_SYSTEM_SetCursorShape(9, 0, 0)); // none installed yet
    ScratchFolder folder;
    std::vector<uint8_t> image(16 * 16 * 4, 0);
    for (size_t i = 0; i < 8 * 16 * 4; ++i)
        image[i] = 255; // half opaque white, half transparent
    std::string const png = folder.path() + "/cursor.png";
    ASSERT_TRUE(TestSupport::writePNG(png, 16, 16, image));
    std::string const text = folder.write("cursor.txt", std::vector<uint8_t>(100, 'x'));

    auto record = [](std::string const& path, int shape = 9, int width = 36, int height = 36) {
        TVKIT_CURSOR_T cursor{};
        // The record starts zeroed and the copy stops one byte short of the array, so the path is
        // always terminated.
        std::strncpy(cursor.imagePath, path.c_str(), sizeof cursor.imagePath - 1);
        cursor.shape = shape;
        cursor.visible = 1;
        cursor.width = int16_t(width);
        cursor.height = int16_t(height);
        return cursor;
    };
    TVKIT_CURSOR_T good = record(png);
    ASSERT_EQ(0, TVKIT_SYSTEM_SetCustomCursor(&good));
    EXPECT_EQ(0, TVKIT_SYSTEM_SetCursorShape(9, 0, 0));
    EXPECT_EQ(0, TVKIT_SYSTEM_SetCursorShape(0, 0, 0));
    EXPECT_NE(0, TVKIT_SYSTEM_SetCursorShape(4, 0, 0));

    TVKIT_CURSOR_T unterminated = record(png);
    // Fills the array to its last byte, leaving no terminator inside it; the other fields stay
    // those of the accepted record.
    std::memset(unterminated.imagePath, 'a', sizeof unterminated.imagePath);
    // Each entry departs from the accepted record in one respect, so a failure names the check
    // that let it through.
    std::vector<std::pair<char const*, TVKIT_CURSOR_T>> const bad = {
        {"unterminated path", unterminated},
        {"outside the working folder", record("/etc/hostname")},
        {"missing file", record(folder.path() + "/none.png")},
        {"not a PNG", record(text)},
        {"a folder", record(folder.path())},
        {"shape 3", record(png, 3)},
        {"width 0", record(png, 9, 0, 36)},
        {"height 300", record(png, 9, 36, 300)},
    };
    for (auto const& [name, cursor] : bad)
        EXPECT_NE(0, TVKIT_SYSTEM_SetCustomCursor(&cursor)) << name;
    EXPECT_NE(0, TVKIT_SYSTEM_SetCustomCursor(nullptr));
    // The refused records, the null one included, must not have replaced or removed the cursor
    // installed before them.
    EXPECT_EQ(0, TVKIT_SYSTEM_SetCursorShape(9, 0, 0)); // the good one is still installed
}

TEST(TvkitSystemInfo, ModelAndVolumesAreKept) {
    TVKIT_SYSTEM_INFO_T info;
    ASSERT_EQ(0, TVKIT_SYSTEM_GetSystemInfo(&info));
    EXPECT_STRNE(info.modelName, "");
    EXPECT_EQ(nullptr, std::strstr(info.modelName, "oska804n"));
    unsigned char volume = 0, result = 0;
    // The value set comes back through result and again from GetVolume for the same index 2.
    // Beyond that, a volume of 101, the indexes 4 and -1 and a null destination must each be
    // refused.
    ASSERT_EQ(0, TVKIT_SYSTEM_SetVolume(0, 2, 0, 57, &result));
    EXPECT_EQ(result, 57);
    ASSERT_EQ(0, TVKIT_SYSTEM_GetVolume(2, &volume));
    EXPECT_EQ(volume, 57);
    EXPECT_NE(0, TVKIT_SYSTEM_SetVolume(0, 2, 0, 101, &result));
    EXPECT_NE(0, TVKIT_SYSTEM_GetVolume(4, &volume));
    EXPECT_NE(0, TVKIT_SYSTEM_GetVolume(-1, &volume));
    EXPECT_NE(0, TVKIT_SYSTEM_GetVolume(2, nullptr));
}
