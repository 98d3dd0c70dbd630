// The template database as built: every name the game joins into SQL exists, and
// every row the game reads or updates is there (the game never inserts rows).
#include "ContentTestHelpers.h"
#include "game/settings/TumbelConstantsHeader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace TumbelConstants;

class TemplateDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = ContentTest::contentPath("/Tumbel/Data/tobbs.db");
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READONLY, nullptr))
            << path << ": " << sqlite3_errmsg(mDb);
    }
    void TearDown() override { sqlite3_close(mDb); }

    // Empty when the statement prepares, else SQLite's reason.
    std::string prepareError(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v2(mDb, sql.c_str(), -1, &statement, nullptr);
        const std::string error = rc == SQLITE_OK ? "" : sql + ": " + sqlite3_errmsg(mDb);
        sqlite3_finalize(statement);
        return error;
    }

    // The first column of every row, as text.
    std::vector<std::string> texts(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(mDb, sql.c_str(), -1, &statement, nullptr)) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return out;
    }

    sqlite3* mDb = nullptr;
};

struct NamedColumns {
    const char* table;
    const std::string* begin;
    const std::string* end;
};

template <size_t N> NamedColumns columns(const char* table, const std::string (&names)[N], size_t first = 0) {
    return {table, names + first, names + N};
}

TEST_F(TemplateDatabase, EveryColumnOfEveryNameArrayCanBeSelected) {
    const NamedColumns tables[] = {
        columns("LevelInfo", LevelInfoFieldNames),
        columns("LevelPackInfo", LevelPackInfoFieldNames),
        columns("Settings", SettingsFieldNames),
        columns(PlayerDataFieldNames[0].c_str(), PlayerDataFieldNames, 1),
        columns("LOWInfo", LOWInfoFieldNames),
        columns("TimebasedEventInfo", TimebasedEventInfoFieldNames),
        columns("HubInfo", HubInfoFieldNames),
        columns("CollectibleInfo", CollectibleInfoFieldNames),
        columns("CollectionInfo", CollectionInfoFieldNames),
        columns("ZelkChallengeInfo", ZelkChallengeInfoFieldNames),
        columns("SnorleChallengeInfo", ZelkChallengeInfoFieldNames),
        columns("Achievements", AchievementsFieldNames),
        columns("VoiceInfo", VoiceInfoFieldNames),
    };
    for (const NamedColumns& t : tables) {
        std::string all;
        for (const std::string* c = t.begin; c != t.end; ++c) {
            ASSERT_FALSE(c->empty()) << t.table;
            EXPECT_EQ("", prepareError("SELECT " + *c + " FROM " + t.table));
            all += (all.empty() ? "" : ",") + *c;
        }
        EXPECT_EQ("", prepareError("SELECT " + all + " FROM " + t.table));
    }
    // The columns the achievement manager loads besides the game's own.
    EXPECT_EQ("",
              prepareError("SELECT ID, Hidden, PreEarnedDescription, EarnedDescription, FacebookDescription, "
                           "Image, Points, PercentComplete FROM Achievements ORDER BY SortingGroup"));
    for (const std::string& condition : LOWInfoStorylineNameSQL) {
        EXPECT_EQ("", prepareError("SELECT " + LOWInfoFieldNames[0] + " FROM LOWInfo WHERE " + condition));
    }
}

