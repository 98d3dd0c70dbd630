// The results portal in the real game, on the first level's road: the round window over the
// level's goal with the character in it and its frame, the water meter's arc growing round
// it as the solution's water comes in, and the page covering the screen after the win; on a
// level whose water is led out, the payoff's grown window, the replay about a second after
// its move, and the window back on the goal. Where the window stands comes from the game's
// log (its placement in pixels); the pictures are taken when the log says what happened.
#include "tests/e2e/FirstLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double const kDeadlineSeconds = 240.0;
char const* const kPlaced = "FloatingPortal - in the world at";

struct Circle {
    double x = 0.0, y = 0.0, r = 0.0;
    bool ok = false;
};

// The n-th placement the log reported (1 the first).
Circle placement(std::vector<E2E::OutputLine> const& lines, int n) {
    Circle c;
    for (E2E::OutputLine const& line : lines) {
        size_t const at = line.text.find(kPlaced);
        if (at != std::string::npos && --n == 0) {
            c.ok = std::sscanf(line.text.c_str() + at + std::string(kPlaced).size(), " (%lf, %lf) px, radius %lf", &c.x,
                               &c.y, &c.r) == 3;
            break;
        }
    }
    return c;
}

// The frame's dark rim or the meter's blue water.
bool rimDark(uint8_t const* p) {
    return std::max({p[0], p[1], p[2]}) < 110 && p[2] >= p[0];
}
bool meterBlue(uint8_t const* p) {
    return p[2] > 200 && p[2] > p[1] + 50 && p[0] < 120;
}

// Of `count` directions round the circle, how many show a pixel that `is` holds for on the
// ring (0.93 to 1.09 of the window's radius).
template <class Is> int ringPoints(E2E::Image const& shot, Circle const& c, int count, Is is) {
    int found = 0;
    for (int k = 0; k < count; ++k) {
        double const a = 6.283185307 * k / count;
        bool hit = false;
        for (double f = 0.93; f <= 1.09 && !hit; f += 0.02) {
            int const x = int(std::lround(c.x + std::sin(a) * c.r * f));
            int const y = int(std::lround(c.y - std::cos(a) * c.r * f));
            hit = x >= 0 && y >= 0 && x < shot.width && y < shot.height && is(shot.at(x, y));
        }
        found += hit ? 1 : 0;
    }
    return found;
}
int rimPoints(E2E::Image const& shot, Circle const& c) {
    return ringPoints(shot, c, 16, [](uint8_t const* p) { return rimDark(p) || meterBlue(p); });
}

int difference(uint8_t const* a, uint8_t const* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

E2E::GameProcess gameIn(E2E::XServer const& server, E2E::ContentCopy const& content) {
    return E2E::GameProcess(E2E::gameBinary(), {}, content.path(),
                            {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
}

// Through the tutorial into the first level; where the window was first placed (not ok when
// the level or the placement never came).
Circle openAndPlace(E2E::ScreenPlayer& player, E2E::GameProcess& game, LevelMake::LevelSource const& level) {
    E2E::openFirstLevel(player, game, level);
    EXPECT_TRUE(game.waitForLogLine(kPlaced, E2E::kStageSeconds));
    return placement(game.logLines(), 1);
}

} // namespace

TEST(ResultsPortalE2E, TheWindowSitsOnTheGoalItsMeterFillsAndTheWinGrowsItIntoThePage) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    LevelMake::LevelSource const level = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_01.level");
    E2E::GameProcess game = gameIn(server, content);
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "portal-");
    Circle const c = openAndPlace(player, game, level);
    ASSERT_TRUE(c.ok);
    // The window over the goal: its frame all round, the page's character inside, where the
    // level shows just beside it.
    E2E::Image const window = player.waitToSee(
        "window.png", [&](E2E::Image const& s) { return rimPoints(s, c) >= 14; }, E2E::kStageSeconds);
    ASSERT_TRUE(window.ok());
    EXPECT_GE(rimPoints(window, c), 14);
    Vostrel::Vector2 const goal = E2E::cellOnScreen(level, 66, 104);
    EXPECT_LT(std::hypot(c.x - goal.x, c.y - goal.y), c.r) << c.x << "," << c.y << " goal " << goal.x << "," << goal.y;
    EXPECT_GT(difference(window.at(int(c.x), int(c.y)), window.at(int(c.x - 2.5 * c.r), int(c.y))), 90);

    // The dig; the meter's arc grows as the water comes in, until the win. On a very slow run
    // (the sanitizer build) the water can reach the last star just as the goal fills: the
    // star keeps filling after the win and counts on the page and in the record, so the
    // stars are read from the record below, not from the win's line.
    player.dig(TestSupport::SolutionPointer::events(level));
    std::vector<int> arcs;
    bool won = false;
    while (!won && arcs.size() < 200) {
        arcs.push_back(ringPoints(player.shot("meter.png"), c, 64, meterBlue));
        won = game.waitForLogLine("won with", 0.05);
    }
    won = won || game.waitForLogLine("won with", E2E::kStageSeconds);
    bool const page = won && game.waitForLogLine("the results page is in front", E2E::kStageSeconds);
    E2E::Image const results = page ? player.shot("page.png") : E2E::Image();
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_TRUE(won) << result.err;
    ASSERT_TRUE(page) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    E2E::expectCleanLog(result);
    ASSERT_FALSE(arcs.empty());
    std::printf("[ meter    ] arc points (of 64) in %zu shots: first %d, most %d\n", arcs.size(), arcs.front(),
                *std::max_element(arcs.begin(), arcs.end()));
    EXPECT_LE(arcs.front(), 4);
    EXPECT_GE(*std::max_element(arcs.begin(), arcs.end()), arcs.front() + 16);

    ASSERT_TRUE(results.ok());
    EXPECT_TRUE(E2E::resultsPage(results));
    EXPECT_EQ(E2E::errorTexturePixels(results), 0);
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(E2E::levelInt(database, "Stars", "lemons_01"), 3);
    EXPECT_EQ(E2E::levelInt(database, "TimesFinished", "lemons_01"), 1);
}

