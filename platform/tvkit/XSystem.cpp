/*
 * Puts a window on an X display, turns X events into the program's callbacks, and plays scripted
 * input and screenshots. initialize prepares everything and starts the input thread last; finalize
 * stops that thread before it takes anything down. The thread sleeps on the X connection and on a
 * pipe that carries single-byte wake-ups from the signal handler, finalize and frameDrawn. Script
 * input goes out through XTest or straight into handleEvent, so it meets the same handling as real
 * input. mLock serialises the program's calls, while callbacks run on the input thread without it.
 */
#include "platform/tvkit/XSystem.h"

#include "platform/tvkit/Images.h"
#include "platform/tvkit/Log.h"
#include "platform/tvkit/Paths.h"
#include "platform/tvkit/Settings.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace tvkit {

namespace {

// Write end of the running layer's pipe, or -1 when there is none. It is global because a signal
// handler receives no object pointer.
std::atomic<int> gSignalPipe{-1};

// A handler may call very little; write is among the calls POSIX permits there. So it only sends a
// 'T', and the input thread turns that into the terminate message.
void onTerminateSignal(int) {
    int fd = gSignalPipe.load();
    if (fd >= 0) {
        char c = 'T';
        ssize_t written = write(fd, &c, 1);
        (void)written;
    }
}

// Xlib's default handler ends the process; this one logs and carries on. Errors arrive
// asynchronously, so the line may appear well after the request that caused it.
int onXError(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    logLine("X error: %s (request %d)", text, int(error->request_code));
    return 0;
}

// The visual of the first RGBA8888 configuration EGL lists for a depth of 24 bits: the
// configuration a program choosing the first exact RGBA8888 match will take.
VisualID eglVisualFor(Display* display) {
    // Asking EGL takes a while; the answer for a server does not change.
    static std::string cachedServer;
    // 0 means nothing was found, and the test below then asks EGL again instead of reusing the
    // answer.
    static VisualID cachedVisual = 0;
    std::string const server = DisplayString(display);
    if (cachedVisual && server == cachedServer)
        return cachedVisual;
    EGLDisplay egl = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr))
        return 0;
    VisualID visual = 0;
    EGLint count = 0;
    // Without an output array this only counts the configurations, which sizes the vector.
    eglGetConfigs(egl, nullptr, 0, &count);
    std::vector<EGLConfig> configs(size_t(std::max(count, 0)));
    // EGL takes these sizes as minimums and may list deeper or shallower colours too, so the loop
    // below checks for exactly 8 bits in each channel.
    EGLint const attributes[] = {EGL_RED_SIZE,   4, EGL_GREEN_SIZE, 4,  EGL_BLUE_SIZE, 4,
                                 EGL_ALPHA_SIZE, 4, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLint found = 0;
    if (count > 0 && eglChooseConfig(egl, attributes, configs.data(), count, &found)) {
        for (EGLint i = 0; i < found; ++i) {
            EGLint r = 0, g = 0, b = 0, a = 0, id = 0;
            eglGetConfigAttrib(egl, configs[size_t(i)], EGL_RED_SIZE, &r);
            eglGetConfigAttrib(egl, configs[size_t(i)], EGL_GREEN_SIZE, &g);
            eglGetConfigAttrib(egl, configs[size_t(i)], EGL_BLUE_SIZE, &b);
            eglGetConfigAttrib(egl, configs[size_t(i)], EGL_ALPHA_SIZE, &a);
            if (r == 8 && g == 8 && b == 8 && a == 8 &&
                eglGetConfigAttrib(egl, configs[size_t(i)], EGL_NATIVE_VISUAL_ID, &id) && id != 0) {
                visual = VisualID(id);
                break;
            }
        }
    }
    eglTerminate(egl);
    cachedServer = server;
    cachedVisual = visual;
    return visual;
}

// Counts the zero bits below the mask: 0x00FF0000 gives 16. The test for a zero mask keeps the
// loop from running forever.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of whatever width to 0..255. With the 5-bit mask 0xF800 the maximum is 31, so
// 31 becomes 255 and 16 becomes 16 * 255 / 31 = 131.
uint8_t channelOf(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    unsigned long value = (pixel & mask) >> shiftOf(mask);
    unsigned long max = mask >> shiftOf(mask);
    return uint8_t(value * 255 / max);
}

// Uses the wall clock, unlike script times, which count from mStart on the steady clock.
void fillTime(TVKIT_ADDITIONAL_INPUT_INFO_T& info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    info.timeSeconds = uint32_t(now.tv_sec);
    info.timeMicroseconds = uint32_t(now.tv_nsec / 1000);
}

} // namespace

