// The results page for real: a fresh player wins lemons_01 with its recorded solution and
// the page reveals its stars, score rows and total; "next" plays lemons_02 in the same
// gameplay screen, which the player wins too; the share button opens nothing on this
// platform; "replay" plays lemons_02 again and wins it; "menu" leaves for the main menu.
// Every step waits for the game's log line or the picture; the database is read at the end.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/FirstLevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double const kDeadlineSeconds = 420.0;
char const* const kUserDatabase = ".oskaapp_user_data/tobbs.db";
char const* const kPageInFront = "the results page is in front";
char const* const kTotalShown = "Screen_ResultsPortal - the total [";
char const* const kSecondReady = "level [lemons_02.png] ready";

// Buttons of SN_ResultsPortal.xml (centres in screen pixels).
int const kReplayX = 400, kNextX = 880, kMenuX = 760, kButtonY = 640;
int const kShareX = 1120, kShareY = 80;
// Star places 120..122 and the score rows' icons.
int const kStarX[3] = {520, 640, 760};
int const kStarY[3] = {210, 190, 210};

int levelInt(std::string const& database, char const* column, char const* level) {
    int value = -999;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        database, std::string("SELECT ") + column + " FROM LevelInfo WHERE Filename = ?", Vostrel::SqlValues{level},
        value));
    return value;
}

// The results backdrop's sky at the top corners (no level dirt, no menu).
bool pageShown(E2E::Image const& shot) {
    if (!shot.ok()) {
        return false;
    }
    for (int x : {40, 1240}) {
        uint8_t const* sky = shot.at(x, 80);
        if (!(sky[2] > sky[0] + 40 && sky[2] > 200)) {
            return false;
        }
    }
    return true;
}

// Warm pixels round a point: a shown star (its glow and body) or an icon where the page's
// sky is blue.
int warmPixels(E2E::Image const& shot, int cx, int cy, int radius) {
    int count = 0;
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            uint8_t const* p = shot.at(x, y);
            count += p[0] > 150 && p[0] > p[2] + 10 ? 1 : 0;
        }
    }
    return count;
}

