#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Vostrel {

// One value bound to a '?' placeholder. Values never become part of the SQL
// text: whatever a value holds (quotes, semicolons, keywords) reaches SQLite as
// data through sqlite3_bind_*.
class SqlValue {
public:
    enum Type { SVT_Null, SVT_Int, SVT_Float, SVT_Text };

    SqlValue() : mType(SVT_Null), mInt(0), mFloat(0.0) {}
    SqlValue(bool v) : mType(SVT_Int), mInt(v ? 1 : 0), mFloat(0.0) {}
    template <class T, typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value,
                                               int>::type = 0>
    SqlValue(T v) : mType(SVT_Int), mInt(static_cast<int64_t>(v)), mFloat(0.0) {}
    template <class T, typename std::enable_if<std::is_floating_point<T>::value, int>::type = 0>
    SqlValue(T v) : mType(SVT_Float), mInt(0), mFloat(static_cast<double>(v)) {}
    SqlValue(char const* v) : mType(v ? SVT_Text : SVT_Null), mInt(0), mFloat(0.0), mText(v ? v : "") {}
    SqlValue(std::string v) : mType(SVT_Text), mInt(0), mFloat(0.0), mText(std::move(v)) {}

    Type getType() const { return mType; }
    int64_t getInt() const { return mInt; }
    double getFloat() const { return mFloat; }
    std::string const& getText() const { return mText; }

private:
    Type mType;
    int64_t mInt;
    double mFloat;
    std::string mText;
};

// Values for the placeholders of one statement, in the order the '?' appear in
// the finished statement (assignments before the condition). Write them as
// SqlValues{...}: a bare brace list next to a text overload is ambiguous.
typedef std::vector<SqlValue> SqlValues;

// The engine's layer over SQLite: one connection for the whole program (the
// database key callers pass, always kDatabaseKey, selects nothing). Table and
// column names, conditions, assignments and orderings are SQL text written by
// the program; every value goes in as a bound parameter.
class DatabaseManager {
public:
    static const int kDatabaseKey = 1000;

    struct RunSqlScriptErrorCallbackParameters {
        int mCode;          // SQLite result code of the failing statement
        std::string mQuery; // text of the failing statement
        std::string mDescription;
        bool mContinue; // set by a callback to go on with the next statement
        bool mHandled;  // set by a callback when the error is expected
    };

    struct RunSqlScriptCompletedCallbackParameters {
        std::string mPath;
        std::string mResolvedPath;
        int mErrorCount; // failing statements no callback marked handled
    };

    // How long one statement waits for a lock that another program holds before it
    // gives up with SQLITE_BUSY.
    static const int kBusyTimeoutMs = 250;
    // Failed writes kept to be tried again; beyond this the oldest are given up (logged).
    static const size_t kMaxPendingWrites = 512;

    static sqlite3* Database;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptCallbacks;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptErrorCallbacks;

    // Opens an existing file read-write (read-only in a read-only session); never
    // creates one. A connection that was open is closed first; a failed open leaves no
    // open database.
    //
    // Durability: the database is one file with a rollback journal beside it while a
    // transaction runs (journal_mode DELETE) and synchronous FULL. One file, because the
    // game moves, replaces and copies it whole (progress reset, keeping a damaged file
    // aside, installing the template), which a write-ahead log beside it would make
    // unsafe; FULL, because a television is often switched off at the wall: a
    // committed transaction is on the disk before the commit returns. Progress is
    // written a few times per level, so the cost of the extra syncs never shows.
    // A kill or power cut during a write leaves the journal, and the next open rolls
    // the file back to its last commit.
    static bool openDatabase(std::string const& path);
    // Opens path and makes it the database; when that fails the connection that
    // was open stays open and in use.
    static bool switchDatabase(std::string const& path);
    static void closeDatabase();
    static bool isOpen() { return Database != nullptr; }

