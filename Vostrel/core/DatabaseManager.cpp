/*
 * Holds the shared SQLite connection and runs reads, writes and update scripts on it. A single
 * write runs at once; if it fails for a reason that may pass, it joins a queue of groups that is
 * retried, oldest first, before the next write. DatabaseTransaction collects its writes in one
 * shared group around a savepoint and queues that group whole when it cannot land. Scripts run in
 * a savepoint of their own and report through callbacks registered by path. Connection, queue and
 * open group are static and unlocked, so calls must not overlap between threads.
 */
#include "Vostrel/core/DatabaseManager.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseRecovery.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

namespace Vostrel {

// State of one script run. The two fields are independent: an error that a callback marks handled
// is not counted but can still stop the run, and a counted one may let it continue. Either is
// enough to roll the whole script back.
struct DatabaseManager::ScriptRun {
    int errorCount = 0;
    bool stopped = false;
};

namespace {

char const* const kTag = "Database";
// A savepoint, unlike BEGIN, also works inside a transaction that is already open.
char const* const kScriptSavepoint = "vostrel_script";

// Runs a statement that needs no values and returns no rows; logs on failure.
bool _exec(char const* sql) {
    if (!DatabaseManager::Database) {
        return false;
    }
    char* message = nullptr;
    int rc = sqlite3_exec(DatabaseManager::Database, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        Logger::printf(kTag, 4, "Database error: %s\n", message ? message : sqlite3_errstr(rc));
    }
    // The text was allocated by SQLite and must go back through its own free, which accepts null.
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool _isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips blanks and SQL comments ("-- ..." to the line end, "/* ... */").
char const* _skipBlanksAndComments(char const* p, char const* end) {
    while (p < end) {
        if (_isSpace(*p)) {
            ++p;
        } else if (*p == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n') {
                ++p;
            }
        } else if (*p == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) {
                ++p;
            }
            // A comment that is never closed swallows the rest of the text.
            p = (p + 1 < end) ? p + 2 : end;
        } else {
            break;
        }
    }
    return p;
}

std::string _firstKeyword(char const* p, char const* end) {
    p = _skipBlanksAndComments(p, end);
    std::string word;
    while (p < end && std::isalpha(static_cast<unsigned char>(*p))) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        ++p;
    }
    return word;
}

std::string _trimmed(char const* begin, char const* end) {
    // Leading comments are dropped along with the blanks, while trailing comments stay; the result
    // is used for logs and error records, not for execution.
    begin = _skipBlanksAndComments(begin, end);
    while (end > begin && _isSpace(end[-1])) {
        --end;
    }
    return std::string(begin, end);
}

// End of the statement starting at p when SQLite could not prepare it: the
// shortest text up to a ';' that SQLite calls a complete statement (it knows
// string literals, comments and trigger bodies), else the rest of the script.
char const* _endOfFailedStatement(char const* p, char const* end) {
    std::string candidate;
    // Example: in "INSRT INTO t VALUES('a;b'); SELECT 1;" the first ';' lies inside a literal, so
    // the candidate is not complete; the second one ends the statement.
    for (char const* q = p; q < end; ++q) {
        if (*q != ';') {
            continue;
        }
        candidate.assign(p, q + 1);
        if (sqlite3_complete(candidate.c_str())) {
            return q + 1;
        }
    }
    return end;
}

// Counts calls of _scriptFileRead, so that runSQL can tell whether its read was answered by
// comparing the value before and after.
unsigned sScriptReadsAnswered = 0;

// Update scripts may come with downloaded content: they work on the open database only,
// never on another file.
int _scriptAuthorizer(void*, int action, char const*, char const*, char const*, char const*) {
    // SQLite asks this while it compiles a statement, so a denied one fails in prepare and is
    // reported like any other script error, without having run.
    return (action == SQLITE_ATTACH || action == SQLITE_DETACH) ? SQLITE_DENY : SQLITE_OK;
}

// A statement of a script that runs away (a recursive query without end) is stopped after
// this many progress calls of 1000 virtual machine steps each: ten million steps, a
// fraction of a second, far more than any update of the game's tables takes.
long const kScriptStepBudget = 10000;

int _scriptProgress(void* steps) {
    // A non-zero answer interrupts the running step with an error. The counter is set back before
    // each statement, so the budget is per statement and not for the whole script.
    return ++*static_cast<long*>(steps) > kScriptStepBudget ? 1 : 0;
}

using ScriptRun = DatabaseManager::ScriptRun;

// Hands one failed statement to the error callbacks of the script; returns false
// when the script must stop.
bool _reportScriptError(std::string const& path, int code, std::string const& query,
                        std::string const& description, ScriptRun& run) {
    DatabaseManager::RunSqlScriptErrorCallbackParameters record;
    record.mCode = code;
    record.mQuery = query;
    record.mDescription = description;
    // Both answers start as false, so without a callback that changes them the first error counts
    // and stops the script. All callbacks share this one record, and a later one sees and may
    // overwrite what an earlier one set.
    record.mContinue = false;
    record.mHandled = false;
    Logger::printf(kTag, 1, "ERROR! [%s]", description.c_str());

    // Copies: a callback may register or remove callbacks for this path.
    std::vector<SharedPtr<Callback>> callbacks;
    auto range = DatabaseManager::mSqlScriptErrorCallbacks.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) {
        callbacks.push_back(it->second);
    }
    for (auto& callback : callbacks) {
        if (callback) {
            callback->invoke(&record);
        }
    }
    if (!record.mHandled) {
        Logger::printf(kTag, 1, "\n ignoring error\n");
        ++run.errorCount;
    }
    if (!record.mContinue) {
        Logger::printf(kTag, 1, "\n not continuing after error, aborting!\n");
        return false;
    }
    return true;
}

} // namespace

