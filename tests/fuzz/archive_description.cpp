// Reads arbitrary bytes as the description of an installed update archive
// ("ArchiveDescription": sounds, tracks, textures and atlases to refresh, SQL scripts to run,
// files to delete) and installs it over a scratch store folder holding a few files, a
// script and a version file, with a fresh player database. Whatever it says, nothing outside
// the store folder may be touched and nothing may crash.
#include "Vostrel/app/ZipUtilities.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/FileManager.h"

#include "tests/fuzz/FuzzDatabase.h"
#include "tests/support/MemoryFileHandler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace Vostrel;

namespace {

char const* const kDescription = "/Tumbel/TELD/fuzz_description.xml";
std::string gRoot;  // the store folder's parent: its sentinel must survive
std::string gStore; // the store folder
TestSupport::MemoryFileHandler* gFiles = nullptr;
FuzzSupport::FreshDatabase* gDatabase = nullptr;
int gRefreshes = 0;

void write(std::string const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gRoot = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz_archive_") +
            std::to_string(getpid());
    gStore = gRoot + "/store";
    mkdir(gRoot.c_str(), 0700);
    mkdir(gStore.c_str(), 0700);
    mkdir((gStore + "/Tumbel").c_str(), 0700);
    gFiles = new TestSupport::MemoryFileHandler;
    FileManager::getInstancePtr()->addFileHandler(0, gFiles);
    gDatabase = new FuzzSupport::FreshDatabase("archive_description");
    ZipUtilities::mRefreshHooks.refreshSound = [](std::string const&, bool, int) { ++gRefreshes; };
    ZipUtilities::mRefreshHooks.refreshStreamedTrack = [](std::string const&, int) { ++gRefreshes; };
    ZipUtilities::mRefreshHooks.reloadTextureFromDisk = [](std::string const&) { ++gRefreshes; };
    ZipUtilities::mRefreshHooks.reloadTextureAtlas = [](std::string const&) { ++gRefreshes; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (256u << 10) || !gDatabase->open()) {
        return 0;
    }
    write(gRoot + "/sentinel.txt", "outside the store");
    write(gRoot + "/sentinel.ver", "<Version number=\"1\"/>");
    write(gStore + "/old.png", "old");
    write(gStore + "/old.ver", "<Version number=\"1\"/>");
    write(gStore + "/Tumbel/update.sql", "UPDATE LevelInfo SET Stars = 1 WHERE ID = 2;");
    gFiles->files[kDescription] = std::string(reinterpret_cast<char const*>(data), size);
    ZipUtilities::LoadArchiveDescription(kDescription, gStore, false);
    if (!FileHelper::fileExists(gRoot + "/sentinel.txt") || !FileHelper::fileExists(gRoot + "/sentinel.ver")) {
        std::abort();
    }
    FuzzSupport::FreshDatabase::readBack();
    DatabaseManager::closeDatabase();
    return 0;
}
