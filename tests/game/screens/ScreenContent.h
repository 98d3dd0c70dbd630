// What the game screens need of the built content on the shared GL context: the content
// folder and texture archive mounted as the game mounts them, the screen size, and the
// English text font registered as "normal".
#pragma once

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "tests/content/ContentTestHelpers.h"

namespace TestScreens {

inline void useScreenContent() {
    Vostrel::GLExtensions::fetchOESFunctions();
    Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280.0f, 720.0f);
    ContentTest::mountContentFolder();
    ContentTest::mountTextureArchive();
    Vostrel::FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
    Vostrel::FontManager::getInstancePtr()->addFont("normal", "/Tumbel/Fonts/Headline.fnt");
}

} // namespace TestScreens