TEST(ResultsPortalE2E, ALostLevelShowsThePayoffThenReplaysASecondAfterItsMoveWithTheWindowBackOnTheGoal) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    std::string const fixture = E2E::sourceDir() + "/tests/fixtures/levels/lemons_01_drained.level";
    ASSERT_TRUE(E2E::makeIntoFirstLevel(content, fixture));
    LevelMake::LevelSource const level = E2E::readLevel(fixture);
    E2E::GameProcess game = gameIn(server, content);
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "portal-loss-");
    Circle const first = openAndPlace(player, game, level);
    ASSERT_TRUE(first.ok);
    player.dig(TestSupport::SolutionPointer::events(level));
    bool const lost = game.waitForLogLine("lost (reason 1)", E2E::kStageSeconds);
    // The payoff: the window grown to 0.22 of the design width, held at least 0.22 of the
    // screen from its edges.
    Circle payoff;
    payoff.r = 0.22 * 320.0 * 720.0 / 480.0;
    payoff.x = std::clamp(first.x / 1280.0, 0.22, 0.78) * 1280.0;
    payoff.y = std::clamp(first.y / 720.0, 0.22, 0.78) * 720.0;
    E2E::Image const grown =
        lost ? player.waitToSee(
                   "payoff.png", [&](E2E::Image const& s) { return rimPoints(s, payoff) >= 14; }, 10.0)
             : E2E::Image();
    bool const replayed = lost && game.waitForLogLine(E2E::kFirstLevelReady, E2E::kStageSeconds, 2) &&
                          game.waitForLogLine(kPlaced, E2E::kStageSeconds, 2);
    Circle const again = replayed ? placement(game.logLines(), 2) : Circle();
    E2E::Image const back =
        replayed ? player.waitToSee(
                       "back.png", [&](E2E::Image const& s) { return E2E::curtains(s) && rimPoints(s, again) >= 14; },
                       E2E::kStageSeconds)
                 : E2E::Image();
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_TRUE(lost) << result.err;
    ASSERT_TRUE(replayed) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    E2E::expectCleanLog(result);
    EXPECT_EQ(E2E::countLines(result, "won with"), 0);

    ASSERT_TRUE(grown.ok());
    EXPECT_GE(rimPoints(grown, payoff), 14);
    // The move holds for its minimum second, and the replay comes a second after it.
    double const wait = E2E::lineTime(result, "replaying the lost level") - E2E::lineTime(result, "lost (reason 1)");
    std::printf("[ replay   ] %.2f s after the loss\n", wait);
    EXPECT_GE(wait, 1.9);
    // Game time falls behind the wall clock on a loaded machine: the exact timing is the
    // unit tests'; here the order and a bound.
    EXPECT_LE(wait, 6.0 * E2E::timeFactor());
    ASSERT_TRUE(again.ok);
    EXPECT_NEAR(again.x, first.x, 1.0);
    EXPECT_NEAR(again.y, first.y, 1.0);
    EXPECT_NEAR(again.r, first.r, 0.5);
    ASSERT_TRUE(back.ok());
    EXPECT_GE(rimPoints(back, again), 14);

    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(E2E::levelInt(database, "TimesRetried", "lemons_01"), 1);
    EXPECT_EQ(E2E::levelInt(database, "TimesFinished", "lemons_01"), 0);
}
