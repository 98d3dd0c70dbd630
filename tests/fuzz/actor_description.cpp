// Reads arbitrary bytes as an actor description (with and without filters) for an actor
// whose skeleton has the home character's bones, then plays every animation and group it
// names, with every sound state, for a few frames each.
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Logger.h"
#include "tests/fuzz/FuzzSkeleton.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

void run(char const* buffer, size_t size, std::string const& groups, std::string const& scenes) {
    SkeletonActor actor;
    Skeleton::SkeletonLoadedCallbackParameters loaded{Skeleton::kResultRead,
                                                       FuzzSupport::makeHomeSkeleton().release()};
    actor._skeletonLoaded(&loaded);
    actor._readDescription(buffer, static_cast<unsigned>(size), groups, scenes);
    actor._finishDescription();
    actor.init(Vector2(10, 20), scenes, Vector2(1, -1), true);

    std::vector<std::string> animations = actor.getAnimationNames();
    std::vector<std::string> groupNames;
    for (auto const& entry : actor.getGroupIds())
        groupNames.push_back(entry.first);
    int state = 0;
    for (std::string const& name : animations) {
        actor.playAnimation(name, static_cast<SkeletonActor::AnimationSoundState>(state++ % 3), 0.0f, APM_LOOP, 1,
                            true);
        for (int i = 0; i < 4; ++i)
            actor.update(0.3f);
    }
    for (std::string const& name : groupNames) {
        actor.playAnimationFromGroup(name, APM_ONCE, 0, false);
        for (int i = 0; i < 4; ++i)
            actor.update(0.3f);
    }
    actor.draw(nullptr, 13);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Logger::mMinimalSeverityToLog = 6;
    std::unique_ptr<char[]> copy = FuzzSupport::copyInput(data, size);
    if (!copy)
        return 0;
    std::srand(5);
    run(copy.get(), size, "", "");
    run(copy.get(), size, "Group_Idle|Group_Tapped", "MainMenu");
    return 0;
}
