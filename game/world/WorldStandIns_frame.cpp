// Neutral stand-ins for world operations that other parts of the level world build; the
// frame calls them in its order. Each is replaced by its real body.
#include "game/world/World.h"

namespace Tumbel {

void World::_resolveParticleCollisions() {}
void World::_resolveObjectCollisions() { deleteAllParticlesInDeleteList(); }

void World::_spawnAmbientSmoke(void*) {}
void World::_spawnAmbientSparks(void*) {}
void World::_updateAlgaeDots(float) {}
void World::_updateCoalDots(float) {}
void World::_updateCollectiblePulse() {}
void World::_updateRunningSwitchEffects() {}
void World::_updateSwitchPulses(float) {}
void World::_updateCoolingElementSparkle(float) {}

} // namespace Tumbel
