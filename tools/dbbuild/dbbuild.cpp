// dbbuild: runs an SQL script into a fresh SQLite database file.
//
//   dbbuild <script.sql> <out.db>
//
// The script runs statement by statement inside one transaction; the first failing
// statement stops the build with its line number, and no output file is left behind.
// The database is written next to the output under a temporary name and renamed into
// place only when complete, so an interrupted build never leaves a half-made file.
#include "tools/common/ToolFiles.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int lineOf(const std::string& text, const char* at) {
    int line = 1;
    for (const char* p = text.c_str(); p < at && *p; ++p) {
        if (*p == '\n') {
            ++line;
        }
    }
    return line;
}

bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "dbbuild: %s: %s\n", sql, error ? error : "unknown error");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Runs every statement of the script; reports the first failure as script:line.
bool runScript(sqlite3* db, const char* scriptPath, const std::string& script) {
    const char* next = script.c_str();
    while (*next) {
        const char* start = next;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, start, -1, &statement, &next) != SQLITE_OK) {
            // Point at the first non-blank character of the failing statement.
            while (*start && std::strchr(" \t\r\n", *start)) {
                ++start;
            }
            std::fprintf(stderr, "%s:%d: error: %s\n", scriptPath, lineOf(script, start), sqlite3_errmsg(db));
            return false;
        }
        if (!statement) {
            continue; // only blanks or comments were left
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            while (*start && std::strchr(" \t\r\n", *start)) {
                ++start;
            }
            std::fprintf(stderr, "%s:%d: error: %s\n", scriptPath, lineOf(script, start), sqlite3_errmsg(db));
            sqlite3_finalize(statement);
            return false;
        }
        sqlite3_finalize(statement);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dbbuild <script.sql> <out.db>\n");
        return 2;
    }
    const char* scriptPath = argv[1];
    const std::string outPath = argv[2];
    const std::string tmpPath = outPath + ".tmp";

    std::string script;
    if (!ToolFiles::readFile(scriptPath, script)) {
        std::fprintf(stderr, "dbbuild: cannot read %s\n", scriptPath);
        return 1;
    }

    std::remove(tmpPath.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tmpPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "dbbuild: cannot create %s: %s\n", tmpPath.c_str(),
                     db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }

    bool ok = exec(db, "PRAGMA foreign_keys=ON") && exec(db, "BEGIN") && runScript(db, scriptPath, script) &&
              exec(db, "COMMIT");
    if (ok) {
        // A compact file without free pages; the game copies it as it stands.
        ok = exec(db, "VACUUM");
    }
    sqlite3_close(db);

    if (!ok) {
        std::remove(tmpPath.c_str());
        return 1;
    }
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::perror(("dbbuild: cannot rename to " + outPath).c_str());
        std::remove(tmpPath.c_str());
        return 1;
    }
    return 0;
}