// Answers 0 on success, -1 when already running, 1 without DISPLAY, 2 when the display does not
// open, 3 when the window fails and 4 when the pipe fails. The later failures close the display
// again and clear mDisplay, so another attempt can start over.
int XSystem::initialize(int argc, char** argv, TVKIT_SYSTEM_CALLBACKS_T const* callbacks) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mInitialized) {
        logLine("TVKIT_SYSTEM_Initialize: already initialised");
        return -1;
    }
    Options options = parseOptions(argc, argv);
    if (options.haveModel)
        setModelName(options.model);
    if (options.videoSeconds >= 0)
        setVideoSeconds(options.videoSeconds);

    char const* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        logLine("TVKIT_SYSTEM_Initialize: no X display (DISPLAY is not set); run under an X server or xvfb-run");
        return 1;
    }
    // Must come before the display is opened, since the input thread and the program's threads
    // share this connection.
    XInitThreads();
    // An X server that has just lost its last client resets and refuses connections for a
    // moment: try again for up to a second.
    for (int attempt = 0; attempt < 20 && !mDisplay; ++attempt) {
        // The first try is immediate; the other 19 wait 50 ms each, 950 ms together.
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mDisplay = XOpenDisplay(nullptr);
    }
    if (!mDisplay) {
        logLine("TVKIT_SYSTEM_Initialize: cannot open the X display \"%s\"", name);
        return 2;
    }
    // Installed before the window is made, so that errors from its creation are logged and do not
    // end the process. The handler belongs to the whole process, hence the old one is kept for
    // restoring.
    mOldErrorHandler = XSetErrorHandler(onXError);
    char const* title = "tvkit";
    if (argc > 0 && argv && argv[0] && *argv[0]) {
        char const* slash = std::strrchr(argv[0], '/');
        title = slash ? slash + 1 : argv[0];
    }
    if (!createWindow(title)) {
        XSetErrorHandler(mOldErrorHandler);
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        return 3;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    mHaveXTest = XTestQueryExtension(mDisplay, &eventBase, &errorBase, &major, &minor);
    Bool detectable = False;
    // By default X reports a held key as release and press pairs. With this setting only the
    // presses repeat, and handleEvent can drop them by looking in mKeysDown.
    XkbSetDetectableAutoRepeat(mDisplay, True, &detectable);

    // The record is copied, so the caller's own need not outlive this call; a null pointer gives
    // empty callbacks, which the send methods skip.
    mCallbacks = callbacks ? *callbacks : TVKIT_SYSTEM_CALLBACKS_T{};
    mScript.clear();
    mNextScript = 0;
    if (!options.inputScript.empty()) {
        std::ifstream file(options.inputScript, std::ios::binary);
        std::ostringstream text;
        if (file && (text << file.rdbuf()))
            mScript = parseInputScript(text.str(), options.inputScript);
        else
            logLine("input script \"%s\" cannot be read; skipped", options.inputScript.c_str());
        if (!mHaveXTest && !mScript.empty())
            logLine("the X server has no XTest: script input is handed to the input thread directly");
    }
    // From here on every playback field is reset, because the object can be initialised again
    // after finalize.
    mShots = options.screenshots;
    mNextShot = 0;
    mFrameShots = options.frameShots;
    mNextFrameShot = 0;
    mFrames = 0;
    // 0 means that the script is not waiting for a frame; frameDrawn then writes nothing to the
    // pipe.
    mWakeAtFrame = !mScript.empty() && mScript[0].frame >= 1 ? mScript[0].frame : 0;
    mExitAfter = options.exitAfterSeconds;
    mExitSent = false;
    mInjectedX = mInjectedY = -1;
    mButtonDown = mOkDown = false;
    mKeysDown.clear();
    // -1 stands for unknown, so the first focus event is reported whichever way it goes.
    mFocus = -1;

    // Non-blocking on both ends: the input thread can read until the pipe is empty, and a full
    // pipe cannot stall the signal handler or the drawing thread.
    if (pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logLine("TVKIT_SYSTEM_Initialize: cannot create a pipe: %s", std::strerror(errno));
        XDestroyWindow(mDisplay, mWindow);
        XSetErrorHandler(mOldErrorHandler);
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
        return 4;
    }
    // Published before the handlers are installed, so a signal arriving right after that finds the
    // pipe.
    gSignalPipe.store(mPipe[1]);
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    // A second signal, if the program did not end on the first, ends it the usual way.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, &mOldTerm);
    sigaction(SIGINT, &action, &mOldInt);

    // The zero point for script times, timed screenshots and the exit timer; opening the display
    // and mapping the window do not count.
    mStart = std::chrono::steady_clock::now();
    mInitialized = true;
    // Started last: the thread reads the script, the callbacks and the window without taking
    // mLock, so they must be complete by now.
    mThread = std::thread(&XSystem::inputThread, this);
    return 0;
}