sqlite3* DatabaseManager::Database = nullptr;
// Both maps get an entry for each accepted runSQL call and lose them in _answerScriptRun, so a
// path found in them means that its script is still running.
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptCallbacks;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptErrorCallbacks;

namespace {

// One write as it was asked for, kept to be tried again.
struct Statement {
    std::string sql;
    SqlValues values;
};
typedef std::vector<Statement> WriteGroup;

char const* const kWriteSavepoint = "vostrel_write";
char const* const kRetrySavepoint = "vostrel_retry";

// Read when a connection is opened; changing it does not affect the one already open.
bool sReadOnlySession = false;
std::function<bool()> sWritableAgain;
std::string sWritableAgainPath; // absolute, as sOpenPath
std::string sOpenPath;
// Writes that failed in a way that may pass, oldest first; a group is one transaction.
std::deque<WriteGroup> sPending;
// Counts statements and not groups; it must change together with sPending, since the limit in
// _keep relies on it.
size_t sPendingStatements = 0;

// The writes of the open DatabaseTransaction.
struct OpenGroup {
    int depth = 0;
    bool savepoint = false; // the group runs inside kWriteSavepoint
    bool deferred = false;  // nothing more runs: the group is kept whole for a retry
    bool abandoned = false; // an inner transaction went without its commit
    WriteGroup statements;
};
// Shared by all nested DatabaseTransaction objects; depth tells how many are open, and only the
// outermost one starts and ends the savepoint.
OpenGroup sGroup;

// Opens an existing file (never creates one); null on failure, with the log line.
sqlite3* _open(std::string const& path) {
    sqlite3* handle = nullptr;
    int flags = sReadOnlySession ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        Logger::printf("KPX", 5, "Can't open database: %s %s\n", path.c_str(),
                       handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails, and that handle has to be
        // closed too. The message above is read from it first.
        sqlite3_close(handle);
        return nullptr;
    }
    Logger::printf(kTag, 1, "opening database: %s\n", path.c_str());
    Logger::printf(kTag, 1, "SQLite Library version: %s  libversion no: %d\n", sqlite3_libversion(),
                   sqlite3_libversion_number());
    DatabaseManager::_configureConnection(handle, sReadOnlySession);
    return handle;
}

// Another file drops the writes kept for the one before.
void _opened(std::string const& path) {
    std::error_code ignored;
    std::string const absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
    // Compared as normalised absolute paths, so reopening the same file under another spelling
    // keeps its queue. Writes meant for one file must not be replayed into another.
    if (absolute != sOpenPath) {
        DatabaseManager::dropPendingWrites();
    }
    sOpenPath = absolute;
}

// Takes a savepoint's work back and ends it; a transaction its failed release left
// open ends too.
void _rollbackSavepoint(char const* name, bool releaseFailed) {
    // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it removes it.
    std::string rollback = std::string("ROLLBACK TO ") + name + "; RELEASE " + name;
    _exec(rollback.c_str());
    if (releaseFailed && DatabaseManager::Database && !sqlite3_get_autocommit(DatabaseManager::Database)) {
        _exec("ROLLBACK");
    }
}

// Keeps a group of writes for a retry; the oldest are given up beyond the limit.
void _keep(WriteGroup group) {
    sPendingStatements += group.size();
    sPending.push_back(std::move(group));
    // The newest group stays even when it alone exceeds the limit, since a transaction is given up
    // whole or not at all.
    while (sPendingStatements > DatabaseManager::kMaxPendingWrites && sPending.size() > 1) {
        Logger::printf(kTag, 4, "Database error: %d kept write(s) given up: too many are waiting\n",
                       static_cast<int>(sPending.front().size()));
        sPendingStatements -= sPending.front().size();
        sPending.pop_front();
    }
}

// Prepares, binds and steps one write; the SQLite result code (SQLITE_DONE when it
// ran) and, on failure, the message.
int _runWrite(std::string const& sql, SqlValues const& values, std::string& message) {
    int rc = SQLITE_OK;
    sqlite3_stmt* statement = DatabaseManager::_prepareBoundCode(sql, values, rc);
    if (!statement) {
        // SQLITE_MISUSE also marks refusals made by _prepareBoundCode itself, for which the
        // connection's last message would describe some other call.
        message = DatabaseManager::Database && rc != SQLITE_MISUSE ? sqlite3_errmsg(DatabaseManager::Database)
                                                                   : "statement not prepared";
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    rc = sqlite3_step(statement);
    Logger::printf(kTag, 1, "result [%d]\n", rc);
    if (rc == SQLITE_DONE) {
        Logger::printf(kTag, 1, "SUCCESS!\n");
    } else {
        message = rc == SQLITE_ROW ? "statement returned rows" : sqlite3_errmsg(DatabaseManager::Database);
        // A statement that yields rows is not a write. Turning the code into SQLITE_MISUSE makes
        // it a lasting failure, so it is not queued for a retry.
        if (rc == SQLITE_ROW) {
            rc = SQLITE_MISUSE;
        }
    }
    sqlite3_finalize(statement);
    return rc;
}

// Runs a kept group as one transaction. False when it did not land; passing then
// tells whether it may land later (it stays kept, and message says why) or never will.
bool _runKeptGroup(WriteGroup const& group, bool& passing, std::string& message) {
    passing = false;
    std::string begin = std::string("SAVEPOINT ") + kRetrySavepoint;
    if (!_exec(begin.c_str())) {
        passing = true;
        message = sqlite3_errmsg(DatabaseManager::Database);
        return false;
    }
    // A statement that fails for good is logged and skipped while the others go on: of three
    // writes whose second breaks a constraint, the first and third still land. A passing failure
    // instead undoes the group, so that the retry starts from its first statement and applies
    // nothing twice.
    for (Statement const& statement : group) {
        int rc = _runWrite(statement.sql, statement.values, message);
        if (rc == SQLITE_DONE) {
            continue;
        }
        if (DatabaseManager::_isPassingFailure(rc)) {
            _rollbackSavepoint(kRetrySavepoint, false);
            passing = true;
            return false;
        }
        Logger::printf(kTag, 4, "Database error: %s [%s]; a kept write given up\n", message.c_str(),
                       statement.sql.c_str());
    }
    std::string release = std::string("RELEASE ") + kRetrySavepoint;
    // Releasing the outermost savepoint is the commit, so a lock or a full disk may show only
    // here, after every statement has succeeded.
    if (!_exec(release.c_str())) {
        message = sqlite3_errmsg(DatabaseManager::Database);
        _rollbackSavepoint(kRetrySavepoint, true);
        passing = true;
        return false;
    }
    return true;
}

// False, with the log line, for a write that can never run (a statement that does not
// prepare for a reason other than a lock): such a write is not kept.
bool _mayRunLater(std::string const& sql, SqlValues const& values) {
    int rc = SQLITE_OK;
    // Only compiled and bound, never stepped: this finds bad SQL or a wrong number of values, but
    // not a constraint that would fail when the write runs.
    sqlite3_stmt* statement = DatabaseManager::_prepareBoundCode(sql, values, rc);
    bool const prepared = statement != nullptr;
    sqlite3_finalize(statement);
    if (prepared || DatabaseManager::_isPassingFailure(rc)) {
        return true;
    }
    Logger::printf(kTag, 4, "Database error: %s [%s]\n",
                   rc == SQLITE_MISUSE ? "statement not prepared" : sqlite3_errmsg(DatabaseManager::Database),
                   sql.c_str());
    return false;
}

// A write inside the open transaction.
bool _writeInGroup(std::string const& sql, SqlValues const& values) {
    // Recorded before it runs, so that a group kept for a retry holds every write in order,
    // including the one that failed and those that came after it.
    sGroup.statements.push_back(Statement{sql, values});
    if (sGroup.deferred || sGroup.abandoned) {
        return false;
    }
    std::string message;
    int rc = _runWrite(sql, values, message);
    if (rc == SQLITE_DONE) {
        return true;
    }
    // Without the savepoint the earlier writes of the group have already taken effect one by one,
    // and replaying the group would apply them twice; so only a group inside the savepoint is
    // deferred.
    if (DatabaseManager::_isPassingFailure(rc) && sGroup.savepoint) {
        sGroup.deferred = true;
        Logger::printf(kTag, 4, "Database error: %s [%s]; the transaction is kept to try again with the next write\n",
                       message.c_str(), sql.c_str());
    } else {
        // The group is not marked here: its other writes can still commit. A caller that wants all
        // or nothing must act on the false returned for this write.
        Logger::printf(kTag, 4, "Database error: %s [%s]\n", message.c_str(), sql.c_str());
    }
    return false;
}

} // namespace

// Failure leaves no connection at all, unlike switchDatabase. The queue and the remembered path
// are touched only after success.
bool DatabaseManager::openDatabase(std::string const& path) {
    // A connection still open is closed either way, never leaked.
    closeDatabase();
    Database = _open(path);
    if (Database) {
        _opened(path);
    }
    return Database != nullptr;
}

bool DatabaseManager::switchDatabase(std::string const& path) {
    // The new file is opened before the old connection is closed, so a failure leaves the current
    // database and its queue in use.
    sqlite3* handle = _open(path);
    if (!handle) {
        return false;
    }
    closeDatabase();
    Database = handle;
    _opened(path);
    return true;
}

void DatabaseManager::_configureConnection(sqlite3* handle, bool readOnly) {
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // A read-only connection does not write, so the settings for durable writes below are not
    // needed there.
    if (readOnly) {
        return;
    }
    char const* const settings[] = {"PRAGMA synchronous = FULL", "PRAGMA journal_mode = DELETE"};
    for (char const* setting : settings) {
        char* message = nullptr;
        if (sqlite3_exec(handle, setting, nullptr, nullptr, &message) != SQLITE_OK) {
            Logger::printf(kTag, 4, "Database error: %s [%s]\n", message ? message : sqlite3_errmsg(handle),
                           setting);
        }
        sqlite3_free(message);
    }
}

bool DatabaseManager::_isPassingFailure(int code) {
    // Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff = 5, which is SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

void DatabaseManager::setReadOnlySession(bool readOnly) {
    sReadOnlySession = readOnly;
}

bool DatabaseManager::isReadOnlySession() {
    return sReadOnlySession;
}

void DatabaseManager::setWritableAgainCheck(std::string const& path, std::function<bool()> mayWrite) {
    std::error_code ignored;
    // Normalised in the same way as in _opened, because the two strings are compared directly. The
    // check applies to this one file and is ignored while another is open.
    sWritableAgainPath = std::filesystem::absolute(path, ignored).lexically_normal().string();
    sWritableAgain = std::move(mayWrite);
}

namespace {

// Ends a read-only session whose file can be written again: a write lock taken (and given
// back at once) on a connection of its own proves the other program has let go.
void _reopenForWritingWhenFree() {
    if (!sReadOnlySession || !sWritableAgain || !DatabaseManager::Database || sOpenPath.empty() ||
        sOpenPath != sWritableAgainPath) {
        return;
    }
    sqlite3* probe = nullptr;
    // The order counts: SQLite may open a write-protected file read-only although writing was
    // asked for, so that is tested before the lock. BEGIN IMMEDIATE takes the write lock at once,
    // where a plain BEGIN would wait for the first write.
    bool unheld = sqlite3_open_v2(sOpenPath.c_str(), &probe, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_db_readonly(probe, "main") == 0 &&
                  sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (unheld) {
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(probe);
    // The caller's check is asked last, once the probe has shown the file free and is closed, so
    // it does not run on every attempt.
    if (!unheld || !sWritableAgain()) {
        return;
    }
    // Copied because openDatabase takes a reference and sets sOpenPath on its way. As the path
    // stays the same, the waiting writes survive the reopening.
    std::string const path = sOpenPath;
    sReadOnlySession = false;
    if (!DatabaseManager::openDatabase(path)) {
        // Back to reading: openDatabase has already closed the old connection, so it must be
        // opened again. The check stays set for another attempt later.
        sReadOnlySession = true;
        DatabaseManager::openDatabase(path);
        return;
    }
    sWritableAgain = nullptr;
    Logger::printf(kTag, 4, "Database %s can be written again: the kept progress is saved\n", path.c_str());
}

} // namespace

size_t DatabaseManager::pendingWriteCount() {
    return sPendingStatements;
}

bool DatabaseManager::flushPendingWrites() {
    // Inside a transaction the queue is left alone, since its groups would then run within the
    // caller's savepoint and be undone with it.
    if (!sPending.empty() && sGroup.depth == 0) {
        _reopenForWritingWhenFree();
    }
    while (!sPending.empty() && Database && sGroup.depth == 0) {
        bool passing = false;
        std::string message;
        // The first group that must wait stops the loop and stays in front, so a later write
        // cannot overtake an earlier one to the same row.
        if (!_runKeptGroup(sPending.front(), passing, message) && passing) {
            Logger::printf(kTag, 4, "Database error: %s; %d kept write(s) still waiting\n", message.c_str(),
                           static_cast<int>(sPendingStatements));
            return false;
        }
        sPendingStatements -= sPending.front().size();
        sPending.pop_front();
        if (sPending.empty()) {
            Logger::printf(kTag, 2, "kept writes landed\n");
        }
    }
    return sPending.empty();
}

void DatabaseManager::dropPendingWrites() {
    if (!sPending.empty()) {
        Logger::printf(kTag, 2, "%d kept write(s) dropped\n", static_cast<int>(sPendingStatements));
    }
    sPending.clear();
    sPendingStatements = 0;
}

DatabaseTransaction::DatabaseTransaction() : mOpen(true) {
    if (sGroup.depth > 0) {
        // An inner transaction has no savepoint of its own; its writes join the outer group and
        // share its fate.
        ++sGroup.depth;
        return;
    }
    // Kept writes are tried before the group opens: they land only while no group is open.
    if (DatabaseManager::Database) {
        DatabaseManager::flushPendingWrites();
    }
    sGroup = OpenGroup();
    sGroup.depth = 1;
    // Without a connection the group still opens, so that depth stays balanced; its writes then
    // fail one by one and are not kept.
    if (!DatabaseManager::Database) {
        return;
    }
    if (!sPending.empty()) {
        // Earlier writes wait: this group goes behind them, whole.
        sGroup.deferred = true;
        return;
    }
    std::string begin = std::string("SAVEPOINT ") + kWriteSavepoint;
    sGroup.savepoint = _exec(begin.c_str());
}

DatabaseTransaction::~DatabaseTransaction() {
    // Leaving the scope without commit() takes the work back. After commit() or rollback() mOpen
    // is false and this does nothing.
    rollback();
}

void DatabaseTransaction::rollback() {
    if (!mOpen) {
        return;
    }
    mOpen = false;
    if (--sGroup.depth > 0) {
        // The inner part cannot be undone alone, so the whole group is marked: later writes do not
        // run, and the outer commit() rolls back and returns false.
        sGroup.abandoned = true;
        return;
    }
    if (sGroup.savepoint) {
        _rollbackSavepoint(kWriteSavepoint, false);
    }
    sGroup = OpenGroup();
}

bool DatabaseTransaction::commit() {
    if (!mOpen) {
        return false;
    }
    mOpen = false;
    if (--sGroup.depth > 0) {
        // An inner commit makes nothing durable; true only says that the group can still land when
        // the outermost one commits.
        return !sGroup.deferred && !sGroup.abandoned;
    }
    bool landed = !sGroup.deferred && !sGroup.abandoned;
    if (sGroup.savepoint) {
        if (!landed) {
            // A deferred group is undone here because its replay repeats every write. Example: of
            // three writes the second meets a lock; the first is rolled back, the third was only
            // recorded, and all three are queued together.
            _rollbackSavepoint(kWriteSavepoint, false);
        } else {
            std::string release = std::string("RELEASE ") + kWriteSavepoint;
            if (!_exec(release.c_str())) {
                _rollbackSavepoint(kWriteSavepoint, true);
                sGroup.deferred = true;
                landed = false;
            }
        }
    }
    // An abandoned group is left out: its caller gave it up, so it must not land later.
    if (sGroup.deferred && !sGroup.abandoned && DatabaseManager::Database && !sGroup.statements.empty()) {
        Logger::printf(kTag, 4, "Database error: a transaction of %d write(s) did not land; kept to try again\n",
                       static_cast<int>(sGroup.statements.size()));
        _keep(std::move(sGroup.statements));
    }
    sGroup = OpenGroup();
    return landed;
}

void DatabaseManager::closeDatabase() {
    if (Database) {
        // The v2 form lets statements that are still held, such as that of a living
        // DatabaseIterator, stay valid; SQLite frees the connection when the last one is
        // finalized.
        sqlite3_close_v2(Database);
        Database = nullptr;
    }
}

std::string DatabaseManager::constructQuery(std::string const& columns, std::string const& table,
                                            std::string const& condition, std::string const& ordering) {
    // The pieces are joined as they stand, with no quoting, so values belong in '?' placeholders
    // and not in the condition text.
    std::string sql = "SELECT " + columns + " FROM " + table;
    if (!condition.empty()) {
        sql += " WHERE " + condition;
    }
    if (!ordering.empty()) {
        sql += " ORDER BY " + ordering;
    }
    return sql;
}

std::string DatabaseManager::constructUpdateQuery(std::string const& table, std::string const& assignments,
                                                  std::string const& condition) {
    std::string sql = "UPDATE " + table + " SET " + assignments;
    if (!condition.empty()) {
        sql += " WHERE " + condition;
    }
    return sql;
}

std::string DatabaseManager::constructInsertQuery(std::string const& table, std::string const& columns,
                                                  size_t valueCount) {
    std::string sql = "INSERT INTO " + table;
    if (!columns.empty()) {
        sql += " (" + columns + ")";
    }
    sql += " VALUES (";
    // Two values and the columns "a, b" give "INSERT INTO t (a, b) VALUES (?,?)". At least one
    // value is needed, as SQLite does not accept an empty list.
    for (size_t i = 0; i < valueCount; ++i) {
        sql += (i == 0) ? "?" : ",?";
    }
    sql += ")";
    return sql;
}

std::string DatabaseManager::constructDeleteQuery(std::string const& table, std::string const& condition) {
    std::string sql = "DELETE FROM " + table;
    // Without a condition every row goes; clearTable relies on this.
    if (!condition.empty()) {
        sql += " WHERE " + condition;
    }
    return sql;
}

bool DatabaseManager::_bindValues(sqlite3_stmt* statement, SqlValues const& values) {
    int expected = sqlite3_bind_parameter_count(statement);
    // SQLite would read an unbound placeholder as NULL without complaint, so a mismatch is refused
    // before anything runs.
    if (expected != static_cast<int>(values.size())) {
        Logger::printf(kTag, 4, "Database error: statement has %d placeholders but %d values were given\n",
                       expected, static_cast<int>(values.size()));
        return false;
    }
    for (int i = 0; i < expected; ++i) {
        SqlValue const& v = values[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.getType()) {
        case SqlValue::SVT_Null:
            // Placeholders are numbered from 1, the values from 0.
            rc = sqlite3_bind_null(statement, i + 1);
            break;
        case SqlValue::SVT_Int:
            rc = sqlite3_bind_int64(statement, i + 1, static_cast<sqlite3_int64>(v.getInt()));
            break;
        case SqlValue::SVT_Float:
            rc = sqlite3_bind_double(statement, i + 1, v.getFloat());
            break;
        case SqlValue::SVT_Text:
            // SQLITE_TRANSIENT makes SQLite copy the text. The copy is needed because a
            // DatabaseIterator keeps the statement after the caller's values are gone.
            rc = sqlite3_bind_text(statement, i + 1, v.getText().data(), static_cast<int>(v.getText().size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            Logger::printf(kTag, 4, "Database error: %s\n", sqlite3_errstr(rc));
            return false;
        }
    }
    return true;
}

sqlite3_stmt* DatabaseManager::_prepareBound(std::string const& sql, SqlValues const& values) {
    int rc = SQLITE_OK;
    sqlite3_stmt* statement = _prepareBoundCode(sql, values, rc);
    if (!statement) {
        Logger::printf(kTag, 4, "Database error: %s [%s]\n",
                       Database && rc != SQLITE_MISUSE ? sqlite3_errmsg(Database) : "statement not prepared",
                       sql.c_str());
    }
    return statement;
}

sqlite3_stmt* DatabaseManager::_prepareBoundCode(std::string const& sql, SqlValues const& values, int& rc) {
    if (!Database) {
        Logger::printf(kTag, 4, "Database error: %s\n", "no open database");
        rc = SQLITE_MISUSE;
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    char const* tail = nullptr;
    // The length includes the terminating zero, which spares SQLite a copy of the text.
    rc = sqlite3_prepare_v2(Database, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, &tail);
    if (rc != SQLITE_OK || !statement) {
        // Success without a statement means that the text held only blanks or comments. The code
        // is changed so that callers see a lasting failure.
        if (rc == SQLITE_OK) {
            Logger::printf(kTag, 4, "Database error: %s\n", "empty statement");
            rc = SQLITE_MISUSE;
        }
        sqlite3_finalize(statement);
        return nullptr;
    }
    // Exactly one statement: a second one after ';' would run unseen.
    if (tail && *_skipBlanksAndComments(tail, sql.c_str() + sql.size()) != '\0') {
        Logger::printf(kTag, 4, "Database error: %s\n", "more than one statement");
        sqlite3_finalize(statement);
        rc = SQLITE_MISUSE;
        return nullptr;
    }
    if (!_bindValues(statement, values)) {
        sqlite3_finalize(statement);
        rc = SQLITE_MISUSE;
        return nullptr;
    }
    return statement;
}

std::string DatabaseManager::_sqlOf(sqlite3_stmt* statement) {
    char const* text = statement ? sqlite3_sql(statement) : nullptr;
    return text ? text : "";
}

int DatabaseManager::_changes() {
    // Counts the rows of the latest completed INSERT, UPDATE or DELETE, so it has to be read
    // straight after the write in question.
    return Database ? sqlite3_changes(Database) : 0;
}

bool DatabaseManager::queryDatabase(std::string const& sql, SqlValues const& values) {
    // False means that the write has not landed, not that it is lost: it may have been queued or
    // recorded in the open group. Repeating it by hand could therefore apply it twice.
    if (sGroup.depth > 0) {
        return _writeInGroup(sql, values);
    }
    if (!sPending.empty() && Database && !flushPendingWrites()) {
        // Tested now because the write does not run at this point; a broken statement would
        // otherwise sit in the queue and only fail at the retry.
        if (!_mayRunLater(sql, values)) {
            return false;
        }
        // Kept in order behind the writes that wait.
        Logger::printf(kTag, 4, "Database error: earlier writes still wait [%s]; kept to try again with the next write\n",
                       sql.c_str());
        _keep(WriteGroup{Statement{sql, values}});
        return false;
    }
    std::string message;
    int rc = _runWrite(sql, values, message);
    if (rc == SQLITE_DONE) {
        return true;
    }
    if (Database && _isPassingFailure(rc)) {
        Logger::printf(kTag, 4, "Database error: %s [%s]; kept to try again with the next write\n",
                       message.c_str(), sql.c_str());
        _keep(WriteGroup{Statement{sql, values}});
    } else {
        Logger::printf(kTag, 4, "Database error: %s [%s]\n", message.c_str(), sql.c_str());
    }
    return false;
}

bool DatabaseManager::updateEntry(std::string const& table, std::string const& assignments,
                                  std::string const& condition, SqlValues const& values) {
    return queryDatabase(constructUpdateQuery(table, assignments, condition), values);
}

bool DatabaseManager::insertEntry(std::string const& table, std::string const& columns,
                                  SqlValues const& values) {
    return queryDatabase(constructInsertQuery(table, columns, values.size()), values);
}

bool DatabaseManager::insertEntry(std::string const& table, SqlValues const& values) {
    // With no column list the values follow the table's own column order, so there must be one for
    // each column.
    return insertEntry(table, std::string(), values);
}

bool DatabaseManager::deleteEntry(std::string const& table, std::string const& condition,
                                  SqlValues const& values) {
    return queryDatabase(constructDeleteQuery(table, condition), values);
}

bool DatabaseManager::clearTable(std::string const& table) {
    return deleteEntry(table, std::string());
}

namespace {

std::string _andCondition(std::string const& condition, std::string const& extra) {
    if (condition.empty()) {
        return extra;
    }
    // The brackets keep an OR in the condition together: in "a = 1 OR b = 2 AND x" the added test
    // would apply only to b = 2.
    return "(" + condition + ") AND " + extra;
}

} // namespace

bool DatabaseManager::incrementValue(std::string const& table, std::string const& column,
                                     std::string const& condition, SqlValues const& values) {
    // NULL counts as 0 and becomes 1, while a row holding -1 is left alone. IS NOT is needed here:
    // with <> a NULL would compare as unknown and its row would be skipped.
    std::string sql = constructUpdateQuery(table, column + " = IFNULL(" + column + ", 0) + 1",
                                           _andCondition(condition, column + " IS NOT -1"));
    return queryDatabase(sql, values) && _changes() > 0;
}

bool DatabaseManager::updateEntryWithLargestValue(std::string const& table, std::string const& column,
                                                  int const& value, std::string const& condition,
                                                  SqlValues const& values) {
    SqlValues bound;
    bound.push_back(SqlValue(value));
    // Values are bound in the order of the placeholders: SET, then the condition, then the
    // comparison. For "ID = ?" with 7 and a value of 50 the list is 50, 7, 50.
    bound.insert(bound.end(), values.begin(), values.end());
    bound.push_back(SqlValue(value));
    std::string sql = constructUpdateQuery(table, column + " = ?",
                                           _andCondition(condition, "IFNULL(" + column + ", 0) < ?"));
    // False also when the stored value is already as large or no row matches. As NULL counts as 0,
    // a value of 0 or less does not replace it.
    return queryDatabase(sql, bound) && _changes() > 0;
}

bool DatabaseManager::updateEntryViaAddition(std::string const& table, std::string const& column,
                                             int const& amount, std::string const& condition,
                                             SqlValues const& values) {
    SqlValues bound;
    // The amount goes first, since SET comes before WHERE in the statement.
    bound.push_back(SqlValue(amount));
    bound.insert(bound.end(), values.begin(), values.end());
    std::string sql = constructUpdateQuery(table, column + " = IFNULL(" + column + ", 0) + ?", condition);
    return queryDatabase(sql, bound) && _changes() > 0;
}

int DatabaseManager::numResults(std::string const& columns, std::string const& table,
                                std::string const& condition, SqlValues const& values) {
    DatabaseIterator it(constructQuery(columns, table, condition, std::string()), values);
    int count = 0;
    while (it.next()) {
        ++count;
    }
    // -1 tells a failed read from an empty result; a partial count is not returned.
    return it.failed() ? -1 : count;
}

int DatabaseManager::sumColAsInt(std::string const& sql, SqlValues const& values) {
    DatabaseIterator it(sql, values);
    // Summed wide and held to the int range: a hand-edited file's huge values must not overflow.
    int64_t sum = 0;
    while (it.next()) {
        // A NULL cell adds 0. Two cells of 2147483647 add up to 4294967294, which the return below
        // limits to 2147483647.
        sum += it.getIntAtIndex(0);
    }
    return it.failed() ? -1 : int(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

int DatabaseManager::sumColAsInt(std::string const& columns, std::string const& table,
                                 std::string const& condition, SqlValues const& values) {
    return sumColAsInt(constructQuery(columns, table, condition, std::string()), values);
}

float DatabaseManager::sumColAsFloat(std::string const& columns, std::string const& table) {
    DatabaseIterator it(constructQuery(columns, table, std::string(), std::string()));
    float sum = 0.0f;
    while (it.next()) {
        sum += it.getFloatAtIndex(0);
    }
    return it.failed() ? -1.0f : sum;
}

void DatabaseManager::runSQL(std::string const& path, SharedPtr<Callback> completed,
                             SharedPtr<Callback> error) {
    // The path is the key of a run: a call for a script already in progress only adds its
    // callbacks and is answered when that run ends.
    bool running = mSqlScriptCallbacks.count(path) > 0 || mSqlScriptErrorCallbacks.count(path) > 0;
    if (running) {
        auto range = mSqlScriptCallbacks.equal_range(path);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == completed) {
                return; // the same run is in progress
            }
        }
    }
    mSqlScriptCallbacks.insert(std::make_pair(path, completed));
    mSqlScriptErrorCallbacks.insert(std::make_pair(path, error));
    if (running) {
        return;
    }
    PropertyList userData;
    // Sent along so that _scriptFileRead finds the callbacks under the path given here, even if
    // the answer names the file differently.
    userData.setValueForKey("sql_path", Property(path));
    unsigned answeredBefore = sScriptReadsAnswered;
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(&DatabaseManager::_scriptFileRead),
                                            userData, FileManager::PP_TryPlatformTags);
    // Only an answer that arrives before readFile returns counts; an unchanged counter leads to a
    // failed run, which still calls the completion callbacks.
    if (sScriptReadsAnswered == answeredBefore) {
        // No file handler answered at all; the run must still end.
        _runScriptText(path, path, nullptr, 0);
    }
}

void DatabaseManager::_scriptFileRead(void* data) {
    // Counted before anything else, so a read that failed also counts as answered and runSQL does
    // not end the run a second time.
    ++sScriptReadsAnswered;
    FileReadAnswer read(data, "DatabaseManager");
    std::string path = read.path();
    if (read.userData().keyExists("sql_path")) {
        path = read.userData()["sql_path"].asString();
    }
    if (!read.isRead()) {
        Logger::printf(kTag, 4, "SQL script not found: %s\n", path.c_str());
        _runScriptText(path, read.actualPath(), nullptr, 0);
        return;
    }
    _runScriptText(path, read.actualPath(), read.data(), read.length());
}

// Runs the statements of the script text one by one until its end or a stop; BEGIN,
// COMMIT and END are taken by the run's own transaction.
void DatabaseManager::_runScriptStatements(std::string const& path, char const* text, size_t length,
                                           ScriptRun& run, long& steps) {
    // The text may hold NUL bytes; SQLite stops at the first, and so do we.
    std::string script(text, strnlen(text, length));
    char const* p = script.c_str();
    char const* end = p + script.size();
    // A UTF-8 byte order mark would otherwise be read as part of the first statement.
    if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) {
        p += 3;
    }
    while (p < end && !run.stopped) {
        sqlite3_stmt* statement = nullptr;
        char const* tail = nullptr;
        // Each statement is compiled only after the one before it has run, because it may need a
        // table or column that was just created. The tail points to where the next one begins.
        int rc = sqlite3_prepare_v2(Database, p, static_cast<int>(end - p), &statement, &tail);
        if (rc != SQLITE_OK) {
            // After a syntax error the tail does not reliably mark the end of the statement, so
            // the end is searched for to let the script go on behind it.
            char const* stop = _endOfFailedStatement(p, end);
            std::string query = _trimmed(p, stop);
            std::string message = sqlite3_errmsg(Database);
            Logger::printf(kTag, 1, "got query: %s", query.c_str());
            sqlite3_finalize(statement);
            if (!_reportScriptError(path, rc, query, message, run)) {
                run.stopped = true;
            }
            Logger::printf(kTag, 1, "\n");
            p = stop;
            continue;
        }
        // Guarantees progress: with a tail that had not moved the loop would not end.
        if (!tail || tail <= p) {
            tail = end;
        }
        if (!statement) { // blanks or comments only
            p = tail;
            continue;
        }
        std::string query = _trimmed(p, tail);
        Logger::printf(kTag, 1, "got query: %s", query.c_str());
        std::string keyword = _firstKeyword(p, tail);
        // A COMMIT would end the savepoint and make the script impossible to undo. ROLLBACK is not
        // caught here; _endScriptTransaction notices its effect. The BEGIN of a trigger body is
        // not affected, since such a statement starts with CREATE.
        if (keyword == "BEGIN" || keyword == "COMMIT" || keyword == "END") {
            // The whole script already runs in one transaction.
            Logger::printf(kTag, 1, "\n transaction statement taken by the script's own transaction\n");
            sqlite3_finalize(statement);
            p = tail;
            continue;
        }
        Logger::printf(kTag, 1, "...executing...");
        steps = 0;
        int step = sqlite3_step(statement);
        while (step == SQLITE_ROW) {
            Logger::printf(kTag, 1, "ret[%d] ", step);
            step = sqlite3_step(statement);
        }
        bool failed = (step != SQLITE_DONE && step != SQLITE_OK);
        // Copied before the statement is finalized and before callbacks run, as either may change
        // the connection's last message.
        std::string message = failed ? sqlite3_errmsg(Database) : std::string();
        sqlite3_finalize(statement);
        if (failed && !_reportScriptError(path, step, query, message, run)) {
            run.stopped = true;
        }
        Logger::printf(kTag, 1, "\n");
        p = tail;
    }
}

// Keeps the script's work (releases the savepoint) or, after an error or a stop, takes it
// back; a script that ended the transaction itself counts as an error.
void DatabaseManager::_endScriptTransaction(std::string const& path, ScriptRun& run) {
    if (sqlite3_get_autocommit(Database)) {
        // The script ended the transaction itself (ROLLBACK): what it did
        // before that can no longer be taken back as one.
        Logger::printf(kTag, 4, "SQL script %s ended its own transaction\n", path.c_str());
        ++run.errorCount;
    } else if (run.errorCount > 0 || run.stopped) {
        std::string rollback =
            std::string("ROLLBACK TO ") + kScriptSavepoint + "; RELEASE " + kScriptSavepoint;
        _exec(rollback.c_str());
        Logger::printf(kTag, 4, "SQL script %s rolled back after %d error(s)\n", path.c_str(),
                       run.errorCount);
        // Reached when a callback handled the error but did not ask to continue. The work is gone,
        // so the completion must not see a count of 0.
        if (run.errorCount == 0) {
            run.errorCount = 1;
        }
    } else {
        std::string release = std::string("RELEASE ") + kScriptSavepoint;
        if (!_exec(release.c_str())) {
            std::string rollback =
                std::string("ROLLBACK TO ") + kScriptSavepoint + "; RELEASE " + kScriptSavepoint;
            _exec(rollback.c_str());
            // The failed release may have been the commit itself; a transaction still open would
            // hold its lock and take in later writes.
            if (!sqlite3_get_autocommit(Database)) {
                _exec("ROLLBACK");
            }
            run.errorCount = 1;
        }
    }
}

// Every completion callback registered for the script gets the run's result once.
void DatabaseManager::_answerScriptRun(std::string const& path, std::string const& resolvedPath,
                                       ScriptRun const& run) {
    RunSqlScriptCompletedCallbackParameters done;
    done.mPath = path;
    done.mResolvedPath = resolvedPath;
    done.mErrorCount = run.errorCount;
    std::vector<SharedPtr<Callback>> completions;
    auto range = mSqlScriptCallbacks.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) {
        completions.push_back(it->second);
    }
    // Removed before the callbacks run, so one that calls runSQL for the same path starts a new
    // run and does not join the finished one. The copied pointers keep the callbacks alive
    // meanwhile.
    mSqlScriptCallbacks.erase(path);
    mSqlScriptErrorCallbacks.erase(path);
    for (auto& callback : completions) {
        if (callback) {
            callback->invoke(&done);
        }
    }
}

void DatabaseManager::_runScriptText(std::string const& path, std::string const& resolvedPath,
                                     char const* text, size_t length) {
    ScriptRun run;
    bool transaction = false;
    if (!text) {
        // A script that cannot be read is a failed run, never an empty success.
        run.errorCount = 1;
    } else if (!Database) {
        Logger::printf(kTag, 4, "Database error: %s\n", "no open database for script");
        run.errorCount = 1;
    } else {
        std::string begin = std::string("SAVEPOINT ") + kScriptSavepoint;
        transaction = _exec(begin.c_str());
        if (!transaction) {
            run.errorCount = 1;
        }
    }

    // SQLite holds the address of this counter while the progress handler is set, so the handler
    // must be removed before this function returns.
    long steps = 0;
    if (transaction) {
        sqlite3_set_authorizer(Database, &_scriptAuthorizer, nullptr);
        sqlite3_progress_handler(Database, 1000, &_scriptProgress, &steps);
        _runScriptStatements(path, text, length, run, steps);

        // Both hooks belong to the connection and not to the script; left in place they would also
        // deny or interrupt ordinary statements.
        sqlite3_set_authorizer(Database, nullptr, nullptr);
        sqlite3_progress_handler(Database, 0, nullptr, nullptr);
        _endScriptTransaction(path, run);
    }

    // Reached on every path, failures included. Without it the callbacks would stay registered,
    // and later runSQL calls for this path would wait for a run that is over.
    _answerScriptRun(path, resolvedPath, run);
}

bool DatabaseManager::isReadableDatabase(std::string const& path) {
    DatabaseFileState state = DatabaseRecovery::checkFile(path, std::string()).state;
    return state == DFS_Sound || state == DFS_Incomplete;
}

bool DatabaseManager::queryIntFromFile(std::string const& path, std::string const& sql, SqlValues const& values,
                                       int& value) {
    sqlite3* handle = nullptr;
    bool found = false;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Uses a connection of its own, so the open database is not disturbed. The value is
        // written only when a row was read; a result without rows counts as not found, while a
        // NULL cell gives 0 and true.
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            _bindValues(statement, values) && sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int(statement, 0);
            found = true;
        } else {
            Logger::printf(kTag, 4, "could not read from %s: %s\n", path.c_str(), sqlite3_errmsg(handle));
        }
        // Comes before the close, since sqlite3_close refuses while a statement is still open.
        sqlite3_finalize(statement);
    } else {
        Logger::printf(kTag, 4, "could not open %s for reading\n", path.c_str());
    }
    sqlite3_close(handle);
    return found;
}

bool DatabaseManager::installDatabaseCopy(std::string const& source, std::string const& destination) {
    // The copy is made beside the destination and checked there, so a failed copy or a damaged
    // source leaves the existing file as it was. For "a.db" the copy is "a.db.incoming"; a
    // leftover from an earlier attempt is deleted first.
    std::string temporary = destination + ".incoming";
    FileHelper::deleteFile(temporary);
    if (!FileHelper::copyFile(source, temporary)) {
        Logger::printf(kTag, 4, "could not copy %s to %s\n", source.c_str(), temporary.c_str());
        FileHelper::deleteFile(temporary);
        return false;
    }
    if (!isReadableDatabase(temporary)) {
        Logger::printf(kTag, 4, "copy of %s is not a readable database; %s kept\n", source.c_str(),
                       destination.c_str());
        FileHelper::deleteFile(temporary);
        return false;
    }
    // The journal of an unfinished write to the file being replaced would be played
    // into the new one at its first open.
    FileHelper::deleteFile(destination + "-journal");
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        Logger::printf(kTag, 4, "could not move the new database into place at %s\n", destination.c_str());
        FileHelper::deleteFile(temporary);
        return false;
    }
    return true;
}

} // namespace Vostrel