// White text pixels in a rectangle (the total's digits).
int whitePixels(E2E::Image const& shot, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            uint8_t const* p = shot.at(x, y);
            count += p[0] > 230 && p[1] > 230 && p[2] > 230 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

TEST(ResultsPageE2E, APlayerWinsGoesOnWinsAgainReplaysAndLeavesForTheMenu) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    LevelMake::LevelSource const first = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_01.level");
    LevelMake::LevelSource const second = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_02.level");
    E2E::GameProcess game(
        E2E::gameBinary(), {}, content.path(),
        {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "results-page-");
    double const kStage = E2E::kStageSeconds;

    // ---- lemons_01 won, the page revealed ----------------------------------------------------
    E2E::playThroughTheTutorial(player);
    EXPECT_TRUE(game.waitForLogLine(E2E::kFirstLevelReady, kStage));
    E2E::waitForTheLevel(player, first);
    player.dig(TestSupport::SolutionPointer::events(first));
    bool const won1 = game.waitForLogLine("won with 3 stars", kStage);
    bool const total1 = won1 && game.waitForLogLine(kTotalShown, kStage);
    // The pop-ins end a tenth of a second after the total.
    E2E::Image const revealed = total1 ? player.waitToSee(
                                             "revealed.png",
                                             [](E2E::Image const& image) {
                                                 return whitePixels(image, 800, 430, 1060, 490) > 150;
                                             },
                                             10.0)
                                       : E2E::Image();

    // ---- next: lemons_02 in the same gameplay screen, won --------------------------------------
    bool ready2 = false, won2 = false, page2 = false;
    E2E::Image second1, afterShare;
    if (total1) {
        player.click(kNextX, kButtonY);
        ready2 = game.waitForLogLine(kSecondReady, kStage);
        if (ready2) {
            second1 = E2E::waitForTheLevel(player, second, false);
            player.dig(TestSupport::SolutionPointer::events(second));
            won2 = game.waitForLogLine("won with 3 stars", kStage, 2);
            page2 = won2 && game.waitForLogLine(kTotalShown, kStage, 2);
        }
    }

    // ---- share: nothing opens, the page stays --------------------------------------------------
    if (page2) {
        player.click(kShareX, kShareY);
        game.waitForLogLine("never comes", 1.0);
        afterShare = player.shot("after-share.png");
    }

    // ---- replay lemons_02, won again; then the menu -----------------------------------------
    bool replayed = false, won3 = false, page3 = false, menu = false;
    E2E::Image theMenu;
    if (page2) {
        player.click(kReplayX, kButtonY);
        replayed = game.waitForLogLine(kSecondReady, kStage, 2);
        if (replayed) {
            E2E::waitForTheLevel(player, second, false);
            player.dig(TestSupport::SolutionPointer::events(second));
            won3 = game.waitForLogLine("won with 3 stars", kStage, 3);
            page3 = won3 && game.waitForLogLine(kPageInFront, kStage, 3);
        }
    }
    if (page3) {
        game.waitForLogLine(kTotalShown, kStage, 3);
        player.click(kMenuX, kButtonY);
        theMenu = player.waitToSee(
            "menu-after.png", [](E2E::Image const& image) { return E2E::showsMainMenu(image); }, kStage);
        menu = E2E::showsMainMenu(theMenu);
    }
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);

    ASSERT_TRUE(won1) << result.err;
    ASSERT_TRUE(total1) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    E2E::expectCleanLog(result);
    EXPECT_EQ(E2E::countLines(result, "no such group"), 0);

    // The revealed page: three lit stars, the rows' icons and the total's digits.
    ASSERT_TRUE(revealed.ok());
    EXPECT_TRUE(pageShown(revealed));
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(warmPixels(revealed, kStarX[i], kStarY[i], 30), 150) << "star " << i;
    }
    EXPECT_GT(whitePixels(revealed, 800, 430, 1060, 490), 150) << "the total's digits";
    EXPECT_GT(warmPixels(revealed, 820, 270, 24), 30) << "the clock icon";

    ASSERT_TRUE(ready2) << result.err;
    ASSERT_TRUE(second1.ok());
    EXPECT_FALSE(pageShown(second1)) << "lemons_02 in play, not the page";
    ASSERT_TRUE(won2) << result.err;
    ASSERT_TRUE(page2) << result.err;
    // One gameplay screen served both levels: it was pushed once.
    EXPECT_EQ(E2E::countLines(result, "the results page is in front"), 3);
    ASSERT_TRUE(afterShare.ok());
    EXPECT_TRUE(pageShown(afterShare)) << "the share button opened something";
    EXPECT_EQ(E2E::countLines(result, "no screen ["), 0);
    ASSERT_TRUE(replayed) << result.err;
    EXPECT_GE(E2E::countLines(result, "Screen_ResultsPortal - replay"), 1);
    ASSERT_TRUE(won3) << result.err;
    ASSERT_TRUE(menu) << result.err;

    std::string const database = content.file(kUserDatabase);
    EXPECT_EQ(levelInt(database, "Stars", "lemons_01"), 3);
    EXPECT_EQ(levelInt(database, "TimesFinished", "lemons_01"), 1);
    EXPECT_EQ(levelInt(database, "Stars", "lemons_02"), 3);
    EXPECT_EQ(levelInt(database, "TimesFinished", "lemons_02"), 2);
    EXPECT_GE(levelInt(database, "TimesPlayed", "lemons_02"), 2);
    EXPECT_EQ(levelInt(database, "Unlocked", "lemons_03"), 1);
    std::printf("[ stages   ] total shown %.1f s, lemons_02 ready %.1f s, menu at the end %.1f s\n",
                E2E::lineTime(result, kTotalShown), E2E::lineTime(result, kSecondReady), result.seconds);
}
