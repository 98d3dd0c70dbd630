/*
 * Implements arithmetic, inversion and transform builders for a 3x3 float matrix stored column by
 * column: m[0] to m[2] are the first column. Matrices multiply column vectors from the left, so in
 * a product the right-hand factor acts first. The plain operators work on a copy through their
 * compound forms, except the matrix product, where the compound form uses the plain one.
 */
#include "Vostrel/core/Matrix3.h"

#include <cmath>

namespace Vostrel {

void Matrix3::set(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8) {
    *this = Matrix3(e0, e1, e2, e3, e4, e5, e6, e7, e8);
}

Matrix3 Matrix3::operator+(Matrix3 const& o) const {
    Matrix3 r(*this);
    return r += o;
}

Matrix3 Matrix3::operator-(Matrix3 const& o) const {
    Matrix3 r(*this);
    return r -= o;
}

Matrix3 Matrix3::operator-() const {
    return *this * -1.0f;
}

Matrix3 Matrix3::operator*(float s) const {
    Matrix3 r(*this);
    return r *= s;
}

Matrix3& Matrix3::operator+=(Matrix3 const& o) {
    for (int i = 0; i < 9; ++i) {
        m[i] += o.m[i];
    }
    return *this;
}

Matrix3& Matrix3::operator-=(Matrix3 const& o) {
    for (int i = 0; i < 9; ++i) {
        m[i] -= o.m[i];
    }
    return *this;
}

Matrix3& Matrix3::operator*=(float s) {
    for (float& e : m) {
        e *= s;
    }
    return *this;
}

Matrix3 Matrix3::operator*(Matrix3 const& o) const {
    Matrix3 r(0.0f);
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            // Element (row, c) is row of this matrix times column c of o. For c = 1 and row = 2,
            // r.m[5] = m[2] * o.m[3] + m[5] * o.m[4] + m[8] * o.m[5].
            r.m[3 * c + row] =
                m[row] * o.m[3 * c] + m[3 + row] * o.m[3 * c + 1] + m[6 + row] * o.m[3 * c + 2];
        }
    }
    return r;
}

Matrix3& Matrix3::operator*=(Matrix3 const& o) {
    // The product is built apart, since each element of this matrix is needed for several results;
    // this also makes m *= m work.
    Matrix3 r = *this * o;
    *this = r;
    return *this;
}

Vector3 Matrix3::operator*(Vector3 const& v) const {
    return Vector3(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                   m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

bool Matrix3::operator==(Matrix3 const& o) const {
    for (int i = 0; i < 9; ++i) {
        // The comparison is exact, without tolerance, and a matrix holding a NaN is not even equal
        // to itself.
        if (m[i] != o.m[i]) {
            return false;
        }
    }
    return true;
}

void Matrix3::transpose() {
    *this = getTranspose();
}

Matrix3 Matrix3::getTranspose() const {
    return Matrix3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}

float Matrix3::getDeterminant() const {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
           m[6] * (m[1] * m[5] - m[2] * m[4]);
}

namespace {
bool usableReciprocal(float det, float& inv) {
    if (det == 0.0f || !std::isfinite(det)) {
        return false;
    }
    inv = 1.0f / det;
    // A tiny determinant can pass the first test and still overflow here: 1 / 1e-39 is beyond the
    // float range. inv is written even then, so use it only on true.
    return std::isfinite(inv);
}
} // namespace

bool Matrix3::isInvertible() const {
    float inv;
    return usableReciprocal(getDeterminant(), inv);
}

Matrix3 Matrix3::getInverse(bool* invertible) const {
    float inv = 0.0f;
    bool ok = usableReciprocal(getDeterminant(), inv);
    if (invertible) {
        *invertible = ok;
    }
    if (!ok) {
        // Failure gives a default-constructed matrix, so callers that must tell the cases apart
        // need the flag.
        return Matrix3();
    }
    // These are the cofactors, already transposed, and still to be divided by the determinant. For
    // a diagonal of 2, 4, 5 the first is 4 * 5 = 20, and 20 / 40 gives 0.5.
    Matrix3 r(m[4] * m[8] - m[5] * m[7], m[7] * m[2] - m[8] * m[1], m[1] * m[5] - m[2] * m[4],
              m[5] * m[6] - m[3] * m[8], m[8] * m[0] - m[6] * m[2], m[2] * m[3] - m[0] * m[5],
              m[3] * m[7] - m[4] * m[6], m[6] * m[1] - m[7] * m[0], m[0] * m[4] - m[1] * m[3]);
    r *= inv;
    return r;
}

bool Matrix3::invert() {
    bool ok = false;
    *this = getInverse(&ok);
    return ok;
}

Matrix3 Matrix3::rotationX(float a) {
    float c = std::cos(a), s = std::sin(a);
    return Matrix3(Vector3(1, 0, 0), Vector3(0, c, s), Vector3(0, -s, c));
}

Matrix3 Matrix3::rotationY(float a) {
    float c = std::cos(a), s = std::sin(a);
    return Matrix3(Vector3(c, 0, -s), Vector3(0, 1, 0), Vector3(s, 0, c));
}

Matrix3 Matrix3::rotationZ(float a) {
    float c = std::cos(a), s = std::sin(a);
    return Matrix3(Vector3(c, s, 0), Vector3(-s, c, 0), Vector3(0, 0, 1));
}

Matrix3 Matrix3::rotationZYX(Vector3 const& v) {
    // Applied to a vector, this turns about x first, then y, then z; another order gives another
    // rotation.
    return rotationZ(v.z) * rotationY(v.y) * rotationX(v.x);
}

Matrix3 Matrix3::scale(Vector3 const& v) {
    return Matrix3(Vector3(v.x, 0, 0), Vector3(0, v.y, 0), Vector3(0, 0, v.z));
}

Matrix3 Matrix3::skew(float ax, float ay, Vector2 const& pivot) {
    float tx = std::tan(ax), ty = std::tan(ay);
    // The third vector cancels the shift at the pivot. With tx = 0.5 and pivot (10, 20), x becomes
    // 10 + 0.5 * 20 - 10 = 10.
    return Matrix3(Vector3(1, ty, 0), Vector3(tx, 1, 0), Vector3(-pivot.y * tx, -pivot.x * ty, 1));
}

Matrix3 Matrix3::skewGradient(float a) {
    // Sine and cosine keep the slanted axis at length 1, where the tangent in skew lengthens it.
    return Matrix3(Vector3(1, 0, 0), Vector3(std::sin(a), std::cos(a), 0), Vector3(0, 0, 1));
}

} // namespace Vostrel
