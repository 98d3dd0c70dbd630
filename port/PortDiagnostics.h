// The port's diagnostic line on standard output: a blank line, the local time in brackets,
// the message and a newline. Lines are flushed at once, so a reader of a pipe sees them as
// they happen.
#pragma once

namespace Port {

void diagnostic(char const* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace Port
