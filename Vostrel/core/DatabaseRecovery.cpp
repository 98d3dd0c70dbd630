#include "Vostrel/core/DatabaseRecovery.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace Vostrel {

double DatabaseRecovery::mBusyRetrySeconds = 3.0;

namespace {

char const* const kTag = "Database";
// The most row ids a salvage that adds rows asks for one by one in a table it could not
// read whole (the game's tables hold a few hundred rows).
int64_t const kMostRowsLookedFor = 100000;
// Files that belong to a database while a write is unfinished.
char const* const kSidecars[] = {"-journal", "-wal", "-shm"};

// A name from a schema as an SQL identifier: in double quotes, inner quotes doubled.
std::string _quoted(std::string const& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

bool _sameName(std::string const& a, std::string const& b) {
    return StringHelper::toLower(a) == StringHelper::toLower(b);
}

// A connection of its own to a file; null (closed) when it cannot be opened.
sqlite3* _connect(std::string const& path, int flags) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, DatabaseManager::kBusyTimeoutMs);
    return handle;
}

bool _waitsForLock(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Runs a statement to its end on handle, handing each row to the visitor; SQLite's
// result (SQLITE_DONE when every row was read).
template <class Visit>
int _eachRow(sqlite3* handle, std::string const& sql, std::vector<std::string> const& texts, Visit visit) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return rc;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        sqlite3_bind_text(statement, static_cast<int>(i) + 1, texts[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        visit(statement);
    }
    sqlite3_finalize(statement);
    return rc;
}

// Retries what a lock held elsewhere stopped until the deadline.
template <class Attempt>
int _retrying(std::chrono::steady_clock::time_point deadline, Attempt attempt) {
    int rc = attempt();
    while (_waitsForLock(rc) && std::chrono::steady_clock::now() < deadline) {
        rc = attempt();
    }
    return rc;
}

std::string _text(sqlite3_stmt* statement, int column) {
    unsigned char const* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<char const*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// A column value as a bound value. The game stores no blobs; one would be carried as
// its bytes in a text value.
SqlValue _value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return SqlValue();
    default:
        return SqlValue(_text(statement, column));
    }
}

struct ColumnInfo {
    std::string name;
    std::string type;
    bool notNull = false;
    bool hasDefault = false;
    std::string defaultValue; // SQL text of the default
};

// The tables of a database (not SQLite's own), each with its CREATE statement.
int _tables(sqlite3* handle, std::vector<std::pair<std::string, std::string>>& tables) {
    tables.clear();
    return _eachRow(handle,
                    "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                    "ORDER BY rowid",
                    {}, [&](sqlite3_stmt* row) { tables.emplace_back(_text(row, 0), _text(row, 1)); });
}

int _columns(sqlite3* handle, std::string const& table, std::vector<ColumnInfo>& columns) {
    columns.clear();
    return _eachRow(handle, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)", {table},
                    [&](sqlite3_stmt* row) {
                        ColumnInfo info;
                        info.name = _text(row, 0);
                        info.type = _text(row, 1);
                        info.notNull = sqlite3_column_int(row, 2) != 0;
                        info.hasDefault = sqlite3_column_type(row, 3) != SQLITE_NULL;
                        info.defaultValue = _text(row, 3);
                        columns.push_back(info);
                    });
}

bool _hasColumn(std::vector<ColumnInfo> const& columns, std::string const& name) {
    for (ColumnInfo const& column : columns) {
        if (_sameName(column.name, name)) {
            return true;
        }
    }
    return false;
}

// The name that reads a table's row id: "rowid", unless a column of that name hides it
// (a table may have a column "RowID" of its own).
std::string _rowidName(std::vector<ColumnInfo> const& columns) {
    for (char const* name : {"rowid", "_rowid_", "oid"}) {
        if (!_hasColumn(columns, name)) {
            return name;
        }
    }
    return "rowid";
}

// The first line of SQLite's quick check: "ok" for a sound file.
int _quickCheck(sqlite3* handle, std::string& first) {
    first.clear();
    return _eachRow(handle, "PRAGMA quick_check", {}, [&](sqlite3_stmt* row) {
        if (first.empty()) {
            first = _text(row, 0);
        }
    });
}

