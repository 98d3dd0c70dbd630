// What the notification centre shows over the game, for real: the game in a fresh copy of
// the content folder on a private X server, with a player database in which every level
// of the first pack but lemons_01 is finished (at 0 stars, so play still leads through
// the tutorial) and every achievement but the pack's own is earned. The player goes
// through the tutorial into lemons_01, whose intro line is spoken with its subtitle at the
// bottom of the screen in the speaker's colour; the level's recorded solution wins it,
// which finishes the pack, and its achievement is toasted on the results plate at the top
// of the screen, pictures taken every quarter of a second, until the toast has gone.
#include "Vostrel/core/DatabaseManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenTypes.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/e2e/FirstLevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double const kDeadlineSeconds = 240.0;
char const* const kUserDatabase = ".oskaapp_user_data/tobbs.db";
char const* const kSubtitleShown = "subtitle shown for";
char const* const kToastShown = "[results] note shown: Achievement unlocked: Lemon Squeezer";
char const* const kToastGone = "[results] note gone after ";
// The toast's time on screen in the game's time (the centre's double rate: its entry,
// half of its three seconds, its way out). A loaded machine draws fewer frames than the
// game's longest step makes up for, so the wall clock is not held to it.
double const kToastSeconds = 4.0;

// The speaker of the intro line ("Major Pardek") and his subtitle colour.
int const kPardek[3] = {6, 125, 84};
// The results plate (notify_panel_results): its red-brown face, where the toast stands
// (the layout's label of 800 x 150 pixels at (640, 92)).
int const kPlate[3] = {128, 36, 24};
int const kToastLeft = 240, kToastTop = 17, kToastRight = 1040, kToastBottom = 167;

bool near(uint8_t const* p, int const rgb[3], int tolerance) {
    return std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance &&
           std::abs(p[2] - rgb[2]) <= tolerance;
}

// Pixels of the colour within the rectangle [left, right) x [top, bottom).
int pixels(E2E::Image const& shot, int const rgb[3], int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            count += near(shot.at(x, y), rgb, 10) ? 1 : 0;
        }
    }
    return count;
}

int subtitlePixels(E2E::Image const& shot, int top, int bottom) {
    return shot.ok() ? pixels(shot, kPardek, 0, top, shot.width, bottom) : 0;
}

int platePixels(E2E::Image const& shot) {
    return shot.ok() ? pixels(shot, kPlate, kToastLeft, kToastTop, kToastRight, kToastBottom) : 0;
}

// The template database as the game would copy it, with the pack's other levels finished
// at 0 stars and every achievement but the pack's earned.
void preparePlayer(E2E::ContentCopy const& content) {
    std::string const path = content.file(kUserDatabase);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(content.file("Tumbel/Data/tobbs.db"), path);
    DbTest::makeDatabase(path, "UPDATE LevelInfo SET TimesFinished = 1, TimesPlayed = 1, Stars = 0 "
                               "WHERE PackName = 'LP_LEMONS' AND Filename <> 'lemons_01';"
                               "UPDATE Achievements SET PercentComplete = 100 WHERE ID <> 'ACH_LP_LEMONS';");
}

double achievementPercent(std::string const& database, char const* id) {
    int value = -1;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        database, "SELECT CAST(PercentComplete AS INTEGER) FROM Achievements WHERE ID = ?",
        Vostrel::SqlValues{id}, value));
    return value;
}

// The game seconds a "note gone after" line names; -1 without the line.
double toastGameSeconds(E2E::RunResult const& result) {
    for (E2E::OutputLine const& line : result.errLines) {
        size_t const at = line.text.find(kToastGone);
        if (at != std::string::npos) {
            return std::atof(line.text.c_str() + at + std::string(kToastGone).size());
        }
    }
    return -1.0;
}

struct Picture {
    double seconds; // after the game's start
    int plate;      // results plate pixels
};

} // namespace

