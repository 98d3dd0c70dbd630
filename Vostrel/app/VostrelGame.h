#ifndef VOSTREL_APP_VOSTRELGAME_H
#define VOSTREL_APP_VOSTRELGAME_H

#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"

#include <atomic>
#include <string>

namespace Vostrel {

class GameScreen;

// The engine's abstract application class: one instance per process, created by the
// game's singleton accessor and kept until exit. It keeps the database file name and the
// user and bundle paths derived from it, can run a screen's entry on a loader thread, and
// declares the platform hooks the game and the port fill. It receives every message
// category.
class VostrelGame : public MessageReceiver {
public:
    // The folder under the working directory that holds the player's database.
    static constexpr char const* kUserDataFolder = ".oskaapp_user_data/";

    VostrelGame();
    // Waits for a loader thread this game started.
    ~VostrelGame() override;

    // MID_AchievementUnlocked goes to sendAchievementToServer and is consumed; any other
    // message is not.
    bool messageRx(Message const& message) override;
    virtual void initialize() = 0;
    virtual void update(float dt) = 0;
    virtual void draw() = 0;
    virtual void onRelaunch() = 0;
    virtual void onActivated() = 0;
    // Runs on the loader thread: enters the screen with the properties.
    virtual void loadingThreadFunction(GameScreen* screen, PropertyList& properties) = 0;
    // Starts the loader thread for the screen; refused (logged) while one runs.
    virtual void launchLoadingThreadForGameScreen(GameScreen* screen, PropertyList& properties);
    // Asks a running loader thread to stop (sets mLoadingThreadShouldTerminate).
    virtual void killLoadingScreenThread();
    virtual void sendAnalyticsEvent(char const* name, PropertyList properties) = 0;
    virtual void launchReferralStore() = 0;
    virtual void authenticatePlayerWithPlatform() = 0;
    virtual void showPlatformAchievementsView() = 0;
    virtual void sendAchievementToServer(PropertyList const& properties) = 0;
    // One step of the user database upgrade.
    virtual void updateDatabase(int databaseKey);
    // The version stored in the database at the path; -1 when it cannot be read.
    virtual int getDatabaseVersion(int databaseKey, std::string const& path) const = 0;
    virtual void onDatabaseUpdatingComplete() = 0;
    // Puts the stored version back after a failed upgrade step.
    virtual void revertDatabaseVersion(int databaseKey, int version) = 0;
    virtual void showAds(int placement) = 0;
    virtual void hideAds(int placement) = 0;
    virtual void hideAds() = 0;
    virtual long getFreeMemory() = 0;
    virtual long getMemoryUsedByGame() = 0;
    virtual int getFPS() = 0;
    virtual void _applyThreadGLContext();

    // Database file name and paths.
    std::string const& getDatabaseName() const { return mDatabaseName; }
    void setDatabaseName(std::string const& name) { mDatabaseName = name; }
    // Paths by plain concatenation (no separator is inserted): user database = user
    // folder + name, bundle data folder = bundle folder + data subfolder, bundle database
    // = bundle data folder + name. Set the database name first. The user folder is never
    // the filesystem root: "/" is replaced by kUserDataFolder.
    void setDatabasePaths(std::string const& userFolder, std::string const& bundleFolder,
                          std::string const& dataSubfolder, std::string const& contentFolder);
    std::string const& getUserFolder() const { return mUserFolder; }
    std::string const& getUserDatabasePath() const { return mUserDatabasePath; }
    std::string const& getBundleFolder() const { return mBundleFolder; }
    std::string const& getBundleDataFolder() const { return mBundleDataFolder; }
    std::string const& getBundleDatabasePath() const { return mBundleDatabasePath; }
    std::string const& getContentFolder() const { return mContentFolder; }
    // bundle data folder + "UpdateScripts/update_db_<v>_<v+1>.sql"
    std::string getUpdateScriptFilename(int version) const;
    // bundle data folder + "UpdateScripts/teld_update_<v>_<v+1>.xml"
    std::string getTeldUpdateScriptFilename(int version) const;

    // The user database: opening, replacing by the bundle copy and the step-wise upgrade.
    // The database layer provides these (VostrelGameDatabase.cpp).
    bool openUserDatabase();
    // Virtual: the platform's game class answers the progress reset through it.
    virtual void resetUserDatabase(int databaseKey);
    int getNumberOfDatabaseUpdateSteps(int databaseKey);
    void copyDatabaseFromBundle(std::string const& from, std::string const& to);
    // Closes the open database and puts a verified copy of the bundle database at the user
    // path (its folder made first). The user file is never deleted first: when no copy can
    // be made (logged) it stays as it was, and the caller's next open finds it. False then.
    static bool replaceDatabaseFile(std::string const& bundle, std::string const& user);

    // Blocks until a loader thread that was started has ended (shut-down and tests).
    static void waitForLoadingThread();

    // Set while the loader thread runs; the screen stack and the frame loop leave the
    // screens alone meanwhile. Cleared by the thread when it ends. The flag itself lives
    // with the screen stack, which reads it every frame.
    static std::atomic<bool>& mLoadingThreadIsRunning;
    static std::atomic<bool> mLoadingThreadShouldTerminate;

private:
    static void _loadingScreenThreadEntry();

    std::string mDatabaseName;
    std::string mUserFolder;
    std::string mUserDatabasePath;
    std::string mBundleFolder;
    std::string mBundleDataFolder;
    std::string mBundleDatabasePath;
    std::string mContentFolder;
};

} // namespace Vostrel

#endif
