#pragma once

#include <functional>
#include <string>

namespace Vostrel {

class DateTime {
public:
    // Seconds since 1970 (UTC) that every function below takes as "now".
    typedef std::function<long()> Clock;
    // Replaces the system clock (tests, replays); an empty clock restores the system clock.
    static void setClock(Clock clock);
    // Seconds since 1970 from the installed clock, else the system's.
    static long now();

    // The local wall-clock time in seconds, counted as if it were UTC.
    static long getCurrentUnixLocalTime();
    // strftime of the given time taken as UTC; characters written, 0 when it did not fit.
    static unsigned formatUnixTimeString(char* buffer, unsigned size, std::string const& format, long time);
    // strftime of the current local time.
    static unsigned formatTimeString(char* buffer, unsigned size, std::string const& format);
    static void getLocalTimeHourMinutesSeconds(int& hour, int& minutes, int& seconds);
};

} // namespace Vostrel
