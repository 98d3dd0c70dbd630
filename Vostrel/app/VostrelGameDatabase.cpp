// The database half of VostrelGame: opening, replacing and upgrading the user
// database. No step leaves the player without a database: the user file is only
// ever replaced by a verified copy that is renamed over it, and a failed upgrade
// step rolls back as a whole.
#include "Vostrel/app/VostrelGame.h"

#include "Vostrel/app/DatabaseCallbackClass.h"
#include "Vostrel/app/ZipUtilities.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DatabaseRecovery.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"

#include <filesystem>
#include <system_error>

namespace Vostrel {

namespace {

// The folder of a database path exists afterwards (when it can be made).
void _makeFolderFor(std::string const& path) {
    std::string folder = StringHelper::getPath(path);
    if (folder.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
}

// Puts a verified copy of the bundle database at the user path; the user file
// stays as it was when that cannot be done.
bool _replaceUserDatabase(std::string const& bundle, std::string const& user) {
    _makeFolderFor(user);
    if (!DatabaseManager::installDatabaseCopy(bundle, user)) {
        Logger::printf("Database", 4, "ERROR!  could not copy bundle database to user folder!\n");
        return false;
    }
    return true;
}

// Only a user file that is certainly no database is replaced here: one that is busy,
// damaged or lacks a version row still holds the player's progress (start-up salvages
// a damaged one).
bool _replaceable(std::string const& user) {
    DatabaseFileState state = DatabaseRecovery::checkFile(user, std::string()).state;
    return state == DFS_NotADatabase || state == DFS_Empty;
}

} // namespace

bool VostrelGame::openUserDatabase() {
    Logger::printf("KPX_CONTEXT", 0, "Database Path: %s", mUserDatabasePath.c_str());
    // The connection in use stays when the user database cannot be opened.
    return DatabaseManager::switchDatabase(mUserDatabasePath);
}

bool VostrelGame::replaceDatabaseFile(std::string const& bundle, std::string const& user) {
    DatabaseManager::closeDatabase();
    bool const replaced = _replaceUserDatabase(bundle, user);
    if (replaced) {
        // Writes kept for a retry were meant for the file just replaced (a progress reset
        // would otherwise bring back the progress it wiped); a file that stays keeps them.
        DatabaseManager::dropPendingWrites();
        // A fresh file that no other program holds: a session that read its files read-only
        // until now (a player file held elsewhere, or none at all) saves again.
        DatabaseManager::setReadOnlySession(false);
        DatabaseManager::setWritableAgainCheck(std::string(), nullptr);
    }
    return replaced;
}

void VostrelGame::resetUserDatabase(int databaseKey) {
    // Writes still waiting were meant for the progress being reset.
    DatabaseManager::dropPendingWrites();
    replaceDatabaseFile(mBundleDatabasePath, mUserDatabasePath);
    updateDatabase(databaseKey);
    DatabaseManager::openDatabase(mUserDatabasePath);
}

void VostrelGame::copyDatabaseFromBundle(std::string const& from, std::string const& to) {
    _replaceUserDatabase(from, to);
}

int VostrelGame::getNumberOfDatabaseUpdateSteps(int databaseKey) {
    int userVersion = getDatabaseVersion(databaseKey, mUserDatabasePath);
    int bundleVersion = getDatabaseVersion(databaseKey, mBundleDatabasePath);
    int steps = (userVersion == -1 || bundleVersion == -1) ? 1 : bundleVersion - userVersion;
    Logger::printf("KPX_CONTEXT", Logger::kInfoSeverity, "Num Steps Path: %i", steps);
    return steps;
}

void VostrelGame::updateDatabase(int databaseKey) {
    if (DatabaseManager::isReadOnlySession()) {
        // Another program holds the file: its version is left for a later start.
        return;
    }
    if (!FileHelper::fileExists(mUserDatabasePath)) {
        copyDatabaseFromBundle(mBundleDatabasePath, mUserDatabasePath);
        return;
    }
    int userVersion = getDatabaseVersion(databaseKey, mUserDatabasePath);
    int bundleVersion = getDatabaseVersion(databaseKey, mBundleDatabasePath);
    if (userVersion == -1 || bundleVersion == -1) {
        Logger::printf("KPY_INIT", 5, "updateDatabaseAt: version comparison failure");
        if (bundleVersion != -1 && _replaceable(mUserDatabasePath)) {
            copyDatabaseFromBundle(mBundleDatabasePath, mUserDatabasePath);
        }
        return;
    }
    if (userVersion >= bundleVersion) {
        return;
    }
    if (!openUserDatabase()) {
        if (_replaceable(mUserDatabasePath)) {
            copyDatabaseFromBundle(mBundleDatabasePath, mUserDatabasePath);
        }
        return;
    }

    DatabaseCallbackClass callbacks(*this);
    std::string script = getUpdateScriptFilename(userVersion);
    Logger::printf("KPY_INIT", 1, "attempting to run update script: %s\n", script.c_str());
    DatabaseManager::runSQL(
        script, CreateMemberCallbackPtr(callbacks, &DatabaseCallbackClass::databaseCompletedCallback),
        CreateMemberCallbackPtr(callbacks, &DatabaseCallbackClass::databaseErrorCallback));
    ZipUtilities::LoadArchiveDescription(getTeldUpdateScriptFilename(userVersion),
                                         mContentFolder + "/TELD/Content", false);
    if (callbacks.mErrorCount != 0) {
        revertDatabaseVersion(databaseKey, userVersion);
    } else {
        ++userVersion;
    }
    if (userVersion == bundleVersion) {
        onDatabaseUpdatingComplete();
    }
    DatabaseManager::closeDatabase();
}

} // namespace Vostrel
