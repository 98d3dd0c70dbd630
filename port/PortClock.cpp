/*
 * Reads time and sleeps through the system's calls, behind one global pointer that install swaps
 * and current follows.
 */
#include "port/PortClock.h"

#include <sys/time.h>

#include <cerrno>
#include <ctime>

namespace Port {

namespace {

PortClock gSystemClock;
PortClock* gClock = &gSystemClock;

} // namespace

uint32_t PortClock::wallMilliseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    uint64_t const ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_usec) / 1000u;
    // Keeps the low 32 bits; unsigned differences stay right across the wrap: 5 minus 4294967290
    // gives 11.
    return static_cast<uint32_t>(ms);
}

int64_t PortClock::monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + int64_t(now.tv_nsec) / 1000;
}

void PortClock::sleepMicroseconds(int64_t microseconds) {
    if (microseconds <= 0) {
        return;
    }
    // 1500000 microseconds become 1 second and 500000000 nanoseconds; an interrupted nanosleep
    // writes the rest back into wait.
    timespec wait{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    // Signals (a terminate request) do not cut the wait short.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

PortClock& PortClock::current() {
    return *gClock;
}

PortClock* PortClock::install(PortClock* clock) {
    PortClock* previous = gClock;
    gClock = clock ? clock : &gSystemClock;
    // Null stands for the system's clock, so handing the result back to install restores what was
    // there.
    return previous == &gSystemClock ? nullptr : previous;
}

} // namespace Port
