#pragma once

namespace Vostrel {

// The languages of the text tables; UNKNOWN_LANGUAGE (14) is a column whose
// heading names no language, and the value of "no language".
enum Language : int {
    ENGLISH_NTSC = 0,
    ENGLISH_PAL = 1,
    FRENCH_NTSC = 2,
    FRENCH_PAL = 3,
    ITALIAN = 4,
    GERMAN = 5,
    SPANISH_NTSC = 6,
    AMERICAN = 7,
    JAPANESE = 8,
    KOREAN = 9,
    CHINESE_SIMPLIFIED = 10,
    CHINESE_TRADITIONAL = 11,
    RUSSIAN = 12,
    PORTUGUESE_BRAZILIAN = 13,
    UNKNOWN_LANGUAGE = 14,
};

} // namespace Vostrel
