/*
 * Runs the program from the first set-up to the last release. runProcess brings up the crash
 * handler, the platform, the media layer and the EGL display in that order, lets Game_Run show
 * frames, and ends in shutDown, which also serves a display that never came up. The platform's
 * messages take a detour: MsgEventHandler only queues them, and handleSystemMessage acts on them
 * when the queue is drained on the main thread. The EGL handles are globals shared by
 * OpenGLES_Initialize and OpenGLES_Finalize, and their "none" values tell what still has to be
 * released.
 */
#include "port/PortMain.h"

#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/settings/GameSettings.h"
#include "game/settings/s3eDevice.h"
#include "port/CrashHandler.h"
#include "port/EditorFiles.h"
#include "port/FrameLoop.h"
#include "port/MediaEvents.h"
#include "port/PlatformEvents.h"
#include "port/PortClock.h"
#include "port/PortDiagnostics.h"
#include "port/RemoteInput.h"
#include "port/StackLimit.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

EGLDisplay _gEglDisplay = EGL_NO_DISPLAY;
EGLSurface _gEglSurface = EGL_NO_SURFACE;
EGLContext _gEglContext = EGL_NO_CONTEXT;
int _gDispWidth = 0;
int _gDispHeight = 0;
TVKIT_CURSOR_T cc;

namespace {

int const kScreenWidth = 1280;
int const kScreenHeight = 720;
char const* const kCursorImage = "/Tumbel/Cursors/oskatvpg4blankcursor.png";
int64_t const kShutDownPause = 500000; // microseconds

// Answers 0, the failure value of OpenGLES_Initialize, so a failed step can return the call
// itself. eglGetError also resets the error, so it is read once, for the first line.
int eglFailure(char const* message) {
    Port::diagnostic("%s [error code : %d]", message, static_cast<int>(eglGetError()));
    Port::diagnostic("InitializeEGL Fali");
    return 0;
}

// The custom cursor: the blank cursor image of the content folder, found from the working
// folder (the environment's PWD may be missing or stale). A path that does not fit the
// record leaves the platform's own cursor.
void installCursor() {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) {
        Port::diagnostic("the working folder cannot be read; no custom cursor");
        return;
    }
    std::string const path = std::string(folder) + kCursorImage;
    // The path needs one byte more for its closing zero, so a path exactly as long as the field is
    // already too long.
    if (path.size() >= sizeof cc.imagePath) {
        Port::diagnostic(
            "custom cursor path is %zu bytes long, more than the platform takes; no custom cursor",
            path.size());
        return;
    }
    std::memset(&cc, 0, sizeof cc);
    std::memcpy(cc.imagePath, path.c_str(), path.size() + 1);
    cc.shape = TVKIT_CURSOR_SHAPE_CUSTOM;
    cc.hotspotX = 0;
    cc.hotspotY = 0;
    cc.visible = 1;
    cc.width = 36;
    cc.height = 36;
    TVKIT_LOG_DBGPrint("%s: custom cursor name = %s\n", "main", cc.imagePath);
    TVKIT_SYSTEM_SetCustomCursor(&cc);
    TVKIT_SYSTEM_SetCursorShape(TVKIT_CURSOR_SHAPE_CUSTOM, 0, 0);
}

// The order matters: the level writes first, because what it writes may join the pending writes
// flushed next; channels and music stop while the media layer still runs; media is finalized
// before the system, the reverse of start-up.
void shutDown(Port::StackLimit& stack) {
    // The screens still stand: a level being played writes what its attempt holds, as leaving
    // it would (the exit key ends the program without leaving any screen).
    Vostrel::GameScreen* const level = Vostrel::ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME);
    if (auto* game = dynamic_cast<Tumbel::Screen_Game*>(level)) {
        game->writeBeforeQuit();
    }
    // Progress writes kept for a retry (a lock held elsewhere, a full disk) have their last
    // chance now: once the process ends nothing would try them again.
    if (Vostrel::DatabaseManager::pendingWriteCount() > 0 && !Vostrel::DatabaseManager::flushPendingWrites()) {
        Port::diagnostic("%zu progress write(s) could not be saved before the end and are lost",
                         Vostrel::DatabaseManager::pendingWriteCount());
    }
    // Both pauses go through the port's clock, so an injected clock can skip the full second they
    // add up to.
    Port::PortClock& clock = Port::PortClock::current();
    OpenGLES_Finalize();
    TVKIT_SYSTEM_SetCursorShape(TVKIT_CURSOR_SHAPE_DEFAULT, 0, 0);
    clock.sleepMicroseconds(kShutDownPause);
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    sound->stopAllSoundChannels();
    sound->stopMusic();
    clock.sleepMicroseconds(kShutDownPause);
    TVKIT_MEDIA_PlayFile(TVKIT_CHANNEL_MUSIC, "appsrc://", TVKIT_MEDIA_FLAG_VIDEO);
    TVKIT_MEDIA_Finalize();
    TVKIT_SYSTEM_Finalize();
    stack.restore();
}

} // namespace

