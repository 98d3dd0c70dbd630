// Feeds arbitrary bytes to the curve file readers (both document forms, with and without
// key thinning), evaluates the curve and round-trips it through its binary records.
#include <cstdint>
#include <memory>
#include <vector>

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/BasicBinaryReader.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

using namespace Vostrel;

namespace {

// Expects a lowercase name; an empty or unknown one falls through to CT_HERMITE, which the caller
// then treats as "no type named" unless the document's root settles it.
int curveTypeOf(const std::string& kind) {
    if (kind == "bezier")
        return CT_BEZIER;
    if (kind == "tweenedlinear")
        return CT_TWEENED_LINEAR;
    if (kind == "linear")
        return CT_LINEAR;
    return CT_HERMITE;
}

// Evaluates the curve far outside and inside its likely key range, then writes it out and builds
// it anew under several flag sets.
void exercise(const Curve& curve, CurveType type) {
    for (float t : {-1e30f, -2.0f, -0.5f, 0.0f, 0.3f, 1.0f, 1.7f, 4.0f, 1e30f})
        (void)curve.evaluate(t);
    (void)curve.getLastTime();
    if (curve.getKeyCount() == 0)
        return;
    const Curve::MinMax time = curve.getMinMaxKeyPosition();
    const Curve::MinMax value = curve.getMinMaxNonTimeValue();
    // Writer and reader must be given the same two records, since both take the time and value
    // ranges from them.
    const CompressionRecord timeRecord(time.first, time.second), valueRecord(value.first, value.second);
    // The sets leave out 3 and 7, so bits 1 and 2 are never passed together.
    for (unsigned flags : {0u, 1u, 2u, 4u, 5u, 6u}) {
        const int size = curve.getWriteSize(flags);
        if (size <= 0)
            continue;
        std::vector<char> bytes(static_cast<size_t>(size));
        const int written = curve.writeToBuffer(bytes.data(), flags, timeRecord, valueRecord);
        // The buffer holds exactly the announced size, so a differing count means getWriteSize and
        // writeToBuffer disagree.
        if (written != size)
            __builtin_trap();
        BasicBinaryReader in(bytes.data(), bytes.size());
        std::unique_ptr<Curve> back(
            Curve::createCurveForTypeFromBuffer(type, flags, in, timeRecord, valueRecord, 0.0f));
        if (back)
            (void)back->evaluate(0.5f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger::mMinimalSeverityToLog = 6;
    xmlDocPtr doc = nullptr;
    xmlNode* root = XML::loadDocMemory(reinterpret_cast<const char*>(data), static_cast<unsigned>(size), doc);
    // Both passes read the same parsed document, so it is freed only after the loop.
    for (float threshold : {0.0f, 0.5f}) {
        std::unique_ptr<Curve> curve(Curve::loadFromXml(root, threshold));
        if (!curve)
            continue;
        std::string kind;
        if (root && XML::getAttribute(root, "type", kind))
            kind = StringHelper::toLower(kind);
        // The reader's own choice decides the record kind; the name only helps to tell.
        CurveType type = static_cast<CurveType>(curveTypeOf(kind));
        // An XnaContent root means Hermite even if its type says "bezier". Under any other root,
        // type "foo" comes back as CT_HERMITE and becomes CT_LINEAR here.
        if (xmlStrEqual(root->name, BAD_CAST "XnaContent"))
            type = CT_HERMITE;
        else if (type == CT_HERMITE)
            type = CT_LINEAR;
        exercise(*curve, type);
    }
    if (doc)
        XML::cleanupDoc(doc);
    return 0;
}
