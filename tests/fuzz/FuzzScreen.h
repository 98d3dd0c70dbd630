// What the fuzz targets that read files from memory and draw them share: a headless GL
// context, the game's screen size and design resolution, the engine's log switched off,
// and an in-memory file handler asked before any other.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"

#include "tests/fuzz/HeadlessGL.h"
#include "tests/support/MemoryFileHandler.h"

namespace FuzzSupport {

// Once, from LLVMFuzzerInitialize; the handler lives for the whole run.
inline TestSupport::MemoryFileHandler* setUpScreenWithMemoryFiles() {
    makeHeadlessContext();
    Vostrel::Logger::setOutputEnabled(false);
    Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280, 720);
    Vostrel::ScreenCoord::setDesignResolution(Vostrel::Vector2(320, 480));
    TestSupport::MemoryFileHandler* files = new TestSupport::MemoryFileHandler;
    Vostrel::FileManager::getInstancePtr()->addFileHandler(0, files);
    return files;
}

} // namespace FuzzSupport