// Called by initialize with the display open and mLock held. Prefers the visual that suits EGL and
// falls back to the screen's default one if EGL or X does not supply it.
bool XSystem::createWindow(char const* title) {
    int screen = DefaultScreen(mDisplay);
    Window root = RootWindow(mDisplay, screen);
    Visual* visual = DefaultVisual(mDisplay, screen);
    int depth = DefaultDepth(mDisplay, screen);
    if (VisualID id = eglVisualFor(mDisplay)) {
        XVisualInfo wanted{};
        wanted.visualid = id;
        int count = 0;
        if (XVisualInfo* info = XGetVisualInfo(mDisplay, VisualIDMask, &wanted, &count)) {
            if (count > 0) {
                visual = info[0].visual;
                depth = info[0].depth;
            }
            XFree(info);
        }
    } else {
        logLine("no RGBA8888 EGL configuration found; the window takes the default visual");
    }
    XSetWindowAttributes attributes{};
    // A window whose visual differs from its parent's needs its own colormap and border pixel;
    // with the inherited ones X refuses it with BadMatch.
    attributes.colormap = XCreateColormap(mDisplay, root, visual, AllocNone);
    // Without a background the server does not paint over the window's contents before the program
    // draws.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    // X delivers just the kinds of event chosen here, so a new case in handleEvent may need its
    // mask added. ClientMessage comes without one.
    attributes.event_mask = StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | FocusChangeMask | ExposureMask;
    mWidth = kWidth;
    mHeight = kHeight;
    mWindow = XCreateWindow(mDisplay, root, 0, 0, unsigned(kWidth), unsigned(kHeight), 0, depth, InputOutput, visual,
                            CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    if (!mWindow) {
        logLine("TVKIT_SYSTEM_Initialize: cannot create the window");
        return false;
    }
    XStoreName(mDisplay, mWindow, title);
    // Joining this protocol makes a window manager send a message when the user closes the window,
    // which handleEvent turns into the terminate message, instead of cutting the connection.
    mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);
    XSizeHints hints{};
    hints.flags = PPosition | USPosition | PMinSize | PMaxSize;
    // Equal minimum and maximum sizes ask the window manager not to let the user resize the
    // window.
    hints.min_width = hints.max_width = kWidth;
    hints.min_height = hints.max_height = kHeight;
    XSetWMNormalHints(mDisplay, mWindow, &hints);
    XMapRaised(mDisplay, mWindow);
    XFlush(mDisplay);
    // Wait (briefly) until the window is on the screen, so that drawing and screenshots see it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    XEvent event;
    // Takes only the MapNotify out of the queue; other events stay there for the input thread.
    while (!XCheckTypedWindowEvent(mDisplay, mWindow, MapNotify, &event)) {
        if (std::chrono::steady_clock::now() > deadline) {
            logLine("the window was not mapped within 2 s; carrying on");
            break;
        }
        // Sleeps until the server sends something, at most 20 ms, so the deadline is still checked
        // regularly.
        pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
        poll(&fd, 1, 20);
    }
    // The program owns the keyboard, as on the TV. Without a window manager the focus may
    // still name a window of an earlier client that is gone (an X server that does not
    // reset between clients), and key events would go nowhere. Reverting to the pointer
    // root hands the keyboard back to whoever comes next once this window is destroyed.
    XWindowAttributes mapped{};
    // Giving the focus to a window that is not viewable is a BadMatch error, so the state is asked
    // first.
    if (XGetWindowAttributes(mDisplay, mWindow, &mapped) && mapped.map_state == IsViewable) {
        XSetInputFocus(mDisplay, mWindow, RevertToPointerRoot, CurrentTime);
        XFlush(mDisplay);
    }
    return true;
}

// Ends the thread, puts the signal handlers back, closes the pipe and then releases the X
// resources, in that order. Calling it when nothing is running is fine and answers 0.
int XSystem::finalize() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mInitialized)
            return 0;
        // Callbacks run on the input thread, and a thread that joins itself would wait forever.
        if (std::this_thread::get_id() == mThread.get_id()) {
            logLine("TVKIT_SYSTEM_Finalize: refused inside a system callback");
            return -1;
        }
    }
    // mLock is free again at this point. A callback still running may call a method that takes it,
    // and holding it across the join would leave both threads waiting for each other.
    char quit = 'Q';
    ssize_t written = write(mPipe[1], &quit, 1);
    (void)written;
    if (mThread.joinable())
        mThread.join();
    // The handlers go before the pipe does; otherwise a signal could write to a closed descriptor,
    // or to an unrelated file that got the same number.
    sigaction(SIGTERM, &mOldTerm, nullptr);
    sigaction(SIGINT, &mOldInt, nullptr);
    gSignalPipe.store(-1);
    close(mPipe[0]);
    close(mPipe[1]);
    mPipe[0] = mPipe[1] = -1;

    std::lock_guard<std::mutex> guard(mLock);
    if (mCustomCursor)
        XFreeCursor(mDisplay, mCustomCursor);
    mCustomCursor = 0;
    mCustomShown = false;
    XDestroyWindow(mDisplay, mWindow);
    // Waits until the server has handled the requests, so that late errors still reach onXError
    // before the old handler returns.
    XSync(mDisplay, False);
    XSetErrorHandler(mOldErrorHandler);
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    mWindow = 0;
    mCallbacks = TVKIT_SYSTEM_CALLBACKS_T{};
    mInitialized = false;
    return 0;
}

