// Binary curve records: raw and quantised writers, size queries and readers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Vostrel/animation/BezierCurve.h"
#include "Vostrel/animation/Curve.h"
#include "Vostrel/animation/HermiteCurve.h"
#include "Vostrel/animation/LinearCurve.h"
#include "Vostrel/animation/TweenedLinearCurve.h"
#include "Vostrel/core/BasicBinaryReader.h"

namespace Vostrel {

namespace {

const char* const kTag = "Vostrel";

// Maps a float to an integer code. Code 0 is kept for values closer to zero than 1e-5, so a zero
// comes back as exactly zero even when no step lands on it; codes from 1 up count steps from
// minimum. With minimum -1 and step 0.5, the value 0.5 gives q = 3 and code 4, and decode turns 4
// back into -1 + 3 * 0.5 = 0.5.
unsigned crunch(float value, float minimum, float step, unsigned maxCode) {
    if (std::fabs(value) < 1e-5f)
        return 0;
    // With a zero step the division below would give infinity or NaN; code 1 decodes to minimum
    // itself.
    if (step == 0.0f)
        return 1;
    const float q = (value - minimum) / step;
    const double r =
        q >= 0.0f ? std::floor(static_cast<double>(q) + 0.5) : std::floor(static_cast<double>(q) - 0.5);
    const double code = r + 1.0;
    // Clamped before the integer conversion, so a value far outside the range (or NaN)
    // cannot overflow it.
    if (!(code >= 1.0))
        return 1;
    if (code > static_cast<double>(maxCode))
        return maxCode;
    return static_cast<unsigned>(code);
}

// Inverse of crunch, and the two must change together: 0 is an exact zero whatever the range, and
// a code c of 1 or more stands for minimum plus c - 1 steps.
inline float decode(unsigned code, float minimum, float step) {
    if (code == 0)
        return 0.0f;
    return minimum + static_cast<float>(code - 1) * step;
}

// Copies the bytes with memcpy, because a one-byte code or type can leave out at an address that
// is not aligned for T. Values are stored in the byte order of the machine that writes them.
// Returns the position after the value, so that calls can be chained.
template <typename T> inline char* put(char* out, T value) {
    std::memcpy(out, &value, sizeof(T));
    return out + sizeof(T);
}

template <typename Code> inline char* putCode(char* out, float value, float minimum, float step) {
    return put<Code>(out, crunchFloat<Code>(value, minimum, step));
}

// The step belongs to the code width, since the same range is cut into a different number of steps
// for one and for two bytes. Any other width gets 1, which is a mere filler: keys stored as plain
// floats do not use it.
float stepFor(const CompressionRecord& record, int codeBytes) {
    if (codeBytes == 1)
        return record.oneByteStep();
    if (codeBytes == 2)
        return record.twoByteStep();
    return 1.0f;
}

uint8_t readByte(BasicBinaryReader& in) {
    uint8_t b = 0;
    in.readRecord(b);
    return b;
}

// The value fields each kind of compressed key stores after its position, in file order.
typedef std::initializer_list<float CurveKey::*> KeyFields;
// These lists drive both fillCodedKey and putCodedKey, so a change of order or length changes the
// file format on both sides at once, and the per-key byte counts in the size queries and loaders
// must follow. Standard keys take position plus three codes plus a continuity byte: 5 bytes with
// one-byte codes, 9 with two-byte codes.
const KeyFields kStandardFields = {&CurveKey::internalValue, &CurveKey::tangentIn, &CurveKey::tangentOut};
const KeyFields kPositionValueFields = {&CurveKey::internalValue};
// The handle positions are coded with the value range, like the handle values; only the key's own
// position uses the time range.
const KeyFields kBezierFields = {&CurveKey::internalValue, &CurveKey::handleLeftPosition,
                                 &CurveKey::handleLeftValue, &CurveKey::handleRightPosition,
                                 &CurveKey::handleRightValue};

// Reads one key in the order putCodedKey wrote it. Mind the argument order: step comes before
// minimum here, to match CompressedKeyReader, while putCodedKey and decode take minimum first; as
// all are floats, the compiler will not notice a swap.
template <typename Code>
bool fillCodedKey(float timeStep, float timeMin, float valueStep, float valueMin, BasicBinaryReader& in,
                  CurveKey& out, KeyFields fields, bool withContinuity) {
    // Resets the key first, so fields that this kind of record does not store hold their defaults
    // rather than values of an earlier key.
    out = CurveKey();
    out.position = decompressValueFromBuffer<Code>(in, timeMin, timeStep);
    for (float CurveKey::*field : fields)
        out.*field = decompressValueFromBuffer<Code>(in, valueMin, valueStep);
    if (withContinuity)
        out.continuity = readByte(in);
    return !in.hasError();
}

template <typename Code>
char* putCodedKey(char* p, const CurveKey& k, KeyFields fields, float timeMin, float timeStep, float valueMin,
                  float valueStep) {
    p = putCode<Code>(p, k.position, timeMin, timeStep);
    for (float CurveKey::*field : fields)
        p = putCode<Code>(p, k.*field, valueMin, valueStep);
    return p;
}

// Position-value keys stored without codes: two plain floats.
bool fillPositionValueFloats(float, float, float, float, BasicBinaryReader& in, CurveKey& out) {
    out = CurveKey();
    in.read(out.position);
    in.read(out.internalValue);
    return !in.hasError();
}

// The key count that opens a compressed record; a record asking for both code widths is refused.
bool readKeyCount(BasicBinaryReader& in, int codeBytes, uint32_t& n) {
    if (!in.read(n))
        return false;
    if (codeBytes < 0) {
        Logger::printf(kTag, 4, "ERROR!  curve record asks for one-byte and two-byte codes at once\n");
        // Returning false alone would stop this curve only; the error flag on the shared reader
        // lets the collection loaders see the whole file as broken.
        in.mError = true;
        return false;
    }
    return true;
}

// Checks the count against the bytes left before any key is read, so a wrong count cannot set off
// a long loop of failing reads. The product is taken in 64 bits: 0x20000000 keys of 8 bytes would
// wrap to 0 in 32 bits and pass.
bool keysFit(BasicBinaryReader& in, uint32_t n, unsigned perKey, const char* kind) {
    if (static_cast<uint64_t>(n) * perKey > in.bytesLeft()) {
        Logger::printf(kTag, 4, "ERROR!  compressed %s record of %u keys does not fit\n", kind, n);
        in.mError = true;
        return false;
    }
    return true;
}

char* putCodedKey(char* p, int codeBytes, const CurveKey& k, KeyFields fields, float timeMin, float timeStep,
                  float valueMin, float valueStep) {
    if (codeBytes == 1)
        return putCodedKey<unsigned char>(p, k, fields, timeMin, timeStep, valueMin, valueStep);
    return putCodedKey<unsigned short>(p, k, fields, timeMin, timeStep, valueMin, valueStep);
}

} // namespace

// ---- quantisation ------------------------------------------------------------------

template <> unsigned char crunchFloat<unsigned char>(float value, float minimum, float step) {
    return static_cast<unsigned char>(crunch(value, minimum, step, 255));
}

template <> unsigned short crunchFloat<unsigned short>(float value, float minimum, float step) {
    return static_cast<unsigned short>(crunch(value, minimum, step, 65535));
}

template <> float decompressValueFromBuffer<unsigned char>(BasicBinaryReader& in, float minimum, float step) {
    return decode(readByte(in), minimum, step);
}

template <>
float decompressValueFromBuffer<unsigned short>(BasicBinaryReader& in, float minimum, float step) {
    return decode(in.readUInt16(), minimum, step);
}

// Reads a four-byte length and then that many bytes. The text ends at the first zero byte, if
// there is one, but the reader moves on by the full length: a length of 4 over the bytes a, b, 0,
// 0 gives "ab" and advances 4. On failure out is empty.
bool readStringFromBuffer(BasicBinaryReader& in, std::string& out) {
    out.clear();
    uint32_t size = 0;
    if (!in.read(size))
        return false;
    if (size > in.bytesLeft()) {
        // Put the count back so the caller sees where the lie starts; the error is sticky.
        in.mPosition -= 4;
        in.mError = true;
        return false;
    }
    const char* text = in.mBuffer + in.mPosition;
    const void* zero = std::memchr(text, 0, size);
    out.assign(text, zero ? static_cast<const char*>(zero) - text : size);
    in.mPosition += size;
    return true;
}

// ---- compressed keys ---------------------------------------------------------------

bool CurveKey::fillStandardOneByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                              BasicBinaryReader& in, CurveKey& out) {
    return fillCodedKey<unsigned char>(timeStep, timeMin, valueStep, valueMin, in, out, kStandardFields,
                                       true);
}

