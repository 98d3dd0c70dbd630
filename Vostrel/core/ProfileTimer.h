#pragma once

namespace Vostrel {

// Profiling hooks so code can stay instrumented; they record nothing.
class ProfileTimer {
public:
    static void reserve(unsigned count) { (void)count; }
    static void startSection(unsigned section) { (void)section; }
    static void stopSection(unsigned section) { (void)section; }
    static void reset() {}
    static void printLog() {}
};

} // namespace Vostrel
