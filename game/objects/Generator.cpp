/*
 * Takes in fluid, counts it for the doors and can send it out again elsewhere. addParticles()
 * sorts arrivals into blocked, accepted and wrong; accepted ones add to mReceived, which a Door
 * drains through getParticleData(), and with a spawn offset they also join mReEmitQueue, which
 * update() empties at a limited rate. A wrong fluid sets mBroken, which nothing here clears, and
 * from then on no fluid is counted.
 */
#include "game/objects/Generator.h"
#include "game/objects/Door.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Tumbel {

using TumbelConstants::FluidType;
using Vostrel::Vector2;

Generator::Generator(Vector2 const& position, float angle, Vector2 const& scale)
    : InteractiveObject(position, angle, scale, 0, false, false) {
    mType = IO_TYPE_GENERATOR;
}

Generator::~Generator() {
    mGeneratorSprites.clear();
    mReEmitQueue.clear();
    mDoors.clear();
    mAcceptableFluids.clear();
    mBlockedFluids.clear();
}

void Generator::setProperties(Vostrel::PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    if (properties.keyExists("GearSpriteIndex")) {
        mGearSpriteIndex = properties["GearSpriteIndex"].asInt();
    }
    if (properties.keyExists("AllowedFluids")) {
        // The level's list replaces the previous set, so a key with no words in it leaves nothing
        // accepted.
        mAcceptableFluids.clear();
        std::istringstream in(properties["AllowedFluids"].asString());
        std::string word;
        while (in >> word) {
            mAcceptableFluids.insert(TumbelConstants::stringToFluidType(word));
        }
    }
    if (properties.keyExists("SpawnOffset")) {
        mSpawnOffset = properties["SpawnOffset"].asVector2();
        // The mere presence of SpawnOffset turns re-emission on, even with a zero offset.
        mReEmits = true;
    }
    if (properties.keyExists("ParticleSpeed")) {
        mParticleSpeed = properties["ParticleSpeed"].asFloat();
    }
    if (properties.keyExists("ParticlesPerSecond")) {
        float const pps = properties["ParticlesPerSecond"].asFloat();
        // Converting NaN or an out-of-range float to int is undefined, hence the finite test and
        // the clamp. Fractions are cut off: 2.9 becomes 2.
        mParticlesPerSecond =
            std::isfinite(pps) ? static_cast<int>(std::max(-1.0e6f, std::min(pps, 1.0e6f))) : 0;
    }
    if (properties.keyExists("SpawnDirection")) {
        mSpawnDirection = properties["SpawnDirection"].asVector2();
    }
    if (properties.keyExists("GeneratorSprites")) {
        std::istringstream in(properties["GeneratorSprites"].asString());
        int index = 0;
        // Stops at the first entry that is not a number: "3 x 4" yields just 3.
        while (in >> index) {
            mGeneratorSprites.insert(index);
        }
    }
    _initFinished();
}

// Returns true for fluid it took and also for wrong fluid, which breaks the generator; returns
// false for blocked fluid, and for acceptable fluid once broken.
bool Generator::addParticles(FluidType fluid, int count, float temperature) {
    if (mBlockedFluids.count(fluid)) {
        return false;
    }
    bool accepted = false;
    if (mAcceptableFluids.count(fluid)) {
        // Water skips the temperature test. Other fluids must match the mode by the sign of their
        // temperature, and TM_NORMAL needs exactly 0.
        if (fluid == TumbelConstants::FLUID_WATER) {
            accepted = true;
        } else {
            switch (mTemperatureMode) {
            case TM_HOT:
                accepted = temperature > 0.0f;
                break;
            case TM_COLD:
                accepted = temperature < 0.0f;
                break;
            case TM_NORMAL:
                accepted = temperature == 0.0f;
                break;
            default:
                accepted = true;
                break;
            }
        }
    }
    if (!accepted) {
        // The kill sequence runs for the first wrong batch only; later ones just return true. The
        // sign of the temperature picks the animation, so fluid at 5 arriving in TM_COLD mode
        // plays HEAT_KILL and sets mKillSign to 1.
        if (!mBroken) {
            if (screenHooks().setEnabledPauseAndReset) {
                screenHooks().setEnabledPauseAndReset(false);
            }
            mBroken = true;
            char const* animation = "GOO_KILL";
            mKillSign = 0.0f;
            if (temperature > 0.0f) {
                animation = "HEAT_KILL";
                mKillSign = 1.0f;
            } else if (temperature < 0.0f) {
                animation = "COLD_KILL";
                mKillSign = -1.0f;
            }
            for (int index : mGeneratorSprites) {
                if (Vostrel::Sprite* sprite = getMainSprite(index)) {
                    sprite->playAnimation(animation);
                }
            }
        }
        return true;
    }
    if (mBroken) {
        return false;
    }
    mReceived += count;
    mActive = true;
    // Each accepted batch refills the gear time instead of adding to it, so a steady flow keeps
    // the gear turning and it stops a fixed time after the last batch.
    mGearTime = 2.0f * TumbelConstants::MOMENTARY_DOOR_DURATION;
    if (mReEmits) {
        for (int i = 0; i < count; ++i) {
            // One entry per particle, so mixed fluids leave in the order they came.
            mReEmitQueue.push_back(fluid);
        }
    }
    if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK && mWorld) {
        mWorld->setJustAddedParticleToGenerator(true);
    }
    return true;
}

