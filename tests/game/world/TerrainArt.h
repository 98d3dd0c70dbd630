// Small material grids drawn as text for the terrain tests: one line per row, one
// character per cell (. empty, # dirt, R rock, I ice, A algae, C coal, O object solid).
// The world records its buffer work instead of reaching GL.
#pragma once

#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TerrainArt {

inline int materialFor(char c) {
    switch (c) {
    case '#': return 1;
    case 'R': return 2;
    case 'I': return 3;
    case 'A': return 4;
    case 'C': return 5;
    case 'O': return 6;
    default: return 0;
    }
}

inline std::vector<std::string> rowsOf(std::string const& art) {
    std::vector<std::string> rows;
    std::istringstream in(art);
    std::string line;
    while (std::getline(in, line)) {
        rows.push_back(line);
    }
    return rows;
}

// Every cell as loading leaves it: material, collision flag 1, status 3 for solids.
inline void paint(Tumbel::World& world, std::vector<std::string> const& rows) {
    Tumbel::IndexGrid<Tumbel::World::MaterialInfo>& grid = *world.mMaterialGrid;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            char const c = y < static_cast<int>(rows.size()) && x < static_cast<int>(rows[y].size()) ? rows[y][x] : '.';
            Tumbel::World::MaterialInfo& info = grid.cells[y * grid.width + x];
            info = Tumbel::World::MaterialInfo();
            info.material = static_cast<uint8_t>(materialFor(c));
            info.collisionFlag = 1;
            info.cellIndex = y * grid.width + x;
            info.collisionStatus = info.material != 0 ? Tumbel::World::COLLISION_FILLED : Tumbel::World::COLLISION_OPEN;
        }
    }
}

struct ArtWorld {
    std::unique_ptr<Tumbel::World> world;
    Tumbel::RecordingTerrainBuffers* buffers = nullptr;

    Tumbel::IndexGrid<Tumbel::World::MaterialInfo>* grid() const { return world->mMaterialGrid; }
    Tumbel::World::MaterialInfo& at(int x, int y) const { return grid()->cells[y * grid()->width + x]; }
    int material(int x, int y) const { return at(x, y).material; }
    // The grid as art again.
    std::string art() const {
        static char const kChars[] = ".#RIACO";
        std::string out;
        for (int y = 0; y < grid()->height; ++y) {
            for (int x = 0; x < grid()->width; ++x) {
                int const m = material(x, y);
                out += m >= 0 && m <= 6 ? kChars[m] : '?';
            }
            out += '\n';
        }
        return out;
    }
};

// A world of 0.8-unit cells whose grid is the art (at least columns x rows cells), with
// its edge values filled and, when asked, its block buffers made (through the recorder,
// or through GL when gl is set).
inline ArtWorld make(std::string const& art, int columns = 0, int rows = 0, bool buffers = true,
                     bool gl = false) {
    Tumbel::ScopedTerrainBuffersFactory factory([gl] {
        return gl ? std::unique_ptr<Tumbel::TerrainBuffers>()
                  : std::unique_ptr<Tumbel::TerrainBuffers>(new Tumbel::RecordingTerrainBuffers());
    });
    ArtWorld t;
    std::vector<std::string> const lines = rowsOf(art);
    int width = columns;
    for (std::string const& l : lines) {
        width = std::max(width, static_cast<int>(l.size()));
    }
    int const height = std::max(rows, static_cast<int>(lines.size()));
    t.world.reset(new Tumbel::World(0.8f, 80));
    t.buffers =
        gl ? nullptr : static_cast<Tumbel::RecordingTerrainBuffers*>(t.world->mTerrain.mTerrainBuffers.get());
    t.world->_createGrids(width, height);
    paint(*t.world, lines);
    t.world->mTerrain._fillCollisionEdgeTypes(t.grid(), Tumbel::GridCell(0, 0),
                                              Tumbel::GridCell(width - 1, height - 1), width, height);
    if (buffers) {
        t.world->_initializeMaterialVBOs();
    }
    return t;
}

} // namespace TerrainArt
