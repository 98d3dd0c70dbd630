#pragma once

#include <string>

namespace Vostrel {

class DateTime {
public:
    // The local wall-clock time in seconds, counted as if it were UTC.
    static long getCurrentUnixLocalTime();
    // strftime of the given time taken as UTC; characters written, 0 when it did not fit.
    static unsigned formatUnixTimeString(char* buffer, unsigned size, std::string const& format, long time);
    // strftime of the current local time.
    static unsigned formatTimeString(char* buffer, unsigned size, std::string const& format);
    static void getLocalTimeHourMinutesSeconds(int& hour, int& minutes, int& seconds);
};

} // namespace Vostrel