TEST_F(TemplateDatabase, EveryRowTheGameReadsOrUpdatesExistsOnce) {
    const char* settings[] = {"DatabaseVersion",
                              "AudioOn",
                              "MusicOn",
                              "VoiceOn",
                              "SubtitlesOn",
                              "CloudSync",
                              "AllowFacebookPublishing",
                              "RateAppAvailable",
                              "Graphics",
                              "TargetFramerate"};
    for (const char* name : settings) {
        EXPECT_EQ(1u, texts(std::string("SELECT Value FROM Settings WHERE Name='") + name + "'").size())
            << name;
    }
    const std::vector<std::string> version = texts("SELECT Value FROM Settings WHERE Name='DatabaseVersion'");
    ASSERT_EQ(1u, version.size());
    EXPECT_GT(std::stoi(version[0]), 0);

    std::vector<std::string> events(std::begin(PlayerDataEventNames), std::end(PlayerDataEventNames));
    for (const char* literal :
         {"SpeedDemon_PreviousLevelPack", "SpeedDemon_TimeStamp", "SpeedDemon_LevelsCompleted",
          "PromotionSuffix", "ThemeSuffix", "RateMePromptEligible", "RateMePromptNumToPrompt",
          "DateOfNextTELDCheck", "Player_Seen_Bramp"}) {
        events.emplace_back(literal);
    }
    for (const std::string& event : events) {
        EXPECT_EQ(1u, texts("SELECT EventValue FROM UserData WHERE EventName='" + event + "'").size())
            << event;
    }
    // No language is stored until the player picks one.
    EXPECT_EQ(std::vector<std::string>{"-1"},
              texts("SELECT EventValue FROM UserData WHERE EventName='PreferredLanguage'"));
}

TEST_F(TemplateDatabase, EveryReportedAchievementHasARow) {
    std::vector<std::string> ids = {
        "ACH_ACID_RAIN",       "ACH_ACID_WASH",     "ACH_BONUS_TIME",          "ACH_CIRCUIT_BREAKER",
        "ACH_CLEANLINESS",     "ACH_CONFIDENCE",    "ACH_DAILY_DOSE",          "ACH_DEFORESTATION",
        "ACH_EFFICIENT_CUT",   "ACH_GREEN_THUMBS",  "ACH_HOWD_THAT_GET_THERE", "ACH_MINING_LASER",
        "ACH_MUSHROOM_SOUP",   "ACH_NOTIFIED",      "ACH_NOT_A_DROP",          "ACH_NOT_A_QUITTER",
        "ACH_QUICK_FINISH",    "ACH_SANDBOX",       "ACH_SPEED_DEMON",         "ACH_STARTLED",
        "ACH_TREASURE_HUNTER", "ACH_WATER_U_DOING", "ACH_WATER_WISE"};
    // Finishing a pack and earning all its stars report an achievement each.
    for (const std::string& pack : texts("SELECT PackName FROM LevelPackInfo WHERE IsLevelPack=1")) {
        ids.push_back("ACH_" + pack);
        ids.push_back("ACH_TRISTAR_" + pack);
    }
    for (const std::string& id : ids) {
        EXPECT_EQ(1u, texts("SELECT Rowid FROM Achievements WHERE ID='" + id + "'").size()) << id;
    }
    // Progress starts at nothing.
    EXPECT_EQ(
        std::vector<std::string>{"0"},
        texts("SELECT COUNT(*) FROM Achievements WHERE Progress<>0 OR PercentComplete<>0 OR HasViewed<>0"));
}

TEST_F(TemplateDatabase, PacksAndLevelsScanInIdOrderAndFitTogether) {
    // No index may change the order in which plain scans return rows.
    EXPECT_EQ(std::vector<std::string>{}, texts("SELECT name FROM sqlite_master WHERE type='index'"));
    for (const char* table : {"LevelInfo", "LevelPackInfo", "UserData", "Achievements"}) {
        const std::string key = std::string(table) == "Achievements" ? "Rowid" : "ID";
        EXPECT_EQ(texts("SELECT " + key + " FROM " + table + " ORDER BY " + key),
                  texts("SELECT " + key + " FROM " + table))
            << table;
    }
    const std::vector<std::string> packs =
        texts("SELECT PackName FROM LevelPackInfo WHERE Storyline=1000 AND IsLevelPack=1 AND ID>=0");
    EXPECT_GE(packs.size(), 2u);
    for (const std::string& pack : packs) {
        const std::vector<std::string> levels =
            texts("SELECT Filename FROM LevelInfo WHERE PackName='" + pack + "'");
        EXPECT_GE(levels.size(), 2u) << pack;
        // The first level of every pack is open; the first pack is open.
        EXPECT_EQ(std::vector<std::string>{"1"},
                  texts("SELECT Unlocked FROM LevelInfo WHERE PackName='" + pack + "' LIMIT 1"))
            << pack;
    }
    ASSERT_FALSE(packs.empty());
    EXPECT_EQ(std::vector<std::string>{"1"},
              texts("SELECT Unlocked FROM LevelPackInfo WHERE PackName='" + packs[0] + "'"));
    // Every level belongs to a pack, and level names and files are unique.
    EXPECT_EQ(
        std::vector<std::string>{"0"},
        texts("SELECT COUNT(*) FROM LevelInfo WHERE PackName NOT IN (SELECT PackName FROM LevelPackInfo)"));
    EXPECT_EQ(texts("SELECT COUNT(*) FROM LevelInfo"), texts("SELECT COUNT(DISTINCT Name) FROM LevelInfo"));
    EXPECT_EQ(texts("SELECT COUNT(*) FROM LevelInfo"),
              texts("SELECT COUNT(DISTINCT Filename) FROM LevelInfo"));
}

