// Collision polygons of an object: the world copies, the bounding box, point, closest
// point and ray queries, the vacuum arc, the push-out of a fluid particle and the debug
// lines.
#include "game/objects/InteractiveObject.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/simulation/FluidParticle.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// Keeps local polygons and a parallel list of world copies, which _updateGlobalShape rebuilds when
// the object's transform changes or a caller forces it. The point, distance and ray queries read
// the world copies without refreshing them, so a moved object needs an update first. The particle
// push-out builds on the closest-point search, and the vacuum arc joins both lists as one more
// polygon. The limit of 1000 units is also the "nothing found" answer of the closest-point
// functions.
constexpr float kNoDistance = 1000.0f;
constexpr int kDebugLayer = 1000;

} // namespace

void InteractiveObject::addShape(Polygon const& polygon) {
    mLocalShapes.push_back(polygon);
    mWorldShapes.push_back(polygon);
    _updateGlobalShape(false, false);
}

// Brings the world list to the size of the local one, then forces the transform: edited vertices
// alone do not make the cached transform stale.
void InteractiveObject::updateShapes() {
    mWorldShapes.resize(mLocalShapes.size());
    for (size_t i = 0; i < mLocalShapes.size(); ++i) {
        mWorldShapes[i].assign(mLocalShapes[i].size(), Vector2::Zero);
    }
    _updateGlobalShape(true, false);
}

// Scales first, then rotates, then moves; another order would skew or displace the shape. With
// scale (2, 2), a quarter turn and position (5, 5), the local point (1, 0) becomes (2, 0), then
// (0, 2), then (5, 7).
void InteractiveObject::_transformVertices(Polygon const& local, Vector2 const& position, float angle,
                                           Vector2 const& scale, Polygon& out) {
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    out.resize(local.size());
    for (size_t i = 0; i < local.size(); ++i) {
        Vector2 const v = local[i] * scale;
        out[i] = position + Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
    }
}

// With skipTransform the world vertices are taken as they stand and just the bounding box is
// rebuilt from them.
void InteractiveObject::_updateGlobalShape(bool force, bool skipTransform) {
    Vector2 const position = getWorldPosition2D();
    float const angle = getWorldAngleZ();
    Vector2 const scale = getWorldScale2D();
    // The comparison is exact, so the smallest move rebuilds everything, while an object at rest
    // costs three reads and a compare.
    bool const stale =
        !mShapeTransformKnown || position != mShapePosition || angle != mShapeAngle || scale != mShapeScale;
    if (!stale && !force) {
        return;
    }
    mShapeTransformKnown = true;
    mShapePosition = position;
    mShapeAngle = angle;
    mShapeScale = scale;

    // Starts from an empty box, since expanding the old one could never shrink it or follow the
    // object away from its former place.
    mAABB.clear();
    mWorldShapes.resize(mLocalShapes.size());
    for (size_t i = 0; i < mLocalShapes.size(); ++i) {
        if (!skipTransform) {
            _transformVertices(mLocalShapes[i], position, angle, scale, mWorldShapes[i]);
        }
        for (Vector2 const& v : mWorldShapes[i]) {
            mAABB.expandToInclude(v);
        }
    }
    // Without polygons the box comes from the background and main sprites. Their rotation is not
    // counted: a turned sprite adds its unrotated extent around its centre.
    if (mLocalShapes.empty()) {
        for (std::vector<SpriteRecord> const* list : {&mBackgroundSprites, &mMainSprites}) {
            for (SpriteRecord const& r : *list) {
                Vector2 const centre = r.mSprite->getWorldPosition2D();
                Vector2 const half = r.mSprite->getCurrentSize() * r.mSprite->getWorldScale2D() * 0.5f;
                mAABB.expandToInclude(centre - half);
                // Both corners are included, so a negative scale, which swaps them, still gives
                // the same box.
                mAABB.expandToInclude(centre + half);
            }
        }
    }
}

