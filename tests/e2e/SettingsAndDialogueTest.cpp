// The settings page, the language switch, the progress reset and the quit question, for
// real: three runs of the game in one copy of the content folder, driven by the remote's
// pointer and keys, checked at the screenshots' pixels, in the log and in the player's
// database between the runs.
//   1. menu -> settings, both switches off, back to the menu, back again: the quit
//      question; yes ends the program cleanly and the database keeps the switches.
//   2. (Spanish and some progress seeded) the switches show off; the language button goes
//      on to Japanese; the reset page: a broken order, the order, "no": nothing changes.
// The input script is timed in frames from the start (the times below are those of a game
// drawing 60 frames a second): a frame steps the game by at least a sixtieth of a second, so
// a slower game, one under the sanitizers for instance, gets at least as much game time for
// each step. Every step leaves the game well over the time it needs, and a press that could
// come too early on a slow machine is repeated where the repetition meets nothing.
//   3. the reset page in Japanese: the order, "yes", the notice's OK: back on the settings
//      page, with the template's progress and the player's language and switches.
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// The scripts end by themselves within 30 s of a game drawing 60 frames a second; a machine
// loaded far beyond its cores draws a quarter of that, and the exit timer and the deadline
// only end a game that hangs.
double const kExitAfterSeconds = 240.0;
double const kDeadlineSeconds = 270.0;
// The loading screen hands over to the main menu within a few seconds; the script's first
// action waits well past that.
int const kMenuUp = 12000;

// Window pixels of the controls the runs press.
struct Point {
    int x, y;
};
Point const kMenuSettings{1210, 70};
Point const kEffectsSwitch{720, 250};
Point const kMusicSwitch{720, 330};
Point const kLanguage{640, 430};
Point const kResetButton{410, 545};
// The reset page's star buttons (pulled towards the centre) and the moon, by button index.
Point const kResetTargets[] = {{440, 400}, {640, 400}, {840, 400}, {1000, 560}};
Point const kDialogueYes{465, 495};
Point const kDialogueNo{815, 495};
Point const kDialogueOk{640, 495};

// The script's time of an action: the frame that a game drawing 60 a second draws at ms.
std::string frameAt(int ms) {
    return "f" + std::to_string(std::max(1, ms * 60 / 1000));
}
std::string click(int ms, Point p) {
    return frameAt(ms) + " click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}
std::string at(int ms, std::string const& action) {
    return frameAt(ms) + " " + action + "\n";
}
// Taps the reset page's targets in order, half a second apart; the time after the last.
int taps(std::string& script, int ms, std::vector<int> const& order) {
    for (int index : order) {
        script += click(ms, kResetTargets[index]);
        ms += 500;
    }
    return ms;
}

int dbInt(std::string const& database, std::string const& sql) {
    int value = -999;
    EXPECT_TRUE(Vostrel::DatabaseManager::queryIntFromFile(database, sql, Vostrel::SqlValues(), value)) << sql;
    return value;
}
std::string dbText(std::string const& database, std::string const& sql) {
    std::string text = "<none>";
    EXPECT_TRUE(Vostrel::DatabaseManager::openDatabase(database));
    {
        Vostrel::DatabaseIterator it(sql);
        if (it.next()) {
            text = it.getStringAtIndex(0);
        }
    }
    Vostrel::DatabaseManager::closeDatabase();
    return text;
}
void dbRun(std::string const& database, std::string const& sql) {
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(database));
    EXPECT_TRUE(Vostrel::DatabaseManager::queryDatabase(sql)) << sql;
    Vostrel::DatabaseManager::closeDatabase();
}
// The levels' progress, one text per database, to compare two databases.
std::string levelProgress(std::string const& database) {
    std::string all;
    EXPECT_TRUE(Vostrel::DatabaseManager::openDatabase(database));
    {
        Vostrel::DatabaseIterator it("SELECT ID, Stars, Unlocked, BestScore FROM LevelInfo ORDER BY ID");
        while (it.next()) {
            all += it.getStringAtIndex(0) + ":" + it.getStringAtIndex(1) + ":" + it.getStringAtIndex(2) + ":" +
                   it.getStringAtIndex(3) + " ";
        }
    }
    Vostrel::DatabaseManager::closeDatabase();
    return all;
}

