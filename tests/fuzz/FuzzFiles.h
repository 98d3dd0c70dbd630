// What the fuzz targets that reach the texture manager share: a headless GL context, the
// screen size, an in-memory file handler asked before the folders, and a small image to
// serve as a page or a texture.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"

#include "tests/fuzz/HeadlessGL.h"
#include "tests/support/MemoryFileHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace FuzzSupport {

// An 8 x 8 opaque PNG.
inline std::string smallPng() {
    static unsigned char const kBytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc4, 0x0f, 0xbe, 0x8b, 0x00,
        0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xdf, 0xe0, 0xf0, 0x1f, 0x1f, 0x66,
        0x18, 0x19, 0x0a, 0x00, 0x8c, 0x4e, 0xaf, 0x81, 0x08, 0xfe, 0x2c, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x49,
        0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<char const*>(kBytes), sizeof kBytes);
}

// The context, the screen and the file handler, with the small image under each of the
// names given; the handler lives to the end of the run.
inline TestSupport::MemoryFileHandler* setUpGraphics(std::initializer_list<char const*> images = {}) {
    makeHeadlessContext();
    Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280, 720);
    Vostrel::ScreenCoord::setDesignResolution(Vostrel::Vector2(320, 480));
    auto* files = new TestSupport::MemoryFileHandler;
    Vostrel::FileManager::getInstancePtr()->addFileHandler(0, files);
    for (char const* name : images) {
        files->files[name] = smallPng();
    }
    return files;
}

// Puts the input under the name for the reader; false (nothing served) for an input over
// 1 MiB, which no reader of the game is given.
inline bool serve(TestSupport::MemoryFileHandler* files, std::string const& name, uint8_t const* data, size_t size) {
    if (size > (1u << 20)) {
        return false;
    }
    files->files[name] = std::string(reinterpret_cast<char const*>(data), size);
    return true;
}

// Runs a load with a callback that counts its answers; anything but one answer is a
// finding (a loader that fails still answers once).
template <class Load> void expectOneAnswer(Load load) {
    static int answers;
    answers = 0;
    load(Vostrel::CreateCallbackPtr([](void*) { ++answers; }));
    if (answers != 1) {
        std::abort();
    }
}

} // namespace FuzzSupport
