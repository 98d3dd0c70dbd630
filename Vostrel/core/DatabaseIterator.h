#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/DatabaseManager.h"

#include <cstdint>
#include <string>

struct sqlite3_stmt;

namespace Vostrel {

// One SELECT over the open database, stepped row by row. Conditions hold '?'
// placeholders for values, which come as SqlValues:
//   DatabaseIterator it(1000, "ID, PercentComplete", "Achievements", "ID = ?", SqlValues{id});
// The database key is accepted for the callers' sake and selects nothing.
class DatabaseIterator {
public:
    DatabaseIterator();
    explicit DatabaseIterator(std::string const& sql);
    DatabaseIterator(std::string const& sql, SqlValues const& values);
    DatabaseIterator(std::string const& columns, std::string const& table);
    DatabaseIterator(std::string const& columns, std::string const& table, std::string const& condition);
    DatabaseIterator(std::string const& columns, std::string const& table, std::string const& condition,
                     SqlValues const& values);
    DatabaseIterator(std::string const& columns, std::string const& table, std::string const& condition,
                     std::string const& ordering);
    DatabaseIterator(std::string const& columns, std::string const& table, std::string const& condition,
                     std::string const& ordering, SqlValues const& values);

    DatabaseIterator(int key, std::string const& sql);
    DatabaseIterator(int key, std::string const& sql, SqlValues const& values);
    DatabaseIterator(int key, std::string const& columns, std::string const& table);
    DatabaseIterator(int key, std::string const& columns, std::string const& table,
                     std::string const& condition);
    DatabaseIterator(int key, std::string const& columns, std::string const& table,
                     std::string const& condition, SqlValues const& values);
    DatabaseIterator(int key, std::string const& columns, std::string const& table,
                     std::string const& condition, std::string const& ordering);
    DatabaseIterator(int key, std::string const& columns, std::string const& table,
                     std::string const& condition, std::string const& ordering, SqlValues const& values);

    ~DatabaseIterator();

    DatabaseIterator(DatabaseIterator const&) = delete;
    DatabaseIterator& operator=(DatabaseIterator const&) = delete;

    // A statement text that comes from the data itself: held only when it is one statement
    // that reads and writes nothing (sqlite3_stmt_readonly); any other is refused with a
    // log line and reads as no row.
    sqlite3_stmt* queryReadOnly(std::string const& sql);
    // Replaces the statement held; null (and a log line) when it cannot be prepared.
    sqlite3_stmt* queryDatabase(std::string const& sql, SqlValues const& values = SqlValues());

    // Steps to the next row; false when no row is left, there is no statement or the
    // row cannot be read (then failed() tells it, and the statement and SQLite's message
    // are logged at error severity).
    bool next();
    // True when the statement could not be prepared or a step failed: what was read is
    // not the whole answer.
    bool failed() const { return mFailed; }
    // Rewinds to before the first row (bindings are kept).
    bool reset();
    bool hasStatement() const { return mStatement != nullptr; }

    // Column getters of the current row. Without a statement, before the first
    // row, after the last or for a column index out of range they answer:
    // -1, -1, -1.0, false, "", white, and true for isNullAtIndex.
    int getIntAtIndex(int index) const;
    int64_t getLongAtIndex(int index) const;
    float getFloatAtIndex(int index) const;
    bool getBoolAtIndex(int index) const;
    std::string getStringAtIndex(int index) const;
    Color getColorAtIndex(int index) const;
    bool isNullAtIndex(int index) const;

private:
    bool _valid(int index) const;

    sqlite3_stmt* mStatement;
    bool mOnRow;
    bool mFailed;
};

} // namespace Vostrel