bool CurveKey::fillStandardTwoByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                              BasicBinaryReader& in, CurveKey& out) {
    return fillCodedKey<unsigned short>(timeStep, timeMin, valueStep, valueMin, in, out, kStandardFields,
                                        true);
}

bool CurveKey::fillPositionValueOneByteCompression(float timeStep, float timeMin, float valueStep,
                                                   float valueMin, BasicBinaryReader& in, CurveKey& out) {
    return fillCodedKey<unsigned char>(timeStep, timeMin, valueStep, valueMin, in, out, kPositionValueFields,
                                       false);
}

bool CurveKey::fillPositionValueTwoByteCompression(float timeStep, float timeMin, float valueStep,
                                                   float valueMin, BasicBinaryReader& in, CurveKey& out) {
    return fillCodedKey<unsigned short>(timeStep, timeMin, valueStep, valueMin, in, out, kPositionValueFields,
                                        false);
}

bool CurveKey::fillBezierOneByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                            BasicBinaryReader& in, CurveKey& out) {
    return fillCodedKey<unsigned char>(timeStep, timeMin, valueStep, valueMin, in, out, kBezierFields, false);
}

bool CurveKey::fillBezierTwoByteCompression(float timeStep, float timeMin, float valueStep, float valueMin,
                                            BasicBinaryReader& in, CurveKey& out) {
    return fillCodedKey<unsigned short>(timeStep, timeMin, valueStep, valueMin, in, out, kBezierFields,
                                        false);
}

