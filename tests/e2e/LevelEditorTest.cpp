// A content author at the level editor, for real: the game started with
// --editor=/Tumbel/Levels/lemons_01.png in a fresh copy of the content folder, on a private
// X server. With the pointer: star1 is picked (its green box shows), dragged, the level is
// saved (shelf 0) and reloaded (the star stands where it was dragged), play-tested on the
// gameplay screen and left again with the back key (the editor shows), then the exit key.
// The saved level file and its copy in the user folder's content overlay are equal, star1
// moved by the drag and nothing else, the shipped file is untouched, the play-test wrote no
// progress, and a second run opens the edited level.
#include "game/screens/tools/Screen_Editor.h"
#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/FirstLevel.h"
#include "tests/e2e/ScreenPlayer.h"
#include "tests/support/RunTool.h"
#include "tools/levelmake/LevelSource.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

double const kDeadlineSeconds = 180.0;
double const kStageSeconds = 60.0;
char const* const kOpen = "level [/Tumbel/Levels/lemons_01.png] open with";
char const* const kPlayTestReady = "level [/Tumbel/Levels/lemons_01.png] ready";
char const* const kSaved = "Screen_Editor - saved [";
// A level without a group file is normal: its missing group file is not missing content.
char const* const kGroupFile = "lemons_01.editordata";

// The editor's layout (SN_Editor.xml): the previous-shelf arrow, save and reload on shelf 0,
// the snap button of shelf 1, the play button.
int const kPreviousShelfX = 48, kShelfY = 668;
int const kSaveX = 904, kReloadX = 1080;
int const kPlayX = 1184, kPlayY = 44;
// How far star1 is dragged, in screen pixels.
int const kDragX = 96, kDragY = 60;

float const kScreenW = 1280.0f, kScreenH = 720.0f;
// The editor's view: 96 high at the screen's aspect, centred on the level.
Vostrel::Vector2 const kViewSize(96.0f * kScreenW / kScreenH, 96.0f);

std::string readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Positions of the level's objects as the world places them: a grid cell's centre or an
// absolute location, by object name.
std::map<std::string, Vostrel::Vector2> objectPositions(std::string const& xml, LevelMake::LevelSource const& level) {
    std::map<std::string, Vostrel::Vector2> out;
    Tumbel::ScopedTerrainBuffersFactory factory(
        [] { return std::unique_ptr<Tumbel::TerrainBuffers>(new Tumbel::RecordingTerrainBuffers()); });
    Tumbel::World* live = Tumbel::World::mInstance;
    {
        Tumbel::World world(0.8f, 80);
        world._createGrids(level.width, level.height);
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "level.xml", nullptr, XML_PARSE_NONET);
        EXPECT_NE(nullptr, doc);
        xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
        for (xmlNodePtr object = root ? root->children : nullptr; object; object = object->next) {
            if (object->type != XML_ELEMENT_NODE || xmlStrcmp(object->name, BAD_CAST "Object") != 0) {
                continue;
            }
            xmlChar* name = xmlGetProp(object, BAD_CAST "name");
            for (xmlNodePtr child = object->children; child; child = child->next) {
                xmlChar* value = child->type == XML_ELEMENT_NODE ? xmlGetProp(child, BAD_CAST "value") : nullptr;
                if (!value) {
                    continue;
                }
                std::string const text(reinterpret_cast<char const*>(value));
                xmlFree(value);
                if (xmlStrcmp(child->name, BAD_CAST "GridLocation") == 0) {
                    int x = 0, y = 0;
                    if (std::sscanf(text.c_str(), "%d,%d", &x, &y) == 2) {
                        out[reinterpret_cast<char const*>(name)] = world._cellCentre(x, y);
                    }
                } else if (xmlStrcmp(child->name, BAD_CAST "AbsoluteLocation") == 0) {
                    float x = 0.0f, y = 0.0f;
                    if (std::sscanf(text.c_str(), "%f %f", &x, &y) == 2) {
                        out[reinterpret_cast<char const*>(name)] = Vostrel::Vector2(x, y);
                    }
                }
            }
            xmlFree(name);
        }
        if (doc) {
            xmlFreeDoc(doc);
        }
    }
    Tumbel::World::mInstance = live;
    return out;
}

Vostrel::Vector2 onScreen(Vostrel::Vector2 const& world) {
    return Tumbel::Screen_Editor::_worldToScreen(world, Vostrel::Vector2(0.0f, 0.0f), kViewSize,
                                                 Vostrel::Vector2(kScreenW, kScreenH));
}

