// Feeds arbitrary bytes to the curve manager as a binary curve collection (every version,
// with and without a group filter), evaluates whatever loads, then unloads it again.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"

using namespace Vostrel;

namespace {

void loadOnce(const uint8_t* data, size_t size, const std::set<std::string>& groups) {
    CurveManager* manager = CurveManager::getManager();
    const std::string path = "/fuzz/collection.bin";
    CurveManager::tempAnimationsToLoad = groups;
    FileManager::ReadFileCallbackParameters params;
    params.mResult = FileManager::kResultRead;
    params.mPath = path;
    params.mLength = static_cast<unsigned>(size);
    // Exactly the input's size, so any read past the end is caught.
    params.mBuffer = new char[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(params.mBuffer, data, size);
    PropertyList userData;
    params.mUserData = &userData;
    manager->_initCurveCollectionLoaded(&params);

    for (const auto& entry : manager->getCurveTable()) {
        const SharedPtr<Curve>& curve = entry.second.mCurve;
        if (!curve)
            continue;
        for (float t : {-1e30f, -3.5f, -1.0f, 0.0f, 0.25f, 1.0f, 2.5f, 7.0f, 1e30f})
            (void)curve->evaluate(t);
        if (curve->getKeyCount() > 0) {
            (void)curve->getMinMaxKeyValue();
            (void)curve->getMinMaxNonTimeValue();
        }
    }
    manager->unloadCurveCollection(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::mMinimalSeverityToLog = 6;
    loadOnce(data, size, std::set<std::string>());
    loadOnce(data, size, std::set<std::string>{"A", "B", "walk"});
    return 0;
}
