/*
 * Implements the platform interface by passing system calls to the X11 layer and playback calls to
 * the media layer. One process-wide object owns both layers, and both accessors answer that same
 * object. Only system information, volumes and log output are handled here; the volumes are plain
 * numbers in memory behind their own lock, so they need no initialised system layer.
 */
#include "platform/tvkit/RealBackend.h"

#include "platform/tvkit/Log.h"
#include "platform/tvkit/Settings.h"

#include <cstdio>
#include <cstring>

namespace tvkit {

// The static pointer is set up once, on the first call, even when several threads make that call
// together.
RealBackend& theRealBackend() {
    // Never destroyed: the platform's threads may outlive static destruction at exit.
    static RealBackend* backend = new RealBackend;
    return *backend;
}

Backend& realBackend() { return theRealBackend(); }

int RealBackend::systemInitialize(int argc, char** argv, TVKIT_SYSTEM_CALLBACKS_T const* callbacks) {
    return mSystem.initialize(argc, argv, callbacks);
}

int RealBackend::systemFinalize() { return mSystem.finalize(); }

int RealBackend::frameDrawn() { return mSystem.frameDrawn(); }

int RealBackend::getSystemInfo(TVKIT_SYSTEM_INFO_T* info) {
    if (!info)
        return -1;
    // Clearing first gives every field not set below a value of zero.
    std::memset(info, 0, sizeof *info);
    // snprintf cuts a model name that is too long for the field and still terminates it.
    std::snprintf(info->modelName, sizeof info->modelName, "%s", modelName().c_str());
    std::snprintf(info->softwareVersion, sizeof info->softwareVersion, "%s", "tvkit 1.0");
    // These are the fixed panel dimensions; a setResolution call does not change them.
    info->panelWidth = XSystem::kWidth;
    info->panelHeight = XSystem::kHeight;
    return 0;
}

int RealBackend::getDisplayId(TVKIT_DISPLAY_ID_T* displayId) { return mSystem.displayId(displayId); }
int RealBackend::setResolution(int width, int height) { return mSystem.setResolution(width, height); }
int RealBackend::setCustomCursor(TVKIT_CURSOR_T const* cursor) { return mSystem.setCustomCursor(cursor); }
int RealBackend::setCursorShape(int shape, int param1, int param2) {
    return mSystem.setCursorShape(shape, param1, param2);
}

// The type is checked before it indexes mVolumes, and a refused call leaves *volume untouched.
int RealBackend::getVolume(int volumeType, unsigned char* volume) {
    if (!volume || volumeType < 0 || volumeType >= TVKIT_VOLUME_TYPE_COUNT) {
        logLine("TVKIT_SYSTEM_GetVolume(%d) refused", volumeType);
        return -1;
    }
    std::lock_guard<std::mutex> guard(mVolumeLock);
    *volume = mVolumes[volumeType];
    return 0;
}

// Only output 0 and mode 0 are accepted. The level is stored for getVolume and is not handed to
// the media layer from here; result may be null.
int RealBackend::setVolume(int output, int volumeType, int mode, unsigned char volume, unsigned char* result) {
    if (output != 0 || mode != 0 || volumeType < 0 || volumeType >= TVKIT_VOLUME_TYPE_COUNT ||
        volume > TVKIT_VOLUME_MAX) {
        logLine("TVKIT_SYSTEM_SetVolume(%d, %d, %d, %u) refused", output, volumeType, mode, unsigned(volume));
        return -1;
    }
    std::lock_guard<std::mutex> guard(mVolumeLock);
    mVolumes[volumeType] = volume;
    if (result)
        *result = volume;
    return 0;
}

// Prints the text as given, without adding a line end. The flush gets it out even if the program
// dies soon after. args is used up on return, so the caller must not read it again.
void RealBackend::log(char const* format, va_list args) {
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
}

int RealBackend::mediaInitialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config) {
    return mMedia.initialize(callback, config);
}
int RealBackend::mediaFinalize() { return mMedia.finalize(); }
int RealBackend::playFile(TVKIT_CHANNEL channel, char const* path, int flag) {
    return mMedia.playFile(channel, path, flag);
}
int RealBackend::playBuffer(TVKIT_CHANNEL channel, void const* data, unsigned int length) {
    return mMedia.playBuffer(channel, data, length);
}
int RealBackend::stop(TVKIT_CHANNEL channel) { return mMedia.stop(channel); }
int RealBackend::pause(TVKIT_CHANNEL channel) { return mMedia.pause(channel); }
int RealBackend::resume(TVKIT_CHANNEL channel) { return mMedia.resume(channel); }

} // namespace tvkit
