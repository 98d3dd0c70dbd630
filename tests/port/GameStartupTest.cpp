// The game's start-up in a scratch copy of the built content folder: the first screen as
// the screen stack's loader chain makes it, and the user database on first and later
// starts.
#include "port/GameStartup.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/TransitionLoader.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Transition_Gadget.h"
#include "game/settings/GameSettings.h"
#include "port/FrameLoop.h"
#include "port/TumbelGame_OSKA.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using Tumbel::GameSettings;
using Vostrel::DatabaseManager;
using Vostrel::ScreenManager;

namespace {

// The start-up loading screen's id.
unsigned int const kScreenLoading = Tumbel::SCREEN_LOADING;
// Both paths are relative, so the working folder at the moment of a call decides which file is
// meant.
char const* const kUserDatabase = ".oskaapp_user_data/tobbs.db";
char const* const kTemplate = "Tumbel/Data/tobbs.db";

// A file that can't be opened gives an empty string, just as an empty file does. Equal results
// therefore say nothing about whether either file exists.
std::string readBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is named by its path, so the answer doesn't depend on which database is open. A missing
// row and a row with a value other than 42 both give false.
bool hasMarker(std::string const& path) {
    int value = 0;
    return DatabaseManager::queryIntFromFile(path, "SELECT Value FROM Settings WHERE Name = ?",
                                             Vostrel::SqlValues{"TestMarker"}, value) &&
           value == 42;
}

// The ASSERT lines return from this helper only, so the calling test goes on after a failure here.
// The database is closed at the end so that a later readBytes sees a file that nobody holds open.
void addMarker(std::string const& path) {
    ASSERT_TRUE(DatabaseManager::openDatabase(path));
    ASSERT_TRUE(
        DatabaseManager::insertEntry("Settings", "Name, Value", Vostrel::SqlValues{"TestMarker", 42}));
    DatabaseManager::closeDatabase();
}

class GameStartupTest : public TestSupport::GLTest {
protected:
    // The screens and the database manager's state are static and outlast a test, so each test has
    // to put them back. Screens go first, while the database is still open, and the read-only flag
    // is cleared because the test without a player file ends with it set.
    void TearDown() override {
        PortTest::clearScreens();
        DatabaseManager::closeDatabase();
        DatabaseManager::dropPendingWrites();
        DatabaseManager::setReadOnlySession(false);
    }
    // Built before the test body and destroyed after TearDown, so the database is closed while its
    // folder is still there.
    PortTest::ScratchContent content;
    // Outlives the screens, which write into it until TearDown pops them.
    std::vector<std::string> log;
};

TEST_F(GameStartupTest, StartUpEntersUpdatesAndDrawsTheLoadingScreenOnceAndMakesTheUserDatabase) {
    // initGame draws a frame itself, as the log below shows, so the extension functions are
    // fetched before it.
    Vostrel::GLExtensions::fetchOESFunctions();
    // Asked before the game's own screen factory, as a test's loader may be.
    PortTest::OneScreenLoader loadingScreens(
        kScreenLoading, [&]() { return new PortTest::StepRecordingScreen(kScreenLoading, log); });
    // Makes sure that the folder found at the end was made by initGame and did not come with the
    // content.
    ASSERT_FALSE(Vostrel::FileHelper::fileExists(".oskaapp_user_data"));

    initGame();

    // An ASSERT, because the next line dereferences the top screen.
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), kScreenLoading);
    EXPECT_EQ(loadingScreens.made, 1);
    // The whole log is compared, so a second update or draw within initGame would fail here as
    // well as a missing one.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "update 0", "draw"}));
    EXPECT_EQ(ScreenManager::getFlushMethod(), 1);
    EXPECT_EQ(ScreenManager::getLayerCount(), 2);
    // The game's transition factory follows the engine's.
    std::unique_ptr<Vostrel::Transition> gadget(Vostrel::TransitionLoader::createTransition(6));
    // The cast gives null both for no transition at all and for one of another class, so this one
    // check covers both.
    EXPECT_NE(dynamic_cast<Tumbel::Transition_Gadget*>(gadget.get()), nullptr);

    EXPECT_EQ(tumbel, Tumbel::TumbelGame::getInstance());
    EXPECT_FLOAT_EQ(GameSettings::weightRatio, 0.4f);
    EXPECT_FLOAT_EQ(GameSettings::frameTime, 0.016f);
    EXPECT_EQ(Vostrel::ScreenCoord::getScreenResolution(), Vostrel::Vector2(1280.0f, 720.0f));
    // One factor for each axis: 1280 / 4 = 320 and 720 / 1.5 = 480.
    EXPECT_EQ(Vostrel::ScreenCoord::getResConvertFactor(), Vostrel::Vector2(4.0f, 1.5f));
    EXPECT_EQ(GameSettings::ContentBasePath, ".");
    EXPECT_FALSE(Vostrel::TextManager::getLanguageMap(Vostrel::TextManager::mCurrentLanguage)->empty());

    // First start: the folder, only the owner's, and the template's copy, opened.
    EXPECT_EQ(tumbel->getUserDatabasePath(), kUserDatabase);
    struct stat status {};
    ASSERT_EQ(stat(".oskaapp_user_data", &status), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Equal bytes also show that a first start writes nothing of its own into the new copy.
    EXPECT_EQ(readBytes(kUserDatabase), readBytes(kTemplate));
    EXPECT_TRUE(DatabaseManager::isOpen());
}