// The hub's counts come from statements kept in the database: each one is a single
// statement that only reads, as the hub refuses any other.
TEST_F(TemplateDatabase, TheHubsStoredStatementsAreSingleReadOnlyQueries) {
    int statements = 0;
    for (const char* column : {"StarSQL1", "StarSQL2", "ItemSQL1", "ItemSQL2"}) {
        for (const std::string& sql : texts(std::string("SELECT ") + column + " FROM HubInfo")) {
            if (sql.empty()) {
                continue;
            }
            ++statements;
            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(mDb, sql.c_str(), -1, &statement, &tail)) << sql;
            EXPECT_TRUE(sqlite3_stmt_readonly(statement)) << sql;
            EXPECT_EQ(std::string(tail), "") << sql;
            EXPECT_EQ(SQLITE_ROW, sqlite3_step(statement)) << sql;
            sqlite3_finalize(statement);
        }
    }
    EXPECT_GE(statements, 2) << "the first tile counts its collectibles";
}

TEST_F(TemplateDatabase, EveryTextKeyHasAnEnglishText) {
    std::string bytes;
    ASSERT_TRUE(ContentTest::readFile(ContentTest::contentPath("/Tumbel/Script/TQ.txt"), bytes));
    const ContentTest::TextTable table = ContentTest::parseTextTable(bytes);
    const int english = table.column("english");
    ASSERT_GT(english, 0);
    std::set<std::string> keys;
    for (const auto& row : table.rows) {
        if (int(row.size()) > english && !row[english].empty()) {
            keys.insert(row[0]);
        }
    }
    const char* keyQueries[] = {
        "SELECT Name FROM LevelInfo",
        "SELECT TitleText FROM LevelPackInfo",
        "SELECT SubtitleText FROM LevelPackInfo",
        "SELECT LockedText FROM LevelPackInfo",
        "SELECT ID FROM Achievements",
        "SELECT ID || '_HOWTO' FROM Achievements",
        "SELECT PreEarnedDescription FROM Achievements",
        "SELECT EarnedDescription FROM Achievements",
        "SELECT FacebookDescription FROM Achievements",
        "SELECT Desc FROM ZelkChallengeInfo",
        "SELECT Desc FROM SnorleChallengeInfo",
        "SELECT EventName FROM TimebasedEventInfo",
        "SELECT GroupTitle FROM CollectibleInfo",
        "SELECT TextLine1 FROM HubInfo",
        "SELECT TextLine2 FROM HubInfo",
        "SELECT TextButton FROM HubInfo",
        "SELECT AlertText FROM HubInfo",
    };
    for (const char* sql : keyQueries) {
        for (const std::string& key : texts(sql)) {
            if (!key.empty()) {
                EXPECT_TRUE(keys.count(key)) << "no English text for " << key << " (" << sql << ")";
            }
        }
    }
    // Keys the engine and the screens built so far ask for.
    for (const char* key : {"ACHIEVEMENT_UNLOCKED_PREFIX", "LOADING", "LEVEL", "DASH", "XL",
                            "CHARACTER_TUMBEL", "CHARACTER_BRAMP", "BONUS_LEVEL_ABR", "LANGUAGE_NAME"}) {
        EXPECT_TRUE(keys.count(key)) << key;
    }
}

} // namespace

