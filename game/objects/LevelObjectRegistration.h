// How the level loader makes, starts, links and removes the object kinds that have a
// class: the object side fills the world's LevelObjectOps once, the first time the
// loader asks for them.
#pragma once

#include "game/world/World.h"

namespace Tumbel {

// Fills the entries of the kinds built so far (door, generator, portal, toadstool) and
// the steps every object shares. Kinds without a class keep an empty creator.
void registerLevelObjectKinds(World::LevelObjectOps& ops);

} // namespace Tumbel
