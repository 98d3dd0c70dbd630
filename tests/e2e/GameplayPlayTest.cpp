// A new player's first level, for real: the game in a fresh copy of the content folder, on a
// private X server, played with the pointer as a person would: the main menu's play button
// once the menu shows, the tutorial's forward button once the tutorial shows, and, once
// the gameplay screen reports lemons_01 ready and the level shows, the level's recorded
// solution (its cells turned into screen pixels by the gameplay screen's own framing and
// conversion). Each step waits for what the player would wait for (a log line or the
// picture), so a slow machine only takes longer; the stage times are printed. The win run
// ends on the exit key once the level is won; the loss run plays a fixture level (made
// into the copy as lemons_01) whose water the pointer leads out of the level, so it is
// lost and replayed; the pack runs reach a level of each pack from the episode select and
// the pack's calendar, as a returning player does, and play it the same way. Each run
// checks its screenshots, the player's database and the log, and prints the game's peak memory.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/FirstLevel.h"
#include "tests/e2e/MenuRoad.h"
#include "tests/support/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

double const kDeadlineSeconds = 240.0;

using E2E::brownDirt;
using E2E::cellOnScreen;
using E2E::channel;
using E2E::countLines;
using E2E::curtains;
using E2E::errorTexturePixels;
using E2E::expectCleanLog;
using E2E::kStageSeconds;
using E2E::lineTime;
using E2E::readLevel;
using E2E::sourceDir;
using E2E::levelInt;
using E2E::makeIntoFirstLevel;
using E2E::openFirstLevel;
using E2E::resultsPage;
char const* const kReady = E2E::kFirstLevelReady;

// The star heads of SN_Game.xml (x 62, 142 and 222 at y 54) after the screen pulled them
// towards the middle by the layout's spacing scale (0.75).
int const kHeadX[3] = {207, 267, 327};
int const kHeadY = 54;

