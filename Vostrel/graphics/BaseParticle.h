// The plain particle record that engine particles and the simulations' particles
// derive from.
#pragma once

#include "Vostrel/core/Vector2.h"

#include <vector>

namespace Vostrel {

class BaseParticle {
public:
    BaseParticle() {}
    virtual ~BaseParticle() {}

    Vector2 mPosition;
    // The Verlet state: the position one step ago.
    Vector2 mPrevPosition;
    // Derived after each step: (position - previous position) / dt.
    Vector2 mVelocity;
    // Accumulated force; turned into acceleration and cleared at every step.
    Vector2 mForce;
    // Drawn (full) size.
    Vector2 mSize = Vector2(1.0f, 1.0f);
    float mMass = 0.0f;
    // 1 / mass, or 0 for a mass of 0 (forces do not move it).
    float mInvMass = 0.0f;
    // Seconds left; a value <= 0 means the particle never expires.
    float mLifetime = -1.0f;
    bool mAlive = false;
    // Emitters copy their gravity flag into it; the fluid effects read it as their
    // rise flag.
    bool mGravityAffected = true;
    // Free for the owner; nothing in the engine reads it.
    bool mUserFlag = true;
};

// The slot bookkeeping of the particle pools: the freed slot goes to the front of the
// free list (the back of the vector), so it is reused first, and when it was the highest
// used slot the highest index walks down past free slots, stopping at slot 0. The
// caller has cleared the slot's live flag.
template <class P>
void releaseParticleSlot(std::vector<P> const& slots, std::vector<int>& freeIndices, int& highestIndex, int index) {
    freeIndices.push_back(index);
    if (index == highestIndex && index != 0) {
        int h = index - 1;
        while (h > 0 && !slots[static_cast<size_t>(h)].mAlive) {
            --h;
        }
        highestIndex = h;
    }
}

} // namespace Vostrel
