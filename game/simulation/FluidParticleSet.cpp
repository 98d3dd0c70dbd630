/*
 * Manages the fixed slots of one pool of fluid particles and writes their shapes as vertices.
 * Adding takes a slot and rewrites it completely, removing gives it back, and updateParticles
 * integrates the live ones before it tells the callback. Both draw methods walk the slots up to
 * the highest index, drop shapes outside the view, and share _drawIntoVertBuffer, which bends an
 * eight-point circle into a teardrop along the particle's trail. They write whole shapes only and
 * return the number of vertices written.
 */
#include "game/simulation/FluidParticleSet.h"

#include "Vostrel/core/Logger.h"
#include "game/simulation/Cloud.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

void FluidParticleSet::initParticles(unsigned n) {
    // The highest index reads 0 before any particle is added.
    resetSlots(n, 0);
    mCapacity = static_cast<int>(n);
}

FluidParticle* FluidParticleSet::addParticle(TumbelConstants::FluidType kind, float mass,
                                             Vostrel::Vector2 const& position, Vostrel::Vector2 const& size) {
    // The previous position equals the position, so the particle starts without any implied
    // movement.
    return addParticle(kind, mass, position, position, size, Vostrel::Vector2::Zero, Vostrel::Vector2::Zero);
}

FluidParticle* FluidParticleSet::addParticle(TumbelConstants::FluidType kind, float mass,
                                             Vostrel::Vector2 const& position,
                                             Vostrel::Vector2 const& previousPosition, Vostrel::Vector2 const& size,
                                             Vostrel::Vector2 const& velocity, Vostrel::Vector2 const& force) {
    // A negative index means that every slot is taken; the caller then gets null and has to check
    // for it.
    int const index = takeSlot();
    if (index < 0) {
        Vostrel::Logger::printf("Vostrel", 2, "No more free particles!!!\n");
        return nullptr;
    }

    // A reused slot starts clean: flags, cloud link, radii and bounce state of the
    // particle that held it before must not leak into the new one.
    FluidParticle& p = mParticles[static_cast<size_t>(index)];
    p = FluidParticle();
    p.mMass = mass;
    // A mass of 0 or less gets an inverse of 0 instead of a division by zero; a mass of 2 gets
    // 0.5.
    p.mInvMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    p.mPoolIndex = index;
    p.mFluidType = kind;
    p.mPosition = position;
    p.mPrevPosition = previousPosition;
    p.mVelocity = velocity;
    p.mForce = force;
    // Only the present size is set. The target size stays at its default of 1 x 1 and the radii at
    // 0 until the caller sets them, so FluidParticle::update would otherwise ease the size towards
    // 1 x 1.
    p.mSize = size;
    p.mLifetime = -1.0f;
    // With the whole trail at the start position the particle is first drawn round, not stretched
    // towards old points.
    for (Vostrel::Vector2& t : p.mTrail) {
        t = position;
    }
    p.mAlive = true;
    ++mAdditions;
    return &p;
}

bool FluidParticleSet::removeParticle(FluidParticle& p) {
    int index = p.mPoolIndex;
    // The index is range-checked before it is used. The address test refuses a copy or a particle
    // of another set, and the alive test refuses a second removal of the same particle.
    if (index < 0 || index >= mCapacity || &mParticles[static_cast<size_t>(index)] != &p || !p.mAlive) {
        return false;
    }
    if (!releaseSlot(index)) {
        return false;
    }
    ++mRemovals;
    return true;
}

void FluidParticleSet::updateParticles(float dt) {
    // The highest index reads 0 even when nothing was added, so this test keeps the loop away from
    // slot 0 of a set without slots.
    if (mLiveCount > 0) {
        for (int i = 0; i <= mHighestIndex; ++i) {
            FluidParticle& p = mParticles[static_cast<size_t>(i)];
            if (!p.mAlive || p.mMarkedForDeletion) {
                continue;
            }
            integrateParticle(p, dt);
        }
    }
    if (mUpdateCallback) {
        // The local copy keeps the callback alive during the call, even if it replaces or clears
        // mUpdateCallback. It is invoked even when no particle is live.
        Vostrel::SharedPtr<Vostrel::Callback> callback = mUpdateCallback;
        callback->invoke(this);
    }
}

Fluid::Fluid() {
    Vostrel::Color const black(0, 0, 0, 255);
    mDescription.color = black;
    mDescription.secondColor = black;
    mDescription.thirdColor = black;
}

} // namespace Tumbel

