// A content author walks the level folders, for real: the game started with --editor in a
// fresh copy of the content folder on a private X server. The level browser lists the
// levels (shot) and is scrolled down to lemons_01, which opens in the level editor (shot).
// The object palette places a spout (selected); "Edit Path" opens its description in the
// shape editor, where a point is dragged and the description saved; the palette's tube
// opens the path editor over the level, where a path point is dragged. The level is saved
// and reloaded (the spout and the pipe show), the editor goes back to the browser, whose
// toggle is turned to play, and lemons_02 starts on the gameplay screen (shot); the exit
// key ends the game. The files: the edited spout.hs (user folder and content overlay) holds
// the moved point, the saved level holds the new spout and the pipe's path, the shipped
// files are untouched and no level was unlocked or starred.
#include "tests/e2e/FirstLevel.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/ScreenPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <vector>

namespace {

double const kStageSeconds = 60.0;
double const kDeadlineSeconds = 420.0;
char const* const kOpen = "level [/Tumbel/Levels/lemons_01.png] open with";
char const* const kSaved = "Screen_Editor - saved [";
char const* const kPlaying = "level [/Tumbel/Levels/lemons_02.png] ready";
char const* const kCopied = "editor copy: ";
char const* const kSpoutCell = "Screen_EditorObjectSelect - [/Tumbel/Objects/spout.hs] on screen at ";
char const* const kRest = "Screen_EditorObjectSelect - the view rests at ";
char const* const kTubeCell = "Screen_EditorObjectSelect - [/Tumbel/Objects/tube_new.hs] on screen at ";
// A level without a group file is normal: its missing group file is not missing content.
char const* const kGroupFile = ".editordata";

// The palette's view is 36 units high.
float const kPalettePixelsPerUnit = 720.0f / 36.0f;
// The browser's rows, 54 pixels apart and sorted by name (coo_coo, croissant, garden_01, ...;
// lemons_01 is the sixteenth), and its play toggle.
int const kRowX = 640, kFirstRowY = 144, kRowStep = 54, kLemons01 = 15;
int const kToggleX = 1000, kToggleY = 44;
// The list is dragged up by this many rows, from beside the rows.
int const kScrolledRows = 10, kDragX = 1230, kDragFromY = 650, kScrollStep = 6;
// The editor's shelf arrows, palette, save, reload and "Edit Path" buttons; back in the corner.
int const kPreviousShelfX = 48, kNextShelfX = 1232, kShelfY = 668;
int const kPaletteX = 200, kSaveX = 904, kReloadX = 1080, kEditX = 552;
int const kBackX = 96, kBackY = 44;
// The shape editor's save button; its view is 12 units wide around the description's origin.
int const kShapeSaveX = 1184, kShapeSaveY = 44;
float const kShapeView = 12.0f;
// The spout's top right corner (1.2, 2) and where the drag takes it: 5 steps of 20 pixels
// after the first, which only starts the move.
float const kCornerX = 1.2f, kCornerY = 2.0f;
int const kDragStep = 20, kDragSteps = 6;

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

struct Point {
    int x = -1, y = -1;
};

// The centre of an object's cell as the palette logs it when it lays the objects out
// (the grid moves whenever a description is added); the latest layout's.
Point cellCentre(E2E::GameProcess const& game, std::string const& prefix) {
    Point centre;
    for (E2E::OutputLine const& line : game.logLines()) {
        size_t const at = line.text.find(prefix);
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (at != std::string::npos && std::sscanf(line.text.c_str() + at + prefix.size(),
                                                   "%ld %ld to %ld %ld", &x0, &y0, &x1, &y1) == 4) {
            centre.x = static_cast<int>((x0 + x1) / 2);
            centre.y = static_cast<int>((y0 + y1) / 2);
        }
    }
    return centre;
}

// The last log lines, for a stage that did not come.
std::string tail(E2E::GameProcess const& game) {
    std::string out;
    std::vector<E2E::OutputLine> const& lines = game.logLines();
    for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) {
        out += lines[i].text + "\n";
    }
    return out;
}

