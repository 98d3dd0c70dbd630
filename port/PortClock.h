// The port's clock and sleep: the frame loop, the frame pacing and the shut-down read time
// and wait only through this seam, so tests run them on an injected clock and never wait.
#pragma once

#include <cstdint>

namespace Port {

class PortClock {
public:
    virtual ~PortClock() = default;
    // The system clock in milliseconds (seconds * 1000 + microseconds / 1000), wrapping at
    // 32 bits: only differences of two readings mean anything.
    virtual uint32_t wallMilliseconds();
    // A steady clock in microseconds, for pacing.
    virtual int64_t monotonicMicroseconds();
    virtual void sleepMicroseconds(int64_t microseconds);

    // The clock in use: the system's unless a test installed its own.
    static PortClock& current();
    // Installs a clock (null restores the system's); answers the one it replaces.
    static PortClock* install(PortClock* clock);
};

} // namespace Port