// Compares the template's tables and columns with the file's.
void _compareWithTemplate(sqlite3* handle, std::string const& templatePath, DatabaseFileCheck& check) {
    sqlite3* model = _connect(templatePath, SQLITE_OPEN_READONLY);
    std::vector<std::pair<std::string, std::string>> wanted;
    if (!model || _tables(model, wanted) != SQLITE_DONE || wanted.empty()) {
        Logger::printf(kTag, 4, "Database error: the template %s cannot be read; %s not compared with it\n",
                       templatePath.c_str(), sqlite3_db_filename(handle, "main"));
        sqlite3_close(model);
        return;
    }
    std::vector<std::pair<std::string, std::string>> present;
    _tables(handle, present);
    for (auto const& table : wanted) {
        bool found = false;
        for (auto const& have : present) {
            found = found || _sameName(have.first, table.first);
        }
        if (!found) {
            check.missingTables.push_back(table.first);
            continue;
        }
        std::vector<ColumnInfo> modelColumns;
        std::vector<ColumnInfo> columns;
        _columns(model, table.first, modelColumns);
        _columns(handle, table.first, columns);
        for (ColumnInfo const& column : modelColumns) {
            if (!_hasColumn(columns, column.name)) {
                check.missingColumns.emplace_back(table.first, column.name);
            }
        }
    }
    sqlite3_close(model);
}

DatabaseFileCheck _checkOpen(sqlite3* handle, std::string const& templatePath, DatabaseFileCheck check) {
    auto const deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(DatabaseRecovery::mBusyRetrySeconds * 1000.0));
    std::vector<std::pair<std::string, std::string>> tables;
    int rc = _retrying(deadline, [&]() { return _tables(handle, tables); });
    std::string problem;
    if (rc == SQLITE_DONE) {
        rc = _retrying(deadline, [&]() { return _quickCheck(handle, problem); });
    }
    if (rc == SQLITE_DONE && problem != "ok") {
        check.state = DFS_Damaged;
        check.detail = problem;
        return check;
    }
    if (rc == SQLITE_DONE) {
        // A write lock must be to be had too: another program in the middle of a write
        // holds one, and the session would then write nothing.
        check.readOnlyFile = check.readOnlyFile || sqlite3_db_readonly(handle, "main") == 1;
        if (!check.readOnlyFile) {
            rc = _retrying(deadline, [&]() {
                int begin = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                if (begin == SQLITE_OK) {
                    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
                    return SQLITE_DONE;
                }
                return begin;
            });
            if ((rc & 0xff) == SQLITE_READONLY) {
                check.readOnlyFile = true;
                rc = SQLITE_DONE;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        check.detail = sqlite3_errmsg(handle);
        switch (rc & 0xff) {
        case SQLITE_NOTADB:
            check.state = DFS_NotADatabase;
            break;
        case SQLITE_CORRUPT:
        case SQLITE_RANGE:
        case SQLITE_FORMAT:
            check.state = DFS_Damaged;
            break;
        default:
            // Locked, or not to be read now (a rollback that cannot be written, an I/O
            // error, no permission): nothing says the file is bad.
            check.state = DFS_Busy;
            break;
        }
        return check;
    }
    if (!templatePath.empty()) {
        _compareWithTemplate(handle, templatePath, check);
    }
    check.state = check.missingTables.empty() && check.missingColumns.empty() ? DFS_Sound : DFS_Incomplete;
    return check;
}

// SQL text of the row values of a table for reading: "rowid, "a", "b"".
std::string _selectList(std::string const& rowid, std::vector<std::string> const& names) {
    std::string list = rowid;
    for (std::string const& name : names) {
        list += ", " + _quoted(name);
    }
    return list;
}

// Runs the one-row select (its row id bound) for each id not yet done, handing each row
// found to the visitor.
template <class Visit>
void _eachRowById(sqlite3* handle, std::string const& sql, std::vector<int64_t> const& ids,
                  std::set<int64_t> const& done, Visit visit) {
    sqlite3_stmt* one = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &one, nullptr) == SQLITE_OK) {
        for (int64_t id : ids) {
            if (done.count(id)) {
                continue;
            }
            sqlite3_reset(one);
            sqlite3_bind_int64(one, 1, static_cast<sqlite3_int64>(id));
            if (sqlite3_step(one) == SQLITE_ROW) {
                visit(one);
            }
        }
    }
    sqlite3_finalize(one);
}

} // namespace

char const* DatabaseRecovery::stateName(DatabaseFileState state) {
    switch (state) {
    case DFS_Missing:
        return "missing";
    case DFS_Empty:
        return "empty";
    case DFS_Busy:
        return "busy";
    case DFS_NotADatabase:
        return "not a database";
    case DFS_Damaged:
        return "damaged";
    case DFS_Incomplete:
        return "incomplete";
    case DFS_Sound:
        return "sound";
    }
    return "?";
}

