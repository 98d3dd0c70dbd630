// A returning player looks at what they have found and earned, for real: the game in a
// fresh copy of the content folder whose player database is seeded (lemons_01 won, two
// achievements earned, the first row of the first collection group found), on a private X
// server, driven with the pointer and the remote's back key. Menu, play, the episode
// select's achievements button: the shelves show the earned picture lit and a locked one
// dark; the earned one opens its dialogue under its title; back twice leads to the episode
// select, whose collection button opens the gallery with the found item lit and its row's
// hidden level numbered. The player database then holds that level unlocked.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"
#include "tests/e2e/MenuRoad.h"
#include "tests/e2e/ScreenPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

double const kDeadlineSeconds = 180.0;
double const kStageSeconds = 60.0;

int const kMenuPlayX = 910, kMenuPlayY = 470;
// The episode select's collection and achievements buttons, bottom left.
int const kCollectionX = 60, kCollectionY = 560;
int const kAchievementsX = 60, kAchievementsY = 660;
// The first shelf's left and middle pictures; the gallery's first item and its row's
// hidden level, as both pages stand when they open at their top.
int const kLeftPictureX = 460, kMiddlePictureX = 640, kPictureY = 178;
int const kLemonX = 450, kLemonY = 240;
int const kHiddenX = 842, kHiddenY = 237;

int brightness(uint8_t const* p) { return int(p[0]) + int(p[1]) + int(p[2]); }

// The cabinet's wood, plain, on the left post beside the first shelf and below the
// dialogue's panel: a dialogue still fading out leaves the upper one pale and the lower
// one dim, so the shelves count as shown only once both are back to their own colour.
bool wood(uint8_t const* p) { return p[0] > 80 && p[0] < 160 && p[0] > p[2] + 50 && p[1] > p[2] + 20; }
bool shelves(E2E::Image const& shot) { return shot.ok() && wood(shot.at(330, 200)) && wood(shot.at(330, 650)); }
// The dialogue in front: its cream panel over the shelves, the dim over the wood below it.
bool dimmed(E2E::Image const& shot) {
    uint8_t const* panel = shot.at(640, 420);
    return shot.ok() && brightness(shot.at(330, 650)) < 120 && panel[0] > 230 && panel[1] > 215 && panel[2] > 180;
}
// The gallery's blue top board and the lemon's yellow.
bool gallery(E2E::Image const& shot) {
    uint8_t const* board = shot.at(500, 30);
    uint8_t const* lemon = shot.at(kLemonX, kLemonY);
    return shot.ok() && board[2] > board[0] + 60 && lemon[0] > 200 && lemon[1] > 170 && lemon[2] < 120;
}
// The hidden level's button once its row is complete: gold, with its white number.
bool numberedHiddenLevel(E2E::Image const& shot) {
    uint8_t const* plate = shot.at(kHiddenX - 30, kHiddenY - 30);
    int white = 0;
    for (int y = kHiddenY - 25; y < kHiddenY + 15; ++y) {
        for (int x = kHiddenX - 20; x < kHiddenX + 20; ++x) {
            uint8_t const* p = shot.at(x, y);
            white += p[0] > 230 && p[1] > 230 && p[2] > 230 ? 1 : 0;
        }
    }
    return plate[0] > 200 && plate[1] > 150 && plate[2] < 130 && white > 20;
}

// What the game logged from the first line holding the text on: where a step went astray.
std::string logSince(E2E::GameProcess const& game, std::string const& text) {
    std::string out;
    bool on = false;
    for (E2E::OutputLine const& line : game.logLines()) {
        on = on || line.text.find(text) != std::string::npos;
        if (on) {
            out += line.text + "\n";
        }
    }
    return out;
}

void seed(E2E::ContentCopy const& content) {
    E2E::seedPlayer(
        content,
        {"UPDATE LevelInfo SET Stars = 3, Unlocked = 1, TimesFinished = 1 WHERE Filename = 'lemons_01'",
         "UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = 'lemons_02'",
         "UPDATE Achievements SET PercentComplete = 100 WHERE ID IN ('ACH_LP_LEMONS', 'ACH_CONFIDENCE')",
         "UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName IN ('col_lemon', 'col_coconut', 'col_shell')"});
}

} // namespace

TEST(CollectionAchievementsE2E, TheShelvesShowWhatWasEarnedAndTheGalleryOpensTheCompleteRowsHiddenLevel) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    seed(content);
    E2E::GameProcess game(E2E::gameBinary(), {}, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "collection-");

    player.waitToSee("menu.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds);
    player.click(kMenuPlayX, kMenuPlayY);
    player.waitToSee("episodes.png", E2E::episodeSelect, kStageSeconds);

    // The shelves: the earned picture lit, the locked one beside it dark.
    player.click(kAchievementsX, kAchievementsY);
    EXPECT_TRUE(game.waitForLogLine("Screen_Achievements - ", kStageSeconds));
    E2E::Image const cabinet = player.waitToSee(
        "shelves.png",
        [](E2E::Image const& s) {
            return shelves(s) && brightness(s.at(kLeftPictureX, kPictureY + 30)) > 300;
        },
        kStageSeconds);
    EXPECT_GT(brightness(cabinet.at(kLeftPictureX, kPictureY + 30)), 300);
    EXPECT_LT(brightness(cabinet.at(kMiddlePictureX, kPictureY + 30)), 120);

    // The earned picture opens its dialogue under its title.
    player.click(kLeftPictureX, kPictureY);
    EXPECT_TRUE(game.waitForLogLine("dialogue of [ACH_LP_LEMONS]: [Lemon Squeezer]", kStageSeconds));
    EXPECT_TRUE(dimmed(player.waitToSee("dialogue.png", dimmed, kStageSeconds)));

    // Back closes the dialogue, back again leaves for the episode select. A dialogue fading
    // out keeps the back key (and ignores it) until its last frame, when it may already look
    // gone: the second press waits for its closing line.
    player.xdo("key BackSpace");
    EXPECT_TRUE(game.waitForLogLine("Screen_Dialogue - closed", kStageSeconds));
    EXPECT_TRUE(shelves(player.waitToSee("shelves-again.png", shelves, kStageSeconds)));
    player.xdo("key BackSpace");
    EXPECT_TRUE(E2E::episodeSelect(player.waitToSee("episodes-again.png", E2E::episodeSelect, kStageSeconds)))
        << logSince(game, "dialogue of");

    // The gallery: the found lemon lit, its complete row's hidden level numbered.
    player.click(kCollectionX, kCollectionY);
    EXPECT_TRUE(game.waitForLogLine("Screen_Collection - ", kStageSeconds)) << logSince(game, "dialogue of");
    E2E::Image const page = player.waitToSee(
        "gallery.png", [](E2E::Image const& s) { return gallery(s) && numberedHiddenLevel(s); }, kStageSeconds);
    EXPECT_TRUE(gallery(page));
    EXPECT_TRUE(numberedHiddenLevel(page));

    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_FALSE(result.timedOut) << result.err << result.stacks;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;

    int unlocked = -1;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(content.file(".oskaapp_user_data/tobbs.db"),
                                                           "SELECT Unlocked FROM LevelInfo WHERE Filename = ?",
                                                           Vostrel::SqlValues{"lemons_hidden"}, unlocked));
    EXPECT_EQ(unlocked, 1);
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
    }
    for (char const* marker : {"could not be read", "not found", "did not load", "cannot be made",
                               "FAILED TO FIND TEXTURE", "no screen class"}) {
        EXPECT_EQ(result.err.find(marker), std::string::npos) << marker << "\n" << result.err;
    }
}