    // A session whose database another program held locked at start-up: every
    // connection opens the file read-only, so nothing of the other program's work is
    // overwritten; writes fail visibly (logged, kept for a retry) for the session.
    static void setReadOnlySession(bool readOnly);
    static bool isReadOnlySession();
    // While a read-only session on the file at `path` has writes kept, each retry asks
    // `mayWrite` (null: never) whether that file may be written once the other program lets
    // go of it; yes, and a write lock taken on it, ends the session's read-only state: the
    // file is opened again for writing and the kept progress lands. Any other file open
    // (the shipped one a session without a player file reads) is never opened for writing.
    static void setWritableAgainCheck(std::string const& path, std::function<bool()> mayWrite);

    // Writes that failed for a reason that may pass (a lock held elsewhere, a read-only
    // file or folder, a full disk, an I/O error) are logged at error severity and kept,
    // in order; every later write first tries them again. Kept writes are in memory only.
    static size_t pendingWriteCount();
    // Tries the kept writes again, oldest first; true when none is left.
    static bool flushPendingWrites();
    // Forgets the kept writes (the progress reset replaces what they were meant for).
    static void dropPendingWrites();

    // Text builders. The parts are program-written SQL; values appear in them
    // only as '?' placeholders.
    static std::string constructQuery(std::string const& columns, std::string const& table,
                                      std::string const& condition, std::string const& ordering);
    static std::string constructUpdateQuery(std::string const& table, std::string const& assignments,
                                            std::string const& condition);
    // One placeholder per value: INSERT INTO t (columns) VALUES (?, ?, ...).
    static std::string constructInsertQuery(std::string const& table, std::string const& columns,
                                            size_t valueCount);
    static std::string constructDeleteQuery(std::string const& table, std::string const& condition);

    // Prepares, binds and steps once: true when the statement ran to SQLITE_DONE.
    static bool queryDatabase(std::string const& sql, SqlValues const& values = SqlValues());

    // updateEntry("Achievements", "PercentComplete = ?", "ID = ?", SqlValues{50.0f, id})
    static bool updateEntry(std::string const& table, std::string const& assignments,
                            std::string const& condition, SqlValues const& values = SqlValues());
    static bool insertEntry(std::string const& table, std::string const& columns, SqlValues const& values);
    static bool insertEntry(std::string const& table, SqlValues const& values);
    static bool deleteEntry(std::string const& table, std::string const& condition,
                            SqlValues const& values = SqlValues());
    static bool clearTable(std::string const& table);

    // Adds one to the column of every matching row whose value is not -1 (a NULL
    // counts as 0); true when a row changed.
    static bool incrementValue(std::string const& table, std::string const& column,
                               std::string const& condition, SqlValues const& values = SqlValues());
    // Writes value into the matching rows whose stored value is smaller; true when
    // a row changed.
    static bool updateEntryWithLargestValue(std::string const& table, std::string const& column,
                                            int const& value, std::string const& condition,
                                            SqlValues const& values = SqlValues());
    // Adds amount to the column of the matching rows; true when a row changed.
    static bool updateEntryViaAddition(std::string const& table, std::string const& column, int const& amount,
                                       std::string const& condition, SqlValues const& values = SqlValues());

    // Rows of SELECT columns FROM table [WHERE condition]; -1 when it cannot run or a
    // row cannot be read (logged).
    static int numResults(std::string const& columns, std::string const& table, std::string const& condition,
                          SqlValues const& values = SqlValues());
    // Sum of the first column, read as int, over every row of a whole statement; -1
    // when it cannot run or a row cannot be read (logged), never a partial sum.
    static int sumColAsInt(std::string const& sql, SqlValues const& values = SqlValues());
    static int sumColAsInt(std::string const& columns, std::string const& table, std::string const& condition,
                           SqlValues const& values = SqlValues());
    // As sumColAsInt, in floats; -1 on failure.
    static float sumColAsFloat(std::string const& columns, std::string const& table);

