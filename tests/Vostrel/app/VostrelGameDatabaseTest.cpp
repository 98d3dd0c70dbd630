/*
 * Runs a player's database through version upgrades, template resets and reopening, using real
 * SQLite files in a scratch folder. The fixture writes a user file at version 3 with one progress
 * row, an empty template at version 5 and the two scripts between them. UpgradeGame supplies the
 * hooks that VostrelGame calls to read or set back a version, and records what was reported. The
 * game, its hooks and many of the checks share the one connection of DatabaseManager, so which
 * file is open at a given moment matters.
 */
#include "tests/Vostrel/core/DatabaseTestSupport.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"

#include <gtest/gtest.h>

using namespace Vostrel;

namespace {

// A game whose version hooks read and write the "DatabaseVersion" row of Settings.
class UpgradeGame : public VostrelGame {
public:
    // The user folder is given as "/", which VostrelGame turns into its own relative user data
    // folder, so the player's file ends up at kUser inside the scratch folder.
    UpgradeGame() {
        setDatabaseName("tobbs.db");
        setDatabasePaths("/", ".", "/Tumbel/Data/", ".");
    }
    void initialize() override {}
    void update(float) override {}
    void draw() override {}
    void onRelaunch() override {}
    void onActivated() override {}
    void loadingThreadFunction(GameScreen*, PropertyList&) override {}
    // Joins the event name and its "context" property into one string, so a test can compare a
    // single value such as "game_action:update_script".
    void sendAnalyticsEvent(char const* name, PropertyList properties) override {
        analytics.push_back(std::string(name) + ":" + properties["context"].asString());
    }
    void launchReferralStore() override {}
    void authenticatePlayerWithPlatform() override {}
    void showPlatformAchievementsView() override {}
    void sendAchievementToServer(PropertyList const&) override {}
    // Opens the given file on the shared connection and closes it again, so no database is open
    // after a successful read. The result is -1 both when the file can't be opened and when the
    // version row is missing.
    int getDatabaseVersion(int, std::string const& path) const override {
        if (!DatabaseManager::openDatabase(path)) {
            return -1;
        }
        DatabaseIterator it(DatabaseManager::kDatabaseKey, "Value", "Settings", "Name = ?",
                            SqlValues{"DatabaseVersion"});
        int version = it.next() ? it.getIntAtIndex(0) : -1;
        DatabaseManager::closeDatabase();
        return version;
    }
    void onDatabaseUpdatingComplete() override { ++completed; }
    // Receives the version to go back to and writes it through the shared connection, so the
    // player's database has to be open when this is called.
    void revertDatabaseVersion(int key, int version) override {
        reverted.push_back(version);
        DatabaseManager::updateEntry("Settings", "Value = ?", "Name = ?",
                                     SqlValues{version, "DatabaseVersion"});
        (void)key;
    }
    void showAds(int) override {}
    void hideAds(int) override {}
    void hideAds() override {}
    long getFreeMemory() override { return 0; }
    long getMemoryUsedByGame() override { return 0; }
    int getFPS() override { return 60; }

    // Performs a whole upgrade as a host would: ask for the number of steps, run them one by one,
    // then open the result for queries.
    void upgrade() {
        // The count is taken once, before the loop, because each successful step lowers it. Asked
        // again on each turn, an upgrade from 3 to 5 would stop after one step, with i at 1 and
        // one step left.
        int steps = getNumberOfDatabaseUpdateSteps(DatabaseManager::kDatabaseKey);
        for (int i = 0; i < steps; ++i) {
            updateDatabase(DatabaseManager::kDatabaseKey);
        }
        openUserDatabase();
    }

    int completed = 0;
    std::vector<int> reverted;
    std::vector<std::string> analytics;
};

// Returns plain SQL text ending in a semicolon, so a caller can append further statements to it.
std::string versionSql(int version) {
    return "CREATE TABLE Settings (Name TEXT, Value INTEGER);"
           "INSERT INTO Settings VALUES ('DatabaseVersion', " +
           std::to_string(version) + ");";
}

// These paths are relative to the working folder. The game reports its bundle path with "./" in
// front, which kBundle leaves out.
std::string const kUser = ".oskaapp_user_data/tobbs.db";
std::string const kBundle = "Tumbel/Data/tobbs.db";
std::string const kScripts = "Tumbel/Data/UpdateScripts/";

class VostrelGameDatabaseTest : public ::testing::Test {
protected:
    // The template's Progress table is empty while the player's holds 'cave' with 3 stars. That
    // row tells an upgraded file from one replaced by the template.
    void SetUp() override {
        DbTest::makeDatabase(kUser, versionSql(3) + "CREATE TABLE Progress (Level TEXT, Stars INTEGER);"
                                                    "INSERT INTO Progress VALUES ('cave', 3);");
        DbTest::makeDatabase(kBundle, versionSql(5) + "CREATE TABLE Progress (Level TEXT, Stars INTEGER);");
        // Each script raises the stored version itself as its last statement, so a script that
        // doesn't reach its end must not leave the new number behind.
        DbTest::writeFile(kScripts + "update_db_3_4.sql",
                          "ALTER TABLE Progress ADD COLUMN Gems INTEGER DEFAULT 0;\n"
                          "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n");
        DbTest::writeFile(kScripts + "update_db_4_5.sql",
                          "CREATE TABLE Extra (a);\n"
                          "UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';\n");
    }
    void TearDown() override { DatabaseManager::closeDatabase(); }