// The shipped update step from database version v to v + 1, and its path (for messages).
static std::string updateStepPath(int version) {
    return ContentTest::contentPath("/Tumbel/Data/UpdateScripts/update_db_" + std::to_string(version) + "_" +
                                    std::to_string(version + 1) + ".sql");
}

// A player database of an older version, brought forward by the update steps the content
// ships, holds the template's rows and version. The older database is the template with
// the rows added since version 1 taken out, as a player who started then has it.
TEST(TemplateDatabaseUpdates, AVersion1DatabaseReachesTheTemplateThroughTheShippedSteps) {
    const std::string templatePath = ContentTest::contentPath("/Tumbel/Data/tobbs.db");
    auto query = [](sqlite3* db, const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        int value = -1;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr)) << sql;
        if (statement && sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        return value;
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr));
    const std::string attach = "ATTACH DATABASE '" + templatePath + "' AS t;";
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    const int templateVersion = query(db, "SELECT Value FROM t.Settings WHERE Name = 'DatabaseVersion'");
    ASSERT_GE(templateVersion, 2);
    // Copy the template into the main schema, then take it back to version 1.
    std::vector<std::string> tables;
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT name, sql FROM t.sqlite_master WHERE type = 'table'",
                                                -1, &statement, nullptr));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const std::string create = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            tables.push_back(name);
            ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr)) << create;
        }
        sqlite3_finalize(statement);
    }
    for (const std::string& name : tables) {
        const std::string copy = "INSERT INTO main." + name + " SELECT * FROM t." + name + ";";
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr)) << copy;
    }
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      "DELETE FROM main.HubInfo; DELETE FROM main.VoiceInfo; DELETE FROM main.CollectibleInfo;"
                                      "DELETE FROM main.LevelPackInfo WHERE PackName = 'LP_SPRINGS';"
                                      "UPDATE main.LevelPackInfo SET ID = ID - 9, Sandbox_Level = '', "
                                      "SandboxLevelSelectXML = '' WHERE PackName IN ('LP_LEMONS', 'LP_GARDEN');"
                                      "UPDATE main.Settings SET Value = 1 WHERE Name = 'DatabaseVersion';",
                                      nullptr, nullptr, nullptr));

    for (int version = 1; version < templateVersion; ++version) {
        std::string script;
        const std::string path = updateStepPath(version);
        ASSERT_TRUE(ContentTest::readFile(path, script)) << path;
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error))
            << path << ": " << (error ? error : "");
        sqlite3_free(error);
        EXPECT_EQ(version + 1, query(db, "SELECT Value FROM main.Settings WHERE Name = 'DatabaseVersion'"))
            << path;
    }
    // The packs stand where the template has them, with their sandboxes.
    const std::string packs = "SELECT group_concat(ID || ':' || PackName || ':' || Sandbox_Level || ':' || "
                              "SandboxLevelSelectXML, ' ') FROM (SELECT * FROM ";
    auto packRows = [&](const char* schema) {
        sqlite3_stmt* statement = nullptr;
        std::string out;
        const std::string sql = packs + schema + ".LevelPackInfo ORDER BY ID)";
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr)) << sql;
        if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return out;
    };
    EXPECT_EQ(packRows("main"), packRows("t"));
    // A step leaves rows the player already has alone: running the steps twice (a step
    // interrupted before its version row was written) adds nothing.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& name : tables) {
            EXPECT_EQ(query(db, "SELECT count(*) FROM t." + name),
                      query(db, "SELECT count(*) FROM main." + name))
                << name;
        }
        for (int version = 1; pass == 0 && version < templateVersion; ++version) {
            std::string script;
            ContentTest::readFile(updateStepPath(version), script);
            EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr));
        }
    }
    sqlite3_close(db);
}

