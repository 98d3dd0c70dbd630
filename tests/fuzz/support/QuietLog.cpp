// Linked into every fuzz target: the log stays quiet (errors print by default, and a fuzz
// run feeds the readers nothing but errors). A target that wants lines sets its own level.
#include "Vostrel/core/Logger.h"

namespace {

struct QuietLog {
    QuietLog() { Vostrel::Logger::mMinimalSeverityToLog = 6; }
};

QuietLog const gQuiet;

} // namespace
