// Keyframe curves: a time in seconds mapped to a float through keys in increasing time
// order, with a behaviour before the first key (pre-loop) and after the last (post-loop).
// Curves are shared as SharedPtr<Curve> through the CurveManager and evaluated every frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "Vostrel/animation/DynamicArray.h"
#include "Vostrel/animation/Tweens.h"
#include "Vostrel/core/Logger.h"

namespace Vostrel {

class BasicBinaryReader;

enum CurveContinuity : int32_t { CC_SMOOTH = 0, CC_STEP = 1 };

// Stored as a 32-bit word; values read from a file other than these repeat as Oscillate.
enum CurveLoopType : int32_t {
    CLT_CONSTANT = 0,
    CLT_CYCLE = 1,
    CLT_CYCLE_OFFSET = 2,
    CLT_OSCILLATE = 3,
    CLT_LINEAR = 4,
};

// The curve kind of a binary collection entry.
enum CurveType : int32_t { CT_HERMITE = 0, CT_BEZIER = 1, CT_LINEAR = 2, CT_TWEENED_LINEAR = 3 };

// Bits of the compression flags of a binary collection and of the compressed records.
enum CurveCompressionFlags : unsigned {
    CCF_RAW = 0,
    CCF_ONE_BYTE = 1,
    CCF_TWO_BYTE = 2,
    CCF_POSITION_VALUE = 4,
};

// The value range of a quantisation.
struct CompressionRecord {
    float minimum;
    float maximum;
    CompressionRecord() : minimum(0.0f), maximum(0.0f) {}
    CompressionRecord(float min, float max) : minimum(min), maximum(max) {}
    float oneByteStep() const { return (maximum - minimum) / 254.0f; }
    float twoByteStep() const { return (maximum - minimum) / 65534.0f; }
};

// One key: six 32-bit words. Standard keys (linear, tweened, Hermite) use words 3 to 5 as
// tangents and continuity; Bezier keys use words 3 to 6 as their two absolute handles.
struct CurveKey {
    float position;
    float internalValue;
    union {
        float tangentIn;
        float handleLeftPosition;
    };
    union {
        float tangentOut;
        float handleLeftValue;
    };
    union {
        int32_t continuity;
        float handleRightPosition;
    };
    union {
        uint32_t unused;
        float handleRightValue;
    };

    CurveKey()
        : position(0.0f), internalValue(0.0f), tangentIn(0.0f), tangentOut(0.0f), continuity(0), unused(0) {}
    CurveKey(float pos, float value, float tanIn = 0.0f, float tanOut = 0.0f, int cont = CC_SMOOTH)
        : position(pos), internalValue(value), tangentIn(tanIn), tangentOut(tanOut), continuity(cont),
          unused(0) {}

    static CurveKey bezierKey(float pos, float value, float leftPos, float leftValue, float rightPos,
                              float rightValue);

    // "Step" gives step continuity, anything else smooth.
    static CurveContinuity curveContinuityFromString(const std::string& text);

    // Readers of one compressed key; false when the reader ran out of bytes.
    static bool fillStandardOneByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                               BasicBinaryReader& in, CurveKey& out);
    static bool fillStandardTwoByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                               BasicBinaryReader& in, CurveKey& out);
    static bool fillPositionValueOneByteCompression(float timeStep, float timeMin, float valueStep,
                                                    float valueMin, BasicBinaryReader& in, CurveKey& out);
    static bool fillPositionValueTwoByteCompression(float timeStep, float timeMin, float valueStep,
                                                    float valueMin, BasicBinaryReader& in, CurveKey& out);
    static bool fillBezierOneByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                             BasicBinaryReader& in, CurveKey& out);
    static bool fillBezierTwoByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                             BasicBinaryReader& in, CurveKey& out);
};
static_assert(sizeof(CurveKey) == 24, "a curve key is six 32-bit words");

// Quantisation: values within 1e-5 of zero get code 0 (decoded exactly as 0); any other
// value gets 1 + its rounded step count from the minimum, clamped to 1..max code.
template <typename T> T crunchFloat(float value, float minimum, float step);
template <> unsigned char crunchFloat<unsigned char>(float value, float minimum, float step);
template <> unsigned short crunchFloat<unsigned short>(float value, float minimum, float step);

// Reads one code and decodes it; sets the reader's error state (and gives 0) past the end.
template <typename T> float decompressValueFromBuffer(BasicBinaryReader& in, float minimum, float step);
template <> float decompressValueFromBuffer<unsigned char>(BasicBinaryReader& in, float minimum, float step);
template <> float decompressValueFromBuffer<unsigned short>(BasicBinaryReader& in, float minimum, float step);

// A string field of a binary collection: a 32-bit byte count and that many bytes holding
// zero-terminated text. False (and the reader in its error state) when it does not fit.
bool readStringFromBuffer(BasicBinaryReader& in, std::string& out);

class Curve {
public:
    typedef std::pair<float, float> MinMax;

    virtual ~Curve();

