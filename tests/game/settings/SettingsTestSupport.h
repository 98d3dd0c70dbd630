// The fixture of the settings and progress tests: a game database built from
// tests/fixtures/settings/game.sql in a scratch folder and opened as the game
// database, the current-level state put back to its start-up values, and a small
// English text table.
#pragma once

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/TextManager.h"
#include "game/settings/GameSettings.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace SettingsTest {

inline std::string fixturePath(std::string const& name) {
    char const* root = std::getenv("TUMBEL_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/settings/" + name;
}

// The current-level members as they are at start-up.
inline void resetCurrentLevel() {
    using Tumbel::GameSettings;
    GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelPackName.clear();
    GameSettings::currentLevelIndex = 0;
    GameSettings::currentLevelName.clear();
    GameSettings::currentLevelChallengeID = -1;
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::currentLevelIsChallenge = false;
    GameSettings::currentLevelIsLOTW = false;
    GameSettings::mLOTWQuibLevelName.clear();
    GameSettings::mLOTWQuibFileName.clear();
    GameSettings::mLOTWPackID = -1;
}

// Puts the player in a level of a pack: position in the storyline and in the pack.
inline void playing(std::string const& pack, int packIndex, int levelIndex, int storyline = 1000) {
    resetCurrentLevel();
    Tumbel::GameSettings::currentLevelPackName = pack;
    Tumbel::GameSettings::currentLevelPackIndex = packIndex;
    Tumbel::GameSettings::currentLevelIndex = levelIndex;
    Tumbel::GameSettings::currentStoryline = storyline;
}

inline void useEnglishTexts() {
    using Vostrel::TextManager;
    TextManager::clearAllLanguageStrings();
    TextManager::mDictionary[Vostrel::ENGLISH_NTSC] = {
        {"CHARACTER_TUMBEL", "Tumbel"},
        {"CHARACTER_BRAMP", "Bramp"},
        {"DASH", "-"},
        {"XL", "XL"},
        {"BONUS_LEVEL_ABR", "Bonus  "},
        {"LEVEL", "Level"},
        {"LOADING", "Loading"},
        {"T_LEMONS", "Lemons"},
        {"S_LEMONS", "Sour Start"},
        {"T_OHARA", "O'Hara"},
        {"S_OHARA", "Quoted"},
        {"CH_DESC_1", "Beat it in 20 s"},
        {"CH_DESC_2", "No cuts"},
    };
    TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
}

class GameDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One transaction: the whole fixture is written with a single sync.
        DbTest::makeDatabase(mFolder.path() + "/game.db",
                             "BEGIN;\n" + DbTest::readFile(fixturePath("game.sql")) + "\nCOMMIT;\n");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(mFolder.path() + "/game.db"));
        resetCurrentLevel();
        useEnglishTexts();
    }
    void TearDown() override { Vostrel::DatabaseManager::closeDatabase(); }

    // Runs a statement of the test's own on the open database.
    static void exec(std::string const& sql) { ASSERT_TRUE(Vostrel::DatabaseManager::queryDatabase(sql)); }
    static int readInt(std::string const& sql, Vostrel::SqlValues const& values = Vostrel::SqlValues()) {
        Vostrel::DatabaseIterator it(sql, values);
        return it.next() ? it.getIntAtIndex(0) : -1;
    }
    static std::string readText(std::string const& sql,
                                Vostrel::SqlValues const& values = Vostrel::SqlValues()) {
        Vostrel::DatabaseIterator it(sql, values);
        return it.next() ? it.getStringAtIndex(0) : "<no row>";
    }
    static int unlockedLevels() { return readInt("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked != 0"); }
    static bool levelUnlocked(std::string const& name) {
        return readInt("SELECT Unlocked FROM LevelInfo WHERE Name = ?", Vostrel::SqlValues{name}) == 1;
    }
    static bool packUnlocked(std::string const& name) {
        return readInt("SELECT Unlocked FROM LevelPackInfo WHERE PackName = ?", Vostrel::SqlValues{name}) ==
               1;
    }

    DbTest::ScratchFolder mFolder;
};

} // namespace SettingsTest