// The id is the X window itself, so it stops being valid when finalize destroys the window.
int XSystem::displayId(TVKIT_DISPLAY_ID_T* id) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!id || !mInitialized) {
        logLine("TVKIT_SYSTEM_GetDisplayId: %s", id ? "the system layer is not initialised" : "no output");
        return -1;
    }
    *id = TVKIT_DISPLAY_ID_T(mWindow);
    return 0;
}

int XSystem::setResolution(int width, int height) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mInitialized || width < 1 || height < 1 || width > 8192 || height > 8192) {
        logLine("TVKIT_SYSTEM_SetResolution(%d, %d) refused", width, height);
        return -1;
    }
    // The hints fix the window to one size, so they have to change before the resize; a window
    // manager could otherwise hold it to the old one.
    XSizeHints hints{};
    hints.flags = PPosition | USPosition | PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(mDisplay, mWindow, &hints);
    XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
    XSync(mDisplay, False);
    // Set at once, without waiting for ConfigureNotify, so that pointer positions are limited to
    // the new size straight away. The event later stores the size the window really got.
    mWidth = width;
    mHeight = height;
    return 0;
}

// Checks the record, loads and scales the image, and only then takes mLock, so other callers do
// not wait for the file. Installing a cursor does not show it: setCursorShape does, unless a
// custom cursor is already on display.
int XSystem::setCustomCursor(TVKIT_CURSOR_T const* cursor) {
    if (!cursor) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: no record");
        return -1;
    }
    // Comes first because the path is used as a C string from here on, in the log lines as well.
    if (!std::memchr(cursor->imagePath, '\0', sizeof cursor->imagePath)) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: the image path is not terminated within %zu bytes",
                sizeof cursor->imagePath);
        return -1;
    }
    if (cursor->shape != TVKIT_CURSOR_SHAPE_CUSTOM || cursor->width < 1 || cursor->width > 256 ||
        cursor->height < 1 || cursor->height > 256) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: shape %d of %dx%d refused", int(cursor->shape), int(cursor->width),
                int(cursor->height));
        return -1;
    }
    std::string resolved, why;
    if (!resolveFileInWorkingFolder(cursor->imagePath, resolved, why)) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: \"%s\" refused: %s", cursor->imagePath, why.c_str());
        return -1;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Opens the resolved path, the one that was checked, and not the text the caller passed.
    if (!loadPNG(resolved, 1024, w, h, rgba, why)) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: \"%s\": %s", cursor->imagePath, why.c_str());
        return -1;
    }
    // Scale to the asked size and make the two-colour cursor X draws: opaque where alpha >= 128,
    // white where the pixel is light, black elsewhere.
    int const tw = cursor->width, th = cursor->height, stride = (tw + 7) / 8;
    // Rows are padded to whole bytes: a width of 33 takes (33 + 7) / 8 = 5 bytes. Both bitmaps
    // start out all zero, meaning transparent and black.
    std::vector<char> source(size_t(stride) * size_t(th)), mask(source.size());
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            // Takes the nearest source pixel, rounding down: from a 64-pixel row to 32, x = 5
            // reads pixel 5 * 64 / 32 = 10. As x stays below tw, the result stays below w.
            uint8_t const* p = &rgba[(size_t(y * h / th) * size_t(w) + size_t(x * w / tw)) * 4];
            // An invisible cursor gets an empty mask, so it is installed but draws nothing.
            bool opaque = cursor->visible != 0 && p[3] >= 128;
            // The weights add up to 1000, so the limit equals a grey of 128: grey 127 gives 127000
            // and counts as dark.
            bool light = (int(p[0]) * 299 + int(p[1]) * 587 + int(p[2]) * 114) >= 128000;
            size_t byte = size_t(y) * size_t(stride) + size_t(x / 8);
            // X bitmap data puts the leftmost pixel in the lowest bit: x = 10 is bit 2 of byte 1.
            char bit = char(1 << (x % 8));
            if (opaque)
                mask[byte] = char(mask[byte] | bit);
            if (light)
                source[byte] = char(source[byte] | bit);
        }
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (!mInitialized) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: the system layer is not initialised");
        return -1;
    }
    Pixmap sourceMap = XCreateBitmapFromData(mDisplay, mWindow, source.data(), unsigned(tw), unsigned(th));
    Pixmap maskMap = XCreateBitmapFromData(mDisplay, mWindow, mask.data(), unsigned(tw), unsigned(th));
    XColor white{}, black{};
    white.red = white.green = white.blue = 0xFFFF;
    white.flags = black.flags = DoRed | DoGreen | DoBlue;
    // X refuses a hotspot outside the bitmap, so it is moved to the nearest edge. It counts pixels
    // of the asked size, not of the PNG.
    unsigned hotX = unsigned(std::clamp<int>(cursor->hotspotX, 0, tw - 1));
    unsigned hotY = unsigned(std::clamp<int>(cursor->hotspotY, 0, th - 1));
    Cursor made = XCreatePixmapCursor(mDisplay, sourceMap, maskMap, &white, &black, hotX, hotY);
    // The cursor keeps what it needs, so both bitmaps can go, whether or not it was made.
    XFreePixmap(mDisplay, sourceMap);
    XFreePixmap(mDisplay, maskMap);
    if (!made) {
        logLine("TVKIT_SYSTEM_SetCustomCursor: the X server refused the cursor");
        return -1;
    }
    // The server keeps a freed cursor alive while a window still uses it, so the one on display
    // lasts until it is replaced below.
    if (mCustomCursor)
        XFreeCursor(mDisplay, mCustomCursor);
    mCustomCursor = made;
    if (mCustomShown)
        XDefineCursor(mDisplay, mWindow, mCustomCursor);
    XFlush(mDisplay);
    return 0;
}

