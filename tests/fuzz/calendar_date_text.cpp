// Feeds arbitrary formats and times to the calendar's opening-date text: the first eight
// bytes are the start date (64-bit seconds), the rest the format, as a string table could
// hold it. Checks what the text promises: never longer than the alert's buffer, and a
// format handed to strftime in which every '%' starts a date or time conversion or is
// doubled.
#include "game/screens/menus/CalendarDays.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    int64_t time = 0;
    size_t const head = size < sizeof time ? size : sizeof time;
    std::memcpy(&time, data, head);
    std::string const format(reinterpret_cast<char const*>(data) + head, size - head);

    std::string const safe = Tumbel::CalendarDays::dateOnlyFormat(format);
    for (size_t i = 0; i < safe.size(); ++i) {
        if (safe[i] == '%') {
            check(i + 1 < safe.size());
            check(safe[i + 1] == '%' || std::strchr("aAbBcCdDeFgGhHIjmMprRSTuUVwWxXyYzZ", safe[i + 1]));
            ++i;
        }
    }
    std::string const text = Tumbel::CalendarDays::openingDateText(format, time);
    check(text.size() < 512);
    return 0;
}
