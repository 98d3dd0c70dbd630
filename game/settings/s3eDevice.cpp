/*
 * Keeps the run, quit and video flags as atomics and changes the television volume around a video.
 * raiseVideoVolume and restoreVideoVolume share g_AppVolume, where 0 means that nothing is saved,
 * so a restore without a successful raise does nothing.
 */
#include "game/settings/s3eDevice.h"

#include "platform/tvkit/tvkit.h"

std::atomic<int> _gIsRunning(1);
std::atomic<int> iDeviceExit(0);
std::atomic<bool> bVideoStatus(false);
std::atomic<unsigned char> g_AppVolume(0);

bool isVideoPlaying() {
    return bVideoStatus.load();
}

bool s3eDeviceCheckQuitRequest() {
    return iDeviceExit.load() != 0;
}

void s3eDeviceRequestQuit() {
    _gIsRunning = 0;
}

unsigned char videoRaisedVolume(unsigned char saved) {
    // The division truncates: 30 gives 30 + 27 = 57, while 53 already gives 100, as does every
    // larger value.
    int const raised = saved + saved * 90 / 100;
    return static_cast<unsigned char>(raised > 100 ? 100 : raised);
}

unsigned char videoVolumeBeforeRaise(unsigned char current) {
    // A volume of 100 always comes back as 52, so restoreVideoVolume prefers the saved value while
    // the raised one is still set.
    int const before = current * 10 / 19;
    return static_cast<unsigned char>(before < 1 ? 1 : (before > 100 ? 100 : before));
}

void raiseVideoVolume() {
    unsigned char volume = 0;
    if (TVKIT_SYSTEM_GetVolume(TVKIT_VOLUME_TYPE_TV, &volume) != 0 || volume == 0) {
        return;
    }
    g_AppVolume = volume;
    unsigned char result = 0;
    TVKIT_SYSTEM_SetVolume(0, TVKIT_VOLUME_TYPE_TV, 0, videoRaisedVolume(volume), &result);
}

void restoreVideoVolume(bool forgetWhenMuted) {
    unsigned char const saved = g_AppVolume;
    if (saved == 0) {
        return;
    }
    unsigned char volume = 0;
    if (TVKIT_SYSTEM_GetVolume(TVKIT_VOLUME_TYPE_TV, &volume) != 0) {
        return;
    }
    if (volume == 0) {
        if (forgetWhenMuted) {
            g_AppVolume = 0;
        }
        return;
    }
    // A volume other than the raised one was set by the viewer during the video.
    unsigned char const restore = volume == videoRaisedVolume(saved) ? saved : videoVolumeBeforeRaise(volume);
    unsigned char result = 0;
    // The saved volume is kept when setting fails, so that a later call can try again.
    if (TVKIT_SYSTEM_SetVolume(0, TVKIT_VOLUME_TYPE_TV, 0, restore, &result) == 0) {
        g_AppVolume = 0;
    }
}
