// Game screens that record what the stack gives them, made by a test loader asked before
// the game's factory, for tests that follow navigation on the real screen stack.
#pragma once

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/TQScreen.h"

#include <set>
#include <vector>

namespace TestScreens {

// A game screen that keeps the properties it was given.
class RecordingTQScreen : public Tumbel::TQScreen {
public:
    explicit RecordingTQScreen(unsigned int name) : TQScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void loadPropertyList(Vostrel::PropertyList const& p) override { properties = p; }
    Vostrel::PropertyList properties;
};

// Makes recording screens for the ids navigation reaches, except those left to the
// factory; the sandbox gameplay screen carries the gameplay id, as the real one does.
class RecordingLoader {
public:
    void screenFromName(void* data) {
        auto* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        if (request->name < 500 || request->name > 548 || request->name == 503 || request->name == 536 ||
            leftToFactory.count(request->name)) {
            return;
        }
        made.push_back(request->name);
        unsigned int carried =
            request->name == Tumbel::SCREEN_GAME_SANDBOX ? Tumbel::SCREEN_GAME : request->name;
        request->screen = new RecordingTQScreen(carried);
    }
    std::vector<unsigned int> made;
    std::set<unsigned int> leftToFactory;
};

// Lets the stack's queue apply, through any transition.
inline void flushScreenChanges() {
    using Vostrel::ScreenManager;
    for (int i = 0; i < 400 && (ScreenManager::isTransitioning() || ScreenManager::getFlushMethod() == 0);
         ++i) {
        ScreenManager::update(0.05f);
    }
    ScreenManager::update(0.0f);
}

} // namespace TestScreens
