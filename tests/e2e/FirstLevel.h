// A new player's road to the first level, shared by the whole-program tests that take it:
// the main menu's play button once the menu shows, the tutorial's forward button once the
// tutorial shows; where the level's cells stand on the screen and whether its dirt shows;
// the log's lines and what a clean log holds; the results page, the error texture's pixels,
// a level's database row or a whole table's rows, a level source made into the copy as the
// first level, whether the level editor shows and its selection outline.
#pragma once

#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"
#include "tests/e2e/ScreenPlayer.h"
#include "tests/support/RunTool.h"
#include "tests/support/SolutionPointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cmath>
#include <sstream>
#include <string>

namespace E2E {

// How long each stage may take on a slow machine.
double const kStageSeconds = 60.0;
char const* const kFirstLevelReady = "level [lemons_01.png] ready";

// The main menu's play button and the tutorial's forward button.
int const kPlayX = 910, kPlayY = 470;
int const kForwardX = 1168, kForwardY = 600;

inline std::string sourceDir() {
    char const* dir = std::getenv("TUMBEL_SOURCE_DIR");
    return dir ? dir : ".";
}

inline LevelMake::LevelSource readLevel(std::string const& path) {
    LevelMake::LevelSource level;
    std::string error;
    EXPECT_TRUE(LevelMake::readLevelFile(path, level, error)) << error;
    return level;
}

// A screen point of the level: cell (x, y) of the level source, through the screen's framing.
inline Vostrel::Vector2 cellOnScreen(LevelMake::LevelSource const& level, int x, int y) {
    LevelMake::LevelSource tap = level;
    tap.solution.clear();
    LevelMake::SolutionStep step;
    step.kind = LevelMake::SolutionStep::Tap;
    step.cells.push_back(LevelMake::Cell{x, y});
    tap.solution.push_back(step);
    return TestSupport::SolutionPointer::events(tap).front().position;
}

inline int channel(Image const& shot, int x, int y, int c) {
    return shot.at(x, y)[c];
}

inline bool brownDirt(Image const& shot, Vostrel::Vector2 const& p) {
    int const x = int(p.x), y = int(p.y);
    return channel(shot, x, y, 0) > channel(shot, x, y, 2) + 25 &&
           channel(shot, x, y, 1) > channel(shot, x, y, 2);
}

// The curtains: red cloth down both sides.
inline bool curtains(Image const& shot) {
    return channel(shot, 60, 360, 0) > channel(shot, 60, 360, 1) + 100 &&
           channel(shot, 1220, 360, 0) > channel(shot, 1220, 360, 1) + 100;
}

// From the main menu through the tutorial's forward button: what follows is the first
// level's start.
inline void playThroughTheTutorial(ScreenPlayer& player) {
    player.waitToSee(
        "menu.png", [](Image const& image) { return showsMainMenu(image); }, kStageSeconds);
    player.click(kPlayX, kPlayY);
    player.waitToSee(
        "tutorial.png",
        [](Image const& image) {
            // The first picture's dirt, where the menu shows sky.
            uint8_t const* dirt = image.at(100, 400);
            return dirt[0] > dirt[2] + 40;
        },
        kStageSeconds);
    // The first picture can show while the tutorial is still coming in: the button is clicked
    // once it rests where it is pressed.
    settled(player, "tutorial-button.png", kForwardX - 60, kForwardY - 40, kForwardX + 60, kForwardY + 40);
    player.click(kForwardX, kForwardY);
}

// The level on the screen once it is ready: it starts under a covering fade, and its dirt
// and the curtains show in full once the fade has gone (a picture taken halfway shows both
// darkened). The last picture taken.
// Without brownMiddle only the curtains tell that the fade has gone (the ground of a snow
// level is not brown).
inline Image waitForTheLevel(ScreenPlayer& player, LevelMake::LevelSource const& level, bool brownMiddle = true) {
    Vostrel::Vector2 const middle = cellOnScreen(level, 50, 40);
    return player.waitToSee(
        "level.png",
        [&](Image const& image) { return (!brownMiddle || brownDirt(image, middle)) && curtains(image); },
        kStageSeconds);
}

// When the log line first came, in seconds after the start; -1 when it did not.
inline double lineTime(RunResult const& result, std::string const& text) {
    for (OutputLine const& line : result.errLines) {
        if (line.text.find(text) != std::string::npos) {
            return line.seconds;
        }
    }
    return -1.0;
}

inline int countLines(RunResult const& result, std::string const& text) {
    int count = 0;
    for (OutputLine const& line : result.errLines) {
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Pixels in the two colours of the texture manager's error texture (its checker).
inline int errorTexturePixels(Image const& shot) {
    int count = 0;
    for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
        int const r = shot.rgb[i], g = shot.rgb[i + 1], b = shot.rgb[i + 2];
        count += r >= 250 && g >= 20 && g <= 31 && (std::abs(b - 85) <= 3 || b >= 250) ? 1 : 0;
    }
    return count;
}

// A column of the level's LevelInfo row in the player's database file; -999 when unread.
inline int levelInt(std::string const& database, char const* column, char const* level) {
    int value = -999;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(
        database, std::string("SELECT ") + column + " FROM LevelInfo WHERE Filename = ?",
        Vostrel::SqlValues{level}, value));
    return value;
}

// Nothing severe, no screen missing its class and no content missing along the way. Lines
// holding `normal` (a file whose absence is normal) are not taken for missing content.
inline void expectCleanLog(RunResult const& result, std::string const& normal = std::string()) {
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(severeLine(line)) << line;
        if (!normal.empty() && line.find(normal) != std::string::npos) {
            continue;
        }
        for (char const* marker :
             {"complete fail", "could not be read", "not found", "no screen class", "did not load"}) {
            EXPECT_EQ(line.find(marker), std::string::npos) << marker << "\n" << result.err;
        }
    }
}

