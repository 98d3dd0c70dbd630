/*
 * Hands the world's object list to the wind pass, and the level's plant settings to the plants
 * found in that list.
 */
#include "game/objects/Plant.h"
#include "game/objects/WindObjectPass.h"
#include "game/world/World.h"

namespace Tumbel {

void World::resolveWindParticleVsObjects(WindSimulation& wind, WindParticle& particle) {
    // The Tumbel:: qualifier picks the free function; unqualified, the name would find this member
    // instead.
    Tumbel::resolveWindParticleVsObjects(wind, particle, mObjects);
}

void World::_applyPlantLevelProperties() {
    for (InteractiveObject* object : mObjects) {
        if (object && object->mType == IO_TYPE_PLANT) {
            static_cast<Plant*>(object)->setLevelProperties(
                mPlantSettings.mPlantMaxWidth, mPlantSettings.mPlantMinWidth,
                mPlantSettings.mPlantSegmentGrowthTime, mPlantSettings.mPlantSegmentDeathTime,
                mPlantSettings.mPlantSegmentLength, mPlantSettings.mPlantStartSegmentLength);
        }
    }
}

} // namespace Tumbel
