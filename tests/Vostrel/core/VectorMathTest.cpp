/*
 * Checks vector, matrix, box, segment, spring and scalar helpers against small inputs whose
 * results can be worked out by hand. Tolerances are used mainly where trigonometry, division or
 * chained products round. Much of the attention goes to degenerate input: zero lengths, singular
 * matrices, empty boxes, parallel lines, empty ranges and non-finite angles. The tests do not
 * depend on one another, but inside a test some output variables are reused, so the order of those
 * calls matters.
 */
#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Matrix3.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace Vostrel;

namespace {

const float kPi = 3.14159265358979f;

// Compares the two components separately, so a failure names the one that is off. The reported
// location is inside this helper, not at the calling line.
void expectNear(Vector2 const& expected, Vector2 const& actual, float eps = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
}

TEST(Vector2Test, NormaliseAndLengths) {
    Vector2 v(3, 4);
    // normalise changes the vector in place and returns the length it had before, here 5 for (3,
    // 4), while normalisedCopy leaves its source alone.
    EXPECT_EQ(5.0f, v.normalise());
    expectNear(Vector2(0.6f, 0.8f), v);
    expectNear(Vector2(0.6f, 0.8f), Vector2(3, 4).normalisedCopy());

    Vector2 zero;
    EXPECT_EQ(0.0f, zero.normalise());
    EXPECT_EQ(Vector2::Zero, zero);
    // A length this close to zero is still returned, but the vector is not divided by it. Callers
    // can therefore get back a vector that is not of unit length.
    Vector2 tiny(1e-9f, 0);
    EXPECT_FLOAT_EQ(1e-9f, tiny.normalise());
    EXPECT_EQ(Vector2(1e-9f, 0), tiny);

    // The fast variants trade accuracy for speed and do not agree with each other. fastLength
    // gives 5.125 for a true 5, and fastNormaliseLength divides by that, leaving a length of about
    // 0.976. fastNormalisedCopy comes closer, at about 0.9985.
    EXPECT_EQ(5.125f, Vector2(3, 4).fastLength());
    expectNear(Vector2(0.5991f, 0.7988f), Vector2(3, 4).fastNormalisedCopy(), 1e-4f);
    Vector2 w(3, 4);
    EXPECT_EQ(5.125f, w.fastNormaliseLength());
    expectNear(Vector2(3 / 5.125f, 4 / 5.125f), w);
}

TEST(Vector2Test, OperatorsAndInterpolation) {
    EXPECT_EQ(Vector2(2, -1), Vector2(4, -2) / 2.0f);
    EXPECT_EQ(Vector2(-1, 2), -Vector2(1, -2));
    // Ordering looks at x first and at y only when the x values tie, so (1, 5) sorts before (2,
    // 0). Equal vectors are not less than each other, as ordered containers require.
    EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
    EXPECT_TRUE(Vector2(1, 0) < Vector2(1, 1));
    EXPECT_FALSE(Vector2(1, 1) < Vector2(1, 1));
    EXPECT_EQ(Vector2(1, 2), Vector2(Vector3(1, 2, 3)));

    Vector2 a(0, 0), b(10, 20);
    expectNear(Vector2(5, 10), a.lerp(b, 0.5f));
    expectNear(Vector2(15, 30), a.lerp(b, 1.5f)); // t is not clamped
    expectNear(Vector2(5, 10), a.slerp(b, 0.5f));
    expectNear(b, a.slerp(b, 1.0f));
    // At t = 0.5 slerpin has covered 1 - cos(45 degrees), about 0.29 of the way, and slerpout
    // sin(45 degrees), about 0.71. The first starts slowly, the second ends slowly, and slerp is
    // at the exact middle.
    expectNear(Vector2(10 * (1 - std::cos(kPi / 4)), 20 * (1 - std::cos(kPi / 4))), a.slerpin(b, 0.5f));
    expectNear(Vector2(10 * std::sin(kPi / 4), 20 * std::sin(kPi / 4)), a.slerpout(b, 0.5f));
    EXPECT_EQ(Vector2(0, 0), a); // unchanged
}

TEST(Vector3Test, Cross) {
    EXPECT_EQ(Vector3::UnitZ, Vector3::UnitX.crossProduct(Vector3::UnitY));
    EXPECT_EQ(Vector3(-1, -2, -3), -Vector3(1, 2, 3));
}

TEST(Matrix3Test, ElementsAndProducts) {
    // The nine arguments run column by column: the first three are column 0, not the top row.
    Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(Vector3(1, 2, 3), m.getColumn0());
    // Valid element indices are 0 to 8; reading index 9 gives 0.
    EXPECT_EQ(0.0f, m.getElement(9));
    m.setElement(9, 5.0f);
    m.setElement(4, -5.0f);
    EXPECT_EQ(-5.0f, m.getElement(4));
    EXPECT_EQ(Matrix3::Identity, Matrix3());
    // A single number fills all nine elements, not just the diagonal. That is why Matrix3(1.0f)
    // counts as singular in the inverse test below, while the default constructor gives the
    // identity.
    EXPECT_EQ(Matrix3(2.0f), Matrix3(1.0f) + Matrix3(1.0f));

    // Column vectors: column 0 * x + column 1 * y + column 2 * z.
    Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
    EXPECT_EQ(Vector3(1 + 8 + 21, 2 + 10 + 24, 3 + 12 + 30), a * Vector3(1, 2, 3));
    Vector3 v(1, -2, 0.5f);
    Matrix3 b = Matrix3::rotationZ(0.3f);
    // In a product the right factor acts on the vector first, so (a * b) * v must match applying b
    // and then a.
    Vector3 viaProduct = (a * b) * v;
    Vector3 viaSteps = a * (b * v);
    EXPECT_NEAR(viaSteps.x, viaProduct.x, 1e-4f);
    EXPECT_NEAR(viaSteps.y, viaProduct.y, 1e-4f);
    EXPECT_NEAR(viaSteps.z, viaProduct.z, 1e-4f);
    Matrix3 c = a;
    // The compound form multiplies on the right: c becomes c * b, not b * c.
    c *= b;
    EXPECT_EQ(a * b, c);
    EXPECT_EQ(Matrix3(1, 4, 7, 2, 5, 8, 3, 6, 10), a.getTranspose());
    // By hand: 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3.
    EXPECT_FLOAT_EQ(-3.0f, a.getDeterminant());
}

TEST(Matrix3Test, InverseOfRegularMatrix) {
    Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
    bool ok = false;
    // getInverse reports success through the pointer and leaves its source alone; invert replaces
    // the matrix itself and returns the flag.
    Matrix3 inv = a.getInverse(&ok);
    EXPECT_TRUE(ok);
    Matrix3 id = a * inv;
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(Matrix3::Identity.m[i], id.m[i], 1e-5f) << i;
    }
    Matrix3 b = a;
    EXPECT_TRUE(b.invert());
    EXPECT_EQ(inv, b);
}