// Hands over the count and clears it: after 7 arrivals the first call returns 7 and the next one
// 0.
int Generator::getParticleData() {
    int const received = mReceived;
    mReceived = 0;
    return received;
}

// Only peeks; -1 marks an empty queue.
int Generator::nextFluidInQueue() const {
    return mReEmitQueue.empty() ? -1 : static_cast<int>(mReEmitQueue.front());
}

// Drops this side of the link only; Door::removeGenerator() calls it and then erases its own
// input.
void Generator::removeDoor(Door* door) {
    mDoors.erase(std::remove(mDoors.begin(), mDoors.end(), door), mDoors.end());
}

void Generator::notifyObjectDestroyed(InteractiveObject* object) {
    mDoors.erase(std::remove_if(mDoors.begin(), mDoors.end(),
                                [object](Door* door) { return static_cast<InteractiveObject*>(door) == object; }),
                 mDoors.end());
}

void Generator::playRandomMeterAnimation(bool win) {
    for (int index : mGeneratorSprites) {
        if (Vostrel::Sprite* sprite = getMainSprite(index)) {
            // The number is drawn per sprite, so the sprites can play different variants.
            std::string const name = win ? "WIGGLE_WIN_" + std::to_string(Vostrel::randomRange(0, 1))
                                         : "WIGGLE_" + std::to_string(Vostrel::randomRange(0, 3));
            sprite->playAnimation(name);
        }
    }
}

void Generator::update(float dt) {
    InteractiveObject::update(dt);
    if (mActive) {
        mGearTime -= dt;
        if (mGearTime <= 0.0f) {
            mActive = false;
        }
    }
    if (mGearTime > 0.0f || mActive) {
        if (Vostrel::Sprite* gear = getMainSprite(mGearSpriteIndex)) {
            // The gear time starts at twice the duration, so the clamp gives full speed for the
            // first half and a linear slowdown for the second: with half a duration left the share
            // is 0.5.
            float const share =
                std::max(0.0f, std::min(mGearTime / TumbelConstants::MOMENTARY_DOOR_DURATION, 1.0f));
            gear->applyAngleOffsetZ(share * ROTATION_SPEED * dt);
        }
    }

    // Carries the fraction of a particle to the next update. At 25 per second and dt 0.02,
    // starting from no carry, the budget is 0.5, which emits none, then 1.0, which emits one.
    float const budget = mEmissionCarry + dt * static_cast<float>(mParticlesPerSecond);
    float const whole = std::floor(std::max(budget, 0.0f));
    // The whole part is spent even if the queue is empty, so idle time does not save up a burst.
    mEmissionCarry = budget - whole;
    // Capped before the cast, since a float too large for int has no defined result.
    int n = static_cast<int>(std::min(whole, 1.0e6f));
    while (n-- > 0 && !mReEmitQueue.empty()) {
        float const angle = getWorldAngleZ();
        // Scaled before it is rotated, so the scale acts along the generator's own axes.
        Vector2 const offset = Vostrel::VectorTools::rotateVector(mSpawnOffset * getWorldScale2D(), angle);
        Vector2 const direction = Vostrel::VectorTools::rotateVector(mSpawnDirection, angle);
        Vector2 const position = getWorldPosition2D() + offset;
        if (!mFluidSim) {
            // Fetches the simulation on first need and leaves the loop; nothing has been popped
            // yet, so the queue waits intact for the next update.
            mFluidSim = mWorld ? mWorld->mFluidSim : nullptr;
            break;
        }
        FluidType const fluid = mReEmitQueue.front();
        // The second point lies where the particle would have been one step earlier at
        // mParticleSpeed: with dt 0.02, speed 5 and a direction of length 1 it is 0.1 behind.
        mFluidSim->addParticle(fluid, TumbelConstants::FluidDescriptions[fluid].particleMass, position,
                               position - direction * (dt * mParticleSpeed), 0.0f);
        mReEmitQueue.pop_front();
    }
}

} // namespace Tumbel
