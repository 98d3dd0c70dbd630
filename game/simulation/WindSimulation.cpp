#include "game/simulation/WindSimulation.h"

#include "game/simulation/Grid.h"
#include "game/simulation/RibbonSprite.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"

// Interface placeholder: the wind's steps land with the wind simulation.

namespace Tumbel {

const int WindSimulation::MAXIMUM_WIND_PARTICLES = 200;
const float WindSimulation::WIND_GRID_CELL_SIZE = 2.5f;
const float WindSimulation::WIND_DECAY_PERCENT_PER_SECOND = 0.25f;
const float WindSimulation::WIND_MINIMUM_VELOCITY_LENGTH_SQUARED = 4.0f;
const float WindSimulation::WIND_PARTICLE_SIZE_MIN = 1.0f;
const float WindSimulation::WIND_PARTICLE_SIZE_MAX = 1.0f;
const float WindSimulation::WIND_TURN_RESTRAINT_MIN = 2.8f;
const float WindSimulation::WIND_TURN_RESTRAINT_MAX = 15.0f;
const float WindSimulation::WIND_TURN_RESTRAINT_DIVISOR = 1.5f;
const float WindSimulation::WIND_SIGHT_MIN = 5.0f;
const float WindSimulation::WIND_SIGHT_MAX = 5.0f;
const float WindSimulation::WIND_WAVELENGTH_VAR = 0.5f;
const float WindSimulation::WIND_AMPLITUDE_VAR = 0.5f;

WindSimulation::WindSimulation(Vostrel::AABB const& bounds, SimulationWorld* world) : mWorld(world), mBounds(bounds) {}
WindSimulation::~WindSimulation() {}
void WindSimulation::update(float) {}
WindParticle* WindSimulation::addParticle(float, Vostrel::Vector2&, Vostrel::Vector2&, float) { return nullptr; }
Vostrel::Vector2 WindSimulation::getWindVelocityAtPosition(Vostrel::Vector2 const&) const { return Vostrel::Vector2(); }
void WindSimulation::addWindVelocityAtPosition(Vostrel::Vector2 const&, Vostrel::Vector2 const&) {}
void WindSimulation::createCloudRepulsionField(Vostrel::Vector2 const&) {}
void WindSimulation::applyWindCorrection(WindParticle&, Vostrel::Vector2, Vostrel::Vector2, Vostrel::Vector2,
                                         Vostrel::Vector2) {}
void WindSimulation::draw(Vostrel::SpriteBatch*, Vostrel::Vector2 const&, Vostrel::Vector2 const&) {}
void WindSimulation::_decayGridOverTime(float) {}
void WindSimulation::_resolveWindAgainstWorld(float) {}
void WindSimulation::_checkBounds(WindParticle&) {}
void WindSimulation::_checkMaxDistance(WindParticle&) {}
void WindSimulation::_updateTurnRestraintForParticle(WindParticle&) {}
void WindSimulation::_createWindGridsWithBounds(Vostrel::AABB const&) {}

} // namespace Tumbel