TEST(NotificationsE2E, TheIntroIsSubtitledInItsSpeakersColourAndThePacksAchievementIsToasted) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    preparePlayer(content);
    if (HasFatalFailure()) {
        return;
    }
    LevelMake::LevelSource const level = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_01.level");
    std::vector<TestSupport::PointerEvent> const dig = TestSupport::SolutionPointer::events(level);
    ASSERT_FALSE(dig.empty());
    E2E::GameProcess game(
        E2E::gameBinary(), {}, content.path(),
        {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "notifications-");

    // ---- the intro line's subtitle -------------------------------------------------------
    E2E::playThroughTheTutorial(player);
    EXPECT_TRUE(game.waitForLogLine(E2E::kFirstLevelReady, E2E::kStageSeconds)) << "the level never became ready";
    bool const spoken = game.waitForLogLine(kSubtitleShown, E2E::kStageSeconds);
    int const bottomTop = 720 - 160;
    E2E::Image const subtitle =
        spoken
            ? player.waitToSee(
                  "subtitle.png",
                  [&](E2E::Image const& image) { return subtitlePixels(image, bottomTop, 720) > 300; }, 10.0)
            : E2E::Image();
    E2E::waitForTheLevel(player, level);

    // ---- the win and its toast, a picture every quarter of a second -----------------------
    player.dig(dig);
    // Any star count: on a very slow run (the sanitizer build) the last star can still be
    // filling as the goal fills, and the win's line counts it only once it is full.
    bool const won = game.waitForLogLine("won with", E2E::kStageSeconds);
    std::vector<Picture> pictures;
    E2E::Image toast;
    bool gone = false;
    // The toast lasts a few seconds of game time; a loaded machine stretches those, so the
    // watch ends on the toast's going, with only a generous ceiling.
    double const watchUntil = game.elapsed() + E2E::kStageSeconds;
    while (won && game.elapsed() < watchUntil) {
        double const at = game.elapsed();
        E2E::Image const shot = player.shot("toast-watch.png");
        pictures.push_back(Picture{at, platePixels(shot)});
        if (!toast.ok() && pictures.back().plate > 20000) {
            toast = shot;
            std::error_code ignored;
            std::filesystem::copy_file(content.file("toast-watch.png"),
                                       TestSupport::artefactDir() + "/notifications-toast.png",
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        if (gone) {
            break; // one picture after the toast has gone
        }
        gone = game.waitForLogLine(kToastGone, 0.25);
    }
    // With the results screen built, the toast leaves the won level's results page in front.
    bool const resultsBuilt = Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_RESULTS_PORTAL);
    E2E::Image const page =
        won && resultsBuilt ? player.waitToSee("results-after-toast.png", E2E::resultsPage, E2E::kStageSeconds)
                            : E2E::Image();
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_TRUE(spoken) << result.err;
    ASSERT_TRUE(won) << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    E2E::expectCleanLog(result);

    // At the bottom, in Pardek's colour, and nowhere above it.
    ASSERT_TRUE(subtitle.ok());
    EXPECT_GT(subtitlePixels(subtitle, bottomTop, 720), 300);
    EXPECT_LT(subtitlePixels(subtitle, 0, bottomTop), 100);
    EXPECT_GE(E2E::countLines(result, "Lemons first. Dig a path"), 1) << "the level's own intro line";

    // The pack's achievement, on the results plate, gone within its time.
    double const shownAt = E2E::lineTime(result, kToastShown);
    double const goneAt = E2E::lineTime(result, kToastGone);
    ASSERT_GT(shownAt, 0.0) << result.err;
    ASSERT_GT(goneAt, shownAt) << result.err;
    EXPECT_GT(toastGameSeconds(result), 0.0);
    EXPECT_LE(toastGameSeconds(result), kToastSeconds);
    EXPECT_EQ(E2E::countLines(result, "] note shown:"), 1) << "the only achievement left";
    ASSERT_TRUE(toast.ok()) << "no picture showed the results plate";
    ASSERT_FALSE(pictures.empty());
    EXPECT_LT(pictures.back().plate, 200) << "the plate is still there after the toast has gone";
    for (Picture const& picture : pictures) {
        if (picture.seconds > goneAt + 0.1) {
            EXPECT_LT(picture.plate, 200) << picture.seconds;
        }
    }
    if (resultsBuilt) {
        EXPECT_TRUE(page.ok() && E2E::resultsPage(page)) << "the results page after the toast";
    } else {
        // Without a results screen the won level stays, under the toast.
        EXPECT_TRUE(E2E::curtains(toast));
    }

    std::string const database = content.file(kUserDatabase);
    EXPECT_EQ(achievementPercent(database, "ACH_LP_LEMONS"), 100);
    std::printf("[ stages   ] subtitle %.1f s, won %.1f s, toast %.1f s to %.1f s (%.2f s of game time), "
                "%zu pictures\n",
                E2E::lineTime(result, kSubtitleShown), E2E::lineTime(result, "won with"), shownAt, goneAt,
                toastGameSeconds(result), pictures.size());
}