// Counts how often the outline winds around the point, so concave shapes and either vertex order
// work. In the square (0,0), (2,0), (2,2), (0,2) the point (1,1) gets +1 from the right edge and
// nothing from the others: inside. An empty polygon contains nothing.
bool InteractiveObject::shapeContains(Vector2 const& p, int shapeIndex) const {
    if (shapeIndex < 0 || shapeIndex >= static_cast<int>(mWorldShapes.size())) {
        return false;
    }
    Polygon const& v = mWorldShapes[static_cast<size_t>(shapeIndex)];
    int winding = 0;
    size_t const n = v.size();
    for (size_t k = 0; k < n; ++k) {
        Vector2 const& a = v[k];
        Vector2 const& b = v[(k + 1) % n];
        float const side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // One end is compared with "<=" and the other with ">", so a vertex level with the point
        // is not counted twice and a horizontal edge not at all.
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0.0f) {
                ++winding;
            }
        } else if (b.y <= p.y && side < 0.0f) {
            --winding;
        }
    }
    return winding != 0;
}

// The first shape in list order wins where shapes overlap; -1 reports that none holds the point.
bool InteractiveObject::contains(Vector2 const& point, int& shapeIndex) const {
    for (size_t i = 0; i < mWorldShapes.size(); ++i) {
        if (shapeContains(point, static_cast<int>(i))) {
            shapeIndex = static_cast<int>(i);
            return true;
        }
    }
    shapeIndex = -1;
    return false;
}

float InteractiveObject::getClosestPointOnEdgeSquared(Vector2 const& p, Polygon const& v, int edge,
                                                      Vector2& closest, Vector2& normal,
                                                      float& fraction) const {
    size_t const n = v.size();
    // This exit and the one for a zero-length edge leave closest, normal and fraction untouched,
    // so callers must check the distance or preset them.
    if (n == 0 || edge < 0 || static_cast<size_t>(edge) >= n) {
        return kNoDistance * kNoDistance;
    }
    Vector2 const a = v[static_cast<size_t>(edge)];
    Vector2 const b = v[(static_cast<size_t>(edge) + 1) % n];
    Vector2 const d = b - a;
    float const length = d.length();
    if (!(length > 0.0f)) {
        // A zero-length edge has no direction: it never wins.
        return kNoDistance * kNoDistance;
    }
    Vector2 const u = d / length;
    // The projection is a length along the edge, not a fraction. For the edge (0,0) to (4,0) and
    // the point (1,3) it is 1, which gives closest (1,0), fraction 0.25, normal (0,1) and squared
    // distance 9.
    float const t = (p - a).dotProduct(u);
    // The normal is the edge direction turned a quarter turn, so its side depends on the vertex
    // order and not on where the point lies. It is set even when the closest point is an end of
    // the edge.
    normal = Vector2(-u.y, u.x);
    if (t > 0.0f && t < length) {
        closest = a + u * t;
        fraction = t / length;
        Vector2 const ap = p - a;
        // As u has length one, this cross product is the signed distance to the edge's line, and
        // squaring it needs no root.
        float const cross = ap.x * u.y - ap.y * u.x;
        return cross * cross;
    }
    if (t >= length) {
        closest = b;
        fraction = 1.0f;
    } else {
        closest = a;
        fraction = 0.0f;
    }
    return (p - closest).squaredLength();
}

float InteractiveObject::getClosestPointOnEdge(Vector2 const& p, Polygon const& v, int edge, Vector2& closest,
                                               Vector2& normal, float& fraction) const {
    return std::sqrt(getClosestPointOnEdgeSquared(p, v, edge, closest, normal, fraction));
}

float InteractiveObject::getClosestPointOnEdge(Vector2 const& p, int shapeIndex, int edge, Vector2& closest,
                                               Vector2& normal, float& fraction) const {
    if (shapeIndex < 0 || shapeIndex >= static_cast<int>(mWorldShapes.size())) {
        return kNoDistance;
    }
    return getClosestPointOnEdge(p, mWorldShapes[static_cast<size_t>(shapeIndex)], edge, closest, normal,
                                 fraction);
}

