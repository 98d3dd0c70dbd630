// Game screens that record what the stack gives them, made by a test loader asked before
// the game's factory, for tests that follow navigation on the real screen stack.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/TQScreen.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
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

// The real screen stack for one screen under test: the game's factory behind a recording
// loader that makes every screen but the ones left to the factory, two screen layers, and
// the navigation database fixture written into a scratch folder and opened.
class RecordingStack {
public:
    // False when the database does not open.
    bool open(std::string const& folder, std::set<unsigned int> const& leftToFactory) {
        char const* fixtures = std::getenv("TUMBEL_FIXTURES");
        DbTest::makeDatabase(folder + "/game.db",
                             DbTest::readFile(std::string(fixtures ? fixtures : "tests/fixtures") +
                                              "/screens/navigation.sql"));
        recorder.leftToFactory = leftToFactory;
        Vostrel::ScreenManager::addScreenLoader(mRecording, 10);
        Vostrel::ScreenManager::addScreenLoader(mFactory, 50);
        Vostrel::ScreenManager::setLayerCount(2);
        return Vostrel::DatabaseManager::openDatabase(folder + "/game.db");
    }
    // Lets the queue apply, pops every screen and takes the loaders and the database away.
    void close() {
        flushScreenChanges();
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        Vostrel::ScreenManager::removeScreenLoader(mRecording);
        Vostrel::ScreenManager::removeScreenLoader(mFactory);
        Vostrel::ScreenManager::setLayerCount(1);
        Vostrel::DatabaseManager::closeDatabase();
    }
    // Pushes the id with the properties and lets the stack make it.
    static Vostrel::GameScreen* push(unsigned int id, Vostrel::PropertyList const& properties) {
        Vostrel::ScreenManager::pushScreen(id, properties);
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
        return Vostrel::ScreenManager::peekTop();
    }
    static void popAll() {
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::commitScreenChanges();
        Vostrel::ScreenManager::update(0.0f);
    }
    // A finger down for one frame of dt and up again, at a fraction of the screen.
    static void tap(Vostrel::Vector2 const& at, float dt, int finger = 7) {
        Vostrel::ScreenManager::touchDown(finger, at);
        Vostrel::ScreenManager::update(dt);
        Vostrel::ScreenManager::touchUp(finger, at);
        Vostrel::ScreenManager::update(dt);
    }
    static std::vector<unsigned int> names() {
        std::vector<unsigned int> out;
        for (int i = 0; i < Vostrel::ScreenManager::getScreenCount(); ++i) {
            out.push_back(Vostrel::ScreenManager::getScreenAt(i)->getName());
        }
        return out;
    }
    static RecordingTQScreen* top() {
        return dynamic_cast<RecordingTQScreen*>(Vostrel::ScreenManager::peekTop());
    }
    size_t made(unsigned int id) const {
        return size_t(std::count(recorder.made.begin(), recorder.made.end(), id));
    }

    RecordingLoader recorder;

private:
    Tumbel::ScreenLoader mLoader;
    Vostrel::SharedPtr<Vostrel::Callback> mRecording =
        Vostrel::CreateMemberCallbackPtr(recorder, &RecordingLoader::screenFromName);
    Vostrel::SharedPtr<Vostrel::Callback> mFactory =
        Vostrel::CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace TestScreens