// ---- sizes -------------------------------------------------------------------------

int Curve::_codeBytes(unsigned flags) {
    const bool one = (flags & CCF_ONE_BYTE) != 0;
    const bool two = (flags & CCF_TWO_BYTE) != 0;
    // -1 marks a contradiction, which readers report as an error and size queries answer with 0; 0
    // is legitimate and means no codes, as in position-value keys stored as plain floats.
    if (one && two)
        return -1;
    return one ? 1 : (two ? 2 : 0);
}

// Size in bytes of the record the writers produce, which a caller needs to provide the buffer. 0
// means these flags have no standard form; it cannot be mistaken for an empty curve, whose record
// still takes 4 bytes for its count. Ten standard keys take 4 + 5 * 10 = 54 bytes with one-byte
// codes and 94 with two-byte codes.
int Curve::_standardWriteSize(unsigned flags) const {
    const int n = static_cast<int>(mKeys.size());
    if (flags == CCF_RAW)
        return 24 * n + 20;
    const int cb = _codeBytes(flags);
    if (cb < 0)
        return 0;
    if (flags & CCF_POSITION_VALUE)
        return 4 + n * (cb == 1 ? 2 : (cb == 2 ? 4 : 8));
    if (cb == 1)
        return 4 + 5 * n;
    if (cb == 2)
        return 4 + 9 * n;
    return 0;
}

int Curve::getWriteSize(unsigned flags) const {
    return _standardWriteSize(flags);
}

// Adds the tween data to the standard size. The raw form repeats the key count and stores a change
// and a time for each key, then one type byte each; the compressed form adds just the type bytes.
// Ten raw keys take 260 + 4 + 80 + 10 = 354 bytes.
int TweenedLinearCurve::getWriteSize(unsigned flags) const {
    const int n = static_cast<int>(mKeys.size());
    const int base = _standardWriteSize(flags);
    if (base == 0)
        return 0;
    if (flags == CCF_RAW)
        return base + 4 + 8 * n + n;
    return base + n;
}

