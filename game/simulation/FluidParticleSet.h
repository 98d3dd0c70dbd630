// The fixed pool of one fluid kind, and the per-kind record of the simulation.
//
// Slots are made once by initParticles and never released; a free list hands them
// out. Every loop over a pool runs from slot 0 to the highest used slot inclusive and
// tests the live flag, so removed particles leave holes that are skipped.
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/SlotPool.h"
#include "Vostrel/graphics/VerletIntegrator.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticle.h"

#include <vector>

namespace Tumbel {

class FluidParticleSet : public Vostrel::SlotPool<FluidParticle> {
public:
    FluidParticleSet() {}

    // n free slots, handed out from slot 0 upwards.
    void initParticles(unsigned n);

    // A particle at rest (previous position = position). Null, with the log line
    // "No more free particles!!!", when every slot is taken. Every field of the slot is
    // reset, so nothing of a particle that used the slot before carries over.
    FluidParticle* addParticle(TumbelConstants::FluidType kind, float mass, Vostrel::Vector2 const& position,
                               Vostrel::Vector2 const& size);
    // A particle with motion (used when a particle changes kind).
    FluidParticle* addParticle(TumbelConstants::FluidType kind, float mass, Vostrel::Vector2 const& position,
                               Vostrel::Vector2 const& previousPosition, Vostrel::Vector2 const& size,
                               Vostrel::Vector2 const& velocity, Vostrel::Vector2 const& force);
    // Frees the particle's slot; the slot freed last is reused first. A particle that is
    // not a live particle of this set is left alone (false).
    bool removeParticle(FluidParticle& p);
    // For every live particle not marked for deletion: easing, force to acceleration,
    // the damped Verlet step, force cleared. Then the update callback, when set.
    void updateParticles(float dt);
    // One particle's share of updateParticles.
    void integrateParticle(FluidParticle& p, float dt) const {
        p.update(dt);
        p.mForce = p.mForce * p.mInvMass;
        mIntegrator.integrateParticle(p.mPosition, p.mPrevPosition, p.mVelocity, p.mForce, dt);
        p.mForce = Vostrel::Vector2::Zero;
    }

    // Vertex writers of the fluid drawing. Each shape is ten vertices of one triangle
    // strip: its first and last vertex are doubled so the shapes of a kind join with
    // degenerate triangles. Writing stops before a shape would pass capacity.
    //
    // With a valid view, a shape wholly outside it is left out of the strip: an even
    // count of vertices, so the shapes after it keep their triangles and their order,
    // and the picture of a view no larger than the one given is the same.
    //
    // Teardrops (water, steam, acid water): every live particle neither marked for
    // deletion nor burning, head at its position, middle and tail at its trail entries
    // trailStep / 2 and trailStep, radius size.x / 2; the kind's colour, or its rim
    // colour when extra > 0. Returns the vertices written from start.
    int drawIntoVertBuffer(Vostrel::PositionTextureColorVert2D* verts, int start, int capacity, float extra,
                           int trailStep, Vostrel::AABB const& view = Vostrel::AABB()) const;
    // Discs (clouds, cloud water): every live particle in the given colour; in the fill
    // pass (extra 0) a particle of a cloud at least CLOUD_COLOR_FADE_THRESHOLD full
    // is tinted towards the cloud tint, in the rim pass its radius follows its bounce.
    int drawIntoVertBufferNoTearDrop(Vostrel::PositionTextureColorVert2D* verts, int start, int capacity,
                                     Vostrel::Color const& color, float extra,
                                     Vostrel::AABB const& view = Vostrel::AABB()) const;
    // One shape at verts[index] (index advanced by ten): an octagon of radius a + b
    // stretched into a teardrop towards the tail.
    static void _drawIntoVertBuffer(Vostrel::PositionTextureColorVert2D* verts, int& index,
                                    Vostrel::Color const& color, Vostrel::Vector2 const& head,
                                    Vostrel::Vector2 const& middle, Vostrel::Vector2 const& tail, float a, float b);
    static constexpr int VERTICES_PER_SHAPE = 10;
    static constexpr float CLOUD_COLOR_FADE_THRESHOLD = 0.8f;
    static const Vostrel::Vector2 mTeardropOffsets[8];
    static const Vostrel::Vector2 mTeardropUVs[8];

    FluidParticle* getParticle(int index) { return &mParticles[static_cast<size_t>(index)]; }
    int getHighestIndex() const { return mHighestIndex; }
    int getNumLiveParticles() const { return mLiveCount; }
    int getCapacity() const { return mCapacity; }

    int mCapacity = 0;
    // Particles added so far (wrapping): tells the fluid step whether any came after its start.
    unsigned mAdditions = 0;
    // Particles removed so far (wrapping).
    unsigned mRemovals = 0;
    Vostrel::VerletIntegrator mIntegrator;
    // Invoked with a pointer to the set after each updateParticles; null by default.
    Vostrel::SharedPtr<Vostrel::Callback> mUpdateCallback;
};

// One fluid kind of the simulation: its own copy of the kind's description and its
// pool. A new fluid has no textures, opaque black colours and an empty pool.
class Fluid {
public:
    Fluid();

    TumbelConstants::FluidDescription mDescription;
    FluidParticleSet mParticleSet;
};

} // namespace Tumbel
