/*
 * Declares stateless 2D helpers for rotation, side tests, segment intersection and distance,
 * spring forces and cubic curves. Several come in pairs, where one overload takes plain points and
 * the other takes values already worked out, so that repeated queries against one segment or angle
 * can skip that work. The precomputed values are not checked against each other.
 */
#pragma once

#include "Vostrel/core/Vector2.h"

namespace Vostrel {

// 2D geometry helpers; angles in radians.
class VectorTools {
public:
    static Vector2 rotateVector(Vector2 const& v, float angle);
    // c and s must belong to the same angle; a pair whose squares do not sum to 1 also scales the
    // vector.
    static Vector2 rotateVector(Vector2 const& v, float c, float s);
    static Vector2 rotatePointAroundPoint(Vector2 const& p, Vector2 const& centre, float angle);
    static Vector2 reflectVector(Vector2 const& v, Vector2 const& n);
    static float isLeft(Vector2 const& a, Vector2 const& b, Vector2 const& p);
    static bool isCCW(Vector2 const& a, Vector2 const& b);
    static float getAngleBetweenVectors(Vector2 a, Vector2 b);

    // ua and ub are fractions along the first and second segment, and both end points count as
    // hits.
    static bool lineIntersect(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1, Vector2 const& b2,
                              Vector2& point, float& ua, float& ub);
    static bool lineIntersect(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1, Vector2 const& b2,
                              Vector2& point);

    static Vector2 closestPointOnLineSegment(Vector2 const& a, Vector2 const& b, Vector2 const& p, float& t);
    static float distToLineSegment(Vector2 const& a, Vector2 const& b, Vector2 const& p, float& t);
    // dir must be the unit vector from a to b, normal a unit vector perpendicular to it, and
    // length the distance from a to b.
    static float distToLineSegment(Vector2 const& a, Vector2 const& b, Vector2 const& dir,
                                   Vector2 const& normal, float length, Vector2 const& p, float& t);
    static float distToLineSegmentSquared(Vector2 const& a, Vector2 const& b, Vector2 const& p, float& t);
    static float distToLineSegmentSquared(Vector2 const& a, Vector2 const& b, Vector2 const& dir,
                                          Vector2 const& normal, float length, Vector2 const& p, float& t);
    static float distanceBetweenLineSegments(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1,
                                             Vector2 const& b2);
    // Avoids the square root, which is enough for comparing against a squared limit.
    static float distanceBetweenLineSegmentsSquared(Vector2 const& a1, Vector2 const& a2, Vector2 const& b1,
                                                    Vector2 const& b2);

    static Vector2 calculateSpringForce(Vector2 const& posA, Vector2 const& velA, Vector2 const& posB,
                                        Vector2 const& velB, float rest, float k, float damping);
    // dir must be the unit vector from B to A and dist their separation.
    static Vector2 calculateSpringForce(Vector2 const& dir, float dist, Vector2 const& velA,
                                        Vector2 const& velB, float rest, float k, float damping);
    // Acts like a cord: it gives no force while the points are closer than rest.
    static Vector2 calculateSpringForceAllowSlack(Vector2 const& posA, Vector2 const& velA,
                                                  Vector2 const& posB, Vector2 const& velB, float rest,
                                                  float k, float damping);

    // Weights by argument: (1-t)^3, 3(1-t)^2 t, t^3, 3(1-t) t^2, so p2 is the end
    // point and p3 the control point next to it.
    static Vector2 bezierInterp(Vector2 const& p0, Vector2 const& p1, Vector2 const& p2, Vector2 const& p3,
                                float t);
};

} // namespace Vostrel
