// The implementation behind the C interface. The real platform is the default; a test installs a
// fake (TvkitTesting.h) that takes every call instead.
#pragma once

#include "platform/tvkit/tvkit.h"

#include <cstdarg>

namespace tvkit {

class Backend {
public:
    virtual ~Backend() = default;

    virtual int systemInitialize(int argc, char** argv, TVKIT_SYSTEM_CALLBACKS_T const* callbacks) = 0;
    virtual int systemFinalize() = 0;
    virtual int getSystemInfo(TVKIT_SYSTEM_INFO_T* info) = 0;
    virtual int getDisplayId(TVKIT_DISPLAY_ID_T* displayId) = 0;
    virtual int setResolution(int width, int height) = 0;
    virtual int setCustomCursor(TVKIT_CURSOR_T const* cursor) = 0;
    virtual int setCursorShape(int shape, int param1, int param2) = 0;
    virtual int getVolume(int volumeType, unsigned char* volume) = 0;
    virtual int setVolume(int output, int volumeType, int mode, unsigned char volume, unsigned char* result) = 0;
    virtual void log(char const* format, va_list args) = 0;
    // A test aid: the program drew a frame (see TVKIT_SYSTEM_FrameDrawn).
    virtual int frameDrawn() { return 0; }

    virtual int mediaInitialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config) = 0;
    virtual int mediaFinalize() = 0;
    virtual int playFile(TVKIT_CHANNEL channel, char const* path, int flag) = 0;
    virtual int playBuffer(TVKIT_CHANNEL channel, void const* data, unsigned int length) = 0;
    virtual int stop(TVKIT_CHANNEL channel) = 0;
    virtual int pause(TVKIT_CHANNEL channel) = 0;
    virtual int resume(TVKIT_CHANNEL channel) = 0;
};

// The backend the C functions use now.
Backend& backend();
// Installs a backend (null restores the real one); answers the one it replaces.
Backend* installBackend(Backend* replacement);
// The real platform.
Backend& realBackend();

} // namespace tvkit