TEST(Matrix3Test, SingularMatrixGivesIdentityAndFlag) {
    // The three matrices have determinants of 0, about 1e-40 and 0. The middle one shows that a
    // determinant need not be exactly zero to be refused.
    Matrix3 zeroScale = Matrix3::scale(Vector3(0, 1, 1));
    Matrix3 tiny = Matrix3::scale(Vector3(1e-20f, 1e-20f, 1));
    for (Matrix3 const& m : {zeroScale, tiny, Matrix3(1.0f)}) {
        // Starts as true so that the false seen afterwards must have been written by getInverse.
        bool ok = true;
        Matrix3 inv = m.getInverse(&ok);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(m.isInvertible());
        EXPECT_EQ(Matrix3::Identity, inv);
        // A failed invert does not keep the old contents: the matrix becomes the identity, so a
        // caller who needs them must hold a copy.
        Matrix3 copy = m;
        EXPECT_FALSE(copy.invert());
        EXPECT_EQ(Matrix3::Identity, copy);
    }
}

TEST(Matrix3Test, Builders) {
    // A positive quarter turn takes x to y about Z, y to z about X, and z to x about Y.
    Vector3 r = Matrix3::rotationZ(kPi / 2) * Vector3(1, 0, 0);
    EXPECT_NEAR(0.0f, r.x, 1e-6f);
    EXPECT_NEAR(1.0f, r.y, 1e-6f);
    Vector3 rx = Matrix3::rotationX(kPi / 2) * Vector3(0, 1, 0);
    EXPECT_NEAR(1.0f, rx.z, 1e-6f);
    Vector3 ry = Matrix3::rotationY(kPi / 2) * Vector3(0, 0, 1);
    EXPECT_NEAR(1.0f, ry.x, 1e-6f);
    Vector3 angles(0.1f, 0.2f, 0.3f);
    // The vector carries the x, y and z angles in that order, but the X rotation is applied first
    // and the Z rotation last.
    EXPECT_EQ(Matrix3::rotationZ(0.3f) * Matrix3::rotationY(0.2f) * Matrix3::rotationX(0.1f),
              Matrix3::rotationZYX(angles));
    EXPECT_EQ(Vector3(2, 3, 4), Matrix3::scale(Vector3(2, 3, 4)) * Vector3(1, 1, 1));

    // skew maps (x, y, 1) to (x + tan ax (y - py), y + tan ay (x - px)).
    float ax = 0.4f, ay = -0.2f;
    Vector2 pivot(3, 5);
    // The third coordinate must be 1 for the pivot offset to take effect. Here x becomes 7 +
    // tan(0.4) * 6, about 9.54, and y becomes 11 + tan(-0.2) * 4, about 10.19.
    Vector3 s = Matrix3::skew(ax, ay, pivot) * Vector3(7, 11, 1);
    EXPECT_NEAR(7 + std::tan(ax) * (11 - 5), s.x, 1e-5f);
    EXPECT_NEAR(11 + std::tan(ay) * (7 - 3), s.y, 1e-5f);
    // Only the y axis tilts, to (sin 0.5, cos 0.5). The point (2, 3) lands near (3.44, 2.63).
    Vector3 g = Matrix3::skewGradient(0.5f) * Vector3(2, 3, 0);
    EXPECT_NEAR(2 + std::sin(0.5f) * 3, g.x, 1e-6f);
    EXPECT_NEAR(std::cos(0.5f) * 3, g.y, 1e-6f);
}

