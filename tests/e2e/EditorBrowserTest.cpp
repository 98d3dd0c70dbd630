// A content author walks the level folders, for real: the game started with --editor in a
// fresh copy of the content folder on a private X server. The level browser lists the
// levels (shot); a row opens garden_02 in the level editor; the object palette shows every
// description (shot) and a tap on the spout places one in the level; the level is saved
// and the exit key ends the game. The saved level holds one spout more than the shipped
// one, the shipped file is untouched.
#include "tests/e2e/FirstLevel.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/ScreenPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

double const kStageSeconds = 60.0;
double const kDeadlineSeconds = 120.0;
char const* const kOpen = "level [/Tumbel/Levels/garden_02.png] open with";
char const* const kSaved = "Screen_Editor - saved [";
char const* const kSpoutCell = "Screen_EditorObjectSelect - [/Tumbel/Objects/spout.hs] on screen at ";

// The browser's rows (55 pixels apart, sorted by name: coo_coo, croissant, garden_01,
// garden_02, ...) and the editor's shelf arrow, palette and save buttons.
int const kRowX = 640, kSecondRowY = 199, kGarden02RowY = 144 + 3 * 55;
int const kPreviousShelfX = 48, kShelfY = 668, kPaletteX = 200, kSaveX = 904;

struct Point {
    int x = -1, y = -1;
};

// The centre of an object's cell as the palette logs it when it lays the objects out
// (the grid moves whenever a description is added).
Point cellCentre(E2E::GameProcess const& game, std::string const& prefix) {
    Point centre;
    for (E2E::OutputLine const& line : game.logLines()) {
        size_t const at = line.text.find(prefix);
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (at != std::string::npos &&
            std::sscanf(line.text.c_str() + at + prefix.size(), "%ld %ld to %ld %ld", &x0, &y0, &x1, &y1) == 4) {
            centre.x = static_cast<int>((x0 + x1) / 2);
            centre.y = static_cast<int>((y0 + y1) / 2);
        }
    }
    return centre;
}

std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count(std::string const& text, std::string const& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A level row: the level texture's green.
bool levelRow(E2E::Image const& shot, int y) {
    return channel(shot, 200, y, 1) > 200 && channel(shot, 200, y, 0) < 120 && channel(shot, 200, y, 2) > 120;
}

// The palette outlines every object's box in red on black.
bool redBoxNear(E2E::Image const& shot, int cx, int cy) {
    if (channel(shot, 640, 120, 2) > 100) {
        return false; // the level's sky: no palette over it
    }
    int red = 0;
    for (int y = cy - 60; y <= cy + 60; ++y) {
        for (int x = cx - 60; x <= cx + 60; ++x) {
            red += channel(shot, x, y, 0) > 200 && channel(shot, x, y, 1) < 60 && channel(shot, x, y, 2) < 60;
        }
    }
    return red > 40;
}

} // namespace

TEST(EditorBrowserE2E, TheBrowserOpensALevelWhoseNewSpoutFromThePaletteIsSaved) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    std::string const shipped = readAll(content.file("Tumbel/Levels/garden_02.xml"));
    ASSERT_FALSE(shipped.empty());

    E2E::GameProcess game(E2E::gameBinary(), {"--editor"}, content.path(),
                          {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "editor-browser-");
    E2E::Image const rows = player.waitToSee(
        "rows.png", [](E2E::Image const& image) { return levelRow(image, 144) && levelRow(image, kSecondRowY); },
        kStageSeconds);
    player.click(kRowX, kGarden02RowY);
    bool const opened = game.waitForLogLine(kOpen, kStageSeconds);

    // The iris has opened on the level (sky behind it), then shelf 0 slides in.
    // (The iris reveals the corners last.)
    player.waitToSee("editor.png",
                     [](E2E::Image const& image) {
                         return channel(image, 640, 120, 2) > 150 && channel(image, 4, 716, 1) > 60 &&
                                channel(image, 1276, 4, 2) > 60;
                     },
                     kStageSeconds);
    auto const settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    player.waitToSee("settled.png", [&](E2E::Image const&) { return std::chrono::steady_clock::now() > settled; },
                     kStageSeconds);
    player.click(kPreviousShelfX, kShelfY);
    auto const slid = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    player.waitToSee("shelf0.png", [&](E2E::Image const&) { return std::chrono::steady_clock::now() > slid; },
                     kStageSeconds);
    player.click(kPaletteX, kShelfY);
    bool const laidOut = game.waitForLogLine(kSpoutCell, kStageSeconds);
    Point const spout = cellCentre(game, kSpoutCell);
    bool const spoutOnScreen = spout.x > 0 && spout.x < 1280 && spout.y > 0 && spout.y < 720;
    E2E::Image const palette = player.waitToSee(
        "palette.png", [&](E2E::Image const& image) { return redBoxNear(image, spout.x, spout.y); },
        kStageSeconds);
    player.click(spout.x, spout.y);
    player.waitToSee("placed.png", [&](E2E::Image const& image) { return !redBoxNear(image, spout.x, spout.y); },
                     kStageSeconds);
    player.click(kSaveX, kShelfY);
    bool const saved = game.waitForLogLine(kSaved, kStageSeconds);
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);

    ASSERT_TRUE(opened) << result.err;
    ASSERT_TRUE(laidOut) << result.err;
    ASSERT_TRUE(spoutOnScreen) << spout.x << " " << spout.y;
    ASSERT_TRUE(saved) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("no screen class"), std::string::npos);
    ASSERT_TRUE(rows.ok());
    ASSERT_TRUE(palette.ok());
    EXPECT_TRUE(levelRow(rows, kSecondRowY));
    EXPECT_TRUE(redBoxNear(palette, spout.x, spout.y));
    EXPECT_EQ(errorTexturePixels(rows), 0);
    EXPECT_EQ(errorTexturePixels(palette), 0);

    std::string const saved_xml = readAll(content.file(".oskaapp_user_data/Tumbel/Levels/garden_02.xml"));
    ASSERT_FALSE(saved_xml.empty());
    EXPECT_EQ(count(shipped, "/Tumbel/Objects/spout.hs") + 1, count(saved_xml, "/Tumbel/Objects/spout.hs"));
    EXPECT_EQ(saved_xml, readAll(content.file(".oskaapp_user_data/Content/Tumbel/Levels/garden_02.xml")));
    EXPECT_EQ(shipped, readAll(content.file("Tumbel/Levels/garden_02.xml")));
}
