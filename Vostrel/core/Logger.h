#pragma once

#include <functional>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define VOSTREL_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define VOSTREL_PRINTF_FORMAT(fmt, first)
#endif

namespace Vostrel {

// Tagged log. Output is off unless the environment has VOSTREL_LOG=1 (then lines
// go to standard error) or a sink is installed; a line below
// mMinimalSeverityToLog, or with nowhere to go, returns before any formatting.
class Logger {
public:
    // 0 to 5; 5 for hard errors.
    typedef int Severity;

    static Severity mMinimalSeverityToLog;

    static void printf(char const* tag, Severity severity, char const* format, ...)
        VOSTREL_PRINTF_FORMAT(3, 4);
    // Writes the formatted text to standard output when enabled (no tag, no newline).
    static void printfVerbose(bool enabled, char const* format, ...) VOSTREL_PRINTF_FORMAT(2, 3);

    // Standard-error output; starts as VOSTREL_LOG=1 in the environment says.
    static bool isOutputEnabled();
    static void setOutputEnabled(bool enabled);

    // Receives every line that passes the severity filter, whether or not output
    // is on (tests capture log lines this way). An empty function removes it.
    typedef std::function<void(char const* tag, Severity severity, std::string const& message)> Sink;
    static void setSink(Sink sink);
};

} // namespace Vostrel