TEST(AABBTest, EmptyBoxesAndExpansion) {
    // A new box is empty and contains nothing, not even the origin. The first point added becomes
    // both corners, and the edges count as inside.
    AABB box;
    EXPECT_FALSE(box.contains(Vector2(0, 0)));
    box.expandToInclude(Vector2(2, 3));
    EXPECT_TRUE(box.contains(Vector2(2, 3)));
    EXPECT_FALSE(box.contains(Vector2(2, 3.001f)));
    box.expandToInclude(Vector2(-1, 5));
    EXPECT_EQ(Vector2(-1, 3), box.mMin);
    EXPECT_EQ(Vector2(2, 5), box.mMax);
    EXPECT_EQ(Vector2(3, 2), box.getSize());
    EXPECT_EQ(Vector2(0.5f, 4), box.getCenter());
    // Two empty boxes report an intersection, so a true result does not prove that either holds a
    // point; isValid answers that.
    EXPECT_TRUE(AABB().intersects(AABB()));

    AABB nanBox;
    // One NaN coordinate keeps the box invalid even though the other coordinate is an ordinary
    // number.
    nanBox.expandToInclude(Vector2(NAN, 1));
    EXPECT_FALSE(nanBox.isValid());

    AABB merged;
    merged.expandToInclude(AABB(Vector2(0, 0), Vector2(1, 1)));
    merged.expandToInclude(AABB(Vector2(4, -2), Vector2(5, 0)));
    EXPECT_EQ(Vector2(0, -2), merged.mMin);
    EXPECT_EQ(Vector2(5, 1), merged.mMax);
    EXPECT_FALSE(merged.intersects(AABB(Vector2(6, 6), Vector2(7, 7))));
    EXPECT_TRUE(merged.intersects(AABB(Vector2(5, 1), Vector2(7, 7)))); // touching edges
    merged.clear();
    EXPECT_FALSE(merged.isValid());
}

