// What the simulations need of the level that owns them. The level world implements
// it; tests use a small fake. The simulations hold it as a plain pointer that may be
// null (no world: nothing is forgotten, no grid, no gameplay screen).
#pragma once

#include "Vostrel/core/Vector2.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

class FluidParticle;
class Grid;
class WindParticle;
class WindSimulation;

class SimulationWorld {
public:
    virtual ~SimulationWorld() {}

    // The particle is being removed from the simulation: drop it from the
    // no-reabsorb table.
    virtual void forgetParticle(FluidParticle* particle) = 0;
    // The world-space grid of the material map; null before a level is loaded.
    virtual Grid const* getGrid() const = 0;
    // The material of the material cell under the position (0, empty, outside a level).
    virtual TumbelConstants::MaterialType getMaterialForPosition(Vostrel::Vector2 const& position) const = 0;
    // True when b is alive, a and b are closer than sqrt(radiusSq), and either they lie
    // within two material cells of each other or the material cell at their midpoint
    // is empty.
    virtual bool isParticleNeighboring(FluidParticle const& a, FluidParticle const& b, float radiusSq) const = 0;
    // The gameplay screen's elapsed level time in seconds; false (seconds untouched)
    // when no gameplay screen runs, as in the level editor.
    virtual bool getElapsedLevelTime(float& seconds) const = 0;

    // Wind. Keeps a wind particle out of solid material and turns it along the material
    // edge ahead (through WindSimulation::applyWindCorrection); shortSight looks 3 units
    // ahead instead of the wind's sight. The last flag is not read.
    virtual void resolveWindParticleVsGrid(WindParticle& particle, bool shortSight, bool unused) {
        (void)particle;
        (void)shortSight;
        (void)unused;
    }
    // The object pass of one wind particle: objects that collide with wind turn or end it,
    // decay zones kill it, plant leaves bend. Outside a level there are no objects.
    virtual void resolveWindParticleVsObjects(WindSimulation& wind, WindParticle& particle) {
        (void)wind;
        (void)particle;
    }
};

} // namespace Tumbel
