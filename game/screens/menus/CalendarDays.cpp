/*
 * Sorts a level row into a day state by its lock, type and dates, and prints a start date through
 * a pattern that dateOnlyFormat first limits to known strftime conversions.
 */
#include "game/screens/menus/CalendarDays.h"

#include <cstring>
#include <ctime>

namespace Tumbel {

// A locked timed day looks at its start, an unlocked one at its end, and both limits are
// inclusive: a start of 100 opens at 100, an end of 200 expires at 200. An end of 0 means none.
CalendarDays::State CalendarDays::dayState(Row const& row, int64_t now) {
    bool const timed = row.type == kTimedType;
    if (!row.unlocked) {
        if (!timed) {
            return DAY_CLOSED;
        }
        return row.startDate <= now ? DAY_OPENS_NOW : DAY_WRAPPED;
    }
    if (timed && row.endDate != 0 && now >= row.endDate) {
        return DAY_EXPIRED;
    }
    return DAY_OPEN;
}

std::string CalendarDays::dateOnlyFormat(std::string const& format) {
    // Conversions that read only the broken-down time (no locale text beyond names, no
    // padding or field-width extensions).
    static char const kDateAndTime[] = "aAbBcCdDeFgGhHIjmMprRSTuUVwWxXyYzZ";
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        char const c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // A '%' at the very end gives '\0', which strchr would find as the list's terminator,
        // hence the separate test below.
        char const next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (next == '%') {
            out += "%%";
            ++i;
        } else if (next != '\0' && std::strchr(kDateAndTime, next)) {
            out += '%';
            out += next;
            ++i;
        } else {
            // Only the '%' is used up, so "%5d" becomes "%%5d" and prints as "%5d".
            out += "%%";
        }
    }
    return out;
}

std::string CalendarDays::openingDateText(std::string const& format, int64_t startDate) {
    std::time_t const time = static_cast<std::time_t>(startDate);
    std::tm t{};
    // The cast back catches a date that a narrower time_t cannot hold.
    if (static_cast<int64_t>(time) != startDate || !gmtime_r(&time, &t)) {
        return std::string();
    }
    char buffer[512];
    size_t const n = std::strftime(buffer, sizeof buffer, dateOnlyFormat(format).c_str(), &t);
    return std::string(buffer, n);
}

} // namespace Tumbel