TEST(VectorToolsTest, RotationsAndTests) {
    expectNear(Vector2(0, 1), VectorTools::rotateVector(Vector2(1, 0), kPi / 2));
    // The offset from the centre, (1, 0), turns to (0, 1), and adding the centre (1, 1) back gives
    // (1, 2).
    expectNear(Vector2(1, 2), VectorTools::rotatePointAroundPoint(Vector2(2, 1), Vector2(1, 1), kPi / 2));
    expectNear(Vector2(1, 1), VectorTools::reflectVector(Vector2(1, -1), Vector2(0, 1)));
    // Positive means the third point lies left of the direction from the first to the second. Zero
    // means on the infinite line, even past the end, as at x = 5.
    EXPECT_GT(VectorTools::isLeft(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)), 0.0f);
    EXPECT_EQ(0.0f, VectorTools::isLeft(Vector2(0, 0), Vector2(1, 0), Vector2(5, 0)));
    EXPECT_TRUE(VectorTools::isCCW(Vector2(1, 0), Vector2(0, 1)));
    EXPECT_FALSE(VectorTools::isCCW(Vector2(0, 1), Vector2(1, 0)));
    EXPECT_NEAR(kPi / 2, VectorTools::getAngleBetweenVectors(Vector2(1, 0), Vector2(0, 3)), 1e-6f);
    EXPECT_NEAR(0.0f, VectorTools::getAngleBetweenVectors(Vector2(1, 1), Vector2(2, 2)), 1e-3f);
    // A zero vector has no direction, so the angle is reported as 0 rather than NaN.
    EXPECT_EQ(0.0f, VectorTools::getAngleBetweenVectors(Vector2(0, 0), Vector2(2, 2)));
}

TEST(VectorToolsTest, LineIntersect) {
    Vector2 p;
    float ua, ub;
    EXPECT_TRUE(
        VectorTools::lineIntersect(Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0), p, ua, ub));
    expectNear(Vector2(1, 1), p);
    // ua is the fraction of the way along the first segment, so the crossing at (1, 1) is halfway
    // to (2, 2).
    EXPECT_FLOAT_EQ(0.5f, ua);
    // Meeting exactly at an end point counts.
    EXPECT_TRUE(VectorTools::lineIntersect(Vector2(0, 0), Vector2(1, 0), Vector2(1, 0), Vector2(1, 5), p));
    expectNear(Vector2(1, 0), p);
    // Collinear overlap is parallel: false, outputs reset.
    p = Vector2(9, 9);
    EXPECT_FALSE(
        VectorTools::lineIntersect(Vector2(0, 0), Vector2(2, 0), Vector2(1, 0), Vector2(3, 0), p, ua, ub));
    EXPECT_EQ(Vector2::Zero, p);
    EXPECT_EQ(0.0f, ua);
    // Lines cross outside the segments: parameters kept, point not written.
    EXPECT_FALSE(
        VectorTools::lineIntersect(Vector2(0, 0), Vector2(1, 0), Vector2(3, -1), Vector2(3, 1), p, ua, ub));
    // This zero was left by the parallel case above, so the two calls must stay in this order. The
    // value 3 in ua means the first segment would have to be three times as long to reach x = 3.
    EXPECT_EQ(Vector2::Zero, p);
    EXPECT_FLOAT_EQ(3.0f, ua);
}

