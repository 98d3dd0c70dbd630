// The developer tools, for real: the game in a fresh copy of the content folder on a
// private X server, driven with the pointer as a developer would. Settings, the progress
// reset page and its hidden taps (the second, third and third star) open the debug menu
// in version mode; its "unlock all levels", "three stars" and overlay switches, applied,
// change the player's database and show the frame-rate overlay over the rebuilt page. Back
// on the main menu the player is a returning one: play opens the episode select, whose
// hidden button opens the animation viewer; next twice, back to the main menu, and the
// exit key ends the game cleanly. Each step waits for a picture or a log line, as a
// player would wait for what they see.
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"
#include "tests/e2e/ScreenPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// After the exit key, the game has this long to end.
double const kExitSeconds = 60.0;
double const kStageSeconds = 60.0;

struct Point {
    int x, y;
};
// The menu's settings and play buttons; the settings page's reset button; the reset page's
// second and third stars (pulled towards the centre).
Point const kMenuSettings{1210, 70};
Point const kMenuPlay{910, 470};
Point const kResetButton{410, 545};
Point const kSecondStar{640, 400};
Point const kThirdStar{840, 400};
// The episode select's hidden button while its first page shows (lower right corner); the
// viewer's next button.
Point const kHiddenButton{1260, 700};
Point const kViewerNext{1100, 360};
char const* const kPlaying = "Screen_AnimationTest - playing [";
// The debug menu at rest: the switches' column, apply.
int const kToggleX = 150;
int toggleY(int id) {
    return 80 + (id - 420) * 50;
}
Point const kApply{1060, 600};

// The debug panel at rest: its slate lines reach the top of the screen (while it slides
// in from below they do not).
bool debugPanel(E2E::Image const& shot) {
    if (!shot.ok()) {
        return false;
    }
    int slate = 0, all = 0;
    for (int y = 4; y < 44; y += 8) {
        for (int x = 300; x < 720; x += 12) {
            uint8_t const* p = shot.at(x, y);
            // Blue-grey; the pages' teal top band, under the panel, is far greener.
            slate += p[2] > p[0] + 10 && p[0] < 110 && p[1] < p[0] + 30;
            ++all;
        }
    }
    return slate * 10 > all * 9;
}
// White letters of the build information, large across the right of the panel.
int buildInfoInk(E2E::Image const& shot) {
    int ink = 0;
    for (int y = 60; y < 400; y += 2) {
        for (int x = 720; x < 1250; x += 2) {
            uint8_t const* p = shot.at(x, y);
            ink += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    }
    return ink;
}
// The overlay's frame-rate line: pale yellow letters top left.
int frameRateInk(E2E::Image const& shot) {
    int ink = 0;
    for (int y = 82; y < 106; ++y) {
        for (int x = 20; x < 240; ++x) {
            uint8_t const* p = shot.at(x, y);
            ink += p[0] > 200 && p[1] > 200 && p[2] < 180;
        }
    }
    return ink;
}
bool orange(E2E::Image const& shot, Point p) {
    uint8_t const* c = shot.at(p.x, p.y);
    return c[0] > 200 && c[1] > 100 && c[1] < 210 && c[2] < 110;
}
// The settings page at rest: its language, reset and tutorial buttons in their places.
bool settingsPage(E2E::Image const& shot) {
    return shot.ok() && orange(shot, {640, 445}) && orange(shot, {410, 560}) && orange(shot, {870, 560});
}
// The animation viewer: its orange previous, next and pause buttons in their places.
bool viewerPage(E2E::Image const& shot) {
    return shot.ok() && orange(shot, {180, 345}) && orange(shot, {1100, 345}) && orange(shot, {1100, 545});
}
// How many sampled pixels of the region differ between two pictures.
int changed(E2E::Image const& a, E2E::Image const& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y += 4) {
        for (int x = x0; x < x1; x += 4) {
            uint8_t const* p = a.at(x, y);
            uint8_t const* q = b.at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30;
        }
    }
    return n;
}
// Pictures until two in a row agree over the middle of the screen: a page that slid or
// faded in has come to rest. The pages keep small things moving (the reset page's stars
// turn, the menu's character breathes), so up to one sample in twenty may differ.
E2E::Image waitStill(E2E::ScreenPlayer& player, std::string const& name, double seconds) {
    E2E::Image last = player.shot(name);
    E2E::Clock::time_point const start = E2E::Clock::now();
    while (E2E::secondsSince(start) < seconds * E2E::timeFactor()) {
        E2E::Image next = player.shot(name);
        if (last.ok() && next.ok() && changed(last, next, 200, 120, 1080, 600) * 20 < (880 / 4) * (480 / 4)) {
            return next;
        }
        last = next;
    }
    return last;
}

