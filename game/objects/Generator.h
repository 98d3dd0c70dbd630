// Receives the fluid a splitter spout passes on, counts what it accepts for the doors it
// feeds, can emit what it received again, and breaks on a fluid it does not accept (the
// level's goal state then reports the level lost).
#pragma once

#include "game/objects/InteractiveObject.h"
#include "game/settings/TumbelConstants.h"

#include <deque>
#include <set>
#include <vector>

namespace Tumbel {

class Door;

class Generator : public InteractiveObject {
public:
    static constexpr float ROTATION_SPEED = 5.0f;

    enum TemperatureMode { TM_NORMAL = 0, TM_HOT = 1, TM_COLD = 2, TM_ANY = 3 };

    Generator(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    ~Generator() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void _initFinished() override {}

    // Takes n particles of a fluid at a temperature; false when refused.
    bool addParticles(TumbelConstants::FluidType fluid, int count, float temperature);
    // The particles accepted since the last call.
    int getParticleData();
    int nextFluidInQueue() const;
    void setAcceptableFluids(std::set<TumbelConstants::FluidType> const& fluids) {
        mAcceptableFluids = fluids;
    }
    void setBlockedFluids(std::set<TumbelConstants::FluidType> const& fluids) { mBlockedFluids = fluids; }
    std::set<TumbelConstants::FluidType> const& getAcceptableFluids() const { return mAcceptableFluids; }
    void addDoor(Door* door) { mDoors.push_back(door); }
    void removeDoor(Door* door);
    // A door about to be deleted leaves the door list.
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void playRandomMeterAnimation(bool win);

    bool mBroken = false;
    std::set<TumbelConstants::FluidType> mAcceptableFluids;
    std::set<TumbelConstants::FluidType> mBlockedFluids;
    int mTemperatureMode = TM_ANY;
    std::vector<Door*> mDoors;
    int mGearSpriteIndex = -1;
    float mGearTime = 0.0f;
    int mReceived = 0;
    bool mReEmits = false;
    FluidSimulation* mFluidSim = nullptr;
    std::deque<TumbelConstants::FluidType> mReEmitQueue;
    float mEmissionCarry = 0.0f;
    Vostrel::Vector2 mSpawnOffset;
    float mParticleSpeed = 1.0f;
    int mParticlesPerSecond = 1;
    Vostrel::Vector2 mSpawnDirection{1.0f, 1.0f};
    std::set<int> mGeneratorSprites;
    // +1 broken by a hot particle, -1 by a cold one, 0 otherwise.
    float mKillSign = 0.0f;
};

} // namespace Tumbel
