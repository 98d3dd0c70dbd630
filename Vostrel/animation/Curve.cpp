/*
 * Holds the part of keyframe curves that does not depend on the interpolation: ordered keys, loop
 * behaviour, segment search, value ranges and loading from XML. A file is read into memory,
 * parsed, and its root element decides which kind of curve is created; that curve then appends its
 * keys through addCurveKey, which keeps the order and the cached time range. Evaluation folds a
 * time outside the keys back into their range as the loop type asks, and leaves the value inside a
 * segment to the subclass's _evaluateCurve.
 */
#include "Vostrel/animation/Curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Vostrel/animation/BezierCurve.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"

namespace Vostrel {

namespace {
const char* const kTag = "Vostrel";
}

CurveKey CurveKey::bezierKey(float pos, float value, float leftPos, float leftValue, float rightPos,
                             float rightValue) {
    // The constructor's zeroed tangents, continuity and spare word are the same storage as the
    // handles, so the assignments below replace them.
    CurveKey key(pos, value);
    key.handleLeftPosition = leftPos;
    key.handleLeftValue = leftValue;
    key.handleRightPosition = rightPos;
    key.handleRightValue = rightValue;
    return key;
}

CurveContinuity CurveKey::curveContinuityFromString(const std::string& text) {
    return text == "Step" ? CC_STEP : CC_SMOOTH;
}

Curve::Curve() : mPreLoop(CLT_CONSTANT), mPostLoop(CLT_CONSTANT), mTimeRange(0.0f), mInvTimeRange(0.0f) {}

Curve::~Curve() {}

// The match is case-sensitive, and unknown or empty text gives constant, just as "Constant" does.
CurveLoopType Curve::curveLoopTypeFromString(const std::string& text) {
    if (text == "Cycle")
        return CLT_CYCLE;
    if (text == "CycleOffset")
        return CLT_CYCLE_OFFSET;
    if (text == "Oscillate")
        return CLT_OSCILLATE;
    if (text == "Linear")
        return CLT_LINEAR;
    return CLT_CONSTANT;
}

// Times inside the key range go straight to the subclass. Outside it, constant and linear loops
// are answered here, while repeating loops are mapped to a time within the range first. No key
// gives 0, and a single key gives its value for any time, so the code below can count on two keys
// and a nonzero range.
float Curve::evaluate(float t) const {
    const unsigned n = mKeys.size();
    if (n == 0)
        return 0.0f;
    const CurveKey& first = mKeys[0];
    if (n == 1)
        return first.internalValue;
    const CurveKey& last = mKeys[n - 1];

    int loop;
    if (t < first.position) {
        if (mPreLoop == CLT_CONSTANT)
            return first.internalValue;
        if (mPreLoop == CLT_LINEAR)
            return first.internalValue - first.tangentIn * (first.position - t);
        loop = mPreLoop;
    } else if (t > last.position) {
        if (mPostLoop == CLT_CONSTANT)
            return last.internalValue;
        if (mPostLoop == CLT_LINEAR)
            return last.internalValue - last.tangentOut * (last.position - t);
        loop = mPostLoop;
    } else {
        return _evaluateCurve(t, 0.0f);
    }

    // With keys from 1 to 3, time 6 is in cycle 2 and local is 6 - (1 + 2 * 2) = 1. Time 0 is in
    // cycle -1 and local is 0 - (1 - 2) = 1, so local counts forward from the start of its cycle
    // on both sides.
    const float cycle = calcCycle(t);
    const float local = t - (first.position + cycle * mTimeRange);
    float at;
    float offset = 0.0f;
    if (loop == CLT_CYCLE) {
        at = first.position + local;
    } else if (loop == CLT_CYCLE_OFFSET) {
        at = first.position + local;
        // Each repetition continues where the one before ended: values running from 10 to 14 add 8
        // in cycle 2 and take away 4 in cycle -1.
        offset = (last.internalValue - first.internalValue) * cycle;
    } else {
        // Odd cycles run backwards. With keys from 1 to 3, time 4.5 is in cycle 1 with local 1.5
        // and is read at 3 - 1.5 = 1.5. fmod gives -1 for a negative odd cycle, hence the test
        // against zero rather than against 1.
        const bool odd = std::fmod(cycle, 2.0f) != 0.0f;
        at = odd ? last.position - local : first.position + local;
    }
    // Rounding can put the repeated time a hair outside the key range, where the segment
    // search has no segment; keep it inside.
    if (at < first.position)
        at = first.position;
    else if (at > last.position)
        at = last.position;
    return _evaluateCurve(at, offset);
}

float Curve::getLastTime() const {
    // An empty curve gives the same answer as one whose last key is at 0.
    if (mKeys.empty())
        return 0.0f;
    return mKeys.back().position;
}

float Curve::calcCycle(float t) const {
    if (mKeys.empty())
        return 0.0f;
    // Truncation rounds toward zero, so times before the first key are shifted down by one to keep
    // them out of cycle 0: with keys from 1 to 3, time 0 gives -0.5, then -1.5, then cycle -1. A
    // time exactly one range early gives -2, whose local time is the full range and so lands on
    // the last key.
    float x = (t - mKeys[0].position) * mInvTimeRange;
    if (x < 0.0f)
        x -= 1.0f;
    // Kept as a float: a far-away time must not overflow an integer conversion.
    return std::trunc(x);
}

// Walks the keys to the first one at or after t and returns how far t lies between it and the key
// before. With keys at 0, 2 and 4, time 3 gives segment 1, next 2 and fraction 0.5. A time exactly
// on an inner key belongs to the earlier segment, with fraction 1.
float Curve::findSegment(float t, int& segment, int& next) const {
    const int n = static_cast<int>(mKeys.size());
    segment = 0;
    for (int i = 1; i < n; ++i) {
        next = i;
        if (mKeys[i].position >= t) {
            const double span = static_cast<double>(mKeys[i].position) - mKeys[segment].position;
            // Keys this close together would make the division blow up; fraction 0 picks the start
            // key instead. Written as a negation, the test also catches a NaN span.
            if (!(span > 1e-10))
                return 0.0f;
            return static_cast<float>((static_cast<double>(t) - mKeys[segment].position) / span);
        }
        segment = i;
    }
    // Reached when t lies after the last key or there are fewer than two keys. The result is then
    // the time itself, not a fraction, which is why evaluate clamps a repeated time before it
    // searches.
    return t;
}

// Must run after every change to mKeys, since calcCycle multiplies by the cached inverse. Keys
// from 1 to 3 give a range of 2 and an inverse of 0.5. A single key has range 0 and an infinite
// inverse, which evaluate does not use because it returns before that.
void Curve::_updateRange() {
    const unsigned n = mKeys.size();
    if (n == 0) {
        mTimeRange = 0.0f;
        mInvTimeRange = 0.0f;
        return;
    }
    mTimeRange = mKeys[n - 1].position - mKeys[0].position;
    mInvTimeRange = mTimeRange != 0.0f ? 1.0f / mTimeRange : std::numeric_limits<float>::infinity();
}

bool Curve::addCurveKey(const CurveKey& key) {
    if (!std::isfinite(key.position)) {
        // A curve of no finite length would keep what plays it running for ever.
        Logger::printf(kTag, 4, "ERROR!  key position [%f] is no finite time; key dropped\n", key.position);
        return false;
    }
    // Equal positions are refused as well, so neighbouring keys always span some time.
    if (!mKeys.empty() && !(key.position > mKeys.back().position)) {
        Logger::printf(kTag, 4, "ERROR!  keys must be added in order! last is [%f] and new is [%f]\n",
                       mKeys.back().position, key.position);
        return false;
    }
    mKeys.push_back(key);
    _updateRange();
    return true;
}

bool Curve::addCurveKeyOptional(const CurveKey& key, float threshold, CurveKey& pendingKey, float& lastValue,
                                bool& pendingFlag, std::vector<int>& droppedIndices) {
    // The comparison is with the last kept value, not the previous key, so a slow drift cannot
    // slip through in small steps. The first key is kept whatever its value, and a threshold of 0
    // holds nothing back. A key still pending after the last call is left for the caller to add.
    if (std::fabs(key.internalValue - lastValue) < threshold && !mKeys.empty()) {
        pendingKey = key;
        pendingFlag = true;
        Logger::printf(
            kTag, 1,
            "Keys -> not adding curvekey! value: [%f] last value: [%f] key difference to ignore: [%f]\n",
            key.internalValue, lastValue, threshold);
        return false;
    }
    if (pendingFlag) {
        // The newest recorded index is that of the pending key, which is kept after all. With
        // threshold 0.1 and values 1.0, 1.05, 1.02 and 2.0, indices 1 and 2 are recorded; when 2.0
        // arrives, index 2 comes off the list and 1.02 is added before it.
        if (!droppedIndices.empty())
            droppedIndices.pop_back();
        addCurveKey(pendingKey);
    }
    lastValue = key.internalValue;
    pendingFlag = false;
    addCurveKey(key);
    return true;
}

Curve::MinMax Curve::getMinMaxKeyValue() const {
    if (mKeys.empty())
        return MinMax(0.0f, 0.0f);
    MinMax r(mKeys[0].internalValue, mKeys[0].internalValue);
    for (unsigned i = 1; i < mKeys.size(); ++i) {
        r.first = std::min(r.first, mKeys[i].internalValue);
        r.second = std::max(r.second, mKeys[i].internalValue);
    }
    return r;
}

Curve::MinMax Curve::getMinMaxKeyPosition() const {
    if (mKeys.empty())
        return MinMax(0.0f, 0.0f);
    // Every key is compared instead of taking the two ends, so the result does not lean on the key
    // order.
    MinMax r(mKeys[0].position, mKeys[0].position);
    for (unsigned i = 1; i < mKeys.size(); ++i) {
        r.first = std::min(r.first, mKeys[i].position);
        r.second = std::max(r.second, mKeys[i].position);
    }
    return r;
}

Curve::MinMax Curve::getMinMaxNonTimeValue() const {
    if (mKeys.empty())
        return MinMax(0.0f, 0.0f);
    MinMax r(mKeys[0].internalValue, mKeys[0].internalValue);
    for (unsigned i = 1; i < mKeys.size(); ++i) {
        const CurveKey& k = mKeys[i];
        for (float v : {k.internalValue, k.tangentIn, k.tangentOut}) {
            r.first = std::min(r.first, v);
            r.second = std::max(r.second, v);
        }
    }
    return r;
}

// Does nothing by default; a curve kind that derives its tangents from its keys can override it.
void Curve::computeTangents() {}

void Curve::print(Logger::Severity severity) const {
    for (unsigned i = 0; i < mKeys.size(); ++i) {
        const CurveKey& k = mKeys[i];
        Logger::printf(kTag, severity, "Key: [ %i ]\n", static_cast<int>(i));
        Logger::printf(kTag, severity, "position: [ %f ]\n", k.position);
        Logger::printf(kTag, severity, "internalValue: [ %f ]\n", k.internalValue);
        Logger::printf(kTag, severity, "tangentIn: [ %f ]\n", k.tangentIn);
        Logger::printf(kTag, severity, "tangentOut: [ %f ]\n", k.tangentOut);
        Logger::printf(kTag, severity, "continuity: [ %i ]\n", static_cast<int>(k.continuity));
    }
    Logger::printf(kTag, severity, "pre-loop:           [ %i ]\n", static_cast<int>(mPreLoop));
    Logger::printf(kTag, severity, "post-loop:          [ %i ]\n", static_cast<int>(mPostLoop));
    Logger::printf(kTag, severity, "time range:         [ %f ]\n", mTimeRange);
    Logger::printf(kTag, severity, "inv time range:     [ %f ]\n", mInvTimeRange);
}

} // namespace Vostrel