    // Reads the file by its path instead of through DatabaseManager, so the answer doesn't depend
    // on which database is open there.
    int userVersion() {
        return DbTest::readInt(kUser, "SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'");
    }

    // As a fixture member it is destroyed after TearDown, so the connection is closed before the
    // folder goes.
    DbTest::ScratchFolder mFolder;
};

} // namespace

TEST_F(VostrelGameDatabaseTest, PathsFollowTheGivenFolders) {
    UpgradeGame game;
    EXPECT_EQ(game.getUserDatabasePath(), kUser);
    EXPECT_EQ(game.getBundleDatabasePath(), "./" + kBundle);
    // The argument is the version to start from; the script name joins it with the next one, 3 and
    // 4.
    EXPECT_EQ(game.getUpdateScriptFilename(3), "./Tumbel/Data/UpdateScripts/update_db_3_4.sql");
}

TEST_F(VostrelGameDatabaseTest, UpgradesStepByStep) {
    UpgradeGame game;
    // The template is at 5 and the player at 3, which leaves two steps.
    EXPECT_EQ(game.getNumberOfDatabaseUpdateSteps(DatabaseManager::kDatabaseKey), 2);
    game.upgrade();
    EXPECT_EQ(userVersion(), 5);
    EXPECT_EQ(game.completed, 1);
    EXPECT_TRUE(game.reverted.empty());
    EXPECT_TRUE(DatabaseManager::isOpen());
    // The player's rows came through; both scripts ran.
    EXPECT_EQ(DatabaseManager::sumColAsInt("Stars", "Progress", "Level = ?", SqlValues{"cave"}), 3);
    // Gems comes from the first script and Extra from the second. The template has neither, so a
    // plain copy of it could not pass for an upgrade.
    EXPECT_EQ(DatabaseManager::numResults("Gems", "Progress", ""), 1);
    EXPECT_EQ(DatabaseManager::numResults("*", "Extra", ""), 0);
    EXPECT_EQ(game.getNumberOfDatabaseUpdateSteps(DatabaseManager::kDatabaseKey), 0);
}

TEST_F(VostrelGameDatabaseTest, AFailingStepRollsBackAndKeepsTheLastGoodVersion) {
    // The column exists already: the ALTER fails with code 1 and counts as done.
    DbTest::makeDatabase(kUser, "ALTER TABLE Progress ADD COLUMN Gems INTEGER DEFAULT 0;");
    // The first two statements succeed before the third fails on a missing table. The rollback
    // therefore has to undo both the new table and the version 5 already written.
    DbTest::writeFile(kScripts + "update_db_4_5.sql",
                      "CREATE TABLE Extra (a);\n"
                      "UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';\n"
                      "INSERT INTO Missing VALUES (1);\n");
    UpgradeGame game;
    game.upgrade();
    // The step from 3 to 4 stands although the next one failed, so a later start can go on from 4.
    EXPECT_EQ(userVersion(), 4);
    EXPECT_EQ(game.reverted, (std::vector<int>{4}));
    EXPECT_EQ(game.completed, 0);
    EXPECT_EQ(game.analytics, (std::vector<std::string>{"game_action:update_script"}));
    EXPECT_EQ(DbTest::readInt(kUser, "SELECT count(*) FROM sqlite_master WHERE name = 'Extra'"), 0);
    EXPECT_EQ(DbTest::readInt(kUser, "SELECT Stars FROM Progress"), 3);
}