// Where no player file can be made (here a plain file stands where the user folder goes), the
// game is still played, on the shipped file read-only: its menus find their rows.
TEST_F(GameStartupTest, WithoutAPlayerFileTheGameReadsTheShippedOneAndSavesNothing) {
    Vostrel::GLExtensions::fetchOESFunctions();
    PortTest::OneScreenLoader loadingScreens(
        kScreenLoading, [&]() { return new PortTest::StepRecordingScreen(kScreenLoading, log); });
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the game starts.
    std::ofstream(".oskaapp_user_data") << "not a folder";
    std::string const shipped = readBytes(kTemplate);

    initGame();

    ASSERT_TRUE(DatabaseManager::isOpen());
    EXPECT_TRUE(DatabaseManager::isReadOnlySession());
    EXPECT_GT(DatabaseManager::numResults("ID", "HubInfo", ""), 0);
    // The refused write has to be reported as false, and the byte comparison after it shows that
    // nothing reached the shipped file.
    EXPECT_FALSE(DatabaseManager::updateEntry("LevelInfo", "Stars = ?", "ID = ?", Vostrel::SqlValues{3, 1}));
    EXPECT_EQ(readBytes(kTemplate), shipped);
}

TEST_F(GameStartupTest, AUserDatabaseOfAnOlderVersionIsBroughtForwardBeforeItOpens) {
    Vostrel::GLExtensions::fetchOESFunctions();
    PortTest::OneScreenLoader loadingScreens(
        kScreenLoading, [&]() { return new PortTest::StepRecordingScreen(kScreenLoading, log); });
    // A player who started with version 1: no menu page row yet, and a star of progress.
    ASSERT_EQ(mkdir(".oskaapp_user_data", 0700), 0);
    // The old player file is made from today's template and then set back: its HubInfo rows go,
    // its version becomes 1, and level 1 gets the stars that must survive.
    ASSERT_TRUE(Vostrel::FileHelper::copyFile(kTemplate, kUserDatabase));
    ASSERT_TRUE(DatabaseManager::openDatabase(kUserDatabase));
    ASSERT_TRUE(DatabaseManager::queryDatabase("DELETE FROM HubInfo"));
    ASSERT_TRUE(DatabaseManager::queryDatabase("UPDATE Settings SET Value = 1 WHERE Name = 'DatabaseVersion'"));
    ASSERT_TRUE(DatabaseManager::queryDatabase("UPDATE LevelInfo SET Stars = 3 WHERE ID = 1"));
    // Closed so that the changes are in the file and initGame opens it itself, as on a real start.
    DatabaseManager::closeDatabase();

    initGame();

    ASSERT_TRUE(DatabaseManager::isOpen());
    int version = 0;
    ASSERT_TRUE(DatabaseManager::queryIntFromFile(kUserDatabase, "SELECT Value FROM Settings WHERE Name = ?",
                                                  Vostrel::SqlValues{"DatabaseVersion"}, version));
    int templateVersion = 0;
    ASSERT_TRUE(DatabaseManager::queryIntFromFile(kTemplate, "SELECT Value FROM Settings WHERE Name = ?",
                                                  Vostrel::SqlValues{"DatabaseVersion"}, templateVersion));
    // Compared with the template's own number, so raising the template's version needs no change
    // here.
    EXPECT_EQ(version, templateVersion);
    int pages = 0;
    ASSERT_TRUE(DatabaseManager::queryIntFromFile(kUserDatabase, "SELECT count(*) FROM HubInfo WHERE ID > ?",
                                                  Vostrel::SqlValues{0}, pages));
    // Exactly one page: the deleted row came back, and it was not added twice.
    EXPECT_EQ(pages, 1);
    int stars = 0;
    ASSERT_TRUE(DatabaseManager::queryIntFromFile(kUserDatabase, "SELECT Stars FROM LevelInfo WHERE ID = ?",
                                                  Vostrel::SqlValues{1}, stars));
    // Replacing the file with the template would also pass the version and page checks, but it
    // would bring the template's stars instead of the player's.
    EXPECT_EQ(stars, 3);
}

