// The vertex of the terrain's vertex buffers: a position, two texture coordinates (one
// per texture unit) and a colour, tightly packed in 28 bytes.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Vector2.h"

#include <cstdint>

namespace Vostrel {

struct PositionTwoTextureColorVert {
    float x = 0.0f, y = 0.0f;
    float u0 = 0.0f, v0 = 0.0f;
    float u1 = 0.0f, v1 = 0.0f;
    uint8_t r = 0, g = 0, b = 0, a = 0;

    PositionTwoTextureColorVert() {}
    PositionTwoTextureColorVert(Vector2 const& p, Vector2 const& uv0, Vector2 const& uv1, Color const& c)
        : x(p.x), y(p.y), u0(uv0.x), v0(uv0.y), u1(uv1.x), v1(uv1.y), r(c.r), g(c.g), b(c.b), a(c.a) {}
};
static_assert(sizeof(PositionTwoTextureColorVert) == 28, "the terrain buffers use a stride of 28 bytes");

} // namespace Vostrel
