// Feeds arbitrary bytes to a skeleton's animation manager as a binary animation list, with
// and without a filter, then plays whatever loaded. A list that does not fit its bytes
// must add nothing and leave no filter behind.
#include "Vostrel/animation/SkeletonAnimationManager.h"
#include "Vostrel/core/Logger.h"
#include "tests/fuzz/FuzzSkeleton.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Vostrel;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Logger::mMinimalSeverityToLog = 6;
    std::unique_ptr<char[]> copy = FuzzSupport::copyInput(data, size);
    if (!copy)
        return 0;
    for (int filtered = 0; filtered < 2; ++filtered) {
        std::unique_ptr<Skeleton> skeleton = FuzzSupport::makeHomeSkeleton();
        SkeletonAnimationManager& manager = skeleton->getAnimationManager();
        if (filtered)
            SkeletonAnimationManager::tempAnimationsToLoad = {"tb_wave", "tb_blink"};
        bool read = manager._readAnimationListBin(copy.get(), static_cast<unsigned>(size), "fuzz");
        if (!SkeletonAnimationManager::tempAnimationsToLoad.empty())
            std::abort();
        if (!read && !manager.getAnimations().empty())
            std::abort();
        FuzzSupport::playEach(*skeleton);
    }
    return 0;
}
