/*
 * Owns one prepared statement on the shared connection and reads its result row by row. The
 * constructors build or take a SELECT text and pass it to queryDatabase, which has DatabaseManager
 * prepare and bind it; next() then steps it, and the getters read the row it stands on. A row flag
 * and a failure flag record where the statement is, so that a getter called at the wrong time
 * answers a default instead of reaching SQLite, and so that an empty result can be told from a
 * broken one.
 */
#include "Vostrel/core/DatabaseIterator.h"

#include "Vostrel/core/Logger.h"

#include <sqlite3.h>

namespace Vostrel {

namespace {
std::string const kEmpty;
}

DatabaseIterator::DatabaseIterator() : mStatement(nullptr), mOnRow(false), mFailed(false) {}

// Delegating to the default constructor first matters: queryDatabase finalizes mStatement, which
// must be null by then and not uninitialised.
DatabaseIterator::DatabaseIterator(std::string const& sql) : DatabaseIterator() {
    queryDatabase(sql);
}

DatabaseIterator::DatabaseIterator(std::string const& sql, SqlValues const& values) : DatabaseIterator() {
    queryDatabase(sql, values);
}

DatabaseIterator::DatabaseIterator(std::string const& columns, std::string const& table)
    : DatabaseIterator() {
    queryDatabase(DatabaseManager::constructQuery(columns, table, kEmpty, kEmpty));
}

DatabaseIterator::DatabaseIterator(std::string const& columns, std::string const& table,
                                   std::string const& condition)
    : DatabaseIterator() {
    queryDatabase(DatabaseManager::constructQuery(columns, table, condition, kEmpty));
}

DatabaseIterator::DatabaseIterator(std::string const& columns, std::string const& table,
                                   std::string const& condition, SqlValues const& values)
    : DatabaseIterator() {
    queryDatabase(DatabaseManager::constructQuery(columns, table, condition, kEmpty), values);
}

DatabaseIterator::DatabaseIterator(std::string const& columns, std::string const& table,
                                   std::string const& condition, std::string const& ordering)
    : DatabaseIterator() {
    queryDatabase(DatabaseManager::constructQuery(columns, table, condition, ordering));
}

DatabaseIterator::DatabaseIterator(std::string const& columns, std::string const& table,
                                   std::string const& condition, std::string const& ordering,
                                   SqlValues const& values)
    : DatabaseIterator() {
    queryDatabase(DatabaseManager::constructQuery(columns, table, condition, ordering), values);
}

DatabaseIterator::DatabaseIterator(int, std::string const& sql) : DatabaseIterator(sql) {}

DatabaseIterator::DatabaseIterator(int, std::string const& sql, SqlValues const& values)
    : DatabaseIterator(sql, values) {}

DatabaseIterator::DatabaseIterator(int, std::string const& columns, std::string const& table)
    : DatabaseIterator(columns, table) {}

DatabaseIterator::DatabaseIterator(int, std::string const& columns, std::string const& table,
                                   std::string const& condition)
    : DatabaseIterator(columns, table, condition) {}

DatabaseIterator::DatabaseIterator(int, std::string const& columns, std::string const& table,
                                   std::string const& condition, SqlValues const& values)
    : DatabaseIterator(columns, table, condition, values) {}

DatabaseIterator::DatabaseIterator(int, std::string const& columns, std::string const& table,
                                   std::string const& condition, std::string const& ordering)
    : DatabaseIterator(columns, table, condition, ordering) {}

DatabaseIterator::DatabaseIterator(int, std::string const& columns, std::string const& table,
                                   std::string const& condition, std::string const& ordering,
                                   SqlValues const& values)
    : DatabaseIterator(columns, table, condition, ordering, values) {}

DatabaseIterator::~DatabaseIterator() {
    // Finalizing null does nothing, so an iterator whose query failed needs no special case.
    sqlite3_finalize(mStatement);
}

sqlite3_stmt* DatabaseIterator::queryDatabase(std::string const& sql, SqlValues const& values) {
    // The old statement goes before the new one is prepared, so after a failure the iterator holds
    // nothing and does not fall back to the earlier query.
    sqlite3_finalize(mStatement);
    mOnRow = false;
    mStatement = DatabaseManager::_prepareBound(sql, values);
    mFailed = (mStatement == nullptr);
    return mStatement;
}

sqlite3_stmt* DatabaseIterator::queryReadOnly(std::string const& sql) {
    // SQLite can classify a statement only once it is compiled, so it is prepared first and judged
    // before any step. A refused one is finalized, which makes next() return false while failed()
    // returns true.
    if (queryDatabase(sql) && !sqlite3_stmt_readonly(mStatement)) {
        Logger::printf("Database", 4, "Database - a stored statement that writes was refused [%s]\n", sql.c_str());
        sqlite3_finalize(mStatement);
        mStatement = nullptr;
        mFailed = true;
    }
    return mStatement;
}

bool DatabaseIterator::next() {
    if (!mStatement) {
        return false;
    }
    int rc = sqlite3_step(mStatement);
    mOnRow = (rc == SQLITE_ROW);
    // The end of the data is no failure. The flag stays set until reset() or a new query, so it
    // can be checked after the loop.
    if (!mOnRow && rc != SQLITE_DONE) {
        mFailed = true;
        Logger::printf("Database", 4, "Database read error: %s [%s]\n", sqlite3_errmsg(sqlite3_db_handle(mStatement)),
                       DatabaseManager::_sqlOf(mStatement).c_str());
    }
    return mOnRow;
}

bool DatabaseIterator::reset() {
    mOnRow = false;
    mFailed = (mStatement == nullptr);
    if (!mStatement) {
        return false;
    }
    // sqlite3_reset repeats the error of the last step, so false here can mean that the earlier
    // read failed, not that the rewind did.
    return sqlite3_reset(mStatement) == SQLITE_OK;
}

bool DatabaseIterator::_valid(int index) const {
    // The SQLite column functions are undefined without a current row or beyond the last column,
    // so every getter asks here first.
    return mStatement && mOnRow && index >= 0 && index < sqlite3_column_count(mStatement);
}

int DatabaseIterator::getIntAtIndex(int index) const {
    // A stored NULL reads as 0 and a stored -1 looks like the default; isNullAtIndex and the
    // result of next() tell these cases apart.
    return _valid(index) ? sqlite3_column_int(mStatement, index) : -1;
}

int64_t DatabaseIterator::getLongAtIndex(int index) const {
    return _valid(index) ? static_cast<int64_t>(sqlite3_column_int64(mStatement, index)) : -1;
}

float DatabaseIterator::getFloatAtIndex(int index) const {
    return _valid(index) ? static_cast<float>(sqlite3_column_double(mStatement, index)) : -1.0f;
}

bool DatabaseIterator::getBoolAtIndex(int index) const {
    return _valid(index) ? sqlite3_column_int(mStatement, index) != 0 : false;
}

std::string DatabaseIterator::getStringAtIndex(int index) const {
    if (!_valid(index)) {
        return std::string();
    }
    // The text is fetched before its length because this call may convert the value to text, and
    // the length must be that of the converted form. Passing the length on keeps any zero bytes
    // inside the text.
    unsigned char const* text = sqlite3_column_text(mStatement, index);
    int length = sqlite3_column_bytes(mStatement, index);
    if (!text) {
        return std::string();
    }
    return std::string(reinterpret_cast<char const*>(text), static_cast<size_t>(length));
}

Color DatabaseIterator::getColorAtIndex(int index) const {
    if (!_valid(index)) {
        return Color::White;
    }
    // A NULL cell on a valid row arrives as an empty string and therefore parses to opaque black;
    // white is only for a column that cannot be read.
    return Color::parseColorFromString(getStringAtIndex(index));
}

bool DatabaseIterator::isNullAtIndex(int index) const {
    if (!_valid(index)) {
        return true;
    }
    // Ask this before another getter reads the same column: SQLite leaves the reported type
    // undefined after a conversion.
    return sqlite3_column_type(mStatement, index) == SQLITE_NULL;
}

} // namespace Vostrel
