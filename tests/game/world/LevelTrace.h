// A text picture of a running level for authors tuning a level's layout and solution:
// one character per cell (material, fluid particles, star seeds), written to stdout.
// The solve test prints it when TUMBEL_LEVEL_TRACE names a level.
#pragma once

#include "game/objects/StarSeed.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"

#include <cstdio>
#include <string>
#include <vector>

namespace WorldFrameSupport {

// Cells: '.' empty, '#' dirt, 'R' rock, 'I' ice, 'A' algae, 'C' coal, 'O' object solid;
// fluid over them: 'o' water, '~' any other fluid; star seeds '*' (their absorbed count
// and state follow the picture).
inline void printLevelTrace(Tumbel::World& world, char const* title) {
    int const w = world.mMaterialGrid->width;
    int const h = world.mMaterialGrid->height;
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    char const materials[] = ".#RIACO";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int const m = world.mMaterialGrid->cells[y * w + x].material;
            rows[size_t(y)][size_t(x)] = m < 7 ? materials[m] : '?';
        }
    }
    auto mark = [&](Vostrel::Vector2 const& p, char c) {
        Tumbel::GridCell const cell = world.mGrid->getCellForPos(p);
        if (cell.x >= 0 && cell.y >= 0 && cell.x < w && cell.y < h) {
            rows[size_t(cell.y)][size_t(cell.x)] = c;
        }
    };
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        Tumbel::FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(kind);
        if (!set) {
            continue;
        }
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            Tumbel::FluidParticle* p = set->getParticle(i);
            if (p->mAlive && !p->mMarkedForDeletion) {
                mark(p->mPosition, kind == TumbelConstants::FLUID_WATER ? 'o' : '~');
            }
        }
    }
    for (Tumbel::StarSeed* star : world.mStars) {
        mark(star->getWorldPosition2D(), '*');
    }
    std::printf("---- %s at %.2f s\n", title, static_cast<double>(world.mLevelClock));
    for (int y = 0; y < h; ++y) {
        std::printf("%3d %s\n", y, rows[size_t(y)].c_str());
    }
    for (Tumbel::StarSeed* star : world.mStars) {
        Tumbel::GridCell const cell = world.mGrid->getCellForPos(star->getWorldPosition2D());
        std::printf("star at %d,%d: absorbed %d of %d, state %d\n", cell.x, cell.y, star->mAbsorbedCount,
                    star->mHatchNumber, star->mSeedState);
    }
}

} // namespace WorldFrameSupport
