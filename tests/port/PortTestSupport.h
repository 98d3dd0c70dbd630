// Helpers of the port tests: an injected clock whose sleeps only move its own time, a
// scratch working folder holding a copy of the built content folder, and a screen that
// records what the screen stack does to it with the steps it is given.
#pragma once

#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"
#include "port/FrameLoop.h"
#include "port/PortClock.h"
#include "port/TumbelGame_OSKA.h"
#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace PortTest {

// Time moves only when the test says so or when the port sleeps; nothing waits.
class FakeClock : public Port::PortClock {
public:
    uint32_t wallMilliseconds() override { return static_cast<uint32_t>(wallMs); }
    int64_t monotonicMicroseconds() override { return microseconds; }
    void sleepMicroseconds(int64_t amount) override {
        sleeps.push_back(amount);
        if (amount > 0) {
            advanceMicroseconds(amount);
        }
    }
    void advanceMicroseconds(int64_t amount) {
        microseconds += amount;
        wallMs += static_cast<uint64_t>(amount / 1000);
    }
    void advanceMilliseconds(int64_t amount) { advanceMicroseconds(amount * 1000); }

    uint64_t wallMs = 1000000;
    int64_t microseconds = 0;
    std::vector<int64_t> sleeps;
};

// Installs a clock for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(Port::PortClock& clock) : mPrevious(Port::PortClock::install(&clock)) {}
    ~ScopedClock() { Port::PortClock::install(mPrevious); }
    ScopedClock(ScopedClock const&) = delete;
    ScopedClock& operator=(ScopedClock const&) = delete;

private:
    Port::PortClock* mPrevious;
};

inline std::string builtContentDir() {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/content";
}

// A scratch working folder with a copy of the content the build wrote (build/content/Tumbel;
// not what a game run left beside it there), as the game runs.
class ScratchContent : public TestSupport::ScratchFolder {
public:
    ScratchContent() : ScratchFolder("tumbel_port") {
        std::error_code error;
        std::filesystem::copy(builtContentDir() + "/Tumbel", path() + "/Tumbel",
                              std::filesystem::copy_options::recursive, error);
        EXPECT_FALSE(error) << "copying " << builtContentDir() << ": " << error.message();
    }
};

// A screen that writes each call, with its step, into a log.
class StepRecordingScreen : public Vostrel::GameScreen {
public:
    StepRecordingScreen(unsigned int name, std::vector<std::string>& log) : GameScreen(name), mLog(log) {}
    void enter() override { mLog.push_back("enter"); }
    void exit() override { mLog.push_back("exit"); }
    void update(float dt, bool) override {
        std::ostringstream text;
        text << "update " << dt;
        mLog.push_back(text.str());
        if (onUpdate) {
            onUpdate();
        }
    }
    void draw(int layer) override {
        if (layer == 0) {
            mLog.push_back("draw");
        }
    }

    std::function<void()> onUpdate;

private:
    std::vector<std::string>& mLog;
};

// Makes one kind of screen for one name; registered with the screen stack while it lives.
class OneScreenLoader {
public:
    OneScreenLoader(unsigned int name, std::function<Vostrel::GameScreen*()> maker,
                    unsigned int priority = 10)
        : mName(name), mMaker(std::move(maker)),
          mCallback(Vostrel::CreateMemberCallbackPtr(*this, &OneScreenLoader::screenFromName)) {
        Vostrel::ScreenManager::addScreenLoader(mCallback, priority);
    }
    ~OneScreenLoader() { Vostrel::ScreenManager::removeScreenLoader(mCallback); }

    void screenFromName(void* data) {
        Vostrel::ScreenLoaderRequest* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
        if (request->name == mName) {
            ++made;
            request->screen = mMaker();
        }
    }

    int made = 0;

private:
    unsigned int mName;
    std::function<Vostrel::GameScreen*()> mMaker;
    Vostrel::SharedPtr<Vostrel::Callback> mCallback;
};

// Collects the game's messages (it consumes none).
class MessageCatcher : public Vostrel::MessageReceiver {
public:
    MessageCatcher() : MessageReceiver(Vostrel::MC_Game) {}
    bool messageRx(Vostrel::Message const& message) override {
        messages.push_back(message);
        return false;
    }
    int count(int id) const {
        int n = 0;
        for (Vostrel::Message const& message : messages) {
            n += message.mID == id;
        }
        return n;
    }
    // The last message with the id (one must have come).
    Vostrel::Message const& last(int id) const {
        for (size_t i = messages.size(); i-- > 0;) {
            if (messages[i].mID == id) {
                return messages[i];
            }
        }
        ADD_FAILURE() << "no message " << id;
        static Vostrel::Message const sNone(0, 0);
        return sNone;
    }
    std::vector<Vostrel::Message> messages;
};

// The game object of the platform's class and a fresh frame loop on the 1280x720 screen,
// as Game_Run has them before its first frame (the GL context must be current).
inline void prepareGameFrames() {
    Vostrel::GLExtensions::fetchOESFunctions();
    Tumbel::TumbelGame_OSKA::installAsGameClass();
    tumbel = Tumbel::TumbelGame::getInstance();
    Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280.0f, 720.0f);
    Port::frameLoopState() = Port::FrameLoopState();
}

// Empties the screen stack.
inline void clearScreens() {
    Vostrel::ScreenManager::popAllScreens();
    Vostrel::ScreenManager::commitScreenChanges();
    Vostrel::ScreenManager::update(0.0f);
}

} // namespace PortTest
