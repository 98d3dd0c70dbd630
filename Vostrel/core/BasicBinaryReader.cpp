/*
 * Decodes values from a borrowed buffer, one after another. The reads go through _take, which
 * checks the bounds and advances mPosition, so the decoding code looks back from the new position.
 * Numbers are assembled from single bytes, which makes them independent of the machine's byte
 * order and of alignment; readRecord is the exception for byte order.
 */
#include "Vostrel/core/BasicBinaryReader.h"

namespace Vostrel {

namespace {

uint32_t loadU32(unsigned char const* p) {
    // Each byte is widened before the shift, since a promoted int could overflow when shifted by
    // 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

bool BasicBinaryReader::_take(uint64_t n) {
    // The position is compared with the size first because the unsigned subtraction would wrap.
    // Comparing what is left with n also avoids an overflow in mPosition + n. With size 10 and
    // position 8, n = 2 passes and n = 4 fails.
    if (mError || !mBuffer || mPosition > mSize || mSize - mPosition < n) {
        mError = true;
        return false;
    }
    mPosition += n;
    return true;
}

bool BasicBinaryReader::read(uint32_t& out) {
    out = 0;
    if (!_take(4))
        return false;
    out = loadU32(reinterpret_cast<unsigned char const*>(mBuffer + mPosition - 4));
    return true;
}

bool BasicBinaryReader::read(uint16_t& out) {
    out = 0;
    if (!_take(2))
        return false;
    unsigned char const* p = reinterpret_cast<unsigned char const*>(mBuffer + mPosition - 2);
    out = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
}

bool BasicBinaryReader::read(float& out) {
    out = 0.0f;
    if (!_take(4))
        return false;
    out = floatFromBits(loadU32(reinterpret_cast<unsigned char const*>(mBuffer + mPosition - 4)));
    return true;
}

bool BasicBinaryReader::read(Vector2& out) {
    out = Vector2(0.0f, 0.0f);
    if (!_take(8))
        return false;
    unsigned char const* p = reinterpret_cast<unsigned char const*>(mBuffer + mPosition - 8);
    out = Vector2(floatFromBits(loadU32(p)), floatFromBits(loadU32(p + 4)));
    return true;
}

bool BasicBinaryReader::read(Color& out) {
    out = Color(0, 0, 0, 0);
    if (!_take(4))
        return false;
    unsigned char const* p = reinterpret_cast<unsigned char const*>(mBuffer + mPosition - 4);
    out =
        Color(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]), static_cast<int>(p[3]));
    return true;
}

bool BasicBinaryReader::read(std::string& out) {
    uint64_t start = mPosition;
    uint32_t count = 0;
    if (!read(count)) {
        out.clear();
        return false;
    }
    // The count must fit in what is left; otherwise nothing is consumed.
    if (!_take(count)) {
        // The count's own 4 bytes were already taken, so the position returns to before them; the
        // error stays set.
        mPosition = start;
        out.clear();
        return false;
    }
    char const* text = mBuffer + mPosition - count;
    size_t length = 0;
    // Drops the padding: "hello" is stored with count 8 and gives length 5, while the position has
    // moved past all 8 bytes.
    while (length < count && text[length] != '\0')
        ++length;
    if (length > 0)
        out.assign(text, length);
    return true;
}

// A failed read returns 0, just like a stored 0; only hasError() tells them apart.
uint32_t BasicBinaryReader::readUInt32() {
    uint32_t value = 0;
    read(value);
    return value;
}

uint16_t BasicBinaryReader::readUInt16() {
    uint16_t value = 0;
    read(value);
    return value;
}

float BasicBinaryReader::readFloat() {
    float value = 0.0f;
    read(value);
    return value;
}

} // namespace Vostrel