// The episode select answers the title cards of packs 10 to 57 (ids below 10 are its
// templates' ids), and every pack it shows opens its sandbox level under its calendar: the
// level's files and the calendar's layout are shipped, and the gifts hold the animations the
// calendar plays.
TEST_F(TemplateDatabase, VisiblePacksHaveCardIdsSandboxLevelsAndCalendarLayouts) {
    const std::vector<std::string> ids = texts("SELECT ID FROM LevelPackInfo WHERE Hidden = 0 AND ID >= 0");
    const std::vector<std::string> levels =
        texts("SELECT Sandbox_Level FROM LevelPackInfo WHERE Hidden = 0 AND ID >= 0");
    const std::vector<std::string> layouts =
        texts("SELECT SandboxLevelSelectXML FROM LevelPackInfo WHERE Hidden = 0 AND ID >= 0");
    ASSERT_FALSE(ids.empty());
    std::string bytes;
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_GE(std::stoi(ids[i]), 10);
        EXPECT_LE(std::stoi(ids[i]), 57);
        ASSERT_FALSE(levels[i].empty()) << ids[i];
        for (const char* extension : {".png", ".xml"}) {
            EXPECT_TRUE(ContentTest::readFile(ContentTest::contentPath("/Tumbel/Levels/" + levels[i] + extension), bytes))
                << levels[i] << extension;
        }
        const std::string layout = layouts[i].empty() ? "SN_LevelSelect_Sandbox.xml" : layouts[i];
        EXPECT_TRUE(ContentTest::readFile(ContentTest::contentPath("/Tumbel/Data/" + layout), bytes)) << layout;
    }
    for (const char* gift : {"calendar_01", "calendar_02", "calendar_03"}) {
        ASSERT_TRUE(ContentTest::readFile(ContentTest::contentPath(std::string("/Tumbel/Sprites/") + gift + ".sprite"),
                                          bytes))
            << gift;
        EXPECT_NE(bytes.find("<Animation name=\"idle\""), std::string::npos) << gift;
        EXPECT_NE(bytes.find("<Animation name=\"open\""), std::string::npos) << gift;
    }
}