// Where the palette's view came to rest last (its height; 0 before any fling).
float restingViewY(E2E::GameProcess const& game) {
    float y = 0.0f;
    for (E2E::OutputLine const& line : game.logLines()) {
        size_t const at = line.text.find(kRest);
        float x = 0.0f, rest = 0.0f;
        if (at != std::string::npos &&
            std::sscanf(line.text.c_str() + at + std::strlen(kRest), "%f %f", &x, &rest) == 2) {
            y = rest;
        }
    }
    return y;
}

bool onScreen(Point const& p) {
    return p.x > 0 && p.x < 1280 && p.y > 0 && p.y < 720;
}

// The level editor over lemons_01: its dark back button, the level's brown dirt below the
// middle (where the new objects stand the middle itself is covered).
bool editorShows(E2E::Image const& shot) {
    return E2E::showsEditor(shot) ||
           (channel(shot, 60, 44, 2) >= channel(shot, 60, 44, 0) && channel(shot, 60, 44, 0) < 90 &&
            channel(shot, 700, 450, 0) > channel(shot, 700, 450, 2) + 25);
}

// A level row: the level texture's green; the chosen level's row is tinted warmer (less blue).
bool levelRow(E2E::Image const& shot, int y) {
    return channel(shot, 200, y, 1) > 200 && channel(shot, 200, y, 0) < 120 && channel(shot, 200, y, 2) > 120;
}
// The centre of the first whole row below the title bar.
int rowCentre(E2E::Image const& shot) {
    for (int y = 100; y < 660; ++y) {
        if (levelRow(shot, y) && !levelRow(shot, y - 1)) {
            int bottom = y;
            while (bottom < 719 && levelRow(shot, bottom + 1)) {
                ++bottom;
            }
            return (y + bottom) / 2;
        }
    }
    return -1;
}
int chosenRowY(E2E::Image const& shot) {
    for (int y = 100; y < 700; ++y) {
        if (channel(shot, 200, y, 1) > 190 && channel(shot, 200, y, 0) < 110 &&
            channel(shot, 200, y, 2) < 120 && channel(shot, 200, y, 2) > 80) {
            return y;
        }
    }
    return -1;
}

int countPixels(E2E::Image const& shot, int cx, int cy, int radius, bool (*test)(uint8_t const*)) {
    int n = 0;
    for (int y = std::max(0, cy - radius); y <= std::min(719, cy + radius); ++y) {
        for (int x = std::max(0, cx - radius); x <= std::min(1279, cx + radius); ++x) {
            n += test(shot.at(x, y));
        }
    }
    return n;
}
bool red(uint8_t const* p) {
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}
// The shape editor's unselected points.
bool grey(uint8_t const* p) {
    return std::abs(p[0] - 128) < 12 && std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 6;
}

// The shape editor draws the edited shape in red: the spout's top edge, left of the corner.
int topEdge(E2E::Image const& shot, Point const& corner) {
    int n = 0;
    for (int y = corner.y - 6; y <= corner.y + 6; ++y) {
        for (int x = corner.x - 200; x <= corner.x - 30; ++x) {
            n += red(shot.at(x, y));
        }
    }
    return n;
}

// The palette outlines every object's box in red over its dark backdrop.
// `reach`: half the box's side and a little more (the tube's box is some 200 pixels wide).
bool paletteBoxAt(E2E::Image const& shot, Point const& p, int reach = 60) {
    return channel(shot, 640, 20, 0) < 60 && countPixels(shot, p.x, p.y, reach, red) > 40;
}

E2E::Image shelfSettled(E2E::ScreenPlayer& player, std::string const& name) {
    return E2E::settled(player, name, 0, 630, 1279, 705);
}