TEST(VectorToolsTest, SegmentDistances) {
    float t = -1;
    // t is the position along the segment, limited to 0..1. For x = -2, 9 and 1 on a segment of
    // length 4 the raw values are -0.5, 2.25 and 0.25, giving 0, 1 and 0.25.
    expectNear(Vector2(0, 0),
               VectorTools::closestPointOnLineSegment(Vector2(0, 0), Vector2(4, 0), Vector2(-2, 3), t));
    EXPECT_EQ(0.0f, t);
    expectNear(Vector2(4, 0),
               VectorTools::closestPointOnLineSegment(Vector2(0, 0), Vector2(4, 0), Vector2(9, 3), t));
    EXPECT_EQ(1.0f, t);
    expectNear(Vector2(1, 0),
               VectorTools::closestPointOnLineSegment(Vector2(0, 0), Vector2(4, 0), Vector2(1, 3), t));
    EXPECT_FLOAT_EQ(0.25f, t);

    EXPECT_FLOAT_EQ(3.0f, VectorTools::distToLineSegment(Vector2(0, 0), Vector2(4, 0), Vector2(1, -3), t));
    EXPECT_FLOAT_EQ(0.25f, t);
    // The nearest point is the start (0, 0), so the distance is that of a 3-4-5 triangle. The next
    // case measures from the far end (4, 0) to (7, 4), again 5, or 25 squared.
    EXPECT_FLOAT_EQ(5.0f, VectorTools::distToLineSegment(Vector2(0, 0), Vector2(4, 0), Vector2(-3, 4), t));
    EXPECT_FLOAT_EQ(25.0f,
                    VectorTools::distToLineSegmentSquared(Vector2(0, 0), Vector2(4, 0), Vector2(7, 4), t));
    EXPECT_EQ(1.0f, t);

    EXPECT_EQ(0.0f, VectorTools::distanceBetweenLineSegments(Vector2(0, 0), Vector2(2, 2), Vector2(0, 2),
                                                             Vector2(2, 0)));
    EXPECT_FLOAT_EQ(1.0f, VectorTools::distanceBetweenLineSegments(Vector2(0, 0), Vector2(2, 0),
                                                                   Vector2(0, 1), Vector2(2, 1)));
    // The gap runs from (1, 0) to the inside of the vertical segment at x = 3. It is 2 long, so 4
    // squared.
    EXPECT_FLOAT_EQ(4.0f, VectorTools::distanceBetweenLineSegmentsSquared(Vector2(0, 0), Vector2(1, 0),
                                                                          Vector2(3, -1), Vector2(3, 1)));
}

TEST(VectorToolsTest, SpringsAndBezier) {
    // Stretched spring pulls A back towards B.
    Vector2 f = VectorTools::calculateSpringForce(Vector2(3, 0), Vector2::Zero, Vector2(0, 0), Vector2::Zero,
                                                  1, 2, 0);
    // The last three arguments are rest length 1, stiffness 2 and damping 0. At distance 3 the
    // stretch is 2, so the force is 2 * 2 = 4 towards B.
    expectNear(Vector2(-4, 0), f);
    // Compressed: pushes A away; with slack allowed nothing.
    f = VectorTools::calculateSpringForce(Vector2(0.5f, 0), Vector2::Zero, Vector2(0, 0), Vector2::Zero, 1, 2,
                                          0);
    expectNear(Vector2(1, 0), f);
    expectNear(Vector2::Zero, VectorTools::calculateSpringForceAllowSlack(
                                  Vector2(0.5f, 0), Vector2::Zero, Vector2(0, 0), Vector2::Zero, 1, 2, 0));
    // Damping against the closing speed; coincident points give no direction.
    f = VectorTools::calculateSpringForce(Vector2(1, 0), Vector2(2, 0), Vector2(0, 0), Vector2::Zero, 1, 2,
                                          0.5f);
    // At exactly the rest length only damping acts: a speed of 2 times 0.5 gives 1 against A's
    // motion.
    expectNear(Vector2(-1, 0), f);
    expectNear(Vector2::Zero, VectorTools::calculateSpringForce(Vector2(1, 1), Vector2::Zero, Vector2(1, 1),
                                                                Vector2(5, 5), 1, 2, 1));

    // The third argument is the end of the curve and the fourth is the second control point. At t
    // = 0.5 the weights are 1, 3, 3 and 1 eighths, so x = (0 + 3 * 1 + 3 * 3 + 4) / 8 = 2.
    Vector2 p0(0, 0), p1(1, 2), p2(4, 0), p3(3, 2);
    EXPECT_EQ(p0, VectorTools::bezierInterp(p0, p1, p2, p3, 0));
    EXPECT_EQ(p2, VectorTools::bezierInterp(p0, p1, p2, p3, 1));
    expectNear(Vector2(2, 1.5f), VectorTools::bezierInterp(p0, p1, p2, p3, 0.5f));
}