    // Makes the curve a curve-file root element describes (root "XnaContent": a Hermite
    // curve; root "Curve": the kind of its "type"); null for any other root. Caller owns it.
    static Curve* loadFromXml(xmlNode* root, float threshold);
    // Reads a curve file through the file manager and parses it from memory.
    static Curve* loadFromXml(const std::string& path);

    static CurveLoopType curveLoopTypeFromString(const std::string& text);

    // A raw record of the given kind; null (nothing of use consumed) for an unknown kind or
    // a record that does not fit in the bytes left.
    static Curve* createCurveForTypeFromBuffer(CurveType type, BasicBinaryReader& in);
    // A record of the given kind written with the given compression flags (0: raw).
    static Curve* createCurveForTypeFromBuffer(CurveType type, unsigned flags, BasicBinaryReader& in,
                                               const CompressionRecord& time, const CompressionRecord& value,
                                               float threshold = 0.0f);

    virtual bool loadFromXmlNode(xmlNode* root, float threshold) = 0;

    // Size of the record writeToBuffer produces with these flags (0: none can be written).
    virtual int getWriteSize(unsigned flags) const;
    virtual MinMax getMinMaxNonTimeValue() const;
    virtual MinMax getMinMaxKeyValue() const;
    virtual MinMax getMinMaxKeyPosition() const;
    virtual int writeToBuffer(char* out) const;
    virtual int writeToBuffer(char* out, unsigned flags, const CompressionRecord& time,
                              const CompressionRecord& value) const;
    virtual void computeTangents();
    virtual void print(Logger::Severity severity) const;

    float evaluate(float t) const;
    float getLastTime() const;

    // Appends a key after the last one; a key not strictly after it is refused (logged).
    bool addCurveKey(const CurveKey& key);
    // Thinning append: a key whose value stays within threshold of the last kept value waits
    // as the pending key; the last key of such a run is added before the next key that
    // leaves the band. Returns false when the key was held back (the caller records its index).
    bool addCurveKeyOptional(const CurveKey& key, float threshold, CurveKey& pendingKey, float& lastValue,
                             bool& pendingFlag, std::vector<int>& droppedIndices);

    float calcCycle(float t) const;
    float findSegment(float t, int& segment, int& next) const;

    unsigned getKeyCount() const { return mKeys.size(); }
    const CurveKey& getKey(unsigned index) const { return mKeys[index]; }
    CurveLoopType getPreLoop() const { return mPreLoop; }
    CurveLoopType getPostLoop() const { return mPostLoop; }
    void setPreLoop(CurveLoopType loop) { mPreLoop = loop; }
    void setPostLoop(CurveLoopType loop) { mPostLoop = loop; }
    float getTimeRange() const { return mTimeRange; }
    float getInvTimeRange() const { return mInvTimeRange; }

    CurveLoopType mPreLoop;
    CurveLoopType mPostLoop;

protected:
    Curve();

    virtual float _evaluateCurve(float t, float offset) const = 0;

    // Reads the keys of a compressed record (standard or position-value kinds).
    virtual bool _loadCompressedKeys(BasicBinaryReader& in, unsigned flags, const CompressionRecord& time,
                                     const CompressionRecord& value, float threshold,
                                     std::vector<int>& droppedIndices);
    // The shape of CurveKey's compressed-key readers.
    typedef bool (*CompressedKeyReader)(float timeStep, float timeMin, float valueStep, float valueMin,
                                        BasicBinaryReader& in, CurveKey& out);
    // Reads n keys with `read` and appends them, thinning all but the last by threshold.
    bool _addCompressedKeys(BasicBinaryReader& in, uint32_t n, CompressedKeyReader read, int codeBytes,
                            const CompressionRecord& time, const CompressionRecord& value, float threshold,
                            std::vector<int>& droppedIndices);
    // Reads a raw record: keys, loop types and the stored range; storedKeys is the record's key
    // count (the keys themselves are dropped when out of order).
    bool _loadRawRecord(BasicBinaryReader& in, uint32_t& storedKeys);
    // Writes the compressed standard or position-value record; returns the bytes written.
    int _writeStandardCompressed(char* out, unsigned flags, const CompressionRecord& time,
                                 const CompressionRecord& value) const;
    int _standardWriteSize(unsigned flags) const;
    void _updateRange();

    // The engine's own curve form (root "Curve"): loop elements and "Key" elements with
    // thinning. Bezier keys read their handles, tweened keys their easing.
    enum XmlKeyKind { XKK_LINEAR, XKK_TWEENED, XKK_BEZIER };
    void _loadCurveElement(xmlNode* root, float threshold, XmlKeyKind kind, Logger::Severity severity);
    // Sets the pre- or post-loop from a loop element's text, logging what it read when asked.
    void _setLoopFromText(bool pre, const std::string& text, bool log, Logger::Severity severity);
    // Appends one key read from a curve file (tweened curves keep its easing function too).
    virtual bool _appendXmlKey(const CurveKey& key, Tweens::EasingFunction easing);

    // 1 for one-byte codes, 2 for two-byte codes, 0 for neither, -1 for both (not valid).
    static int _codeBytes(unsigned flags);

    DynamicArray<CurveKey> mKeys;
    float mTimeRange;
    float mInvTimeRange;
};

} // namespace Vostrel
