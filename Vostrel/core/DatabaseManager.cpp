#include "Vostrel/core/DatabaseManager.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Vostrel {

namespace {

char const* const kTag = "Database";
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

unsigned sScriptReadsAnswered = 0;

struct ScriptRun {
    int errorCount = 0;
    bool stopped = false;
};

// Hands one failed statement to the error callbacks of the script; returns false
// when the script must stop.
bool _reportScriptError(std::string const& path, int code, std::string const& query,
                        std::string const& description, ScriptRun& run) {
    DatabaseManager::RunSqlScriptErrorCallbackParameters record;
    record.mCode = code;
    record.mQuery = query;
    record.mDescription = description;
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
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptCallbacks;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptErrorCallbacks;

namespace {

// Opens an existing file read-write (never creates one); null on failure, with
// the log line.
sqlite3* _open(std::string const& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        Logger::printf("KPX", 5, "Can't open database: %s %s\n", path.c_str(),
                       handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close(handle);
        return nullptr;
    }
    Logger::printf(kTag, 1, "opening database: %s\n", path.c_str());
    Logger::printf(kTag, 1, "SQLite Library version: %s  libversion no: %d\n", sqlite3_libversion(),
                   sqlite3_libversion_number());
    return handle;
}

} // namespace

bool DatabaseManager::openDatabase(std::string const& path) {
    // A connection still open is closed either way, never leaked.
    closeDatabase();
    Database = _open(path);
    return Database != nullptr;
}

bool DatabaseManager::switchDatabase(std::string const& path) {
    sqlite3* handle = _open(path);
    if (!handle) {
        return false;
    }
    closeDatabase();
    Database = handle;
    return true;
}

void DatabaseManager::closeDatabase() {
    if (Database) {
        sqlite3_close_v2(Database);
        Database = nullptr;
    }
}

std::string DatabaseManager::constructQuery(std::string const& columns, std::string const& table,
                                            std::string const& condition, std::string const& ordering) {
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
    for (size_t i = 0; i < valueCount; ++i) {
        sql += (i == 0) ? "?" : ",?";
    }
    sql += ")";
    return sql;
}

std::string DatabaseManager::constructDeleteQuery(std::string const& table, std::string const& condition) {
    std::string sql = "DELETE FROM " + table;
    if (!condition.empty()) {
        sql += " WHERE " + condition;
    }
    return sql;
}

bool DatabaseManager::_bindValues(sqlite3_stmt* statement, SqlValues const& values) {
    int expected = sqlite3_bind_parameter_count(statement);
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
            rc = sqlite3_bind_null(statement, i + 1);
            break;
        case SqlValue::SVT_Int:
            rc = sqlite3_bind_int64(statement, i + 1, static_cast<sqlite3_int64>(v.getInt()));
            break;
        case SqlValue::SVT_Float:
            rc = sqlite3_bind_double(statement, i + 1, v.getFloat());
            break;
        case SqlValue::SVT_Text:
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
    if (!Database) {
        Logger::printf(kTag, 4, "Database error: %s\n", "no open database");
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    char const* tail = nullptr;
    int rc = sqlite3_prepare_v2(Database, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, &tail);
    if (rc != SQLITE_OK || !statement) {
        Logger::printf(kTag, 4, "Database error: %s\n",
                       rc != SQLITE_OK ? sqlite3_errmsg(Database) : "empty statement");
        sqlite3_finalize(statement);
        return nullptr;
    }
    // Exactly one statement: a second one after ';' would run unseen.
    if (tail && *_skipBlanksAndComments(tail, sql.c_str() + sql.size()) != '\0') {
        Logger::printf(kTag, 4, "Database error: %s\n", "more than one statement");
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (!_bindValues(statement, values)) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

int DatabaseManager::_changes() {
    return Database ? sqlite3_changes(Database) : 0;
}

bool DatabaseManager::queryDatabase(std::string const& sql, SqlValues const& values) {
    sqlite3_stmt* statement = _prepareBound(sql, values);
    if (!statement) {
        return false;
    }
    int rc = sqlite3_step(statement);
    Logger::printf(kTag, 1, "result [%d]\n", rc);
    bool ok = (rc == SQLITE_DONE);
    if (ok) {
        Logger::printf(kTag, 1, "SUCCESS!\n");
    } else {
        Logger::printf(kTag, 4, "Database error: %s\n",
                       rc == SQLITE_ROW ? "statement returned rows" : sqlite3_errmsg(Database));
    }
    sqlite3_finalize(statement);
    return ok;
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
    return "(" + condition + ") AND " + extra;
}

} // namespace

bool DatabaseManager::incrementValue(std::string const& table, std::string const& column,
                                     std::string const& condition, SqlValues const& values) {
    std::string sql = constructUpdateQuery(table, column + " = IFNULL(" + column + ", 0) + 1",
                                           _andCondition(condition, column + " IS NOT -1"));
    return queryDatabase(sql, values) && _changes() > 0;
}

bool DatabaseManager::updateEntryWithLargestValue(std::string const& table, std::string const& column,
                                                  int const& value, std::string const& condition,
                                                  SqlValues const& values) {
    SqlValues bound;
    bound.push_back(SqlValue(value));
    bound.insert(bound.end(), values.begin(), values.end());
    bound.push_back(SqlValue(value));
    std::string sql = constructUpdateQuery(table, column + " = ?",
                                           _andCondition(condition, "IFNULL(" + column + ", 0) < ?"));
    return queryDatabase(sql, bound) && _changes() > 0;
}

bool DatabaseManager::updateEntryViaAddition(std::string const& table, std::string const& column,
                                             int const& amount, std::string const& condition,
                                             SqlValues const& values) {
    SqlValues bound;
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
    return count;
}

int DatabaseManager::sumColAsInt(std::string const& sql, SqlValues const& values) {
    DatabaseIterator it(sql, values);
    int sum = 0;
    while (it.next()) {
        sum += it.getIntAtIndex(0);
    }
    return sum;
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
    return sum;
}

void DatabaseManager::runSQL(std::string const& path, SharedPtr<Callback> completed,
                             SharedPtr<Callback> error) {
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
    userData.setValueForKey("sql_path", Property(path));
    unsigned answeredBefore = sScriptReadsAnswered;
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(&DatabaseManager::_scriptFileRead),
                                            userData, FileManager::PP_TryPlatformTags);
    if (sScriptReadsAnswered == answeredBefore) {
        // No file handler answered at all; the run must still end.
        _runScriptText(path, path, nullptr, 0);
    }
}

void DatabaseManager::_scriptFileRead(void* data) {
    ++sScriptReadsAnswered;
    auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    std::string path = params->mPath;
    if (params->mUserData && params->mUserData->keyExists("sql_path")) {
        path = (*params->mUserData)["sql_path"].asString();
    }
    if (params->mResult != FileManager::kResultRead || !params->mBuffer) {
        Logger::printf(kTag, 4, "SQL script not found: %s\n", path.c_str());
        delete[] params->mBuffer;
        params->mBuffer = nullptr;
        _runScriptText(path, params->mActualPath, nullptr, 0);
        return;
    }
    std::string text(params->mBuffer, params->mLength);
    delete[] params->mBuffer;
    params->mBuffer = nullptr;
    _runScriptText(path, params->mActualPath, text.c_str(), text.size());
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

    if (transaction) {
        // The text may hold NUL bytes; SQLite stops at the first, and so do we.
        std::string script(text, strnlen(text, length));
        char const* p = script.c_str();
        char const* end = p + script.size();
        if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
            static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) {
            p += 3;
        }
        while (p < end && !run.stopped) {
            sqlite3_stmt* statement = nullptr;
            char const* tail = nullptr;
            int rc = sqlite3_prepare_v2(Database, p, static_cast<int>(end - p), &statement, &tail);
            if (rc != SQLITE_OK) {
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
            if (keyword == "BEGIN" || keyword == "COMMIT" || keyword == "END") {
                // The whole script already runs in one transaction.
                Logger::printf(kTag, 1, "\n transaction statement taken by the script's own transaction\n");
                sqlite3_finalize(statement);
                p = tail;
                continue;
            }
            Logger::printf(kTag, 1, "...executing...");
            int step = sqlite3_step(statement);
            while (step == SQLITE_ROW) {
                Logger::printf(kTag, 1, "ret[%d] ", step);
                step = sqlite3_step(statement);
            }
            bool failed = (step != SQLITE_DONE && step != SQLITE_OK);
            std::string message = failed ? sqlite3_errmsg(Database) : std::string();
            sqlite3_finalize(statement);
            if (failed && !_reportScriptError(path, step, query, message, run)) {
                run.stopped = true;
            }
            Logger::printf(kTag, 1, "\n");
            p = tail;
        }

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
            if (run.errorCount == 0) {
                run.errorCount = 1;
            }
        } else {
            std::string release = std::string("RELEASE ") + kScriptSavepoint;
            if (!_exec(release.c_str())) {
                std::string rollback =
                    std::string("ROLLBACK TO ") + kScriptSavepoint + "; RELEASE " + kScriptSavepoint;
                _exec(rollback.c_str());
                if (!sqlite3_get_autocommit(Database)) {
                    _exec("ROLLBACK");
                }
                run.errorCount = 1;
            }
        }
    }

    RunSqlScriptCompletedCallbackParameters done;
    done.mPath = path;
    done.mResolvedPath = resolvedPath;
    done.mErrorCount = run.errorCount;
    std::vector<SharedPtr<Callback>> completions;
    auto range = mSqlScriptCallbacks.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) {
        completions.push_back(it->second);
    }
    mSqlScriptCallbacks.erase(path);
    mSqlScriptErrorCallbacks.erase(path);
    for (auto& callback : completions) {
        if (callback) {
            callback->invoke(&done);
        }
    }
}

bool DatabaseManager::isReadableDatabase(std::string const& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    bool ok = false;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr) ==
            SQLITE_OK) {
            ok = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return ok;
}

bool DatabaseManager::queryIntFromFile(std::string const& path, std::string const& sql, SqlValues const& values,
                                       int& value) {
    sqlite3* handle = nullptr;
    bool found = false;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            _bindValues(statement, values) && sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int(statement, 0);
            found = true;
        } else {
            Logger::printf(kTag, 4, "could not read from %s: %s\n", path.c_str(), sqlite3_errmsg(handle));
        }
        sqlite3_finalize(statement);
    } else {
        Logger::printf(kTag, 4, "could not open %s for reading\n", path.c_str());
    }
    sqlite3_close(handle);
    return found;
}

bool DatabaseManager::installDatabaseCopy(std::string const& source, std::string const& destination) {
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
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        Logger::printf(kTag, 4, "could not move the new database into place at %s\n", destination.c_str());
        FileHelper::deleteFile(temporary);
        return false;
    }
    return true;
}

} // namespace Vostrel
