// The vertex of the terrain's vertex buffers: a position, two texture coordinates (one
// per texture unit) and a colour, tightly packed in 28 bytes.
#pragma once

#include <cstdint>

namespace Vostrel {

struct PositionTwoTextureColorVert {
    float x = 0.0f, y = 0.0f;
    float u0 = 0.0f, v0 = 0.0f;
    float u1 = 0.0f, v1 = 0.0f;
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(PositionTwoTextureColorVert) == 28, "the terrain buffers use a stride of 28 bytes");

} // namespace Vostrel
