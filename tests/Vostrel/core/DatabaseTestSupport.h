// Helpers for the database, text and installer tests: a scratch working folder,
// databases built from SQL, files written from strings and captured log lines.
#pragma once

#include "Vostrel/core/Logger.h"
#include "tests/support/ScratchFolder.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace DbTest {

// A fresh working folder while the object lives.
class ScratchFolder : public TestSupport::ScratchFolder {
public:
    ScratchFolder() : TestSupport::ScratchFolder("vostrel_db") {}
};

using TestSupport::writeFile;

inline std::string readFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool exists(std::string const& path) {
    return std::filesystem::exists(path);
}

// Creates (or extends) a database file by running sql on it.
inline void makeDatabase(std::string const& path, std::string const& sql) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// One integer read from a database file with its own connection (-1 without a row).
inline int readInt(std::string const& path, std::string const& sql) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            value = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// Collects the log lines of its lifetime.
class LogCapture {
public:
    LogCapture() {
        mPreviousSeverity = Vostrel::Logger::mMinimalSeverityToLog;
        Vostrel::Logger::mMinimalSeverityToLog = 2;
        Vostrel::Logger::setSink(
            [this](char const*, Vostrel::Logger::Severity severity, std::string const& text) {
                (void)severity;
                mLines.push_back(text);
            });
    }
    ~LogCapture() {
        Vostrel::Logger::setSink(Vostrel::Logger::Sink());
        Vostrel::Logger::mMinimalSeverityToLog = mPreviousSeverity;
    }
    bool contains(std::string const& part) const {
        for (auto const& line : mLines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> const& lines() const { return mLines; }

private:
    std::vector<std::string> mLines;
    Vostrel::Logger::Severity mPreviousSeverity;
};

} // namespace DbTest
