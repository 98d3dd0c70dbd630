/*
 * Turns the check's arguments into options and level sources, then plays each level through
 * replayLevel up to three times: with its solution, with its wrong play if it has one, and with no
 * steps at all. The plays load the built level by name, while the source file supplies the steps
 * and the material list. A level passes when the solution wins with three stars, the wrong play
 * loses and the idle play does not win. Sources are read before the content folder is entered, and
 * the texture archive is mounted after that, because all these paths are relative.
 */
#include "tools/levelmake/LevelCheck.h"

#include "tools/levelmake/LevelReplay.h"
#include "tools/levelmake/LevelSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace LevelMake {

namespace {

namespace fs = std::filesystem;

// Game seconds a play may take before it counts as not ending.
constexpr float kPlayLimit = 120.0f;

// A set yields its words sorted and once each, so the report lists them in the same order on every
// run.
std::string joined(std::set<std::string> const& words) {
    std::string text;
    for (std::string const& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text.empty() ? "none" : text;
}

// The finger time of a list of steps, in frame seconds: waits and holds as written, a
// tap two frames, a drag its path at the finger's speed (cells are 0.8 world units).
double stepSeconds(std::vector<SolutionStep> const& steps) {
    double seconds = 0.0;
    for (SolutionStep const& step : steps) {
        if (step.kind == SolutionStep::Wait || step.kind == SolutionStep::Hold) {
            seconds += step.seconds;
        }
        // A hold passes this test as well as the one before, so a hold of 1.5 s counts 1.5 + 2/60,
        // about 1.53 s.
        if (step.kind == SolutionStep::Tap || step.kind == SolutionStep::Hold) {
            seconds += 2.0 * kReplayFrameTime;
        }
        if (step.kind == SolutionStep::Drag) {
            // The path is the sum of its straight legs in world units: from cell 0,0 to cell 3,4
            // is 5 cells, so 0.8 * 5 = 4 units.
            double length = 0.0;
            for (size_t i = 1; i < step.cells.size(); ++i) {
                double const dx = step.cells[i].x - step.cells[i - 1].x;
                double const dy = step.cells[i].y - step.cells[i - 1].y;
                length += 0.8 * std::sqrt(dx * dx + dy * dy);
            }
            seconds += length / Tumbel::WorldTouchScript::kFingerSpeed + 2.0 * kReplayFrameTime;
        }
    }
    return seconds;
}

// Checks one level; prints its report and answers whether it passed.
bool checkLevel(LevelSource const& level, std::string const& name, float traceEvery, float traceWrongEvery) {
    ReplayOptions solve;
    solve.maxGameSeconds = kPlayLimit;
    solve.traceEvery = traceEvery;
    ReplayOutcome const solved = replayLevel(name, level.solution, solve);
    if (!solved.loaded) {
        std::printf("%s: does not load (is it built into the content folder?)\n", name.c_str());
        return false;
    }
    // A win that leaves one of three stars unfilled fails the level. The later plays can only turn
    // this to false, and they run either way so that the report is complete.
    bool passed = solved.won && solved.stars >= 3;
    int drags = 0, taps = 0, holds = 0, waits = 0;
    for (SolutionStep const& step : level.solution) {
        drags += step.kind == SolutionStep::Drag;
        taps += step.kind == SolutionStep::Tap;
        holds += step.kind == SolutionStep::Hold;
        waits += step.kind == SolutionStep::Wait;
    }
    std::printf("%s: solution of %zu steps (%d drags, %d taps, %d holds, %d waits; %.1f s of finger and waits)\n",
                name.c_str(), level.solution.size(), drags, taps, holds, waits, stepSeconds(level.solution));
    if (solved.won) {
        std::printf("  solution: won with %d stars at %.1f s of game time (%.1f s on the level clock)\n", solved.stars,
                    double(solved.gameSeconds), double(solved.gameSeconds) / 1.5);
    } else {
        std::printf("  solution: NOT WON (%s, %d stars after %.1f s of game time)\n", solved.lost ? "lost" : "running",
                    solved.stars, double(solved.gameSeconds));
    }
    if (!level.wrongPlay.empty()) {
        ReplayOptions wrong;
        wrong.maxGameSeconds = kPlayLimit;
        wrong.traceEvery = traceWrongEvery;
        ReplayOutcome const lost = replayLevel(name, level.wrongPlay, wrong);
        // Reaching the time limit is not a loss, so a wrong play that merely stalls fails the
        // level.
        passed = passed && lost.lost && !lost.won;
        std::printf("  wrong play: %s at %.1f s of game time\n",
                    lost.lost && !lost.won ? "lost" : (lost.won ? "WON" : "NOT LOST"), double(lost.gameSeconds));
    } else {
        std::printf("  wrong play: none (the level cannot be lost)\n");
    }
    ReplayOptions alone;
    // The idle play gets twice the solution's time, but at least 60 s: a 20 s solution gives 60, a
    // 45 s one gives 90.
    alone.maxGameSeconds = std::max(60.0f, solved.gameSeconds * 2.0f);
    ReplayOutcome const idle = replayLevel(name, {}, alone);
    // Losing without input is acceptable; only a win counts against the level.
    passed = passed && !idle.won;
    std::printf("  no input: %s after %.1f s of game time\n",
                idle.won ? "WON" : (idle.lost ? "lost" : "neither won nor lost"), double(idle.gameSeconds));

    std::set<std::string> fluids, materials;
    for (int kind : solved.fluids) {
        fluids.insert(fluidName(kind));
    }
    for (uint8_t cell : level.cells) {
        materials.insert(materialName(cell));
    }
    std::printf("  objects: %s\n  fluids: %s\n  materials: %s\n", joined(solved.objectFiles).c_str(),
                joined(fluids).c_str(), joined(materials).c_str());
    return passed;
}

} // namespace

// The status is 2 when no source is named, 1 when a source or the content folder cannot be opened
// or a level fails, and 0 when every level passes.
int checkCommand(std::vector<std::string> const& arguments) {
    std::string content = ".";
    float traceEvery = 0.0f, traceWrongEvery = 0.0f;
    std::vector<std::string> sources;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The value is the next argument, which ++i steps over. An option word in last place has
        // no value and is taken as a source path.
        if (arguments[i] == "--content" && i + 1 < arguments.size()) {
            content = arguments[++i];
        } else if (arguments[i] == "--trace" && i + 1 < arguments.size()) {
            // atof gives 0 for text that is not a number, and the floor lifts that and any smaller
            // value to 0.1, so only leaving the option out keeps tracing off.
            traceEvery = std::max(0.1f, float(std::atof(arguments[++i].c_str())));
        } else if (arguments[i] == "--trace-wrong" && i + 1 < arguments.size()) {
            traceWrongEvery = std::max(0.1f, float(std::atof(arguments[++i].c_str())));
        } else {
            sources.push_back(arguments[i]);
        }
    }
    if (sources.empty()) {
        std::fprintf(stderr, "usage: levelmake --check [--content DIR] [--trace SECONDS] [--trace-wrong SECONDS] <name.level>...\n");
        return 2;
    }
    // Read every source first: their paths are relative to the folder the tool started in.
    std::vector<std::pair<std::string, LevelSource>> levels;
    for (std::string const& path : sources) {
        LevelSource level;
        std::string error;
        if (!readLevelFile(path, level, error)) {
            std::fprintf(stderr, "levelmake: %s\n", error.c_str());
            return 1;
        }
        // The stem of the path names the built level: maps/cave.level is played as "cave".
        levels.emplace_back(fs::path(path).stem().string(), std::move(level));
    }
    std::error_code failed;
    fs::current_path(content, failed);
    if (failed) {
        std::fprintf(stderr, "levelmake: cannot enter the content folder %s\n", content.c_str());
        return 1;
    }
    Vostrel::FileManager::FileHandler* archive = mountTextureArchive(".");
    int faults = 0;
    for (auto const& [name, level] : levels) {
        // A failed level does not end the run; the remaining ones are still played and reported.
        faults += checkLevel(level, name, traceEvery, traceWrongEvery) ? 0 : 1;
    }
    unmountTextureArchive(archive);
    if (faults > 0) {
        std::printf("%d of %zu levels failed the check\n", faults, levels.size());
    }
    return faults > 0 ? 1 : 0;
}

} // namespace LevelMake
