// The terrain's life: its lookup tables and vertex scratch at construction, and the grids
// of each level.
#include "game/world/Terrain.h"

#include "game/world/World.h"

#include <algorithm>
#include <limits>

namespace Tumbel {

// mGrid is a reference to the world's own pointer, so a geometry the world sets later is seen here
// without a copy to update. The terrain's own grids stay null until _createGrids.
Terrain::Terrain(World& world) : mWorld(world), mGrid(world.mGrid) {
    // The lookup tables and the vertex scratch.
    mTerrainBuffers = TerrainBuffers::makeDefault();
    _initLookupTables();
    mFillVerts.resize(static_cast<size_t>(TumbelConstants::MATERIAL_FILL_MAX_VERTS));
    mEdgeVerts.resize(static_cast<size_t>(TumbelConstants::MATERIAL_EDGE_MAX_VERTS));
}

Terrain::~Terrain() {
    _deleteGrids();
    _deleteTerrainGrids();
    _deleteBlockGrids();
}

// Each pointer is nulled after its delete, so this can run before any grid exists and again in the
// destructor.
void Terrain::_deleteGrids() {
    delete mMaterialGrid;
    mMaterialGrid = nullptr;
    delete mCollisionStatusGrid;
    mCollisionStatusGrid = nullptr;
    delete mVisitedCells;
    mVisitedCells = nullptr;
    delete mCloudGrid;
    mCloudGrid = nullptr;
}

void Terrain::_deleteBlockGrids() {
    delete mBlockDirty;
    mBlockDirty = nullptr;
    delete mBlockGrid;
    mBlockGrid = nullptr;
}

int Terrain::_nextVisitStamp() {
    // Restarting the count could make old marks match new stamps, so the grid is zeroed first; the
    // increment then returns 1, never 0.
    if (mVisitStamp == std::numeric_limits<int>::max()) {
        if (mVisitedCells) {
            mVisitedCells->setGridMemoryToZero();
        }
        mVisitStamp = 0;
    }
    return ++mVisitStamp;
}

// The world's mGrid must be set beforehand: the block geometry below is taken from it.
void Terrain::_createGrids(int columns, int rows) {
    _deleteGrids();
    _deleteBlockGrids();
    mMaterialGrid = new IndexGrid<MaterialInfo>(columns, rows);
    mCloudGrid = new IndexGrid<MaterialInfo>(columns, rows);
    mCollisionStatusGrid = new IndexGrid<CollisionStatus>(columns, rows);
    mCollisionStatusGrid->setValueForEntireGrid(COLLISION_FILLED);
    mVisitedCells = new IndexGrid<int>(columns, rows);
    mVisitedCells->setGridMemoryToZero();

    int const shift = TumbelConstants::VIS_BLOCK_SHIFT_SIZE;
    int const blockCells = 1 << shift;
    // One block beyond the whole ones covers a remainder: with a shift of 3, 20 columns would give
    // 2 + 1 = 3 blocks, and 16 columns also 3.
    int const blockColumns = (columns >> shift) + 1;
    int const blockRows = (rows >> shift) + 1;
    Vostrel::Vector2 const topLeft = mGrid->origin;
    mBlockGrid =
        new Grid(topLeft, mGrid->absCellSize.x * static_cast<float>(blockColumns * blockCells),
                 -mGrid->absCellSize.y * static_cast<float>(blockRows * blockCells), blockColumns, blockRows);
    mBlockDirty = new IndexGrid<int>(blockColumns, blockRows);
    _createTerrainGrids(blockColumns, blockRows);
}

} // namespace Tumbel
