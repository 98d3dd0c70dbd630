#pragma once

#include <cstdint>

namespace Vostrel {

// The bytes of one sound file exactly as read (no decoding), shared through
// SharedPtr<SoundResource> by the sound group entry, the instances that play it and the
// media channels that play or feed it. Takes over a new[]-allocated buffer (a file read's
// buffer) and frees it when destroyed. A resource may hold no data: the read failed.
class SoundResource {
public:
    SoundResource(char* data, uint32_t size);
    SoundResource(char* data, uint32_t size, bool looped);
    ~SoundResource();

    unsigned char const* getData() const { return reinterpret_cast<unsigned char const*>(mData); }
    uint32_t getSize() const { return mSize; }
    bool isLooped() const { return mLooped; }
    bool hasData() const { return mData != nullptr && mSize > 0; }

    char* mData;
    uint32_t mSize;
    // True: sent to its channel chunk by chunk without end; false: plays once.
    bool mLooped;

private:
    SoundResource(SoundResource const&) = delete;
    SoundResource& operator=(SoundResource const&) = delete;
};

} // namespace Vostrel
