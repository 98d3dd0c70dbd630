// Looking at a database file before it is used, and bringing back what can be kept of
// one that is incomplete or damaged. The player's progress lives in that file: nothing
// here deletes it, a file that must make way is moved aside, and every row SQLite can
// still read is carried over.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Vostrel {

// What a look at a database file found.
enum DatabaseFileState {
    DFS_Missing,      // no file there
    DFS_Empty,        // a file of 0 bytes: nothing in it to keep
    DFS_Busy,         // another program held it locked past the retries (or it needs a rollback
                      // that cannot be written now): left alone, it may be fine later
    DFS_NotADatabase, // bytes that are no SQLite database: garbage, a broken header
    DFS_Damaged,      // a database whose pages fail SQLite's quick check or cannot be read
    DFS_Incomplete,   // sound, but tables or columns the template has are missing
    DFS_Sound,
};

struct DatabaseFileCheck {
    DatabaseFileState state = DFS_Missing;
    // SQLite's message, or the first problem found; empty for a sound file.
    std::string detail;
    std::vector<std::string> missingTables;
    // Table and column, for columns missing from tables that exist.
    std::vector<std::pair<std::string, std::string>> missingColumns;
    // The file, or its folder (where the journal of a write is made), cannot be written.
    bool readOnlyFile = false;
    bool readOnlyFolder = false;
};

// What a salvage carried over: per table of the receiving database, the rows kept
// and the rows it holds.
struct DatabaseSalvage {
    struct Table {
        std::string name;
        int kept = 0;
        int rows = 0;
        bool readable = false; // the old file had the table and it could be read at all
    };
    std::vector<Table> tables;
    int keptRows() const;
    // "LevelInfo 7 of 8, Settings 10 of 10, ..." for the log.
    std::string describe() const;
};

class DatabaseRecovery {
public:
    // How long a check keeps trying a file that another program holds locked.
    static double mBusyRetrySeconds;

    static char const* stateName(DatabaseFileState state);

    // Looks at the file at path: opens it (which rolls back a write that a killed
    // process left half done), waits out a lock for mBusyRetrySeconds, reads the
    // schema, runs SQLite's quick check, makes sure a write lock could be had, and,
    // when templatePath names a readable database, compares every table of the template
    // and its columns with the file's. Changes nothing else in the file.
    static DatabaseFileCheck checkFile(std::string const& path, std::string const& templatePath);

    // Adds what a check found missing to the open database (DatabaseManager): a missing
    // table is created as the template declares it and filled with the template's rows;
    // a missing column is added with the template's declaration and given the
    // template's values in the rows both have. One transaction: false, and nothing
    // changed, when any step fails.
    static bool repairSchema(std::string const& templatePath, DatabaseFileCheck const& check);

    // Which rows of the open database a salvage writes.
    enum SalvageMode {
        SM_Update,       // the rows it has
        SM_UpdateAndAdd, // those, and the rows it lacks (into a database made by createLike)
        SM_AddMissing,   // only the rows it lacks (what a damaged page took, from the template)
    };

    // Copies every row that can still be read from the file at oldPath into the rows of
    // the same tables and row ids in the open database (DatabaseManager), column by
    // column where both have the column, through the layer's bound statements. Table by
    // table, row by row: what cannot be read is skipped. One transaction.
    static DatabaseSalvage salvageRows(std::string const& oldPath, SalvageMode mode = SM_Update);

    // Makes a new, empty database at path with the tables and indexes the file at oldPath
    // declares (a damaged file of an earlier version is rebuilt in its own layout, so that
    // its rows keep their meaning and the version steps bring them forward). False, and
    // no file left at path, when that layout cannot be read or made.
    static bool createLike(std::string const& oldPath, std::string const& path);

    // Copies a file aside under a new name beside it ("<path>.unreadable", then
    // "<path>.unreadable.2", ...) together with the journal of an unfinished write; the
    // new path, or "" when the file could not be copied. The file itself stays; a folder
    // or anything else that is no file is moved there instead.
    static std::string keepAside(std::string const& path);
    // Removes a copy kept aside (and its journal) that is no longer needed.
    static void dropAside(std::string const& aside);
    // Puts the finished file `made` in the place of `path` in one rename, dropping the
    // journal left beside `path`; false when it could not be moved.
    static bool replaceWith(std::string const& made, std::string const& path);
};

} // namespace Vostrel