// The two parameters are ignored. mCustomShown records the choice, so that a later setCustomCursor
// knows whether to put its new cursor on the window at once.
int XSystem::setCursorShape(int shape, int, int) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mInitialized) {
        logLine("TVKIT_SYSTEM_SetCursorShape: the system layer is not initialised");
        return -1;
    }
    if (shape == TVKIT_CURSOR_SHAPE_DEFAULT) {
        XUndefineCursor(mDisplay, mWindow);
        mCustomShown = false;
    } else if (shape == TVKIT_CURSOR_SHAPE_CUSTOM) {
        if (!mCustomCursor) {
            logLine("TVKIT_SYSTEM_SetCursorShape(9): no custom cursor is installed");
            return -1;
        }
        XDefineCursor(mDisplay, mWindow, mCustomCursor);
        mCustomShown = true;
    } else {
        logLine("TVKIT_SYSTEM_SetCursorShape(%d): unknown shape", shape);
        return -1;
    }
    XFlush(mDisplay);
    return 0;
}

// ---- input thread -------------------------------------------------------------------------

int64_t XSystem::elapsedMs() const {
    // The steady clock does not jump when the system time is set, so playback keeps its pace.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart).count();
}

// Answers the earliest time at which runDueActions has work, or -1 for none. Only the front entry
// of each list matters, since the lists are played in order: a script line at 1500, a shot at 900
// and an exit after 2.5 s give 900.
int64_t XSystem::nextDueMs() const {
    int64_t due = -1;
    auto consider = [&due](int64_t ms) { due = due < 0 ? ms : std::min(due, ms); };
    // An action that waits for a frame is woken by frameDrawn.
    if (mNextScript < mScript.size() && mScript[mNextScript].frame < 1)
        consider(mScript[mNextScript].ms);
    if (mNextShot < mShots.size())
        consider(mShots[mNextShot].ms);
    if (mExitAfter >= 0 && !mExitSent)
        consider(int64_t(mExitAfter * 1000.0));
    return due;
}

// Each round waits, empties the pipe, handles the X events and then runs what is due. The window
// events, script actions and timers all meet on this thread, so their callbacks come one after
// another.
void XSystem::inputThread() {
    int const xfd = ConnectionNumber(mDisplay);
    for (;;) {
        int timeout = 250;
        int64_t due = nextDueMs();
        // Wakes at the due time but at least every 250 ms: due at 900 with 840 elapsed waits 60
        // ms, and an overdue action waits 0.
        if (due >= 0)
            timeout = int(std::clamp<int64_t>(due - elapsedMs(), 0, 250));
        // Xlib may already have read events into its own queue. The socket looks idle then, and
        // poll would sleep while they wait.
        if (XEventsQueued(mDisplay, QueuedAlready) > 0)
            timeout = 0;
        pollfd fds[2] = {{xfd, POLLIN, 0}, {mPipe[0], POLLIN, 0}};
        poll(fds, 2, timeout);
        bool quit = false;
        int terminate = 0;
        if (fds[1].revents & POLLIN) {
            char bytes[64];
            ssize_t n;
            // Reads until the pipe is empty, so that several wake-ups cost one round and old bytes
            // do not fill the pipe.
            while ((n = read(mPipe[0], bytes, sizeof bytes)) > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (bytes[i] == 'Q')
                        quit = true;
                    else if (bytes[i] == 'T')
                        ++terminate;
                    // 'F': a frame was drawn; the due actions run below.
                }
            }
        }
        // Leaves at once, without handling pending events or terminate requests, because finalize
        // is waiting in join.
        if (quit)
            return;
        for (int i = 0; i < terminate; ++i)
            sendSystemMessage(TVKIT_MSG_TERMINATE);
        while (XPending(mDisplay) > 0) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            handleEvent(event);
        }
        runDueActions();
    }
}

// The send methods hold no lock while the program's code runs, so a callback may call back into
// this class; finalize alone refuses that.
void XSystem::sendSystemMessage(int type) {
    if (mCallbacks.systemMessage)
        mCallbacks.systemMessage(type, 0, nullptr, 0);
}

void XSystem::sendKey(unsigned key, int condition) {
    if (mCallbacks.key)
        mCallbacks.key(key, condition, nullptr);
}

void XSystem::sendPointer(int x, int y, unsigned key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    // A drag can leave the window. With a width of 800, x = 805 is reported as 799 and x = -3 as
    // 0.
    x = std::clamp(x, 0, mWidth.load() - 1);
    y = std::clamp(y, 0, mHeight.load() - 1);
    // Remembered before the callback runs; wheel injection, scripted keys and the release on focus
    // loss use this position.
    mPointerX = x;
    mPointerY = y;
    if (mCallbacks.pointer)
        mCallbacks.pointer(x, y, key, condition, info);
}