int BezierCurve::getWriteSize(unsigned flags) const {
    const int n = static_cast<int>(mKeys.size());
    if (flags == CCF_RAW)
        return 24 * n + 20;
    if (flags & CCF_POSITION_VALUE)
        return 0;
    const int cb = _codeBytes(flags);
    if (cb == 1)
        return 4 + 6 * n;
    if (cb == 2)
        return 4 + 12 * n;
    return 0;
}

// ---- writers -----------------------------------------------------------------------

int Curve::writeToBuffer(char* out) const {
    // The keys report how many bytes they took, and the four fields after them must stay in the
    // order in which _loadRawRecord reads them. No length is passed in, so the caller provides a
    // buffer of at least getWriteSize bytes.
    char* p = out + mKeys.writeToBuffer(out);
    p = put<int32_t>(p, mPreLoop);
    p = put<int32_t>(p, mPostLoop);
    p = put<float>(p, mTimeRange);
    p = put<float>(p, mInvTimeRange);
    return static_cast<int>(p - out);
}

// Compressed records hold only the count and the keys; unlike the raw form they carry no loop
// types or time range, and the two compression records are not stored either, so a reader has to
// be given the same ones.
int Curve::_writeStandardCompressed(char* out, unsigned flags, const CompressionRecord& time,
                                    const CompressionRecord& value) const {
    if (_standardWriteSize(flags) == 0)
        return 0;
    const int cb = _codeBytes(flags);
    const float ts = stepFor(time, cb);
    const float vs = stepFor(value, cb);
    const float tm = time.minimum;
    const float vm = value.minimum;
    const bool positionValue = (flags & CCF_POSITION_VALUE) != 0;
    char* p = put<uint32_t>(out, mKeys.size());
    for (unsigned i = 0; i < mKeys.size(); ++i) {
        const CurveKey& k = mKeys[i];
        if (cb == 0) {
            // Position-value keys without codes: plain floats.
            p = put<float>(p, k.position);
            p = put<float>(p, k.internalValue);
            continue;
        }
        p = putCodedKey(p, cb, k, positionValue ? kPositionValueFields : kStandardFields, tm, ts, vm, vs);
        if (!positionValue)
            p = put<uint8_t>(p, static_cast<uint8_t>(k.continuity & 0xFF));
    }
    return static_cast<int>(p - out);
}

int Curve::writeToBuffer(char* out, unsigned flags, const CompressionRecord& time,
                         const CompressionRecord& value) const {
    if (flags == CCF_RAW)
        return writeToBuffer(out);
    return _writeStandardCompressed(out, flags, time, value);
}

// Layout: the plain raw record, the key count again, all change and time pairs, then all type
// bytes. Pairs and types form two separate runs, which _loadRawTweenData reads back in the same
// order.
int TweenedLinearCurve::writeToBuffer(char* out) const {
    const unsigned n = mKeys.size();
    char* p = out + Curve::writeToBuffer(out);
    p = put<uint32_t>(p, n);
    for (unsigned i = 0; i < n; ++i) {
        const KeyToKeyDuration d = _durationAt(i);
        p = put<float>(p, d.change);
        p = put<float>(p, d.time);
    }
    for (unsigned i = 0; i < n; ++i)
        p = put<uint8_t>(p, Tweens::getTweenTypeForEasingFunction(getEasingFunction(i)));
    return static_cast<int>(p - out);
}

int TweenedLinearCurve::writeToBuffer(char* out, unsigned flags, const CompressionRecord& time,
                                      const CompressionRecord& value) const {
    if (flags == CCF_RAW)
        return writeToBuffer(out);
    const int written = _writeStandardCompressed(out, flags, time, value);
    if (written == 0)
        return 0;
    char* p = out + written;
    for (unsigned i = 0; i < mKeys.size(); ++i)
        p = put<uint8_t>(p, Tweens::getTweenTypeForEasingFunction(getEasingFunction(i)));
    return static_cast<int>(p - out);
}

