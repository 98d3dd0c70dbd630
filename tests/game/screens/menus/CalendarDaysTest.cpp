// The calendar's day rules and the opening-date text, apart from any screen.
#include "game/screens/menus/CalendarDays.h"

#include <gtest/gtest.h>

using Tumbel::CalendarDays;

namespace {

CalendarDays::Row row(bool unlocked, int type, int64_t start, int64_t end) {
    CalendarDays::Row r;
    r.unlocked = unlocked;
    r.type = type;
    r.startDate = start;
    r.endDate = end;
    return r;
}

} // namespace

TEST(CalendarDays, DayStatesAtTheirEdges) {
    int64_t const now = 1700000000;
    // 2099-12-31 lies beyond 32-bit seconds: read narrow it would wrap and open at once.
    int64_t const y2099 = 4102358400;
    struct Case {
        CalendarDays::Row row;
        CalendarDays::State state;
        char const* what;
    } const cases[] = {
        {row(true, 0, 0, 0), CalendarDays::DAY_OPEN, "ordinary open"},
        {row(false, 0, 0, 0), CalendarDays::DAY_CLOSED, "ordinary closed"},
        {row(false, 1, 0, 0), CalendarDays::DAY_CLOSED, "type 1 closed"},
        {row(false, 2, now, 0), CalendarDays::DAY_OPENS_NOW, "start = now opens"},
        {row(false, 2, now - 1, 0), CalendarDays::DAY_OPENS_NOW, "start passed"},
        {row(false, 2, now + 1, 0), CalendarDays::DAY_WRAPPED, "start to come"},
        {row(false, 2, y2099, 0), CalendarDays::DAY_WRAPPED, "a 2099 start"},
        {row(true, 2, 0, now), CalendarDays::DAY_EXPIRED, "end = now expired"},
        {row(true, 2, 0, now + 1), CalendarDays::DAY_OPEN, "end to come"},
        {row(true, 2, 0, 0), CalendarDays::DAY_OPEN, "no end"},
        {row(true, 2, 0, y2099), CalendarDays::DAY_OPEN, "a 2099 end"},
        {row(true, 0, 0, now - 5), CalendarDays::DAY_OPEN, "only timed days expire"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(CalendarDays::dayState(c.row, now), c.state) << c.what;
    }
    EXPECT_TRUE(CalendarDays::isOpen(CalendarDays::DAY_OPENS_NOW));
    EXPECT_FALSE(CalendarDays::isOpen(CalendarDays::DAY_EXPIRED));
}

TEST(CalendarDays, TheOpeningTextHonoursOnlyDateAndTimeConversions) {
    int64_t const jan1st2020 = 1577836800;
    EXPECT_EQ(CalendarDays::openingDateText("Opens on %B %d", jan1st2020), "Opens on January 01");
    EXPECT_EQ(CalendarDays::openingDateText("%d.%m.%Y %H:%M", jan1st2020 + 3600 * 5 + 60 * 7), "01.01.2020 05:07");
    EXPECT_EQ(CalendarDays::openingDateText("Opens on %B %d", 4102358400), "Opens on December 31");
    // Sequences that are not date or time conversions are written as they stand.
    EXPECT_EQ(CalendarDays::dateOnlyFormat("%n%t%s%Ec%O%"), "%%n%%t%%s%%Ec%%O%%");
    EXPECT_EQ(CalendarDays::openingDateText("100% on %d%", jan1st2020), "100% on 01%");
    EXPECT_EQ(CalendarDays::openingDateText("%%d", jan1st2020), "%d");
    // Too long for the alert's 512 bytes, or no calendar date for the time: no text.
    EXPECT_EQ(CalendarDays::openingDateText(std::string(600, 'x'), jan1st2020), "");
    EXPECT_EQ(CalendarDays::openingDateText("%Y", INT64_MAX), "");
}