DatabaseFileCheck DatabaseRecovery::checkFile(std::string const& path, std::string const& templatePath) {
    DatabaseFileCheck check;
    if (!FileHelper::regularFileExists(path)) {
        check.state = FileHelper::fileExists(path) ? DFS_NotADatabase : DFS_Missing;
        return check;
    }
    if (FileHelper::fileSize(path) == 0) {
        check.state = DFS_Empty;
        return check;
    }
    std::string folder = StringHelper::getPath(path);
    check.readOnlyFolder = ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
    check.readOnlyFile = ::access(path.c_str(), W_OK) != 0;
    // Read-write when it can be: a write that a killed process left half done is rolled
    // back at the first read, which a read-only connection cannot do.
    sqlite3* handle = _connect(path, check.readOnlyFile ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!handle) {
        check.state = DFS_Busy;
        check.detail = "cannot be opened";
        return check;
    }
    check = _checkOpen(handle, templatePath, check);
    sqlite3_close(handle);
    return check;
}

bool DatabaseRecovery::repairSchema(std::string const& templatePath, DatabaseFileCheck const& check) {
    if (!DatabaseManager::isOpen()) {
        return false;
    }
    sqlite3* model = _connect(templatePath, SQLITE_OPEN_READONLY);
    std::vector<std::pair<std::string, std::string>> tables;
    if (!model || _tables(model, tables) != SQLITE_DONE) {
        sqlite3_close(model);
        return false;
    }
    bool ok = true;
    DatabaseTransaction transaction;
    for (std::string const& table : check.missingTables) {
        auto declared = std::find_if(tables.begin(), tables.end(),
                                     [&](std::pair<std::string, std::string> const& t) { return t.first == table; });
        std::vector<ColumnInfo> columns;
        if (declared == tables.end() || _columns(model, table, columns) != SQLITE_DONE ||
            !DatabaseManager::queryDatabase(declared->second)) {
            ok = false;
            break;
        }
        std::vector<std::string> names;
        for (ColumnInfo const& column : columns) {
            names.push_back(column.name);
        }
        std::string list;
        for (std::string const& name : names) {
            list += (list.empty() ? "" : ", ") + _quoted(name);
        }
        int rc = _eachRow(model, "SELECT " + list + " FROM " + _quoted(table) + " ORDER BY " + _rowidName(columns), {},
                          [&](sqlite3_stmt* row) {
                              SqlValues values;
                              for (size_t i = 0; i < names.size(); ++i) {
                                  values.push_back(_value(row, static_cast<int>(i)));
                              }
                              ok = DatabaseManager::insertEntry(_quoted(table), list, values) && ok;
                          });
        ok = ok && rc == SQLITE_DONE;
    }
    for (auto const& missing : check.missingColumns) {
        if (!ok) {
            break;
        }
        std::vector<ColumnInfo> columns;
        _columns(model, missing.first, columns);
        auto column = std::find_if(columns.begin(), columns.end(),
                                   [&](ColumnInfo const& c) { return c.name == missing.second; });
        if (column == columns.end()) {
            ok = false;
            break;
        }
        std::string declaration = _quoted(column->name) + " " + column->type;
        if (column->notNull) {
            declaration += " NOT NULL";
        }
        if (column->hasDefault) {
            declaration += " DEFAULT " + column->defaultValue;
        }
        if (!DatabaseManager::queryDatabase("ALTER TABLE " + _quoted(missing.first) + " ADD COLUMN " + declaration)) {
            ok = false;
            break;
        }
        std::string const assignment = _quoted(column->name) + " = ?";
        std::string const rowid = _rowidName(columns);
        int rc = _eachRow(model, "SELECT " + rowid + ", " + _quoted(column->name) + " FROM " + _quoted(missing.first),
                          {}, [&](sqlite3_stmt* row) {
                              ok = DatabaseManager::updateEntry(_quoted(missing.first), assignment, rowid + " = ?",
                                                                SqlValues{_value(row, 1), _value(row, 0)}) &&
                                   ok;
                          });
        ok = ok && rc == SQLITE_DONE;
    }
    sqlite3_close(model);
    if (!ok) {
        transaction.rollback();
        return false;
    }
    if (!transaction.commit()) {
        DatabaseManager::dropPendingWrites();
        return false;
    }
    return true;
}

int DatabaseSalvage::keptRows() const {
    int sum = 0;
    for (Table const& table : tables) {
        sum += table.kept;
    }
    return sum;
}