int BezierCurve::writeToBuffer(char* out, unsigned flags, const CompressionRecord& time,
                               const CompressionRecord& value) const {
    if (flags == CCF_RAW)
        return Curve::writeToBuffer(out);
    if (getWriteSize(flags) == 0)
        return 0;
    const int cb = _codeBytes(flags);
    const float ts = stepFor(time, cb);
    const float vs = stepFor(value, cb);
    const float tm = time.minimum;
    const float vm = value.minimum;
    char* p = put<uint32_t>(out, mKeys.size());
    for (unsigned i = 0; i < mKeys.size(); ++i)
        p = putCodedKey(p, cb, mKeys[i], kBezierFields, tm, ts, vm, vs);
    return static_cast<int>(p - out);
}

// ---- readers -----------------------------------------------------------------------

bool Curve::_loadRawRecord(BasicBinaryReader& in, uint32_t& storedKeys) {
    // storedKeys is the count as the record states it, whatever becomes of the keys. The tween
    // loader needs it, since the arrays that follow have that length even when mKeys ends up
    // empty.
    uint32_t n = 0;
    storedKeys = 0;
    if (!in.read(n))
        return false;
    storedKeys = n;
    // 16 bytes cover the two loop types and the two time ranges after the keys. Because
    // sizeof(CurveKey) sets the file layout here, it has to stay at the 24 bytes a key that the
    // size queries count.
    const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(CurveKey) + 16;
    if (bytes > in.bytesLeft()) {
        Logger::printf(kTag, 4, "ERROR!  curve record of %u keys does not fit in the %llu bytes left\n", n,
                       static_cast<unsigned long long>(in.bytesLeft()));
        in.mError = true;
        return false;
    }
    mKeys.assign(in.mBuffer + in.mPosition, n);
    in.mPosition += static_cast<uint64_t>(n) * sizeof(CurveKey);
    uint32_t pre = 0, post = 0;
    in.read(pre);
    in.read(post);
    mPreLoop = static_cast<CurveLoopType>(static_cast<int32_t>(pre));
    mPostLoop = static_cast<CurveLoopType>(static_cast<int32_t>(post));
    in.read(mTimeRange);
    in.read(mInvTimeRange);
    // Keys as a file stores them: a curve whose times are not finite and increasing is
    // dropped whole (it would never end, or be looked up out of order).
    for (uint32_t i = 0; i < n; ++i) {
        if (!std::isfinite(mKeys[i].position) || (i > 0 && !(mKeys[i].position > mKeys[i - 1].position))) {
            Logger::printf(kTag, 4, "ERROR!  curve record key %u at [%f] is out of order or not finite; curve dropped\n",
                           i, mKeys[i].position);
            // The loop has to end here, because mKeys no longer holds the keys it indexes. This is
            // not a read error: the function can still return true with an empty curve, so the
            // rest of a collection can load.
            mKeys.clear();
            _updateRange();
            break;
        }
    }
    return !in.hasError();
}

bool TweenedLinearCurve::_loadRawTweenData(BasicBinaryReader& in, uint32_t storedKeys) {
    // The arrays follow the keys as stored, even when those were dropped, so the reader ends
    // at the next record.
    const unsigned n = storedKeys;
    uint32_t storedCount = 0;
    if (!in.read(storedCount))
        return false;
    if (static_cast<uint64_t>(n) * 9 > in.bytesLeft()) {
        Logger::printf(kTag, 4, "ERROR!  tweened curve record of %u keys does not fit\n", n);
        in.mError = true;
        return false;
    }
    // Both arrays take their length from the key count.
    mDurations.clear();
    for (unsigned i = 0; i < n; ++i) {
        KeyToKeyDuration d;
        in.read(d.change);
        in.read(d.time);
        mDurations.push_back(d);
    }
    mEasingFunctions.clear();
    for (unsigned i = 0; i < n; ++i)
        mEasingFunctions.push_back(
            Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(readByte(in))));
    // The sizes differ when _loadRawRecord dropped the keys. The arrays had to be read to move
    // past them, but they must not stay without keys to match.
    if (mKeys.size() != n) {
        mDurations.clear();
        mEasingFunctions.clear();
    }
    return !in.hasError();
}

