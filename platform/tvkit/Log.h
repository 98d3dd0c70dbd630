// The platform's own diagnostics: one line on standard error, prefixed "tvkit: ".
#pragma once

namespace tvkit {

void logLine(char const* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace tvkit
