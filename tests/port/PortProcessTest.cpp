// The process of the TV port on the fake platform: the start-up and shut-down order, the
// failures that end it early, the platform's system messages, the stack limit, the crash
// handler and the system shim.
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"
#include "game/settings/GameSettings.h"
#include "platform/tvkit/TvkitTesting.h"
#include "port/CrashHandler.h"
#include "port/PlatformEvents.h"
#include "port/PortMain.h"
#include "port/StackLimit.h"
#include "port/TumbelGame_OSKA.h"
#include "port/s3e.h"
#include "tests/port/PortTestSupport.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using tvkit::testing::FakePlatform;

namespace {

// The bytes are read unchanged, and a file that cannot be opened gives an empty string.
std::string readText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the whole process on the fake platform in a scratch folder; sleeps are not waited.
class PortProcessTest : public ::testing::Test {
protected:
    // The arguments come by value, so the process gets writable strings that live until it
    // returns. The closing null pointer is in argv but not in the count, as main expects: one
    // argument gives a count of 1 and two entries.
    int run(std::vector<std::string> arguments = {"tumbel"}) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(&argument[0]);
        }
        argv.push_back(nullptr);
        return Port::runProcess(static_cast<int>(arguments.size()), argv.data());
    }

    // The order of these members matters. The clock must exist before useClock installs it, and,
    // as members are destroyed in reverse, the previous clock is back in place before this one is
    // gone.
    TestSupport::ScratchFolder folder{"tumbel_process"};
    PortTest::FakeClock clock;
    PortTest::ScopedClock useClock{clock};
    FakePlatform platform;
};

TEST_F(PortProcessTest, DisplayFailureInstallsTheCursorAndRunsTheWholeShutDown) {
    // A failing display query ends the run after both platform layers have started and before any
    // frame. Other tests here use it too, as a short way through a start-up and a whole shut-down.
    platform.setResult("TVKIT_SYSTEM_GetDisplayId", -1);
    EXPECT_EQ(run(), 1);

    std::string const cursor = folder.path() + "/Tumbel/Cursors/oskatvpg4blankcursor.png";
    // The order is part of the check: the cursor is installed even though the display has failed,
    // players 1 to 7 stop before the last PlayFile, and the media layer is finalized before the
    // system layer that was started first.
    std::vector<std::string> const expected = {
        "TVKIT_SYSTEM_Initialize(1)",
        "TVKIT_SYSTEM_GetSystemInfo()",
        "TVKIT_MEDIA_Initialize(1, 5, 0, 20)",
        "TVKIT_SYSTEM_GetDisplayId()",
        "TVKIT_LOG_DBGPrint(\"main: custom cursor name = " + cursor + "\n\")",
        "TVKIT_SYSTEM_SetCustomCursor(\"" + cursor + "\", 9, 0, 0, 1, 36, 36)",
        "TVKIT_SYSTEM_SetCursorShape(9, 0, 0)",
        "TVKIT_SYSTEM_SetCursorShape(0, 0, 0)",
        "TVKIT_MEDIA_Stop(1)",
        "TVKIT_MEDIA_Stop(2)",
        "TVKIT_MEDIA_Stop(3)",
        "TVKIT_MEDIA_Stop(4)",
        "TVKIT_MEDIA_Stop(5)",
        "TVKIT_MEDIA_Stop(6)",
        "TVKIT_MEDIA_Stop(7)",
        "TVKIT_MEDIA_PlayFile(0, \"appsrc://\", 1)",
        "TVKIT_MEDIA_Finalize()",
        "TVKIT_SYSTEM_Finalize()",
    };
    EXPECT_EQ(platform.callLog(), expected);
    // The two half-second pauses of the shut-down, on the port's clock.
    EXPECT_EQ(clock.sleeps, (std::vector<int64_t>{500000, 500000}));
}

