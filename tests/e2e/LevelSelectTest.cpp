// A returning player's road to a level, for real: the game in a fresh copy of the content
// folder whose player database is seeded (lemons_01 won with 3 stars; lemons_03 timed from
// 2020-01-01, lemons_04 from 2099-12-31), on a private X server, driven with the pointer as
// a person would. The main menu's play opens the episode select on the first pack ("3/30");
// the next page shows the garden ("0/30"), whose play opens its calendar on its own green
// board over its sandbox level, day 1 open. Back, the previous page and play: the lemons'
// calendar over its running sandbox level, day 3 opening on this visit, day 4 wrapped in a
// gift; a tap on day 4 shows when it opens, and once the alert is closed day 1 starts
// lemons_01. Each step waits for what the player would wait for (a picture or a log line).
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/MenuRoad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

double const kDeadlineSeconds = 240.0;
double const kStageSeconds = 60.0;

using namespace E2E;
int const kAlertCloseX = 640, kAlertCloseY = 610;

// The calendar board's frame: brown for the lemons, green for the garden.
bool board(E2E::Image const& shot, int r, int g, int b) {
    return shot.ok() && near(shot.at(288, 400), r, g, b);
}
bool redGift(E2E::Image const& shot, int day) {
    uint8_t const* box = shot.at(kDayX[day] - 25, kDayY + 35);
    return box[0] > 170 && box[1] < 120 && box[2] < 120;
}
// Water: blue pixels in the band of level left of the board, where the spout pours.
int waterPixels(E2E::Image const& shot) {
    int count = 0;
    for (int y = 80; y < 700; y += 2) {
        for (int x = 212; x < 280; x += 2) {
            uint8_t const* p = shot.at(x, y);
            count += p[2] > p[0] + 40 && p[2] > 120 ? 1 : 0;
        }
    }
    return count;
}

