#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Vector2.h"

#include <cstdint>
#include <string>

namespace Vostrel {

// Builds a little-endian binary stream in memory (the counterpart of
// BasicBinaryReader). The data is the first getSize() bytes of getBuffer().
class BasicBinaryWriter {
public:
    static constexpr uint64_t kInitialCapacity = 64;

    explicit BasicBinaryWriter(uint64_t initialCapacity = kInitialCapacity);
    ~BasicBinaryWriter();

    void write(uint32_t value);
    void write(uint16_t value);
    void write(float value);
    void write(Vector2 const& value);
    void write(Color const& value);
    // Count n (text length + 1 rounded up to a multiple of 4), the text, its
    // terminating zero and zero padding up to n.
    void write(std::string const& value);
    void write(char const* value) { write(std::string(value ? value : "")); }

    void writeUInt32(uint32_t value) { write(value); }
    void writeUInt16(uint16_t value) { write(value); }
    void writeFloat(float value) { write(value); }
    void writeUInt8(uint8_t value) { _put(&value, 1); }
    // Bytes copied as they lie (a record already laid out by its own writer).
    void writeBytes(void const* data, uint64_t bytes) { _put(data, bytes); }

    char const* getBuffer() const { return mBuffer; }
    uint64_t getSize() const { return mSize; }
    uint64_t getCapacity() const { return mCapacity; }
    uint64_t getPosition() const { return mPosition; }

private:
    BasicBinaryWriter(BasicBinaryWriter const&) = delete;
    BasicBinaryWriter& operator=(BasicBinaryWriter const&) = delete;
    void _makeRoom(uint64_t bytes);
    void _put(void const* data, uint64_t bytes);

    char* mBuffer = nullptr;
    uint64_t mCapacity = 0;
    uint64_t mPosition = 0;
    uint64_t mSize = 0;
};

} // namespace Vostrel
