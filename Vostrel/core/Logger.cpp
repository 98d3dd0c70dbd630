/*
 * Filters, formats and routes log lines. printf drops a line before formatting when nothing would
 * take it; otherwise the text goes to the sink, if set, and then to standard error or, for errors
 * with output off, to standard output.
 */
#include "Vostrel/core/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vostrel {

Logger::Severity Logger::mMinimalSeverityToLog = 0;

namespace {
// -1 until the environment has been read. Constant-initialised, so logging from
// other static initialisers is safe.
int sOutput = -1;
// A plain pointer needs no constructor, so it can be tested during static initialisation.
Logger::Sink* sSink = nullptr;

bool outputOn() {
    if (sOutput < 0) {
        char const* env = std::getenv("VOSTREL_LOG");
        sOutput = (env && std::strcmp(env, "1") == 0) ? 1 : 0;
    }
    return sOutput == 1;
}

std::string formatV(char const* format, va_list args) {
    char small[512];
    va_list copy;
    // Formatting uses up a va_list, so the first pass works on a copy and leaves args for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) {
        return std::string();
    }
    // n leaves out the terminating zero: 511 characters fit in small, while 512 need the second
    // pass with 513 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        return std::string(small, static_cast<size_t>(n));
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}
} // namespace

void Logger::printf(char const* tag, Severity severity, char const* format, ...) {
    if (severity < mMinimalSeverityToLog) {
        return;
    }
    bool out = outputOn();
    bool error = severity >= kErrorSeverity;
    if (!out && !error && !sSink) {
        return;
    }
    if (!format) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    if (!tag) {
        tag = "";
    }
    if (sSink) {
        (*sSink)(tag, severity, text);
    }
    // The sink gets the text unchanged; the streams get a newline only if it lacks one.
    bool newline = !text.empty() && text.back() == '\n';
    if (out) {
        std::fprintf(stderr, "[%s:%d] %s%s", tag, severity, text.c_str(), newline ? "" : "\n");
    } else if (error) {
        std::fprintf(stdout, "[%s:%d] %s%s", tag, severity, text.c_str(), newline ? "" : "\n");
        // Errors are rare; each one is out before a crash or a kill could lose it.
        std::fflush(stdout);
    }
}

void Logger::printfVerbose(bool enabled, char const* format, ...) {
    if (!enabled || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

bool Logger::isOutputEnabled() {
    return outputOn();
}

void Logger::setOutputEnabled(bool enabled) {
    sOutput = enabled ? 1 : 0;
}

void Logger::setSink(Sink sink) {
    delete sSink;
    // An empty function is stored as null, so printf can again skip formatting.
    sSink = sink ? new Sink(std::move(sink)) : nullptr;
}

} // namespace Vostrel
