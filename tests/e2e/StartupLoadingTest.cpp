// The start-up loading screen in the real game: a fresh user folder on a private X server,
// a screenshot of each of the first frames, the engine's log on. The layout shows at its
// fixed pixels, the bar fills without shrinking until it is full, the steps and the
// hand-over are logged, and nothing is logged as an error or as missing or refused content.
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

double const kDeadlineSeconds = 120.0;

std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

bool contains(std::string const& text, char const* part) {
    return text.find(part) != std::string::npos;
}

class StartupLoadingE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        ASSERT_TRUE(content.ok()) << content.error();
    }

    E2E::XServer server;
    E2E::ContentCopy content;
};

TEST_F(StartupLoadingE2E, TheBarFillsTheStepsRunAndTheMainMenuOpens) {
    // The loading takes one frame per step and request (about 20 frames); the fade to the
    // menu follows. Every one of the first frames is saved, so none is missed however busy
    // the machine; by frame 150 (at least 2.5 s of game time) the menu is up, and the game
    // is asked to end a little later.
    int const kLoadingFrames = 45;
    int const kMenuFrame = 150;
    content.write("end.txt", "f" + std::to_string(kMenuFrame + 10) + " quit\n");
    std::vector<std::string> arguments{"--tvkit-input-script", "end.txt", "--tvkit-exit-after", "60"};
    std::vector<std::string> shots;
    for (int frame = 1; frame <= kLoadingFrames; ++frame) {
        shots.push_back(content.file("loading-" + std::to_string(frame) + ".ppm"));
        arguments.push_back("--tvkit-screenshot-frame");
        arguments.push_back(std::to_string(frame) + ":" + shots.back());
    }
    std::string const menuShot = content.file("menu.png");
    arguments.push_back("--tvkit-screenshot-frame");
    arguments.push_back(std::to_string(kMenuFrame) + ":" + menuShot);
    E2E::GameProcess game(E2E::gameBinary(), arguments, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_FALSE(result.timedOut) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("exit timer"), std::string::npos) << "the run ended by its timer, not its script";

    // The frames in order: the layout, and a fill that only grows while the bar is at full
    // strength, up to the whole bar.
    int loadingShots = 0;
    int previousFill = 0;
    int longestFill = 0;
    bool fading = false;
    for (std::string const& path : shots) {
        E2E::Image const shot = E2E::readPNG(path);
        if (!E2E::showsLoadingScreen(shot)) {
            continue;
        }
        ++loadingShots;
        E2E::expectLoadingLayout(shot, path);
        E2E::BarState const state = E2E::barState(shot);
        fading = fading || state == E2E::BarState::Fading;
        if (fading || state == E2E::BarState::Hidden) {
            EXPECT_FALSE(fading && state == E2E::BarState::Hidden) << path << ": the bar hides only before the first step";
            continue;
        }
        int const fill = state == E2E::BarState::Full ? E2E::fullFillLength() : E2E::fillLength(shot);
        EXPECT_GE(fill, previousFill) << path;
        previousFill = fill;
        longestFill = std::max(longestFill, fill);
    }
    EXPECT_GT(loadingShots, 0) << result.err;
    EXPECT_EQ(longestFill, E2E::fullFillLength()) << "longest fill " << longestFill << " of "
                                                  << E2E::fullFillLength();
    EXPECT_TRUE(E2E::showsMainMenu(E2E::readPNG(menuShot))) << menuShot;

    // The steps in their order, then the hand-over.
    std::vector<std::string> expected;
    for (int step = 1; step <= 7; ++step) {
        expected.push_back("Screen_Loading - step " + std::to_string(step) + " of 8 done");
    }
    expected.push_back("Screen_Loading - step 8 of 8 done, progress 18 of 18");
    expected.push_back("Screen_Loading - loading done; opening the main menu");
    size_t at = 0;
    std::vector<std::string> const log = lines(result.err);
    for (std::string const& line : log) {
        if (at < expected.size() && contains(line, expected[at].c_str())) {
            ++at;
        }
    }
    EXPECT_EQ(at, expected.size()) << "missing or out of order: " << (at < expected.size() ? expected[at] : "")
                                   << "\n"
                                   << result.err;

    // No error and no missing or refused content, the main menu's start included.
    for (std::string const& line : log) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
        for (char const* bad : {"complete fail", "missing", "refused", "could not", "cannot", "unreadable",
                                "not found", "no screen class", "did not load", "ERROR"}) {
            EXPECT_FALSE(contains(line, bad)) << line;
        }
    }
}

} // namespace
