/*
 * Runs DatabaseManager and DatabaseIterator against real SQLite files. The fixture builds a small
 * Levels table and opens it on the connection that the manager's static functions share, so a test
 * can write through the manager and read the result back through an iterator. Script tests go
 * through runScript, which writes the script to a file, runs it and collects what the two
 * callbacks report by way of a global pointer. The tests for statement building, opening and
 * copying stand apart from the fixture and start with no open database.
 */
#include "DatabaseTestSupport.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace Vostrel;

namespace {

// Many expected numbers below come from these rows: the stars add up to 2 + 3 + 1 = 6, the lake's
// score of -1 is the mark for not counted, and the river's missing tint gives a NULL to read.
// Changing a row changes those tests.
char const* const kSchema = R"SQL(
CREATE TABLE Levels (id INTEGER PRIMARY KEY, Name TEXT, Stars INTEGER, Score INTEGER, Tint TEXT);
INSERT INTO Levels VALUES (3, 'cave', 2, 50, '255 128 0 255');
INSERT INTO Levels VALUES (1, 'river', 3, 9999, NULL);
INSERT INTO Levels VALUES (2, 'lake', 1, -1, '10 20 30');
CREATE TABLE Log (Entry TEXT);
)SQL";

class DatabaseManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbTest::makeDatabase("game.db", kSchema);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
    }
    void TearDown() override { DatabaseManager::closeDatabase(); }

    // Returns the first column of the first row. The fallback -12345 differs from the -1 an
    // iterator answers for a value it cannot read, so a query without rows can be told from that.
    int scalar(std::string const& sql) {
        DatabaseIterator it(sql);
        return it.next() ? it.getIntAtIndex(0) : -12345;
    }

    // As a member it is built before SetUp creates the file and destroyed after TearDown has
    // closed the database, so the file is not in use when the folder goes.
    DbTest::ScratchFolder mFolder;
};

void ignoreCallback(void*) {}

// Carries both directions of a script run. The first three fields are filled by the callbacks, and
// the two flags are the answers scriptError gives. An errorCount still at -1 means the completion
// callback did not run.
struct ScriptResult {
    int completions = 0;
    int errorCount = -1;
    std::vector<std::string> failedQueries;
    bool handleErrors = false;
    bool continueAfterErrors = true;
};
// The callbacks are plain functions and cannot capture a result, so they find it here. They use it
// unchecked: it has to be set before runSQL is called, and the callbacks have to run before runSQL
// returns.
ScriptResult* gScript = nullptr;

void scriptCompleted(void* data) {
    auto* p = static_cast<DatabaseManager::RunSqlScriptCompletedCallbackParameters*>(data);
    ++gScript->completions;
    gScript->errorCount = p->mErrorCount;
}

// Data also flows back through the parameters: mHandled decides whether the error counts against
// the run, and mContinue whether the statements after it are tried.
void scriptError(void* data) {
    auto* p = static_cast<DatabaseManager::RunSqlScriptErrorCallbackParameters*>(data);
    gScript->failedQueries.push_back(p->mQuery);
    p->mHandled = gScript->handleErrors;
    p->mContinue = gScript->continueAfterErrors;
}

// The options are copied into the result, so a caller's ScriptResult can be used for several runs
// without counts from an earlier one.
ScriptResult runScript(std::string const& path, std::string const& text,
                       ScriptResult options = ScriptResult()) {
    DbTest::writeFile(path, text);
    ScriptResult result = options;
    gScript = &result;
    DatabaseManager::runSQL(path, CreateCallbackPtr(&scriptCompleted), CreateCallbackPtr(&scriptError));
    gScript = nullptr;
    return result;
}

} // namespace

