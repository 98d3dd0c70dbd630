// The test aids' options in the argument vector and the input script format (see tvkit.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkit {

struct ScriptAction {
    enum Kind { Move, Press, Release, Click, Key, KeyDown, KeyUp, WheelUp, WheelDown, Screenshot, Quit };
    int64_t ms = 0;     // from start
    int64_t frame = -1; // when 1 or more: once that many frames were drawn, instead of ms
    Kind kind = Move;
    int x = 0;
    int y = 0;
    std::string text; // key name or screenshot path
};

struct Options {
    std::string inputScript;
    double exitAfterSeconds = -1;          // < 0: none
    std::vector<ScriptAction> screenshots; // kind Screenshot, sorted by time
    std::vector<ScriptAction> frameShots;  // kind Screenshot, sorted by frame
    bool haveModel = false;
    std::string model;
    double videoSeconds = -1;              // < 0: unchanged
};

// Reads the "--tvkit-" options; anything malformed is reported and skipped.
Options parseOptions(int argc, char** argv);

// Parses an input script; bad lines are reported (with `name` and the line number) and skipped.
std::vector<ScriptAction> parseInputScript(std::string const& text, std::string const& name);

} // namespace tvkit
