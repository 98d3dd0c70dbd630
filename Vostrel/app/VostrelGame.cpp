/*
 * Runs a screen's loading on a background thread and builds the database and script paths of the
 * game. A launch records the game, screen and properties in one shared state, which the thread
 * entry reads to call loadingThreadFunction. The running flag guards that state: it is raised
 * before the thread starts and cleared as the thread's last step. Paths are derived once in
 * setDatabasePaths, so a database name changed later doesn't reach them.
 */
#include "Vostrel/app/VostrelGame.h"

#include "Vostrel/app/EngineHooks.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"

#include <thread>

namespace Vostrel {

// A reference to the screen stack's flag, not a second one: a change through either name is seen
// by both.
std::atomic<bool>& VostrelGame::mLoadingThreadIsRunning = ScreenManager::mLoadingThreadIsRunning;
std::atomic<bool> VostrelGame::mLoadingThreadShouldTerminate(false);

namespace {

// What the loader thread works on. Only one loader thread runs at a time; the thread is
// joined before the next one starts, when the game that started it goes, and at exit.
struct LoadingThreadState {
    std::thread thread;
    VostrelGame* game = nullptr;
    GameScreen* screen = nullptr;
    PropertyList properties;

    // Destroying a std::thread that is still joinable ends the program, so the exit path has to
    // join first.
    ~LoadingThreadState() { join(); }

    void join() {
        if (thread.joinable()) {
            thread.join();
        }
    }
};

LoadingThreadState& loadingState() {
    static LoadingThreadState sState;
    return sState;
}

bool isFilesystemRoot(std::string const& folder) {
    // True for "/" and "///", but not for an empty string or "/data".
    return !folder.empty() && folder.find_first_not_of('/') == std::string::npos;
}

} // namespace

VostrelGame::VostrelGame() : MessageReceiver(MC_All) {
    Logger::printf("Vostrel", 1, "VostrelGame::VostrelGame()\n");
    // The thread that makes the game owns the GL context; the top layer wires the hooks
    // the lower layers call through.
    GraphicsGL::recordMainThread();
    connectEngineHooks();
}

VostrelGame::~VostrelGame() {
    LoadingThreadState& state = loadingState();
    // Another game's thread is left alone. After the join the pointers are cleared so the shared
    // state doesn't keep a destroyed game.
    if (state.game == this) {
        state.join();
        state.game = nullptr;
        state.screen = nullptr;
    }
}

bool VostrelGame::messageRx(Message const& message) {
    if (message.mID == MID_AchievementUnlocked) {
        sendAchievementToServer(message.mProperties);
        return true;
    }
    return false;
}

void VostrelGame::launchLoadingThreadForGameScreen(GameScreen* screen, PropertyList& properties) {
    if (mLoadingThreadIsRunning) {
        Logger::printf("Vostrel", 5,
                       "VostrelGame::launchLoadingThreadForGameScreen - a loader thread already runs\n");
        return;
    }
    LoadingThreadState& state = loadingState();
    // The previous thread has ended (its flag is clear); collect it.
    state.join();
    state.game = this;
    state.screen = screen;
    // Copied, so the thread doesn't depend on the caller's list staying alive.
    state.properties = properties;
    mLoadingThreadShouldTerminate = false;
    // Must be set before the thread starts: a short load could otherwise clear the flag first, and
    // setting it afterwards would block every later launch.
    mLoadingThreadIsRunning = true;
    state.thread = std::thread(&VostrelGame::_loadingScreenThreadEntry);
}

void VostrelGame::_loadingScreenThreadEntry() {
    LoadingThreadState& state = loadingState();
    state.game->loadingThreadFunction(state.screen, state.properties);
    mLoadingThreadIsRunning = false;
}

void VostrelGame::waitForLoadingThread() {
    loadingState().join();
}

void VostrelGame::killLoadingScreenThread() {
    // Returns at once without joining; waitForLoadingThread does the blocking. The next launch
    // clears the request again.
    mLoadingThreadShouldTerminate = true;
}

void VostrelGame::_applyThreadGLContext() {}

void VostrelGame::setDatabasePaths(std::string const& userFolder, std::string const& bundleFolder,
                                   std::string const& dataSubfolder, std::string const& contentFolder) {
    if (isFilesystemRoot(userFolder)) {
        Logger::printf("Vostrel", Logger::kInfoSeverity,
                       "VostrelGame::setDatabasePaths - user folder \"%s\" replaced by \"%s\"\n",
                       userFolder.c_str(), kUserDataFolder);
        mUserFolder = kUserDataFolder;
    } else {
        mUserFolder = userFolder;
    }
    // Uses the folder chosen above, so a root folder never reaches the database path.
    mUserDatabasePath = mUserFolder + mDatabaseName;
    mBundleFolder = bundleFolder;
    mBundleDataFolder = bundleFolder + dataSubfolder;
    // Builds on the data folder from the line before: "app/", "data/" and "game.db" give
    // "app/data/game.db".
    mBundleDatabasePath = mBundleDataFolder + mDatabaseName;
    mContentFolder = contentFolder;
}

std::string VostrelGame::getUpdateScriptFilename(int version) const {
    // Each script covers a single version step: version 3 gives "update_db_3_4.sql".
    return mBundleDataFolder + "UpdateScripts/update_db_" + std::to_string(version) + "_" +
           std::to_string(version + 1) + ".sql";
}

std::string VostrelGame::getTeldUpdateScriptFilename(int version) const {
    return mBundleDataFolder + "UpdateScripts/teld_update_" + std::to_string(version) + "_" +
           std::to_string(version + 1) + ".xml";
}

} // namespace Vostrel
