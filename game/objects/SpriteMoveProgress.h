// The shared clock of the sprite moves: elapsed grows by dt up to the duration, and the
// progress is elapsed / duration.
#pragma once

namespace Tumbel {

struct SpriteMoveProgress {
    float duration;
    float elapsed = 0.0f;

    explicit SpriteMoveProgress(float seconds) : duration(seconds) {}

    // One step; returns the progress t. A duration of 0 or less jumps to the end rather
    // than dividing by 0.
    float advance(float dt) {
        elapsed = elapsed + dt < duration ? elapsed + dt : duration;
        return duration > 0.0f ? elapsed / duration : 1.0f;
    }
    bool done() const { return elapsed >= duration; }
};

} // namespace Tumbel
