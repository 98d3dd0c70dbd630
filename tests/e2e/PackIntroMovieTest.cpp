// A pack's intro movie, for real: a new player's first level opens with it. The content copy
// gets a placeholder "Tumbel/Movies/LP_LEMONS_pack_intro.mp4" (never decoded: the platform
// layer plays a video as a silent pause), and the player goes from the main menu through the
// tutorial's forward button into the movie screen. The skip run holds the movie for a minute:
// the screen is black with no prompt, a click lights the prompt's band, a second click within
// the prompt's time leaves for lemons_01 after the fade. The other run clicks nothing and a
// movie of 2 s reaches the level by itself. In both the speed run's start is written only
// when the level starts, never while the movie plays, and the log stays clean.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/FirstLevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

double const kDeadlineSeconds = 180.0;
char const* const kMoviePlays = "playing video file";
char const* const kMovieOver =
    "the movie [/Tumbel/Movies/LP_LEMONS_pack_intro.mp4] is over; on to [lemons_01]";
// The prompt's band along the foot of the screen; the movie's picture is black above it.
int const kBandTop = 660;
int const kBandBottom = 715;
// The prompt shows a moment after the click and stays 2 s.
double const kPromptSeconds = 2.0;

// Bright pixels (the prompt's white text) in the rows given.
int brightPixels(E2E::Image const& shot, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; y += 2) {
        for (int x = 0; x < shot.width; x += 2) {
            uint8_t const* p = shot.at(x, y);
            count += p[0] > 160 && p[1] > 160 && p[2] > 160 ? 1 : 0;
        }
    }
    return count;
}

// No drawn picture: every pixel of the screen's upper part is (nearly) black.
bool black(E2E::Image const& shot) {
    for (int y = 0; y < kBandTop; y += 8) {
        for (int x = 0; x < shot.width; x += 8) {
            uint8_t const* p = shot.at(x, y);
            if (p[0] > 12 || p[1] > 12 || p[2] > 12) {
                return false;
            }
        }
    }
    return true;
}

// The length of the speed run's start time in the player's database (0: not written).
int speedRunStartLength(E2E::ContentCopy const& content) {
    int length = -1;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        content.file(".oskaapp_user_data/tobbs.db"),
        "SELECT LENGTH(EventStringValue) FROM UserData WHERE EventName = ?",
        Vostrel::SqlValues{"SpeedDemon_TimeStamp"}, length));
    return length;
}

// One game with the placeholder movie, on its own X server and content copy, from the start
// to the movie screen.
struct MovieRun {
    MovieRun(std::string seconds, std::string const& artefactPrefix)
        : videoSeconds(std::move(seconds)), player(server, content, artefactPrefix) {}

