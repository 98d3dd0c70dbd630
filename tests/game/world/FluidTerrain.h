// A terrain drawn as text (TerrainArt) with a fluid simulation of the world's own size
// and the effect particle set, for the pool and collision tests.
#pragma once

#include "TerrainArt.h"

#include "Vostrel/graphics/ParticleSet.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"

#include <cmath>

namespace FluidTerrain {

// Every cell meshed (segments, statuses and nearby edge cells) when mesh is set.
inline TerrainArt::ArtWorld make(std::string const& art, int columns, int rows, bool mesh,
                                 int particles = 400) {
    TerrainArt::ArtWorld t = TerrainArt::make(art, columns, rows, true);
    Tumbel::World& w = *t.world;
    w.mFluidSim = new Tumbel::FluidSimulation(particles, w.mFluidBounds, w.mWorldBounds, &w);
    w.mCloudTracker.setFluidSimulation(w.mFluidSim);
    w.mEffects.mEffectParticles = new Vostrel::ParticleSet(Tumbel::World::MAX_PARTICLES);
    w.mEffects.mTopParticles = new Vostrel::ParticleSet(Tumbel::World::MAX_TOP_PARTICLES);
    w.mEffects.mAcidSmokeParticles = new Vostrel::ParticleSet(Tumbel::World::MAX_ACIDSMOKE_PARTICLES);
    if (mesh) {
        w.createPolygonsForGrid(t.grid());
    }
    return t;
}

inline Vostrel::Vector2 centre(TerrainArt::ArtWorld const& t, int x, int y) {
    return t.world->mGrid->getCellPos(Tumbel::GridCell(x, y));
}

inline Tumbel::FluidParticle* add(TerrainArt::ArtWorld const& t, TumbelConstants::FluidType kind,
                                  Vostrel::Vector2 const& at) {
    return t.world->mFluidSim->addParticle(kind, TumbelConstants::FluidDescriptions[kind].particleMass, at, 0.0f);
}

inline int live(TerrainArt::ArtWorld const& t, int kind) {
    return t.world->mFluidSim->getParticlesForFluid(kind)->getNumLiveParticles();
}

inline int count(TerrainArt::ArtWorld const& t, int material) {
    int n = 0;
    for (int i = 0; i < t.grid()->count; ++i) {
        n += t.grid()->cells[i].material == material ? 1 : 0;
    }
    return n;
}

inline bool finite(Vostrel::Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace FluidTerrain
