// An invisible region in which wind dies out. Its shapes come from its description file;
// the wind's object pass recognises it by its type and ends every wind particle that
// enters one of them (when the zone collides with wind). Fluid passes through untouched.
#pragma once

#include "game/objects/InteractiveObject.h"

namespace Tumbel {

class WindDecayZone : public InteractiveObject {
public:
    WindDecayZone(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    // Fluid is neither pushed out nor removed.
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;
    void _initFinished() override {}

    // "DecayZoneShapeIndex": kept for the level data; every shape of the zone counts.
    int mDecayShapeIndex = 0;
};

} // namespace Tumbel
