// The effect-particle spawns shared by the level's effects and the object event handlers.
#pragma once

#include "Vostrel/core/Vector2.h"

namespace Vostrel {
class ParticleSet;
class Particle;
} // namespace Vostrel

namespace Tumbel {
namespace EffectSpawn {

// The white smoke of the effect textures: the rings of stars, pulses and running switches.
constexpr int kTexWhiteSmoke = 36;

// A whole number of degrees from lo to hi, in radians, negative when the second draw
// (rand() % 2) is 0. Two draws from rand(), always in that order.
float randomSpin(int lo, int hi);

// Takes a slot of the set and starts the particle in it, leaving whatever drawing state the
// slot kept from its last particle (the caller sets what it needs); null when the set is full.
Vostrel::Particle* take(Vostrel::ParticleSet& set, float mass, Vostrel::Vector2 const& position,
                        Vostrel::Vector2 const& previous, float angle, Vostrel::Vector2 const& size,
                        Vostrel::Vector2 const& drift, float life, float spin, int texture);

// Takes a slot of the set for an effect of mass 1 and resets the drawing state the slot
// kept from its last particle; null when the set is full.
Vostrel::Particle* spawn(Vostrel::ParticleSet& set, Vostrel::Vector2 const& position,
                         Vostrel::Vector2 const& previous, float angle, Vostrel::Vector2 const& size,
                         Vostrel::Vector2 const& drift, float life, float spin, int texture, bool gravity);

// A small puff drifting off in a random direction with a random spin (running switches,
// spout sprays).
void spawnPuff(Vostrel::ParticleSet& set, Vostrel::Vector2 const& position, int texture);

// One effect particle of mass 1 at rest: lifetime in seconds, angle and spin in degrees (spin
// per update), the size it shrinks to over its life. Nothing without a set or when it is full.
void addEffect(Vostrel::ParticleSet* set, Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous,
               float angle, Vostrel::Vector2 const& size, float life, float spin, int texture, bool gravity,
               Vostrel::Vector2 const& endSize);

} // namespace EffectSpawn
} // namespace Tumbel
