// Start-up over a player database in each state a file can be found in: locked by
// another program, empty, with tables gone, with a damaged page, cut short, overwritten,
// read-only, or beside a damaged template. For each: what start-up does, what it logs,
// whether a progress write then lands, and that every piece of progress SQLite could
// still read before start-up is there afterwards.
//
// Each start-up runs in a child process: it has the program's own static state (the
// read-only session, kept writes) to itself, holds no lock of the test's, and, when the
// test runs as root, gives up root for the read-only cases so that file modes count.
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DatabaseRecovery.h"
#include "Vostrel/core/Logger.h"
#include "game/settings/TumbelGame.h"
#include "port/ContentFiles.h"
#include "port/FrameLoop.h"
#include "port/GameStartup.h"
#include "port/TumbelGame_OSKA.h"
#include "tests/port/ChildProcess.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/DatabaseDamage.h"
#include "tests/support/KillingVfs.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

using Vostrel::DatabaseManager;

namespace {

char const* const kUser = ".oskaapp_user_data/tobbs.db";
char const* const kTemplate = "Tumbel/Data/tobbs.db";
int const kExtraLevels = 300;

int exec(std::string const& path, std::string const& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// The template of the build with 300 more levels, so that the level table spans pages.
void makeTemplate() {
    std::filesystem::create_directories("Tumbel/Data");
    std::filesystem::copy_file(PortTest::builtContentDir() + "/Tumbel/Data/tobbs.db", kTemplate);
    std::string sql = "BEGIN;";
    for (int i = 0; i < kExtraLevels; ++i) {
        std::string const id = std::to_string(100 + i);
        sql += "INSERT INTO LevelInfo (ID, Name, Filename, PackName) VALUES (" + id + ", 'LEVEL_EXTRA_" + id +
               std::string(120, '_') + "', 'extra_" + id + "', 'LP_EXTRA');";
    }
    ASSERT_EQ(exec(kTemplate, sql + "COMMIT;"), SQLITE_OK);
}

// A player who has played: stars in every level, the music off, an achievement under way
// and a collectible found.
void makePlayerDatabase() {
    std::filesystem::create_directories(".oskaapp_user_data");
    std::filesystem::copy_file(kTemplate, kUser);
    ASSERT_EQ(exec(kUser, "UPDATE LevelInfo SET Stars = 1 + ID % 3, TimesFinished = 1;"
                          "UPDATE Settings SET Value = 0 WHERE Name = 'MusicOn';"
                          "UPDATE Achievements SET Progress = 5 WHERE Rowid = 1;"
                          "UPDATE CollectibleInfo SET Unlocked = 1 WHERE ID = 1;"),
              SQLITE_OK);
}

// Every piece of progress of the fixture that SQLite can read from the file, each asked
// for on its own so that one bad page hides only its own rows.
std::map<std::string, int> readableProgress(std::string const& path) {
    std::map<std::string, int> found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return found;
    }
    // Also the pages of a file cut short.
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    auto one = [&](std::string const& key, std::string const& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            found[key] = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    };
    for (int id = 1; id < 100 + kExtraLevels; ++id) {
        one("stars " + std::to_string(id), "SELECT Stars FROM LevelInfo WHERE ID = " + std::to_string(id));
    }
    one("music", "SELECT Value FROM Settings WHERE Name = 'MusicOn'");
    one("achievement", "SELECT Progress FROM Achievements WHERE Rowid = 1");
    one("collectible", "SELECT Unlocked FROM CollectibleInfo WHERE ID = 1");
    sqlite3_close(db);
    return found;
}

// What one start-up did, as the child reports it.
struct Outcome {
    std::vector<std::string> log;
    bool readOnlySession = false;
    bool writeLanded = false;
    bool logged(std::string const& part) const {
        for (std::string const& line : log) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// Start-up, then the game's database opened and one progress write, in a child process.
Outcome startUp(bool dropRoot) {
    PortTest::ChildResult const child = PortTest::runInChild(
        [](std::string& report) {
            Vostrel::Logger::setSink([&](char const*, Vostrel::Logger::Severity severity, std::string const& text) {
                if (severity >= Vostrel::Logger::kErrorSeverity) {
                    std::string line = text;
                    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
                    report += "log " + line + "\n";
                }
            });
            Vostrel::DatabaseRecovery::mBusyRetrySeconds = 0.5;
            updateDatabaseAt(kUser, Port::kTemplateDatabase);
            bool landed =
                DatabaseManager::openDatabase(kUser) &&
                DatabaseManager::updateEntry("LevelInfo", "TimesPlayed = ?", "ID = ?", Vostrel::SqlValues{7, 2});
            report += std::string("session ") + (DatabaseManager::isReadOnlySession() ? "read-only" : "read-write") +
                      "\n";
            report += std::string("write ") + (landed ? "landed" : "failed") + "\n";
            DatabaseManager::closeDatabase();
            Vostrel::Logger::setSink(nullptr);
        },
        dropRoot);
    EXPECT_TRUE(child.exited && child.status == 0) << "child status " << child.status << " signal " << child.signal;
    Outcome outcome;
    std::istringstream lines(child.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("log ", 0) == 0) {
            outcome.log.push_back(line.substr(4));
        } else if (line == "session read-only") {
            outcome.readOnlySession = true;
        } else if (line == "write landed") {
            outcome.writeLanded = true;
        }
    }
    return outcome;
}

enum class Lock { None, Exclusive, Reserved };

struct Case {
    char const* name;
    std::function<void()> damage;
    Lock lock;
    bool dropRoot;       // the case needs file modes to count
    char const* logs;    // what start-up says
    bool keptAside;      // the old file is kept beside the new one
    bool readOnly;       // the session runs read-only
    bool writeLands;     // a progress write after start-up lands
    size_t keptAtLeast;  // pieces of progress there afterwards (of 311)
};

void truncateTo(std::string const& path, double fraction) {
    std::string bytes = TestSupport::readBytes(path);
    TestSupport::writeBytes(path, bytes.substr(0, static_cast<size_t>(bytes.size() * fraction)));
}

std::string garbage(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

class DatabaseStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reachable by the unprivileged child of the read-only cases.
        chmod(mFolder.path().c_str(), 0755);
        makeTemplate();
    }
    TestSupport::ScratchFolder mFolder{"tumbel_dbstart"};
};

TEST_F(DatabaseStartupTest, NoKindOfDamageCostsProgressSQLiteCanStillRead) {
    size_t const all = static_cast<size_t>(8 + kExtraLevels + 3);
    Case const cases[] = {
        {"exclusive lock", [] {}, Lock::Exclusive, false, "is busy (database is locked): this session uses it read-only",
         false, true, false, all},
        {"reserved lock", [] {}, Lock::Reserved, false, "is busy (database is locked)", false, true, false, all},
        {"0 bytes", [] { TestSupport::writeBytes(kUser, ""); }, Lock::None, false, "was empty: made again", false,
         false, true, 0},
        {"tables dropped",
         [] {
             std::string sql;
             for (char const* table : {"Settings", "UserData", "LevelPackInfo", "LevelInfo", "Achievements", "LOWInfo",
                                       "TimebasedEventInfo", "HubInfo", "CollectibleInfo", "CollectionInfo",
                                       "ZelkChallengeInfo", "SnorleChallengeInfo", "VoiceInfo"}) {
                 sql += std::string("DROP TABLE ") + table + ";";
             }
             ASSERT_EQ(exec(kUser, sql), SQLITE_OK);
         },
         Lock::None, false, "lacked Settings, UserData", false, false, true, 0},
        {"one table dropped", [] { ASSERT_EQ(exec(kUser, "DROP TABLE Achievements"), SQLITE_OK); }, Lock::None, false,
         "lacked Achievements: added from the template", false, false, true, all - 1},
        {"one page corrupted",
         [] { ASSERT_GT(TestSupport::corruptPageHolding(kUser, "LEVEL_EXTRA_200"), 1u); },
         Lock::None, false, "was damaged", true, false, true, all - 40},
        {"truncated", [] { truncateTo(kUser, 0.6); }, Lock::None, false, "was damaged", true, false, true, 3},
        {"garbage", [] { TestSupport::writeBytes(kUser, garbage(64 * 1024)); }, Lock::None, false,
         "was not a database (file is not a database)", true, false, true, 0},
        {"read-only file", [] { chmod(kUser, 0444); chmod(".oskaapp_user_data", 0777); }, Lock::None, true,
         "cannot be written (read-only file): progress will not be saved", false, false, false, all},
        {"read-only folder", [] { chmod(kUser, 0666); chmod(".oskaapp_user_data", 0555); }, Lock::None, true,
         "cannot be written (read-only folder): progress will not be saved", false, false, false, all},
        {"template damaged", [] { TestSupport::writeBytes(kTemplate, garbage(8192)); }, Lock::None, false,
         "the template ./Tumbel/Data/tobbs.db cannot be read", false, false, true, all},
        {"template and player file damaged",
         [] {
             TestSupport::writeBytes(kTemplate, garbage(8192));
             ASSERT_GT(TestSupport::corruptPageHolding(kUser, "LEVEL_EXTRA_200"), 1u);
         },
         Lock::None, false, "cannot be read: the user database .oskaapp_user_data/tobbs.db (damaged) is left as it is",
         false, false, true, all - 40},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(".oskaapp_user_data");
        std::filesystem::remove(kTemplate);
        makeTemplate();
        makePlayerDatabase();
        c.damage();
        std::map<std::string, int> const before = readableProgress(kUser);
        std::string const bytesBefore = TestSupport::readBytes(kUser);

        sqlite3* other = nullptr;
        if (c.lock != Lock::None) {
            ASSERT_EQ(sqlite3_open(kUser, &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other,
                                   c.lock == Lock::Exclusive ? "BEGIN EXCLUSIVE"
                                                             : "BEGIN IMMEDIATE; UPDATE Settings SET Value = Value",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        Outcome const outcome = startUp(c.dropRoot);
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        chmod(".oskaapp_user_data", 0700);
        chmod(kUser, 0600);

        std::string log;
        for (std::string const& line : outcome.log) {
            log += line + "\n";
        }
        EXPECT_TRUE(outcome.logged(c.logs)) << log;
        EXPECT_EQ(TestSupport::readBytes(std::string(kUser) + ".unreadable").empty(), !c.keptAside) << log;
        EXPECT_EQ(outcome.readOnlySession, c.readOnly);
        EXPECT_EQ(outcome.writeLanded, c.writeLands) << log;
        if (!c.writeLands) {
            EXPECT_TRUE(outcome.logged("Database error")) << log;
        }
        if (c.readOnly || !c.writeLands) {
            EXPECT_EQ(TestSupport::readBytes(kUser), bytesBefore) << "the file was changed";
        }

        // Nothing SQLite could read is lost; the game has its tables and levels again.
        std::map<std::string, int> const after = readableProgress(kUser);
        for (auto const& piece : before) {
            auto found = after.find(piece.first);
            EXPECT_TRUE(found != after.end() && found->second == piece.second) << piece.first << " lost";
        }
        EXPECT_GE(before.size(), c.keptAtLeast);
        if (std::string(c.name) != "template and player file damaged") {
            EXPECT_TRUE(DatabaseManager::isReadableDatabase(kUser));
            EXPECT_EQ(after.count("stars 399") + after.count("stars 1"), 2u);
        }
    }
}

// One value of a query on the file at path, as text ("" when there is none).
std::string valueOf(std::string const& path, std::string const& sql) {
    std::string value;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0)) {
            value = reinterpret_cast<char const*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// A file another program held at start-up: the session reads it and keeps its writes; once
// the other program lets go, the next write opens it for writing and the kept ones land.
TEST_F(DatabaseStartupTest, ProgressKeptWhileAnotherProgramHeldTheFileLandsOnceItLetsGo) {
    makePlayerDatabase();
    PortTest::ChildResult const child = PortTest::runInChild([](std::string& out) {
        Vostrel::Logger::mMinimalSeverityToLog = 6;
        sqlite3* other = nullptr;
        sqlite3_open(kUser, &other);
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        Vostrel::DatabaseRecovery::mBusyRetrySeconds = 0.5;
        updateDatabaseAt(kUser, Port::kTemplateDatabase);
        DatabaseManager::openDatabase(kUser);
        bool const whileHeld =
            DatabaseManager::updateEntry("LevelInfo", "TimesPlayed = ?", "ID = ?", Vostrel::SqlValues{7, 2});
        out += std::string(whileHeld ? "landed" : "kept") + " " +
               std::to_string(DatabaseManager::pendingWriteCount());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        bool const after =
            DatabaseManager::updateEntry("LevelInfo", "TimesPlayed = ?", "ID = ?", Vostrel::SqlValues{9, 3});
        out += std::string(after ? " landed " : " kept ") +
               std::to_string(DatabaseManager::pendingWriteCount()) +
               (DatabaseManager::isReadOnlySession() ? " read-only" : " read-write");
        DatabaseManager::closeDatabase();
    });
    ASSERT_TRUE(child.exited && child.status == 0);
    EXPECT_EQ(child.out, "kept 1 landed 0 read-write");
    EXPECT_EQ(valueOf(kUser, "SELECT TimesPlayed FROM LevelInfo WHERE ID = 2"), "7");
    EXPECT_EQ(valueOf(kUser, "SELECT TimesPlayed FROM LevelInfo WHERE ID = 3"), "9");
}

// A folder where the player file goes holds no progress: it is moved out of the way whole and
// a player file made, which saves.
TEST_F(DatabaseStartupTest, AFolderWhereThePlayerFileGoesIsMovedAsideAndAFileMade) {
    std::filesystem::create_directories(std::string(kUser) + "/inside");
    Outcome const outcome = startUp(false);
    EXPECT_TRUE(outcome.logged("was not a database"));
    EXPECT_TRUE(outcome.writeLanded);
    EXPECT_FALSE(outcome.readOnlySession);
    EXPECT_TRUE(std::filesystem::is_directory(std::string(kUser) + ".unreadable/inside"));
    EXPECT_TRUE(DatabaseManager::isReadableDatabase(kUser));
}

// A session reading the shipped file (no player file could be opened) never opens it for
// writing, even when the player's file becomes free: the check belongs to that file alone.
TEST_F(DatabaseStartupTest, TheShippedFileASessionFallsBackToIsNeverWritten) {
    makePlayerDatabase();
    std::string const shipped = TestSupport::readBytes(kTemplate);
    PortTest::ChildResult const child = PortTest::runInChild([](std::string& out) {
        Vostrel::Logger::mMinimalSeverityToLog = 6;
        DatabaseManager::setReadOnlySession(true);
        DatabaseManager::setWritableAgainCheck(kUser, [] { return true; });
        DatabaseManager::openDatabase(Port::contentFile(Port::kTemplateDatabase));
        DatabaseManager::updateEntry("LevelInfo", "Stars = ?", "ID = ?", Vostrel::SqlValues{3, 1});
        DatabaseManager::updateEntry("LevelInfo", "Stars = ?", "ID = ?", Vostrel::SqlValues{3, 2});
        out = DatabaseManager::isReadOnlySession() ? "read-only" : "read-write";
        DatabaseManager::closeDatabase();
    });
    ASSERT_TRUE(child.exited && child.status == 0);
    EXPECT_EQ(child.out, "read-only");
    EXPECT_EQ(TestSupport::readBytes(kTemplate), shipped);
}

// The rebuild of a damaged file cut short (kill -9, a power cut) at any of its writes: the
// next start finds the player's file where it was and recovers it again, with nothing lost
// that SQLite could read.
TEST_F(DatabaseStartupTest, ARebuildCutShortAnywhereLeavesThePlayersFileToRecoverAgain) {
    using When = TestSupport::KillingVfs::When;
    makePlayerDatabase();
    ASSERT_GT(TestSupport::corruptPageHolding(kUser, "LEVEL_EXTRA_200"), 1u);
    std::map<std::string, int> const before = readableProgress(kUser);
    std::string const damaged = TestSupport::readBytes(kUser);
    auto recoverInChild = [](long at, When when) {
        return PortTest::runInChild([at, when](std::string& out) {
            Vostrel::Logger::mMinimalSeverityToLog = 6;
            TestSupport::KillingVfs::install(at, when);
            updateDatabaseAt(kUser, Port::kTemplateDatabase);
            out = std::to_string(TestSupport::KillingVfs::points());
        });
    };
    PortTest::ChildResult const whole = recoverInChild(0, When::Before);
    ASSERT_TRUE(whole.exited && whole.status == 0);
    long const points = std::stol(whole.out);
    ASSERT_GE(points, 6) << "the rebuild passes too few points";
    for (long at = 1; at <= points; at += std::max(1L, points / 8)) {
        for (When when : {When::Before, When::Torn}) {
            SCOPED_TRACE("killed at point " + std::to_string(at) + (when == When::Torn ? " torn" : ""));
            std::filesystem::remove_all(".oskaapp_user_data");
            std::filesystem::create_directories(".oskaapp_user_data");
            TestSupport::writeBytes(kUser, damaged);
            // What a start killed while copying the file aside leaves.
            TestSupport::writeBytes(std::string(kUser) + ".unreadable.tmp.4242.1", damaged.substr(0, 4096));
            EXPECT_EQ(recoverInChild(at, when).signal, SIGKILL);
            PortTest::ChildResult const restart = recoverInChild(0, When::Before);
            ASSERT_TRUE(restart.exited && restart.status == 0);
            std::map<std::string, int> const after = readableProgress(kUser);
            int lost = 0;
            for (auto const& piece : before) {
                auto found = after.find(piece.first);
                lost += found == after.end() || found->second != piece.second;
            }
            EXPECT_EQ(lost, 0) << "of " << before.size() << " pieces of progress";
            EXPECT_TRUE(DatabaseManager::isReadableDatabase(kUser));
            for (auto const& entry : std::filesystem::directory_iterator(".oskaapp_user_data")) {
                EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
            }
        }
    }
}

TEST_F(DatabaseStartupTest, ADamagedFileOfAnEarlierVersionKeepsItsProgressAndGainsTheTemplatesContent) {
    // A version 2 player, with progress, whose voice lines' page is damaged. Version 2
    // kept other levels under the row ids the template uses now.
    char const* fixtures = std::getenv("TUMBEL_FIXTURES");
    ASSERT_NE(nullptr, fixtures);
    std::string const version2 = TestSupport::readBytes(std::string(fixtures) + "/db/tobbs_v2.sql");
    ASSERT_FALSE(version2.empty());
    std::filesystem::create_directories(".oskaapp_user_data");
    sqlite3* made = nullptr;
    ASSERT_EQ(sqlite3_open(kUser, &made), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(made, version2.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(made);
    ASSERT_EQ(exec(kUser, "UPDATE LevelInfo SET Stars = 1, TimesFinished = 1 WHERE Name = 'LEVEL_GARDEN_03';"
                          "UPDATE LevelPackInfo SET Unlocked = 1 WHERE PackName = 'LP_GARDEN';"
                          "UPDATE VoiceInfo SET Animation = 'DAMAGED_PAGE_MARKER' WHERE ID = "
                          "(SELECT min(ID) FROM VoiceInfo);"),
              SQLITE_OK);
    ASSERT_NE(TestSupport::corruptPageHolding(kUser, "DAMAGED_PAGE_MARKER"), 0u);
    std::filesystem::create_directories("Tumbel/Data/UpdateScripts");
    std::filesystem::copy(PortTest::builtContentDir() + "/Tumbel/Data/UpdateScripts", "Tumbel/Data/UpdateScripts",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);

    PortTest::ChildResult const child = PortTest::runInChild([](std::string&) {
        Tumbel::TumbelGame_OSKA::installAsGameClass();
        tumbel = Tumbel::TumbelGame::getInstance();
        tumbel->setDatabasePaths("/", ".", "/Tumbel/Data/", ".");
        updateDatabaseAt(kUser, Port::kTemplateDatabase);
        upgradeUserDatabase(*tumbel);
    });
    ASSERT_TRUE(child.exited && child.status == 0) << "child status " << child.status;

    std::string const versionRow = "SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'";
    EXPECT_EQ(valueOf(kUser, versionRow), valueOf(kTemplate, versionRow));
    // The content is the template's, in its row ids, once each ...
    for (char const* sql : {"SELECT group_concat(ID || Name, ',') FROM (SELECT * FROM LevelInfo WHERE ID < 100 ORDER BY ID)",
                            "SELECT count(*) FROM LevelInfo",
                            "SELECT group_concat(ID || PackName, ',') FROM (SELECT * FROM LevelPackInfo ORDER BY ID)",
                            "SELECT count(*) FROM VoiceInfo"}) {
        EXPECT_EQ(valueOf(kUser, sql), valueOf(kTemplate, sql)) << sql;
    }
    // ... and the progress is the player's.
    EXPECT_EQ(valueOf(kUser, "SELECT Stars FROM LevelInfo WHERE Name = 'LEVEL_GARDEN_03'"), "1");
    EXPECT_EQ(valueOf(kUser, "SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'LP_GARDEN'"), "1");
}

} // namespace
