#pragma once

#include "Vostrel/core/Vector3.h"

#include <cstdint>
#include <cstring>

namespace Vostrel {

class Vector2 {
public:
    float x, y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Takes x and y of a 3D vector.
    constexpr Vector2(Vector3 const& v) : x(v.x), y(v.y) {}

    static const Vector2 Zero;
    static const Vector2 One;
    static const Vector2 UnitX;
    static const Vector2 UnitY;

    Vector2 operator+(Vector2 const& o) const { return Vector2(x + o.x, y + o.y); }
    Vector2 operator-(Vector2 const& o) const { return Vector2(x - o.x, y - o.y); }
    Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    // Per component.
    Vector2 operator*(Vector2 const& o) const { return Vector2(x * o.x, y * o.y); }
    Vector2 operator/(Vector2 const& o) const { return Vector2(x / o.x, y / o.y); }
    Vector2 operator/(float s) const {
        float inv = 1.0f / s;
        return Vector2(x * inv, y * inv);
    }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2& operator+=(Vector2 const& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 const& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2& operator*=(Vector2 const& o) {
        x *= o.x;
        y *= o.y;
        return *this;
    }
    Vector2& operator/=(float s) {
        float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        return *this;
    }
    bool operator==(Vector2 const& o) const { return x == o.x && y == o.y; }
    bool operator!=(Vector2 const& o) const { return !(*this == o); }
    // Lexicographic, so vectors can key ordered maps and sets.
    bool operator<(Vector2 const& o) const { return x < o.x || (x == o.x && y < o.y); }

    float dotProduct(Vector2 const& o) const { return x * o.x + y * o.y; }
    float squaredLength() const { return x * x + y * y; }
    float length() const;
    float fastLength() const;

    float normalise();
    Vector2 normalisedCopy() const;
    void fastNormalise();
    Vector2 fastNormalisedCopy() const;
    float fastNormaliseLength();

    // Divides by length unless it is not above 1e-8 (then leaves the vector as it is);
    // returns length.
    float divideByLength(float length) {
        if (length > 1e-8f) {
            float inv = 1.0f / length;
            x *= inv;
            y *= inv;
        }
        return length;
    }

    Vector2 lerp(Vector2 const& to, float t) const { return *this + (to - *this) * t; }
    Vector2 slerp(Vector2 const& to, float t) const;
    Vector2 slerpin(Vector2 const& to, float t) const;
    Vector2 slerpout(Vector2 const& to, float t) const;
};

// Square root from halving the float's exponent: cheap, a few percent too long, exact
// for powers of four. Inline, because the fluid step takes one per neighbour pair.
inline float Vector2::fastLength() const {
    float s = x * x + y * y;
    int32_t i;
    std::memcpy(&i, &s, sizeof i);
    i = ((i - 0x3F800000) >> 1) + 0x3F800000;
    float l;
    std::memcpy(&l, &i, sizeof l);
    return l;
}

// Normalises by the fast length (left as it is when that is not above 1e-8) and
// returns the length.
inline float Vector2::fastNormaliseLength() {
    return divideByLength(fastLength());
}

inline Vector2 operator*(float s, Vector2 const& v) {
    return v * s;
}

inline constexpr Vector2 Vector2::Zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::One{1.0f, 1.0f};
inline constexpr Vector2 Vector2::UnitX{1.0f, 0.0f};
inline constexpr Vector2 Vector2::UnitY{0.0f, 1.0f};

} // namespace Vostrel
