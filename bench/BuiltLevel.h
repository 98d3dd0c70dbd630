// A world for the terrain and physics benchmarks whose material grid is painted from a
// function of the cell, as loading leaves it (no GL: buffer uploads are recorded). The content
// folder is mounted first, so the world finds the curves it loads as the game's does (and no
// "not found" log line lands in the benchmark's output).
#pragma once

#include "BenchContent.h"
#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"

#include <memory>

namespace BuiltLevel {

// columns x rows cells of 0.8 units; materialAt(x, y) gives each cell's material. The
// block buffers are made; meshing is left to the caller.
template <class MaterialAt>
std::unique_ptr<Tumbel::World> make(int columns, int rows, MaterialAt materialAt) {
    BenchContent::mountContent();
    Tumbel::ScopedTerrainBuffersFactory factory(
        [] { return std::unique_ptr<Tumbel::TerrainBuffers>(new Tumbel::RecordingTerrainBuffers()); });
    std::unique_ptr<Tumbel::World> world(new Tumbel::World(0.8f, 80));
    world->_createGrids(columns, rows);
    Tumbel::IndexGrid<Tumbel::World::MaterialInfo>& grid = *world->mMaterialGrid;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            Tumbel::World::MaterialInfo& info = grid.cells[y * columns + x];
            info.material = static_cast<uint8_t>(materialAt(x, y));
            info.collisionFlag = 1;
            info.cellIndex = y * columns + x;
            info.collisionStatus =
                info.material != 0 ? Tumbel::World::COLLISION_FILLED : Tumbel::World::COLLISION_OPEN;
        }
    }
    world->_initializeMaterialVBOs();
    return world;
}

} // namespace BuiltLevel
