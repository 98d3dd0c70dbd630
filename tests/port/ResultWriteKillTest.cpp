// A level won on the gameplay screen, the process killed (kill -9) at 20 points of the
// result write that follows, some of them in the middle of a write as a power cut would
// leave it, and the game started again: the level's row is either the old one or the new
// one, never a mix, the file is sound and kept in place, and the other progress is
// untouched. The play runs in a program of its own (this one again, on the child test).
#include "port/GameStartup.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "game/world/GameState.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/port/ChildProcess.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/DatabaseDamage.h"
#include "tests/support/KillingVfs.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Vostrel::DatabaseManager;

namespace {

char const* const kUser = ".oskaapp_user_data/tobbs.db";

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

std::vector<std::string> fieldsOf(std::string const& state) {
    std::istringstream in(state);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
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

// Where the child program finds its orders.
char const* const kChildDatabase = "TUMBEL_KILL_DATABASE";
char const* const kChildAt = "TUMBEL_KILL_AT";
char const* const kChildWhen = "TUMBEL_KILL_WHEN";

// The level won on the gameplay screen and its result written in a child program that
// dies at `at` (0: it lives); the points the write passed come back (-1: unknown).
long winInChild(long at, TestSupport::KillingVfs::When when, PortTest::ChildResult& result) {
    std::string const database = std::filesystem::absolute(kUser).string();
    std::string const points = database + ".points";
    std::filesystem::remove(points);
    result = PortTest::runTestProgram("ResultWriteChild.WinsALevel",
                                      {std::string(kChildDatabase) + "=" + database,
                                       std::string(kChildAt) + "=" + std::to_string(at),
                                       std::string(kChildWhen) + "=" + std::to_string(int(when))},
                                      "child.log");
    long passed = -1;
    std::ifstream(points) >> passed;
    return passed;
}

std::string childLog() {
    std::ifstream in("child.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    using When = TestSupport::KillingVfs::When;
    // The row as the result write finds it (the level's start has counted the play): the
    // program killed before the write's first point.
    freshPlayer();
    PortTest::ChildResult first;
    winInChild(1, When::Before, first);
    ASSERT_EQ(first.signal, SIGKILL) << childLog();
    std::string const before = levelState(kUser);

    freshPlayer();
    PortTest::ChildResult whole;
    long const points = winInChild(0, When::Before, whole);
    ASSERT_TRUE(whole.exited && whole.status == 0) << childLog();
    std::string const after = levelState(kUser);
    ASSERT_NE(before, after);
    // Played once, finished once, the next level open; the other levels' stars as they were.
    std::vector<std::string> const was = fieldsOf(before);
    std::vector<std::string> const is = fieldsOf(after);
    ASSERT_EQ(is.size(), 10u) << after;
    ASSERT_EQ(was.size(), 10u) << before;
    EXPECT_EQ(is[0] + is[1] + is[7], "111") << after;
    EXPECT_EQ(is[9], was[9]);
    ASSERT_GE(points, 10) << "the write passes too few points to choose from";

    // Each point before, half-way (torn) and after: 20 of them, chosen with a fixed seed, and
    // always the last point after it (the commit done, the process gone before it returned).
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
        PortTest::ChildResult killed;
        winInChild(point.first, point.second, killed);
        EXPECT_EQ(killed.signal, SIGKILL) << childLog();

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

// The child program's part: the gameplay screen on the real stack wins lemons_01 over the
// player database the test names, the file layer counting the points of the result write
// or killing the program at one of them. Skipped when the test did not start it.
class ResultWriteChild : public GameplayTest::GameplayGLTest {};

TEST_F(ResultWriteChild, WinsALevel) {
    char const* const database = std::getenv(kChildDatabase);
    if (!database) {
        GTEST_SKIP() << "run by ResultWriteKillTest in a program of its own";
    }
    using When = TestSupport::KillingVfs::When;
    When const when = When(std::atoi(std::getenv(kChildWhen)));
    DatabaseManager::closeDatabase();
    TestSupport::KillingVfs::install(0, when);
    ASSERT_TRUE(DatabaseManager::openDatabase(database));
    GameplayTest::OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    // The solution wins the level; its result is written once the results portal has
    // grown over the screen (its score snapshot).
    std::vector<TestSupport::PointerEvent> const pointer = solution("lemons_01");
    ASSERT_GT(pointer.size(), 10u);
    auto timesFinished = [] {
        Vostrel::DatabaseIterator it("SELECT TimesFinished FROM LevelInfo WHERE Filename = ?",
                                     Vostrel::SqlValues{std::string("lemons_01")});
        return it.next() ? it.getIntAtIndex(0) : -999;
    };
    int const finished = timesFinished();
    TestSupport::KillingVfs::install(std::atol(std::getenv(kChildAt)), when);
    playPointer(pointer, 90.0f, [&] { return game->isLevelEnded(); });
    for (int i = 0; i < 900 && timesFinished() == finished; ++i) {
        frames(1);
    }
    long const points = TestSupport::KillingVfs::points();
    ASSERT_EQ(game->wins, 1);
    std::ofstream(std::string(database) + ".points") << points;
}

} // namespace
