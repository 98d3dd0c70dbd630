// What the calendar level select decides per day, apart from any widget: the state of a
// level row at a given time, and the text that tells when a wrapped day opens. Pure
// functions, so the day rules and the date text are tested (and fuzzed) on their own.
#pragma once

#include <cstdint>
#include <string>

namespace Tumbel {

class CalendarDays {
public:
    // One LevelInfo row as the calendar reads it. Dates are seconds since 1970 as the
    // database's strftime('%s', ...) gives them, 64 bits wide (0 for an undated level).
    struct Row {
        std::string name;
        std::string fileName;
        int stars = 0;
        bool unlocked = false;
        std::string collectible;
        int type = 0;
        int64_t startDate = 0;
        int64_t endDate = 0;
    };

    enum State {
        DAY_OPEN,      // unlocked: a numbered face by its stars
        DAY_OPENS_NOW, // a timed level whose start has come: stored unlocked, its gift opens
        DAY_WRAPPED,   // a timed level before its start: a gift covers the day
        DAY_EXPIRED,   // a timed level past its end: shown closed (the row stays unlocked)
        DAY_CLOSED,    // locked: the closed face
    };

    // The level type whose days are timed.
    static int const kTimedType = 2;

    // The day's state at now (local wall-clock seconds, as the dates are stored).
    static State dayState(Row const& row, int64_t now);
    static bool isOpen(State state) { return state == DAY_OPEN || state == DAY_OPENS_NOW; }

    // The opening-date text of a wrapped day: the format (a localised strftime pattern from
    // the string table) applied to the start date taken as UTC. Only date and time
    // conversions are honoured; any other '%' sequence is written as it stands. Empty when
    // the text does not fit in 511 bytes or the time has no calendar date.
    static std::string openingDateText(std::string const& format, int64_t startDate);
    // The format with every '%' that does not start a date or time conversion doubled.
    static std::string dateOnlyFormat(std::string const& format);
};

} // namespace Tumbel