int countLines(E2E::RunResult const& result, std::string const& text) {
    int count = 0;
    for (E2E::OutputLine const& line : result.errLines) {
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

void seed(E2E::ContentCopy const& content) {
    E2E::seedPlayer(content,
                    {"UPDATE LevelInfo SET Stars = 3, Unlocked = 1, TimesFinished = 1 WHERE Filename = 'lemons_01'",
                     "UPDATE LevelInfo SET Type = 2, StartDate = '2020-01-01 00:00:00' WHERE Filename = 'lemons_03'",
                     "UPDATE LevelInfo SET Type = 2, StartDate = '2099-12-31 00:00:00' WHERE Filename = 'lemons_04'"});
}

} // namespace

TEST(LevelSelectE2E, APackOpensItsCalendarOverItsSandboxAndADayStartsItsLevel) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    seed(content);
    E2E::GameProcess game(E2E::gameBinary(), {}, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "levelselect-");

    // The menu, then the episode select on the first pack.
    player.waitToSee("menu.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds);
    player.click(kMenuPlayX, kMenuPlayY);
    E2E::Image const lemons = player.waitToSee(
        "episodes-lemons.png", [](E2E::Image const& s) { return E2E::episodeSelect(s) && lemonsCard(s); }, kStageSeconds);
    EXPECT_TRUE(lemonsCard(lemons));
    // The next page: the garden, its counter saying something else.
    player.click(kNextX, kArrowY);
    E2E::Image const garden = player.waitToSee(
        "episodes-garden.png", [](E2E::Image const& s) { return E2E::episodeSelect(s) && !lemonsCard(s); }, kStageSeconds);
    EXPECT_FALSE(lemonsCard(garden));
    int differing = 0;
    for (int y = 20; y < 70; ++y) {
        for (int x = 880; x < 1080; ++x) {
            differing += std::abs(lemons.at(x, y)[0] - garden.at(x, y)[0]) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 10) << "the two counters read alike";

    // The garden's calendar on its green board, day 1 open, the rest closed.
    player.click(kPackPlayX, kPackPlayY);
    EXPECT_TRUE(game.waitForLogLine("pack [LP_GARDEN]: 10 days", kStageSeconds));
    E2E::Image const gardenCalendar = player.waitToSee(
        "calendar-garden.png",
        [](E2E::Image const& s) { return board(s, 80, 130, 60) && openDay(s, 0) && closedDay(s, 1); }, kStageSeconds);
    EXPECT_TRUE(board(gardenCalendar, 80, 130, 60));
    EXPECT_TRUE(openDay(gardenCalendar, 0));
    EXPECT_TRUE(closedDay(gardenCalendar, 1));

    // Back, the previous page, play: the lemons' calendar over the running sandbox.
    player.click(kBackX, kBackY);
    player.waitToSee(
        "episodes-back.png", [](E2E::Image const& s) { return E2E::episodeSelect(s) && !lemonsCard(s); }, kStageSeconds);
    player.click(kPreviousX, kArrowY);
    player.waitToSee(
        "episodes-lemons-again.png", [](E2E::Image const& s) { return E2E::episodeSelect(s) && lemonsCard(s); },
        kStageSeconds);
    player.click(kPackPlayX, kPackPlayY);
    EXPECT_TRUE(game.waitForLogLine("pack [LP_LEMONS]: 10 days, 1 opening now, 1 wrapped", kStageSeconds));
    // Day 3's gift has opened into its face; day 4 stays wrapped.
    E2E::Image const calendar = player.waitToSee(
        "calendar-lemons.png",
        [](E2E::Image const& s) {
            return board(s, 150, 100, 55) && openDay(s, 0) && openDay(s, 2) && redGift(s, 3) && waterPixels(s) > 10;
        },
        kStageSeconds);
    EXPECT_TRUE(board(calendar, 150, 100, 55));
    EXPECT_TRUE(openDay(calendar, 2));
    EXPECT_TRUE(redGift(calendar, 3));
    EXPECT_GT(waterPixels(calendar), 10);
    // The water keeps moving.
    E2E::Image const later = player.shot("calendar-lemons-later.png");
    int moved = 0;
    for (int y = 80; y < 700; y += 2) {
        for (int x = 212; x < 280; x += 2) {
            moved += std::abs(calendar.at(x, y)[2] - later.at(x, y)[2]) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(moved, 0);

    // Day 4 says when it opens; closed, day 1 starts lemons_01.
    player.click(kDayX[3], kDayY);
    player.waitToSee(
        "alert.png", [](E2E::Image const& s) { return near(s.at(640, 320), 30, 45, 95, 25); }, kStageSeconds);
    player.click(kAlertCloseX, kAlertCloseY);
    // The fading alert still takes taps after the board shows through it: wait until it is gone.
    EXPECT_TRUE(game.waitForLogLine("Screen_FullScreenAlert - closed", kStageSeconds));
    player.waitToSee(
        "alert-closed.png", [](E2E::Image const& s) { return board(s, 150, 100, 55) && openDay(s, 0); },
        kStageSeconds);
    player.click(kDayX[0], kDayY);
    bool const ready = game.waitForLogLine("level [lemons_01.png] ready", kStageSeconds);
    E2E::Image const level = ready ? player.waitToSee(
                                         "level.png",
                                         [](E2E::Image const& s) {
                                             uint8_t const* dirt = s.at(640, 420);
                                             return dirt[0] > dirt[2] + 25 && dirt[1] > dirt[2];
                                         },
                                         kStageSeconds)
                                   : E2E::Image();
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_TRUE(ready) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    uint8_t const* dirt = level.at(640, 420);
    EXPECT_GT(dirt[0], dirt[2] + 25);

    // Day 3 was stored open; the episode select came up twice from the menu's and the
    // calendar's navigation, the calendars each once.
    int unlocked = -1;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(content.file(".oskaapp_user_data/tobbs.db"),
                                                           "SELECT Unlocked FROM LevelInfo WHERE Filename = ?",
                                                           Vostrel::SqlValues{"lemons_03"}, unlocked));
    EXPECT_EQ(unlocked, 1);
    EXPECT_EQ(countLines(result, "Screen_WorldSelect_v2 - pages:"), 2);
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
    }
    for (char const* marker :
         {"complete fail", "could not be read", "not found", "no screen class", "did not load", "cannot be made"}) {
        EXPECT_EQ(result.err.find(marker), std::string::npos) << marker << "\n" << result.err;
    }
}
