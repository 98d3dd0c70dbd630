// A fixed-capacity pool of particles that ages, spins, moves (damped Verlet) and
// draws them as sprite-batch quads.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Particle.h"
#include "Vostrel/graphics/SlotPool.h"
#include "Vostrel/graphics/VerletIntegrator.h"

#include <vector>

namespace Vostrel {

class SpriteBatch;
class Texture;

class ParticleSet : public SlotPool<Particle> {
public:
    // What the update callback receives after every update.
    struct UpdateCallbackParameters {
        ParticleSet* mParticleSet;
    };

    // An empty set: no slots until initParticles.
    ParticleSet();
    // capacity fresh slots, all free (taken in the order 0, 1, ..., capacity - 1).
    explicit ParticleSet(unsigned capacity);

    // Makes the set a pool of n fresh free slots. A set that already holds slots
    // is emptied first (its particles are dropped).
    void initParticles(unsigned n);

    // Takes the first free slot; false with index -1 when the pool is full.
    bool addParticle(float mass, Vector2 const& position, Vector2 const& previousPosition, float angle,
                     Vector2 const& size, Vector2 const& velocity, Vector2 const& force, float lifetime,
                     float spin, int textureIndex, int& index);
    // A particle at rest that never expires.
    bool addParticle(float mass, Vector2 const& position, float angle, Vector2 const& size, int& index);
    // Frees a live slot (it is reused first); anything else is ignored.
    void removeParticle(int index);

    // Ages (a positive lifetime that reaches 0 frees the slot), spins, integrates
    // force x inverse mass and clears the force, for every live slot up to the
    // highest index; then the update callback.
    void updateParticles(float dt);

    // The size over life: start size to size during the grow time, the size, then
    // towards the end size from the shrink start to death.
    Vector2 getParticleSize(int index) const;
    // The fading colour of a particle from a base colour: faded in over the fade-in
    // time, out over the fade-out time; a particle that never expires (lifetime
    // <= 0) has the colour times its colour scale.
    Color getParticleColor(int index, Color const& color) const;
    // The same two for any particle record (other pools with their own slots use them).
    static Vector2 sizeOverLife(Particle const& p);
    static Color colorOverLife(Particle const& p, Color const& color);

    // One quad per live particle on the layer, modulated: textures[texture index]
    // (a particle whose index has no texture is not drawn), centre = position +
    // draw offset rotated by the angle, the particle's angle, its size and colour
    // over life (plain size and colour scale for a particle that never expires,
    // lifetime <= 0).
    void drawParticles(SpriteBatch& batch, std::vector<SharedPtr<Texture>> const& textures,
                       Color const& color, int layer);
    void drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, Color const& color, int layer);
    // Sizes multiplied by sizeScale; without fade the plain colour for all.
    void drawParticles(SpriteBatch& batch, SharedPtr<Texture> texture, Color const& color, int layer,
                       float sizeScale, bool fade);

    unsigned getCapacity() const { return mCapacity; }

    unsigned mCapacity = 0;
    // Multiplies every particle's spin at every update.
    float mSpinDamping = 1.0f;
    VerletIntegrator mIntegrator;
    SharedPtr<Callback> mUpdateCallback;

private:
    void _drawOne(SpriteBatch& batch, Particle const& p, int index, SharedPtr<Texture> const& texture,
                  Color const& color, int layer, float sizeScale, bool fade) const;
};

} // namespace Vostrel
