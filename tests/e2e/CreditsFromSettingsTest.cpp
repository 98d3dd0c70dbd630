// The credits and the legal texts for real: the game in a fresh copy of the content folder
// (a new player's user folder) on a private X server, driven with the pointer, the wheel
// and the back key as a person would, each step waiting for what the player would wait
// for (a picture), checked at the pictures' pixels and in the log:
//   menu -> settings -> credits (the page, a falling star in each of its columns, the
//   version row) -> terms of service -> three wheel-downs (the text stands higher) -> back
//   -> a new credits page -> privacy policy -> back -> back -> the settings page.
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"
#include "tests/e2e/ScreenPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

namespace {

double const kDeadlineSeconds = 120.0;
double const kStageSeconds = 60.0;

int const kMenuSettingsX = 1210, kMenuSettingsY = 70;
int const kCreditsX = 640, kCreditsY = 545;
int const kTermsX = 470, kPrivacyX = 810, kLegalY = 515;
// The falling stars' columns: 0.29, 0.5 and 0.71 of the width.
int const kColumns[3] = {371, 640, 909};

bool near(uint8_t const* c, int r, int g, int b, int tolerance = 30) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}
bool dark(uint8_t const* c) {
    return c[0] + c[1] + c[2] < 200;
}

// The settings page: its green effects switch and the orange credits button.
bool settingsPage(E2E::Image const& s) {
    return s.ok() && near(s.at(720, 250), 70, 190, 80) && near(s.at(560, 545), 245, 170, 40);
}
// How many points of a grid over the page's middle two pictures share (within 20), and of how many.
std::pair<int, int> samePoints(E2E::Image const& a, E2E::Image const& b) {
    int same = 0;
    int total = 0;
    for (int y = 200; y < 600; y += 4) {
        for (int x = 200; x < 1080; x += 4) {
            same += near(a.at(x, y), b.at(x, y)[0], b.at(x, y)[1], b.at(x, y)[2], 20);
            ++total;
        }
    }
    return {same, total};
}
// The settings page once its fade-in is over: two pictures in a row all but the same.
auto settledSettingsPage() {
    return [previous = E2E::Image()](E2E::Image const& s) mutable {
        bool const settled = settingsPage(s) && previous.ok() && [&] {
            std::pair<int, int> const p = samePoints(s, previous);
            return p.first * 100 >= p.second * 99;
        }();
        previous = s;
        return settled;
    };
}
// The version row's warm yellow letters.
int versionPixels(E2E::Image const& s) {
    int count = 0;
    for (int y = 405; y < 435; ++y) {
        for (int x = 500; x < 780; ++x) {
            count += near(s.at(x, y), 255, 230, 120, 40);
        }
    }
    return count;
}
// The credits page: the title's wooden plate and the version row.
bool creditsPage(E2E::Image const& s) {
    return s.ok() && near(s.at(470, 130), 160, 105, 55) && versionPixels(s) > 100;
}
// The topmost row in the band with dark letters on it.
int firstTextRow(E2E::Image const& s, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        int inked = 0;
        for (int x = 300; x < 980; ++x) {
            inked += dark(s.at(x, y));
        }
        if (inked >= 3) {
            return y;
        }
    }
    return -1;
}
// A legal text: the paper over the whole page (no plate) and its heading's letters.
bool legalPage(E2E::Image const& s) {
    return s.ok() && !near(s.at(470, 130), 160, 105, 55) && near(s.at(1000, 100), 240, 215, 160, 40) &&
           firstTextRow(s, 100, 300) > 0;
}
int darkDifference(E2E::Image const& a, E2E::Image const& b) {
    int count = 0;
    for (int y = 180; y < 560; y += 2) {
        for (int x = 200; x < 1080; x += 2) {
            count += dark(a.at(x, y)) != dark(b.at(x, y));
        }
    }
    return count;
}

} // namespace

