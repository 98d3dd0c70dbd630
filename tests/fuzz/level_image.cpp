// Feeds arbitrary pixels to the level image reader with sizes taken from the input, then
// fills a world's grids from the map and seeds its fluids.
//
// Input: width, height, row stride and the widest map (16 bits each, little-endian), then
// RGBA pixels; the pixel vector is whatever follows, so sizes and data may disagree.
#include "game/simulation/FluidSimulation.h"
#include "game/world/LevelFile.h"
#include "game/world/World.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

int read16(uint8_t const* p) { return int(p[0]) | (int(p[1]) << 8); }

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using namespace Tumbel;
    if (size < 8) {
        return 0;
    }
    int const width = read16(data), height = read16(data + 2), stride = read16(data + 4);
    int const maxColumns = read16(data + 6);
    std::vector<Vostrel::Color> pixels((size - 8) / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint8_t const* p = data + 8 + i * 4;
        pixels[i] = Vostrel::Color(p[0], p[1], p[2], p[3]);
    }
    LevelFile::ImageMap map;
    std::string reason;
    if (!LevelFile::readImageMap(pixels.data(), pixels.size(), width, height, stride, maxColumns, map, reason)) {
        check(!reason.empty() && map.cells.empty());
        return 0;
    }
    check(map.columns >= 1 && map.columns <= maxColumns && map.rows == height && map.rows <= LevelFile::kMaxRows);
    check(map.cells.size() == size_t(map.columns) * size_t(map.rows));
    if (map.cells.size() > 40000) {
        return 0; // the reader is covered; keep the world part quick
    }
    World world(0.8f, 80);
    world._createGrids(map.columns, map.rows);
    world.mFluidSim = new FluidSimulation(64, world.mFluidBounds, world.mWorldBounds, &world);
    world._readLevelMap(map);
    for (auto const& dot : world.mAlgaeDots) {
        check(map.at(dot.first.x, dot.first.y) == TumbelConstants::MATERIAL_ALGAE);
    }
    for (auto const& cell : world.mFrozenWater) {
        check(LevelFile::onSeedLattice(cell.first.x, cell.first.y));
    }
    return 0;
}
