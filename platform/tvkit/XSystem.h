// The system layer on X11: the screen window, the input thread that turns X events into the key,
// pointer and system callbacks, the cursor, and the timed test aids (input script, exit timer,
// screenshots).
#pragma once

#include "platform/tvkit/Options.h"
#include "platform/tvkit/tvkit.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tvkit {

class XSystem {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    int initialize(int argc, char** argv, TVKIT_SYSTEM_CALLBACKS_T const* callbacks);
    int finalize();
    int displayId(TVKIT_DISPLAY_ID_T* id);
    int setResolution(int width, int height);
    int setCustomCursor(TVKIT_CURSOR_T const* cursor);
    int setCursorShape(int shape, int param1, int param2);
    // Counts a drawn frame; on the drawing thread, before the frame is presented. Takes
    // the screenshots due at this frame from the current GL framebuffer and wakes the
    // input thread when a script action waits for this frame.
    int frameDrawn();

private:
    bool createWindow(char const* title);
    void inputThread();
    void handleEvent(XEvent& event);
    int64_t elapsedMs() const;
    int64_t nextDueMs() const;
    void runDueActions();
    void runAction(ScriptAction const& action);
    void injectMotion(int x, int y);
    void injectButton(unsigned button, bool down, int x, int y);
    void injectKey(unsigned keycode, bool down);
    unsigned keycodeFor(std::string const& name);
    void takeScreenshot(std::string const& path);
    void takeFrameScreenshot(ScriptAction const& shot);
    bool scriptActionDue(ScriptAction const& action, int64_t now) const;
    void sendSystemMessage(int type);
    void sendKey(unsigned key, int condition);
    void sendPointer(int x, int y, unsigned key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info);

    std::mutex mLock; // guards the state the API calls touch
    bool mInitialized = false;
    Display* mDisplay = nullptr;
    Window mWindow = 0;
    Atom mDeleteWindow = 0;
    std::atomic<int> mWidth{kWidth};
    std::atomic<int> mHeight{kHeight};
    bool mHaveXTest = false;
    Cursor mCustomCursor = 0;
    bool mCustomShown = false;
    TVKIT_SYSTEM_CALLBACKS_T mCallbacks{};

    std::thread mThread;
    int mPipe[2] = {-1, -1};
    struct sigaction mOldTerm {};
    struct sigaction mOldInt {};
    XErrorHandler mOldErrorHandler = nullptr;

    // Test aids, run on the input thread.
    std::chrono::steady_clock::time_point mStart;
    std::vector<ScriptAction> mScript;
    size_t mNextScript = 0;
    std::vector<ScriptAction> mShots;
    size_t mNextShot = 0;
    double mExitAfter = -1;
    // Frames drawn since initialize; the frame screenshots, taken on the drawing thread.
    std::atomic<int64_t> mFrames{0};
    // The frame the next script action waits for (0: none), set by the input thread.
    std::atomic<int64_t> mWakeAtFrame{0};
    std::vector<ScriptAction> mFrameShots;
    size_t mNextFrameShot = 0;
    bool mExitSent = false;
    int mInjectedX = -1; // where script input last put the pointer
    int mInjectedY = -1;

    // Input state, input thread only.
    bool mButtonDown = false;
    bool mOkDown = false;
    std::set<unsigned> mKeysDown;
    int mFocus = -1;
    int mPointerX = kWidth / 2;
    int mPointerY = kHeight / 2;
};

} // namespace tvkit
