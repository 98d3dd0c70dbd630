// The real platform: X11 system layer, software media layer, in-memory volumes.
#pragma once

#include "platform/tvkit/Backend.h"
#include "platform/tvkit/Media.h"
#include "platform/tvkit/XSystem.h"

#include <mutex>

namespace tvkit {

// Joins the X11 layer, the media layer and the stored volumes behind the Backend interface. The
// methods may be called from different threads as far as the volumes go, because mVolumeLock
// covers them; the two layers answer for their own locking.
class RealBackend : public Backend {
public:
    int systemInitialize(int argc, char** argv, TVKIT_SYSTEM_CALLBACKS_T const* callbacks) override;
    int systemFinalize() override;
    int frameDrawn() override;
    int getSystemInfo(TVKIT_SYSTEM_INFO_T* info) override;
    int getDisplayId(TVKIT_DISPLAY_ID_T* displayId) override;
    int setResolution(int width, int height) override;
    int setCustomCursor(TVKIT_CURSOR_T const* cursor) override;
    int setCursorShape(int shape, int param1, int param2) override;
    int getVolume(int volumeType, unsigned char* volume) override;
    int setVolume(int output, int volumeType, int mode, unsigned char volume, unsigned char* result) override;
    void log(char const* format, va_list args) override;

    int mediaInitialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config) override;
    int mediaFinalize() override;
    int playFile(TVKIT_CHANNEL channel, char const* path, int flag) override;
    int playBuffer(TVKIT_CHANNEL channel, void const* data, unsigned int length) override;
    int stop(TVKIT_CHANNEL channel) override;
    int pause(TVKIT_CHANNEL channel) override;
    int resume(TVKIT_CHANNEL channel) override;

    // Direct access to the owned media layer, for uses beyond the Backend interface; the reference
    // lives as long as this object.
    MediaLayer& media() { return mMedia; }

private:
    XSystem mSystem;
    MediaLayer mMedia;
    // Guards mVolumes and nothing else.
    std::mutex mVolumeLock;
    // One level per volume type, indexed by the type number.
    unsigned char mVolumes[TVKIT_VOLUME_TYPE_COUNT] = {20, 20, 20, 20};
};

// The single shared instance, created on first use and kept until the process ends.
RealBackend& theRealBackend();

} // namespace tvkit
