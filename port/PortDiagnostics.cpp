#include "port/PortDiagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace Port {

void diagnostic(char const* format, ...) {
    // ctime's text ends with a newline; the bracket closes on the same line.
    char stamp[64] = "";
    time_t const now = time(nullptr);
    if (ctime_r(&now, stamp)) {
        stamp[strcspn(stamp, "\n")] = '\0';
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // One call per line: lines from the platform's threads do not interleave.
    std::printf("\n[%s]%s\n", stamp, message);
    std::fflush(stdout);
}

} // namespace Port
