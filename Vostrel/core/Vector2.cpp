/*
 * Holds the vector maths kept out of the headers, Vector3::length included. The slerp family
 * reshapes t and hands it to lerp, so points stay on the straight line between the ends.
 */
#include "Vostrel/core/Vector2.h"

#include "Vostrel/core/VostrelMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vostrel {

namespace {

// memcpy reads the bits without breaking the aliasing rules, as a pointer cast would.
int32_t floatBits(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

float bitsFloat(int32_t i) {
    float f;
    std::memcpy(&f, &i, sizeof f);
    return f;
}
} // namespace

float Vector3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

float Vector2::length() const {
    return std::sqrt(x * x + y * y);
}

// Returns the length from before the division: (3, 4) becomes about (0.6, 0.8) and gives 5.
float Vector2::normalise() {
    return divideByLength(length());
}

Vector2 Vector2::normalisedCopy() const {
    Vector2 v(*this);
    v.normalise();
    return v;
}

// One Newton step on the bit-trick inverse square root; no zero guard.
void Vector2::fastNormalise() {
    float s = x * x + y * y;
    float r = bitsFloat(0x5F3759DF - (floatBits(s) >> 1));
    r = r * (1.5f - 0.5f * s * r * r);
    x *= r;
    y *= r;
}

Vector2 Vector2::fastNormalisedCopy() const {
    Vector2 v(*this);
    v.fastNormalise();
    return v;
}

// Eases at both ends: t = 0.25 moves about 0.146 of the way.
Vector2 Vector2::slerp(Vector2 const& to, float t) const {
    return lerp(to, 0.5f - 0.5f * std::cos(t * kPi));
}

// Starts slowly: t = 0.5 covers about 0.293.
Vector2 Vector2::slerpin(Vector2 const& to, float t) const {
    return lerp(to, 1.0f - std::cos(t * kPi * 0.5f));
}

// Ends slowly: t = 0.5 covers about 0.707.
Vector2 Vector2::slerpout(Vector2 const& to, float t) const {
    return lerp(to, std::sin(t * kPi * 0.5f));
}

} // namespace Vostrel
