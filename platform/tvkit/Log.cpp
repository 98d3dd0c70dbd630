/*
 * Formats each message into a 1024-byte buffer, cutting longer text, and prints it under one mutex
 * so lines from different threads don't mix.
 */
#include "platform/tvkit/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tvkit {

void logLine(char const* format, ...) {
    static std::mutex lock;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "tvkit: %s\n", text);
}

} // namespace tvkit