TEST_F(VostrelGameDatabaseTest, ResetNeverLeavesThePlayerWithoutADatabase) {
    UpgradeGame game;
    // A broken template: the player's database stays, and is open again.
    DbTest::writeFile(kBundle, "not a database, only text long enough to look like a file");
    // The replacement has to be found unusable before the player's file is given up; the 3 stars
    // below show that the old file is still the one in use.
    game.resetUserDatabase(DatabaseManager::kDatabaseKey);
    EXPECT_TRUE(DbTest::exists(kUser));
    EXPECT_TRUE(DatabaseManager::isOpen());
    EXPECT_EQ(DatabaseManager::sumColAsInt("Stars", "Progress", ""), 3);

    // A good template replaces it; a missing user folder is made.
    DatabaseManager::closeDatabase();
    // Built under another name and renamed over the template, because kBundle now holds plain text
    // that SQLite can't open as a database.
    DbTest::makeDatabase("Tumbel/Data/fresh.db",
                         versionSql(5) + "CREATE TABLE Progress (Level TEXT, Stars INTEGER);");
    std::filesystem::rename("Tumbel/Data/fresh.db", kBundle);
    std::filesystem::remove_all(".oskaapp_user_data");
    game.resetUserDatabase(DatabaseManager::kDatabaseKey);
    EXPECT_TRUE(DatabaseManager::isOpen());
    EXPECT_EQ(userVersion(), 5);
    EXPECT_EQ(DatabaseManager::numResults("*", "Progress", ""), 0);
}

// A write that fails on a locked file is kept and tried again with a later write. This test makes
// sure such a write is dropped when the file is replaced, even though the path stays the same.
TEST_F(VostrelGameDatabaseTest, AReplacedFileTakesNoWriteKeptForTheOldOne) {
    ASSERT_TRUE(DatabaseManager::openDatabase(kUser));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(kUser.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so the update through DatabaseManager fails
    // while reading would still be possible.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(DatabaseManager::updateEntry("Progress", "Stars = ?", "Level = ?", SqlValues{1, "cave"}));
    ASSERT_EQ(DatabaseManager::pendingWriteCount(), 1u); // kept for the next write
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // As the progress reset does it: the template over the player's file, the same path again.
    DbTest::makeDatabase(kBundle, "INSERT INTO Progress VALUES ('cave', 0);");
    // The three possible star counts differ: 3 in the old file, 1 in the kept write and 0 in the
    // template. Reading 0 at the end rules out both others.
    ASSERT_TRUE(VostrelGame::replaceDatabaseFile(kBundle, kUser));
    ASSERT_TRUE(DatabaseManager::openDatabase(kUser));
    EXPECT_EQ(DatabaseManager::pendingWriteCount(), 0u);
    // A successful write is the moment at which a kept one would be replayed, so the star count is
    // read after it.
    EXPECT_TRUE(DatabaseManager::updateEntry("Settings", "Value = ?", "Name = ?", SqlValues{5, "DatabaseVersion"}));
    EXPECT_EQ(DbTest::readInt(kUser, "SELECT Stars FROM Progress WHERE Level = 'cave'"), 0);
}

TEST_F(VostrelGameDatabaseTest, UnreadableVersionsNeverCostProgress) {
    UpgradeGame game;
    // The version row is gone but the database is sound: it is kept as it is.
    DbTest::makeDatabase(kUser, "DELETE FROM Settings;");
    // An unreadable version still counts as one step, so that updateDatabase gets called and can
    // decide what to do with the file.
    EXPECT_EQ(game.getNumberOfDatabaseUpdateSteps(DatabaseManager::kDatabaseKey), 1);
    game.updateDatabase(DatabaseManager::kDatabaseKey);
    EXPECT_EQ(DbTest::readInt(kUser, "SELECT Stars FROM Progress"), 3);

    // A user file that is no database is replaced by the template; a missing one copied.
    DbTest::writeFile(kUser, "garbage garbage garbage garbage garbage garbage garbage garbage");
    game.updateDatabase(DatabaseManager::kDatabaseKey);
    EXPECT_EQ(userVersion(), 5);
    std::filesystem::remove(kUser);
    game.updateDatabase(DatabaseManager::kDatabaseKey);
    EXPECT_EQ(userVersion(), 5);
}

TEST_F(VostrelGameDatabaseTest, OpeningKeepsTheConnectionWhenTheNewOneFails) {
    // The Marker table exists in this database alone, so finding its row shows which file the
    // connection belongs to.
    DbTest::makeDatabase("other.db", "CREATE TABLE Marker (a); INSERT INTO Marker VALUES (1);");
    ASSERT_TRUE(DatabaseManager::openDatabase("other.db"));
    std::filesystem::remove(kUser);
    UpgradeGame game;
    EXPECT_FALSE(game.openUserDatabase());
    EXPECT_EQ(DatabaseManager::numResults("*", "Marker", ""), 1);
    // The user file was removed above, so this creates a new one holding just the Settings table
    // with one row.
    DbTest::makeDatabase(kUser, versionSql(3));
    EXPECT_TRUE(game.openUserDatabase());
    EXPECT_EQ(DatabaseManager::numResults("*", "Settings", ""), 1);
}
