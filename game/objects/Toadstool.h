// Turns the water that touches it into acid water. Fluid passes through it; the water
// that touched it during the world's collision pass converts at its next update.
#pragma once

#include "game/objects/InteractiveObject.h"

#include <vector>

namespace Tumbel {

class Toadstool : public InteractiveObject {
public:
    static constexpr int CONVERSION_FLUIDTYPE = 3;

    Toadstool(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    Toadstool(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale,
              FluidSimulation* simulation);
    ~Toadstool() override;

    void update(float dt) override;
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;

    // The water particles that touched it since its last update. Slots are reused, so a
    // pending particle converts only when it is still alive and still water.
    std::vector<FluidParticle*> mPending;
    FluidSimulation* mFluidSim = nullptr;
    // A water particle touched it since the world last looked (the world clears it).
    bool mConverted = false;
};

} // namespace Tumbel