// Also receives the events that the inject methods build when XTest is absent, so it must rely on
// just the fields they fill in.
void XSystem::handleEvent(XEvent& event) {
    if (event.xany.window != mWindow)
        return;
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        bool const down = event.type == KeyPress;
        unsigned const code = event.xkey.keycode;
        if (down && !mKeysDown.insert(code).second)
            return; // a held key repeats no presses
        // A release with no known press is dropped, such as one for a key that was forgotten when
        // the focus went away.
        if (!down && !mKeysDown.erase(code))
            return;
        int const condition = down ? TVKIT_KEY_COND_PRESSED : TVKIT_KEY_COND_RELEASED;
        // Index 0 asks for the symbol without modifiers, so Shift or Caps Lock makes no
        // difference.
        switch (XLookupKeysym(&event.xkey, 0)) {
        case XK_Return:
        case XK_KP_Enter:
            // Enter acts as a button at the pointer: it goes to the pointer callback, and while it
            // is held, motion is reported as a drag.
            mOkDown = down;
            sendPointer(event.xkey.x, event.xkey.y, TVKIT_KEY_OK, condition, nullptr);
            break;
        case XK_Escape:
            sendKey(TVKIT_KEY_EXIT, condition);
            break;
        case XK_BackSpace:
            sendKey(TVKIT_KEY_BACK, condition);
            break;
        case XK_F12:
            sendPointer(event.xkey.x, event.xkey.y, TVKIT_KEY_MENU, condition, nullptr);
            break;
        default:
            break;
        }
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        bool const down = event.type == ButtonPress;
        unsigned const button = event.xbutton.button;
        if (button == Button1) {
            mButtonDown = down;
            sendPointer(event.xbutton.x, event.xbutton.y, TVKIT_KEY_BTN_LEFT,
                        down ? TVKIT_KEY_COND_PRESSED : TVKIT_KEY_COND_RELEASED, nullptr);
        } else if ((button == Button4 || button == Button5) && down) {
            // X reports a wheel step as a press and release of button 4 or 5. Counting just the
            // press gives one record per step: 1 for up, -1 for down.
            TVKIT_ADDITIONAL_INPUT_INFO_T info{};
            fillTime(info);
            info.eventType = TVKIT_INPUT_EVENT_WHEEL;
            info.value = button == Button4 ? 1 : -1;
            sendPointer(event.xbutton.x, event.xbutton.y, TVKIT_KEY_NONE, TVKIT_KEY_COND_ADDITIONAL, &info);
        }
        break;
    }
    case MotionNotify:
        // Motion reaches the program only while the left button or OK is held, with the button
        // taking precedence. Otherwise the position is just remembered.
        if (mButtonDown)
            sendPointer(event.xmotion.x, event.xmotion.y, TVKIT_KEY_BTN_LEFT, TVKIT_KEY_COND_MOVED, nullptr);
        else if (mOkDown)
            sendPointer(event.xmotion.x, event.xmotion.y, TVKIT_KEY_OK, TVKIT_KEY_COND_MOVED, nullptr);
        else {
            mPointerX = event.xmotion.x;
            mPointerY = event.xmotion.y;
        }
        break;
    case FocusIn:
    case FocusOut: {
        int focus = event.type == FocusIn ? 1 : 0;
        if (!focus) {
            // Keys released elsewhere never report back: forget them, and let go of a held OK key.
            mKeysDown.clear();
            if (mOkDown) {
                mOkDown = false;
                sendPointer(mPointerX, mPointerY, TVKIT_KEY_OK, TVKIT_KEY_COND_RELEASED, nullptr);
            }
        }
        // X can send several focus events for one change; only a real change of state is passed
        // on.
        if (focus != mFocus) {
            mFocus = focus;
            sendSystemMessage(focus ? TVKIT_MSG_FOCUS_IN : TVKIT_MSG_FOCUS_OUT);
        }
        break;
    }
    case ConfigureNotify:
        // At least 1, because sendPointer clamps to 0..size - 1 and an upper limit of -1 would
        // break the clamp.
        mWidth = std::max(1, event.xconfigure.width);
        mHeight = std::max(1, event.xconfigure.height);
        break;
    case ClientMessage:
        if (Atom(event.xclient.data.l[0]) == mDeleteWindow)
            sendSystemMessage(TVKIT_MSG_TERMINATE);
        break;
    default:
        break;
    }
}