// Calls updateDatabaseAt directly, so it needs neither a GL context nor screens.
class UserDatabaseTest : public ::testing::Test {
protected:
    PortTest::ScratchContent content;
};

TEST_F(UserDatabaseTest, LaterStartsLeaveTheUserDatabaseAndTheTemplateAlone) {
    updateDatabaseAt(kUserDatabase, Port::kTemplateDatabase);
    ASSERT_EQ(readBytes(kUserDatabase), readBytes(kTemplate));

    addMarker(kUserDatabase);
    addMarker(kTemplate);
    std::string const user = readBytes(kUserDatabase);
    std::string const changedTemplate = readBytes(kTemplate);

    // This call finds a readable database that already has the template's version, so it has no
    // reason to write to either file.
    updateDatabaseAt(kUserDatabase, Port::kTemplateDatabase);
    EXPECT_EQ(readBytes(kUserDatabase), user);
    EXPECT_EQ(readBytes(kTemplate), changedTemplate);
    EXPECT_TRUE(hasMarker(kUserDatabase));
}

TEST_F(UserDatabaseTest, AFileThatIsNoDatabaseIsKeptAsideAndReplaced) {
    TestSupport::writeFile(kUserDatabase, "not a database: the bytes a damaged write left behind");
    updateDatabaseAt(kUserDatabase, Port::kTemplateDatabase);
    EXPECT_EQ(readBytes(std::string(kUserDatabase) + ".unreadable"),
              "not a database: the bytes a damaged write left behind");
    EXPECT_EQ(readBytes(kUserDatabase), readBytes(kTemplate));

    // A second broken file does not replace the first one kept.
    TestSupport::writeFile(kUserDatabase, "broken again");
    // The name ending in .unreadable is taken by now, so this file is kept under the same name
    // with .2 added.
    updateDatabaseAt(kUserDatabase, Port::kTemplateDatabase);
    EXPECT_EQ(readBytes(std::string(kUserDatabase) + ".unreadable.2"), "broken again");
    EXPECT_EQ(readBytes(std::string(kUserDatabase) + ".unreadable"),
              "not a database: the bytes a damaged write left behind");
    EXPECT_TRUE(DatabaseManager::isReadableDatabase(kUserDatabase));
}

TEST_F(UserDatabaseTest, AMissingTemplateLeavesNoUserDatabase) {
    std::remove(kTemplate);
    updateDatabaseAt(kUserDatabase, Port::kTemplateDatabase);
    EXPECT_FALSE(Vostrel::FileHelper::fileExists(kUserDatabase));
    // Opening has to fail too, rather than put an empty database where the copy is missing.
    EXPECT_FALSE(DatabaseManager::openDatabase(kUserDatabase));
}

} // namespace

TEST(PlatformConstants, TheGraphicsLevelIs64UnlessTheEnvironmentAsksFor128Or512) {
    Vostrel::PlatformManager* platform = Vostrel::PlatformManager::getInstancePtr();
    struct Case {
        char const* setting; // null: not set
        int level;
    };
    // Only the exact texts 128 and 512 change the level. A number with a tail such as 128x,
    // another number such as 256 and an empty value all give 64.
    for (Case const& c : {Case{nullptr, 64}, Case{"128", 128}, Case{"512", 512}, Case{"64", 64}, Case{"256", 64},
                          Case{"128x", 64}, Case{"", 64}}) {
        // setenv can't take a null, so the unset case removes the variable. The last argument, 1,
        // overwrites the value left by the case before.
        if (c.setting) {
            setenv(Port::kGraphicsLevelVariable, c.setting, 1);
        } else {
            unsetenv(Port::kGraphicsLevelVariable);
        }
        setPlatformConstants();
        EXPECT_EQ(platform->mGraphicsLevel, c.level) << (c.setting ? c.setting : "unset");
        // The platform flags are the OR of the four codes: 10305 at the default level.
        EXPECT_EQ(platform->mPlatformFlags, 2048 | 8192 | 1 | c.level);
    }
    // The environment and the platform object outlast this test, so the default level is put back
    // for those that follow.
    unsetenv(Port::kGraphicsLevelVariable);
    setPlatformConstants();
    EXPECT_EQ(platform->mPlatformFlags, 10305);
}
