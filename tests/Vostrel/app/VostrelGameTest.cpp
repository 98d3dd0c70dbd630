/*
 * Tests how VostrelGame joins its database paths, consumes achievement messages and enters a
 * screen on its loader thread. For the last, AsyncScreen asks the game to launch the thread, and
 * the thread stops at a Gate until the test has checked the waiting state. Screens write their
 * calls to a shared log, whose order is what the test compares. ScreenManager and the thread flags
 * are static, so the screen test has to wait for the thread and reset the manager before its local
 * objects go.
 */
#include "tests/Vostrel/screens/RecordingScreens.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/BroadcastManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Vostrel;
using namespace TestScreens;

namespace {

// Releases the loader thread when the test says so, so that what the main thread sees
// while the thread runs does not depend on timing.
class Gate {
public:
    // The flag is set under the mutex, so a waiter can't miss the change between testing it and
    // going to sleep. The gate stays open afterwards.
    void open() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // Testing mOpen makes the wait return at once if the gate was opened earlier, and sends the
    // thread back to sleep after a spurious wakeup.
    void wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this]() { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
};

class TestGame : public VostrelGame {
public:
    void initialize() override {}
    void update(float) override {}
    void draw() override {}
    void onRelaunch() override {}
    void onActivated() override {}
    // Runs on the loader thread. Waiting comes first, so the screen is neither loaded nor entered
    // while the main thread makes its checks. The properties are loaded before enter(), the order
    // the log is compared with.
    void loadingThreadFunction(GameScreen* screen, PropertyList& properties) override {
        gate.wait();
        loaderThread = std::this_thread::get_id();
        screen->loadPropertyList(properties);
        screen->enter();
    }
    void sendAnalyticsEvent(char const*, PropertyList) override {}
    void launchReferralStore() override {}
    void authenticatePlayerWithPlatform() override {}
    void showPlatformAchievementsView() override {}
    void sendAchievementToServer(PropertyList const& properties) override {
        achievements.push_back(properties);
    }
    int getDatabaseVersion(int, std::string const&) const override { return -1; }
    void onDatabaseUpdatingComplete() override {}
    void revertDatabaseVersion(int, int) override {}
    void showAds(int) override {}
    void hideAds(int) override {}
    void hideAds() override {}
    long getFreeMemory() override { return 0; }
    long getMemoryUsedByGame() override { return 0; }
    int getFPS() override { return 60; }

    Gate gate;
    // Written by the loader thread without a lock, so it is to be read after
    // waitForLoadingThread() has returned.
    std::thread::id loaderThread;
    std::vector<PropertyList> achievements;
};

// Asks for its entry on the loader thread.
class AsyncScreen : public RecordingScreen {
public:
    AsyncScreen(unsigned int name, VostrelGame& game) : RecordingScreen(name), mGame(game) {}
    bool shouldLoadAsync() override { return true; }
    // Starts the thread and returns without waiting for it; waiting here would block the main
    // thread, which is the one that opens the gate.
    void beginAsyncEnter(PropertyList& properties) override {
        record("A.beginAsyncEnter");
        mGame.launchLoadingThreadForGameScreen(this, properties);
    }

private:
    // Held by reference, so the game has to outlive the screens made for it.
    VostrelGame& mGame;
};

} // namespace

TEST(VostrelGameTest, DatabasePathsAreJoinedAndNeverAtTheFilesystemRoot) {
    TestGame game;
    game.setDatabaseName("tobbs.db");
    game.setDatabasePaths(VostrelGame::kUserDataFolder, ".", "/Tumbel/Data/", ".");
    EXPECT_EQ(".oskaapp_user_data/tobbs.db", game.getUserDatabasePath());
    // The base "." and the folder "/Tumbel/Data/" are simply put together, giving
    // "./Tumbel/Data/".
    EXPECT_EQ("./Tumbel/Data/", game.getBundleDataFolder());
    EXPECT_EQ("./Tumbel/Data/tobbs.db", game.getBundleDatabasePath());
    EXPECT_EQ("./Tumbel/Data/UpdateScripts/update_db_3_4.sql", game.getUpdateScriptFilename(3));
    EXPECT_EQ("./Tumbel/Data/UpdateScripts/teld_update_3_4.xml", game.getTeldUpdateScriptFilename(3));

    // A bare "/" falls back to the user data folder, while another absolute folder such as
    // "/tmp/store/" is taken as given.
    game.setDatabasePaths("/", ".", "/Tumbel/Data/", ".");
    EXPECT_EQ(".oskaapp_user_data/tobbs.db", game.getUserDatabasePath());
    game.setDatabasePaths("/tmp/store/", ".", "/Tumbel/Data/", ".");
    EXPECT_EQ("/tmp/store/tobbs.db", game.getUserDatabasePath());
}