bool near(uint8_t const* c, int r, int g, int b, int tolerance = 14) {
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

class SettingsAndDialogueE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        ASSERT_TRUE(content.ok()) << content.error();
    }

    E2E::RunResult run(std::string const& script) {
        content.write("input.txt", script);
        // The exit timer counts wall-clock seconds: scaled by how much slower the game runs.
        std::string const exitAfter = std::to_string(static_cast<int>(kExitAfterSeconds * E2E::timeFactor()));
        E2E::GameProcess game(E2E::gameBinary(),
                              {"--tvkit-input-script", "input.txt", "--tvkit-exit-after", exitAfter},
                              content.path(),
                              {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"VOSTREL_LOG", "1"}});
        EXPECT_TRUE(game.start());
        E2E::RunResult result = game.finish(kDeadlineSeconds);
        EXPECT_FALSE(result.timedOut) << result.out << result.err;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << result.err;
        // Nothing severe, nothing missing.
        std::istringstream err(result.err);
        for (std::string line; std::getline(err, line);) {
            EXPECT_FALSE(E2E::severeLine(line)) << line;
        }
        for (char const* marker : {"complete fail", "could not be read", "not found", "no screen class",
                                   "did not load", "This application will be terminated soon"}) {
            EXPECT_EQ(result.err.find(marker), std::string::npos) << marker << "\n" << result.err;
            EXPECT_EQ(result.out.find(marker), std::string::npos) << marker;
        }
        return result;
    }
    // Reads a screenshot of the last run; a copy stays among the test artefacts.
    E2E::Image shot(std::string const& name) {
        std::error_code ignored;
        std::filesystem::copy_file(content.file(name), TestSupport::artefactDir() + "/settings-e2e-" + name,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        E2E::Image image = E2E::readPNG(content.file(name));
        EXPECT_TRUE(image.ok()) << name;
        return image;
    }
    std::string database() const { return content.file(".oskaapp_user_data/tobbs.db"); }

    E2E::XServer server;
    E2E::ContentCopy content;
};

} // namespace