// Runs the script first, then the timed shots, then the exit timer, all against one reading of the
// clock, so that slow actions do not pull later ones into the same round.
void XSystem::runDueActions() {
    int64_t const now = elapsedMs();
    // Stops at the first action not yet due, even if a later one is, which keeps the script in
    // file order.
    while (mNextScript < mScript.size() && scriptActionDue(mScript[mNextScript], now))
        runAction(mScript[mNextScript++]);
    // Tells frameDrawn which frame to report. If that frame is drawn just before this store, the
    // next frame's byte or the 250 ms limit of the wait brings the thread back here.
    mWakeAtFrame = mNextScript < mScript.size() && mScript[mNextScript].frame >= 1 ? mScript[mNextScript].frame : 0;
    while (mNextShot < mShots.size() && mShots[mNextShot].ms <= now)
        runAction(mShots[mNextShot++]);
    if (mExitAfter >= 0 && !mExitSent && int64_t(mExitAfter * 1000.0) <= now) {
        // Set before the message goes out, so the timer fires once. Nothing is closed here: the
        // program is asked to end and may take its time.
        mExitSent = true;
        logLine("exit timer: %.3f s are over", mExitAfter);
        sendSystemMessage(TVKIT_MSG_TERMINATE);
    }
    XFlush(mDisplay);
}

void XSystem::runAction(ScriptAction const& action) {
    switch (action.kind) {
    case ScriptAction::Move:
        injectMotion(action.x, action.y);
        break;
    case ScriptAction::Press:
        // The pointer goes first, because an XTest button event carries no position and acts
        // wherever the pointer is.
        injectMotion(action.x, action.y);
        injectButton(Button1, true, action.x, action.y);
        break;
    case ScriptAction::Release:
        injectMotion(action.x, action.y);
        injectButton(Button1, false, action.x, action.y);
        break;
    case ScriptAction::Click:
        injectMotion(action.x, action.y);
        injectButton(Button1, true, action.x, action.y);
        injectButton(Button1, false, action.x, action.y);
        break;
    case ScriptAction::Key:
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp: {
        unsigned code = keycodeFor(action.text);
        // keycodeFor has already logged the unknown name.
        if (!code)
            break;
        // Key passes both tests and gives a press and a release; KeyDown and KeyUp give one half
        // each.
        if (action.kind != ScriptAction::KeyUp)
            injectKey(code, true);
        if (action.kind != ScriptAction::KeyDown)
            injectKey(code, false);
        break;
    }
    case ScriptAction::WheelUp:
    case ScriptAction::WheelDown: {
        unsigned button = action.kind == ScriptAction::WheelUp ? Button4 : Button5;
        // A wheel step is a click of its button at the last known pointer position.
        injectButton(button, true, mPointerX, mPointerY);
        injectButton(button, false, mPointerX, mPointerY);
        break;
    }
    case ScriptAction::Screenshot:
        takeScreenshot(action.text);
        break;
    case ScriptAction::Quit:
        sendSystemMessage(TVKIT_MSG_TERMINATE);
        break;
    }
}

// Script input goes through the X server, as a person's would; without XTest it is handed to the
// event handler directly.
void XSystem::injectMotion(int x, int y) {
    // A press or release where the pointer already is moves nothing.
    if (x == mInjectedX && y == mInjectedY)
        return;
    // Remembers the asked position, not the real one, so a mouse moved by hand in between does not
    // count.
    mInjectedX = x;
    mInjectedY = y;
    if (mHaveXTest) {
        int rootX = x, rootY = y;
        Window child;
        // XTest expects screen coordinates: with the window's corner at (100, 50), the point (10,
        // 20) becomes (110, 70).
        XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
        XFlush(mDisplay);
        return;
    }
    XEvent event{};
    event.type = MotionNotify;
    event.xmotion.window = mWindow;
    event.xmotion.x = x;
    event.xmotion.y = y;
    handleEvent(event);
}

// x and y matter only without XTest; with it the caller must have moved the pointer already.
void XSystem::injectButton(unsigned button, bool down, int x, int y) {
    if (mHaveXTest) {
        XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
        XFlush(mDisplay);
        return;
    }
    XEvent event{};
    event.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.window = mWindow;
    event.xbutton.button = button;
    event.xbutton.x = x;
    event.xbutton.y = y;
    handleEvent(event);
}

// Takes X's own key names, such as "Return" or "Escape". Answers 0 both for an unknown name and
// for a symbol that no key of this keyboard has.
unsigned XSystem::keycodeFor(std::string const& name) {
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, sym);
    if (!code)
        logLine("input script: unknown key \"%s\"; skipped", name.c_str());
    return code;
}

void XSystem::injectKey(unsigned keycode, bool down) {
    if (mHaveXTest) {
        XTestFakeKeyEvent(mDisplay, keycode, down ? True : False, CurrentTime);
        XFlush(mDisplay);
        return;
    }
    XEvent event{};
    event.type = down ? KeyPress : KeyRelease;
    // XLookupKeysym reads the keyboard map through the event's display, so this field must be set.
    event.xkey.display = mDisplay;
    event.xkey.window = mWindow;
    event.xkey.keycode = keycode;
    event.xkey.x = mPointerX;
    event.xkey.y = mPointerY;
    handleEvent(event);
}

// An action with a frame number ignores its ms field, which would otherwise make it due at once
// with its default of 0.
bool XSystem::scriptActionDue(ScriptAction const& action, int64_t now) const {
    return action.frame >= 1 ? mFrames.load() >= action.frame : action.ms <= now;
}