float InteractiveObject::getClosestPointOnShape(Vector2 const& p, int shapeIndex, Vector2& closest,
                                                Vector2& normal, int& edge, float& fraction) const {
    // The outputs get defined values before the index check. An edge counts only when nearer than
    // 1000 units; otherwise edge stays -1 and both vectors stay zero.
    float best = kNoDistance;
    closest = Vector2::Zero;
    normal = Vector2::Zero;
    edge = -1;
    fraction = 0.0f;
    if (shapeIndex < 0 || shapeIndex >= static_cast<int>(mWorldShapes.size())) {
        return best;
    }
    Polygon const& v = mWorldShapes[static_cast<size_t>(shapeIndex)];
    for (size_t k = 0; k < v.size(); ++k) {
        Vector2 q;
        Vector2 n;
        float f = 0.0f;
        float const d = getClosestPointOnEdge(p, v, static_cast<int>(k), q, n, f);
        // Strictly less, so at a corner shared by two edges the lower edge index, and its normal,
        // normally wins on a tie.
        if (d < best) {
            best = d;
            closest = q;
            normal = n;
            edge = static_cast<int>(k);
            fraction = f;
        }
    }
    return best;
}

float InteractiveObject::getClosestPointOnShape(Vector2 const& p, int shapeIndex, Vector2& closest,
                                                Vector2& normal, int& edge) const {
    float fraction = 0.0f;
    return getClosestPointOnShape(p, shapeIndex, closest, normal, edge, fraction);
}

float InteractiveObject::getClosestPointOnShape(Vector2 const& p, int shapeIndex, Vector2& closest,
                                                Vector2& normal) const {
    int edge = -1;
    return getClosestPointOnShape(p, shapeIndex, closest, normal, edge);
}

// Takes the nearest result over all shapes, the vacuum arc included, without telling which shape
// it was.
float InteractiveObject::getClosestPoint(Vector2 const& p, Vector2& closest, Vector2& normal) const {
    float best = kNoDistance;
    closest = Vector2::Zero;
    normal = Vector2::Zero;
    for (size_t i = 0; i < mWorldShapes.size(); ++i) {
        Vector2 q;
        Vector2 n;
        float const d = getClosestPointOnShape(p, static_cast<int>(i), q, n);
        if (d < best) {
            best = d;
            closest = q;
            normal = n;
        }
    }
    return best;
}

bool InteractiveObject::rayIntersect(Vector2 const& start, Vector2 const& end, float& distance,
                                     Vector2& point, Vector2& normal, bool skipVacuum) const {
    float const length = (end - start).length();
    float best = length;
    // A miss reports the end point and the full length, but leaves normal as the caller passed it.
    point = end;
    bool hit = false;
    for (size_t i = 0; i < mWorldShapes.size(); ++i) {
        if (skipVacuum && static_cast<int>(i) == mVacuumShapeIndex) {
            continue;
        }
        Polygon const& v = mWorldShapes[i];
        for (size_t k = 0; k < v.size(); ++k) {
            Vector2 const a = v[k];
            Vector2 const b = v[(k + 1) % v.size()];
            Vector2 at;
            float ua = 0.0f;
            float ub = 0.0f;
            if (!Vostrel::VectorTools::lineIntersect(start, end, a, b, at, ua, ub)) {
                continue;
            }
            float const d = length * ua;
            // Keeps the nearest crossing. As best starts at the full length, a crossing exactly at
            // the end point is no hit, and neither is anything on a ray of zero length.
            if (d < best) {
                Vector2 e = b - a;
                float const el = e.length();
                if (!(el > 0.0f)) {
                    continue;
                }
                e = e / el;
                best = d;
                point = at;
                // Not turned towards the ray: it follows the vertex order, as in the closest-point
                // functions.
                normal = Vector2(-e.y, e.x);
                hit = true;
            }
        }
    }
    distance = best;
    return hit;
}

// Pops the last polygon of both lists, so the arc must still be the newest shape when this runs. A
// build that is still pending has added no polygon, and is merely cancelled.
void InteractiveObject::_removeVacuumShape() {
    if (mVacuumShapeIndex >= 0 && mVacuumShapeIndex != kVacuumPending && !mLocalShapes.empty()) {
        mLocalShapes.pop_back();
        mWorldShapes.pop_back();
        _updateGlobalShape(true, false);
    }
    mVacuumShapeIndex = -1;
}

