// Runs arbitrary bytes as a database update script ("update_db_<v>_<v+1>.sql") on a fresh
// small player database, with the upgrade's error handling (a repeated ALTER or CREATE is
// expected, everything else counted, the script always goes on). The run must end with one
// completion, roll back whole when it failed, and leave a database the game can read.
#include "Vostrel/core/DatabaseManager.h"

#include "tests/fuzz/FuzzDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vostrel;

namespace {

FuzzSupport::FreshDatabase* gDatabase = nullptr;
int gCompletions = 0;

void completed(void*) {
    ++gCompletions;
}

void failed(void* data) {
    auto* error = static_cast<DatabaseManager::RunSqlScriptErrorCallbackParameters*>(data);
    error->mHandled = (error->mCode & 0xff) == 1 && (error->mQuery.find("ALTER") != std::string::npos ||
                                                     error->mQuery.find("CREATE") != std::string::npos);
    error->mContinue = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDatabase = new FuzzSupport::FreshDatabase("update_script");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (64u << 10) || !gDatabase->open()) {
        return 0;
    }
    std::string const path = "/Tumbel/Data/UpdateScripts/update_db_1_2.sql";
    DatabaseManager::mSqlScriptCallbacks.insert(std::make_pair(path, CreateCallbackPtr(&completed)));
    DatabaseManager::mSqlScriptErrorCallbacks.insert(std::make_pair(path, CreateCallbackPtr(&failed)));
    gCompletions = 0;
    DatabaseManager::_runScriptText(path, path, reinterpret_cast<char const*>(data), size);
    if (gCompletions != 1 || !DatabaseManager::mSqlScriptCallbacks.empty()) {
        std::abort();
    }
    FuzzSupport::FreshDatabase::readBack();
    DatabaseManager::closeDatabase();
    return 0;
}