int dbInt(std::string const& database, std::string const& sql) {
    int value = -999;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(database, sql, Vostrel::SqlValues(), value)) << sql;
    return value;
}

} // namespace

TEST(DebugToolsE2E, TheHiddenTapsOpenTheDebugMenuWhoseShortcutsReachTheDatabase) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    E2E::GameProcess game(E2E::gameBinary(), {}, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "debugtools-");
    auto click = [&player](Point p) { player.click(p.x, p.y); };

    // Settings, the reset page, the version order.
    bool const menu =
        player.waitToSee("menu.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds).ok();
    click(kMenuSettings);
    bool const settings = settingsPage(player.waitToSee("settings.png", settingsPage, kStageSeconds));
    click(kResetButton);
    bool const reset = game.waitForLogLine("SN_SettingsReset.xml", kStageSeconds);
    waitStill(player, "reset.png", kStageSeconds);
    for (Point p : {kSecondStar, kThirdStar, kThirdStar}) {
        click(p);
    }
    bool const opened = game.waitForLogLine("Screen_DebugMenu - open in version mode", kStageSeconds);
    // The panel can be drawn a frame before its build-information labels are filled.
    E2E::Image const version = player.waitToSee(
        "version-mode.png", [](E2E::Image const& s) { return debugPanel(s) && buildInfoInk(s) > 200; },
        kStageSeconds);
    EXPECT_TRUE(menu && settings && reset && opened);
    EXPECT_TRUE(debugPanel(version));
    EXPECT_GT(buildInfoInk(version), 200) << "the build information large in version mode";

    // Unlock, three stars and the overlay, applied.
    for (int id : {421, 422, 427}) {
        player.click(kToggleX, toggleY(id));
    }
    click(kApply);
    E2E::Image const overlay = player.waitToSee(
        "overlay.png", [](E2E::Image const& s) { return s.ok() && !debugPanel(s) && frameRateInk(s) > 20; },
        kStageSeconds);
    EXPECT_FALSE(debugPanel(overlay)) << "the panel closes on apply";
    EXPECT_GT(frameRateInk(overlay), 20);

    // Back to the menu, then as a returning player to the episode select.
    waitStill(player, "reset-again.png", kStageSeconds);
    player.xdo("key BackSpace");
    bool const settingsAgain = settingsPage(player.waitToSee("settings-again.png", settingsPage, kStageSeconds));
    player.xdo("key BackSpace");
    bool const menuAgain = E2E::showsMainMenu(player.waitToSee(
        "menu-again.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds));
    waitStill(player, "menu-still.png", kStageSeconds);
    click(kMenuPlay);
    bool const episodes = game.waitForLogLine("Screen_WorldSelect_v2 - pages:", kStageSeconds);
    waitStill(player, "episodes.png", kStageSeconds);
    EXPECT_TRUE(settingsAgain && menuAgain && episodes);

    // The hidden button opens the animation viewer; next twice changes the pose; back
    // leads to the main menu.
    click(kHiddenButton);
    bool const viewer = game.waitForLogLine(kPlaying, kStageSeconds);
    E2E::Image const first = player.waitToSee("viewer.png", viewerPage, kStageSeconds);
    for (size_t shown = 2; shown <= 3; ++shown) {
        click(kViewerNext);
        EXPECT_TRUE(game.waitForLogLine(kPlaying, kStageSeconds, shown)) << shown;
    }
    E2E::Image const third = player.waitToSee("viewer-third.png", viewerPage, kStageSeconds);
    EXPECT_TRUE(viewer && viewerPage(first) && viewerPage(third));
    if (first.ok() && third.ok()) {
        EXPECT_GT(changed(first, third, 440, 100, 840, 600), 20) << "the actor's pose";
    }
    player.xdo("key BackSpace");
    bool const menuLast = E2E::showsMainMenu(player.waitToSee(
        "menu-last.png", [](E2E::Image const& s) { return E2E::showsMainMenu(s); }, kStageSeconds));
    EXPECT_TRUE(menuLast);
    player.xdo("key Escape");

    E2E::RunResult const result = game.finish(game.elapsed() / E2E::timeFactor() + kExitSeconds);
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(E2E::severeLine(line)) << line;
    }
    for (char const* marker : {"could not be read", "not found", "did not load", "*S*", "lacks widget"}) {
        EXPECT_EQ(result.err.find(marker), std::string::npos) << marker;
    }

    std::string const db = content.file(".oskaapp_user_data/tobbs.db");
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM LevelInfo WHERE Unlocked <> 1 OR TimesPlayed <> 1 OR Stars <> 3"), 0);
    EXPECT_GT(dbInt(db, "SELECT COUNT(*) FROM LevelInfo"), 0);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM LevelPackInfo WHERE Unlocked <> 1"), 0);
    EXPECT_EQ(dbInt(db, "SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptNumToPrompt'"), -1);
}
