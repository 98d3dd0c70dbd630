#include "game/settings/s3eDevice.h"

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
    int const raised = saved + saved * 90 / 100;
    return static_cast<unsigned char>(raised > 100 ? 100 : raised);
}

unsigned char videoVolumeBeforeRaise(unsigned char current) {
    int const before = current * 10 / 19;
    return static_cast<unsigned char>(before < 1 ? 1 : (before > 100 ? 100 : before));
}