// Called on the drawing thread once per frame, before the buffers are swapped. Frame shots are
// taken right here, because only this thread has the GL context, while script actions are left to
// the input thread.
int XSystem::frameDrawn() {
    if (!mInitialized)
        return 0;
    // Counts before comparing, so the first frame is number 1.
    int64_t const frame = ++mFrames;
    while (mNextFrameShot < mFrameShots.size() && mFrameShots[mNextFrameShot].frame <= frame)
        takeFrameScreenshot(mFrameShots[mNextFrameShot++]);
    int64_t const wake = mWakeAtFrame.load();
    // Testing for "at least" repeats the wake-up on each frame until the input thread has moved
    // mWakeAtFrame on. The extra bytes do no harm, since that thread drains them.
    if (wake >= 1 && frame >= wake) {
        char const byte = 'F';
        ssize_t written = write(mPipe[1], &byte, 1);
        (void)written;
    }
    return 0;
}

// The frame as drawn, from the GL framebuffer of the calling thread (the window's back
// buffer before the swap), so the picture is exactly that frame's.
void XSystem::takeFrameScreenshot(ScriptAction const& shot) {
    auto const began = std::chrono::steady_clock::now();
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        logLine("screenshot of frame %lld \"%s\": no GL context on the drawing thread; skipped",
                (long long)shot.frame, shot.text.c_str());
        return;
    }
    int const w = mWidth.load(), h = mHeight.load();
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    GLint alignment = 4;
    // The pack alignment belongs to the program's GL state, so it is saved here and put back after
    // the read.
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL keeps errors until they are asked for. Clearing older ones makes the check after the read
    // speak for the read alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // RGBA with unsigned bytes is the one combination that OpenGL ES guarantees for reading, so
    // alpha is read too and dropped below.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLenum const error = glGetError();
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (error != GL_NO_ERROR) {
        logLine("screenshot of frame %lld \"%s\": the framebuffer cannot be read (GL error 0x%x); skipped",
                (long long)shot.frame, shot.text.c_str(), unsigned(error));
        return;
    }
    // GL's rows run bottom up.
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        // Output row 0 comes from the last GL row, h - 1.
        uint8_t const* row = &rgba[size_t(h - 1 - y) * size_t(w) * 4];
        uint8_t* out = &rgb[size_t(y) * size_t(w) * 3];
        for (int x = 0; x < w; ++x) {
            out[x * 3] = row[x * 4];
            out[x * 3 + 1] = row[x * 4 + 1];
            out[x * 3 + 2] = row[x * 4 + 2];
        }
    }
    if (writeScreenshot(shot.text, w, h, rgb))
        logLine("screenshot of frame %lld written to \"%s\" (%lld ms)", (long long)shot.frame, shot.text.c_str(),
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                    .count());
    else
        logLine("screenshot of frame %lld \"%s\": cannot write the file; skipped", (long long)shot.frame,
                shot.text.c_str());
}

// Reads the window back from the X server on the input thread, so it shows what is on the screen
// and needs no GL context.
void XSystem::takeScreenshot(std::string const& path) {
    auto const began = std::chrono::steady_clock::now();
    XWindowAttributes attributes{};
    // Reading a window that is not viewable is an X error. The attributes also give the size and
    // visual the server really uses, which the read and the colour masks below depend on.
    if (!XGetWindowAttributes(mDisplay, mWindow, &attributes) || attributes.map_state != IsViewable) {
        logLine("screenshot \"%s\": the window is not on the screen; skipped", path.c_str());
        return;
    }
    int const w = attributes.width, h = attributes.height;
    XImage* image = XGetImage(mDisplay, mWindow, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) {
        logLine("screenshot \"%s\": cannot read the window; skipped", path.c_str());
        return;
    }
    Visual const* visual = attributes.visual;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    // The common layout of four bytes per pixel, lowest first, is read directly; XGetPixel handles
    // any other but costs a call per pixel.
    bool const direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < h; ++y) {
        // Rows may be padded, so the step is bytes_per_line and not w * 4.
        uint8_t const* row = reinterpret_cast<uint8_t const*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
        for (int x = 0; x < w; ++x) {
            unsigned long pixel;
            if (direct) {
                uint8_t const* p = row + size_t(x) * 4;
                pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            } else {
                pixel = XGetPixel(image, x, y);
            }
            uint8_t* out = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            // The masks come from the window's visual, so the colours are right for any channel
            // order and for narrower channels.
            out[0] = channelOf(pixel, visual->red_mask);
            out[1] = channelOf(pixel, visual->green_mask);
            out[2] = channelOf(pixel, visual->blue_mask);
        }
    }
    XDestroyImage(image);
    if (writeScreenshot(path, w, h, rgb))
        logLine("screenshot at %lld ms written to \"%s\" (%lld ms)", (long long)elapsedMs(), path.c_str(),
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                    .count());
    else
        logLine("screenshot \"%s\": cannot write the file; skipped", path.c_str());
}

} // namespace tvkit
