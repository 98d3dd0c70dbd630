#pragma once

#include "Vostrel/core/Vector2.h"
#include "Vostrel/core/Vector3.h"

#include <string>

namespace Vostrel {

// 3x3 matrix stored column after column (element 3 * column + row); it multiplies
// column vectors from the left.
class Matrix3 {
public:
    float m[9];

    constexpr Matrix3() : m{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    explicit constexpr Matrix3(float v) : m{v, v, v, v, v, v, v, v, v} {}
    constexpr Matrix3(Vector3 const& c0, Vector3 const& c1, Vector3 const& c2)
        : m{c0.x, c0.y, c0.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z} {}
    constexpr Matrix3(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7,
                      float e8)
        : m{e0, e1, e2, e3, e4, e5, e6, e7, e8} {}

    static const Matrix3 Identity;

    void set(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8);
    void setColumn0(Vector3 const& c) { _setColumn(0, c); }
    void setColumn1(Vector3 const& c) { _setColumn(1, c); }
    void setColumn2(Vector3 const& c) { _setColumn(2, c); }
    Vector3 getColumn0() const { return Vector3(m[0], m[1], m[2]); }
    Vector3 getColumn1() const { return Vector3(m[3], m[4], m[5]); }
    Vector3 getColumn2() const { return Vector3(m[6], m[7], m[8]); }

    // Indices of 9 or more are ignored by setElement and read as 0.
    void setElement(unsigned i, float v) {
        if (i < 9) {
            m[i] = v;
        }
    }
    float getElement(unsigned i) const { return i < 9 ? m[i] : 0.0f; }

    Matrix3 operator+(Matrix3 const& o) const;
    Matrix3 operator-(Matrix3 const& o) const;
    Matrix3 operator-() const;
    Matrix3 operator*(float s) const;
    Matrix3& operator+=(Matrix3 const& o);
    Matrix3& operator-=(Matrix3 const& o);
    Matrix3& operator*=(float s);
    Matrix3 operator*(Matrix3 const& o) const;
    Matrix3& operator*=(Matrix3 const& o);
    Vector3 operator*(Vector3 const& v) const;
    bool operator==(Matrix3 const& o) const;
    bool operator!=(Matrix3 const& o) const { return !(*this == o); }

    void transpose();
    Matrix3 getTranspose() const;
    void loadIdentity() { *this = Matrix3(); }
    float getDeterminant() const;

    // A singular matrix (determinant 0, or one too small to divide by) has no
    // inverse: the identity comes back instead, and *invertible is set false, so
    // callers never see NaN or infinity.
    Matrix3 getInverse(bool* invertible = nullptr) const;
    // In place; on a singular matrix becomes the identity and returns false.
    bool invert();
    bool isInvertible() const;

    std::string toString() const { return std::string(); }

    static Matrix3 rotationX(float a);
    static Matrix3 rotationY(float a);
    static Matrix3 rotationZ(float a);
    static Matrix3 rotationZYX(Vector3 const& v);
    static Matrix3 scale(Vector3 const& v);
    static Matrix3 skew(float ax, float ay, Vector2 const& pivot);
    static Matrix3 skewGradient(float a);

private:
    void _setColumn(int c, Vector3 const& v) {
        m[3 * c] = v.x;
        m[3 * c + 1] = v.y;
        m[3 * c + 2] = v.z;
    }
};

inline constexpr Matrix3 Matrix3::Identity{};

} // namespace Vostrel
