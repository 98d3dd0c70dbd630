/*
 * Gives the object the type that the wind pass tests for, reads one extra property and keeps fluid
 * particles from being removed.
 */
#include "game/objects/WindDecayZone.h"

namespace Tumbel {

WindDecayZone::WindDecayZone(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale)
    : InteractiveObject(position, angle, scale, -1, true, false) {
    mType = IO_TYPE_WINDDECAYZONE;
}

void WindDecayZone::setProperties(Vostrel::PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    // A missing key leaves the index as it was.
    if (Vostrel::Property const* index = properties.getValueForKey("DecayZoneShapeIndex")) {
        mDecayShapeIndex = index->asInt();
    }
}

void WindDecayZone::update(float dt) {
    InteractiveObject::update(dt);
}

void WindDecayZone::particleHasCollided(FluidSimulation&, FluidParticle&, int, bool& remove) {
    remove = false;
}

} // namespace Tumbel
