#pragma once

#include <cmath>
#include <cstdlib>

namespace Vostrel {

// The angles every file turns with, in single precision.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

inline float clampf(float v, float lo, float hi) {
    if (v <= lo) {
        return lo;
    }
    if (v >= hi) {
        return hi;
    }
    return v;
}

inline float absf(float v) {
    return v < 0.0f ? -v : v;
}

inline int signf(float v) {
    if (v > 0.0f) {
        return 1;
    }
    if (v < 0.0f) {
        return -1;
    }
    return 0;
}

// An integer from lo to hi inclusive, drawn from rand(). An empty range (hi < lo)
// gives lo rather than a modulo by zero or a negative modulus.
inline int randomRange(int lo, int hi) {
    if (hi <= lo) {
        return lo;
    }
    unsigned span = static_cast<unsigned>(hi) - static_cast<unsigned>(lo) + 1u;
    if (span == 0u) { // the whole int range
        return static_cast<int>(static_cast<unsigned>(lo) + static_cast<unsigned>(std::rand()));
    }
    return static_cast<int>(static_cast<unsigned>(lo) + static_cast<unsigned>(std::rand()) % span);
}

// One of 10001 evenly spaced values from lo to hi inclusive.
inline float randomRange(float lo, float hi) {
    return lo + static_cast<float>(std::rand() % 10001) * ((hi - lo) / 10000.0f);
}

// Where v lies between lo and hi, limited to 0..1 (0 for an empty range at lo).
inline float getInterpVal(float v, float lo, float hi) {
    float f = (v - lo) / (hi - lo);
    if (!(f > 0.0f)) {
        return 0.0f;
    }
    if (f >= 1.0f) {
        return 1.0f;
    }
    return f;
}

// The angle brought into (-pi, pi] by whole turns. A value that is not finite gives 0, and
// one many turns away is first reduced with fmod, so a broken curve cannot stall the loops.
inline float normalizeAngle_PI(float angle) {
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    if (std::fabs(angle) > 16.0f * kTwoPi) {
        angle = std::fmod(angle, kTwoPi);
    }
    while (angle > kPi) {
        angle -= kTwoPi;
    }
    while (angle <= -kPi) {
        angle += kTwoPi;
    }
    return angle;
}

} // namespace Vostrel
