// The level's wind: a coarse grid of wind velocities over the level, a fixed pool of wind
// particles and the ribbon sprite they are drawn with. Each fixed step the grid decays,
// every live particle is bounded, aged by distance, turned away from solid material and
// from objects that collide with wind, and every particle that still moves fast enough
// writes its velocity into its cell. The world reads the grid to push clouds.
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/simulation/IndexGrid.h"

#include <vector>

namespace Vostrel {
class SpriteBatch;
class Texture;
} // namespace Vostrel

namespace Tumbel {

class Grid;
class RibbonSprite;
class SimulationWorld;
class WindParticle;
class WindParticleSet;

class WindSimulation {
public:
    static const int MAXIMUM_WIND_PARTICLES;                 // 200
    static const float WIND_GRID_CELL_SIZE;                  // 2.5
    static const float WIND_DECAY_PERCENT_PER_SECOND;        // 0.25
    static const float WIND_MINIMUM_VELOCITY_LENGTH_SQUARED; // 4
    static const float WIND_PARTICLE_SIZE_MIN;               // 1
    static const float WIND_PARTICLE_SIZE_MAX;               // 1
    static const float WIND_TURN_RESTRAINT_MIN;              // 2.8
    static const float WIND_TURN_RESTRAINT_MAX;              // 15
    static const float WIND_TURN_RESTRAINT_DIVISOR;          // 1.5
    static const float WIND_SIGHT_MIN;                       // 5
    static const float WIND_SIGHT_MAX;                       // 5
    static const float WIND_WAVELENGTH_VAR;                  // 0.5
    static const float WIND_AMPLITUDE_VAR;                   // 0.5

    // With a null world only the plain fields are set: no grid, pool or ribbon; such a
    // simulation is never stepped or drawn.
    WindSimulation(Vostrel::AABB const& bounds, SimulationWorld* world);
    ~WindSimulation();

    // One fixed step (the world passes 1/60 s).
    void update(float dt);
    // The unused float is 1 from every caller. Null when the pool is full.
    WindParticle* addParticle(float unused, Vostrel::Vector2& position, Vostrel::Vector2& previousPosition,
                              float maxDistance);
    Vostrel::Vector2 getWindVelocityAtPosition(Vostrel::Vector2 const& position) const;
    // The cell under the position becomes the average of its velocity and the given one.
    void addWindVelocityAtPosition(Vostrel::Vector2 const& position, Vostrel::Vector2 const& velocity);
    // Lifts the block of cells above a point (a drain) towards the drain repulsion force.
    void createCloudRepulsionField(Vostrel::Vector2 const& position);
    // Turns a particle heading into an obstacle along the edge with that normal.
    void applyWindCorrection(WindParticle& particle, Vostrel::Vector2 normal, Vostrel::Vector2 edgePoint,
                             Vostrel::Vector2 position, Vostrel::Vector2 lookAhead);
    // Every live particle as a ribbon; the two vectors are not used.
    void draw(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const& unused1, Vostrel::Vector2 const& unused2);

    WindParticleSet* getParticleSet() { return mParticleSet; }
    RibbonSprite* getRibbonSprite() { return mRibbon; }
    Grid const* getGrid() const { return mGrid; }
    IndexGrid<Vostrel::Vector2>* getVelocities() { return mVelocities; }
    Vostrel::AABB const& getBounds() const { return mBounds; }
    SimulationWorld* getWorld() const { return mWorld; }

    bool isBreezeOn() const { return mBreezeOn; }
    // Set by every emission of a finger breeze; never cleared during the level.
    void setBreezeOn(bool on) { mBreezeOn = on; }

    // Written by the world from the level properties.
    float mTurnRestraintMin = 2.8f;
    float mTurnRestraintMax = 15.0f;
    float mSightMin = 5.0f;
    float mSightMax = 5.0f;

    // Steps of update, reachable for tests.
    void _decayGridOverTime(float dt);
    void _resolveWindAgainstWorld(float dt);
    void _checkBounds(WindParticle& particle);
    void _checkMaxDistance(WindParticle& particle);
    void _updateTurnRestraintForParticle(WindParticle& particle);
    void _createWindGridsWithBounds(Vostrel::AABB const& bounds);
    // The ribbon of one particle: its head, then points every ribbon length / 25 along
    // the trail of heads, at most maxPoints. Returns the count (points in mRibbonPoints).
    unsigned _buildRibbonPoints(WindParticle const& particle, int maxPoints);
    Vostrel::Vector2 const* getRibbonPoints() const { return mRibbonPoints.data(); }

private:
    WindSimulation(WindSimulation const&) = delete;
    WindSimulation& operator=(WindSimulation const&) = delete;

    WindParticleSet* mParticleSet = nullptr;
    RibbonSprite* mRibbon = nullptr;
    Grid* mGrid = nullptr;
    IndexGrid<Vostrel::Vector2>* mVelocities = nullptr;
    Vostrel::SharedPtr<Vostrel::Texture> mRibbonTexture;
    SimulationWorld* mWorld;
    Vostrel::AABB mBounds;
    bool mBreezeOn = false;
    // Scratch point list of the ribbon drawing, made once.
    std::vector<Vostrel::Vector2> mRibbonPoints;
};

} // namespace Tumbel