int colourSpread(E2E::Image const& shot, int x, int y) {
    uint8_t const* p = shot.at(x, y);
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

void printStages(E2E::RunResult const& result, double digSeconds, char const* end) {
    std::printf("[ stages   ] level ready %.1f s, dug at %.1f s, %s %.1f s; peak RSS %.1f MB\n",
                lineTime(result, kReady), digSeconds, end, lineTime(result, end),
                double(result.usage.ru_maxrss) / 1024.0);
}

// One run of the game that plays the level's solution in lemons_01 and waits for the win.
struct WinRun {
    E2E::Image before; // the level before the dig
    E2E::Image after;  // once won (empty when not)
    bool won = false;
    // The results portal grows over the screen once the level is won; the level is recorded
    // on the way and the results page ends in front.
    E2E::Image page;
    bool pageInFront = false;
    E2E::RunResult result;
};

// The road to the level: the first level through the tutorial, unless another is given.
using Road = std::function<E2E::Image(E2E::ScreenPlayer&, E2E::GameProcess&)>;

WinRun playToWin(E2E::XServer const& server, E2E::ContentCopy const& content, LevelMake::LevelSource const& level,
                 std::string const& artefactPrefix, Road road = Road(), bool quitAtTheWin = false) {
    WinRun run;
    std::vector<TestSupport::PointerEvent> const dig = TestSupport::SolutionPointer::events(level);
    EXPECT_FALSE(dig.empty());
    E2E::GameProcess game(
        E2E::gameBinary(), {}, content.path(),
        {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    if (!game.start()) {
        ADD_FAILURE() << "the game did not start";
        return run;
    }
    E2E::ScreenPlayer player(server, content, artefactPrefix);
    run.before = road ? road(player, game) : openFirstLevel(player, game, level);
    double const dugAt = game.elapsed();
    player.dig(dig);
    run.won = game.waitForLogLine("won with 3 stars", kStageSeconds);
    if (!run.won) {
        player.shot("not-won.png"); // for the artefacts
    }
    if (run.won && !quitAtTheWin) {
        run.after = player.shot("won.png");
        run.pageInFront = game.waitForLogLine("the results page is in front", kStageSeconds);
        if (run.pageInFront) {
            run.page = player.shot("page.png");
        }
    }
    player.xdo("key Escape");
    run.result = game.finish(kDeadlineSeconds);
    printStages(run.result, dugAt, "won with");
    return run;
}

} // namespace

TEST(GameplayPlayE2E, ANewPlayerDigsTheFirstLevelsSolutionWinsItAndTheResultIsStored) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    LevelMake::LevelSource const level = readLevel(sourceDir() + "/content/levels/lemons_01.level");
    WinRun const run = playToWin(server, content, level, "gameplay-");
    E2E::RunResult const& result = run.result;
    E2E::Image const& before = run.before;
    E2E::Image const& after = run.after;
    E2E::Image const& results = run.page;
    ASSERT_TRUE(run.won) << result.err;
    ASSERT_TRUE(run.pageInFront) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(countLines(result, "won with"), 1);
    EXPECT_EQ(countLines(result, "lost (reason"), 0);
    expectCleanLog(result);

    // Before the dig: dirt in the level, the sides behind their curtains, empty heads.
    ASSERT_TRUE(before.ok());
    EXPECT_EQ(errorTexturePixels(before), 0);
    EXPECT_TRUE(brownDirt(before, cellOnScreen(level, 40, 60)));
    EXPECT_TRUE(curtains(before));
    for (int x : kHeadX) {
        EXPECT_LT(colourSpread(before, x, kHeadY), 40) << x; // an empty, grey head
    }

    // Won: water down the dug channel where the dirt was, the dirt beside it, full heads.
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(errorTexturePixels(after), 0);
    int water = 0;
    for (auto const& cell : level.solution.front().cells) {
        Vostrel::Vector2 const p = cellOnScreen(level, cell.x, cell.y);
        for (int dy = -6; dy <= 6; dy += 3) {
            for (int dx = -6; dx <= 6; dx += 3) {
                water += channel(after, int(p.x) + dx, int(p.y) + dy, 2) >
                                 channel(after, int(p.x) + dx, int(p.y) + dy, 0) + 30
                             ? 1
                             : 0;
            }
        }
    }
    EXPECT_GE(water, 10);
    EXPECT_FALSE(brownDirt(after, cellOnScreen(level, 28, 55)));
    EXPECT_TRUE(brownDirt(after, cellOnScreen(level, 60, 60)));
    EXPECT_TRUE(curtains(after));
    for (int x : kHeadX) {
        EXPECT_GT(colourSpread(after, x, kHeadY), 80) << x; // a full, coloured head
    }

    // The page covers the level: its sky over its hill between the curtains, no dirt.
    ASSERT_TRUE(results.ok());
    EXPECT_EQ(errorTexturePixels(results), 0);
    EXPECT_TRUE(resultsPage(results));
    // The page's own curtains, drawn fully in: red cloth around x 190 and 1090.
    auto redAround = [&](int x) {
        int red = 0;
        for (int dx = -40; dx <= 40; dx += 4) {
            red += channel(results, x + dx, 360, 0) > channel(results, x + dx, 360, 1) + 100 ? 1 : 0;
        }
        return red > 10;
    };
    EXPECT_TRUE(redAround(190));
    EXPECT_TRUE(redAround(1090));
    EXPECT_EQ(countLines(result, "score snapshot of level"), 1);

    // The player's database: the level won once with three stars, the next one open.
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(E2E::levelInt(database, "Stars", "lemons_01"), 3);
    EXPECT_EQ(E2E::levelInt(database, "TimesFinished", "lemons_01"), 1);
    EXPECT_EQ(E2E::levelInt(database, "TimesPlayed", "lemons_01"), 1);
    EXPECT_EQ(E2E::levelInt(database, "TimesRetried", "lemons_01"), 0);
    EXPECT_GT(E2E::levelInt(database, "BestScore", "lemons_01"), 3000);
    EXPECT_GT(E2E::levelInt(database, "PlayTime", "lemons_01"), 0);
    EXPECT_EQ(E2E::levelInt(database, "Unlocked", "lemons_02"), 1);
}

TEST(GameplayPlayE2E, TheExitKeyRightAfterTheWinStillStoresIt) {
    // The win is written when the results page comes in front, seconds after the goal fills;
    // the exit key in between ends the program, which writes it on the way out.
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    LevelMake::LevelSource const level = readLevel(sourceDir() + "/content/levels/lemons_01.level");
    WinRun const run = playToWin(server, content, level, "quit-at-win-", Road(), true);
    E2E::RunResult const& result = run.result;
    ASSERT_TRUE(run.won) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(countLines(result, "the results page is in front"), 0) << "left before the page";
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(E2E::levelInt(database, "Stars", "lemons_01"), 3);
    EXPECT_EQ(E2E::levelInt(database, "TimesFinished", "lemons_01"), 1);
    EXPECT_EQ(E2E::levelInt(database, "TimesPlayed", "lemons_01"), 1);
    EXPECT_EQ(E2E::levelInt(database, "Unlocked", "lemons_02"), 1);
}

TEST(GameplayPlayE2E, ALevelWhoseWaterIsLedOutIsLostAndReplayedAtOnce) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    std::string const fixture = sourceDir() + "/tests/fixtures/levels/lemons_01_drained.level";
    ASSERT_TRUE(makeIntoFirstLevel(content, fixture));
    LevelMake::LevelSource const level = readLevel(fixture);
    std::vector<TestSupport::PointerEvent> const dig = TestSupport::SolutionPointer::events(level);
    E2E::GameProcess game(
        E2E::gameBinary(), {}, content.path(),
        {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "gameplay-");
    openFirstLevel(player, game, level);
    double const dugAt = game.elapsed();
    player.dig(dig);
    bool const lost = game.waitForLogLine("lost (reason 1)", kStageSeconds);
    // The replay loads the level again; the channel shows dirt again once its fade has gone.
    bool const replayed = lost && game.waitForLogLine(kReady, kStageSeconds, 2);
    Vostrel::Vector2 const channelCell = cellOnScreen(level, 16, 60);
    E2E::Image const again =
        replayed ? player.waitToSee(
                       "replayed.png", [&](E2E::Image const& image) { return brownDirt(image, channelCell); },
                       kStageSeconds)
                 : E2E::Image();
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    printStages(result, dugAt, "lost (reason 1)");
    ASSERT_TRUE(lost) << result.err;
    ASSERT_TRUE(replayed) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(countLines(result, "won with"), 0);
    expectCleanLog(result);

    ASSERT_TRUE(again.ok());
    EXPECT_EQ(errorTexturePixels(again), 0);
    EXPECT_TRUE(brownDirt(again, channelCell));

    int const losses = countLines(result, "lost (reason");
    EXPECT_EQ(losses, 1);
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(E2E::levelInt(database, "TimesRetried", "lemons_01"), losses);
    EXPECT_EQ(E2E::levelInt(database, "TimesPlayed", "lemons_01"), losses + 1);
    EXPECT_EQ(E2E::levelInt(database, "TimesFinished", "lemons_01"), 0);
    EXPECT_EQ(E2E::levelInt(database, "Unlocked", "lemons_02"), 0);
}

// A level of each pack, reached as a returning player reaches it (lemons_01 won): the main
// menu's play, the pack's page of the episode select, its play, the level's day in the
// pack's calendar; its recorded solution played with the pointer. It is won with three
// stars, draws no error-texture pixel in its theme, and the player's database keeps the
// stars. The pointer keeps wall-clock time but rests at each turn of the path, so a game
// that draws fewer frames than the pointer moves still digs the recorded path.
struct PackLevel {
    char const* pack;
    int page;
    char const* level;
    int day; // 0 the first
};

class PackLevelE2E : public ::testing::TestWithParam<PackLevel> {};

TEST_P(PackLevelE2E, APacksLevelFromTheMenusIsWonWithThreeStarsThroughTheRealGame) {
    PackLevel const p = GetParam();
    std::string const name = p.level;
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    E2E::seedPlayer(content, {"UPDATE LevelInfo SET Stars = 3, Unlocked = 1, TimesFinished = 1 WHERE Filename = "
                              "'lemons_01'",
                              "UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = '" + name + "'"});
    LevelMake::LevelSource const level = readLevel(sourceDir() + "/content/levels/" + name + ".level");
    Road const fromTheMenus = [&](E2E::ScreenPlayer& player, E2E::GameProcess& game) {
        E2E::openEpisodePage(player, p.page, kStageSeconds);
        player.click(E2E::kPackPlayX, E2E::kPackPlayY);
        EXPECT_TRUE(game.waitForLogLine(std::string("pack [") + p.pack + "]", kStageSeconds));
        player.waitToSee(
            "calendar.png", [&](E2E::Image const& s) { return E2E::openDay(s, p.day); }, kStageSeconds);
        player.click(E2E::dayX(p.day), E2E::dayY(p.day));
        EXPECT_TRUE(game.waitForLogLine("level [" + name + ".png] ready", kStageSeconds));
        return E2E::waitForTheLevel(player, level, false);
    };
    WinRun const run = playToWin(server, content, level, "pack-" + name + "-", fromTheMenus);
    E2E::RunResult const& result = run.result;
    ASSERT_TRUE(run.won) << result.err;
    EXPECT_TRUE(run.pageInFront) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(countLines(result, "lost (reason"), 0);
    EXPECT_EQ(countLines(result, "Screen_WorldSelect_v2 - pages:"), 1);
    expectCleanLog(result);
    ASSERT_TRUE(run.before.ok());
    EXPECT_EQ(errorTexturePixels(run.before), 0);
    ASSERT_TRUE(run.after.ok());
    EXPECT_EQ(errorTexturePixels(run.after), 0);
    for (int x : kHeadX) {
        EXPECT_GT(colourSpread(run.after, x, kHeadY), 80) << x; // a full, coloured head
    }
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(levelInt(database, "Stars", p.level), 3);
    EXPECT_EQ(levelInt(database, "TimesFinished", p.level), 1);
    EXPECT_EQ(levelInt(database, "TimesPlayed", p.level), 1);
}

INSTANTIATE_TEST_SUITE_P(Packs, PackLevelE2E,
                         ::testing::Values(PackLevel{"LP_LEMONS", 0, "lemons_02", 1},
                                           PackLevel{"LP_GARDEN", 1, "garden_06", 5},
                                           PackLevel{"LP_SPRINGS", 2, "springs_01", 0}),
                         [](::testing::TestParamInfo<PackLevel> const& info) { return std::string(info.param.level); });
