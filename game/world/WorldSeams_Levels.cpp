// Stand-ins for the terrain operations the level loader calls, until the terrain code
// (strip meshing, edge-strip ring, block buffers, cell clearing) is in place. Delete this
// file when it lands; each function here is defined there.
#include "game/world/World.h"

namespace Tumbel {

void World::rebuildPolygonsForGrid() {}

void World::_allocateEdgeStripRing() {}

void World::_buildTerrainBuffers() {}

void World::_setRockOutlineTexture(Vostrel::SharedPtr<Vostrel::Texture> const&) {}

// The cell becomes open; dots and pool entries of its material go.
void World::_clearCell(IndexGrid<MaterialInfo>* grid, GridCell const& cell) {
    if (!grid || cell.x < 0 || cell.y < 0 || cell.x >= grid->width || cell.y >= grid->height) {
        return;
    }
    MaterialInfo& info = grid->cells[cell.y * grid->width + cell.x];
    switch (info.material) {
    case TumbelConstants::MATERIAL_ALGAE:
        mAlgaeDots.erase(cell);
        break;
    case TumbelConstants::MATERIAL_COAL:
        mCoalDots.erase(cell);
        break;
    case TumbelConstants::MATERIAL_ICE:
        mFrozenWater.erase(cell);
        break;
    case TumbelConstants::MATERIAL_DIRT:
        mDirtPoolCells.erase(cell);
        break;
    default:
        break;
    }
    info.material = TumbelConstants::MATERIAL_EMPTY;
    info.collisionStatus = COLLISION_OPEN;
    info.smoothingEdge = 0;
    info.outlineEdge = 0;
    info.collisionEdge = 0;
}

} // namespace Tumbel
