#include "game/settings/s3eDevice.h"

std::atomic<int> _gIsRunning(1);
std::atomic<int> iDeviceExit(0);
std::atomic<bool> bVideoStatus(false);

bool isVideoPlaying() {
    return bVideoStatus.load();
}

bool s3eDeviceCheckQuitRequest() {
    return iDeviceExit.load() != 0;
}

void s3eDeviceRequestQuit() {
    _gIsRunning = 0;
}
