// Shared helpers of the sound tests: a scratch working folder, WAV bytes made on the spot,
// a file handler that counts and can hold back reads, and a fixture over the stand-in's
// fake platform.
#pragma once

#include "Vostrel/app/ZipUtilities.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SoundTest {

// A fresh folder that is the working folder while this lives (content paths
// "/Tumbel/..." resolve against it).
class ScratchFolder : public TestSupport::ScratchFolder {
public:
    ScratchFolder() : TestSupport::ScratchFolder("vostrel_sound") {}
};

using TestSupport::writeFile;

// A mono 16-bit PCM WAV of `frames` frames at `rate`, every sample `value`.
inline std::string makeWav(int rate, uint32_t frames, int16_t value = 3000) {
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto le16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    uint32_t dataBytes = frames * 2;
    std::string s = "RIFF";
    le32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    le32(s, 16);
    le16(s, 1);
    le16(s, 1);
    le32(s, static_cast<uint32_t>(rate));
    le32(s, static_cast<uint32_t>(rate) * 2);
    le16(s, 2);
    le16(s, 16);
    s += "data";
    le32(s, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        le16(s, static_cast<uint16_t>(value));
    }
    return s;
}

// Asked before the folder handler: records every read it sees and, while holding, keeps
// reads back until release() passes them on.
class RecordingHandler : public Vostrel::FileManager::FileHandler {
public:
    RecordingHandler() { Vostrel::FileManager::getInstancePtr()->addFileHandler(0, this); }
    ~RecordingHandler() override { Vostrel::FileManager::getInstancePtr()->removeFileHandler(this); }

    void readFile(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                  Vostrel::PropertyList const& userData) override {
        mReads.push_back(name);
        if (mHold) {
            mHeld.push_back({name, callback, userData});
            return;
        }
        Vostrel::FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
    }
    void fileExists(std::string const& name, Vostrel::SharedPtr<Vostrel::Callback> callback,
                    Vostrel::PropertyList const& userData) override {
        Vostrel::FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }

    void release() {
        mHold = false;
        std::vector<Held> held;
        held.swap(mHeld);
        for (Held& h : held) {
            Vostrel::FileManager::getInstancePtr()->_readFail(h.name, this, h.callback, h.userData);
        }
    }
    // Reads asked for exactly this (normalised) name.
    int readsOf(std::string const& name) const {
        int n = 0;
        for (std::string const& r : mReads) {
            n += r == name ? 1 : 0;
        }
        return n;
    }

    bool mHold = false;
    std::vector<std::string> mReads;

private:
    struct Held {
        std::string name;
        Vostrel::SharedPtr<Vostrel::Callback> callback;
        Vostrel::PropertyList userData;
    };
    std::vector<Held> mHeld;
};

// Keeps the last instance a sound request handed over.
struct InstanceCatcher {
    std::vector<Vostrel::SharedPtr<Vostrel::SoundEffectInstance>> instances;
    std::vector<std::string> userTags;

    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &InstanceCatcher::got);
    }
    Vostrel::SharedPtr<Vostrel::Callback> fileCallback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &InstanceCatcher::gotFile);
    }
    void got(void* data) {
        auto* r = static_cast<Vostrel::SoundManager::SoundEffectInstanceLoadedParameters*>(data);
        instances.push_back(r->mInstance);
        userTags.push_back(r->mUserData.keyExists("tag") ? r->mUserData["tag"].asString() : "");
    }
    void gotFile(void* data) {
        auto* r = static_cast<Vostrel::SoundManager::SoundFileInstanceLoadedParameters*>(data);
        instances.push_back(r->mInstance);
        userTags.push_back(r->mUserData.keyExists("tag") ? r->mUserData["tag"].asString() : "");
    }
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> last() const {
        return instances.empty() ? Vostrel::SharedPtr<Vostrel::SoundEffectInstance>() : instances.back();
    }
};

// Each test gets the fake platform, a scratch working folder, a fresh sound manager and
// a reset channel table; everything is torn down afterwards.
class FakeSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::srand(7);
        Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
        Vostrel::SoundManager::teardown();
        mFake.clearCalls();
    }
    void TearDown() override {
        Vostrel::SoundManager::teardown();
        Vostrel::MediaChannelTable::reset();
        Vostrel::ScreenManager::hooks() = Vostrel::ScreenManagerHooks();
        Vostrel::ZipUtilities::mRefreshHooks = Vostrel::ZipUtilities::ContentRefreshHooks();
        Vostrel::ZipUtilities::mUserStoreBasePath.clear();
        Vostrel::TextManager::clearAll();
        Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
    }

    Vostrel::SoundManager* sm() { return Vostrel::SoundManager::getInstancePtr(); }

    // The calls the fake saw since the last clear, as text ("TVKIT_MEDIA_Stop(3)").
    std::vector<std::string> calls() { return mFake.callLog(); }
    int countCalls(std::string const& prefix) {
        int n = 0;
        for (std::string const& c : mFake.callLog()) {
            n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return n;
    }

    tvkit::testing::FakePlatform mFake;
    ScratchFolder mFolder;
};

} // namespace SoundTest
