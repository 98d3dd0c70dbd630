// A new player's first level, for real: the game in a fresh copy of the content folder, on a
// private X server, played with the pointer as a person would: the main menu's play button
// once the menu shows, the tutorial's forward button once the tutorial shows, and, once
// the gameplay screen reports lemons_01 ready and the level shows, the level's recorded
// solution (its cells turned into screen pixels by the gameplay screen's own framing and
// conversion). Each step waits for what the player would wait for (a log line or the
// picture), so a slow machine only takes longer; the stage times are printed. The win run
// ends on the exit key once the level is won; the loss run plays a fixture level (made
// into the copy as lemons_01) whose water the pointer leads out of the level, so it is
// lost and replayed; the pack runs play a level of each later pack the same way. Each run
// checks its screenshots, the player's database and the log, and prints the game's peak memory.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/FirstLevel.h"
#include "tests/support/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
char const* const kReady = E2E::kFirstLevelReady;

// The star heads of SN_Game.xml (x 62, 142 and 222 at y 54) after the screen pulled them
// towards the middle by the layout's spacing scale (0.75).
int const kHeadX[3] = {207, 267, 327};
int const kHeadY = 54;

int colourSpread(E2E::Image const& shot, int x, int y) {
    uint8_t const* p = shot.at(x, y);
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

// The results page's backdrop: sky above, grass below, across the middle of the screen.
bool resultsPage(E2E::Image const& shot) {
    for (int x : {40, 640, 1240}) {
        uint8_t const* sky = shot.at(x, 80);
        uint8_t const* grass = shot.at(x, 660);
        if (!(sky[2] > sky[0] + 40 && sky[2] > 200) || !(grass[1] > grass[0] + 40 && grass[1] > grass[2] + 40)) {
            return false;
        }
    }
    return true;
}

int levelInt(std::string const& database, char const* column, char const* level) {
    int value = -999;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        database, std::string("SELECT ") + column + " FROM LevelInfo WHERE Filename = ?",
        Vostrel::SqlValues{level}, value));
    return value;
}

void printStages(E2E::RunResult const& result, double digSeconds, char const* end) {
    std::printf("[ stages   ] level ready %.1f s, dug at %.1f s, %s %.1f s; peak RSS %.1f MB\n",
                lineTime(result, kReady), digSeconds, end, lineTime(result, end),
                double(result.usage.ru_maxrss) / 1024.0);
}

// From the main menu through the tutorial into lemons_01, shown and ready for the pointer;
// the picture of the level before the dig (see waitForTheLevel for brownMiddle).
E2E::Image openFirstLevel(E2E::ScreenPlayer& player, E2E::GameProcess& game, LevelMake::LevelSource const& level,
                          bool brownMiddle = true) {
    E2E::playThroughTheTutorial(player);
    EXPECT_TRUE(game.waitForLogLine(kReady, kStageSeconds)) << "the level never became ready";
    return E2E::waitForTheLevel(player, level, brownMiddle);
}

// Makes the level source into the copy's lemons_01 (picture and XML) with the level maker.
bool makeIntoFirstLevel(E2E::ContentCopy const& content, std::string const& source) {
    return TestSupport::runCommand(TestSupport::toolPath("levelmake", "levelmake") + " " + source + " " +
                                   content.file("Tumbel/Levels/lemons_01.png") + " " +
                                   content.file("Tumbel/Levels/lemons_01.xml") + " >/dev/null") == 0;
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

WinRun playToWin(E2E::XServer const& server, E2E::ContentCopy const& content, LevelMake::LevelSource const& level,
                 std::string const& artefactPrefix, bool brownMiddle = true) {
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
    run.before = openFirstLevel(player, game, level, brownMiddle);
    double const dugAt = game.elapsed();
    player.xdo(TestSupport::SolutionPointer::xdotoolCommands(dig));
    run.won = game.waitForLogLine("won with 3 stars", kStageSeconds);
    if (run.won) {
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
    EXPECT_EQ(levelInt(database, "Stars", "lemons_01"), 3);
    EXPECT_EQ(levelInt(database, "TimesFinished", "lemons_01"), 1);
    EXPECT_EQ(levelInt(database, "TimesPlayed", "lemons_01"), 1);
    EXPECT_EQ(levelInt(database, "TimesRetried", "lemons_01"), 0);
    EXPECT_GT(levelInt(database, "BestScore", "lemons_01"), 3000);
    EXPECT_GT(levelInt(database, "PlayTime", "lemons_01"), 0);
    EXPECT_EQ(levelInt(database, "Unlocked", "lemons_02"), 1);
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
    player.xdo(TestSupport::SolutionPointer::xdotoolCommands(dig));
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
    EXPECT_EQ(levelInt(database, "TimesRetried", "lemons_01"), losses);
    EXPECT_EQ(levelInt(database, "TimesPlayed", "lemons_01"), losses + 1);
    EXPECT_EQ(levelInt(database, "TimesFinished", "lemons_01"), 0);
    EXPECT_EQ(levelInt(database, "Unlocked", "lemons_02"), 0);
}

// A level of each later pack, played where the first level is reached from the menus (the
// episode select that opens the later packs is not built yet): its picture and XML made into
// the copy as lemons_01, its recorded solution played with the pointer. It is won with three
// stars, draws no error-texture pixel in its theme, and the player's database keeps the stars.
class PackLevelE2E : public ::testing::TestWithParam<char const*> {};

TEST_P(PackLevelE2E, ALaterPacksLevelIsWonWithThreeStarsThroughTheRealGame) {
    std::string const name = GetParam();
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    std::string const source = sourceDir() + "/content/levels/" + name + ".level";
    ASSERT_TRUE(makeIntoFirstLevel(content, source));
    WinRun const run = playToWin(server, content, readLevel(source), "pack-" + name + "-", false);
    E2E::RunResult const& result = run.result;
    ASSERT_TRUE(run.won) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(countLines(result, "lost (reason"), 0);
    expectCleanLog(result);
    ASSERT_TRUE(run.before.ok());
    EXPECT_EQ(errorTexturePixels(run.before), 0);
    ASSERT_TRUE(run.after.ok());
    EXPECT_EQ(errorTexturePixels(run.after), 0);
    for (int x : kHeadX) {
        EXPECT_GT(colourSpread(run.after, x, kHeadY), 80) << x; // a full, coloured head
    }
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(levelInt(database, "Stars", "lemons_01"), 3);
    EXPECT_EQ(levelInt(database, "TimesFinished", "lemons_01"), 1);
}

INSTANTIATE_TEST_SUITE_P(LaterPacks, PackLevelE2E, ::testing::Values("garden_06", "springs_01"),
                         [](::testing::TestParamInfo<char const*> const& info) { return std::string(info.param); });