// A press at `from`, moved by `steps` steps of (dx, dy) a frame or so apart, held.
std::string drag(int x, int y, int dx, int dy, int steps) {
    std::string out = "mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1";
    for (int step = 1; step <= steps; ++step) {
        out += " sleep 0.05 mousemove " + std::to_string(x + dx * step) + " " + std::to_string(y + dy * step);
    }
    return out;
}

// The shape editor's view of a description point (y up, 16:9).
Point shapeEditorScreen(float x, float y) {
    float const height = kShapeView * 720.0f / 1280.0f;
    return Point{int(std::lround((x + kShapeView / 2.0f) / kShapeView * 1280.0f)),
                 int(std::lround((height / 2.0f - y) / height * 720.0f))};
}

// The points of the first shape of a description file.
std::vector<std::pair<float, float>> firstShape(std::string const& xml) {
    std::vector<std::pair<float, float>> out;
    size_t const begin = xml.find("<Shape>");
    size_t const end = xml.find("</Shape>");
    if (begin == std::string::npos || end == std::string::npos) {
        return out;
    }
    std::string const shape = xml.substr(begin, end - begin);
    std::regex const point("pos=\"([-0-9.]+) ([-0-9.]+)\"");
    for (std::sregex_iterator it(shape.begin(), shape.end(), point), last; it != last; ++it) {
        out.emplace_back(std::stof((*it)[1]), std::stof((*it)[2]));
    }
    return out;
}

} // namespace

