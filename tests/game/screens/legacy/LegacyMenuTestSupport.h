// The fixture of the earlier chapter select and level grid: the menu tests' GL context,
// content, scratch database and recording loader, with the atlases those screens draw from
// and recording screens for every screen they leave for.
#pragma once

#include "Vostrel/core/Message.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/Texture2D.h"
#include "Vostrel/widgets/Widget.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/LogCapture.h"

#include <string>
#include <vector>

namespace LegacyTest {

using Log = TestSupport::LogCapture;

// Whether the widget shows a texture that did not load (the error texture).
inline bool showsMissingTexture(Vostrel::Widget* widget) {
    if (!widget) {
        return false;
    }
    auto* texture = dynamic_cast<Vostrel::Texture2D*>(widget->getTexture(0).get());
    return texture && texture->showsErrorTexture();
}

class LegacyMenuTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        for (char const* atlas : {"stars", "world_select_atlas", "collectibles"}) {
            Vostrel::TextureManager::getManager()->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas +
                                                                        ".imagelist",
                                                                    Vostrel::SharedPtr<Vostrel::Callback>());
        }
        for (unsigned int id : {Tumbel::SCREEN_GAME_SANDBOX, Tumbel::SCREEN_FULL_SCREEN_ALERT,
                                Tumbel::SCREEN_ACHIEVEMENTS, Tumbel::SCREEN_CHALLENGES, Tumbel::SCREEN_SCROLL_GROUP,
                                Tumbel::SCREEN_COLLECTION, Tumbel::SCREEN_DEBUG_MENU}) {
            mRecorder.recorded.insert(id);
        }
        Vostrel::FontManager::getInstancePtr()->setImageBasePath("/Tumbel/Fonts/");
        Tumbel::GameSettings::reloadGameFonts();
        Tumbel::GameSettings::currentStoryline = 1000;
        Tumbel::GameSettings::currentLevelPackIndex = -1;
        Tumbel::GameSettings::currentLevelPackName.clear();
    }

    // Pushes the screen by its id through the factory and applies it at once (no transition).
    template <class S>
    S* open(unsigned int id, Vostrel::PropertyList const& properties = Vostrel::PropertyList()) {
        Vostrel::ScreenManager::pushScreen(id, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        return dynamic_cast<S*>(Vostrel::ScreenManager::peekTop());
    }
    static void leaveAll() {
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
    }
    // Frames of dt seconds on the whole stack.
    static void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            Vostrel::ScreenManager::update(dt);
        }
    }
    // A widget event as a press of the widget sends it.
    template <class S>
    static void press(S* screen, int id) {
        Vostrel::Widget::WidgetActionRet record;
        screen->handleEvent(id, record, screen->getWidgetManager()->getWidget(id));
    }
    static Vostrel::Message message(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList()) {
        return Vostrel::Message(Vostrel::MC_Game, id, payload);
    }
    // Fraction of the rectangle's pixels for which the test holds.
    template <class Test>
    double share(int x0, int y0, int x1, int y1, Test test) const {
        int hits = 0;
        int all = 0;
        for (int y = y0; y < y1; y += 2) {
            for (int x = x0; x < x1; x += 2) {
                hits += test(pixelAt(x, y)) ? 1 : 0;
                ++all;
            }
        }
        return all ? double(hits) / all : 0.0;
    }
};

} // namespace LegacyTest