// The selection's outline: its mean (the box's centre; none: far off screen).
Vostrel::Vector2 greenBoxCentre(E2E::Image const& shot, Vostrel::Vector2 const& around) {
    Vostrel::Vector2 sum(0.0f, 0.0f);
    int count = 0;
    for (int y = std::max(0, int(around.y) - 150); y <= std::min(719, int(around.y) + 150); ++y) {
        for (int x = std::max(0, int(around.x) - 150); x <= std::min(1279, int(around.x) + 150); ++x) {
            if (greenPixel(shot, x, y)) {
                sum += Vostrel::Vector2(float(x), float(y));
                ++count;
            }
        }
    }
    return count ? sum / float(count) : Vostrel::Vector2(-1000.0f, -1000.0f);
}

// The mean brightness of a small patch.
int brightness(E2E::Image const& shot, int cx, int cy) {
    int sum = 0, n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y) {
        for (int x = cx - 30; x <= cx + 30; ++x) {
            sum += channel(shot, x, y, 0) + channel(shot, x, y, 1) + channel(shot, x, y, 2);
            n += 3;
        }
    }
    return sum / n;
}

E2E::GameProcess* startEditor(std::unique_ptr<E2E::GameProcess>& game, E2E::XServer const& server,
                              E2E::ContentCopy const& content) {
    game.reset(new E2E::GameProcess(
        E2E::gameBinary(), {"--editor=/Tumbel/Levels/lemons_01.png"}, content.path(),
        {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}}));
    EXPECT_TRUE(game->start());
    return game.get();
}

} // namespace

