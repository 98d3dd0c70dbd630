// A level's pause menu, for real: a new player goes through the tutorial into lemons_01 on
// a private X server and pauses it with the pointer: the menu stands over the dimmed level.
// Resume, and the level takes the pointer again (a short dig clears its dirt); the HUD's
// restart puts the dirt back; pause and the level select open the pack's calendar, whose
// first day starts the level again; pause and the main menu end at the menu. Each step
// waits for what the player would wait for. Then the log, the exit status and the player's
// database: the level played and restarted, nothing won, skipped or switched off.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/FirstLevel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

double const kDeadlineSeconds = 300.0;
using E2E::kStageSeconds;

// The HUD's pause and restart buttons (pulled towards the middle by the layout's spacing
// scale, 0.75); the pause menu's column; the calendar's first day.
int const kPauseX = 1067, kRestartX = 980, kHudY = 56;
int const kMenuX = 640, kResumeY = 335, kLevelsY = 420, kMainMenuY = 505;
int const kDayOneX = 360, kDayY = 330;

bool near(uint8_t const* c, int r, int g, int b, int tolerance) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

// The menu's paper panel with an orange button of its column.
bool pauseMenu(E2E::Image const& shot) {
    return shot.ok() && near(shot.at(320, 420), 250, 236, 200, 14) && near(shot.at(470, 420), 245, 170, 40, 20);
}

// The lemons' calendar board with its first day open.
bool calendar(E2E::Image const& shot) {
    uint8_t const* face = shot.at(kDayOneX - 40, kDayY - 20);
    return shot.ok() && near(shot.at(288, 400), 150, 100, 55, 30) && face[0] > 220 && face[1] > 210 && face[2] > 180;
}

} // namespace

TEST(PauseMenuE2E, ALevelPausesResumesRestartsAndLeavesForTheCalendarAndTheMainMenu) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    LevelMake::LevelSource const level = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_01.level");
    ASSERT_FALSE(level.solution.empty());
    // The first stretch of the solution's drag: a short dig near the top of the level.
    LevelMake::LevelSource shortDig = level;
    shortDig.solution.resize(1);
    shortDig.solution.front().cells.resize(3);
    Vostrel::Vector2 const dug = E2E::cellOnScreen(level, 16, 40);

    E2E::GameProcess game(E2E::gameBinary(), {}, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "pause-");
    char const* const ready = E2E::kFirstLevelReady;

    E2E::playThroughTheTutorial(player);
    bool const started = game.waitForLogLine(ready, kStageSeconds);
    E2E::Image const level1 = started ? E2E::waitForTheLevel(player, level) : E2E::Image();

    // Paused: the menu over the level, whose curtains show darker beside the panel.
    player.click(kPauseX, kHudY);
    E2E::Image const paused = player.waitToSee("paused.png", pauseMenu, kStageSeconds);

    // Resumed: the level digs again.
    player.click(kMenuX, kResumeY);
    player.waitToSee("resumed.png", [](E2E::Image const& s) { return E2E::curtains(s) && !pauseMenu(s); },
                     kStageSeconds);
    player.dig(TestSupport::SolutionPointer::events(shortDig));
    E2E::Image const dugShot = player.waitToSee(
        "dug.png", [&](E2E::Image const& s) { return !E2E::brownDirt(s, dug); }, kStageSeconds);

    // The HUD's restart: the level as it was.
    player.click(kRestartX, kHudY);
    bool const restarted = game.waitForLogLine(ready, kStageSeconds, 2);
    E2E::Image const again = player.waitToSee(
        "restarted.png", [&](E2E::Image const& s) { return E2E::brownDirt(s, dug) && E2E::curtains(s); },
        kStageSeconds);

    // Paused again, the level select: the pack's calendar; its first day plays the level.
    player.click(kPauseX, kHudY);
    player.waitToSee("paused-again.png", pauseMenu, kStageSeconds);
    player.click(kMenuX, kLevelsY);
    E2E::Image const board = player.waitToSee("calendar.png", calendar, kStageSeconds);
    player.click(kDayOneX, kDayY);
    bool const replayed = game.waitForLogLine(ready, kStageSeconds, 3);
    if (replayed) {
        E2E::waitForTheLevel(player, level);
    }

    // Paused once more, the main menu.
    player.click(kPauseX, kHudY);
    player.waitToSee("paused-last.png", pauseMenu, kStageSeconds);
    player.click(kMenuX, kMainMenuY);
    E2E::Image const menu = player.waitToSee(
        "menu.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds);
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);

    ASSERT_TRUE(started) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    E2E::expectCleanLog(result);
    EXPECT_EQ(result.err.find("cannot be made"), std::string::npos);

    ASSERT_TRUE(level1.ok());
    EXPECT_TRUE(pauseMenu(paused));
    // The curtain beside the panel is dimmed.
    EXPECT_LT(E2E::channel(paused, 60, 360, 0), E2E::channel(level1, 60, 360, 0) * 4 / 5);
    EXPECT_FALSE(E2E::brownDirt(dugShot, dug));
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(E2E::brownDirt(again, dug));
    EXPECT_TRUE(calendar(board));
    EXPECT_TRUE(replayed);
    EXPECT_TRUE(E2E::showsMainMenu(menu));

    // Played three times (once restarted), nothing finished, the next level still shut;
    // the switches stay on.
    std::string const database = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(E2E::levelInt(database, "TimesPlayed", "lemons_01"), 3);
    EXPECT_EQ(E2E::levelInt(database, "TimesRetried", "lemons_01"), 1);
    EXPECT_EQ(E2E::levelInt(database, "TimesFinished", "lemons_01"), 0);
    EXPECT_EQ(E2E::levelInt(database, "Stars", "lemons_01"), 0);
    EXPECT_EQ(E2E::levelInt(database, "Unlocked", "lemons_02"), 0);
    for (char const* name : {"AudioOn", "MusicOn"}) {
        int value = -1;
        EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(database, "SELECT Value FROM Settings WHERE Name = ?",
                                                               Vostrel::SqlValues{name}, value));
        EXPECT_EQ(value, 1) << name;
    }
}