TEST(CreditsFromSettingsE2E, SettingsCreditsTermsPrivacyAndBackToTheSettings) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    E2E::GameProcess game(E2E::gameBinary(), {}, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "credits-e2e-");
    bool ready = false;
    E2E::Image settings, credits, top, scrolled, privacy, back;
    int seen[3] = {0, 0, 0};
    [&] {
        ASSERT_TRUE(E2E::showsMainMenu(player.waitToSee(
            "menu.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds)));
        player.click(kMenuSettingsX, kMenuSettingsY);
        settings = player.waitToSee("settings.png", settledSettingsPage(), kStageSeconds);
        ASSERT_TRUE(settingsPage(settings));
        player.click(kCreditsX, kCreditsY);
        credits = player.waitToSee("credits.png", creditsPage, kStageSeconds);
        ASSERT_TRUE(creditsPage(credits));

        // The stars fall over the still page: between two pictures the page changes in
        // their columns only (they are drawn over everything and nothing else moves).
        E2E::Image previous = credits;
        for (int k = 0; k < 40 && !(seen[0] && seen[1] && seen[2]); ++k) {
            E2E::Image const next = player.shot("credits-fall.png");
            ASSERT_TRUE(next.ok());
            int outside = 0;
            int inColumn[3] = {0, 0, 0};
            for (int y = 0; y < 720; y += 2) {
                for (int x = 200; x < 1080; x += 2) {
                    uint8_t const* b = next.at(x, y);
                    if (near(previous.at(x, y), b[0], b[1], b[2])) {
                        continue;
                    }
                    bool counted = false;
                    for (int i = 0; i < 3; ++i) {
                        if (std::abs(x - kColumns[i]) <= 40) {
                            ++inColumn[i];
                            counted = true;
                        }
                    }
                    outside += !counted;
                }
            }
            // A picture from the end of the fade changes everywhere: not counted.
            for (int i = 0; i < 3 && outside < 20; ++i) {
                seen[i] += inColumn[i] > 10;
            }
            previous = next;
        }

        player.click(kTermsX, kLegalY);
        top = player.waitToSee("terms-top.png", legalPage, kStageSeconds);
        ASSERT_TRUE(legalPage(top));
        int const before = firstTextRow(top, 100, 300);
        for (int i = 0; i < 3; ++i) {
            player.xdo("click 5");
        }
        // Three tenths of the heading's height higher.
        scrolled = player.waitToSee(
            "terms-scrolled.png",
            [before](E2E::Image const& s) { return legalPage(s) && firstTextRow(s, 100, 300) < before - 15; },
            kStageSeconds);
        int const after = firstTextRow(scrolled, 100, 300);
        EXPECT_LT(after, before - 15);
        EXPECT_GT(after, before - 40);

        player.xdo("key BackSpace");
        ASSERT_TRUE(creditsPage(player.waitToSee("credits-again.png", creditsPage, kStageSeconds)));
        player.click(kPrivacyX, kLegalY);
        privacy = player.waitToSee(
            "privacy.png", [&top](E2E::Image const& s) { return legalPage(s) && darkDifference(s, top) > 200; },
            kStageSeconds);
        ASSERT_TRUE(legalPage(privacy));
        EXPECT_GT(darkDifference(privacy, top), 200);
        player.xdo("key BackSpace");
        ASSERT_TRUE(creditsPage(player.waitToSee("credits-third.png", creditsPage, kStageSeconds)));
        player.xdo("key BackSpace");
        back = player.waitToSee("back-on-settings.png", settledSettingsPage(), kStageSeconds);
        ASSERT_TRUE(settingsPage(back));
        ready = true;
    }();
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_TRUE(ready) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(seen[i], 1) << "a star falls in column " << kColumns[i];
    }
    // Back on the settings page as it was.
    std::pair<int, int> const same = samePoints(back, settings);
    EXPECT_GT(same.first, same.second * 9 / 10);
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
    }
    for (char const* marker : {"complete fail", "could not be read", "not found", "no screen class", "did not load",
                               "cannot be made", "lacks text block"}) {
        EXPECT_EQ(result.err.find(marker), std::string::npos) << marker << "\n" << result.err;
        EXPECT_EQ(result.out.find(marker), std::string::npos) << marker;
    }
}
