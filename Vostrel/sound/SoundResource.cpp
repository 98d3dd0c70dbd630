/*
 * Stores a null buffer with size 0 whatever size was passed, so pointer and size agree about
 * missing data.
 */
#include "Vostrel/sound/SoundResource.h"

namespace Vostrel {

SoundResource::SoundResource(char* data, uint32_t size)
    : mData(data), mSize(data ? size : 0), mLooped(false) {}

SoundResource::SoundResource(char* data, uint32_t size, bool looped)
    : mData(data), mSize(data ? size : 0), mLooped(looped) {}

SoundResource::~SoundResource() {
    delete[] mData;
}

} // namespace Vostrel