// ---- Curve files -------------------------------------------------------------------

namespace Vostrel {

namespace {

bool isElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// "%f %f" over the text; components that cannot be read stay 0.
bool parseTwoFloats(const std::string& text, float& a, float& b) {
    a = 0.0f;
    b = 0.0f;
    // Text with one number, such as "1.5", leaves b at 0 and returns false.
    return std::sscanf(text.c_str(), "%f %f", &a, &b) == 2;
}

// The sign of a direction after truncation toward zero (no integer overflow for wild values).
int truncatedDirection(float value) {
    // For example, 1.7 gives 1, -0.9 gives 0 and -1.0 gives -1. NaN fails both tests and gives 0.
    if (value >= 1.0f)
        return 1;
    if (value <= -1.0f)
        return -1;
    return 0;
}

} // namespace

bool Curve::_appendXmlKey(const CurveKey& key, Tweens::EasingFunction /*easing*/) {
    // The loader does not look at the result, so a refused key is logged and the keys after it are
    // still read.
    return addCurveKey(key);
}

void Curve::_setLoopFromText(bool pre, const std::string& text, bool log, Logger::Severity severity) {
    const CurveLoopType loop = curveLoopTypeFromString(text);
    if (pre)
        mPreLoop = loop;
    else
        mPostLoop = loop;
    if (log) {
        Logger::printf("Vostrel", severity,
                       pre ? "PreLoop -> got content! [%s] = preLoop[%d]\n"
                           : "PostLoop -> got content! [%s] = postLoop[%d]\n",
                       text.c_str(), static_cast<int>(loop));
    }
}

// Reads loop elements and keys in document order, with the same thinning as addCurveKeyOptional
// but carrying the easing function along with the pending key. A null root leaves the curve as it
// was.
void Curve::_loadCurveElement(xmlNode* root, float threshold, XmlKeyKind kind, Logger::Severity severity) {
    float lastValue = 0.0f;
    bool pending = false;
    CurveKey pendingKey;
    Tweens::EasingFunction pendingEasing = &Tweens::linearTween;

    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (isElement(child, "PreLoop") || isElement(child, "PostLoop")) {
            _setLoopFromText(isElement(child, "PreLoop"), XML::parseString(child, "value"),
                             kind != XKK_TWEENED, severity);
            continue;
        }
        if (!isElement(child, "Keys"))
            continue;
        for (xmlNode* keyNode = child->children; keyNode; keyNode = keyNode->next) {
            if (!isElement(keyNode, "Key"))
                continue;
            if (!XML::attrExists(keyNode, "position") || !XML::attrExists(keyNode, "value")) {
                Logger::printf("Vostrel", 4,
                               "ERROR!  curve key without 'position' or 'value' skipped (line %d)\n",
                               static_cast<int>(xmlGetLineNo(keyNode)));
                // Skipping here leaves lastValue and the pending key untouched, so a bad key does
                // not affect how its neighbours are thinned.
                continue;
            }
            CurveKey key(XML::parseFloat(keyNode, "position"), XML::parseFloat(keyNode, "value"));
            Tweens::EasingFunction easing = &Tweens::linearTween;
            if (kind == XKK_BEZIER) {
                std::string left, right;
                if (!XML::getAttribute(keyNode, "handle_left", left) ||
                    !XML::getAttribute(keyNode, "handle_right", right)) {
                    Logger::printf("Vostrel", 4, "ERROR!  bezier key without handles skipped (line %d)\n",
                                   static_cast<int>(xmlGetLineNo(keyNode)));
                    continue;
                }
                // The result is not checked: a handle component that cannot be read stays 0 and
                // the key is still used.
                parseTwoFloats(left, key.handleLeftPosition, key.handleLeftValue);
                parseTwoFloats(right, key.handleRightPosition, key.handleRightValue);
            } else if (kind == XKK_TWEENED && XML::attrExists(keyNode, "tween")) {
                if (!XML::attrExists(keyNode, "tweenValue"))
                    Logger::printf("Vostrel", 3, "tween without 'tweenValue' eases linearly (line %d)\n",
                                   static_cast<int>(xmlGetLineNo(keyNode)));
                easing = Tweens::getEasingFunctionForString(
                    XML::parseString(keyNode, "tween"),
                    truncatedDirection(XML::parseFloat(keyNode, "tweenValue")));
            }

            if (std::fabs(key.internalValue - lastValue) < threshold && !mKeys.empty()) {
                pendingKey = key;
                pendingEasing = easing;
                pending = true;
                Logger::printf("Vostrel", severity,
                               "Keys -> not adding curvekey! value: [%f] last value: [%f] key difference to "
                               "ignore: [%f]\n",
                               key.internalValue, lastValue, threshold);
                continue;
            }
            if (pending) {
                Logger::printf("Vostrel", severity, "Keys -> got content! position: [%f] value: [%f]\n",
                               pendingKey.position, pendingKey.internalValue);
                // The end of the flat run goes in before the key that leaves it; otherwise the
                // curve would start to slope from the beginning of the run. It also has to come
                // first because addCurveKey refuses keys out of order.
                _appendXmlKey(pendingKey, pendingEasing);
            }
            if (kind == XKK_LINEAR)
                Logger::printf("Vostrel", severity, "Keys -> got content! position: [%f] value: [%f]\n",
                               key.position, key.internalValue);
            _appendXmlKey(key, easing);
            pending = false;
            lastValue = key.internalValue;
        }
        // A run that lasts to the end of the element keeps its last key, so the curve keeps its
        // full length: equal values at times 0, 1 and 2 with a threshold of 0.1 leave the keys at
        // 0 and 2.
        if (pending) {
            _appendXmlKey(pendingKey, pendingEasing);
            pending = false;
        }
    }
}