TEST_F(PortProcessTest, AProgressWriteKeptForARetryIsSavedAtTheShutDown) {
    sqlite3* other = nullptr;
    // This second connection to the same file plays the other program, and later reads the result
    // independently of the game's own connection.
    ASSERT_EQ(sqlite3_open("progress.db", &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE LevelInfo (ID INTEGER PRIMARY KEY, Stars INTEGER);"
                                  "INSERT INTO LevelInfo VALUES (1, 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("progress.db"));
    // Another program holds the file while the win is written: the write is kept.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Vostrel::DatabaseManager::queryDatabase("UPDATE LevelInfo SET Stars = 3 WHERE ID = 1");
    ASSERT_EQ(Vostrel::DatabaseManager::pendingWriteCount(), 1u);
    // Releasing the lock does not write the kept statement by itself; it only lets the retry
    // during the run succeed.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    platform.setResult("TVKIT_SYSTEM_GetDisplayId", -1);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(Vostrel::DatabaseManager::pendingWriteCount(), 0u);
    Vostrel::DatabaseManager::closeDatabase();
    sqlite3_stmt* stars = nullptr;
    // Reading through the other connection shows that the 3 stars reached the file and are not
    // just held by the game's connection.
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT Stars FROM LevelInfo WHERE ID = 1", -1, &stars, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stars), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stars, 0), 3);
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(stars);
    sqlite3_close(other);
}

TEST_F(PortProcessTest, ACursorPathTooLongForThePlatformLeavesItsOwnCursor) {
    // Two folder names of 200 characters make the cursor path longer than 400, while each name
    // stays within the usual limit of 255 for one path component.
    std::string const deep = folder.path() + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    std::filesystem::create_directories(deep);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    platform.setResult("TVKIT_SYSTEM_GetDisplayId", -1);
    EXPECT_EQ(run(), 1);
    // Back to the scratch folder, so that the working folder is no longer inside the deep tree
    // when the fixture is torn down.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    std::vector<std::string> const calls = platform.callLog();
    // Neither the custom cursor nor shape 9, which would select it, may be asked for. The
    // shut-down's change to shape 0 still has to come.
    for (std::string const& call : calls) {
        EXPECT_EQ(call.find("TVKIT_SYSTEM_SetCustomCursor"), std::string::npos);
        EXPECT_NE(call, "TVKIT_SYSTEM_SetCursorShape(9, 0, 0)");
    }
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TVKIT_SYSTEM_SetCursorShape(0, 0, 0)"), calls.end());
}

TEST_F(PortProcessTest, PlatformLayersThatFailToStartEndTheProcessAtOnce) {
    // Any nonzero result counts as a failure, positive here and negative for the media layer
    // below. With nothing started there is nothing to finalize, so the log holds a single call.
    platform.setResult("TVKIT_SYSTEM_Initialize", 7);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(platform.callLog(), (std::vector<std::string>{"TVKIT_SYSTEM_Initialize(1)"}));

    platform.clearCalls();
    // A result set on the fake stays until it is changed, so the system layer must be told to
    // succeed again. This time it has started, and it alone is finalized.
    platform.setResult("TVKIT_SYSTEM_Initialize", 0);
    platform.setResult("TVKIT_MEDIA_Initialize", -1);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(platform.callLog(),
              (std::vector<std::string>{"TVKIT_SYSTEM_Initialize(1)", "TVKIT_SYSTEM_GetSystemInfo()",
                                        "TVKIT_MEDIA_Initialize(1, 5, 0, 20)", "TVKIT_SYSTEM_Finalize()"}));
}

TEST_F(PortProcessTest, TheModelTextDecidesTheChipFlag) {
    platform.setResult("TVKIT_SYSTEM_GetDisplayId", -1);
    struct Case {
        char const* model;
        bool chip;
    };
    // The text may stand anywhere in the model name, as in the first case, but its letter case
    // counts: the capital form does not match. An empty name gives false.
    for (Case const& c : {Case{"OSKA-oska804n-55", true}, Case{"oska804n", true}, Case{"OSKA804N", false},
                          Case{"oska805n", false}, Case{"", false}}) {
        // The flag starts as the opposite of the expected value, so a run that did not write it
        // would fail the case.
        Tumbel::GameSettings::isK27 = !c.chip;
        platform.setModelName(c.model);
        run();
        EXPECT_EQ(Tumbel::GameSettings::isK27, c.chip) << c.model;
    }
    // The flag is static and outlives the test, so it is put back for the tests that follow.
    Tumbel::GameSettings::isK27 = false;
}

TEST_F(PortProcessTest, SystemMessagesChangeTheCursorAndTheTerminateMessageStopsTheLoop) {
    // The messages come on the platform's thread: they wait in the queue for the frame
    // loop's drain, which acts on them.
    Port::platformEvents().clear();
    Tumbel::GameSettings::mTerminatingApp = false;
    EXPECT_EQ(MsgEventHandler(TVKIT_MSG_FOCUS_IN, 0, nullptr, 0), 0);
    EXPECT_EQ(MsgEventHandler(TVKIT_MSG_FOCUS_OUT, 0, nullptr, 0), 0);
    // The handler itself makes no platform call; the calls appear only after the drain.
    EXPECT_TRUE(platform.callLog().empty());
    Port::drainPlatformEvents();
    // Of the two focus messages together, just one cursor call results while the game is not
    // terminating.
    EXPECT_EQ(platform.callLog(), (std::vector<std::string>{"TVKIT_SYSTEM_SetCursorShape(9, 0, 0)"}));

    platform.clearCalls();
    Tumbel::GameSettings::mTerminatingApp = true;
    MsgEventHandler(TVKIT_MSG_FOCUS_OUT, 0, nullptr, 0);
    MsgEventHandler(77, 0, nullptr, 0);
    Port::drainPlatformEvents();
    // With the terminating flag set, the focus-out message and the message 77 together lead to one
    // call, now with shape 0.
    EXPECT_EQ(platform.callLog(), (std::vector<std::string>{"TVKIT_SYSTEM_SetCursorShape(0, 0, 0)"}));
    Tumbel::GameSettings::mTerminatingApp = false;

    platform.clearCalls();
    _gIsRunning = 1;
    iDeviceExit = 0;
    EXPECT_FALSE(s3eDeviceCheckQuitRequest());
    MsgEventHandler(TVKIT_MSG_TERMINATE, 0, nullptr, 0);
    // Still 1 after the handler has returned: the loop's flag is cleared by the drain, not on the
    // thread that delivers the message.
    EXPECT_EQ(_gIsRunning.load(), 1);
    Port::drainPlatformEvents();
    EXPECT_EQ(platform.callLog(),
              (std::vector<std::string>{"TVKIT_MEDIA_Stop(0)", "TVKIT_SYSTEM_SetCursorShape(0, 0, 0)"}));
    // The drain sets both signals: the running flag ends the loop, and the quit check reports an
    // exit request.
    EXPECT_EQ(_gIsRunning.load(), 0);
    EXPECT_TRUE(s3eDeviceCheckQuitRequest());
    _gIsRunning = 1;
    iDeviceExit = 0;
}

TEST_F(PortProcessTest, TheMenusQuitRequestEndsTheLoopWithoutAnExitRequest) {
    _gIsRunning = 1;
    iDeviceExit = 0;
    // No drain is needed here, as the request clears the running flag directly. The exit request
    // is separate and stays unset, unlike after the platform's terminate message.
    s3eDeviceRequestQuit();
    EXPECT_EQ(_gIsRunning.load(), 0);
    EXPECT_FALSE(s3eDeviceCheckQuitRequest());
    _gIsRunning = 1;
}

// ---- stack limit ------------------------------------------------------------------------

struct FakeLimits {
    // The state is static because get and set are handed over as plain function addresses with no
    // object. Each case must therefore reset all three fields.
    static rlimit current;
    static bool failGet;
    static std::vector<rlimit> sets;
    static int get(rlimit* limit) {
        if (failGet) {
            return -1;
        }
        *limit = current;
        return 0;
    }
    static int set(rlimit const* limit) {
        // Recorded before the check, so a refused attempt would show up in the list as well.
        sets.push_back(*limit);
        if (limit->rlim_cur > current.rlim_max) {
            return -1;
        }
        current = *limit;
        return 0;
    }
};
rlimit FakeLimits::current{};
bool FakeLimits::failGet = false;
std::vector<rlimit> FakeLimits::sets;

TEST(StackLimitTest, RaisesALowSoftLimitWhereTheHardLimitAllowsAndRestoresIt) {
    rlim_t const MiB = 1024 * 1024;
    struct Case {
        rlim_t soft, hard;
        bool failGet;
        rlim_t softWhileRunning;
        std::vector<rlim_t> sets; // soft limits set, in order
    };
    // With 8 MiB soft and no hard limit, raising sets 32 and restoring sets 8. A soft limit
    // already at 32 MiB or more is not touched by raise, yet restore still writes the value that
    // was read, hence one entry. In the 16 MiB case the single entry shows that 32 was not even
    // tried.
    Case const cases[] = {
        {8 * MiB, RLIM_INFINITY, false, 32 * MiB, {32 * MiB, 8 * MiB}},
        {8 * MiB, 64 * MiB, false, 32 * MiB, {32 * MiB, 8 * MiB}},
        {32 * MiB, RLIM_INFINITY, false, 32 * MiB, {32 * MiB}},
        {64 * MiB, RLIM_INFINITY, false, 64 * MiB, {64 * MiB}},
        {RLIM_INFINITY, RLIM_INFINITY, false, RLIM_INFINITY, {RLIM_INFINITY}},
        // A hard limit below 32 MiB: left as it is (and logged).
        {8 * MiB, 16 * MiB, false, 8 * MiB, {8 * MiB}},
        // Nothing to read: nothing is changed or restored.
        {8 * MiB, RLIM_INFINITY, true, 8 * MiB, {}},
    };
    for (Case const& c : cases) {
        FakeLimits::current = rlimit{c.soft, c.hard};
        FakeLimits::failGet = c.failGet;
        FakeLimits::sets.clear();
        Port::StackLimit limit(Port::StackLimit::Calls{&FakeLimits::get, &FakeLimits::set});
        limit.raise();
        EXPECT_EQ(FakeLimits::current.rlim_cur, c.softWhileRunning) << c.soft << "/" << c.hard;
        limit.restore();
        std::vector<rlim_t> softs;
        for (rlimit const& set : FakeLimits::sets) {
            softs.push_back(set.rlim_cur);
            // The hard limit must be passed on unchanged, since an ordinary process that lowers it
            // cannot raise it again.
            EXPECT_EQ(set.rlim_max, c.hard);
        }
        EXPECT_EQ(softs, c.sets) << c.soft << "/" << c.hard;
        EXPECT_EQ(FakeLimits::current.rlim_cur, c.soft);
    }
}

// ---- crash handler ----------------------------------------------------------------------

void faultOnAnInaccessiblePage() {
    long const page = sysconf(_SC_PAGESIZE);
    // The page is mapped but allows no access, so the write below is certain to fault at a valid,
    // nonzero address. The volatile access keeps the compiler from dropping the store.
    void* guard = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(guard) = 1;
}

TEST(CrashHandlerTest, AFaultAppendsABacktraceToTheLogAndExitsWithStatusOne) {
    // The child is a fork: it works in the same scratch folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TestSupport::ScratchFolder folder("tumbel_crash");
    TestSupport::writeFile("logFile.txt", "earlier line\n");
    // Both statements run in the child, so the handler and the crash do not touch the test
    // process. The pattern is matched against the child's error output; signal 11 is the
    // segmentation fault.
    EXPECT_EXIT(
        {
            Port::installCrashHandler();
            faultOnAnInaccessiblePage();
        },
        ::testing::ExitedWithCode(1), "signal 11 \\(.*\\), address is 0x");
    std::string const log = readText("logFile.txt");
    // A search that may only match at position 0 is a prefix test. The earlier line must survive,
    // which shows that the log is appended to and not overwritten.
    EXPECT_EQ(log.rfind("earlier line\n[bt]: (1) ", 0), 0u) << log;
    EXPECT_NE(log.find("\n[bt]: (2) "), std::string::npos) << log;
    EXPECT_EQ(log.back(), '\n');
}

// ---- system shim ------------------------------------------------------------------------

TEST(SystemShimTest, FileReadsStopAtTheEndOfTheFile) {
    TestSupport::ScratchFolder folder("tumbel_shim");
    TestSupport::writeFile("four.txt", "1.4\n");
    FILE* file = std::fopen("four.txt", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[255] = {};
    EXPECT_EQ(s3eFileGetSize(file), 4);
    // An element size of zero reads nothing and leaves the position alone: the next read still
    // gets all four bytes.
    EXPECT_EQ(s3eFileRead(buffer, 0, 255, file), 0u);
    // The result counts elements, not bytes; with one-byte elements the two are the same. The
    // buffer was zeroed, so the text in it is terminated.
    EXPECT_EQ(s3eFileRead(buffer, 1, 255, file), 4u);
    EXPECT_EQ(std::string(buffer), "1.4\n");
    EXPECT_EQ(s3eFileRead(buffer, 1, 255, file), 0u);
    std::rewind(file);
    // Whole elements only: two 3-byte elements do not fit in four bytes.
    EXPECT_EQ(s3eFileRead(buffer, 3, 2, file), 1u);
    s3eFileClose(file);
    s3eFileClose(nullptr);
    EXPECT_EQ(s3eFileGetSize(nullptr), -1);
}

TEST(SystemShimTest, OnlyReadableRegularFilesExistAndFoldersAreTheOwnersOnly) {
    TestSupport::ScratchFolder folder("tumbel_shim");
    TestSupport::writeFile("file.db", "x");
    TestSupport::writeFile("locked.db", "x");
    chmod("locked.db", 0);
    // Root passes permission checks, so the expected answer for the locked file is measured and
    // not assumed.
    bool const lockedReadable = access("locked.db", R_OK) == 0; // true when run as root

    EXPECT_EQ(s3eFileCheckExists("file.db"), 1);
    EXPECT_EQ(s3eFileCheckExists("missing.db"), 0);
    EXPECT_EQ(s3eFileCheckExists("."), 0);
    EXPECT_EQ(s3eFileCheckExists("locked.db"), lockedReadable ? 1 : 0);
    EXPECT_EQ(s3eFileCheckExists(nullptr), 0);

    // A known mask makes the mode check meaningful: a folder made with the common 0777 would come
    // out as 0755 under it, not as 0700.
    mode_t const mask = umask(022);
    EXPECT_EQ(s3eFileMakeDirectory("user"), 0);
    // A folder that already exists gives 1, not 0.
    EXPECT_EQ(s3eFileMakeDirectory("user"), 1);
    struct stat status {};
    ASSERT_EQ(stat("user", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // umask returns the mask it replaces, so this one call restores the old mask and shows that
    // making the folder left 022 in place.
    EXPECT_EQ(umask(mask), 022u);

    EXPECT_EQ(s3eFileDelete("file.db"), 0);
    EXPECT_EQ(s3eFileDelete("file.db"), 1);
}

TEST(SystemShimTest, TheTimerReadsThePortsClockAndWraps) {
    PortTest::FakeClock clock;
    PortTest::ScopedClock use(clock);
    // This is 2^32 + 5 milliseconds. The timer has 32 bits, so the upper part is lost and 5
    // remains; it wraps after about 49.7 days.
    clock.wallMs = 0x100000005ull;
    EXPECT_EQ(s3eTimerGetMs(), 5u);
    EXPECT_EQ(s3ePointerRegister(1, nullptr), 0);
    EXPECT_EQ(s3eDeviceYield(0), 0);
}

// ---- the platform's game class ----------------------------------------------------------

TEST(TumbelGameOskaTest, FramesPerSecondFollowTheSmoothedFrameTime) {
    Tumbel::TumbelGame_OSKA::installAsGameClass();
    Tumbel::TumbelGame* game = Tumbel::TumbelGame::getInstance();
    ASSERT_NE(game, nullptr);
    float const saved = Tumbel::GameSettings::frameTime;
    struct Case {
        float frameTime;
        int fps;
    };
    for (Case const& c :
         {Case{0.0166f, 60}, Case{0.016f, 62}, Case{0.1f, 10}, Case{0.0f, 0}, Case{-0.01f, 0}}) {
        // 1 / 0.0166 is about 60.2 and gives 60; 1 / 0.016 is about 62.5 and gives 62. Zero and
        // negative times give 0 instead of a division by zero or a negative rate.
        Tumbel::GameSettings::frameTime = c.frameTime;
        EXPECT_EQ(game->getFPS(), c.fps) << c.frameTime;
    }
    Tumbel::GameSettings::frameTime = saved;
    EXPECT_EQ(game->getFreeMemory(), 0);
    EXPECT_FALSE(game->messageRx(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_AchievementUnlocked)));
}

TEST(TumbelGameOskaTest, TheAchievementLineTakesTheTitleAsTextAndIsCutAtACharacter) {
    using Tumbel::TumbelGame_OSKA;
    EXPECT_EQ(TumbelGame_OSKA::achievementLine("Deep Digger", 12),
              "You unlocked Deep Digger. You've earned 12 stars so far");
    // Percent signs in a title must come out as they are, so the title cannot be used as a format
    // string.
    EXPECT_EQ(TumbelGame_OSKA::achievementLine("100%s %d %n", 3),
              "You unlocked 100%s %d %n. You've earned 3 stars so far");

    // "You unlocked " is 13 bytes; three-byte characters from there put one across byte 255.
    std::string title;
    for (int i = 0; i < 100; ++i) {
        title += "\xE2\x82\xAC"; // the euro sign
    }
    std::string const cut = TumbelGame_OSKA::achievementLine(title, 1);
    // 80 characters of three bytes end at 13 + 240 = 253; the next would end at 256, past the
    // limit of 255, so it is left out whole.
    EXPECT_EQ(cut.size(), 253u);
    EXPECT_EQ(cut, "You unlocked " + title.substr(0, 240));
    // With one-byte characters no such gap arises, and the line fills all 255 bytes.
    EXPECT_EQ(TumbelGame_OSKA::achievementLine(std::string(300, 'a'), 1).size(), 255u);
}

TEST(TumbelGameOskaTest, PlatformServicesAreMessagesAndAnUnlockedAchievementATile) {
    Tumbel::TumbelGame_OSKA::installAsGameClass();
    Tumbel::TumbelGame* game = Tumbel::TumbelGame::getInstance();
    EXPECT_TRUE(static_cast<bool>(Tumbel::GameSettings::mAnalyticsSink));
    // The catcher must exist before the calls below, as it records only what is sent while it is
    // registered.
    PortTest::MessageCatcher catcher;
    game->authenticatePlayerWithPlatform();
    game->showPlatformAchievementsView();
    Vostrel::PropertyList achievement;
    achievement.setValueForKey("ach_identifier", Vostrel::Property("ACH_WITHOUT_TEXT"));
    game->sendAchievementToServer(achievement);

    // An ASSERT, because the lines below index the list. The three calls give one message each, in
    // the order they were made.
    ASSERT_EQ(catcher.messages.size(), 3u);
    EXPECT_EQ(catcher.messages[0].mID, Vostrel::MID_AuthenticatePlayerWithPlatform);
    EXPECT_EQ(catcher.messages[1].mID, Vostrel::MID_ShowPlatformAchievements);
    Vostrel::Message const& tile = catcher.messages[2];
    EXPECT_EQ(tile.mID, Vostrel::MID_ShowAchievementTile);
    EXPECT_EQ(tile.mCategory, Vostrel::MC_Game);
    // Without a text, the title is the identifier with the text table's missing-key marker.
    std::string const title = tile.mProperties["tiletext1"].asString();
    EXPECT_EQ(title.rfind("ACH_WITHOUT_TEXT", 0), 0u);
    // Longer than the bare identifier, because the marker follows it.
    EXPECT_GT(title.size(), std::string("ACH_WITHOUT_TEXT").size());
    EXPECT_EQ(tile.mProperties["tiletext2"].asString().rfind("You unlocked " + title + ". You've earned ", 0),
              0u);
}

} // namespace
