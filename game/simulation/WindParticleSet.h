// The fixed pool of wind particles: free slots handed out from the front of a list, the
// flocking and Verlet pass run every physics step, and the per-frame trail, wobble and
// curl pass.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/SlotPool.h"
#include "Vostrel/graphics/VerletIntegrator.h"
#include "game/simulation/WindParticle.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Vostrel {
class SpriteBatch;
class Texture;
} // namespace Vostrel

namespace Tumbel {

class SimulationWorld;

class WindParticleSet : private Vostrel::SlotPool<WindParticle> {
public:
    static const float WIND_SIN_WAVELENGTH_BASE; // 0.05
    static const float WIND_SIN_AMPLITUDE_BASE;  // 0.1
    static const float WIND_PHASE_OFFSET_FACTOR; // 0.5

    // world may be null: flocking then finds every position empty.
    WindParticleSet(unsigned capacity, SimulationWorld* world);
    ~WindParticleSet();

    // Rebuilds the set with count fresh slots, all free.
    void initParticles(unsigned count);

    // Angle in degrees. False (outIndex -1) when the pool is full.
    bool addParticle(float mass, Vostrel::Vector2 const& position, Vostrel::Vector2 const& previousPosition,
                     float angle, Vostrel::Vector2 const& size, Vostrel::Vector2 const& velocity,
                     Vostrel::Vector2 const& force, float lifetime, float spin, int textureIndex, int& outIndex,
                     float maxDistance);
    // Does nothing for a free slot.
    void removeParticle(int index);
    // Lifetimes, flocking, Verlet (once per physics step, and once per frame from
    // updateWindParticles).
    void updateParticles(float dt);
    // Once per frame: updateParticles, then trail, wobble and curl.
    void updateWindParticles(float dt);

    // Drawing the level does not use (it draws through WindSimulation::draw).
    void drawParticles(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                       Vostrel::Color const& color, int layer, float scale, bool fade);
    void drawParticles(Vostrel::SpriteBatch* batch, std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const& textures,
                       Vostrel::Color const& color, int layer, float scale, bool fade);
    void drawParticles(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                       Vostrel::Color const& color, int layer);
    void drawParticlesWithDistanceBasedAlpha(Vostrel::SpriteBatch* batch,
                                             Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                             Vostrel::Color const& color, int layer, Vostrel::Vector2 const& point);
    Vostrel::Vector2 getParticleSize(WindParticle const& particle) const;

    std::vector<WindParticle>& getParticles() { return mParticles; }
    std::vector<WindParticle> const& getParticles() const { return mParticles; }
    WindParticle& getParticle(int index) { return mParticles[static_cast<size_t>(index)]; }
    int getHighestIndex() const { return mHighestIndex; }
    int getLiveCount() const { return mLiveCount; }
    unsigned getCapacity() const { return mCapacity; }
    // The free slots, the next one to take first.
    std::list<int> getFreeSlots() const { return std::list<int>(mFreeIndices.rbegin(), mFreeIndices.rend()); }
    void setUpdateCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mUpdateCallback = callback; }

private:
    WindParticleSet(WindParticleSet const&) = delete;
    WindParticleSet& operator=(WindParticleSet const&) = delete;

    Vostrel::Color _getParticleColor(WindParticle const& particle, Vostrel::Color const& color, bool fade) const;
    // The flocking's neighbour grid: square cells a little wider than the flocking
    // radius, hashed into buckets of slots (linked through the slots), kept up to date
    // as particles move during the pass.
    void _gridInsert(int index);
    void _gridRemove(int index);
    // Marks the slots whose cells lie around the particle's cell (read in slot order
    // from the marks, so no sorting).
    void _gatherNearby(int index);
    // Fills the strip arrays with a band along the particle's trail; with a fade point the
    // vertex alpha falls with the squared distance from it over the maximum distance.
    // Returns the vertex count (0: nothing to draw).
    int _buildTrailStrip(WindParticle const& particle, Vostrel::Color const& color, Vostrel::Vector2 const* fadePoint);
    void _drawTrailStrips(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                          Vostrel::Color const& color, int layer, Vostrel::Vector2 const* fadePoint);

    unsigned mCapacity = 0;
    float mSpinDamping = 1.0f;
    Vostrel::VerletIntegrator mIntegrator;
    int mVertexCount;
    std::vector<Vostrel::Vector2> mStripPositions;
    std::vector<Vostrel::Vector2> mStripTexCoords;
    std::vector<Vostrel::Color> mStripColors;
    Vostrel::SharedPtr<Vostrel::Callback> mUpdateCallback;
    SimulationWorld* mWorld;
    std::vector<int> mBucketHead;
    std::vector<int> mBucketNext;
    std::vector<int> mBucketPrev;
    std::vector<int> mSlotCellX;
    std::vector<int> mSlotCellY;
    std::vector<int> mSlotBucket; // -1: not in the grid
    std::vector<uint64_t> mNearby; // one bit per slot
};

} // namespace Tumbel
