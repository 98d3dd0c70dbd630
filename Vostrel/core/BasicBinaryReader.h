#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Vector2.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace Vostrel {

// Reads little-endian values one after another from a memory buffer it does
// not own. Every read is bounds-checked: a read that would pass the end sets
// the error state, yields zeros (or empty text) and leaves the position where
// it was. The error state is sticky; callers check hasError() after reading.
class BasicBinaryReader {
public:
    BasicBinaryReader() {}
    BasicBinaryReader(char const* buffer, uint64_t size, uint64_t position = 0)
        : mBuffer(buffer), mSize(size), mPosition(position) {}

    bool read(uint32_t& out);
    bool read(uint16_t& out);
    bool read(float& out);
    bool read(Vector2& out);
    bool read(Color& out);
    // A u32 byte count n (a multiple of 4 written by the writer), then n bytes
    // holding zero-terminated text. Empty text leaves out unchanged.
    bool read(std::string& out);
    // A plain record copied whole in the machine's byte order.
    template <typename T> bool readRecord(T& out) {
        static_assert(std::is_trivially_copyable<T>::value, "records are copied byte for byte");
        if (!_take(sizeof(T))) {
            std::memset(static_cast<void*>(&out), 0, sizeof(T));
            return false;
        }
        std::memcpy(static_cast<void*>(&out), mBuffer + mPosition - sizeof(T), sizeof(T));
        return true;
    }

    uint32_t readUInt32();
    uint16_t readUInt16();
    float readFloat();

    bool hasError() const { return mError; }
    void clearError() { mError = false; }
    uint64_t bytesLeft() const { return mPosition < mSize ? mSize - mPosition : 0; }

    char const* mBuffer = nullptr;
    uint64_t mSize = 0;
    uint64_t mPosition = 0;
    bool mError = false;

private:
    // Advances past n bytes when they are there; otherwise sets the error.
    bool _take(uint64_t n);
};

} // namespace Vostrel
