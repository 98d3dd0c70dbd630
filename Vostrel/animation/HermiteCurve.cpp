/*
 * Evaluates keyframe curves as cubic Hermite segments and supplies the keys and tangents this
 * needs. Loading from XML thins the key list by a value threshold and takes the tangents as
 * written in the text; the ComputeTangent family overwrites them with ones derived from
 * neighbouring keys. Both end up in mKeys, which evaluation reads. Tangents are value changes over
 * a whole segment, not slopes per unit of position, so they depend on key spacing and must be
 * computed again when a key or its neighbour moves.
 */
#include "Vostrel/animation/HermiteCurve.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vostrel/core/XML.h"

namespace Vostrel {

HermiteCurve::HermiteCurve() {}

// Blends from a to b as s runs from 0 to 1. With values 0 and 10, zero tangents and s = 0.5, the
// weight of b is 0.75 - 0.25 = 0.5, giving 5.
float HermiteCurve::Hermite(const CurveKey& a, const CurveKey& b, float s) {
    // Only the continuity of the segment's first key counts: its value holds until s reaches 1,
    // then jumps to b.
    if (a.continuity == CC_STEP)
        return s >= 1.0f ? b.internalValue : a.internalValue;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (3.0f * s2 - 2.0f * s3) * b.internalValue + (2.0f * s3 - 3.0f * s2 + 1.0f) * a.internalValue +
           (s3 - 2.0f * s2 + s) * a.tangentOut + (s3 - s2) * b.tangentIn;
}

// The indexes from findSegment are used unchecked, so both must name existing keys.
float HermiteCurve::_evaluateCurve(float t, float offset) const {
    int segment = 0;
    int next = 0;
    const float s = findSegment(t, segment, next);
    return offset + Hermite(mKeys[segment], mKeys[next], s);
}

namespace {

float tangentFor(HermiteCurve::HermiteCurveTangent kind, float ownValue, float otherValue, float span,
                 float prevV, float nextV, float prevP, float nextP, bool in) {
    switch (kind) {
    case HermiteCurve::HCT_FLAT:
        return 0.0f;
    case HermiteCurve::HCT_LINEAR:
        return in ? ownValue - otherValue : otherValue - ownValue;
    // Takes the slope between the two neighbours and scales it to this side's span. With
    // neighbours (0, 0) and (4, 8) around a key at position 1, the slope is 2, so the tangent is 2
    // going in and 6 going out.
    case HermiteCurve::HCT_SMOOTH:
        // Equal neighbour values mean a flat tangent; this also keeps a lone key, which is its own
        // neighbour on both sides, from dividing zero by zero.
        if (std::fabs(nextV - prevV) < 1.1920929e-7f)
            return 0.0f;
        return (nextV - prevV) * span / (nextP - prevP);
    }
    return 0.0f;
}

} // namespace

// An index out of range is ignored. An end key stands in for its missing neighbour, so its outward
// tangent is 0 for the linear kind, and so is the smooth one, whose span is 0.
void HermiteCurve::ComputeTangent(int index, HermiteCurveTangent in, HermiteCurveTangent out) {
    const int n = static_cast<int>(mKeys.size());
    if (index < 0 || index >= n)
        return;
    CurveKey& key = mKeys[index];
    const float p = key.position;
    const float v = key.internalValue;
    const CurveKey& prev = index > 0 ? mKeys[index - 1] : key;
    const CurveKey& next = index < n - 1 ? mKeys[index + 1] : key;
    const float prevP = prev.position, prevV = prev.internalValue;
    const float nextP = next.position, nextV = next.internalValue;
    const float tanIn = tangentFor(in, v, prevV, std::fabs(p - prevP), prevV, nextV, prevP, nextP, true);
    const float tanOut = tangentFor(out, v, nextV, std::fabs(nextP - p), prevV, nextV, prevP, nextP, false);
    key.tangentIn = tanIn;
    key.tangentOut = tanOut;
}

void HermiteCurve::ComputeTangent(int index, HermiteCurveTangent both) {
    ComputeTangent(index, both, both);
}

// Keys can be visited in any order, since each tangent comes from positions and values alone,
// never from other tangents.
void HermiteCurve::ComputeTangents(HermiteCurveTangent in, HermiteCurveTangent out) {
    for (int i = 0; i < static_cast<int>(mKeys.size()); ++i)
        ComputeTangent(i, in, out);
}

void HermiteCurve::ComputeTangents(HermiteCurveTangent both) {
    ComputeTangents(both, both);
}

namespace {

const char* const kTag = "Vostrel";

bool isElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

std::string elementText(xmlNode* node) {
    // libxml2 returns an allocated copy here, so it must be freed once the string has its own.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    if (content)
        xmlFree(content);
    return text;
}

// A number as "%f" reads it: 0 when the token does not start with one.
float tokenToFloat(const std::string& token) {
    const char* begin = token.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    return end == begin ? 0.0f : value;
}

} // namespace

// Fails only when there is no Asset element; a missing or different Type is logged and loading
// goes on. Keys are added to those already in mKeys.
bool HermiteCurve::loadFromXmlNode(xmlNode* root, float threshold) {
    xmlNode* asset = nullptr;
    for (xmlNode* child = root ? root->children : nullptr; child && !asset; child = child->next) {
        if (isElement(child, "Asset"))
            asset = child;
    }
    if (!asset) {
        Logger::printf(kTag, 4, "ERROR!  XML curve asset has no 'Asset' element!\n");
        return false;
    }
    std::string type;
    if (!XML::getAttribute(asset, "Type", type))
        Logger::printf(kTag, 4, "ERROR!  XML parsing error, node does not have 'Type' attribute!\n");
    else if (type != "Framework:Curve")
        Logger::printf(kTag, 4, "ERROR!  XML is not Curve asset type!  It is %s.\n", type.c_str());

    for (xmlNode* child = asset->children; child; child = child->next) {
        if (isElement(child, "PreLoop") || isElement(child, "PostLoop")) {
            _setLoopFromText(isElement(child, "PreLoop"), elementText(child), true, 0);
            continue;
        }
        if (!isElement(child, "Keys"))
            continue;
        const std::string text = elementText(child);
        Logger::printf(kTag, 0, "Keys -> got content! [%s]\n", text.c_str());

        // Five tokens per key: position, value, tangent in, tangent out, continuity.
        std::vector<std::string> tokens;
        const char* const kSpace = " \t\r\n";
        size_t pos = text.find_first_not_of(kSpace);
        while (pos != std::string::npos) {
            const size_t end = text.find_first_of(kSpace, pos);
            tokens.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end == std::string::npos ? end : text.find_first_not_of(kSpace, end);
        }
        if (tokens.size() % 5 != 0)
            Logger::printf(
                kTag, 4,
                "ERROR!  curve keys text holds %d tokens, not whole keys of five; the rest is ignored\n",
                static_cast<int>(tokens.size()));
        // Integer division drops an incomplete key: 12 tokens give 2 keys.
        const size_t groups = tokens.size() / 5;

        float lastValue = 0.0f;
        bool pending = false;
        CurveKey pendingKey;
        for (size_t g = 0; g < groups; ++g) {
            const std::string* tk = &tokens[g * 5];
            CurveKey key(tokenToFloat(tk[0]), tokenToFloat(tk[1]), tokenToFloat(tk[2]), tokenToFloat(tk[3]),
                         CurveKey::curveContinuityFromString(tk[4]));
            const bool lastGroup = g + 1 == groups;
            // Compares with the last key added, not the last one read, so slow drift still counts
            // once it adds up to the threshold. The first key of an empty curve is kept even when
            // its value is near the starting 0.
            if (std::fabs(key.internalValue - lastValue) < threshold && !mKeys.empty()) {
                if (!lastGroup) {
                    // Only the latest skipped key is remembered, to mark where a flat stretch
                    // ends. With threshold 0.1 and values 5, 5, 5, 9, the second is dropped, and
                    // the third is added just before the 9; without it the curve would start
                    // towards 9 too early.
                    pendingKey = key;
                    pending = true;
                    Logger::printf(
                        kTag, 0,
                        "Keys -> not adding curvekey! value: [%f] last value: [%f] key difference to "
                        "ignore: [%f]\n",
                        key.internalValue, lastValue, threshold);
                    continue;
                }
                // The last key of the text always closes the curve; a key still pending is dropped.
                pending = false;
            } else if (pending) {
                Logger::printf(kTag, 0, "Keys -> got content! position: [%f] value: [%f]\n",
                               pendingKey.position, pendingKey.internalValue);
                addCurveKey(pendingKey);
                pending = false;
            }
            Logger::printf(kTag, 0, "Keys -> got content! position: [%f] value: [%f]\n", key.position,
                           key.internalValue);
            addCurveKey(key);
            lastValue = key.internalValue;
        }
    }
    return true;
}

} // namespace Vostrel
