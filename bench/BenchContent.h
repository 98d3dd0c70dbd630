// The built content folder for the benchmarks: found through TUMBEL_BINARY_DIR, else beside
// the bench folder, and mounted as the game mounts it (the folder, then the texture archive).
// Also the allocator setting that keeps frame timings independent of the runs before.
#pragma once

#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/screens/ScreenManager.h"
#include "tests/support/GLTestContext.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace BenchContent {

inline std::string contentDir() {
    if (const char* binary = std::getenv("TUMBEL_BINARY_DIR")) {
        return std::string(binary) + "/content";
    }
    char exe[4096] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    // build/bench/bench_<name> -> build/content
    path = path.substr(0, path.rfind('/'));
    return path.substr(0, path.rfind('/')) + "/content";
}

// Once per process; never removed: the benchmark process ends with it.
inline void mountContent() {
    static bool mounted = false;
    if (mounted) {
        return;
    }
    mounted = true;
    std::string const dir = contentDir();
    Vostrel::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(dir, 1);
    Vostrel::FileManager::getInstancePtr()->addFileHandler(
        Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1,
        new Vostrel::FileManager::FH_ZipFileSystem(dir + "/Tumbel/vostex.bin", "/Tumbel/Textures/"));
}

// The headless GL context set up as the game's screen (1280 x 720, design 320 x 480, the OES
// functions fetched); null without one.
inline TestSupport::GLTestContext* screenContext() {
    TestSupport::GLTestContext* gl = TestSupport::GLTestContext::get();
    if (gl) {
        Vostrel::GLExtensions::fetchOESFunctions();
        Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280, 720);
        Vostrel::ScreenCoord::setDesignResolution(Vostrel::Vector2(320, 480));
    }
    return gl;
}

// A copy of the built template database at path, opened as the game database.
inline bool openDatabaseCopy(std::string const& path) {
    std::error_code ignored;
    std::filesystem::copy_file(contentDir() + "/Tumbel/Data/tobbs.db", path,
                               std::filesystem::copy_options::overwrite_existing, ignored);
    return Vostrel::DatabaseManager::openDatabase(path);
}

// Empties the screen stack at once, closes the game database and removes its copy.
inline void closeScreensAndDatabase(std::string const& path) {
    Vostrel::ScreenManager::popAllScreens();
    Vostrel::ScreenManager::commitScreenChanges();
    Vostrel::ScreenManager::update(0.0f);
    Vostrel::DatabaseManager::closeDatabase();
    std::remove(path.c_str());
}

// The GL driver takes and gives back buffers of a few hundred kilobytes every frame.
// Whether the C library serves them from its heap or maps fresh pages for each (page faults
// on every frame, up to a hundred times slower in a virtual machine) depends on what the
// process happened to free before: the library raises its mapping threshold after freeing
// a large block. A frame could measure 3 ms or 300 ms depending on the runs before it.
// Pinned, every run measures the heap-served frame a long-running game settles into.
inline void steadyAllocator() {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

} // namespace BenchContent
