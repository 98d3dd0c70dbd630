// Bytes become a small material grid (two bytes of size, then one byte per cell), which
// goes through the terrain's clean-up, collision strips and the meshing of every block,
// then a dig and the remesh of the blocks it flagged. No GL: the buffers are recorded.
#include "game/world/TerrainBuffers.h"
#include "game/world/World.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Mostly the meshed materials, sometimes the others (fluid sources included).
uint8_t materialFor(uint8_t byte) {
    static uint8_t const kMaterials[16] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6, 9};
    return kMaterials[byte & 15];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using namespace Tumbel;
    if (size < 2) {
        return 0;
    }
    int const columns = 1 + data[0] % 72;
    int const rows = 1 + data[1] % 48;
    data += 2;
    size -= 2;

    ScopedTerrainBuffersFactory factory([] { return std::unique_ptr<TerrainBuffers>(new RecordingTerrainBuffers()); });
    World world(0.8f, 80);
    world._createGrids(columns, rows);
    IndexGrid<World::MaterialInfo>& grid = *world.mMaterialGrid;
    for (int i = 0; i < grid.count; ++i) {
        World::MaterialInfo& info = grid.cells[i];
        info.material = static_cast<size_t>(i) < size ? materialFor(data[i]) : 0;
        info.collisionFlag = 1;
        info.cellIndex = i;
        info.collisionStatus = info.material != 0 ? World::COLLISION_FILLED : World::COLLISION_OPEN;
    }
    world._initializeMaterialVBOs();
    world.rebuildPolygonsForGrid();

    // A dig where the last byte points, then the post-update remesh of what it flagged.
    int const at = size > 0 ? data[size - 1] : 0;
    int const cx = at % columns;
    int const cy = (at / 3) % rows;
    world.mBlockDirty->setGridMemoryToZero();
    for (int y = cy - 3; y <= cy + 3; ++y) {
        for (int x = cx - 3; x <= cx + 3; ++x) {
            world._clearCell(&grid, GridCell(x, y));
        }
    }
    world.createPolygonsForGrid(&grid);
    return 0;
}
