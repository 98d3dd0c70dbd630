// Feeds arbitrary bytes to a skeleton's animation manager as an XML animation list, with
// and without a filter, then plays whatever loaded.
#include "Vostrel/animation/SkeletonAnimationManager.h"
#include "Vostrel/core/Logger.h"
#include "tests/fuzz/FuzzSkeleton.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

using namespace Vostrel;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Logger::mMinimalSeverityToLog = 6;
    std::unique_ptr<char[]> copy = FuzzSupport::copyInput(data, size);
    if (!copy)
        return 0;
    const std::set<std::string> filter{"tb_wave", "tb_idle"};
    for (int filtered = 0; filtered < 2; ++filtered) {
        std::unique_ptr<Skeleton> skeleton = FuzzSupport::makeHomeSkeleton();
        skeleton->getAnimationManager()._readAnimationListXml(copy.get(), static_cast<unsigned>(size),
                                                              filtered ? &filter : nullptr, "fuzz");
        FuzzSupport::playEach(*skeleton);
    }
    return 0;
}
