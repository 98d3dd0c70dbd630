#pragma once

#include <functional>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define VOSTREL_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define VOSTREL_PRINTF_FORMAT(fmt, first)
#endif

namespace Vostrel {

// Tagged log. Errors (severity kErrorSeverity and up) always reach standard output,
// so that a player's report or a test run shows them; every line goes to standard
// error instead when the environment has VOSTREL_LOG=1 (debugging). A sink sees every
// line that passes the filter. A line below mMinimalSeverityToLog, or with nowhere to
// go, returns before any formatting.
class Logger {
public:
    // 0 to 5; 5 for hard errors.
    typedef int Severity;

    // The lowest severity that counts as an error: failed reads and writes, content
    // that cannot be used.
    static constexpr Severity kErrorSeverity = 3;
    // Information worth a line when the log is on: steps of loading, choices made.
    static constexpr Severity kInfoSeverity = 2;

    static Severity mMinimalSeverityToLog;

    static void printf(char const* tag, Severity severity, char const* format, ...)
        VOSTREL_PRINTF_FORMAT(3, 4);
    // Writes the formatted text to standard output when enabled (no tag, no newline).
    static void printfVerbose(bool enabled, char const* format, ...) VOSTREL_PRINTF_FORMAT(2, 3);

    // Standard-error output of every line; starts as VOSTREL_LOG=1 in the environment says.
    static bool isOutputEnabled();
    static void setOutputEnabled(bool enabled);

    // Receives every line that passes the severity filter, whether or not output
    // is on (tests capture log lines this way). An empty function removes it.
    typedef std::function<void(char const* tag, Severity severity, std::string const& message)> Sink;
    static void setSink(Sink sink);
};

} // namespace Vostrel
