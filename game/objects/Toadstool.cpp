/*
 * Queues touching water in the collision callback and converts it in the update, so a particle
 * keeps its type while its collision is being handled. The queue holds plain pointers and is
 * emptied at each update, even when there is no simulation to convert with.
 */
#include "game/objects/Toadstool.h"

#include "game/settings/GameDatabase.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"

namespace Tumbel {

using Vostrel::Vector2;

namespace {

constexpr char const* kMushroomSoup = "ACH_MUSHROOM_SOUP";
constexpr int kMushroomSoupThreshold = 49;

} // namespace

Toadstool::Toadstool(Vector2 const& position, float angle, Vector2 const& scale)
    : Toadstool(position, angle, scale, nullptr) {}

Toadstool::Toadstool(Vector2 const& position, float angle, Vector2 const& scale, FluidSimulation* simulation)
    : InteractiveObject(position, angle, scale, -1, true, false), mFluidSim(simulation) {
    mType = IO_TYPE_TOADSTOOL;
}

Toadstool::~Toadstool() {
    mPending.clear();
}

void Toadstool::particleHasCollided(FluidSimulation&, FluidParticle& particle, int, bool& remove) {
    remove = false;
    if (particle.mFluidType != TumbelConstants::FLUID_WATER) {
        return;
    }
    mPending.push_back(&particle);
    mConverted = true;
    // Clearing the flag makes the achievement count once, at the first water touch, until the flag
    // is set again.
    if (mWorld && mWorld->mGoal.mMushroomSoupAllowed) {
        GameDatabase::countAchievement(kMushroomSoup, kMushroomSoupThreshold);
        mWorld->mGoal.mMushroomSoupAllowed = false;
    }
}

void Toadstool::update(float dt) {
    InteractiveObject::update(dt);
    if (mFluidSim) {
        for (FluidParticle* particle : mPending) {
            // A particle queued twice, say by two shapes, converts once, because it is no longer
            // water the second time.
            if (particle->mAlive && !particle->mMarkedForDeletion &&
                particle->mFluidType == TumbelConstants::FLUID_WATER) {
                mFluidSim->changeParticleToFluidType(*particle, CONVERSION_FLUIDTYPE);
            }
        }
    }
    mPending.clear();
}

} // namespace Tumbel