TEST(VostrelGameTest, ConsumesOnlyTheAchievementMessage) {
    // Creating the game is enough for it to receive broadcasts; nothing else is registered here.
    TestGame game;
    PropertyList properties;
    properties.setValueForKey("ach_identifier", Property("ACH_CLEANLINESS"));
    EXPECT_TRUE(
        BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_AchievementUnlocked, properties)));
    ASSERT_EQ(1u, game.achievements.size());
    EXPECT_EQ("ACH_CLEANLINESS", game.achievements[0]["ach_identifier"].asString());
    // A message the game doesn't handle comes back as false, meaning not consumed.
    EXPECT_FALSE(BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_RequestVersion)));
    EXPECT_FALSE(BroadcastManager::getInstancePtr()->messageTx(Message(0x01, MID_AchievementUnlocked)) &&
                 game.achievements.size() == 1u);
}

TEST(VostrelGameTest, LoaderThreadEntersAScreenWhileTheStackWaits) {
    ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
    TestGame game;
    TestScreenLoader loader;
    // Each maker returns a new screen for a name; this one captures the game so that the screen
    // can launch its thread.
    loader.makers[SCREEN_A] = [&game]() { return new AsyncScreen(SCREEN_A, game); };
    SharedPtr<Callback> loaderCallback = CreateMemberCallbackPtr(loader, &TestScreenLoader::screenFromName);
    ScreenManager::addScreenLoader(loaderCallback, 50);
    eventLog().clear();

    PropertyList properties;
    // The tag shows up in the log as "A.load async", proof that the properties reached the screen
    // through the thread.
    properties.setValueForKey("tag", Property("async"));
    ScreenManager::pushScreen(SCREEN_A, properties);
    ScreenManager::pushScreen(SCREEN_B);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.1f);

    // The screen is on the stack without its entry; the push behind it waits.
    EXPECT_TRUE(VostrelGame::mLoadingThreadIsRunning);
    // Two screens were pushed, but B stays queued until A has finished its entry.
    EXPECT_EQ(1, ScreenManager::getScreenCount());
    EXPECT_EQ(Log({"A.beginAsyncEnter"}), takeLog());
    // A second launch while one runs is refused.
    PropertyList none;
    game.launchLoadingThreadForGameScreen(ScreenManager::peekTop(), none);
    ScreenManager::update(0.1f);
    EXPECT_TRUE(takeLog().empty());

    // Opened after the checks of the waiting state; from here on the loader thread may change the
    // screen and the log at any time.
    game.gate.open();
    // Has to come before the log and loaderThread are read, since the thread may still be writing
    // them until then.
    VostrelGame::waitForLoadingThread();
    EXPECT_FALSE(VostrelGame::mLoadingThreadIsRunning);
    EXPECT_NE(std::this_thread::get_id(), game.loaderThread);
    EXPECT_EQ(Log({"A.load async", "A.enter"}), takeLog());

    // The rest of the queue is applied at the next update, and the stack runs again.
    ScreenManager::update(0.1f);
    // B is now on top and is updated before A, which lies beneath it.
    EXPECT_EQ(Log({"B.load", "B.enter", "A.beingStacked", "B.update(top)", "A.update"}), takeLog());

    game.killLoadingScreenThread();
    EXPECT_TRUE(VostrelGame::mLoadingThreadShouldTerminate);
    // The manager is static while the loader, its callback and the game are locals of this test,
    // so it is reset before they are destroyed.
    resetScreenManager(loaderCallback);
}