TEST(VostrelMathTest, SmallHelpers) {
    EXPECT_EQ(1.0f, clampf(5, 0, 1));
    EXPECT_EQ(0.0f, clampf(-5, 0, 1));
    EXPECT_EQ(0.5f, clampf(0.5f, 0, 1));
    EXPECT_EQ(2.0f, absf(-2));
    // Negative zero counts as zero, while a value as small as 1e-30 still has a sign, so there is
    // no dead zone.
    EXPECT_EQ(0, signf(-0.0f));
    EXPECT_EQ(-1, signf(-3));
    EXPECT_EQ(1, signf(1e-30f));
    EXPECT_EQ(0.5f, getInterpVal(5, 0, 10));
    EXPECT_EQ(0.0f, getInterpVal(-1, 0, 10));
    EXPECT_EQ(1.0f, getInterpVal(11, 0, 10));
    EXPECT_EQ(0.0f, getInterpVal(3, 3, 3)); // empty range, no NaN
}

TEST(VostrelMathTest, RandomRange) {
    std::srand(1234);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(3, randomRange(3, 3));
        EXPECT_EQ(5, randomRange(5, 2)); // empty range gives lo
        // Both integer bounds can be returned.
        int v = randomRange(-2, 2);
        EXPECT_TRUE(v >= -2 && v <= 2);
        float f = randomRange(0.0f, 1.0f);
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
        // Floats come out in steps of 1/10000, so the scaled value must be close to a whole
        // number. The tolerance covers rounding near 10000.
        float steps = f * 10000.0f;
        EXPECT_NEAR(std::round(steps), steps, 1e-2f);
    }
    // The width of this range does not fit in an int. Any int is a valid answer, so the call only
    // has to return.
    int full = randomRange(INT_MIN, INT_MAX);
    (void)full;
}

} // namespace

TEST(VostrelMathTest, NormalizeAngleToHalfOpenTurn) {
    struct Case {
        float in, out;
    } const cases[] = {
        {0.0f, 0.0f},
        {3.1415927f, 3.1415927f},   // pi stays
        {-3.1415927f, 3.1415927f},  // -pi is outside (-pi, pi]
        {4.0f, 4.0f - 6.2831855f},
        {-7.0f, -7.0f + 6.2831855f},
        {3.0f * 3.1415927f, 3.1415927f},
        {INFINITY, 0.0f},           // a broken curve cannot stall the loops
        {-INFINITY, 0.0f},
        {NAN, 0.0f},
    };
    for (Case const& c : cases) {
        EXPECT_NEAR(c.out, normalizeAngle_PI(c.in), 1e-5f) << c.in;
    }
    // Many turns away: reduced in one go, still inside the turn.
    for (float huge : {1e30f, -3e12f, 12345.678f}) {
        // At 1e30 neighbouring floats are many turns apart, so no particular angle can be expected
        // and only the range is checked.
        float a = normalizeAngle_PI(huge);
        EXPECT_GT(a, -3.1415927f) << huge;
        EXPECT_LE(a, 3.1415927f) << huge;
    }
    // Cosine is unchanged by whole turns, so it compares the angles before and after reduction.
    // The float nearest 12345.678 is slightly off, which the wide tolerance absorbs.
    EXPECT_NEAR(std::cos(12345.678), std::cos(normalizeAngle_PI(12345.678f)), 1e-2);
}