TEST(EditorBrowserE2E, AScrolledToLevelGetsASpoutWithAnEditedShapeAndAPipeIsSavedAndTheNextLevelPlays) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    std::string const shipped = readAll(content.file("Tumbel/Levels/lemons_01.xml"));
    std::string const shippedSpout = readAll(content.file("Tumbel/Objects/spout.hs"));
    ASSERT_FALSE(shipped.empty());
    std::string const templateRows = E2E::tableRows(content.file("Tumbel/Data/tobbs.db"), "LevelInfo");

    E2E::GameProcess game(
        E2E::gameBinary(), {"--editor"}, content.path(),
        {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
    ASSERT_TRUE(game.start());
    E2E::ScreenPlayer player(server, content, "editor-browser-");

    // The root's rows, dragged up by about ten rows in small steps (the list takes the finger
    // after a step or two; it goes on a little after the lift). How far it went is read off
    // the rows' phase, lemons_01's row follows.
    E2E::Image const rows = player.waitToSee(
        "rows.png",
        [](E2E::Image const& image) {
            // The first row is the chosen level's, tinted: the two below it.
            return levelRow(image, kFirstRowY + kRowStep) && levelRow(image, kFirstRowY + 2 * kRowStep);
        },
        kStageSeconds);
    int const scroll = kScrolledRows * kRowStep;
    player.xdo(drag(kDragX, kDragFromY, 0, -kScrollStep, scroll / kScrollStep) + " sleep 0.05 mouseup 1");
    E2E::Image const scrolled = E2E::settled(player, "scrolled.png", 120, 100, 1160, 700);
    int const centre = rowCentre(scrolled);
    ASSERT_GT(centre, 0);
    int const phase =
        ((kFirstRowY - centre - scroll) % kRowStep + kRowStep + kRowStep / 2) % kRowStep - kRowStep / 2;
    player.click(kRowX, kFirstRowY + kLemons01 * kRowStep - (scroll + phase));
    bool const opened = game.waitForLogLine(kOpen, kStageSeconds);
    ASSERT_TRUE(opened) << tail(game);
    E2E::Image const editor = player.waitToSee("editor.png", editorShows, kStageSeconds);
    shelfSettled(player, "settled.png");

    // Shelf 0, the palette, the spout: placed in the middle of the view and selected.
    player.click(kPreviousShelfX, kShelfY);
    shelfSettled(player, "shelf0.png");
    player.click(kPaletteX, kShelfY);
    bool const laidOut = game.waitForLogLine(kTubeCell, kStageSeconds);
    ASSERT_TRUE(laidOut) << tail(game);
    Point const spout = cellCentre(game, kSpoutCell);
    ASSERT_TRUE(onScreen(spout)) << spout.x << " " << spout.y;
    E2E::Image const palette = player.waitToSee(
        "palette.png", [&](E2E::Image const& image) { return paletteBoxAt(image, spout); }, kStageSeconds);
    player.click(spout.x, spout.y);
    E2E::Image const placed = player.waitToSee(
        "placed.png",
        [](E2E::Image const& image) {
            return E2E::greenBoxPixels(image, {640.0f, 360.0f}) > 100;
        },
        kStageSeconds);
    ASSERT_GT(E2E::greenBoxPixels(placed, {640.0f, 360.0f}), 100) << tail(game);

    // Shelf 2's "Edit Path": the spout's description in the shape editor. Its top right
    // corner is picked, dragged right, the description saved (and copied into the content
    // overlay), and the editor comes back.
    player.click(kNextShelfX, kShelfY);
    shelfSettled(player, "shelf1.png");
    player.click(kNextShelfX, kShelfY);
    shelfSettled(player, "shelf2.png");
    player.click(kEditX, kShelfY);
    Point const corner = shapeEditorScreen(kCornerX, kCornerY);
    Point const moved{corner.x + kDragStep * (kDragSteps - 1), corner.y};
    E2E::Image const shapeEditor = player.waitToSee(
        "shape-editor.png", [&](E2E::Image const& image) { return topEdge(image, corner) > 100; },
        kStageSeconds);
    ASSERT_GT(topEdge(shapeEditor, corner), 100) << tail(game);
    player.click(corner.x, corner.y);
    player.xdo(drag(corner.x, corner.y, kDragStep, 0, kDragSteps));
    E2E::Image const shapeDragged = player.waitToSee(
        "shape-dragged.png",
        [&](E2E::Image const& image) { return countPixels(image, moved.x, moved.y, 25, red) > 20; },
        kStageSeconds);
    ASSERT_GT(countPixels(shapeDragged, moved.x, moved.y, 25, red), 20) << tail(game);
    player.xdo("mouseup 1");
    player.click(kShapeSaveX, kShapeSaveY);
    bool const copied = game.waitForLine(kCopied, kStageSeconds);
    ASSERT_TRUE(copied) << tail(game);
    player.click(kBackX, kBackY);
    player.waitToSee(
        "edited.png",
        [&](E2E::Image const& image) { return editorShows(image) && topEdge(image, corner) < 20; },
        kStageSeconds);

    // Shelf 0 again, the palette's tube: the path editor over the level with the pipe's two
    // points beside the middle; the right one is picked and dragged right, then back.
    player.click(kPreviousShelfX, kShelfY);
    shelfSettled(player, "shelf1-again.png");
    player.click(kPreviousShelfX, kShelfY);
    shelfSettled(player, "shelf0-again.png");
    player.click(kPaletteX, kShelfY);
    bool const laidOutAgain = game.waitForLogLine(kTubeCell, kStageSeconds, 2);
    ASSERT_TRUE(laidOutAgain) << tail(game);
    // The tube lies below the view: short flings until it shows, each read off where the
    // view came to rest.
    Point const laidTube = cellCentre(game, kTubeCell);
    Point tube = laidTube;
    int rests = 0;
    for (size_t fling = 1; fling <= 40 && (tube.y > 600 || tube.y < 120); ++fling) {
        int const dy = tube.y > 600 ? -20 : 20;
        player.xdo("mousemove 1200 400 mousedown 1 sleep 0.02 mousemove 1200 " + std::to_string(400 + dy) +
                   " sleep 0.02 mouseup 1");
        // A very slow game (the sanitizer build) can take a whole fling in one frame, as a
        // press and a release with no drag between: the view does not move and no rest is
        // logged. Such a fling is simply made again.
        if (!game.waitForLogLine(kRest, 20.0, rests + 1)) {
            std::printf("[ fling    ] %zu: no rest logged, flinging again\n", fling);
            continue;
        }
        ++rests;
        tube.y = laidTube.y + int(std::lround(restingViewY(game) * kPalettePixelsPerUnit));
    }
    ASSERT_TRUE(onScreen(tube)) << tube.x << " " << tube.y;
    player.waitToSee(
        "palette-again.png", [&](E2E::Image const& image) { return paletteBoxAt(image, tube, 110); },
        kStageSeconds);
    player.click(tube.x, tube.y);
    // The path's right end: 1.5 units right of the middle in a view 96 units high (its points
    // are drawn grey until one is picked, then red).
    Point const pathEnd{640 + int(std::lround(1.5f * 720.0f / 96.0f)), 360};
    Point const pathMoved{pathEnd.x + kDragStep * (kDragSteps - 1), 360};
    E2E::Image const pathEditor = player.waitToSee(
        "path-editor.png",
        [&](E2E::Image const& image) {
            return !editorShows(image) && countPixels(image, pathEnd.x, pathEnd.y, 10, grey) > 50;
        },
        kStageSeconds);
    ASSERT_GT(countPixels(pathEditor, pathEnd.x, pathEnd.y, 10, grey), 50) << tail(game);
    player.click(pathEnd.x + 2, pathEnd.y);
    player.xdo(drag(pathEnd.x + 2, pathEnd.y, kDragStep, 0, kDragSteps));
    E2E::Image const pathDragged = player.waitToSee(
        "path-dragged.png",
        [&](E2E::Image const& image) { return countPixels(image, pathMoved.x, pathMoved.y, 25, red) > 20; },
        kStageSeconds);
    ASSERT_GT(countPixels(pathDragged, pathMoved.x, pathMoved.y, 25, red), 20) << tail(game);
    player.xdo("mouseup 1");
    player.click(kBackX, kBackY);
    player.waitToSee("path-done.png", editorShows, kStageSeconds);

    // Save and reload (shelf 0 is still in): the spout and the pipe stand in the level.
    player.click(kSaveX, kShelfY);
    bool const saved = game.waitForLogLine(kSaved, kStageSeconds);
    ASSERT_TRUE(saved) << tail(game);
    player.click(kReloadX, kShelfY);
    bool const reloaded = game.waitForLogLine(kOpen, kStageSeconds, 2);
    ASSERT_TRUE(reloaded) << tail(game);
    E2E::Image const afterReload = player.waitToSee("reloaded.png", editorShows, kStageSeconds);

    // Back to the browser (lemons_01's row chosen), the toggle to play, lemons_02 below it.
    player.click(kBackX, kBackY);
    int chosen = -1;
    E2E::Image const browser = player.waitToSee(
        "browser.png",
        [&](E2E::Image const& image) {
            chosen = chosenRowY(image);
            return chosen > 0 && levelRow(image, chosen + kRowStep + 18);
        },
        kStageSeconds);
    ASSERT_GT(chosen, 0) << tail(game);
    E2E::settled(player, "browser-settled.png", 0, 0, 1279, 719);
    player.click(kToggleX, kToggleY);
    player.click(kRowX, chosen + kRowStep + 18);
    bool const playing = game.waitForLogLine(kPlaying, kStageSeconds);
    ASSERT_TRUE(playing) << tail(game);
    E2E::Image const gameplay = player.waitToSee(
        "gameplay.png", [](E2E::Image const& image) { return !editorShows(image); }, kStageSeconds);
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);

    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    E2E::expectCleanLog(result, kGroupFile);

    // The pictures.
    for (E2E::Image const* image : {&rows, &editor, &palette, &placed, &shapeEditor, &shapeDragged,
                                    &pathEditor, &pathDragged, &afterReload, &browser, &gameplay}) {
        ASSERT_TRUE(image->ok());
        EXPECT_EQ(errorTexturePixels(*image), 0);
    }
    EXPECT_TRUE(editorShows(editor));
    EXPECT_TRUE(paletteBoxAt(palette, spout));
    EXPECT_GT(E2E::greenBoxPixels(placed, {640.0f, 360.0f}), 100);
    EXPECT_GT(countPixels(shapeDragged, moved.x, moved.y, 25, red), 20);
    EXPECT_GT(countPixels(pathDragged, pathMoved.x, pathMoved.y, 25, red), 20);
    // The spout in the middle and the pipe along its dragged path were not in the level before.
    EXPECT_GT(E2E::changedPixels(editor, afterReload, 620, 340, 660, 380), 200);
    EXPECT_GT(E2E::changedPixels(editor, afterReload, (pathEnd.x + pathMoved.x) / 2 - 10, 352,
                            (pathEnd.x + pathMoved.x) / 2 + 10, 368),
              60);
    EXPECT_FALSE(editorShows(gameplay));

    // The description: the dragged corner moved right, nothing else; the overlay copy equal.
    std::string const edited = readAll(content.file(".oskaapp_user_data/Tumbel/Objects/spout.hs"));
    EXPECT_EQ(edited, readAll(content.file(".oskaapp_user_data/Content/Tumbel/Objects/spout.hs")));
    std::vector<std::pair<float, float>> const before = firstShape(shippedSpout);
    std::vector<std::pair<float, float>> const after = firstShape(edited);
    ASSERT_EQ(before.size(), after.size()) << edited;
    int movedPoints = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        bool const corner =
            std::fabs(before[i].first - kCornerX) < 1e-4f && std::fabs(before[i].second - kCornerY) < 1e-4f;
        if (corner) {
            ++movedPoints;
            EXPECT_GT(after[i].first, kCornerX + 0.5f) << edited;
            EXPECT_NEAR(kCornerY, after[i].second, 0.1f) << edited;
        } else {
            EXPECT_NEAR(before[i].first, after[i].first, 1e-4f) << edited;
            EXPECT_NEAR(before[i].second, after[i].second, 1e-4f) << edited;
        }
    }
    EXPECT_EQ(1, movedPoints);

    // The level: one spout more and a pipe with its path; saved and overlay copy equal.
    std::string const savedXml = readAll(content.file(".oskaapp_user_data/Tumbel/Levels/lemons_01.xml"));
    ASSERT_FALSE(savedXml.empty());
    EXPECT_EQ(savedXml, readAll(content.file(".oskaapp_user_data/Content/Tumbel/Levels/lemons_01.xml")));
    EXPECT_EQ(count(shipped, "/Tumbel/Objects/spout.hs") + 1, count(savedXml, "/Tumbel/Objects/spout.hs"));
    EXPECT_EQ(count(shipped, "<Property name=\"Type\" value=\"spout\"/>") + 1,
              count(savedXml, "<Property name=\"Type\" value=\"spout\"/>"));
    EXPECT_EQ(count(shipped, "<Property name=\"Type\" value=\"pipe\"/>") + 1,
              count(savedXml, "<Property name=\"Type\" value=\"pipe\"/>"));
    EXPECT_EQ(count(shipped, "\"PathPoints\"") + 1, count(savedXml, "\"PathPoints\""));

    // The shipped files as they were; no level unlocked or starred.
    EXPECT_EQ(shipped, readAll(content.file("Tumbel/Levels/lemons_01.xml")));
    EXPECT_EQ(shippedSpout, readAll(content.file("Tumbel/Objects/spout.hs")));
    EXPECT_EQ(readAll(E2E::binaryDir() + "/content/Tumbel/Objects/spout.hs"), shippedSpout);
    EXPECT_EQ(templateRows, E2E::tableRows(content.file(".oskaapp_user_data/tobbs.db"), "LevelInfo"));
}