    // The game started and played into the movie; false when the movie did not start.
    bool toTheMovie() {
        EXPECT_TRUE(server.start()) << server.error();
        EXPECT_TRUE(content.ok()) << content.error();
        std::error_code error;
        std::filesystem::create_directories(content.file("Tumbel/Movies"), error);
        content.write("Tumbel/Movies/LP_LEMONS_pack_intro.mp4",
                      "not a movie: the platform never decodes it\n");
        if (error || !content.ok() || server.display().empty()) {
            return false;
        }
        game = std::make_unique<E2E::GameProcess>(
            E2E::gameBinary(), std::vector<std::string>{"--tvkit-video-seconds", videoSeconds},
            content.path(),
            std::map<std::string, std::string>{
                {"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
        if (!game->start()) {
            return false;
        }
        E2E::playThroughTheTutorial(player);
        return game->waitForLine(kMoviePlays, E2E::kStageSeconds);
    }

    // Once the level is ready, its picture when it shows; then the exit key ends the game.
    void leaveAtTheLevel(bool ready) {
        if (ready) {
            levelShot = E2E::waitForTheLevel(player, level);
        }
        player.xdo("key Escape");
        result = game->finish(kDeadlineSeconds);
    }

    // The exit key ended the game cleanly after the movie screen had moved on once, to the
    // level, which then started and showed; nothing went wrong; the speed run's start written.
    void expectEndedAtTheLevel() {
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << result.err;
        double const over = E2E::lineTime(result, kMovieOver);
        double const ready = E2E::lineTime(result, E2E::kFirstLevelReady);
        std::printf("[ stages   ] movie over %.1f s, level ready %.1f s\n", over, ready);
        EXPECT_EQ(E2E::countLines(result, kMovieOver), 1) << result.err;
        EXPECT_GT(over, 0.0);
        EXPECT_GT(ready, over);
        E2E::expectCleanLog(result);
        EXPECT_TRUE(levelShot.ok() && E2E::brownDirt(levelShot, E2E::cellOnScreen(level, 50, 40)));
        EXPECT_GT(speedRunStartLength(content), 0);
    }

    std::string const videoSeconds;
    E2E::XServer server;
    E2E::ContentCopy content;
    E2E::ScreenPlayer player;
    std::unique_ptr<E2E::GameProcess> game;
    LevelMake::LevelSource const level = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_01.level");
    E2E::Image levelShot;
    E2E::RunResult result;
};

} // namespace

TEST(PackIntroMovieE2E, TheFirstLevelOpensWithThePacksMovieWhichTwoClicksSkip) {
    MovieRun run("60", "pack-intro-");
    bool const plays = run.toTheMovie();
    ASSERT_TRUE(run.game);
    E2E::ScreenPlayer& player = run.player;
    E2E::GameProcess& game = *run.game;
    // The tutorial fades out into the movie screen: black once the fade has gone.
    E2E::Image const movie = plays ? player.waitToSee("movie.png", black, E2E::kStageSeconds) : E2E::Image();
    int const startBeforeSkip = plays ? speedRunStartLength(run.content) : -1;
    // A click that comes while the fade into the movie still runs meets nothing; one that
    // comes while the prompt shows would skip, so the next click waits for a prompt unseen.
    E2E::Image prompt;
    for (int i = 0; i < 3 && !(prompt.ok() && brightPixels(prompt, kBandTop, kBandBottom) > 200); ++i) {
        player.click(640, 360);
        prompt = player.waitToSee(
            "prompt.png",
            [](E2E::Image const& image) { return brightPixels(image, kBandTop, kBandBottom) > 200; },
            kPromptSeconds);
    }
    player.click(640, 360);
    bool const ready = game.waitForLogLine(E2E::kFirstLevelReady, E2E::kStageSeconds);
    run.leaveAtTheLevel(ready);
    ASSERT_TRUE(plays) << run.result.out << run.result.err;
    ASSERT_TRUE(ready) << run.result.err;
    run.expectEndedAtTheLevel();

    ASSERT_TRUE(movie.ok());
    EXPECT_TRUE(black(movie));
    EXPECT_EQ(brightPixels(movie, kBandTop, kBandBottom), 0);
    ASSERT_TRUE(prompt.ok());
    EXPECT_GT(brightPixels(prompt, kBandTop, kBandBottom), 200);
    EXPECT_TRUE(black(prompt));
    EXPECT_EQ(startBeforeSkip, 0);
}

TEST(PackIntroMovieE2E, WithoutClicksTheMovieEndsByItselfAndTheLevelStarts) {
    MovieRun run("2", "pack-intro-unskipped-");
    bool const plays = run.toTheMovie();
    ASSERT_TRUE(run.game);
    E2E::GameProcess& game = *run.game;
    double const playedAt = game.elapsed();
    int const startDuringMovie = plays ? speedRunStartLength(run.content) : -1;
    bool const ready = plays && game.waitForLogLine(E2E::kFirstLevelReady, E2E::kStageSeconds);
    double const readyAt = game.elapsed();
    run.leaveAtTheLevel(ready);
    ASSERT_TRUE(plays) << run.result.out << run.result.err;
    ASSERT_TRUE(ready) << run.result.err;
    run.expectEndedAtTheLevel();
    // The movie took its time: the level came no sooner than the 2 s after it started.
    EXPECT_GE(readyAt - playedAt, 2.0);
    EXPECT_EQ(startDuringMovie, 0);
}
