/*
 * Holds a rectangle as corner and size, with component-wise arithmetic and comparison.
 */
#pragma once

#include "Vostrel/core/Vector2.h"

namespace Vostrel {

// Upper-left corner and size; also texture sub-rectangles in texture space 0..1.
class Rect {
public:
    Vector2 mPosition;
    Vector2 mSize;

    constexpr Rect() : mPosition(0.0f, 0.0f), mSize(0.0f, 0.0f) {}
    constexpr Rect(float x, float y, float width, float height) : mPosition(x, y), mSize(width, height) {}
    constexpr Rect(Vector2 const& position, Vector2 const& size) : mPosition(position), mSize(size) {}

    static const Rect UnitRect;

    // Derived from corner and size: position (2, 3) with size (4, 5) gives (6, 8).
    Vector2 getBottomRight() const { return mPosition + mSize; }

    // Adds corners and sizes separately; this is neither a union nor a plain move.
    Rect operator+(Rect const& o) const { return Rect(mPosition + o.mPosition, mSize + o.mSize); }
    Rect operator-(Rect const& o) const { return Rect(mPosition - o.mPosition, mSize - o.mSize); }
    bool operator==(Rect const& o) const { return mPosition == o.mPosition && mSize == o.mSize; }
    bool operator!=(Rect const& o) const { return !(*this == o); }
};

// Defined after the class because a constexpr object needs the complete type.
inline constexpr Rect Rect::UnitRect{0.0f, 0.0f, 1.0f, 1.0f};

} // namespace Vostrel
