// Feeds arbitrary bytes as "/Tumbel/Data/Portal.xml" to the portal settings and asks them
// every question the portal and the results screen ask, for the packs the file named and
// for one it did not.
#include "Vostrel/core/FileManager.h"
#include "game/screens/PortalSettings.h"
#include "tests/support/MemoryFileHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static TestSupport::MemoryFileHandler* files = [] {
        auto* handler = new TestSupport::MemoryFileHandler();
        Vostrel::FileManager::getInstancePtr()->addFileHandler(0, handler);
        return handler;
    }();
    files->put("/Tumbel/Data/Portal.xml", reinterpret_cast<char const*>(data), size);
    Tumbel::PortalSettings settings;
    std::vector<std::string> packs{"NOT_IN_THE_FILE"};
    for (auto const& episode : settings.episodes()) {
        packs.push_back(episode.first);
    }
    for (std::string const& pack : packs) {
        for (char const* transition : {"world", "intro", "fullscreen", "payoff"}) {
            for (char const* property : {"uv_pos", "widget_pos", "screen_pos", "uv_scale", "to_pos", "to_delay"}) {
                settings.getTransitionPosition(pack, transition, property);
                settings.getTransitionScale(pack, transition, property);
            }
        }
        for (int level : {-1, 0, 1, 2}) {
            settings.getAnimation(pack, level, "success");
            settings.getAnimationSkeletonActorData(pack, level);
            settings.getInitialSceneProps(pack, level);
        }
    }
    return 0;
}