TEST(LevelEditorE2E, AStarIsDraggedSavedReloadedAndPlayTestedAndTheEditCarriesIntoTheNextRun) {
    E2E::XServer server;
    ASSERT_TRUE(server.start()) << server.error();
    E2E::ContentCopy content;
    ASSERT_TRUE(content.ok()) << content.error();
    LevelMake::LevelSource const level = E2E::readLevel(E2E::sourceDir() + "/content/levels/lemons_01.level");
    std::string const shipped = readAll(content.file("Tumbel/Levels/lemons_01.xml"));
    std::map<std::string, Vostrel::Vector2> const before = objectPositions(shipped, level);
    ASSERT_TRUE(before.count("star1"));
    Vostrel::Vector2 const star = onScreen(before.at("star1"));
    Vostrel::Vector2 const dragged = star + Vostrel::Vector2(float(kDragX), float(kDragY));
    std::string const templateRows = E2E::tableRows(content.file("Tumbel/Data/tobbs.db"), "LevelInfo");

    // The first run: pick, drag, save, reload, play-test, back, exit.
    std::unique_ptr<E2E::GameProcess> first;
    E2E::GameProcess& game = *startEditor(first, server, content);
    E2E::ScreenPlayer player(server, content, "editor-");
    ASSERT_TRUE(game.waitForLogLine(kOpen, kStageSeconds)) << "the editor never opened the level";
    E2E::Image const opened = player.waitToSee("opened.png", E2E::showsEditor, kStageSeconds);

    player.click(int(star.x), int(star.y));
    E2E::Image const picked = player.waitToSee(
        "picked.png", [&](E2E::Image const& image) { return greenBoxPixels(image, star) > 100; }, kStageSeconds);

    // The finger is lifted once the box has followed it all the way (a lift in the frame of
    // the last move would leave the selection where the move before put it).
    std::string drag = "mousemove " + std::to_string(int(star.x)) + " " + std::to_string(int(star.y)) + " mousedown 1";
    for (int step = 1; step <= 6; ++step) {
        drag += " sleep 0.05 mousemove " + std::to_string(int(star.x) + kDragX * step / 6) + " " +
                std::to_string(int(star.y) + kDragY * step / 6);
    }
    player.xdo(drag);
    player.waitToSee(
        "dragged.png",
        [&](E2E::Image const& image) { return (greenBoxCentre(image, dragged) - dragged).length() < 3.0f; },
        kStageSeconds);
    player.xdo("mouseup 1");

    // Shelf 0 slides in (the first shelf has no arrow to a shelf before it) and comes to
    // rest, then save and reload.
    int const arrowLight = brightness(opened, kPreviousShelfX, kShelfY);
    player.click(kPreviousShelfX, kShelfY);
    player.waitToSee(
        "shelf0.png",
        [&](E2E::Image const& image) { return std::abs(brightness(image, kPreviousShelfX, kShelfY) - arrowLight) > 15; },
        kStageSeconds);
    E2E::settled(player, "shelf0.png", 0, 630, 1279, 705);
    player.click(kSaveX, kShelfY);
    bool const saved = game.waitForLogLine(kSaved, kStageSeconds);
    player.click(kReloadX, kShelfY);
    bool const reloaded = saved && game.waitForLogLine(kOpen, kStageSeconds, 2);
    E2E::Image const afterReload = reloaded ? player.waitToSee(
                                                  "reloaded.png",
                                                  [&](E2E::Image const& image) {
                                                      return E2E::showsEditor(image) && brownDirt(image, star);
                                                  },
                                                  kStageSeconds)
                                            : E2E::Image();

    player.click(kPlayX, kPlayY);
    bool const playing = game.waitForLogLine(kPlayTestReady, kStageSeconds);
    E2E::Image const playTest =
        playing ? player.waitToSee(
                      "playtest.png", [&](E2E::Image const& image) { return !E2E::showsEditor(image); }, kStageSeconds)
                : E2E::Image();
    player.xdo("key BackSpace");
    E2E::Image const back = player.waitToSee("back.png", E2E::showsEditor, kStageSeconds);
    player.xdo("key Escape");
    E2E::RunResult const result = game.finish(kDeadlineSeconds);
    ASSERT_TRUE(saved) << result.err;
    ASSERT_TRUE(reloaded) << result.err;
    ASSERT_TRUE(playing) << result.err;
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    expectCleanLog(result, kGroupFile);

    // The pictures: the level with star1 in its pocket, its green box, star1 where it was
    // dragged after the reload, the gameplay screen, the editor again.
    for (E2E::Image const* image : {&opened, &picked, &afterReload, &playTest, &back}) {
        ASSERT_TRUE(image->ok());
        EXPECT_EQ(errorTexturePixels(*image), 0);
    }
    EXPECT_TRUE(E2E::showsEditor(opened));
    EXPECT_FALSE(brownDirt(opened, star));
    EXPECT_TRUE(brownDirt(opened, dragged));
    EXPECT_GT(greenBoxPixels(picked, star), 100);
    EXPECT_TRUE(brownDirt(afterReload, star));
    EXPECT_FALSE(brownDirt(afterReload, dragged));
    EXPECT_FALSE(E2E::showsEditor(playTest));
    EXPECT_TRUE(E2E::showsEditor(back));

    // The files: saved and overlay copy equal, star1 moved by the drag, the rest in place,
    // the shipped file as it was, no progress from the play-test.
    std::string const savedXml = readAll(content.file(".oskaapp_user_data/Tumbel/Levels/lemons_01.xml"));
    ASSERT_FALSE(savedXml.empty());
    EXPECT_EQ(savedXml, readAll(content.file(".oskaapp_user_data/Content/Tumbel/Levels/lemons_01.xml")));
    EXPECT_EQ(shipped, readAll(content.file("Tumbel/Levels/lemons_01.xml")));
    EXPECT_EQ(readAll(E2E::binaryDir() + "/content/Tumbel/Levels/lemons_01.xml"), shipped);
    std::map<std::string, Vostrel::Vector2> const after = objectPositions(savedXml, level);
    Vostrel::Vector2 const moved(float(kDragX) * kViewSize.x / kScreenW, -float(kDragY) * kViewSize.y / kScreenH);
    for (auto const& entry : before) {
        ASSERT_TRUE(after.count(entry.first)) << entry.first;
        Vostrel::Vector2 const expected = entry.first == "star1" ? entry.second + moved : entry.second;
        EXPECT_NEAR(expected.x, after.at(entry.first).x, 1e-3f) << entry.first;
        EXPECT_NEAR(expected.y, after.at(entry.first).y, 1e-3f) << entry.first;
    }
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(templateRows, E2E::tableRows(content.file(".oskaapp_user_data/tobbs.db"), "LevelInfo"));

    // The second run opens the edited level from the overlay.
    std::unique_ptr<E2E::GameProcess> second;
    E2E::GameProcess& again = *startEditor(second, server, content);
    ASSERT_TRUE(again.waitForLogLine(kOpen, kStageSeconds)) << "the editor never opened the level again";
    E2E::Image const reopened = player.waitToSee(
        "reopened.png", [&](E2E::Image const& image) { return E2E::showsEditor(image) && brownDirt(image, star); },
        kStageSeconds);
    player.xdo("key Escape");
    E2E::RunResult const secondResult = again.finish(kDeadlineSeconds);
    EXPECT_EQ(secondResult.status, 0) << secondResult.err;
    expectCleanLog(secondResult, kGroupFile);
    ASSERT_TRUE(reopened.ok());
    EXPECT_TRUE(brownDirt(reopened, star));
    EXPECT_FALSE(brownDirt(reopened, dragged));
}
