// The database layer when the file does not do what it is asked: pages that cannot be
// read, writes that a lock, a read-only file or a full disk refuse, and the settings
// that make a committed write survive a kill.
#include "DatabaseTestSupport.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "tests/support/DatabaseDamage.h"

#include <gtest/gtest.h>

using namespace Vostrel;

namespace {

// A table over many pages: 400 levels whose names fill a page with some 30 rows.
std::string manyLevels() {
    std::string sql = "CREATE TABLE Levels (id INTEGER PRIMARY KEY, Name TEXT, Stars INTEGER);\n"
                      "CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('kept');\nBEGIN;\n";
    for (int i = 1; i <= 400; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "level-%04d", i);
        sql += "INSERT INTO Levels VALUES (" + std::to_string(i) + ", '" + name + std::string(100, '.') + "', " +
               std::to_string(i % 4) + ");\n";
    }
    return sql + "COMMIT;\n";
}

class DatabaseResilienceTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbTest::makeDatabase("game.db", manyLevels());
        ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
    }
    void TearDown() override {
        DatabaseManager::dropPendingWrites();
        DatabaseManager::closeDatabase();
        sqlite3_close(mOther);
    }

    int stars(int id) { return DbTest::readInt("game.db", "SELECT Stars FROM Levels WHERE id = " + std::to_string(id)); }

    // A second program's connection holding the write lock (a write begun, not committed).
    void holdWriteLock() {
        if (!mOther) {
            ASSERT_EQ(sqlite3_open("game.db", &mOther), SQLITE_OK);
        }
        ASSERT_EQ(sqlite3_exec(mOther, "BEGIN IMMEDIATE; UPDATE Notes SET Text = 'other'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void releaseWriteLock() { sqlite3_exec(mOther, "ROLLBACK", nullptr, nullptr, nullptr); }

    DbTest::ScratchFolder mFolder;
    sqlite3* mOther = nullptr;
};

TEST_F(DatabaseResilienceTest, AStepErrorIsAFailureWithTheStatementAndSQLitesMessage) {
    DatabaseManager::closeDatabase();
    ASSERT_GT(TestSupport::corruptPageHolding("game.db", "level-0200"), 1u);
    ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
    DbTest::LogCapture log;

    DatabaseIterator levels("id, Stars", "Levels", "", "id");
    int rows = 0;
    while (levels.next()) {
        ++rows;
    }
    EXPECT_TRUE(levels.failed());
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200);
    EXPECT_TRUE(log.contains("Database read error: database disk image is malformed "
                             "[SELECT id, Stars FROM Levels ORDER BY id]"));
    // Counts and sums over the damage say so instead of answering a part.
    EXPECT_EQ(DatabaseManager::numResults("id", "Levels", ""), -1);
    EXPECT_EQ(DatabaseManager::sumColAsInt("Stars", "Levels", ""), -1);
    EXPECT_EQ(DatabaseManager::sumColAsFloat("Stars", "Levels"), -1.0f);

    // The undamaged rest reads as ever; an empty answer is no failure.
    DatabaseIterator first("Stars", "Levels", "id = ?", SqlValues{1});
    EXPECT_TRUE(first.next());
    EXPECT_EQ(first.getIntAtIndex(0), 1);
    DatabaseIterator none("Text", "Notes", "Text = ?", SqlValues{"absent"});
    EXPECT_FALSE(none.next());
    EXPECT_FALSE(none.failed());
    EXPECT_EQ(DatabaseManager::numResults("Text", "Notes", ""), 1);
    DatabaseIterator unprepared("x", "NoSuchTable");
    EXPECT_TRUE(unprepared.failed());
}

TEST_F(DatabaseResilienceTest, AWriteALockRefusesIsLoggedKeptAndLandsWithTheNextWrite) {
    holdWriteLock();
    DbTest::LogCapture log;
    EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{3, 1}));
    EXPECT_TRUE(log.contains("Database error: database is locked [UPDATE Levels SET Stars = ? WHERE id = ?]; "
                             "kept to try again with the next write"));
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 1u);
    // Still locked: the next write waits behind it, in order.
    EXPECT_FALSE(DatabaseManager::updateEntryViaAddition("Levels", "Stars", 10, "id = ?", SqlValues{1}));
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 2u);
    // A write that can never run is reported, not kept.
    EXPECT_FALSE(DatabaseManager::updateEntry("NoSuchTable", "a = 1", ""));
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 2u);

    releaseWriteLock();
    EXPECT_TRUE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{2, 2}));
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 0u);
    EXPECT_EQ(stars(1), 13);
    EXPECT_EQ(stars(2), 2);
    // The error lines print: errors reach standard output by default.
    bool printed = false;
    for (std::string const& line : log.lines()) {
        printed = printed || line.find("kept to try again") != std::string::npos;
    }
    EXPECT_TRUE(printed);
}

TEST_F(DatabaseResilienceTest, ATransactionLandsWholeOrIsKeptWhole) {
    {
        DatabaseTransaction transaction;
        EXPECT_TRUE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{3, 1}));
        EXPECT_TRUE(DatabaseManager::updateEntryViaAddition("Levels", "Stars", 5, "id = ?", SqlValues{1}));
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_EQ(stars(1), 8);
    {
        // Not committed: nothing of it stays, and nothing is kept.
        DatabaseTransaction transaction;
        EXPECT_TRUE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{0, 1}));
    }
    EXPECT_EQ(stars(1), 8);
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 0u);

    holdWriteLock();
    {
        DatabaseTransaction transaction;
        EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{1, 3}));
        EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{1, 4}));
        EXPECT_FALSE(transaction.commit());
    }
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 2u);
    releaseWriteLock();
    EXPECT_TRUE(DatabaseManager::flushPendingWrites());
    EXPECT_EQ(stars(3), 1);
    EXPECT_EQ(stars(4), 1);

    // A write kept while the file was held lands when the next group opens on the free file,
    // and the group itself then lands at once instead of waiting behind it.
    holdWriteLock();
    EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{7, 1}));
    releaseWriteLock();
    {
        DatabaseTransaction transaction;
        EXPECT_TRUE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{6, 2}));
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 0u);
    EXPECT_EQ(stars(1), 7);
    EXPECT_EQ(stars(2), 6);
}

TEST_F(DatabaseResilienceTest, OneFileARollbackJournalAndFullSyncs) {
    DatabaseIterator mode("PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.getStringAtIndex(0), "delete");
    DatabaseIterator sync("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.getIntAtIndex(0), 2);
    // A file left in write-ahead mode is brought back to one file.
    DatabaseManager::closeDatabase();
    DbTest::makeDatabase("game.db", "PRAGMA journal_mode = WAL;");
    ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
    DatabaseIterator after("PRAGMA journal_mode");
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.getStringAtIndex(0), "delete");
}

TEST_F(DatabaseResilienceTest, AReadOnlySessionReadsAndKeepsItsWrites) {
    DatabaseManager::setReadOnlySession(true);
    ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
    DatabaseManager::setReadOnlySession(false);
    EXPECT_EQ(DatabaseManager::numResults("id", "Levels", ""), 400);
    EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{3, 1}));
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 1u);
    EXPECT_EQ(stars(1), 1);
}

} // namespace
