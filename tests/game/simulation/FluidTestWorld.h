// A stand-in for the level world that owns a fluid simulation: it records the
// particles it is told to forget and answers the elapsed level time a test sets.
#pragma once

#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/SimulationWorld.h"

#include <vector>

namespace TestSupport {

class FluidTestWorld : public Tumbel::SimulationWorld {
public:
    void forgetParticle(Tumbel::FluidParticle* particle) override { forgotten.push_back(particle); }
    Tumbel::Grid const* getGrid() const override { return nullptr; }
    TumbelConstants::MaterialType getMaterialForPosition(Vostrel::Vector2 const&) const override {
        return TumbelConstants::MATERIAL_EMPTY;
    }
    bool isParticleNeighboring(Tumbel::FluidParticle const& a, Tumbel::FluidParticle const& b,
                               float radiusSq) const override {
        return b.mAlive && (b.mPosition - a.mPosition).squaredLength() < radiusSq;
    }
    bool getElapsedLevelTime(float& seconds) const override {
        if (!hasGameplayScreen) {
            return false;
        }
        seconds = elapsed;
        return true;
    }

    std::vector<Tumbel::FluidParticle*> forgotten;
    bool hasGameplayScreen = true;
    float elapsed = 10.0f;
};

// A behaviour callback that keeps the records of every delivery.
struct RecordSink {
    std::vector<std::vector<Tumbel::FluidSimulation::FluidCollisionRecord>> deliveries;

    void onRecords(void* data) {
        deliveries.push_back(*static_cast<std::vector<Tumbel::FluidSimulation::FluidCollisionRecord>*>(data));
    }
    size_t total() const {
        size_t n = 0;
        for (auto const& d : deliveries) {
            n += d.size();
        }
        return n;
    }
};

// The five pairs of kinds the world reacts to, in the world's registration order.
inline constexpr int kWorldBehaviorKinds[5][2] = {{1, 4}, {2, 4}, {3, 4}, {1, 3}, {2, 3}};

// Registers the world's five behaviours, each delivering to its own sink.
inline void registerWorldBehaviors(Tumbel::FluidSimulation& sim, RecordSink (&sinks)[5]) {
    for (int i = 0; i < 5; ++i) {
        auto* behavior = new Tumbel::FluidSimulation::CollisionBehavior();
        behavior->setCollisionCallback(Vostrel::CreateMemberCallbackPtr(sinks[i], &RecordSink::onRecords));
        sim.addCollisionBehavior(kWorldBehaviorKinds[i][0], kWorldBehaviorKinds[i][1], behavior);
    }
}

// A particle of the kind at rest at p, of the given drawn size, its whole trail at p.
inline Tumbel::FluidParticle* addResting(Tumbel::FluidSimulation& sim, int kind, Vostrel::Vector2 p, float size) {
    Tumbel::FluidParticle* q = sim.addParticle(static_cast<TumbelConstants::FluidType>(kind),
                                               TumbelConstants::FluidDescriptions[kind].particleMass, p, 0.0f);
    q->mSize = Vostrel::Vector2(size, size);
    for (Vostrel::Vector2& t : q->mTrail) {
        t = p;
    }
    return q;
}

} // namespace TestSupport
