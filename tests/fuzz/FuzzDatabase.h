// A small player database for the fuzz targets that run SQL: the tables and a few rows of the
// game's own, made once and put back fresh before every input.
#pragma once

#include "Vostrel/core/DatabaseManager.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace FuzzSupport {

class FreshDatabase {
public:
    explicit FreshDatabase(std::string const& name) {
        mPath = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz_") + name + "_" +
                std::to_string(getpid()) + ".db";
        std::remove(mPath.c_str());
        sqlite3* db = nullptr;
        sqlite3_open(mPath.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Settings (Name TEXT NOT NULL, Value INTEGER NOT NULL DEFAULT 0);"
                     "INSERT INTO Settings VALUES ('DatabaseVersion', 1), ('MusicOn', 1);"
                     "CREATE TABLE LevelInfo (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Stars INTEGER NOT NULL "
                     "DEFAULT 0, Unlocked INTEGER NOT NULL DEFAULT 0);"
                     "INSERT INTO LevelInfo VALUES (1, 'LEVEL_ONE', 3, 1), (2, 'LEVEL_TWO', 0, 0);"
                     "CREATE TABLE HubInfo (ID INTEGER PRIMARY KEY, Storyline INTEGER NOT NULL DEFAULT 1000);"
                     "CREATE TABLE CollectibleInfo (ID INTEGER PRIMARY KEY, Unlocked INTEGER NOT NULL DEFAULT 0, "
                     "BaseName TEXT NOT NULL);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::ifstream in(mPath, std::ios::binary);
        mBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~FreshDatabase() { std::remove(mPath.c_str()); }

    // Puts the made database back and opens it as the program's database.
    bool open() {
        Vostrel::DatabaseManager::closeDatabase();
        Vostrel::DatabaseManager::dropPendingWrites();
        std::remove((mPath + "-journal").c_str());
        std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
        out << mBytes;
        out.close();
        return Vostrel::DatabaseManager::openDatabase(mPath);
    }

    // The game's reads still answer after whatever ran.
    static void readBack() {
        for (char const* sql : {"SELECT Name, Stars FROM LevelInfo", "SELECT Value FROM Settings"}) {
            sqlite3_stmt* statement = Vostrel::DatabaseManager::_prepareBound(sql, Vostrel::SqlValues());
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            }
            sqlite3_finalize(statement);
        }
    }

private:
    std::string mPath;
    std::string mBytes;
};

} // namespace FuzzSupport