TEST_F(SettingsAndDialogueE2E, SwitchesLanguageResetAndQuitKeepThePlayersDatabaseRight) {
    // ---- 1. switches off, back, back, quit ---------------------------------------------
    std::string script = click(kMenuUp, kMenuSettings);
    script += click(kMenuUp + 2000, kEffectsSwitch);
    script += click(kMenuUp + 2500, kMusicSwitch);
    script += at(kMenuUp + 3500, "screenshot switches-off.png");
    script += at(kMenuUp + 4000, "key BackSpace");
    script += at(kMenuUp + 6500, "key BackSpace");
    script += at(kMenuUp + 7500, "screenshot quit.png");
    script += click(kMenuUp + 8000, kDialogueYes);
    run(script);
    if (HasFatalFailure()) {
        return;
    }
    {
        E2E::Image const off = shot("switches-off.png");
        ASSERT_TRUE(off.ok());
        // Both switches show their grey track: off.
        EXPECT_TRUE(near(off.at(kEffectsSwitch.x + 20, kEffectsSwitch.y), 140, 140, 150));
        EXPECT_TRUE(near(off.at(kMusicSwitch.x + 20, kMusicSwitch.y), 140, 140, 150));
        E2E::Image const quit = shot("quit.png");
        ASSERT_TRUE(quit.ok());
        // The question's panel and its yes and no buttons over the menu.
        EXPECT_TRUE(near(quit.at(300, 400), 250, 236, 200));
        EXPECT_TRUE(near(quit.at(kDialogueYes.x - 85, kDialogueYes.y + 25), 70, 175, 75));
        EXPECT_TRUE(near(quit.at(kDialogueNo.x + 85, kDialogueNo.y + 25), 210, 75, 60));
    }
    std::string const db = database();
    EXPECT_EQ(dbText(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(dbInt(db, "SELECT Value FROM Settings WHERE Name = 'AudioOn'"), 0);
    EXPECT_EQ(dbInt(db, "SELECT Value FROM Settings WHERE Name = 'MusicOn'"), 0);
    EXPECT_EQ(dbInt(db, "SELECT EventValue FROM UserData WHERE EventName = 'DailyDose'"), 1);

    // ---- 2. Spanish and progress seeded: switches still off, on to Japanese, a declined reset
    dbRun(db, "UPDATE UserData SET EventValue = 0, EventStringValue = 'SPANISH_NTSC' "
              "WHERE EventName = 'PreferredLanguage'");
    dbRun(db, "UPDATE LevelInfo SET Stars = 2, Unlocked = 1");
    dbRun(db, "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync'");
    dbRun(db, "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_DAILY_DOSE'");
    std::string const seeded = levelProgress(db);
    script = click(kMenuUp, kMenuSettings);
    script += at(kMenuUp + 2000, "screenshot spanish.png");
    script += click(kMenuUp + 2500, kLanguage);
    script += at(kMenuUp + 5000, "screenshot japanese.png");
    script += click(kMenuUp + 5500, kResetButton);
    // The reset page: a broken order, then the order; the question; "no".
    int ms = taps(script, kMenuUp + 7500, {2, 3, 3});
    ms = taps(script, ms + 500, {2, 3, 1, 3});
    script += at(ms + 1000, "screenshot confirmation.png");
    script += click(ms + 1500, kDialogueNo);
    script += at(ms + 3000, "key Escape");
    E2E::RunResult const second = run(script);
    if (HasFatalFailure()) {
        return;
    }
    // The Japanese fonts were loaded for the new page.
    EXPECT_NE(second.err.find("japanese_0.png"), std::string::npos);
    {
        E2E::Image const spanish = shot("spanish.png");
        E2E::Image const japanese = shot("japanese.png");
        ASSERT_TRUE(spanish.ok() && japanese.ok());
        EXPECT_TRUE(near(spanish.at(kEffectsSwitch.x + 20, kEffectsSwitch.y), 140, 140, 150));
        EXPECT_TRUE(near(spanish.at(kMusicSwitch.x + 20, kMusicSwitch.y), 140, 140, 150));
        // The language button's text changed.
        int changed = 0;
        for (int y = kLanguage.y - 25; y <= kLanguage.y + 25; ++y) {
            for (int x = kLanguage.x - 180; x <= kLanguage.x + 180; ++x) {
                changed += !near(spanish.at(x, y), japanese.at(x, y)[0], japanese.at(x, y)[1],
                                 japanese.at(x, y)[2], 40);
            }
        }
        EXPECT_GT(changed, 300);
        E2E::Image const confirmation = shot("confirmation.png");
        ASSERT_TRUE(confirmation.ok());
        EXPECT_TRUE(near(confirmation.at(300, 400), 250, 236, 200));
    }
    EXPECT_EQ(dbText(db, "SELECT EventStringValue FROM UserData WHERE EventName = 'PreferredLanguage'"),
              "JAPANESE");
    EXPECT_EQ(levelProgress(db), seeded);
    EXPECT_EQ(dbInt(db, "SELECT Value FROM Settings WHERE Name = 'CloudSync'"), 1);
    EXPECT_EQ(dbInt(db, "SELECT CAST(PercentComplete AS INTEGER) FROM Achievements WHERE ID = 'ACH_DAILY_DOSE'"), 100);

    // ---- 3. the reset accepted --------------------------------------------------------------
    script = click(kMenuUp, kMenuSettings);
    script += click(kMenuUp + 2000, kResetButton);
    ms = taps(script, kMenuUp + 4000, {2, 3, 1, 3});
    // Closing, the farewell, the reset (the database writes) and the notice's opening take a
    // few seconds on a busy machine: "yes" and "OK" are pressed again later, where a press
    // after the first has worked meets nothing (the page behind has no control there).
    script += click(ms + 1000, kDialogueYes);
    script += click(ms + 2000, kDialogueYes);
    for (int later : {4000, 6000, 8000}) {
        script += click(ms + later, kDialogueOk);
    }
    script += at(ms + 11000, "screenshot after-reset.png");
    script += at(ms + 11500, "key Escape");
    E2E::RunResult const third = run(script);
    if (HasFatalFailure()) {
        return;
    }
    {
        // Back on the settings page, its switches still off.
        E2E::Image const after = shot("after-reset.png");
        ASSERT_TRUE(after.ok());
        EXPECT_TRUE(near(after.at(kEffectsSwitch.x + 20, kEffectsSwitch.y), 140, 140, 150));
        EXPECT_TRUE(near(after.at(kMusicSwitch.x + 20, kMusicSwitch.y), 140, 140, 150));
    }
    EXPECT_EQ(dbText(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(levelProgress(db), levelProgress(content.file("Tumbel/Data/tobbs.db")));
    EXPECT_NE(levelProgress(db), seeded);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM Achievements WHERE PercentComplete <> 0"), 0);
    EXPECT_EQ(dbInt(db, "SELECT Value FROM Settings WHERE Name = 'CloudSync'"), 0);
    EXPECT_EQ(dbText(db, "SELECT EventStringValue FROM UserData WHERE EventName = 'PreferredLanguage'"),
              "JAPANESE");
    EXPECT_EQ(dbInt(db, "SELECT Value FROM Settings WHERE Name = 'AudioOn'"), 0);
    EXPECT_EQ(dbInt(db, "SELECT Value FROM Settings WHERE Name = 'MusicOn'"), 0);
}