int OpenGLES_Initialize(int width, int height, int bitsPerPixel, int /*flag*/) {
    TVKIT_DISPLAY_ID_T displayId = 0;
    if (TVKIT_SYSTEM_GetDisplayId(&displayId) != 0) {
        Port::diagnostic("TVKIT_SYSTEM_GetDisplayId Fali");
        return 0;
    }
    if (TVKIT_SYSTEM_SetResolution(width, height) != 0) {
        Port::diagnostic("ZUR_GX_SetWindowResolution Fail");
        return 0;
    }

    // The exact channel sizes the config must have: runProcess asks for 32 bits, so 8 each for
    // red, green, blue and alpha.
    EGLint red = 5, green = 6, blue = 5, alpha = 0;
    if (bitsPerPixel == 32) {
        red = green = blue = alpha = 8;
    } else if (bitsPerPixel == 24) {
        red = green = blue = 8;
        alpha = 0;
    }

    _gEglDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (_gEglDisplay == EGL_NO_DISPLAY) {
        return eglFailure("eglGetDisplay() failed");
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(_gEglDisplay, &major, &minor)) {
        return eglFailure("eglInitialize() failed");
    }
    EGLint count = 0;
    if (!eglGetConfigs(_gEglDisplay, nullptr, 0, &count) || count <= 0) {
        return eglFailure("eglGetConfigs() failed");
    }
    // eglChooseConfig treats these sizes as minimums, so a match may have more bits than asked;
    // the loop below picks the exact channel sizes. Depth is only held to the minimum of 24.
    EGLint const wanted[] = {EGL_RED_SIZE,   4, EGL_GREEN_SIZE, 4,  EGL_BLUE_SIZE, 4,
                             EGL_ALPHA_SIZE, 4, EGL_DEPTH_SIZE, 24, EGL_NONE};
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    EGLint chosen = 0;
    if (!eglChooseConfig(_gEglDisplay, wanted, configs.data(), count, &chosen) || chosen <= 0) {
        return eglFailure("eglChooseConfig() failed");
    }
    EGLConfig config = nullptr;
    for (EGLint i = 0; i < chosen && !config; ++i) {
        EGLint r = 0, g = 0, b = 0, a = 0, depth = 0;
        eglGetConfigAttrib(_gEglDisplay, configs[size_t(i)], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(_gEglDisplay, configs[size_t(i)], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(_gEglDisplay, configs[size_t(i)], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(_gEglDisplay, configs[size_t(i)], EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(_gEglDisplay, configs[size_t(i)], EGL_DEPTH_SIZE, &depth);
        // For 32 bits, a config with 4 bits per channel passes the minimums but is turned down
        // here; the first with 8 in all four wins and ends the loop.
        if (r == red && g == green && b == blue && a == alpha) {
            config = configs[size_t(i)];
            Port::diagnostic("Selected config: R=%d G=%d B=%d A=%d Depth=%d", r, g, b, a, depth);
        }
    }
    if (!config) {
        Port::diagnostic("No suitable configs found");
        Port::diagnostic("InitializeEGL Fali");
        return 0;
    }

    _gEglSurface =
        eglCreateWindowSurface(_gEglDisplay, config, static_cast<EGLNativeWindowType>(displayId), nullptr);
    if (_gEglSurface == EGL_NO_SURFACE) {
        return eglFailure("eglCreateWindowSurface() failed");
    }
    EGLint const contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    _gEglContext = eglCreateContext(_gEglDisplay, config, EGL_NO_CONTEXT, contextAttributes);
    if (_gEglContext == EGL_NO_CONTEXT) {
        return eglFailure("eglCreateContext() failed");
    }
    // Binds the context to the calling thread, which has to be the one that draws; runProcess
    // fetches the OES functions only after this.
    eglMakeCurrent(_gEglDisplay, _gEglSurface, _gEglSurface, _gEglContext);
    eglSwapInterval(_gEglDisplay, 1);
    _gDispWidth = width;
    _gDispHeight = height;
    return 1;
}

// Releases nothing: it only clears the flag, and the EGL objects stand until shutDown runs after
// Game_Run has returned.
void OpenGLES_Stop() {
    _gIsRunning = 0;
}

// Works after a start that failed half-way, since the surface and the context are each tested on
// their own, and a second call returns at once because the display is reset at the end.
void OpenGLES_Finalize() {
    if (_gEglDisplay == EGL_NO_DISPLAY) {
        return;
    }
    // Unbound first, because EGL puts off destroying a surface or context while it is current.
    eglMakeCurrent(_gEglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_gEglSurface != EGL_NO_SURFACE) {
        eglDestroySurface(_gEglDisplay, _gEglSurface);
        _gEglSurface = EGL_NO_SURFACE;
    }
    if (_gEglContext != EGL_NO_CONTEXT) {
        eglDestroyContext(_gEglDisplay, _gEglContext);
        _gEglContext = EGL_NO_CONTEXT;
    }
#if !defined(VOSTREL_SANITIZED)
    // Unloads the GL driver. Sanitizer builds keep it: LeakSanitizer names the frames of a
    // library only while it is mapped, and the driver's own leaks are suppressed by name.
    eglTerminate(_gEglDisplay);
#endif
    _gEglDisplay = EGL_NO_DISPLAY;
}

// Only the type is kept; the other arguments are dropped, and no cursor, volume or screen is
// touched on the platform's thread.
int MsgEventHandler(TVKIT_MSG_TYPE_T type, unsigned int, unsigned char*, unsigned short) {
    Port::platformEvents().push(Port::PlatformEvent::systemMessage(type));
    return 0;
}

namespace Port {

void handleSystemMessage(int type) {
    switch (type) {
    case TVKIT_MSG_FOCUS_IN:
        TVKIT_SYSTEM_SetCursorShape(TVKIT_CURSOR_SHAPE_CUSTOM, 0, 0);
        break;
    case TVKIT_MSG_FOCUS_OUT:
        if (Tumbel::GameSettings::mTerminatingApp) {
            TVKIT_SYSTEM_SetCursorShape(TVKIT_CURSOR_SHAPE_DEFAULT, 0, 0);
        }
        break;
    case TVKIT_MSG_TERMINATE:
        diagnostic("[*] This application will be terminated soon.");
        iDeviceExit = 1;
        // A raise made for a video could outlast the program, so the viewer's volume is put back
        // before the media channel stops.
        resetVolumeIfChanged();
        TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC);
        OpenGLES_Stop();
        TVKIT_SYSTEM_SetCursorShape(TVKIT_CURSOR_SHAPE_DEFAULT, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace Port

namespace Port {

int runProcess(int argc, char** argv) {
    if (!installCrashHandler()) {
        std::fprintf(stderr, "error setting signal handler for %d (%s)\n", SIGSEGV, strsignal(SIGSEGV));
        return 1;
    }
    diagnostic("KPX main");
    StackLimit stack;
    stack.raise();

    // "--editor[=<level image>]": start-up opens the level editor instead of the main menu.
    editorStart() = parseEditorOption(argc, argv);

    // The platform's callbacks queue what they are given for the frame loop (PlatformEvents.h).
    connectPlatformEvents();
    TVKIT_SYSTEM_CALLBACKS_T const callbacks = {&MsgEventHandler, &KeyEventCallback, &MouseEventCallback};
    // The sound hook is connected above and the media callback is handed over only further down,
    // so no media event can arrive before the hook stands.
    int const systemResult = TVKIT_SYSTEM_Initialize(argc, argv, &callbacks);
    if (systemResult != 0) {
        diagnostic("[ERROR] NDK SYSTEM Initialization FAILED! [%d]\n", systemResult);
        return 1;
    }

    // The chip flag from the model text.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    TVKIT_SYSTEM_INFO_T info{};
    bool const haveInfo = TVKIT_SYSTEM_GetSystemInfo(&info) == 0;
    // Closes the text whatever the platform wrote, so strstr cannot run past the field; the model
    // name may hold the searched text anywhere.
    info.modelName[sizeof info.modelName - 1] = '\0';
    Tumbel::GameSettings::isK27 = haveInfo && std::strstr(info.modelName, "oska804n") != nullptr;

    TVKIT_MEDIA_CONFIG_T const mediaConfig = {1, 5, 0, 20};
    if (TVKIT_MEDIA_Initialize(&_MediaEventCallback, &mediaConfig) != 0) {
        diagnostic("\n[ERROR] failed to initialize the OSKA Audio");
        // The system layer is already up at this point, so this early exit has to close it.
        TVKIT_SYSTEM_Finalize();
        return 1;
    }

    // The display. The OES entry points are fetched once a context is current.
    int const displayReady = OpenGLES_Initialize(kScreenWidth, kScreenHeight, 32, 1);
    if (displayReady && !Vostrel::GLExtensions::fetchOESFunctions()) {
        diagnostic("some OES extension functions are missing; render targets may not work");
    }

    // The cursor, then the frames until the loop is stopped, then the shut-down.
    installCursor();
    if (displayReady) {
        Game_Run();
    } else {
        diagnostic("[ERROR] SAMPLE OPENGLES Initialize FAILED!");
    }

    // A failed display skips the frames but not the release: the system and media layers are up,
    // so shutDown runs either way and the exit code tells the difference.
    shutDown(stack);
    return displayReady ? 0 : 1;
}

} // namespace Port