// The results page's backdrop: sky above, grass below, across the screen (beside the title and the buttons in the middle).
inline bool resultsPage(Image const& shot) {
    for (int x : {40, 300, 1240}) {
        uint8_t const* sky = shot.at(x, 80);
        uint8_t const* grass = shot.at(x, 660);
        if (!(sky[2] > sky[0] + 40 && sky[2] > 200) || !(grass[1] > grass[0] + 40 && grass[1] > grass[2] + 40)) {
            return false;
        }
    }
    return true;
}

// From the main menu through the tutorial into lemons_01, shown and ready for the pointer;
// the picture of the level before the dig (see waitForTheLevel for brownMiddle).
inline Image openFirstLevel(ScreenPlayer& player, GameProcess& game, LevelMake::LevelSource const& level,
                          bool brownMiddle = true) {
    playThroughTheTutorial(player);
    EXPECT_TRUE(game.waitForLogLine(kFirstLevelReady, kStageSeconds)) << "the level never became ready";
    return waitForTheLevel(player, level, brownMiddle);
}

// Makes the level source into the copy's lemons_01 (picture and XML) with the level maker.
inline bool makeIntoFirstLevel(ContentCopy const& content, std::string const& source) {
    return TestSupport::runCommand(TestSupport::toolPath("levelmake", "levelmake") + " " + source + " " +
                                   content.file("Tumbel/Levels/lemons_01.png") + " " +
                                   content.file("Tumbel/Levels/lemons_01.xml") + " >/dev/null") == 0;
}

// The editor's dark back button in the top left corner (the gameplay screen's curtain is red there).
inline bool showsEditor(E2E::Image const& shot) {
    return channel(shot, 60, 44, 2) >= channel(shot, 60, 44, 0) && channel(shot, 60, 44, 0) < 90 &&
           channel(shot, 640, 360, 0) > channel(shot, 640, 360, 2) + 25;
}

// Every row of a table, as text, in row order.
inline std::string tableRows(std::string const& database, char const* table) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "unreadable " + database;
    }
    sqlite3_stmt* statement = nullptr;
    std::string const sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                unsigned char const* text = sqlite3_column_text(statement, c);
                out += text ? reinterpret_cast<char const*>(text) : "NULL";
                out += '|';
            }
            out += '\n';
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// The level editor's selection outline: pure green pixels near the point.
inline bool greenPixel(E2E::Image const& shot, int x, int y) {
    return channel(shot, x, y, 1) > 200 && channel(shot, x, y, 0) < 80 && channel(shot, x, y, 2) < 80;
}
inline int greenBoxPixels(E2E::Image const& shot, Vostrel::Vector2 const& p) {
    int count = 0;
    for (int y = int(p.y) - 60; y <= int(p.y) + 60; ++y) {
        for (int x = int(p.x) - 60; x <= int(p.x) + 60; ++x) {
            count += greenPixel(shot, x, y);
        }
    }
    return count;
}
} // namespace E2E
