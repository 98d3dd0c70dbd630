/*
 * Holds the model name and video length for the whole process, behind one lock.
 */
#include "platform/tvkit/Settings.h"

#include <mutex>

namespace tvkit {

namespace {
std::mutex gLock;
std::string gModel = "DESKTOP-X11";
double gVideoSeconds = 3.0;
} // namespace

std::string modelName() {
    std::lock_guard<std::mutex> guard(gLock);
    // Answers a copy, made while the lock is held, so no caller keeps a reference into gModel.
    return gModel;
}

void setModelName(std::string const& name) {
    std::lock_guard<std::mutex> guard(gLock);
    gModel = name;
}

double videoSeconds() {
    std::lock_guard<std::mutex> guard(gLock);
    return gVideoSeconds;
}

void setVideoSeconds(double seconds) {
    std::lock_guard<std::mutex> guard(gLock);
    gVideoSeconds = seconds;
}

} // namespace tvkit
