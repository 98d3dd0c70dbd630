// The database half of VostrelGame: opening, replacing and upgrading the user database.
// It needs the database layer; until that is linked in, each entry point says so in the
// log and reports that nothing was done.
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VostrelGame.h"

namespace Vostrel {

namespace {

void logUnavailable(char const* operation) {
    Logger::printf("Vostrel", 5, "VostrelGame::%s - no database layer in this build; nothing done\n", operation);
}

} // namespace

bool VostrelGame::openUserDatabase() {
    Logger::printf("KPX_CONTEXT", 0, "Database Path: %s", mUserDatabasePath.c_str());
    logUnavailable("openUserDatabase");
    return false;
}

void VostrelGame::resetUserDatabase(int databaseKey) {
    (void)databaseKey;
    logUnavailable("resetUserDatabase");
}

int VostrelGame::getNumberOfDatabaseUpdateSteps(int databaseKey) {
    (void)databaseKey;
    logUnavailable("getNumberOfDatabaseUpdateSteps");
    return 0;
}

void VostrelGame::updateDatabase(int databaseKey) {
    (void)databaseKey;
    logUnavailable("updateDatabase");
}

void VostrelGame::copyDatabaseFromBundle(std::string const& from, std::string const& to) {
    (void)from;
    (void)to;
}

} // namespace Vostrel
