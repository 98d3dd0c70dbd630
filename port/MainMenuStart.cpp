/*
 * Opens the main menu directly when the environment asks for it, requesting the interface atlases,
 * the sound list and the fonts before queuing the menu that draws with them.
 */
#include "port/MainMenuStart.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/ScreenSettings.h"
#include "port/GameStartup.h"

#include <cstdlib>
#include <cstring>

namespace Port {

bool openMainMenuFirst() {
    char const* const setting = std::getenv(kOpenMainMenuFirstVariable);
    // Only the exact text "1" counts: an unset variable, "0" or "true" leaves start-up untouched.
    if (!setting || std::strcmp(setting, "1") != 0) {
        return false;
    }
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    for (char const* atlas : {"ui_atlas", "particles", "MainMenu_Hub_atlas"}) {
        // "particles" becomes "/Tumbel/Textures/particles.imagelist"; the callback pointer is
        // empty, so nothing here hears of a finished load.
        textures->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas + ".imagelist",
                                   Vostrel::SharedPtr<Vostrel::Callback>());
    }
    Vostrel::SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000);
    Vostrel::FontManager* fonts = Vostrel::FontManager::getInstancePtr();
    fonts->setImageBasePath("/Tumbel/Fonts/");
    fonts->addFont("normal", "/Tumbel/Fonts/Headline.fnt");
    fonts->addFont("outlined", "/Tumbel/Fonts/Headline-outline.fnt");
    Tumbel::ScreenSettings::goMainMenu_v2(true);
    return true;
}

} // namespace Port
