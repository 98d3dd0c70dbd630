/*
 * A plain three-float vector with value semantics: the binary operators return new vectors and the
 * compound ones change the vector in place and return it for chaining.
 */
#pragma once

namespace Vostrel {

class Vector3 {
public:
    float x, y, z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Only declared here, because the class is still incomplete at this point; the definitions
    // follow it.
    static const Vector3 Zero;
    static const Vector3 One;
    static const Vector3 UnitX;
    static const Vector3 UnitY;
    static const Vector3 UnitZ;

    Vector3 operator+(Vector3 const& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
    Vector3 operator-(Vector3 const& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3 operator/(float s) const {
        // Divides once and multiplies three times, so results can differ from direct division in
        // the last bit. A zero s produces infinities or NaNs.
        float inv = 1.0f / s;
        return Vector3(x * inv, y * inv, z * inv);
    }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Vector3& operator+=(Vector3 const& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 const& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact comparison without a tolerance: 0 equals -0, and a vector with a NaN is not equal even
    // to itself.
    bool operator==(Vector3 const& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(Vector3 const& o) const { return !(*this == o); }

    float dotProduct(Vector3 const& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order matters, since swapping the operands flips the sign: UnitX cross UnitY gives
    // UnitZ.
    Vector3 crossProduct(Vector3 const& o) const {
        return Vector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    // Defined in Vector2.cpp, which has to be linked in wherever this is called.
    float length() const;
};

inline Vector3 operator*(float s, Vector3 const& v) {
    return v * s;
}

// inline lets several source files include these definitions, and constexpr sets them at compile
// time, so static initialisers elsewhere can use them.
inline constexpr Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::UnitX{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::UnitY{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::UnitZ{0.0f, 0.0f, 1.0f};

} // namespace Vostrel