std::string DatabaseSalvage::describe() const {
    std::string text;
    for (Table const& table : tables) {
        if (!text.empty()) {
            text += ", ";
        }
        text += table.name + " " + std::to_string(table.kept) + " of " + std::to_string(table.rows);
        if (!table.readable) {
            text += " (unreadable)";
        }
    }
    return text;
}

DatabaseSalvage DatabaseRecovery::salvageRows(std::string const& oldPath, SalvageMode mode) {
    bool const addRows = mode != SM_Update;
    bool const updateRows = mode != SM_AddMissing;
    DatabaseSalvage salvage;
    if (!DatabaseManager::isOpen()) {
        return salvage;
    }
    // Read-write, so that the journal of a write a kill left half done is rolled back
    // first: the file is the copy kept aside, no one else's.
    sqlite3* old = _connect(oldPath, SQLITE_OPEN_READWRITE);
    if (old) {
        // A file cut short is refused whole unless the schema may be "written": the pages
        // still there are then read (nothing is written through this connection).
        sqlite3_exec(old, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    }
    std::vector<std::pair<std::string, std::string>> tables;
    _tables(DatabaseManager::Database, tables);
    DatabaseTransaction transaction;
    for (auto const& entry : tables) {
        DatabaseSalvage::Table result;
        result.name = entry.first;
        std::string const table = _quoted(entry.first);
        std::vector<ColumnInfo> wanted;
        std::vector<ColumnInfo> have;
        _columns(DatabaseManager::Database, entry.first, wanted);
        int rc = old ? _columns(old, entry.first, have) : SQLITE_CANTOPEN;
        std::string const rowid = _rowidName(wanted);
        std::string const oldRowid = _rowidName(have);
        std::vector<int64_t> rowids;
        {
            DatabaseIterator it("SELECT " + rowid + " FROM " + table + " ORDER BY " + rowid);
            while (it.next()) {
                rowids.push_back(it.getLongAtIndex(0));
            }
        }
        result.rows = static_cast<int>(rowids.size());
        std::vector<std::string> names;
        for (ColumnInfo const& column : wanted) {
            if (_hasColumn(have, column.name)) {
                names.push_back(column.name);
            }
        }
        result.readable = rc == SQLITE_DONE && !names.empty();
        if (!result.readable) {
            salvage.tables.push_back(result);
            continue;
        }
        std::string assignments;
        std::string columns = rowid;
        std::string marks = "?";
        for (std::string const& name : names) {
            assignments += (assignments.empty() ? "" : ", ") + _quoted(name) + " = ?";
            columns += ", " + _quoted(name);
            marks += ", ?";
        }
        std::set<int64_t> const known(rowids.begin(), rowids.end());
        std::set<int64_t> done;
        auto keep = [&](sqlite3_stmt* row) {
            int64_t const id = sqlite3_column_int64(row, 0);
            bool const has = known.count(id) > 0;
            // Only rows the receiving table has, unless rows are added: the game adds no
            // rows of its own, and a damaged page can make up row ids.
            if ((has ? !updateRows : !addRows) || done.count(id)) {
                return;
            }
            SqlValues values;
            if (!has) {
                values.push_back(SqlValue(id));
            }
            for (size_t i = 0; i < names.size(); ++i) {
                values.push_back(_value(row, static_cast<int>(i) + 1));
            }
            bool stored = false;
            if (has) {
                values.push_back(SqlValue(id));
                stored = DatabaseManager::updateEntry(table, assignments, rowid + " = ?", values);
            } else {
                stored = DatabaseManager::queryDatabase(
                    "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
            }
            if (stored) {
                done.insert(id);
            }
        };
        std::string const select = "SELECT " + _selectList(oldRowid, names) + " FROM " + table;
        rc = _eachRow(old, select + " ORDER BY " + oldRowid, {}, keep);
        if (rc != SQLITE_DONE) {
            // A page of the table cannot be read: every row still missing is asked for
            // on its own, so that one bad page costs only its own rows. Rows being added
            // are looked for up to the old table's largest row id.
            if (addRows) {
                int64_t largest = 0;
                _eachRow(old, "SELECT max(" + oldRowid + ") FROM " + table, {},
                         [&](sqlite3_stmt* row) { largest = sqlite3_column_int64(row, 0); });
                for (int64_t id = 1; id <= std::min<int64_t>(largest, kMostRowsLookedFor); ++id) {
                    rowids.push_back(id);
                }
            }
            _eachRowById(old, select + " WHERE " + oldRowid + " = ?", rowids, done, keep);
        }
        result.kept = static_cast<int>(done.size());
        for (int64_t id : done) {
            result.rows += known.count(id) ? 0 : 1; // the rows added
        }
        salvage.tables.push_back(result);
    }
    sqlite3_close(old);
    if (!transaction.commit()) {
        DatabaseManager::dropPendingWrites();
        for (DatabaseSalvage::Table& table : salvage.tables) {
            table.kept = 0;
        }
    }
    return salvage;
}

bool DatabaseRecovery::createLike(std::string const& oldPath, std::string const& path) {
    if (FileHelper::fileExists(path)) {
        return false;
    }
    sqlite3* old = _connect(oldPath, SQLITE_OPEN_READWRITE);
    if (!old) {
        return false;
    }
    sqlite3_exec(old, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    // Tables first, then their indexes; only what the game's layout is made of (no
    // triggers or views: none of the game's files has any).
    std::vector<std::string> statements;
    int const rc = _eachRow(old,
                            "SELECT sql FROM sqlite_master WHERE type IN ('table', 'index') AND sql IS NOT NULL "
                            "AND name NOT LIKE 'sqlite%' ORDER BY type = 'index', rowid",
                            {}, [&](sqlite3_stmt* row) { statements.push_back(_text(row, 0)); });
    sqlite3_close(old);
    if (rc != SQLITE_DONE || statements.empty()) {
        Logger::printf(kTag, 5, "The layout of %s cannot be read\n", oldPath.c_str());
        return false;
    }
    sqlite3* made = _connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    bool ok = made && sqlite3_exec(made, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (std::string const& sql : statements) {
        if (!ok) {
            break;
        }
        // One statement each, and only a CREATE of a table or an index.
        sqlite3_stmt* statement = nullptr;
        char const* tail = nullptr;
        ok = sqlite3_prepare_v2(made, sql.c_str(), -1, &statement, &tail) == SQLITE_OK && statement &&
             (!tail || *tail == '\0');
        std::string const head = StringHelper::toLower(sql.substr(0, 20));
        ok = ok && (head.rfind("create table", 0) == 0 || head.rfind("create index", 0) == 0 ||
                    head.rfind("create unique index", 0) == 0);
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        if (!ok) {
            Logger::printf(kTag, 5, "The layout of %s cannot be made again: %s\n", oldPath.c_str(), sql.c_str());
        }
    }
    ok = ok && sqlite3_exec(made, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(made);
    if (!ok) {
        std::remove(path.c_str());
        for (char const* sidecar : kSidecars) {
            std::remove((path + sidecar).c_str());
        }
    }
    return ok;
}

std::string DatabaseRecovery::keepAside(std::string const& path) {
    // A copy cut short by an earlier start that was killed left its temporary file
    // ("<path>.unreadable[.n].tmp.<pid>.<n>"): only such a copy makes these names.
    std::error_code failed;
    std::filesystem::path const file(path);
    std::string const prefix = file.filename().string() + ".unreadable";
    for (auto const& entry :
         std::filesystem::directory_iterator(file.has_parent_path() ? file.parent_path() : ".", failed)) {
        std::string const name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && name.find(".tmp.", prefix.size()) != std::string::npos) {
            std::filesystem::remove(entry.path(), failed);
        }
    }
    std::string aside = path + ".unreadable";
    for (int n = 2; FileHelper::fileExists(aside); ++n) {
        aside = path + ".unreadable." + std::to_string(n);
    }
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        // A folder (or anything else that is no file) holds no progress: it is moved out of
        // the way.
        return std::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
    }
    // A copy, not a move: the file stays where it is until what replaces it is complete, so a
    // start cut short (power lost, the program killed) finds it again and recovers it again.
    if (!FileHelper::copyFile(path, aside)) {
        std::remove(aside.c_str());
        return std::string();
    }
    for (char const* sidecar : kSidecars) {
        if (FileHelper::fileExists(path + sidecar)) {
            FileHelper::copyFile(path + sidecar, aside + sidecar);
        }
    }
    return aside;
}

void DatabaseRecovery::dropAside(std::string const& aside) {
    std::remove(aside.c_str());
    for (char const* sidecar : kSidecars) {
        std::remove((aside + sidecar).c_str());
    }
}

bool DatabaseRecovery::replaceWith(std::string const& made, std::string const& path) {
    // The journal of the file being replaced would be played into the new one at its first
    // open; the copy kept aside has it.
    for (char const* sidecar : kSidecars) {
        std::remove((path + sidecar).c_str());
    }
    return std::rename(made.c_str(), path.c_str()) == 0;
}

} // namespace Vostrel
