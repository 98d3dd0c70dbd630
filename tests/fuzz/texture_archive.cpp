// Reads arbitrary bytes as the texture archive ("vostex.bin", a zip archive mounted under a
// prefix): opens it through its file handler, then reads and checks every entry it lists.
// A damaged archive or entry reads as missing; nothing may crash or run away with memory.
#include "Vostrel/core/FileManager.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Vostrel;

namespace {

std::string gPath;
int gAnswers = 0;

void read(void* data) {
    ++gAnswers;
    auto* params = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    delete[] params->mBuffer;
    params->mBuffer = nullptr;
}

void exists(void*) {
    ++gAnswers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A file per fuzzing process, in memory where the system offers it.
    gPath = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz_vostex_") +
            std::to_string(getpid()) + ".bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (4u << 20)) {
        return 0;
    }
    FILE* file = std::fopen(gPath.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        FileManager::FH_ZipFileSystem archive(gPath, "/Tumbel/Textures/");
        size_t count = 0;
        for (std::string const& entry : archive.getEntryNames()) {
            if (++count > 64) {
                break;
            }
            gAnswers = 0;
            archive.readFile("/" + entry, CreateCallbackPtr(&read), PropertyList());
            archive.fileExists("/" + entry, CreateCallbackPtr(&exists), PropertyList());
            if (gAnswers != 2) {
                std::abort();
            }
        }
        archive.readFile("/Tumbel/Textures/absent.png", CreateCallbackPtr(&read), PropertyList());
    }
    unlink(gPath.c_str());
    return 0;
}
