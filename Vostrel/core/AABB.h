#pragma once

#include "Vostrel/core/Vector2.h"

#include <cstdint>

namespace Vostrel {

// Axis-aligned box. Empty (mValid 0) until its first point; the two-corner form
// is valid and keeps the corners as given.
class AABB {
public:
    Vector2 mMin;
    Vector2 mMax;
    int32_t mValid;

    constexpr AABB() : mMin(0.0f, 0.0f), mMax(0.0f, 0.0f), mValid(0) {}
    constexpr AABB(Vector2 const& min, Vector2 const& max) : mMin(min), mMax(max), mValid(1) {}

    bool isValid() const { return mValid != 0; }
    void clear();
    void expandToInclude(Vector2 const& p);
    void expandToInclude(AABB const& other);
    bool contains(Vector2 const& p) const;
    bool intersects(AABB const& other) const;
    Vector2 getSize() const { return mMax - mMin; }
    Vector2 getCenter() const { return mMin + (mMax - mMin) * 0.5f; }

    bool operator==(AABB const& o) const { return mMin == o.mMin && mMax == o.mMax && mValid == o.mValid; }
    bool operator!=(AABB const& o) const { return !(*this == o); }
};

} // namespace Vostrel