// Runs only while a build is pending. The outline goes from centre A to centre B, along the arc
// from the maximum angle to the minimum, and closes back to A. Angles are held in degrees and
// converted here.
void InteractiveObject::_buildVaccuum() {
    if (mVacuumShapeIndex != kVacuumPending) {
        return;
    }
    float const base = mVacuumBaseAngle * kDegToRad;
    Vector2 const a = Vostrel::VectorTools::rotateVector(mVacuumCenterOffsetA, base);
    Vector2 b = a;
    Polygon polygon;
    polygon.push_back(a);
    // Centres no more than 0.01 apart count as one, which makes a plain fan and avoids a tiny edge
    // between them.
    if ((mVacuumCenterOffsetB - mVacuumCenterOffsetA).length() > 0.01f) {
        b = Vostrel::VectorTools::rotateVector(mVacuumCenterOffsetB, base);
        polygon.push_back(b);
    }
    // At most a full turn: a wider range would only fold the arc onto itself.
    float minimum = mVacuumMinAngle;
    float maximum = mVacuumMaxAngle;
    // An infinite or undefined limit would make the conversion to int below undefined, so a 90
    // degree fan replaces it.
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
        minimum = -45.0f;
        maximum = 45.0f;
    }
    if (maximum - minimum > 360.0f) {
        maximum = minimum + 360.0f;
    }
    if (minimum - maximum > 360.0f) {
        minimum = maximum + 360.0f;
    }
    // About one step per 5 degrees, with a floor for narrow or reversed ranges. From -45 to 45
    // this gives 18 + 2 = 20 points; a 30 degree range gives 6, raised to 10, so 12 points. The
    // divisor n - 1 is therefore never zero.
    int n = static_cast<int>((maximum - minimum) / 5.0f);
    n = std::max(n, 10) + 2;
    for (int i = 0; i < n; ++i) {
        float const t = static_cast<float>(i) / static_cast<float>(n - 1);
        // The arc's centre slides from B to A while the angle falls, so two separate centres give
        // a swept band instead of a single fan.
        Vector2 const centre = b + (a - b) * t;
        float const angle = (maximum + (minimum - maximum) * t + mVacuumBaseAngle) * kDegToRad;
        polygon.push_back(centre + Vostrel::VectorTools::rotateVector(Vector2(mVacuumMaxD, 0.0f), angle));
    }
    addShape(polygon);
    mVacuumShapeIndex = static_cast<int>(mLocalShapes.size()) - 1;
    // addShape stores the polygon untransformed as its world copy and updates only on a changed
    // transform. Forcing it here puts the arc in world space and into the bounding box even when
    // the object has not moved.
    _updateGlobalShape(true, false);
}

void InteractiveObject::_handleCollision(FluidSimulation&, FluidParticle& particle, int shapeIndex) {
    Vector2 q;
    Vector2 n;
    // Without an edge in reach the closest point is zero, and going on would throw the particle to
    // the world origin.
    if (getClosestPointOnShape(particle.mPosition, shapeIndex, q, n) >= kNoDistance) {
        return; // no usable edge
    }
    // The particle's motion is the difference of its two positions, so it must be read before the
    // position is overwritten.
    Vector2 const v = particle.mPosition - particle.mPrevPosition;
    particle.mPosition = q;
    float const vn = v.dotProduct(n);
    if (vn < 0.0f) {
        Vector2 const r = v - n * (2.0f * vn);
        Vector2 const t(-n.y, n.x);
        // Rewrites the previous position so that the motion keeps its sliding part and 5% of the
        // bounce. With motion (3, -4) and normal (0, 1) the reflection is (3, 4), and the new
        // motion is (3, 0.2). Motion along or away from the normal skips this.
        particle.mPrevPosition = q - (t * r.dotProduct(t) + n * (0.05f * r.dotProduct(n)));
    }
}

