/*
 * Gives the current time, raw or formatted, from a clock that can be swapped at run time. The
 * functions that need the present moment go through now(), so one installed clock shifts them all
 * together. Both formatting functions share formatTm and differ in the time zone used to break the
 * seconds down.
 */
#include "Vostrel/core/DateTime.h"

#include <ctime>
#include <utility>

namespace Vostrel {

namespace {
DateTime::Clock& installedClock() {
    static DateTime::Clock clock;
    return clock;
}
} // namespace

void DateTime::setClock(Clock clock) {
    installedClock() = std::move(clock);
}

long DateTime::now() {
    Clock const& clock = installedClock();
    return clock ? clock() : static_cast<long>(std::time(nullptr));
}

long DateTime::getCurrentUnixLocalTime() {
    std::time_t now = static_cast<std::time_t>(DateTime::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    utc.tm_isdst = -1;
    // mktime reads the UTC fields as local time, so asLocal is now minus the zone offset. At
    // UTC+2, now 1000000 gives asLocal 992800, and the difference of 7200 added back yields
    // 1007200.
    std::time_t asLocal = std::mktime(&utc);
    return static_cast<long>(now) + (static_cast<long>(now) - static_cast<long>(asLocal));
}

namespace {
unsigned formatTm(char* buffer, unsigned size, std::string const& format, std::tm const& t) {
    if (!buffer || size == 0) {
        return 0;
    }
    size_t n = std::strftime(buffer, size, format.c_str(), &t);
    if (n == 0) {
        // After a return of 0 strftime leaves the buffer contents unspecified, so it is made an
        // empty string.
        buffer[0] = '\0';
    }
    return static_cast<unsigned>(n);
}
} // namespace

unsigned DateTime::formatUnixTimeString(char* buffer, unsigned size, std::string const& format, long time) {
    std::time_t tt = static_cast<std::time_t>(time);
    std::tm t{};
    gmtime_r(&tt, &t);
    return formatTm(buffer, size, format, t);
}

unsigned DateTime::formatTimeString(char* buffer, unsigned size, std::string const& format) {
    std::time_t now = static_cast<std::time_t>(DateTime::now());
    std::tm t{};
    localtime_r(&now, &t);
    return formatTm(buffer, size, format, t);
}

void DateTime::getLocalTimeHourMinutesSeconds(int& hour, int& minutes, int& seconds) {
    std::time_t now = static_cast<std::time_t>(DateTime::now());
    std::tm t{};
    localtime_r(&now, &t);
    hour = t.tm_hour;
    minutes = t.tm_min;
    seconds = t.tm_sec;
}

} // namespace Vostrel
