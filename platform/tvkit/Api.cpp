// The C interface: each call goes to the installed backend.
#include "platform/tvkit/Backend.h"

#include <atomic>
#include <cstddef>

namespace tvkit {

namespace {
// Null stands for the real backend. Being atomic, it can be swapped while other threads make
// calls.
std::atomic<Backend*> gInstalled{nullptr};
}

// The pointer is read afresh on each call, so a newly installed backend takes effect from the next
// one. A call already under way goes on in the backend it started with, which must therefore stay
// alive until that call returns.
Backend& backend() {
    Backend* b = gInstalled.load();
    return b ? *b : realBackend();
}

// Reads the old pointer and stores the new in one step. The answer is null when the real backend
// was in use, and passing that null back restores it. Ownership stays with the caller.
Backend* installBackend(Backend* replacement) { return gInstalled.exchange(replacement); }

// The wire layouts other code relies on.
static_assert(sizeof(TVKIT_CURSOR_T) == 276, "cursor record is 276 bytes");
// The size check alone would still pass if two fields of equal size changed places, so the offsets
// are pinned as well.
static_assert(offsetof(TVKIT_CURSOR_T, shape) == 256 && offsetof(TVKIT_CURSOR_T, width) == 272,
              "cursor record layout");
static_assert(sizeof(TVKIT_ADDITIONAL_INPUT_INFO_T) == 16, "additional-input record is 16 bytes");
static_assert(offsetof(TVKIT_ADDITIONAL_INPUT_INFO_T, eventType) == 8 &&
                  offsetof(TVKIT_ADDITIONAL_INPUT_INFO_T, value) == 12,
              "additional-input record layout");
static_assert(sizeof(TVKIT_MEDIA_CONFIG_T) == 16, "media configuration is four 32-bit integers");

} // namespace tvkit

using tvkit::backend;

extern "C" {

int TVKIT_SYSTEM_Initialize(int argc, char** argv, TVKIT_SYSTEM_CALLBACKS_T const* callbacks) {
    return backend().systemInitialize(argc, argv, callbacks);
}
int TVKIT_SYSTEM_Finalize(void) { return backend().systemFinalize(); }
// Backend gives this one a default body, so a backend that does not override it answers 0.
int TVKIT_SYSTEM_FrameDrawn(void) { return backend().frameDrawn(); }
int TVKIT_SYSTEM_GetSystemInfo(TVKIT_SYSTEM_INFO_T* info) { return backend().getSystemInfo(info); }
int TVKIT_SYSTEM_GetDisplayId(TVKIT_DISPLAY_ID_T* displayId) { return backend().getDisplayId(displayId); }
int TVKIT_SYSTEM_SetResolution(int width, int height) { return backend().setResolution(width, height); }
int TVKIT_SYSTEM_SetCustomCursor(TVKIT_CURSOR_T const* cursor) { return backend().setCustomCursor(cursor); }
int TVKIT_SYSTEM_SetCursorShape(int shape, int param1, int param2) {
    return backend().setCursorShape(shape, param1, param2);
}
int TVKIT_SYSTEM_GetVolume(int volumeType, unsigned char* volume) {
    return backend().getVolume(volumeType, volume);
}
int TVKIT_SYSTEM_SetVolume(int output, int volumeType, int mode, unsigned char volume, unsigned char* result) {
    return backend().setVolume(output, volumeType, mode, volume, result);
}

// A variadic call cannot be passed on as it is, so the arguments travel as a va_list. A null
// format is dropped here and never reaches the backend.
void TVKIT_LOG_DBGPrint(char const* format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    // The backend may walk the list only once; one that needs a second pass must take a va_copy
    // first.
    backend().log(format, args);
    va_end(args);
}

int TVKIT_MEDIA_Initialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config) {
    return backend().mediaInitialize(callback, config);
}
int TVKIT_MEDIA_Finalize(void) { return backend().mediaFinalize(); }
int TVKIT_MEDIA_PlayFile(TVKIT_CHANNEL channel, char const* path, int flag) {
    return backend().playFile(channel, path, flag);
}
int TVKIT_MEDIA_PlayBuffer(TVKIT_CHANNEL channel, void const* data, unsigned int length) {
    return backend().playBuffer(channel, data, length);
}
int TVKIT_MEDIA_Stop(TVKIT_CHANNEL channel) { return backend().stop(channel); }
int TVKIT_MEDIA_Pause(TVKIT_CHANNEL channel) { return backend().pause(channel); }
int TVKIT_MEDIA_Resume(TVKIT_CHANNEL channel) { return backend().resume(channel); }

} // extern "C"