// Feeds decoded keys through the reduction of addCurveKeyOptional and records the stored index of
// each key it turns down. That function also receives the list, so the indices are not sure to be
// in ascending order. pendingKey, lastValue and pendingFlag live outside the loop because they
// carry its state from one key to the next.
bool Curve::_addCompressedKeys(BasicBinaryReader& in, uint32_t n, CompressedKeyReader read, int codeBytes,
                               const CompressionRecord& time, const CompressionRecord& value, float threshold,
                               std::vector<int>& droppedIndices) {
    const float ts = stepFor(time, codeBytes);
    const float vs = stepFor(value, codeBytes);
    CurveKey pendingKey;
    float lastValue = 0.0f;
    bool pendingFlag = false;
    for (uint32_t i = 0; i < n; ++i) {
        CurveKey key;
        read(ts, time.minimum, vs, value.minimum, in, key);
        // The last key skips the threshold test, so that reduction cannot take away the end of the
        // curve.
        if (i + 1 == n)
            addCurveKey(key);
        else if (!addCurveKeyOptional(key, threshold, pendingKey, lastValue, pendingFlag, droppedIndices))
            droppedIndices.push_back(static_cast<int>(i));
    }
    return !in.hasError();
}

bool Curve::_loadCompressedKeys(BasicBinaryReader& in, unsigned flags, const CompressionRecord& time,
                                const CompressionRecord& value, float threshold,
                                std::vector<int>& droppedIndices) {
    const int cb = _codeBytes(flags);
    uint32_t n = 0;
    if (!readKeyCount(in, cb, n))
        return false;
    const bool positionValue = (flags & CCF_POSITION_VALUE) != 0;
    const unsigned perKey =
        positionValue ? (cb == 1 ? 2 : (cb == 2 ? 4 : 8)) : (cb == 1 ? 5 : (cb == 2 ? 9 : 0));
    if (perKey == 0)
        return true;
    if (!keysFit(in, n, perKey, "curve"))
        return false;
    CompressedKeyReader read = nullptr;
    if (positionValue)
        read = cb == 1   ? &CurveKey::fillPositionValueOneByteCompression
               : cb == 2 ? &CurveKey::fillPositionValueTwoByteCompression
                         : &fillPositionValueFloats;
    else
        read =
            cb == 1 ? &CurveKey::fillStandardOneByteCompression : &CurveKey::fillStandardTwoByteCompression;
    return _addCompressedKeys(in, n, read, cb, time, value, threshold, droppedIndices);
}

bool BezierCurve::_loadCompressedKeys(BasicBinaryReader& in, unsigned flags, const CompressionRecord& time,
                                      const CompressionRecord& value, float threshold,
                                      std::vector<int>& droppedIndices) {
    const int cb = _codeBytes(flags);
    uint32_t n = 0;
    if (!readKeyCount(in, cb, n))
        return false;
    const unsigned perKey = cb == 1 ? 6 : (cb == 2 ? 12 : 0);
    if (perKey == 0)
        return true;
    if (!keysFit(in, n, perKey, "bezier"))
        return false;
    CompressedKeyReader read =
        cb == 1 ? &CurveKey::fillBezierOneByteCompression : &CurveKey::fillBezierTwoByteCompression;
    return _addCompressedKeys(in, n, read, cb, time, value, threshold, droppedIndices);
}

