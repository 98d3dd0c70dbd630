// A won level's result written to the player database, the process killed (kill -9) at 20
// points of that write, some of them in the middle of a write as a power cut would leave
// it, and the game started again: the level's row is either the old one or the new one,
// never a mix, the file is sound and kept in place, and the other progress is untouched.
#include "port/GameStartup.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "game/settings/GameDatabase.h"
#include "tests/port/ChildProcess.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/DatabaseDamage.h"
#include "tests/support/KillingVfs.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

using Vostrel::DatabaseManager;
using Vostrel::SqlValues;

namespace {

char const* const kUser = ".oskaapp_user_data/tobbs.db";

// The rows a won level writes, as the gameplay screen writes them at the level's end: the
// counts added, the stars and the best score raised, the collectible recorded and the next
// level unlocked, as one transaction.
void recordWonLevel() {
    using namespace Tumbel::GameDatabase;
    std::string const level = eq(li(LI_Filename));
    SqlValues const which{"lemons_01"};
    Vostrel::DatabaseTransaction transaction;
    DatabaseManager::updateEntryViaAddition(kLevelInfo, "TimesPlayed", 1, level, which);
    DatabaseManager::updateEntryViaAddition(kLevelInfo, li(LI_TimesFinished), 1, level, which);
    DatabaseManager::updateEntryViaAddition(kLevelInfo, "PlayTime", 42, level, which);
    DatabaseManager::updateEntryViaAddition(kLevelInfo, "TimesRetried", 2, level, which);
    DatabaseManager::updateEntryWithLargestValue(kLevelInfo, li(LI_Stars), 3, level, which);
    DatabaseManager::updateEntryWithLargestValue(kLevelInfo, li(LI_BestScore), 1234, level, which);
    DatabaseManager::updateEntry(kCollectibleInfo, eq(ci(CI_Unlocked)), eq(ci(CI_BaseName)), SqlValues{1, "col_lemon"});
    DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_CollectibleFound)), level, SqlValues{"col_lemon", "lemons_01"});
    DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_Unlocked)), eq(li(LI_Filename)), SqlValues{1, "lemons_02"});
    transaction.commit();
}

// The won level's progress as one line of text, "" when it cannot be read.
std::string levelState(std::string const& path) {
    sqlite3* db = nullptr;
    std::string state;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT a.TimesPlayed, a.TimesFinished, a.PlayTime, a.TimesRetried, a.Stars, "
                               "a.BestScore, a.CollectibleFound, b.Unlocked, c.Unlocked, "
                               "(SELECT sum(Stars) FROM LevelInfo WHERE ID > 2) "
                               "FROM LevelInfo a, LevelInfo b, CollectibleInfo c WHERE a.Filename = 'lemons_01' "
                               "AND b.Filename = 'lemons_02' AND c.BaseName = 'col_lemon'",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < 10; ++i) {
                unsigned char const* text = sqlite3_column_text(st, i);
                state += std::string(text ? reinterpret_cast<char const*>(text) : "NULL") + " ";
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return state;
}

std::string quickCheck(std::string const& path) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            result = reinterpret_cast<char const*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// The level won and written in a child that dies at `at` (0: it lives); the points the
// write passed come back.
PortTest::ChildResult writeResult(long at, TestSupport::KillingVfs::When when) {
    return PortTest::runInChild([at, when](std::string& out) {
        TestSupport::KillingVfs::install(0, when);
        if (!DatabaseManager::openDatabase(kUser)) {
            return;
        }
        TestSupport::KillingVfs::install(at, when);
        recordWonLevel();
        out = std::to_string(TestSupport::KillingVfs::points());
        DatabaseManager::closeDatabase();
    });
}

class ResultWriteKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("Tumbel/Data");
        std::filesystem::copy_file(PortTest::builtContentDir() + "/Tumbel/Data/tobbs.db", "Tumbel/Data/tobbs.db");
    }
    // A player with stars in the other levels.
    void freshPlayer() {
        std::filesystem::remove_all(".oskaapp_user_data");
        std::filesystem::create_directories(".oskaapp_user_data");
        std::filesystem::copy_file("Tumbel/Data/tobbs.db", kUser);
        sqlite3* db = nullptr;
        sqlite3_open(kUser, &db);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE LevelInfo SET Stars = 2 WHERE ID > 2", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    TestSupport::ScratchFolder mFolder{"tumbel_kill"};
};

TEST_F(ResultWriteKillTest, AKillAnywhereInTheResultWriteLeavesTheOldOrTheNewRow) {
    freshPlayer();
    std::string const before = levelState(kUser);
    PortTest::ChildResult const whole = writeResult(0, TestSupport::KillingVfs::Before);
    ASSERT_TRUE(whole.exited && whole.status == 0);
    std::string const after = levelState(kUser);
    ASSERT_NE(before, after);
    ASSERT_EQ(after.substr(0, 30), "1 1 42 2 3 1234 col_lemon 1 1 ");
    long const points = std::stol(whole.out);
    ASSERT_GE(points, 10) << "the write passes too few points to choose from";

    // Each point before, half-way (torn) and after: 20 of them, chosen with a fixed seed, and
    // always the last point after it (the commit done, the process gone before it returned).
    using When = TestSupport::KillingVfs::When;
    std::vector<std::pair<long, When>> candidates;
    for (long at = 1; at < points; ++at) {
        for (When when : {When::Before, When::Torn, When::After}) {
            candidates.emplace_back(at, when);
        }
    }
    std::mt19937 random(50);
    std::shuffle(candidates.begin(), candidates.end(), random);
    candidates.resize(19);
    candidates.emplace_back(points, When::After);
    char const* const whenNames[] = {"before", "torn", "after"};
    std::set<std::string> seen;
    for (auto const& point : candidates) {
        SCOPED_TRACE("killed at point " + std::to_string(point.first) + " " + whenNames[point.second]);
        freshPlayer();
        PortTest::ChildResult const killed = writeResult(point.first, point.second);
        EXPECT_EQ(killed.signal, SIGKILL);

        // The next start: the file is checked (a journal left behind rolls it back) and used.
        PortTest::ChildResult const restart = PortTest::runInChild([](std::string& out) {
            Vostrel::Logger::mMinimalSeverityToLog = 6;
            updateDatabaseAt(kUser, Port::kTemplateDatabase);
            out = DatabaseManager::openDatabase(kUser) ? "open" : "not open";
            DatabaseManager::closeDatabase();
        });
        EXPECT_EQ(restart.out, "open");
        std::string const state = levelState(kUser);
        EXPECT_TRUE(state == before || state == after) << state;
        seen.insert(state == before ? "old" : "new");
        EXPECT_EQ(quickCheck(kUser), "ok");
        EXPECT_FALSE(std::filesystem::exists(std::string(kUser) + ".unreadable"));
    }
    // Points before the commit and after it were both met.
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
