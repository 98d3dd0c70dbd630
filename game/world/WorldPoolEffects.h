// Small helpers shared by the pool reactions and the collision passes: a finiteness test
// and a unit vector that is never taken of nothing.
#pragma once

#include "Vostrel/core/Vector2.h"

#include <cmath>

namespace Tumbel {
namespace PoolEffects {

inline bool finite(Vostrel::Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// v scaled to length 1; false (unit untouched) for a zero or non-finite vector.
inline bool unitOf(Vostrel::Vector2 const& v, Vostrel::Vector2& unit) {
    float const lengthSq = v.squaredLength();
    if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq)) {
        return false;
    }
    unit = v / std::sqrt(lengthSq);
    return true;
}

} // namespace PoolEffects
} // namespace Tumbel