bool TweenedLinearCurve::_loadCompressedTweened(BasicBinaryReader& in, unsigned flags,
                                                const CompressionRecord& time, const CompressionRecord& value,
                                                float threshold) {
    // The type bytes follow the keys, one per stored key.
    uint32_t stored = 0;
    // Peeks at the count and goes back, because Curve::_loadCompressedKeys reads it again itself.
    // The count is needed later, when mKeys may hold fewer keys than were stored.
    const uint64_t start = in.mPosition;
    if (!in.read(stored))
        return false;
    in.mPosition = start;

    std::vector<int> dropped;
    if (!Curve::_loadCompressedKeys(in, flags, time, value, threshold, dropped))
        return false;
    if (stored > in.bytesLeft()) {
        Logger::printf(kTag, 4, "ERROR!  tweened curve record of %u keys has no room for its easing kinds\n",
                       stored);
        in.mError = true;
        return false;
    }
    mEasingFunctions.clear();
    size_t next = 0;
    // Sorted so one pass can walk the type bytes and the dropped indices side by side. With five
    // stored keys and indices 1 and 3 dropped, the types of keys 0, 2 and 4 are kept.
    std::vector<int> sortedDropped(dropped);
    std::sort(sortedDropped.begin(), sortedDropped.end());
    for (uint32_t i = 0; i < stored; ++i) {
        // Read before the test for a dropped key, so that the bytes of dropped keys are consumed
        // too and the reader ends at the next record.
        const uint8_t type = readByte(in);
        while (next < sortedDropped.size() && sortedDropped[next] < static_cast<int>(i))
            ++next;
        if (next < sortedDropped.size() && sortedDropped[next] == static_cast<int>(i))
            continue;
        mEasingFunctions.push_back(Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(type)));
    }
    if (mEasingFunctions.size() != mKeys.size()) {
        // Keys refused for their order leave easing kinds without a key; pair them up again
        // by count so no segment reads past the array.
        Logger::printf(kTag, 3, "tweened curve record: %u easing kinds for %u keys\n",
                       mEasingFunctions.size(), mKeys.size());
        mEasingFunctions.resize(mKeys.size(), &Tweens::linearTween);
    }
    _computeDurations();
    return !in.hasError();
}

namespace {

Curve* newCurveOfType(CurveType type) {
    switch (type) {
    case CT_HERMITE:
        return new HermiteCurve();
    case CT_BEZIER:
        return new BezierCurve();
    case CT_LINEAR:
        return new LinearCurve();
    case CT_TWEENED_LINEAR:
        return new TweenedLinearCurve();
    default:
        return nullptr;
    }
}

// The curve when its record was read whole; otherwise it is deleted.
Curve* keepIfRead(Curve* curve, bool ok, const BasicBinaryReader& in) {
    if (!ok || in.hasError()) {
        delete curve;
        return nullptr;
    }
    return curve;
}

} // namespace

Curve* Curve::createCurveForTypeFromBuffer(CurveType type, BasicBinaryReader& in) {
    Curve* curve = newCurveOfType(type);
    if (!curve)
        return nullptr;
    uint32_t storedKeys = 0;
    bool ok = curve->_loadRawRecord(in, storedKeys);
    if (ok && type == CT_TWEENED_LINEAR)
        ok = static_cast<TweenedLinearCurve*>(curve)->_loadRawTweenData(in, storedKeys);
    return keepIfRead(curve, ok, in);
}

Curve* Curve::createCurveForTypeFromBuffer(CurveType type, unsigned flags, BasicBinaryReader& in,
                                           const CompressionRecord& time, const CompressionRecord& value,
                                           float threshold) {
    if (flags == CCF_RAW)
        return createCurveForTypeFromBuffer(type, in);
    Curve* curve = newCurveOfType(type);
    if (!curve)
        return nullptr;
    bool ok = false;
    // Tweened curves have a loader of their own because the type bytes after the keys must be
    // matched to the keys that survive; for the other types the dropped indices are of no further
    // use.
    if (type == CT_TWEENED_LINEAR) {
        ok = static_cast<TweenedLinearCurve*>(curve)->_loadCompressedTweened(in, flags, time, value,
                                                                             threshold);
    } else {
        std::vector<int> dropped;
        ok = curve->_loadCompressedKeys(in, flags, time, value, threshold, dropped);
    }
    return keepIfRead(curve, ok, in);
}

} // namespace Vostrel
