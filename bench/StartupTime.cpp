// Start-up time of the game against the floor of any program on the platform: the game
// (with TUMBEL_EXIT_AFTER_FIRST_FRAME=1) and bench_BareEglFrame are started alternately on
// one private X server. Each run is timed from the fork to the arrival of its
// "first frame presented" line; the peak resident set of each comes from wait4.
// Counters: medians of both (ms), their ratio (goal: at most 2) and both peak RSS (MiB).
#include "tests/e2e/GameProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ownFolder() {
    char path[PATH_MAX];
    ssize_t const n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    path[n] = '\0';
    std::string const exe(path);
    return exe.substr(0, exe.rfind('/'));
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    size_t const mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

struct Sample {
    double firstFrameMs = -1.0;
    double peakRssMiB = 0.0;
};

Sample runOnce(std::string const& binary, std::string const& folder, std::string const& display,
               std::map<std::string, std::string> extra) {
    extra["DISPLAY"] = display;
    extra["SDL_AUDIODRIVER"] = "dummy";
    E2E::GameProcess program(binary, {"--tvkit-exit-after", "30"}, folder, extra);
    Sample sample;
    if (!program.start()) {
        return sample;
    }
    E2E::RunResult const result = program.finish(60.0);
    for (E2E::OutputLine const& line : result.outLines) {
        if (line.text.find("first frame presented") != std::string::npos) {
            sample.firstFrameMs = line.seconds * 1000.0;
            break;
        }
    }
    sample.peakRssMiB = static_cast<double>(result.usage.ru_maxrss) / 1024.0;
    if (result.timedOut || !result.exited || result.status != 0) {
        sample.firstFrameMs = -1.0;
    }
    return sample;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    std::string const bench = ownFolder();
    std::string const build = bench + "/..";
    E2E::XServer server;
    if (!server.start()) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    E2E::ContentCopy content(build + "/content");
    if (!content.ok()) {
        state.SkipWithError(content.error().c_str());
        return;
    }
    std::string const game = build + "/port/tumbel";
    std::string const bare = bench + "/bench_BareEglFrame";
    std::map<std::string, std::string> const gameSettings = {{"TUMBEL_EXIT_AFTER_FIRST_FRAME", "1"}};

    // One unmeasured run of each: the first game start also makes the user database.
    runOnce(bare, content.path(), server.display(), {});
    runOnce(game, content.path(), server.display(), gameSettings);

    std::vector<double> bareMs, gameMs, bareRss, gameRss;
    for (auto _ : state) {
        Sample const b = runOnce(bare, content.path(), server.display(), {});
        Sample const g = runOnce(game, content.path(), server.display(), gameSettings);
        if (b.firstFrameMs < 0 || g.firstFrameMs < 0) {
            state.SkipWithError("a run did not present its first frame");
            return;
        }
        bareMs.push_back(b.firstFrameMs);
        gameMs.push_back(g.firstFrameMs);
        bareRss.push_back(b.peakRssMiB);
        gameRss.push_back(g.peakRssMiB);
        state.SetIterationTime(g.firstFrameMs / 1000.0);
    }
    double const bareMedian = median(bareMs), gameMedian = median(gameMs);
    state.counters["bare_ms"] = bareMedian;
    state.counters["game_ms"] = gameMedian;
    state.counters["ratio"] = bareMedian > 0 ? gameMedian / bareMedian : 0.0;
    state.counters["bare_rss_MiB"] = median(bareRss);
    state.counters["game_rss_MiB"] = median(gameRss);
    std::printf("first frame after exec, medians of %zu runs each: bare %.1f ms, game %.1f ms, ratio %.2f; "
                "peak RSS bare %.1f MiB, game %.1f MiB\n",
                gameMs.size(), bareMedian, gameMedian, bareMedian > 0 ? gameMedian / bareMedian : 0.0,
                median(bareRss), median(gameRss));
}

} // namespace

BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
