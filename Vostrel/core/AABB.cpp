/*
 * Grows a box around points and tests it against points and other boxes. mValid tells an empty box
 * from a box at the origin, since both hold zero corners.
 */
#include "Vostrel/core/AABB.h"

#include <cmath>

namespace Vostrel {

void AABB::clear() {
    mMin = Vector2::Zero;
    mMax = Vector2::Zero;
    mValid = 0;
}

void AABB::expandToInclude(Vector2 const& p) {
    if (!mValid) {
        mMin = p;
        mMax = p;
        // A point with a NaN coordinate leaves the box empty.
        mValid = (!std::isnan(p.x) && !std::isnan(p.y)) ? 1 : 0;
        return;
    }
    // A NaN coordinate fails both comparisons and so leaves that axis of a valid box unchanged.
    if (p.x < mMin.x) {
        mMin.x = p.x;
    } else if (p.x > mMax.x) {
        mMax.x = p.x;
    }
    if (p.y < mMin.y) {
        mMin.y = p.y;
    } else if (p.y > mMax.y) {
        mMax.y = p.y;
    }
}

void AABB::expandToInclude(AABB const& other) {
    expandToInclude(other.mMin);
    expandToInclude(other.mMax);
}

bool AABB::contains(Vector2 const& p) const {
    if (!mValid) {
        return false;
    }
    return mMin.x <= p.x && p.x <= mMax.x && mMin.y <= p.y && p.y <= mMax.y;
}

bool AABB::intersects(AABB const& o) const {
    // Limits are inclusive, so boxes that share only an edge intersect.
    return mMin.x <= o.mMax.x && mMax.x >= o.mMin.x && mMin.y <= o.mMax.y && mMax.y >= o.mMin.y;
}

} // namespace Vostrel