Curve* Curve::loadFromXml(xmlNode* root, float threshold) {
    if (!root)
        return nullptr;
    if (isElement(root, "XnaContent")) {
        HermiteCurve* curve = new HermiteCurve();
        // The caller's threshold is not passed on for this root; 0 is used in its place.
        if (!curve->loadFromXmlNode(root, 0.0f)) {
            delete curve;
            return nullptr;
        }
        return curve;
    }
    if (!isElement(root, "Curve"))
        return nullptr;
    std::string type;
    if (!XML::getAttribute(root, "type", type))
        Logger::printf("Vostrel", 4, "ERROR!  curve without 'type' attribute read as linear\n");
    // Lowercasing makes the kind independent of case; a missing or unknown type falls through to
    // linear.
    type = StringHelper::toLower(type);
    Curve* curve;
    if (type == "tweenedlinear")
        curve = new TweenedLinearCurve();
    else if (type == "bezier")
        curve = new BezierCurve();
    else
        curve = new LinearCurve();
    // The result is ignored, so a "Curve" root gives a curve object even when no key could be
    // read, and that curve evaluates to 0.
    curve->loadFromXmlNode(root, threshold);
    return curve;
}

namespace {

// Takes the buffer of one file read answered inside the request.
struct CurveFileRead {
    char* buffer = nullptr;
    unsigned length = 0;
    void onRead(void* data) {
        FileReadAnswer read(data, "Curve");
        if (read.isRead()) {
            // A further successful answer replaces the earlier buffer instead of leaking it. A
            // failed read leaves buffer as it was, and null is what loadFromXml tests for.
            delete[] buffer;
            length = read.length();
            buffer = read.release();
        }
    }
};

} // namespace

Curve* Curve::loadFromXml(const std::string& path) {
    CurveFileRead read;
    // The callback points at a local object, which works because the answer arrives before
    // readFile returns.
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(read, &CurveFileRead::onRead),
                                            PropertyList(), FileManager::PP_ExactName);
    if (!read.buffer) {
        Logger::printf("Vostrel", 4, "ERROR!  curve file [%s] could not be read\n", path.c_str());
        return nullptr;
    }
    xmlDocPtr doc = nullptr;
    xmlNode* root = XML::loadDocMemory(read.buffer, read.length, doc);
    // The bytes are freed before the tree is walked, so the parsed document must not point into
    // them.
    delete[] read.buffer;
    Curve* curve = loadFromXml(root, 0.0f);
    // Freed only after the curve is built, because root belongs to this document.
    if (doc)
        XML::cleanupDoc(doc);
    if (!curve)
        Logger::printf("Vostrel", 4, "ERROR!  curve file [%s] is not a curve document\n", path.c_str());
    return curve;
}

} // namespace Vostrel