// ---- Vertex writers ------------------------------------------------------------------------

namespace Tumbel {

// Eight points of the unit circle in zigzag order from the tip (0, 1) down to (0, -1), left before
// right. The order matters: _drawIntoVertBuffer gives point 0 to the tail, 1 and 2 to the middle
// and 3 to 7 to the head.
const Vostrel::Vector2 FluidParticleSet::mTeardropOffsets[8] = {
    Vostrel::Vector2(0.0f, 1.0f),           Vostrel::Vector2(-0.70710678f, 0.70710678f),
    Vostrel::Vector2(0.70710678f, 0.70710678f), Vostrel::Vector2(-1.0f, 0.0f),
    Vostrel::Vector2(1.0f, 0.0f),           Vostrel::Vector2(-0.70710678f, -0.70710678f),
    Vostrel::Vector2(0.70710678f, -0.70710678f), Vostrel::Vector2(0.0f, -1.0f)};

// Each entry is the offset of the same index times 0.5 plus 0.5, so -0.7071 becomes 0.1464. Both
// tables have to keep the same order.
const Vostrel::Vector2 FluidParticleSet::mTeardropUVs[8] = {
    Vostrel::Vector2(0.5f, 1.0f),           Vostrel::Vector2(0.14644661f, 0.85355339f),
    Vostrel::Vector2(0.85355339f, 0.85355339f), Vostrel::Vector2(0.0f, 0.5f),
    Vostrel::Vector2(1.0f, 0.5f),           Vostrel::Vector2(0.14644661f, 0.14644661f),
    Vostrel::Vector2(0.85355339f, 0.14644661f), Vostrel::Vector2(0.5f, 0.0f)};

namespace {

// Whether a shape around head, middle and tail, no vertex further than r from its point,
// can reach the view. An invalid view, and any coordinate that is not a number, keep it.
bool reachesView(Vostrel::AABB const& view, Vostrel::Vector2 const& head, Vostrel::Vector2 const& middle,
                 Vostrel::Vector2 const& tail, float r) {
    if (!view.isValid()) {
        return true;
    }
    float const lowX = std::min(std::min(head.x, middle.x), tail.x) - r;
    float const highX = std::max(std::max(head.x, middle.x), tail.x) + r;
    float const lowY = std::min(std::min(head.y, middle.y), tail.y) - r;
    float const highY = std::max(std::max(head.y, middle.y), tail.y) + r;
    // Only a box strictly outside is rejected: with a view starting at x = 0, a point at -1 with r
    // = 1 just touches it and is kept.
    return !(highX < view.mMin.x || lowX > view.mMax.x || highY < view.mMin.y || lowY > view.mMax.y);
}

} // namespace

void FluidParticleSet::_drawIntoVertBuffer(Vostrel::PositionTextureColorVert2D* verts, int& index,
                                           Vostrel::Color const& color, Vostrel::Vector2 const& head,
                                           Vostrel::Vector2 const& middle, Vostrel::Vector2 const& tail, float a,
                                           float b) {
    Vostrel::Vector2 const d = tail - head;
    // The stretch reaches 1 when the tail is three radii from the head. With a = 2, b = 0 and a
    // distance of 3, t is 0.5, which gives radii of 1.3 at the tail, 1.5 in the middle and 2 at
    // the head.
    float t = std::sqrt(d.squaredLength()) / (3.0f * a);
    // The negated test also catches the NaN of 0 / 0, when a particle of no size has not moved.
    if (!(t > 0.0f)) {
        t = 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    float const rt = a + (0.3f * a - a) * t + b;
    float const rm = a + (0.5f * a - a) * t + b;
    float const rh = a + b;
    // The quarter turn is taken off because the tip offset points along +y; after the rotation it
    // points from head to tail.
    float const angle = std::atan2(d.y, d.x) - 1.57079633f;
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    auto put = [&](Vostrel::Vector2 const& centre, float r, int i) {
        Vostrel::Vector2 const o = mTeardropOffsets[i];
        Vostrel::PositionTextureColorVert2D& v = verts[index++];
        v.position = centre + Vostrel::Vector2(o.x * c - o.y * s, o.x * s + o.y * c) * r;
        v.texCoord = mTeardropUVs[i];
        v.color = color;
    };
    // The first and last vertices are written twice, so in a triangle strip consecutive shapes are
    // joined by triangles of no area. That makes ten vertices per call, the room callers have to
    // reserve.
    put(tail, rt, 0);
    put(tail, rt, 0);
    for (int i = 1; i <= 2; ++i) {
        put(middle, rm, i);
    }
    for (int i = 3; i <= 7; ++i) {
        put(head, rh, i);
    }
    verts[index] = verts[index - 1];
    ++index;
}

int FluidParticleSet::drawIntoVertBuffer(Vostrel::PositionTextureColorVert2D* verts, int start, int capacity,
                                         float extra, int trailStep, Vostrel::AABB const& view) const {
    if (mCapacity == 0) {
        return 0;
    }
    // The clamp keeps both trail reads inside the array. A step of 5 puts the tail at entry 5 and
    // the middle at entry 2.
    int const step = std::min(std::max(trailStep, 0), FluidParticle::TRAIL_LENGTH - 1);
    int index = start;
    int const end = start + capacity;
    // The capacity counts from start, and the loop ends before a shape that would not fit
    // completely.
    for (int i = 0; i <= mHighestIndex && index + VERTICES_PER_SHAPE <= end; ++i) {
        FluidParticle const& p = mParticles[static_cast<size_t>(i)];
        if (!p.mAlive || p.mMarkedForDeletion || p.mBurning) {
            continue;
        }
        if (p.mFluidType < 0 || p.mFluidType >= TumbelConstants::NUM_FLUID_TYPES) {
            continue;
        }
        float const radius = p.mSize.x * 0.5f;
        // No vertex lies further out than the radius plus extra, since the middle and tail only
        // shrink; the absolute values keep the bound from going negative.
        if (!reachesView(view, p.mPosition, p.mTrail[step / 2], p.mTrail[step], std::fabs(radius) + std::fabs(extra))) {
            continue;
        }
        TumbelConstants::FluidDescription const& d = TumbelConstants::FluidDescriptions[p.mFluidType];
        // A positive extra widens the whole shape by that amount and selects the kind's second
        // colour.
        Vostrel::Color const color = extra > 0.0f ? d.secondColor : d.color;
        _drawIntoVertBuffer(verts, index, color, p.mPosition, p.mTrail[step / 2], p.mTrail[step], radius, extra);
    }
    return index - start;
}

int FluidParticleSet::drawIntoVertBufferNoTearDrop(Vostrel::PositionTextureColorVert2D* verts, int start,
                                                   int capacity, Vostrel::Color const& color, float extra,
                                                   Vostrel::AABB const& view) const {
    if (mCapacity == 0) {
        return 0;
    }
    Vostrel::Color const tint = TumbelConstants::FluidDescriptions[TumbelConstants::FLUID_CLOUD].thirdColor;
    int index = start;
    int const end = start + capacity;
    for (int i = 0; i <= mHighestIndex && index + VERTICES_PER_SHAPE <= end; ++i) {
        FluidParticle const& p = mParticles[static_cast<size_t>(i)];
        // Unlike in drawIntoVertBuffer, particles that are burning or marked for deletion are
        // still drawn here.
        if (!p.mAlive) {
            continue;
        }
        float radius = p.mSize.x * 0.5f;
        // The bounce scale applies only to a pass with an extra width; the pass with extra 0 keeps
        // the plain radius and may take the water tint instead.
        if (extra != 0.0f) {
            radius *= p.mBounceScale;
        }
        if (!reachesView(view, p.mPosition, p.mPosition, p.mPosition, std::fabs(radius) + std::fabs(extra))) {
            continue;
        }
        Vostrel::Color shade = color;
        if (extra == 0.0f) {
            if (p.mCloud) {
                float const full = p.mCloud->percentageFull();
                if (full >= CLOUD_COLOR_FADE_THRESHOLD) {
                    // The blend starts at 0 on the threshold and reaches 1 for a full cloud, so
                    // the colour does not jump when the threshold is crossed.
                    shade = color.lerp(tint, (full - CLOUD_COLOR_FADE_THRESHOLD) / (1.0f - CLOUD_COLOR_FADE_THRESHOLD));
                }
            }
        }
        // Head, middle and tail coincide, so the stretch is 0 and all three radii are equal: the
        // shape stays round.
        _drawIntoVertBuffer(verts, index, shade, p.mPosition, p.mPosition, p.mPosition, radius, extra);
    }
    return index - start;
}

} // namespace Tumbel
