// The plain particle record that engine particles and the simulations' particles
// derive from.
#pragma once

#include "Vostrel/core/Vector2.h"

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

} // namespace Vostrel
