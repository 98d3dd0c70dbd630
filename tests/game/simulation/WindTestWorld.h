// A stand-in for the level world as the wind sees it: a small material map of unit cells
// (row 0 at the top, '#' dirt, anything else empty) and counts of the grid and object
// passes the wind asks for.
#pragma once

#include "game/simulation/FluidParticle.h"
#include "game/simulation/Grid.h"
#include "game/simulation/SimulationWorld.h"

#include <string>
#include <vector>

namespace TestSupport {

class WindTestWorld : public Tumbel::SimulationWorld {
public:
    // The map's top-left corner sits at (left, top); every cell is 1 x 1.
    explicit WindTestWorld(std::vector<std::string> rows = {"."}, float left = -50.0f, float top = 50.0f)
        : mRows(std::move(rows)),
          mGrid(Vostrel::Vector2(left, top), static_cast<float>(mRows[0].size()), -static_cast<float>(mRows.size()),
                static_cast<int>(mRows[0].size()), static_cast<int>(mRows.size())) {}

    void forgetParticle(Tumbel::FluidParticle*) override {}
    Tumbel::Grid const* getGrid() const override { return &mGrid; }
    TumbelConstants::MaterialType getMaterialForPosition(Vostrel::Vector2 const& position) const override {
        Tumbel::GridCell const c = mGrid.getCellForPos(position);
        return mRows[size_t(c.y)][size_t(c.x)] == '#' ? TumbelConstants::MATERIAL_DIRT
                                                        : TumbelConstants::MATERIAL_EMPTY;
    }
    bool isParticleNeighboring(Tumbel::FluidParticle const&, Tumbel::FluidParticle const&, float) const override {
        return false;
    }
    bool getElapsedLevelTime(float&) const override { return false; }
    void resolveWindParticleVsGrid(Tumbel::WindParticle&, bool, bool) override { ++gridPasses; }
    void resolveWindParticleVsObjects(Tumbel::WindSimulation&, Tumbel::WindParticle&) override { ++objectPasses; }

    int gridPasses = 0;
    int objectPasses = 0;

private:
    std::vector<std::string> mRows;
    Tumbel::Grid mGrid;
};

} // namespace TestSupport