// An empty condition, order or column list drops its whole clause, keyword included, and a value
// count of 2 becomes two placeholders. Only text is compared, so no database is needed.
TEST(DatabaseBuilders, BuildTheStatementShapes) {
    struct Case {
        std::string built;
        std::string expected;
    } cases[] = {
        {DatabaseManager::constructQuery("*", "Levels", "", ""), "SELECT * FROM Levels"},
        {DatabaseManager::constructQuery("*", "Levels", "id = ?", "id"),
         "SELECT * FROM Levels WHERE id = ? ORDER BY id"},
        {DatabaseManager::constructUpdateQuery("t", "a = ?", ""), "UPDATE t SET a = ?"},
        {DatabaseManager::constructUpdateQuery("t", "a = ?", "b = ?"), "UPDATE t SET a = ? WHERE b = ?"},
        {DatabaseManager::constructInsertQuery("t", "", 2), "INSERT INTO t VALUES (?,?)"},
        {DatabaseManager::constructInsertQuery("t", "a, b", 2), "INSERT INTO t (a, b) VALUES (?,?)"},
        {DatabaseManager::constructDeleteQuery("t", ""), "DELETE FROM t"},
        {DatabaseManager::constructDeleteQuery("t", "a = ?"), "DELETE FROM t WHERE a = ?"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST_F(DatabaseManagerTest, IteratorOrdersAndBindsConditions) {
    // Stars of at least 2 match ids 3 and 1, and ordering by id gives 1, 3.
    DatabaseIterator it(DatabaseManager::kDatabaseKey, "id, Name", "Levels", "Stars >= ?", "id",
                        SqlValues{2});
    std::vector<int> ids;
    while (it.next()) {
        ids.push_back(it.getIntAtIndex(0));
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));

    DatabaseIterator byName(1000, "Score, Tint", "Levels", "Name = ?", SqlValues{"river"});
    ASSERT_TRUE(byName.next());
    EXPECT_EQ(byName.getLongAtIndex(0), 9999);
    EXPECT_TRUE(byName.isNullAtIndex(1));
    EXPECT_FALSE(byName.next());

    DatabaseIterator colours("Tint", "Levels", "", "id");
    ASSERT_TRUE(colours.next()); // river: NULL
    ASSERT_TRUE(colours.next());
    EXPECT_EQ(colours.getColorAtIndex(0), Color(10, 20, 30, 255));
    ASSERT_TRUE(colours.next());
    EXPECT_EQ(colours.getColorAtIndex(0), Color(255, 128, 0, 255));
    // The iterator stands on its last row here; reset takes it back before the first, so next
    // finds a row again.
    EXPECT_TRUE(colours.reset());
    EXPECT_TRUE(colours.next());
}

TEST_F(DatabaseManagerTest, ValuesStayDataWhateverTheyHold) {
    // Pasted into an INSERT, this text would end the literal and drop the table. Bound as a value
    // it is stored and matched as it stands, and the count of 3 below shows that Levels is still
    // there.
    std::string hostile = "x'); DROP TABLE Levels; --";
    EXPECT_TRUE(DatabaseManager::insertEntry("Log", "Entry", SqlValues{"O'Brien"}));
    EXPECT_TRUE(DatabaseManager::insertEntry("Log", SqlValues{hostile}));
    // Values bind from left to right across the whole statement: first those of the SET part, then
    // those of the condition.
    EXPECT_TRUE(DatabaseManager::updateEntry("Levels", "Name = ?", "id = ?", SqlValues{"O'Brien's cave", 3}));

    DatabaseIterator found("Entry", "Log", "Entry = ?", SqlValues{"O'Brien"});
    ASSERT_TRUE(found.next());
    EXPECT_EQ(found.getStringAtIndex(0), "O'Brien");
    EXPECT_EQ(DatabaseManager::numResults("Entry", "Log", "Entry = ?", SqlValues{hostile}), 1);
    EXPECT_EQ(DatabaseManager::numResults("*", "Levels", "Name = ?", SqlValues{"O'Brien's cave"}), 1);
    EXPECT_EQ(DatabaseManager::numResults("*", "Levels", ""), 3);

    EXPECT_TRUE(DatabaseManager::deleteEntry("Log", "Entry = ?", SqlValues{hostile}));
    EXPECT_EQ(DatabaseManager::numResults("*", "Log", ""), 1);
}

// A statement kept in the data runs only when it is one statement that changes nothing.
TEST_F(DatabaseManagerTest, AStoredStatementRunsOnlyWhenItOnlyReads) {
    struct Row {
        char const* sql;
        bool held;
    };
    Row const rows[] = {
        {"SELECT COUNT(*) FROM Levels", true},
        {"DELETE FROM Levels", false},
        {"UPDATE Levels SET Name = 'x'", false},
        {"SELECT 1; DELETE FROM Levels", false},
        {"PRAGMA user_version = 7", false},
        {"", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.sql);
        DatabaseIterator it;
        // A refusal shows twice: the call returns null, and the iterator then has no row to give.
        EXPECT_EQ(it.queryReadOnly(row.sql) != nullptr, row.held);
        EXPECT_EQ(it.next(), row.held) << "a refused statement reads as no row";
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Levels"), 3);
    EXPECT_EQ(scalar("PRAGMA user_version"), 0);
}

TEST_F(DatabaseManagerTest, MisuseChangesNothing) {
    DbTest::LogCapture log;
    // Too few or too many values, two statements in one, a bad table.
    EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = ?", "id = ?", SqlValues{0}));
    EXPECT_FALSE(DatabaseManager::updateEntry("Levels", "Stars = 0", "", SqlValues{7}));
    // The first half is valid alone, so the pair has to be refused before anything runs; otherwise
    // the stars would no longer add up to 6 below.
    EXPECT_FALSE(DatabaseManager::queryDatabase("UPDATE Levels SET Stars = 0; DELETE FROM Levels"));
    EXPECT_FALSE(DatabaseManager::updateEntry("NoSuchTable", "a = 1", ""));
    EXPECT_EQ(DatabaseManager::sumColAsInt("Stars", "Levels", ""), 6);
    EXPECT_TRUE(log.contains("Database error"));

    // An iterator without a statement, and one past its rows, answer the defaults.
    DatabaseIterator broken("nope", "NoSuchTable");
    EXPECT_FALSE(broken.hasStatement());
    EXPECT_FALSE(broken.next());
    EXPECT_EQ(broken.getIntAtIndex(0), -1);
    EXPECT_EQ(broken.getLongAtIndex(0), -1);
    EXPECT_EQ(broken.getFloatAtIndex(0), -1.0f);
    EXPECT_FALSE(broken.getBoolAtIndex(0));
    EXPECT_EQ(broken.getStringAtIndex(0), "");
    EXPECT_EQ(broken.getColorAtIndex(0), Color::White);
    DatabaseIterator done("id", "Levels", "id = ?", SqlValues{1});
    ASSERT_TRUE(done.next());
    EXPECT_EQ(done.getIntAtIndex(5), -1); // column out of range
    EXPECT_FALSE(done.next());
    EXPECT_EQ(done.getIntAtIndex(0), -1);
}

TEST_F(DatabaseManagerTest, ReadModifyWriteOperations) {
    EXPECT_TRUE(DatabaseManager::incrementValue("Levels", "Score", "Name = ?", SqlValues{"river"}));
    EXPECT_EQ(scalar("SELECT Score FROM Levels WHERE id = 1"), 10000);
    // -1 marks a value that is not counted; no matching row changes nothing.
    EXPECT_FALSE(DatabaseManager::incrementValue("Levels", "Score", "id = ?", SqlValues{2}));
    EXPECT_EQ(scalar("SELECT Score FROM Levels WHERE id = 2"), -1);
    EXPECT_FALSE(DatabaseManager::incrementValue("Levels", "Score", "id = ?", SqlValues{99}));
    // Every matching row counts up from its own value.
    EXPECT_TRUE(DatabaseManager::incrementValue("Levels", "Stars", "id IN (1, 3)"));
    EXPECT_EQ(scalar("SELECT Stars FROM Levels WHERE id = 1"), 4);
    EXPECT_EQ(scalar("SELECT Stars FROM Levels WHERE id = 3"), 3);

    // The stored 50 is larger than 40, so nothing is written and the result is false; 60 then
    // replaces it.
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue("Levels", "Score", 40, "id = ?", SqlValues{3}));
    EXPECT_EQ(scalar("SELECT Score FROM Levels WHERE id = 3"), 50);
    EXPECT_TRUE(DatabaseManager::updateEntryWithLargestValue("Levels", "Score", 60, "id = ?", SqlValues{3}));
    EXPECT_EQ(scalar("SELECT Score FROM Levels WHERE id = 3"), 60);

    EXPECT_TRUE(DatabaseManager::updateEntryViaAddition("Levels", "Score", 5, "id = ?", SqlValues{3}));
    EXPECT_EQ(scalar("SELECT Score FROM Levels WHERE id = 3"), 65);
    EXPECT_FALSE(DatabaseManager::updateEntryViaAddition("Levels", "Score", 5, "id = ?", SqlValues{99}));

    EXPECT_EQ(DatabaseManager::numResults("*", "Levels", "id = ?", SqlValues{99}), 0);
    // The increment above already counts here: ids 2 and 3 hold 1 and 3 stars, which makes 4.
    EXPECT_EQ(DatabaseManager::sumColAsInt("SELECT Stars FROM Levels WHERE id > ?", SqlValues{1}), 4);
    // Sums past the int range (a hand-edited file) are held at its ends.
    EXPECT_EQ(DatabaseManager::sumColAsInt("SELECT 2147483647 UNION ALL SELECT 2147483647"), INT_MAX);
    EXPECT_EQ(DatabaseManager::sumColAsInt("SELECT -2147483648 UNION ALL SELECT -5"), INT_MIN);
    EXPECT_FLOAT_EQ(DatabaseManager::sumColAsFloat("Stars", "Levels"), 8.0f);
    EXPECT_TRUE(DatabaseManager::clearTable("Levels"));
    EXPECT_EQ(DatabaseManager::numResults("*", "Levels", ""), 0);
}

TEST(DatabaseOpen, NeverCreatesAndLeavesNothingOpenOnFailure) {
    DbTest::ScratchFolder folder;
    DbTest::LogCapture log;
    EXPECT_FALSE(DatabaseManager::openDatabase("missing.db"));
    EXPECT_FALSE(DatabaseManager::isOpen());
    // SQLite creates a missing file when opened with its default flags, so the file's absence has
    // to be checked as well as the result.
    EXPECT_FALSE(DbTest::exists("missing.db"));
    EXPECT_TRUE(log.contains("Can't open database"));
    // A query on a closed database fails at preparation.
    EXPECT_FALSE(DatabaseManager::queryDatabase("SELECT 1"));
}

TEST_F(DatabaseManagerTest, ScriptRunnerFollowsStatementBoundaries) {
    char const* fixtures = std::getenv("TUMBEL_FIXTURES");
    // This has to stop the test, because building a std::string from a null pointer is undefined.
    ASSERT_NE(fixtures, nullptr) << "run through ctest, which sets TUMBEL_FIXTURES";
    ScriptResult r =
        runScript("scripts/trigger.sql", DbTest::readFile(std::string(fixtures) + "/db/trigger_script.sql"));
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_TRUE(r.failedQueries.empty());
    // The string with ';' arrived whole, and the trigger body ran for each insert.
    DatabaseIterator notes("Text", "Notes", "", "rowid");
    ASSERT_TRUE(notes.next());
    EXPECT_EQ(notes.getStringAtIndex(0), "first; second; END");
    EXPECT_EQ(scalar("SELECT Count FROM Counter"), 2);
    // Two semicolons in a row leave an empty statement that is skipped.
    r = runScript("scripts/double.sql", "CREATE TABLE Pair (a);;INSERT INTO Pair VALUES (1);");
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM Pair"), 1);
}

TEST_F(DatabaseManagerTest, ScriptErrorsAreReportedAndUnhandledOnesRollBack) {
    char const* script = "INSERT INTO Log VALUES ('before');\n"
                         "INSERT INTO NoSuchTable VALUES (1);\n"
                         "INSERT INTO Log VALUES ('after');\n";
    // Handled errors: the script goes on and commits.
    ScriptResult handled;
    handled.handleErrors = true;
    ScriptResult r = runScript("handled.sql", script, handled);
    // A handled error is left out of the count, though the error callback did see it, as the list
    // of failed queries shows.
    EXPECT_EQ(r.errorCount, 0);
    ASSERT_EQ(r.failedQueries.size(), 1u);
    EXPECT_EQ(r.failedQueries[0], "INSERT INTO NoSuchTable VALUES (1);");
    EXPECT_EQ(scalar("SELECT count(*) FROM Log"), 2);

    // An unhandled error: the script runs to its end, then nothing of it stays.
    r = runScript("unhandled.sql", script);
    EXPECT_EQ(r.errorCount, 1);
    // Still the two rows of the handled run: both valid inserts of this script were undone along
    // with the failed one.
    EXPECT_EQ(scalar("SELECT count(*) FROM Log"), 2);

    // Stopping early also rolls back.
    ScriptResult stop;
    // Stopping outweighs handling: the error is marked as handled, yet the run counts as failed
    // and the insert before it is undone.
    stop.continueAfterErrors = false;
    stop.handleErrors = true;
    r = runScript("stop.sql", script, stop);
    EXPECT_GE(r.errorCount, 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM Log"), 2);

    // A statement that fails to prepare is skipped whole, up to its real end.
    r = runScript("trigger_error.sql",
                  "CREATE TRIGGER Broken AFTER INSERT ON Missing BEGIN UPDATE Log SET Entry = 'a;b'; END;\n"
                  "INSERT INTO Log VALUES ('after trigger');\n",
                  handled);
    EXPECT_EQ(r.errorCount, 0);
    // A cut at the first semicolon, inside 'a;b', would leave fragments that fail as statements of
    // their own, so exactly one failure shows that the whole trigger was skipped.
    ASSERT_EQ(r.failedQueries.size(), 1u);
    EXPECT_EQ(r.failedQueries[0],
              "CREATE TRIGGER Broken AFTER INSERT ON Missing BEGIN UPDATE Log SET Entry = "
              "'a;b'; END;");
    EXPECT_EQ(scalar("SELECT count(*) FROM Log"), 3);

    // The script's own transaction statements are taken by the surrounding one.
    r = runScript(
        "own.sql",
        "BEGIN TRANSACTION;\nINSERT INTO Log VALUES ('x');\nCOMMIT;\nINSERT INTO Nope VALUES (1);\n");
    EXPECT_EQ(r.errorCount, 1);
    // If the script's COMMIT had reached SQLite, 'x' would have been kept and the count would be
    // 4. The later error undoes it with the rest.
    EXPECT_EQ(scalar("SELECT count(*) FROM Log"), 3);
}

TEST_F(DatabaseManagerTest, AScriptReachesNoOtherFileAndARunawayStatementStops) {
    ScriptResult handled;
    // Despite the variable's name, errors go unhandled in this run, so both count; mContinue stays
    // true, which lets the second one be reached.
    handled.handleErrors = false;
    ScriptResult r = runScript("reach.sql",
                               "ATTACH DATABASE 'elsewhere.db' AS other;\n"
                               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                               "SELECT count(*) FROM c;\n"
                               "INSERT INTO Log VALUES ('after');\n",
                               handled);
    EXPECT_EQ(r.completions, 1);
    // One error is the refused ATTACH. The other is the recursive query, which has no end
    // condition and has to be broken off by the runner.
    EXPECT_EQ(r.errorCount, 2);
    ASSERT_EQ(r.failedQueries.size(), 2u);
    EXPECT_EQ(r.failedQueries[0], "ATTACH DATABASE 'elsewhere.db' AS other;");
    EXPECT_FALSE(DbTest::exists("elsewhere.db"));
    // Outside scripts the connection is as before: an ordinary long query runs.
    EXPECT_EQ(scalar("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000) "
                     "SELECT count(*) FROM c"),
              2000000);
}

TEST_F(DatabaseManagerTest, MissingScriptIsAFailedRun) {
    DbTest::LogCapture log;
    ScriptResult r;
    // Set by hand because runScript would first write the file, and here it must not exist.
    gScript = &r;
    DatabaseManager::runSQL("no/such/script.sql", CreateCallbackPtr(&scriptCompleted),
                            CreateCallbackPtr(&ignoreCallback));
    gScript = nullptr;
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.errorCount, 1);
    // The callbacks of a run have to be released on this early way out too, or they would pile up
    // in the manager's static lists.
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
    EXPECT_TRUE(DatabaseManager::mSqlScriptErrorCallbacks.empty());
}

TEST(DatabaseCopy, InstallsOnlyAVerifiedCopy) {
    DbTest::ScratchFolder folder;
    // The two files differ only in their value, so reading v tells which one is in place: 7 is the
    // user's own, 0 the template.
    DbTest::makeDatabase("user.db", "CREATE TABLE Progress (v); INSERT INTO Progress VALUES (7);");
    DbTest::makeDatabase("template.db", "CREATE TABLE Progress (v); INSERT INTO Progress VALUES (0);");
    DbTest::writeFile("broken.db", "this is not a database at all, just some text that is long enough");

    EXPECT_FALSE(DatabaseManager::installDatabaseCopy("broken.db", "user.db"));
    EXPECT_FALSE(DatabaseManager::installDatabaseCopy("absent.db", "user.db"));
    EXPECT_EQ(DbTest::readInt("user.db", "SELECT v FROM Progress"), 7);

    EXPECT_TRUE(DatabaseManager::installDatabaseCopy("template.db", "user.db"));
    EXPECT_EQ(DbTest::readInt("user.db", "SELECT v FROM Progress"), 0);
    // No file of this name may stay behind once the copy is in place.
    EXPECT_FALSE(DbTest::exists("user.db.incoming"));
}
