// Feeds arbitrary bytes to the sound list reader, then uses whatever it registered the
// way the game does: one-shots, instances, music requests, freeing. Runs in an empty
// scratch folder with the stand-in's fake platform, so nothing is played or read from the
// real content.
#include "Vostrel/core/Logger.h"
#include "Vostrel/sound/SoundManager.h"
#include "platform/tvkit/TvkitTesting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using Vostrel::SoundManager;

namespace {
tvkit::testing::FakePlatform* gFake = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The corpus folders and inputs named on the command line are read after this returns,
    // from the scratch folder: relative ones are made absolute while the start folder is known.
    std::string const start = std::filesystem::current_path().string();
    // Kept for the run (argv points into it); reserved so that no string moves.
    static std::vector<std::string> absolute;
    absolute.reserve(static_cast<size_t>(*argc));
    for (int i = 1; i < *argc; ++i) {
        char const* arg = (*argv)[i];
        if (arg[0] != '-' && arg[0] != '/') {
            absolute.push_back(start + "/" + arg);
            (*argv)[i] = &absolute.back()[0];
        }
    }
    char pattern[] = "/tmp/fuzz_sound_list_XXXXXX";
    if (char* dir = mkdtemp(pattern)) {
        if (chdir(dir) != 0) {
            std::abort();
        }
    }
    Vostrel::Logger::setOutputEnabled(false);
    gFake = new tvkit::testing::FakePlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    gFake->clearCalls();
    SoundManager* sm = SoundManager::getInstancePtr();
    sm->setSoundVolume(1.0f);
    if (sm->_parseSoundList(reinterpret_cast<char const*>(data), static_cast<unsigned int>(size), "fuzz")) {
        int played = 0;
        for (auto const& group : sm->getSoundGroups()) {
            int id = static_cast<int>(group.first);
            sm->playSoundFromGroup(id, 1.0f, 1.0f);
            sm->preloadSoundGroup(id);
            sm->getFilenameForSoundInGroup(id, 0);
            if (++played > 16) {
                break;
            }
        }
        for (auto const& music : sm->getMusicGroups()) {
            sm->mRequestedMusicGroup = static_cast<int>(music.first);
            sm->mRequestedMusicTrack = 0;
            sm->update(0.016f);
            sm->update(0.016f);
            break;
        }
        sm->initDefaultSubtitleText();
        sm->optimize(false);
        sm->optimize(true);
    }
    SoundManager::teardown();
    return 0;
}
