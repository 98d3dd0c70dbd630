#ifndef TESTS_VOSTREL_CORE_RECORDINGSCREENS_H
#define TESTS_VOSTREL_CORE_RECORDINGSCREENS_H

// Small screens, a screen loader and a scripted transition that write what the screen
// stack does to them into one log, for the screen stack and game base tests.

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/TransitionLoader.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace TestScreens {

typedef std::vector<std::string> Log;

inline Log& eventLog() {
    static Log sLog;
    return sLog;
}

inline void record(std::string const& entry) {
    eventLog().push_back(entry);
}

// The log since the last call, keeping only the entries that start with one of the prefixes
// (all when none are given).
inline Log takeLog(std::vector<std::string> const& prefixes = {}) {
    Log taken;
    for (std::string const& entry : eventLog()) {
        bool keep = prefixes.empty();
        for (std::string const& prefix : prefixes) {
            keep = keep || entry.compare(0, prefix.size(), prefix) == 0;
        }
        if (keep) {
            taken.push_back(entry);
        }
    }
    eventLog().clear();
    return taken;
}

inline std::string pixels(Vostrel::Vector2 const& v) {
    std::ostringstream text;
    text << v.x << "," << v.y;
    return text.str();
}

// Names used by the tests: the screen's letter is its log prefix.
enum : unsigned int { SCREEN_A = 9001, SCREEN_B, SCREEN_C, SCREEN_D, SCREEN_OVERLAY, SCREEN_UNKNOWN = 9999 };

inline std::string letterFor(unsigned int name) {
    switch (name) {
    case SCREEN_A:
        return "A";
    case SCREEN_B:
        return "B";
    case SCREEN_C:
        return "C";
    case SCREEN_D:
        return "D";
    case SCREEN_OVERLAY:
        return "O";
    default:
        return "?" + std::to_string(name);
    }
}

class RecordingScreen : public Vostrel::GameScreen {
public:
    explicit RecordingScreen(unsigned int name) : GameScreen(name), mLetter(letterFor(name)) {}
    ~RecordingScreen() override { record(mLetter + ".deleted"); }

    void enter() override {
        record(mLetter + ".enter");
        if (onEnter) {
            onEnter();
        }
    }
    void exit() override { record(mLetter + ".exit"); }
    void update(float, bool isTop) override { record(mLetter + (isTop ? ".update(top)" : ".update")); }
    void loading(float dt) override {
        record(mLetter + ".loading");
        GameScreen::loading(dt);
    }
    void draw(int layer) override { record(mLetter + ".draw" + std::to_string(layer)); }
    void loadPropertyList(Vostrel::PropertyList const& properties) override {
        record(mLetter + ".load" + (properties.keyExists("tag") ? " " + properties["tag"].asString() : ""));
    }
    void beingStacked() override { record(mLetter + ".beingStacked"); }
    void regainedTop() override { record(mLetter + ".regainedTop"); }
    void backKeyPressed() override { record(mLetter + ".back"); }
    void notifyTransitionPhaseChange(unsigned int phase) override {
        record(mLetter + ".phase" + std::to_string(phase));
    }
    void touchDown(int finger, Vostrel::Vector2 position) override {
        record(mLetter + ".down" + std::to_string(finger) + " " + pixels(position));
    }
    void touchMoved(int finger, Vostrel::Vector2 position, Vostrel::Vector2 previous) override {
        record(mLetter + ".moved" + std::to_string(finger) + " " + pixels(position) + " " + pixels(previous));
    }
    void touchUp(int finger, Vostrel::Vector2 position) override {
        record(mLetter + ".up" + std::to_string(finger) + " " + pixels(position));
    }
    void touchLost(int finger) override { record(mLetter + ".lost" + std::to_string(finger)); }
    void scrollWheelUp() override { record(mLetter + ".wheelUp"); }
    void scrollWheelDown() override { record(mLetter + ".wheelDown"); }
    void recreateGraphicsContext() override { record(mLetter + ".recreate"); }
    void resetFingers() override {
        record(mLetter + ".resetFingers");
        GameScreen::resetFingers();
    }
    bool consumesInput() override { return consumes; }

    void setLowerScreensUpdate(bool allow) { mAllowLowerScreensToUpdate = allow; }
    void setWidgetManager(Vostrel::WidgetManager* manager) { mWidgetManager = manager; }

    bool consumes = true;
    std::function<void()> onEnter;

private:
    std::string mLetter;
};

// Makes RecordingScreens for the test names; a test may set a maker for a name.
class TestScreenLoader {
public:
    void screenFromName(void* data) {
        Vostrel::ScreenLoaderRequest* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        std::map<unsigned int, std::function<Vostrel::GameScreen*()>>::iterator maker =
            makers.find(request->name);
        if (maker != makers.end()) {
            request->screen = maker->second();
        } else if (request->name >= SCREEN_A && request->name <= SCREEN_OVERLAY) {
            request->screen = new RecordingScreen(request->name);
        }
    }

    std::map<unsigned int, std::function<Vostrel::GameScreen*()>> makers;
};

// Reports a scripted list of phases, one per update, then 4.
class ScriptedTransition : public Vostrel::Transition {
public:
    static std::vector<unsigned int>& script() {
        static std::vector<unsigned int> sScript;
        return sScript;
    }

    ScriptedTransition() : mPhases(script()) {}
    ~ScriptedTransition() override { record("T.deleted"); }

    using Vostrel::Transition::setup;
    void setup(float duration) override {
        mDuration = duration;
        record("T.setup");
    }
    unsigned int update(float) override {
        unsigned int phase = mStep < mPhases.size() ? mPhases[mStep] : Phase_Finished;
        ++mStep;
        record("T.update" + std::to_string(phase));
        return phase;
    }
    void draw() override { record("T.draw"); }

private:
    std::vector<unsigned int> mPhases;
    size_t mStep = 0;
};

// The phase of every update of dt until 4 (at most 1000 updates).
inline std::vector<unsigned int> runPhases(Vostrel::Transition& transition, float dt) {
    std::vector<unsigned int> phases;
    for (int i = 0; i < 1000; ++i) {
        phases.push_back(transition.update(dt));
        if (phases.back() == Vostrel::Transition::Phase_Finished) {
            break;
        }
    }
    return phases;
}

// Transition id of the scripted transition.
unsigned int const kScriptedTransitionId = 77;

inline void scriptedTransitionFactory(void* data) {
    Vostrel::TransitionLoaderRequest* request = static_cast<Vostrel::TransitionLoaderRequest*>(data);
    if (request->id == kScriptedTransitionId) {
        request->transition = new ScriptedTransition();
    }
}

// Registers the scripted transition factory once per process.
inline void registerScriptedTransition() {
    static bool sRegistered = false;
    if (!sRegistered) {
        Vostrel::TransitionLoader::addTransitionLoader(
            Vostrel::CreateCallbackPtr(&scriptedTransitionFactory));
        sRegistered = true;
    }
}

// Puts the screen stack back to empty: pops everything, lets running transitions end and
// drops the loader and callbacks the test installed.
inline void resetScreenManager(Vostrel::SharedPtr<Vostrel::Callback> const& loader) {
    using Vostrel::ScreenManager;
    // First, since they may point at objects of the finished test.
    ScreenManager::setPostUpdateCallback(Vostrel::SharedPtr<Vostrel::Callback>());
    ScreenManager::setPostDrawCallback(Vostrel::SharedPtr<Vostrel::Callback>());
    ScreenManager::setTouchFirstResponderCallback(Vostrel::SharedPtr<Vostrel::Callback>());
    ScreenManager::hooks() = Vostrel::ScreenManagerHooks();
    for (int i = 0; i < 100 && ScreenManager::isTransitioning(); ++i) {
        ScreenManager::update(0.0f);
    }
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ScreenManager::popResumeScreen();
    ScreenManager::popGraphicsContextRestoreScreen();
    ScreenManager::destroyDebugInfoOverlay();
    ScreenManager::requestDestroyLoadingOverlay();
    ScreenManager::update(0.0f);
    ScreenManager::removeScreenLoader(loader);
    ScreenManager::setLayerCount(1);
    eventLog().clear();
}

} // namespace TestScreens

#endif
