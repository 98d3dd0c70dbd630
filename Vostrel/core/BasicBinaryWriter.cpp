/*
 * Writes values as little-endian bytes into a growing buffer that the object owns, in the layout
 * BasicBinaryReader expects. Numbers, vectors and colors pass through _put, while string text is
 * copied in place by the same steps: make room, copy, advance. mSize rises only when mPosition
 * passes it, so writing at an earlier position would overwrite without shortening the data.
 */
#include "Vostrel/core/BasicBinaryWriter.h"

#include <cstring>

namespace Vostrel {

namespace {

void storeU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

BasicBinaryWriter::BasicBinaryWriter(uint64_t initialCapacity) {
    // Must not be 0: _makeRoom grows by doubling, and doubling 0 would loop forever.
    mCapacity = initialCapacity > 0 ? initialCapacity : 1;
    mBuffer = new char[mCapacity];
}

BasicBinaryWriter::~BasicBinaryWriter() {
    delete[] mBuffer;
}

void BasicBinaryWriter::_makeRoom(uint64_t bytes) {
    if (mPosition + bytes <= mCapacity)
        return;
    uint64_t capacity = mCapacity;
    // With capacity 16, position 14 and 8 more bytes, 22 does not fit, so the capacity becomes 32.
    while (mPosition + bytes > capacity)
        capacity *= 2;
    char* grown = new char[capacity];
    std::memcpy(grown, mBuffer, mSize);
    delete[] mBuffer;
    mBuffer = grown;
    mCapacity = capacity;
}

void BasicBinaryWriter::_put(void const* data, uint64_t bytes) {
    _makeRoom(bytes);
    std::memcpy(mBuffer + mPosition, data, bytes);
    mPosition += bytes;
    if (mPosition > mSize)
        mSize = mPosition;
}

void BasicBinaryWriter::write(uint32_t value) {
    unsigned char bytes[4];
    storeU32(bytes, value);
    _put(bytes, 4);
}

void BasicBinaryWriter::write(uint16_t value) {
    unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    _put(bytes, 2);
}

void BasicBinaryWriter::write(float value) {
    write(bitsOf(value));
}

void BasicBinaryWriter::write(Vector2 const& value) {
    unsigned char bytes[8];
    storeU32(bytes, bitsOf(value.x));
    storeU32(bytes + 4, bitsOf(value.y));
    _put(bytes, 8);
}

void BasicBinaryWriter::write(Color const& value) {
    unsigned char bytes[4] = {static_cast<unsigned char>(value.r), static_cast<unsigned char>(value.g),
                              static_cast<unsigned char>(value.b), static_cast<unsigned char>(value.a)};
    _put(bytes, 4);
}

void BasicBinaryWriter::write(std::string const& value) {
    // Rounds the length plus one terminator up to a multiple of 4: size 3 gives 4, size 4 gives 8,
    // and empty text gives 4.
    uint64_t count = (static_cast<uint64_t>(value.size()) + 1 + 3) & ~static_cast<uint64_t>(3);
    write(static_cast<uint32_t>(count));
    // Asked for after the count is written, because that write moved mPosition.
    _makeRoom(count);
    std::memcpy(mBuffer + mPosition, value.data(), value.size());
    // At least one zero follows the text, which is where the reader stops.
    std::memset(mBuffer + mPosition + value.size(), 0, count - value.size());
    mPosition += count;
    if (mPosition > mSize)
        mSize = mPosition;
}

} // namespace Vostrel