    // Runs the SQL script at a logical path (read through the file manager) as one
    // transaction: every statement in order, errors reported to the error
    // callback with RunSqlScriptErrorCallbackParameters; when the run ends with an
    // unhandled error or stops early, everything it did is rolled back. The
    // completion callback gets RunSqlScriptCompletedCallbackParameters. The
    // script's own BEGIN/COMMIT/END are taken by the surrounding transaction.
    static void runSQL(std::string const& path, SharedPtr<Callback> completed, SharedPtr<Callback> error);

    // Replaces destination by a copy of source without ever leaving destination
    // missing: copies to a temporary file beside it, checks that the copy opens as
    // an SQLite database, then renames it over destination. Returns false (and
    // leaves destination as it was) when any step fails.
    static bool installDatabaseCopy(std::string const& source, std::string const& destination);
    // True when the file is an SQLite database that opens, whose schema can be read and
    // whose pages pass SQLite's quick check (DatabaseRecovery::checkFile).
    static bool isReadableDatabase(std::string const& path);
    // Runs one statement on its own read-only connection to the file at path (the
    // program's connection is not touched) and reads the first column of its first row
    // as an integer. False when the file cannot be opened, the statement cannot run or
    // it yields no row.
    static bool queryIntFromFile(std::string const& path, std::string const& sql, SqlValues const& values,
                                 int& value);

    // Script runner over text already in memory (used by runSQL; tests and the
    // fuzz target call it directly). Invokes the callbacks registered for path.
    static void _runScriptText(std::string const& path, std::string const& resolvedPath, char const* text,
                               size_t length);
    // One script run's error count and whether it stopped; and its three stages.
    struct ScriptRun;
    static void _runScriptStatements(std::string const& path, char const* text, size_t length, ScriptRun& run,
                                     long& steps);
    static void _endScriptTransaction(std::string const& path, ScriptRun& run);
    static void _answerScriptRun(std::string const& path, std::string const& resolvedPath,
                                 ScriptRun const& run);
    static void _scriptFileRead(void* data);

    // Prepares sql and binds values; null (and a log line) on failure or when the
    // number of values does not match the placeholders.
    static sqlite3_stmt* _prepareBound(std::string const& sql, SqlValues const& values);
    // The same without the failure's log line; rc is SQLite's code of the failure
    // (SQLITE_MISUSE when there is no database or the values do not fit).
    static sqlite3_stmt* _prepareBoundCode(std::string const& sql, SqlValues const& values, int& rc);
    static bool _bindValues(sqlite3_stmt* statement, SqlValues const& values);
    static int _changes();
    // The SQL text of a statement for a log line.
    static std::string _sqlOf(sqlite3_stmt* statement);
    // Applies the connection settings (busy timeout, journal mode, synchronous) to a
    // connection the layer opens.
    static void _configureConnection(sqlite3* handle, bool readOnly);
    // True for a result code of a failure that may pass when tried again.
    static bool _isPassingFailure(int code);
};

// Makes the writes done while it lives one transaction: they all land or none does,
// even when the process dies half-way (the journal takes the file back at the next
// open). commit() ends it; one not committed is rolled back when it goes. When a write
// inside fails for a reason that may pass, the whole group is kept and tried again, as
// one transaction, before the next write. Transactions nest: only the outermost one
// commits.
class DatabaseTransaction {
public:
    DatabaseTransaction();
    ~DatabaseTransaction();
    DatabaseTransaction(DatabaseTransaction const&) = delete;
    DatabaseTransaction& operator=(DatabaseTransaction const&) = delete;

    // True when every write of the group landed (an outer transaction still has to
    // commit); false when the group was kept for a retry or could not run.
    bool commit();
    // Ends it and takes back its writes; nothing is kept for a retry.
    void rollback();

private:
    bool mOpen;
};

} // namespace Vostrel
