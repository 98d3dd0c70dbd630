#include "port/FrameLoop.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelGame.h"
#include "game/settings/s3eDevice.h"
#include "port/GameStartup.h"
#include "port/PlatformEvents.h"
#include "port/PortDiagnostics.h"
#include "port/PortMain.h"
#include "port/s3e.h"
#include "platform/tvkit/tvkit.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdlib>
#include <cstring>

Tumbel::TumbelGame* tumbel = nullptr;

namespace {

float const kMaxStep = 1.0f / 28.0f; // 0.035714287
float const kMinStep = 1.0f / 60.0f; // 0.016666668

long gFramesPresented = 0;

bool loaderThreadRuns() {
    return Vostrel::VostrelGame::mLoadingThreadIsRunning.load();
}

} // namespace

namespace Port {

void FramePacer::start(PortClock& clock) {
    mBase = clock.monotonicMicroseconds();
    mFrames = 0;
    mStarted = true;
}

void FramePacer::afterSwap(PortClock& clock) {
    int64_t const now = clock.monotonicMicroseconds();
    if (!mStarted) {
        mBase = now;
        mFrames = 0;
        mStarted = true;
        return;
    }
    ++mFrames;
    int64_t const deadline = mBase + mFrames * 1000000 / kFramesPerSecond;
    if (now < deadline) {
        clock.sleepMicroseconds(deadline - now);
    } else {
        mBase = now;
        mFrames = 0;
    }
}

FrameLoopState& frameLoopState() {
    static FrameLoopState sState;
    return sState;
}

void presentFrame() {
    // The platform's test aids see the frame before it is presented.
    TVKIT_SYSTEM_FrameDrawn();
    eglSwapBuffers(_gEglDisplay, _gEglSurface);
    ++gFramesPresented;
}

long framesPresented() {
    return gFramesPresented;
}

void runFrames() {
    char const* const exitSetting = std::getenv(kExitAfterFirstFrameVariable);
    bool const exitAfterFirstFrame = exitSetting && std::strcmp(exitSetting, "1") == 0;
    PortClock& clock = PortClock::current();
    FramePacer pacer;
    pacer.start(clock);
    bool first = true;
    for (;;) {
        // What the platform reported since the last frame, before the running flag is read:
        // a stop requested during start-up ends the loop before its first frame.
        drainPlatformEvents();
        if (!_gIsRunning) {
            break;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        run_kpz();
        presentFrame();
        if (first && exitAfterFirstFrame) {
            diagnostic("first frame presented");
            OpenGLES_Stop();
        }
        first = false;
        pacer.afterSwap(clock);
    }
    // A quit may come in the middle of a transition; what it holds goes while the context lives.
    Vostrel::ScreenManager::discardTransitions();
    _FinalizeRender();
}

} // namespace Port

void Game_Run() {
    Port::diagnostic("KPX Game_run");
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    Vostrel::GraphicsGL::setViewport(0, 0, _gDispWidth, _gDispHeight);
    Port::diagnostic("Before initGame");
    initGame();
    // _gIsRunning is not set here: a stop requested while the game started (a terminate
    // message during loading) must end the loop before its first frame.
    Port::runFrames();
}

void run_kpz() {
    using Tumbel::GameSettings;
    Port::FrameLoopState& state = Port::frameLoopState();

    // The step. The clock wraps, so only the signed difference of two readings counts;
    // the first frame has no previous reading and takes the longest step.
    uint32_t const now = s3eTimerGetMs();
    float step = kMaxStep;
    if (!state.firstFrame) {
        step = static_cast<float>(static_cast<int32_t>(now - state.prev)) / 1000.0f;
    }
    state.firstFrame = false;
    state.prev = now;

    // Limits, the upper one first.
    if (step > kMaxStep) {
        step = kMaxStep;
    }
    if (step < kMinStep) {
        step = kMinStep;
    }
    state.secondsSinceLastUpdate = step;

    // The game, or only the loading overlay while the loader thread enters a screen.
    if (loaderThreadRuns()) {
        state.gameHasDetectedAsyncLoad = true;
        Vostrel::ScreenManager::loadingOverlayUpdate(step);
        if (tumbel) {
            tumbel->createRockRTT();
            tumbel->createResultsRTT();
        }
    } else {
        if (state.gameHasDetectedAsyncLoad) {
            state.gameHasDetectedAsyncLoad = false;
            Vostrel::ScreenManager::requestDestroyLoadingOverlay();
        }
        if (tumbel) {
            tumbel->update(step);
        }
    }

    // The smoothed frame time.
    double const weight = GameSettings::weightRatio;
    GameSettings::frameTime = static_cast<float>(weight * static_cast<double>(GameSettings::frameTime) +
                                                 static_cast<double>(step) * (1.0 - weight));

    // Draw into the window even if a render target was left bound (also behind the
    // state cache's back).
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    Vostrel::GraphicsGL::getState().boundFramebuffer = 0;

    // A transparent clear lets a platform video show through where nothing is drawn.
    glClearColor(0.0f, 0.0f, 0.0f, isVideoPlaying() ? 0.0f : 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The whole screen.
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vostrel::GraphicsGL::setViewport(0, 0, static_cast<int>(screen.x), static_cast<int>(screen.y));

    if (loaderThreadRuns()) {
        Vostrel::ScreenManager::loadingOverlayDraw();
    } else if (tumbel) {
        tumbel->draw();
    }
}

void _FinalizeRender() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 2; ++i) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Port::presentFrame();
    }
}
