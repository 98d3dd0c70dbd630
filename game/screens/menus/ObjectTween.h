// The timing shared by the timeline actions that move, turn and scale a level object: the
// time run so far never passes the duration, and an action without a duration stands on
// its target at once (never a division by zero).
#pragma once

#include "Vostrel/core/Vector2.h"

#include <algorithm>

namespace Tumbel {
namespace ObjectTween {

// Adds dt to elapsed, up to the duration (0 for a duration of 0 or less); true once the
// duration is reached.
inline bool advance(float& elapsed, float dt, float duration) {
    elapsed = std::min(elapsed + dt, std::max(duration, 0.0f));
    return elapsed >= duration;
}

// The part of the duration run so far: 1 without a duration.
inline float fraction(float elapsed, float duration) {
    return duration > 0.0f ? elapsed / duration : 1.0f;
}

// From start towards target by f: straight, or eased (Vector2::slerp).
inline Vostrel::Vector2 between(Vostrel::Vector2 const& start, Vostrel::Vector2 const& target, float f, bool eased) {
    if (f >= 1.0f) {
        return target;
    }
    return eased ? start.slerp(target, f) : start.lerp(target, f);
}

} // namespace ObjectTween
} // namespace Tumbel
