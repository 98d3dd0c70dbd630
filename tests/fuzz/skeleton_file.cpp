// Reads arbitrary bytes as a skeleton file, then lays out, updates and sets up whatever
// skeleton it gives. Whatever the file says (nesting, names taken twice, missing
// attributes), building must not crash or leak.
#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/XML.h"
#include "tests/fuzz/FuzzSkeleton.h"

#include <cstdint>
#include <memory>

using namespace Vostrel;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Logger::mMinimalSeverityToLog = 6;
    std::unique_ptr<char[]> copy = FuzzSupport::copyInput(data, size);
    if (!copy)
        return 0;
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = AnimationFiles::loadDocument(copy.get(), static_cast<unsigned>(size), "Skeleton", doc, "fuzz");
    std::unique_ptr<Skeleton> skeleton(Skeleton::createFromXmlNode(root));
    XML::cleanupDoc(doc);
    if (skeleton) {
        skeleton->setLayer(10);
        skeleton->setScreenSpace(true);
        skeleton->setBindPose();
        skeleton->setSkeletonToBindPose();
        skeleton->scaleSpriteScale(Vector2(2, 2));
        for (auto const& bone : skeleton->getBones())
            (void)bone.second->getWorldPosition2D();
        skeleton->update(0.1f);
    }
    return 0;
}
