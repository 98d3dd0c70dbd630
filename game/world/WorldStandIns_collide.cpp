// Stand-ins for effects another branch writes; they draw nothing until it lands.
#include "game/world/World.h"

namespace Tumbel {

void World::spawnAcidSmoke(Vostrel::ParticleSet&, Vostrel::Vector2, float, float, Vostrel::Vector2, bool) {}

void World::spawnAcidCrackle(Vostrel::ParticleSet&, Vostrel::Vector2, Vostrel::Vector2) {}

void World::spawnAcidContamination(Vostrel::ParticleSet&, Vostrel::Vector2, Vostrel::Vector2) {}

void World::_spawnWaterSpray(Vostrel::ParticleSet&, Vostrel::Vector2) {}

} // namespace Tumbel
