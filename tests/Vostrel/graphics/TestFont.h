// The test font of tests/fixtures/fonts, registered as "normal" through the file,
// texture and font managers (needs the GL test context).
#pragma once

#include "Vostrel/core/FileManager.h"
#include "Vostrel/graphics/FontManager.h"

#include <cstdlib>
#include <string>

namespace TestFont {

inline void addFixtureFolder() {
    static bool added = false;
    if (!added) {
        added = true;
        char const* dir = std::getenv("TUMBEL_FIXTURES");
        Vostrel::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(
            std::string(dir ? dir : "tests/fixtures") + "/fonts", 5);
    }
    Vostrel::FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
}

inline Vostrel::BitmapFont* normal() {
    addFixtureFolder();
    Vostrel::FontManager* fm = Vostrel::FontManager::getInstancePtr();
    if (!fm->getFont("normal")) {
        fm->addFont("normal", "/Tumbel/Fonts/test.fnt");
    }
    return fm->getFont("normal");
}

} // namespace TestFont