// A player who started on the version 2 template and has progress keeps every bit of it
// through the shipped update steps, and gains the levels, packs, items and achievements
// the template has now, in the template's IDs.
TEST(TemplateDatabaseUpdates, AVersion2PlayerKeepsTheirProgressAndGainsTheNewLevels) {
    auto run = [](sqlite3* db, const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(SQLITE_OK, rc) << (error ? error : "") << "\n" << sql.substr(0, 200);
        sqlite3_free(error);
    };
    // Every row of a query as one text, columns joined with '|'.
    auto rows = [](sqlite3* db, const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr)) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    };
    const char* fixtures = std::getenv("TUMBEL_FIXTURES");
    ASSERT_NE(nullptr, fixtures);
    std::string version2;
    ASSERT_TRUE(ContentTest::readFile(std::string(fixtures) + "/db/tobbs_v2.sql", version2));

    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr));
    run(db, version2);
    ASSERT_EQ(std::vector<std::string>{"2"}, rows(db, "SELECT Value FROM Settings WHERE Name='DatabaseVersion'"));
    // The player's progress: stars, scores and plays, a finished pack end, an open pack,
    // a found item, an achievement under way.
    run(db, "UPDATE LevelInfo SET Stars=3, TimesPlayed=4, TimesFinished=2, BestScore=4200, PlayTime=75, Unlocked=1 "
            "WHERE Name IN ('LEVEL_LEMONS_01', 'LEVEL_LEMONS_02', 'LEVEL_LEMONS_03');"
            "UPDATE LevelInfo SET Stars=2, TimesPlayed=1, TimesFinished=1, Unlocked=1, CollectibleFound='col_lemon' "
            "WHERE Name='LEVEL_LEMONS_04';"
            "UPDATE LevelInfo SET Stars=1, TimesPlayed=3, TimesFinished=1, Unlocked=1 WHERE Name='LEVEL_GARDEN_03';"
            "UPDATE LevelPackInfo SET Unlocked=1 WHERE PackName='LP_GARDEN';"
            "UPDATE CollectibleInfo SET Unlocked=1, HasViewed=1 WHERE BaseName='col_lemon';"
            "UPDATE Achievements SET Progress=7, PercentComplete=35 WHERE ID='ACH_NOT_A_DROP';");
    const std::string progress =
        "SELECT Name, Stars, TimesPlayed, TimesFinished, BestScore, PlayTime, Unlocked, CollectibleFound "
        "FROM LevelInfo WHERE TimesPlayed > 0 ORDER BY Name";
    const std::vector<std::string> before = rows(db, progress);
    ASSERT_EQ(5u, before.size());

    const std::string templatePath = ContentTest::contentPath("/Tumbel/Data/tobbs.db");
    run(db, "ATTACH DATABASE '" + templatePath + "' AS t;");
    const std::vector<std::string> latest = rows(db, "SELECT Value FROM t.Settings WHERE Name='DatabaseVersion'");
    ASSERT_EQ(1u, latest.size());
    const int templateVersion = std::atoi(latest[0].c_str());
    for (int pass = 0; pass < 2; ++pass) {
        for (int version = 2; version < templateVersion; ++version) {
            std::string script;
            ASSERT_TRUE(ContentTest::readFile(updateStepPath(version), script)) << updateStepPath(version);
            run(db, script);
        }
        SCOPED_TRACE(pass == 0 ? "after the update" : "after running the update again");
        EXPECT_EQ(latest, rows(db, "SELECT Value FROM main.Settings WHERE Name='DatabaseVersion'"));
        // Nothing the player earned is lost ...
        EXPECT_EQ(before, rows(db, progress));
        EXPECT_EQ(std::vector<std::string>{"LP_GARDEN|1"},
                  rows(db, "SELECT PackName, Unlocked FROM main.LevelPackInfo WHERE PackName='LP_GARDEN'"));
        EXPECT_EQ(std::vector<std::string>{"1|1"},
                  rows(db, "SELECT Unlocked, HasViewed FROM main.CollectibleInfo WHERE BaseName='col_lemon'"));
        EXPECT_EQ(std::vector<std::string>{"7"},
                  rows(db, "SELECT Progress FROM main.Achievements WHERE ID='ACH_NOT_A_DROP'"));
        // ... and the content is the template's, row for row and in the same IDs.
        for (const char* columns :
             {"ID, Name, Filename, PackName, ParTime, IsBonus FROM %s.LevelInfo ORDER BY ID",
              "ID, Storyline, PackName, StarsRequired, TitleText, IsLevelPack FROM %s.LevelPackInfo ORDER BY ID",
              "ID, BaseName, GroupTitle, RowID FROM %s.CollectibleInfo ORDER BY ID",
              "ID, GroupTitle, RowID, LevelFile FROM %s.CollectionInfo ORDER BY ID",
              "Rowid, ID, PreEarnedDescription, Points, SortingGroup FROM %s.Achievements ORDER BY Rowid"}) {
            char main[256], shipped[256];
            std::snprintf(main, sizeof main, columns, "main");
            std::snprintf(shipped, sizeof shipped, columns, "t");
            EXPECT_EQ(rows(db, std::string("SELECT ") + shipped), rows(db, std::string("SELECT ") + main)) << columns;
        }
        // The level after a finished pack end opens; the one after an unfinished end stays shut.
        EXPECT_EQ(std::vector<std::string>{"1"},
                  rows(db, "SELECT Unlocked FROM main.LevelInfo WHERE Name='LEVEL_LEMONS_05'"));
        EXPECT_EQ(std::vector<std::string>{"0"},
                  rows(db, "SELECT Unlocked FROM main.LevelInfo WHERE Name='LEVEL_GARDEN_05'"));
    }
    sqlite3_close(db);
}