void InteractiveObject::particleHasCollided(FluidSimulation& simulation, FluidParticle& particle,
                                            int shapeIndex, bool& remove) {
    // The particle is moved to the outline but stays in the simulation.
    remove = false;
    _handleCollision(simulation, particle, shapeIndex);
}

void InteractiveObject::debugDrawShape(int shapeIndex, Vostrel::SpriteBatch* batch,
                                       Vostrel::Color const& color, float lineWidth) const {
    if (!batch || shapeIndex < 0 || shapeIndex >= static_cast<int>(mWorldShapes.size())) {
        return;
    }
    Polygon const& v = mWorldShapes[static_cast<size_t>(shapeIndex)];
    for (size_t k = 0; k < v.size(); ++k) {
        // The modulo joins the last vertex to the first, closing the outline.
        batch->drawLineColored(kDebugLayer, v[k], v[(k + 1) % v.size()], lineWidth, color);
    }
}

void InteractiveObject::debugDrawShapes(Vostrel::SpriteBatch* batch, Vostrel::Color const& color,
                                        float lineWidth) const {
    for (size_t i = 0; i < mWorldShapes.size(); ++i) {
        debugDrawShape(static_cast<int>(i), batch, color, lineWidth);
    }
}

void InteractiveObject::debugDrawConstraints(Vostrel::SpriteBatch* batch, float lineWidth) const {
    if (!batch) {
        return;
    }
    if (mConstraintKind == CONSTRAINT_PATH) {
        size_t const n = mPath.size();
        // A closed path of 4 points has 4 segments, an open one 3. The zero check matters because
        // n - 1 would wrap to a huge unsigned count.
        size_t const segments = mPathClosed ? n : (n > 0 ? n - 1 : 0);
        for (size_t k = 0; k < segments; ++k) {
            batch->drawLineColored(kDebugLayer, mPath[k], mPath[(k + 1) % n], lineWidth,
                                   Vostrel::Color::Blue);
        }
    } else if (mConstraintKind == CONSTRAINT_PIN) {
        // Yellow arms mark the two angle limits and the green one the current angle. These angles
        // go to rotateVector unconverted, unlike the vacuum's degrees.
        batch->drawLineColored(kDebugLayer, mPinPoint,
                               mPinPoint + Vostrel::VectorTools::rotateVector(mPinArm, mPinMinAngle),
                               lineWidth, Vostrel::Color::Yellow);
        batch->drawLineColored(kDebugLayer, mPinPoint,
                               mPinPoint + Vostrel::VectorTools::rotateVector(mPinArm, mPinMaxAngle),
                               lineWidth, Vostrel::Color::Yellow);
        batch->drawLineColored(kDebugLayer, mPinPoint,
                               mPinPoint + Vostrel::VectorTools::rotateVector(mPinArm, mPinCurrentAngle),
                               lineWidth, Vostrel::Color::Green);
    }
}

void InteractiveObject::debugDrawAABB(Vostrel::SpriteBatch* batch, Vostrel::Color const& color,
                                      float lineWidth) const {
    if (!batch || !mAABB.isValid()) {
        return;
    }
    Vector2 const centre = mAABB.getCenter();
    // Half of 1.25, so the frame stands off the real box: a box 8 wide is drawn 10 wide, 1 beyond
    // each side.
    Vector2 const half = mAABB.getSize() * 0.625f;
    Vector2 const lo = centre - half;
    Vector2 const hi = centre + half;
    batch->drawQuadColored(kDebugLayer, Vector2(centre.x, lo.y), 0.0f, Vector2(hi.x - lo.x, lineWidth),
                           color);
    batch->drawQuadColored(kDebugLayer, Vector2(centre.x, hi.y), 0.0f, Vector2(hi.x - lo.x, lineWidth),
                           color);
    batch->drawQuadColored(kDebugLayer, Vector2(lo.x, centre.y), 0.0f, Vector2(lineWidth, hi.y - lo.y),
                           color);
    batch->drawQuadColored(kDebugLayer, Vector2(hi.x, centre.y), 0.0f, Vector2(lineWidth, hi.y - lo.y),
                           color);
}

} // namespace Tumbel
