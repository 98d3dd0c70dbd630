#pragma once
// How much longer than usual a test's wait may last: TUMBEL_TEST_TIME_FACTOR (sanitizer builds
// run everything several times slower; the same factor scales the CTest time limits), else 1.
#include <cstdlib>

namespace TestSupport {

inline double timeFactor() {
    char const* factor = std::getenv("TUMBEL_TEST_TIME_FACTOR");
    double const value = factor ? std::atof(factor) : 1.0;
    return value >= 1.0 ? value : 1.0;
}

} // namespace TestSupport
