/*
 * Builds GUID-shaped text from the fields of a UTC time and five rand() draws.
 */
#include "Vostrel/core/Utilities.h"

#include <cstdio>
#include <cstdlib>

namespace Vostrel {

std::string Utilities::generateGUID() {
    return generateGUID(std::time(nullptr));
}

std::string Utilities::generateGUID(std::time_t now) {
    std::tm t{};
    gmtime_r(&now, &t);
    unsigned r1 = static_cast<unsigned>(std::rand());
    unsigned r2 = static_cast<unsigned>(std::rand());
    unsigned r3 = static_cast<unsigned>(std::rand());
    unsigned r4 = static_cast<unsigned>(std::rand());
    unsigned r5 = static_cast<unsigned>(std::rand());
    // Packs the time into exactly 32 bits: month from 0 (4), day (5), hour (5), minute (6), second
    // (6) and six random bits.
    unsigned packed = static_cast<unsigned>(t.tm_mon);
    packed = packed * 32u + static_cast<unsigned>(t.tm_mday);
    packed = packed * 32u + static_cast<unsigned>(t.tm_hour);
    packed = packed * 64u + static_cast<unsigned>(t.tm_min);
    packed = packed * 64u + static_cast<unsigned>(t.tm_sec);
    packed = packed * 64u + r1 % 64u;
    char buffer[64];
    // The modulos hold each random group to its printed width. tm_year counts from 1900, so 2024
    // prints as 007C.
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%04X-%06X%06X", packed,
                  static_cast<unsigned>(t.tm_year), r2 % 65536u, r3 % 65536u, r4 % 16777216u, r5 % 16777216u);
    return buffer;
}

} // namespace Vostrel
