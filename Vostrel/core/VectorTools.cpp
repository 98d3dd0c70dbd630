/*
 * Plane geometry and spring forces computed purely from the arguments, with no state kept between
 * calls. The simpler overloads prepare values such as a sine and cosine, or a unit direction and
 * normal, and pass them to the overload that does the arithmetic. Segment distances build on a
 * projection onto the segment, and the segment-to-segment distance combines the intersection test
 * with four of those projections. Reference parameters carry extra results such as the position
 * along a segment.
 */
#include "Vostrel/core/VectorTools.h"

#include <algorithm>
#include <cmath>

namespace Vostrel {

Vector2 VectorTools::rotateVector(Vector2 const& v, float angle) {
    return rotateVector(v, std::cos(angle), std::sin(angle));
}

// Takes a ready cosine and sine so that one pair can serve many vectors. (1, 0) with c = 0 and s =
// 1 gives (0, 1), which is counter-clockwise when y points up.
Vector2 VectorTools::rotateVector(Vector2 const& v, float c, float s) {
    return Vector2(c * v.x - s * v.y, s * v.x + c * v.y);
}

Vector2 VectorTools::rotatePointAroundPoint(Vector2 const& p, Vector2 const& centre, float angle) {
    return centre + rotateVector(p - centre, angle);
}

// Removes twice the part of v along n, so n must have unit length. For v = (1, -1) and n = (0, 1)
// the dot product is -1 and the result is (1, 1).
Vector2 VectorTools::reflectVector(Vector2 const& v, Vector2 const& n) {
    return v - n * (2.0f * v.dotProduct(n));
}

// Cross product of b - a and p - a, which is twice the signed area of the triangle. With y up it
// is positive for p left of the line from a to b: a = (0, 0), b = (1, 0), p = (0, 1) gives 1. Zero
// means p is on the line.
float VectorTools::isLeft(Vector2 const& a, Vector2 const& b, Vector2 const& p) {
    return (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
}

// A zero cross product counts as true, so parallel, opposite and zero vectors all pass.
bool VectorTools::isCCW(Vector2 const& a, Vector2 const& b) {
    return a.x * b.y - a.y * b.x >= 0.0f;
}

// The result is unsigned, from 0 to pi, so swapping a and b changes nothing. The zero test keeps
// the division below defined.
float VectorTools::getAngleBetweenVectors(Vector2 a, Vector2 b) {
    float den = a.length() * b.length();
    if (den == 0.0f) {
        return 0.0f;
    }
    // Rounding can push the cosine a hair outside [-1, 1].
    float c = std::max(-1.0f, std::min(1.0f, a.dotProduct(b) / den));
    return std::acos(c);
}

// Solves a1 + da * ua = b1 + db * ub. When the lines cross outside a segment the result is false
// and point stays zero, but ua and ub still hold the computed positions.
bool VectorTools::lineIntersect(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1, Vector2 const& b2,
                                Vector2& point, float& ua, float& ub) {
    point = Vector2::Zero;
    ua = 0.0f;
    ub = 0.0f;
    Vector2 da = a2 - a1;
    Vector2 db = b2 - b1;
    // Cross product of the two directions. It scales with both lengths, so very short segments are
    // also treated as parallel, and collinear overlapping segments give false too.
    float den = db.y * da.x - db.x * da.y;
    if (std::fabs(den) < 1e-6f) {
        return false;
    }
    // For (0, 0)-(4, 0) and (1, -1)-(1, 1), den is 8, ua is 2 / 8 = 0.25 and ub is 4 / 8 = 0.5, so
    // the point is (1, 0).
    ua = (db.x * (a1.y - b1.y) - db.y * (a1.x - b1.x)) / den;
    ub = (da.x * (a1.y - b1.y) - da.y * (a1.x - b1.x)) / den;
    if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f) {
        return false;
    }
    point = a1 + da * ua;
    return true;
}

bool VectorTools::lineIntersect(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1, Vector2 const& b2,
                                Vector2& point) {
    float ua, ub;
    return lineIntersect(a1, a2, b1, b2, point, ua, ub);
}

// Projects p onto the unit direction and clamps to the ends; t is the fraction from a to b. With a
// = (0, 0), b = (10, 0), p = (4, 3), proj is 4, t is 0.4 and the point is (4, 0).
Vector2 VectorTools::closestPointOnLineSegment(Vector2 const& a, Vector2 const& b, Vector2 const& p,
                                               float& t) {
    Vector2 dir = b - a;
    float length = dir.normalise();
    float proj = dir.dotProduct(p - a);
    if (proj <= 0.0f) {
        t = 0.0f;
        return a;
    }
    // Together with the test above, this leaves only 0 < proj < length for ordinary numbers, so
    // the division cannot meet a zero length.
    if (length <= proj) {
        t = 1.0f;
        return b;
    }
    t = proj / length;
    return a + dir * proj;
}

float VectorTools::distToLineSegmentSquared(Vector2 const& a, Vector2 const& b, Vector2 const& dir,
                                            Vector2 const& normal, float length, Vector2 const& p, float& t) {
    Vector2 d = p - a;
    float proj = d.dotProduct(dir);
    if (proj <= 0.0f) {
        t = 0.0f;
        return d.squaredLength();
    }
    if (length <= proj) {
        t = 1.0f;
        return (p - b).squaredLength();
    }
    t = proj / length;
    // Between the ends the distance is purely the part along the normal; squaring makes the
    // normal's side irrelevant.
    float perp = d.dotProduct(normal);
    return perp * perp;
}

float VectorTools::distToLineSegment(Vector2 const& a, Vector2 const& b, Vector2 const& dir,
                                     Vector2 const& normal, float length, Vector2 const& p, float& t) {
    Vector2 d = p - a;
    float proj = d.dotProduct(dir);
    if (proj <= 0.0f) {
        t = 0.0f;
        return d.length();
    }
    if (length <= proj) {
        t = 1.0f;
        return (p - b).length();
    }
    t = proj / length;
    return std::fabs(d.dotProduct(normal));
}

float VectorTools::distToLineSegment(Vector2 const& a, Vector2 const& b, Vector2 const& p, float& t) {
    Vector2 dir = b - a;
    float length = dir.normalise();
    // Turning dir a quarter turn gives the unit normal the longer overload expects.
    return distToLineSegment(a, b, dir, Vector2(-dir.y, dir.x), length, p, t);
}

float VectorTools::distToLineSegmentSquared(Vector2 const& a, Vector2 const& b, Vector2 const& p, float& t) {
    Vector2 dir = b - a;
    float length = dir.normalise();
    return distToLineSegmentSquared(a, b, dir, Vector2(-dir.y, dir.x), length, p, t);
}

// Crossing at interior points gives 0; otherwise (meeting at an end, apart or
// parallel) the least of the four end-point-to-segment distances, which is the
// true distance between two segments that do not cross.
float VectorTools::distanceBetweenLineSegmentsSquared(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1,
                                                      Vector2 const& b2) {
    Vector2 point;
    float ua, ub;
    // The strict limits send a touch at an end point to the distance tests below, which then find
    // a value at or near zero.
    if (lineIntersect(a1, a2, b1, b2, point, ua, ub) && ua > 0.0f && ua < 1.0f && ub > 0.0f && ub < 1.0f) {
        return 0.0f;
    }
    float t;
    float d = distToLineSegmentSquared(b1, b2, a1, t);
    d = std::min(d, distToLineSegmentSquared(b1, b2, a2, t));
    d = std::min(d, distToLineSegmentSquared(a1, a2, b1, t));
    d = std::min(d, distToLineSegmentSquared(a1, a2, b2, t));
    return d;
}

float VectorTools::distanceBetweenLineSegments(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1,
                                               Vector2 const& b2) {
    return std::sqrt(distanceBetweenLineSegmentsSquared(a1, a2, b1, b2));
}

Vector2 VectorTools::calculateSpringForce(Vector2 const& dir, float dist, Vector2 const& velA,
                                          Vector2 const& velB, float rest, float k, float damping) {
    // With dir pointing from B to A, a positive f pushes A away from B. Rest 10, dist 12 and k 5
    // give -10, a pull towards B; damping subtracts more while the two separate.
    float f = (rest - dist) * k - (velA - velB).dotProduct(dir) * damping;
    return dir * f;
}

Vector2 VectorTools::calculateSpringForce(Vector2 const& posA, Vector2 const& velA, Vector2 const& posB,
                                          Vector2 const& velB, float rest, float k, float damping) {
    Vector2 d = posA - posB;
    float dist = d.length();
    // Nearly coincident points have no usable direction, so the zero vector makes the whole force
    // zero instead of dividing by a tiny length.
    Vector2 dir = dist > 1e-4f ? d / dist : Vector2::Zero;
    return calculateSpringForce(dir, dist, velA, velB, rest, k, damping);
}

Vector2 VectorTools::calculateSpringForceAllowSlack(Vector2 const& posA, Vector2 const& velA,
                                                    Vector2 const& posB, Vector2 const& velB, float rest,
                                                    float k, float damping) {
    float dist = (posA - posB).length();
    // Closer than the rest length the link is slack and gives no force at all, damping included.
    // At exactly the rest length damping still acts.
    if (rest - dist > 0.0f) {
        return Vector2::Zero;
    }
    return calculateSpringForce(posA, velA, posB, velB, rest, k, damping);
}

Vector2 VectorTools::bezierInterp(Vector2 const& p0, Vector2 const& p1, Vector2 const& p2, Vector2 const& p3,
                                  float t) {
    // t is not clamped, so values outside 0 to 1 extrapolate. At t = 0.5 the weights are 0.125,
    // 0.375, 0.125 and 0.375, which sum to 1.
    float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (t * t * t) + p3 * (3.0f * u * t * t);
}

} // namespace Vostrel
