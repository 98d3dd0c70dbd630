/*
 * Turns the "--tvkit-" arguments and the text of an input script into plain records that the
 * system layer plays back. Both parsers share small helpers that accept a number only when the
 * whole text is used up and the number lies within given limits. Bad input costs one option or one
 * script line: it is logged and parsing goes on, so neither parser reports failure to its caller.
 * Screenshot lists leave here sorted, while script actions keep the order of the file.
 */
#include "platform/tvkit/Options.h"

#include "platform/tvkit/Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tvkit {

namespace {

// One day, 86,400,000 ms; parseSeconds derives its limit of 86,400 s from it.
constexpr int64_t kMaxMs = 24LL * 3600 * 1000;
// One day of frames at 60 a second: 5,184,000.
constexpr int64_t kMaxFrames = 24LL * 3600 * 60;
constexpr int kMaxCoordinate = 100000;

// Writes value only on success. strtoll alone would read "12ab" as 12, so *end must be the closing
// zero byte; errno catches numbers too large for long long.
bool parseInteger(std::string const& text, int64_t low, int64_t high, int64_t& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool parseSeconds(std::string const& text, double& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // isfinite refuses "nan" and "inf", which strtod reads without an error; NaN would pass both
    // range comparisons.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0 || v > double(kMaxMs) / 1000.0)
        return false;
    value = v;
    return true;
}

// "N:PATH" with N a whole number from low to high.
bool parseNumberAndPath(std::string const& value, int64_t low, int64_t high, int64_t& number, std::string& path) {
    size_t colon = value.find(':');
    // The first colon splits, so the path may hold more of them: "1500:out/a:b.png" gives 1500 and
    // "out/a:b.png".
    if (colon == std::string::npos || colon + 1 >= value.size() || !parseInteger(value.substr(0, colon), low, high, number))
        return false;
    path = value.substr(colon + 1);
    return true;
}

// An action's time: milliseconds, or "f" and a frame number from 1.
bool parseWhen(std::string const& text, ScriptAction& action) {
    // "f30" sets frame to 30, while "1500" sets ms and leaves frame at -1, which later tells the
    // two kinds apart. A lone "f" leaves an empty number and fails.
    if (!text.empty() && text[0] == 'f')
        return parseInteger(text.substr(1), 1, kMaxFrames, action.frame);
    return parseInteger(text, 0, kMaxMs, action.ms);
}

} // namespace

Options parseOptions(int argc, char** argv) {
    Options options;
    static char const prefix[] = "--tvkit-";
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i] || std::strncmp(argv[i], prefix, sizeof prefix - 1) != 0)
            continue;
        std::string name = argv[i];
        std::string value;
        bool haveValue = false;
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            haveValue = true;
        } else if (i + 1 < argc && argv[i + 1]) {
            // Advancing i consumes the value, so the next round does not look at it as an option.
            value = argv[++i];
            haveValue = true;
        }
        if (!haveValue) {
            logLine("option %s needs a value; skipped", name.c_str());
            continue;
        }
        bool ok = true;
        if (name == "--tvkit-input-script") {
            ok = !value.empty();
            if (ok)
                options.inputScript = value;
        } else if (name == "--tvkit-exit-after") {
            // A refused value leaves the field as it was: -1, or what an earlier valid use of the
            // option stored.
            ok = parseSeconds(value, options.exitAfterSeconds);
        } else if (name == "--tvkit-screenshot" || name == "--tvkit-screenshot-frame") {
            // At a time in milliseconds, or at a frame counted from 1.
            bool const byFrame = name == "--tvkit-screenshot-frame";
            ScriptAction shot;
            shot.kind = ScriptAction::Screenshot;
            ok = parseNumberAndPath(value, byFrame ? 1 : 0, byFrame ? kMaxFrames : kMaxMs, byFrame ? shot.frame : shot.ms,
                                    shot.text);
            if (ok)
                (byFrame ? options.frameShots : options.screenshots).push_back(shot);
        } else if (name == "--tvkit-model") {
            options.haveModel = true;
            // Longer text is cut to 63 bytes, not refused.
            options.model = value.substr(0, 63);
        } else if (name == "--tvkit-video-seconds") {
            ok = parseSeconds(value, options.videoSeconds);
        } else {
            logLine("unknown option %s; skipped", name.c_str());
            continue;
        }
        if (!ok)
            logLine("option %s: bad value \"%s\"; skipped", name.c_str(), value.c_str());
    }
    // The input thread walks this list from the front and stops at the first shot not yet due, so
    // it must be in order. The stable sort keeps shots for the same time in argument order.
    std::stable_sort(options.screenshots.begin(), options.screenshots.end(),
                     [](ScriptAction const& a, ScriptAction const& b) { return a.ms < b.ms; });
    std::stable_sort(options.frameShots.begin(), options.frameShots.end(),
                     [](ScriptAction const& a, ScriptAction const& b) { return a.frame < b.frame; });
    return options;
}

// Keeps the actions in file order, because playback waits for each one in turn: a line for 200 ms
// placed after one for 500 ms runs at 500 ms.
std::vector<ScriptAction> parseInputScript(std::string const& text, std::string const& name) {
    std::vector<ScriptAction> actions;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A '#' starts a comment anywhere in a line, so key names and paths cannot contain one.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        // Splitting at white space also drops the carriage return of a CRLF file; a path with
        // blanks becomes several words and fails the count below.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        ScriptAction a;
        auto bad = [&](char const* why) { logLine("%s:%d: %s; line skipped", name.c_str(), number, why); };
        if (w.size() < 2 || !parseWhen(w[0], a)) {
            bad("expected a time in milliseconds (or f and a frame number) and an action");
            continue;
        }
        std::string const& verb = w[1];
        auto point = [&]() {
            int64_t x = 0, y = 0;
            if (w.size() != 4 || !parseInteger(w[2], -kMaxCoordinate, kMaxCoordinate, x) ||
                !parseInteger(w[3], -kMaxCoordinate, kMaxCoordinate, y))
                return false;
            a.x = int(x);
            a.y = int(y);
            return true;
        };
        bool ok = true;
        if (verb == "move" || verb == "press" || verb == "release" || verb == "click") {
            a.kind = verb == "move"      ? ScriptAction::Move
                     : verb == "press"   ? ScriptAction::Press
                     : verb == "release" ? ScriptAction::Release
                                         : ScriptAction::Click;
            ok = point();
        } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
            a.kind = verb == "key" ? ScriptAction::Key : verb == "keydown" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
            ok = w.size() == 3;
            if (ok)
                a.text = w[2];
        } else if (verb == "wheel") {
            ok = w.size() == 3 && (w[2] == "up" || w[2] == "down");
            // A bad direction falls to WheelDown here, but ok is false then and the line is
            // dropped.
            a.kind = ok && w[2] == "up" ? ScriptAction::WheelUp : ScriptAction::WheelDown;
        } else if (verb == "screenshot") {
            ok = w.size() == 3;
            a.kind = ScriptAction::Screenshot;
            if (ok)
                a.text = w[2];
        } else if (verb == "quit") {
            ok = w.size() == 2;
            a.kind = ScriptAction::Quit;
        } else {
            bad("unknown action");
            continue;
        }
        if (!ok) {
            bad("wrong arguments");
            continue;
        }
        actions.push_back(a);
    }
    return actions;
}

} // namespace tvkit
