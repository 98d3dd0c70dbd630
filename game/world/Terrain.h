// The level's terrain: the material grid and the grids derived from it (cloud grid,
// collision status, visited cells, meshing blocks and their redraw flags), the strip walk
// that outlines each material, the collision edges the fluid collides with, the per-block
// vertex buffers, the dig and the cell clean-up. The world owns one terrain and reads and
// writes it by name; the terrain reads the world's geometry (World::mGrid), its textures
// and its effect hooks through mWorld.
//
// Members are public: the world, the level objects, the tests and the tools reach them.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/PositionTwoTextureColorVert.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/Grid.h"
#include "game/simulation/IndexGrid.h"
#include "game/world/TerrainBuffers.h"
#include "game/world/TerrainMaterialWindow.h"
#include "game/world/TerrainPredicates.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Tumbel {

class InteractiveObject;
class World;
struct TerrainBlockRange;
struct TerrainCleanupRows;

class Terrain {
public:
    // One cell of a material grid. The default record is all zero.
    struct MaterialInfo {
        Vostrel::Vector2 edgeStart;  // the cell centre at load; the collision segment's first point
        Vostrel::Vector2 edgeEnd;    // the segment's second point
        uint8_t collisionFlag = 0;   // not 0: the collision clean-up looks at the cell
        int cellIndex = 0;           // own row-major index at load; a nearby boundary cell later (-1: none)
        uint8_t edgeFlags = 0;       // the material of the strip that placed the segment
        uint8_t material = 0;        // TumbelConstants::MaterialType
        uint8_t cloudSolid = 0;      // cloud grid: blocks clouds; material grid: the algae counter
        uint8_t collisionStatus = 0; // a CollisionStatus
        uint8_t smoothingEdge = 0;
        uint8_t outlineEdge = 0;
        uint8_t collisionEdge = 0;
    };

    // Stored in four bytes per cell in mCollisionStatusGrid.
    enum CollisionStatus : int32_t {
        COLLISION_OPEN = 1,
        COLLISION_EDGE = 2, // the cell holds a collision segment
        COLLISION_FILLED = 3,
    };

    // Side bits of an edge value, and the directions of a strip walk.
    enum Direction : int { DIRECTION_UP = 1, DIRECTION_RIGHT = 2, DIRECTION_DOWN = 4, DIRECTION_LEFT = 8 };
    typedef int TurnDirection;     // 0 or 1 (_turn)
    typedef int MovementDirection; // 0 forward, 1 backward
    // Which of a cell's three edge values a strip walk follows.
    enum EdgeTypeFlag : int { EDGE_TYPE_SMOOTHING = 0, EDGE_TYPE_OUTLINE = 1, EDGE_TYPE_COLLISION = 2 };

    // One row of the walk table, by edge value.
    struct EdgeWalkInfo {
        Direction nextDirection[2] = {DIRECTION_UP, DIRECTION_UP};
        TurnDirection turn[2] = {0, 0};
        Vostrel::Vector2 cornerOffset[2];
        int runEdgeType[2] = {0, 0};
        int straightEdgeType[2] = {1, 1};
    };

    // One cell of a walked strip.
    struct EdgeStripCell {
        GridCell cell;
        GridCell pointCell; // owns the outline point; the open neighbour at a long smoothing corner
        int edgeType = 0;
        int cornerType = 2; // 2 plain, 1 smoothing corner, 0 sharp corner
        bool hasFirstPoint = false;
        bool hasSecondPoint = false;
        Vostrel::Vector2 firstPoint;
        Vostrel::Vector2 secondPoint;

        EdgeStripCell() {}
        EdgeStripCell(GridCell const& c, int type) : cell(c), pointCell(c), edgeType(type) {}
    };

    // One vertex buffer of a block and material. capacity is the room of the buffer in
    // vertices; numVerts what was last uploaded (the count to draw).
    struct VBOData {
        Vostrel::VertexArraysObject vao;
        unsigned buffer = 0;
        int numVerts = 0;
        int capacity = 0;
    };

    struct RaycastResults {
        InteractiveObject* object = nullptr;
        int material = 0;
        GridCell cell;
        Vostrel::Vector2 point;
        Vostrel::Vector2 perpendicular;
        float distance = 0.0f;
    };

    // The decoration of an algae cell and of a coal cell.
    struct AlgaeDot {
        Vostrel::Vector2 position;
        int textureIndex = 0;
        float baseAngle = 0.0f;
        float angle = 0.0f;
        Vostrel::Vector2 fullSize;
        Vostrel::Vector2 size;
        float timer = 0.0f;
        float rockingSpeed = 0.0f;
    };
    struct CoalDot {
        Vostrel::Vector2 position;
        int textureIndex = 0;
        float angle = 0.0f;
        Vostrel::Vector2 size;
        Vostrel::Color color;
        float glowTimer = 0.0f;
        bool glowingUp = true;
        bool glow = false;
    };

    explicit Terrain(World& world);
    ~Terrain();
    Terrain(Terrain const&) = delete;
    Terrain& operator=(Terrain const&) = delete;

    // The grids of a map of columns x rows cells under the world's mGrid: the material,
    // cloud, collision-status and visited grids, and the meshing-block grid with its
    // redraw flags and vertex buffers. Grids of an earlier call are replaced.
    void _createGrids(int columns, int rows);
    // The cell grids (not the blocks).
    void _deleteGrids();
    // The block grid and its redraw flags.
    void _deleteBlockGrids();

    // The dig: clears the diggable cells within radius of the segment from-to (with the
    // dig's particles, sound and collectible check when effects is set); returns the
    // materials it dug. The three-argument form digs with the finger's radius.
    std::vector<TumbelConstants::MaterialType> _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid,
                                                                       Vostrel::Vector2 const& from,
                                                                       Vostrel::Vector2 const& to);
    std::vector<TumbelConstants::MaterialType>
    _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vostrel::Vector2 const& from,
                            Vostrel::Vector2 const& to, float radius, std::vector<int> diggable, bool unused,
                            bool effects);
    void _addAlgaeDot(GridCell const& cell);
    void _addCoalDot(GridCell const& cell);

    // Tables.
    void _initLookupTables();
    template <class F>
    int _getGridEdgeValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell, int width,
                          int height) const;
    void _fillCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, GridCell minCell, GridCell maxCell, int width,
                                 int height);
    int _getGridContourValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell) const;
    // A quarter turn: t 1 clockwise, 0 anticlockwise. The walk turns and steps at every
    // cell: these two are defined here to be inlined there.
    static Direction _turn(Direction d, TurnDirection t) {
        if (t == 1) {
            switch (d) {
            case DIRECTION_UP:
                return DIRECTION_RIGHT;
            case DIRECTION_RIGHT:
                return DIRECTION_DOWN;
            case DIRECTION_DOWN:
                return DIRECTION_LEFT;
            default:
                return DIRECTION_UP;
            }
        }
        switch (d) {
        case DIRECTION_UP:
            return DIRECTION_LEFT;
        case DIRECTION_RIGHT:
            return DIRECTION_UP;
        case DIRECTION_DOWN:
            return DIRECTION_RIGHT;
        default:
            return DIRECTION_DOWN;
        }
    }
    // The neighbour of c in direction d (a value other than up, right or down steps left).
    static GridCell _move(GridCell const& c, int d) {
        switch (d) {
        case DIRECTION_UP:
            return GridCell(c.x, c.y - 1);
        case DIRECTION_RIGHT:
            return GridCell(c.x + 1, c.y);
        case DIRECTION_DOWN:
            return GridCell(c.x, c.y + 1);
        default:
            return GridCell(c.x - 1, c.y);
        }
    }
    static void _expandCells(GridCell& min, GridCell& max, GridCell const& c);
    static int _getEdgeTypeStraightAfterMe(int edgeValue, MovementDirection p);
    // Every pass over a strip reads its cells through this: defined here to be inlined there.
    EdgeStripCell* _getEdgeStripCell(unsigned base, unsigned i) {
        unsigned const capacity = static_cast<unsigned>(mEdgeStripCapacity);
        if (capacity == 0) {
            return nullptr;
        }
        unsigned slot = base + i;
        if (slot >= capacity) {
            slot -= capacity;
        }
        // The walk never holds more cells than the ring; this only keeps a bad index in it.
        if (slot >= capacity) {
            slot %= capacity;
        }
        return &mEdgeStripCells[slot];
    }
    // The outline point of a strip cell on the side of movement direction d: every strip
    // point comes from here, so it is inlined into the passes.
    Vostrel::Vector2 _getEdgeStripCellPosition(EdgeStripCell const* s, Vostrel::Vector2 const& halfCell,
                                               MovementDirection d) const {
        Vostrel::Vector2 const centre = mGrid ? mGrid->getCellPos(s->cell) : Vostrel::Vector2();
        Vostrel::Vector2 const& offset = mEdgeWalkInfo[s->edgeType & 15].cornerOffset[d == 0 ? 0 : 1];
        return centre + Vostrel::Vector2(halfCell.x * offset.x, halfCell.y * offset.y);
    }

    // Meshing.
    void _flagCellForRedraw(GridCell const& c);
    // The blocks a remesh rebuilds, row by row: every block of columns x rows, or only
    // those whose entry in flags is set.
    struct RemeshBlocks {
        int columns = 0;
        int rows = 0;
        IndexGrid<int> const* flags = nullptr;
    };
    // One remesh of the blocks, pass by pass over all of them: reset their collision status,
    // find the collision edges, lay the collision segments, then mesh each material and
    // find each open cell's nearest edge cell.
    void remesh(IndexGrid<MaterialInfo>* grid, RemeshBlocks const& blocks,
                TumbelConstants::MaterialType const* materials, int materialCount);
    // Remeshes the blocks flagged for redraw, all three materials.
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid);
    // Remeshes every block with the materials given.
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid,
                               std::vector<TumbelConstants::MaterialType> const& materials);
    // Every block of the material grid, all three materials.
    void rebuildPolygonsForGrid();
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid,
                               std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                               std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int bx, int by,
                               TumbelConstants::MaterialType m);
    void _createPolyWithGridCells(TumbelConstants::MaterialType m,
                                  Vostrel::SharedPtr<Vostrel::Texture> texture,
                                  std::vector<Vostrel::PositionTwoTextureColorVert>& verts, GridCell topLeft,
                                  GridCell bottomRight);
    Vostrel::Vector2 _uvForPos(Vostrel::SharedPtr<Vostrel::Texture> const& texture, float x, float y,
                               Vostrel::Vector2 const& ref) const;
    Vostrel::Vector2 _shadowUVForPos(Vostrel::Vector2 const& texelOffset, float angle, float x, float y,
                                     Vostrel::Vector2 const& ref) const;
    // The two coordinate mappings above for one texture, or one offset and angle, with what
    // does not depend on the point worked out once: a mesh maps many points with the same.
    struct UVMap {
        Vostrel::Vector2 position, size, ref;
        float scaleX = 1.0f, scaleY = 1.0f;
        Vostrel::Vector2 operator()(float x, float y) const {
            return Vostrel::Vector2(position.x + (x - ref.x) * scaleX * size.x,
                                    position.y + (y - ref.y) * scaleY * size.y);
        }
    };
    struct ShadowUVMap {
        Vostrel::Vector2 ref, size, offset;
        float c = 1.0f, s = 0.0f, width = 1.0f, height = -1.0f;
        Vostrel::Vector2 operator()(float x, float y) const {
            Vostrel::Vector2 const p(x * c - y * s, x * s + y * c);
            return Vostrel::Vector2(((p.x - ref.x) / width) * size.x + offset.x,
                                    (1.0f - (p.y - ref.y) / height) * size.y + offset.y);
        }
    };
    UVMap _uvMap(Vostrel::SharedPtr<Vostrel::Texture> const& texture, Vostrel::Vector2 const& ref) const;
    ShadowUVMap _shadowUVMap(Vostrel::Vector2 const& texelOffset, float angle,
                             Vostrel::Vector2 const& ref) const;
    // Appends the triangle a, b, c (five vertices: the first and last corner twice).
    void _putSmoothingTriangle(UVMap const& uv, ShadowUVMap const& shadow,
                               std::vector<Vostrel::PositionTwoTextureColorVert>& verts,
                               Vostrel::Vector2 const& a, Vostrel::Vector2 const& b,
                               Vostrel::Vector2 const& c, Vostrel::Color const& colour, bool shadowFirst);
    // Appends the quad over the cells topLeft to bottomRight (six vertices).
    void _putQuad(TumbelConstants::MaterialType m, UVMap const& uv, ShadowUVMap const& shadow,
                  std::vector<Vostrel::PositionTwoTextureColorVert>& verts, GridCell topLeft,
                  GridCell bottomRight);
    template <class F>
    void _processSmoothingStrips(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max, int material, F f,
                                 EdgeTypeFlag edgeType,
                                 std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                 std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int flags,
                                 int span);
    template <class F>
    void _walkStrip(IndexGrid<MaterialInfo>* grid, GridCell start, GridCell min, GridCell max, int material,
                    F f, EdgeTypeFlag edgeType, std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                    std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int flags, int span);
    void _reserveStripStorage(GridCell const& min, GridCell const& max);
    template <class F>
    void _recordStripCells(IndexGrid<MaterialInfo>* grid, GridCell start, GridCell min, GridCell max,
                           int material, F f, EdgeTypeFlag edgeType, int flags, int columns, int rows);
    void _addSmoothingTriangle(Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                               std::vector<Vostrel::PositionTwoTextureColorVert>& verts,
                               Vostrel::Vector2 const& ref, Vostrel::Vector2 const& a,
                               Vostrel::Vector2 const& b, Vostrel::Vector2 const& c, unsigned colour,
                               Vostrel::Vector2 const& texelOffset, TumbelConstants::MaterialType m);
    // The outline ribbon along mOutlinePoints[0, mNumOutlinePoints): a miter joint at each
    // point, its offset limited at sharp bends.
    void _addOutlineRibbon(std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int material,
                           Vostrel::Vector2 const& ref);
    void _initializeMaterialVBOs();
    void _cleanupVboVao();

    // Collision edges and clean-up.
    void _resetColStatusForVisBlock(IndexGrid<MaterialInfo>* grid, GridCell block);
    void calculateCollisionForGrid(IndexGrid<MaterialInfo>* grid,
                                   std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                   std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts,
                                   GridCell block);
    void _calculateCollisionGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void _processCollisionHole(IndexGrid<MaterialInfo>* grid, GridCell& cell, GridCell const& min,
                               GridCell const& max, int width, int height);
    void _processCollisionFilledCell(IndexGrid<MaterialInfo>* grid, GridCell& cell, MaterialInfo& info,
                                     GridCell const& min, GridCell const& max, int width, int height);
    void createCollisionForGrid(IndexGrid<MaterialInfo>* grid,
                                std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, GridCell block);
    void _considerOutlineForCollision(IndexGrid<MaterialInfo>* grid, GridCell cell,
                                      Vostrel::Vector2 const& p0, Vostrel::Vector2 const& p1,
                                      Vostrel::Vector2 const& perpendicular, unsigned char material);
    void _calculateClosestEdgeCellsForVisBlock(IndexGrid<MaterialInfo>* grid, GridCell block);
    GridCell _getClosestGridCell(IndexGrid<MaterialInfo> const* grid, GridCell const& cell, int maxRadius,
                                 int material) const;
    GridCell _getClosestGridCellFromColStatus(IndexGrid<MaterialInfo> const* grid, GridCell const& cell,
                                              int maxRadius, CollisionStatus status) const;
    void updateCloudGrid();
    void resetCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void _resetCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void clearCloudGridWhereCloudParticlesExist();
    void calculateCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid,
                                        std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                        std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts,
                                        GridCell min, GridCell max);
    void _calculateCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void _fillCloudCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, GridCell const& min, GridCell const& max,
                                      int width, int height);
    void createCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid,
                                     std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                     std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts,
                                     GridCell min, GridCell max);
    template <class F>
    void _processSmoothingStripsForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max,
                                             int material, F f, EdgeTypeFlag edgeType,
                                             std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                             std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts,
                                             int flags, int span);
    // The terrain half of the ray query; the last parameter is not read.
    bool raycast(IndexGrid<MaterialInfo>* grid, Vostrel::Vector2 const& from, Vostrel::Vector2 const& to,
                 float minDistance, Vostrel::SharedPtr<Vostrel::Callback> objectFilter,
                 std::vector<TumbelConstants::MaterialType>& passMaterials, RaycastResults& results, bool);

    // Cell operations the clean-up uses.
    void _clearCell(IndexGrid<MaterialInfo>* grid, GridCell const& cell);
    bool _expandTunnel(IndexGrid<MaterialInfo>* grid, GridCell& cell, Direction const& direction, int width,
                       int height);

    // Grid creation and destruction of the terrain scratch: the strip ring and the
    // per-block buffer maps.
    void _createTerrainGrids(int blockColumns, int blockRows);
    void _deleteTerrainGrids();

    World& mWorld;
    Grid*& mGrid; // the world's geometry (World::mGrid)
    Grid* mBlockGrid = nullptr;
    IndexGrid<int>* mBlockDirty = nullptr;
    IndexGrid<MaterialInfo>* mMaterialGrid = nullptr;
    IndexGrid<MaterialInfo>* mCloudGrid = nullptr;
    IndexGrid<CollisionStatus>* mCollisionStatusGrid = nullptr;
    // A strip walk marks the cells it visits with mVisitStamp (never 0: a zeroed grid has no
    // visits); each scan takes a new stamp, so one scan's marks are no visits to the next.
    IndexGrid<int>* mVisitedCells = nullptr;
    int mVisitStamp = 1;
    int _nextVisitStamp();
    int mEdgeStripCapacity = 0;
    std::set<int> mClearedContours;
    std::vector<int> mContourBits;
    std::vector<EdgeStripCell> mEdgeStripCells; // the strip ring, mEdgeStripCapacity cells
    std::vector<Vostrel::Vector2> mOutlinePoints;
    int mNumOutlinePoints = 0;
    // The last walked strip: its cells are _getEdgeStripCell(mEdgeStripBase, i), i < mEdgeStripCount.
    unsigned mEdgeStripBase = 0;
    int mEdgeStripCount = 0;
    bool mEdgeStripClosed = false;
    EdgeWalkInfo mEdgeWalkInfo[16];
    int mSmoothingSpan[7] = {};
    float mOutlineWidth[4] = {};
    Vostrel::SharedPtr<Vostrel::Texture> mOutlineTextures[4];
    Vostrel::Vector2 mShadowOffset[4];
    float mShadowAngle[4] = {};
    Vostrel::Color mMaterialColor[4];
    std::vector<Vostrel::PositionTwoTextureColorVert> mFillVerts;
    std::vector<Vostrel::PositionTwoTextureColorVert> mEdgeVerts;
    IndexGrid<std::map<int, VBOData>>* mFillVBOs = nullptr;
    IndexGrid<std::map<int, VBOData>>* mEdgeVBOs = nullptr;
    std::map<GridCell, AlgaeDot> mAlgaeDots;
    std::map<GridCell, CoalDot> mCoalDots;
    std::unique_ptr<TerrainBuffers> mTerrainBuffers;
    bool mBufferGrowthLogged = false;
    // Scratch of the edge fill and of the meshing of a block: the materials of the cells
    // read, a byte each.
    TerrainMaterialWindow mMaterialWindow;
    // Set while a remesh meshes one block's materials in turn: the window loaded for the
    // block's first material serves the others.
    bool mMeshWindowKept = false;
    // The strip starts found as the mesh window was loaded; the scans read them while
    // mStripStartsActive is set (while createPolygonsForGrid meshes a block).
    TerrainStripStarts mStripStarts;
    bool mStripStartsActive = false;
    // While a remesh of mFillStartsGrid runs: the strip starts of the range the last edge
    // fill wrote (a word per column from the range's first cell), found as it wrote it, and
    // the count of cells cleared by then. While no cell has been cleared since, they and
    // the clean-up window still stand as the records do: the block's mesh window takes
    // those cells from them, and reads only the records past the range.
    IndexGrid<MaterialInfo> const* mFillStartsGrid = nullptr;
    TerrainStripStarts mFillStarts;
    bool mFillStartsValid = false;
    unsigned mFillStartsClears = 0;
    unsigned mClearCount = 0;
    bool _meshWindowFromFill(IndexGrid<MaterialInfo> const& grid, int x0, int y0, int x1, int y1);
    std::vector<uint8_t> mSpareWindowCells; // the mesh window is built here, then swapped in
    // Set while the clean-up of a block runs: the cleared cells are written through to its
    // row masks and to mMaterialWindow, which the edge fill then reads as it stands.
    TerrainCleanupRows* mCleanupRows = nullptr;
    bool mCleanupWindowKept = false;
    // Set by a remesh for a block whose collision status calculateCollisionForGrid resets
    // first; mResetDue holds which blocks those are.
    bool mResetBeforeCleanup = false;
    std::vector<uint8_t> mResetDue;
    // While a remesh of mCollisionStartsGrid runs: a bit per cell (row y from word
    // y * mCollisionStartsStride, bit x), set where a collision strip may start (a collision
    // edge on solid ground). The edge fill writes the bits of its range and a cleared cell's
    // bit is cleared, so for a block's cells they stand as the records do when its collision
    // strips are walked, and the scan reads them instead of the records.
    IndexGrid<MaterialInfo> const* mCollisionStartsGrid = nullptr;
    int mCollisionStartsStride = 0;
    std::vector<uint64_t> mCollisionStarts;
    // By block, the range whose bits its fill wrote in this remesh (x0, y0, x1, y1; -1: none
    // yet): a block flagged only by a later block's clean-up has no fill of its own, and
    // its scan reads the records.
    int mCollisionStartsBlockColumns = 0;
    std::vector<int> mCollisionStartsFilled;
    bool _collisionStartsFilled(int x0, int y0, int x1, int y1, bool mark);
    // While a remesh of mEdgeMarksGrid walks its collision strips and after: a bit per cell
    // (row y from word y * mEdgeMarksStride, bit x), set where a collision segment was
    // placed. The bits of the blocks reset by the remesh are cleared before the strips, so
    // a reset block's cell is an edge cell where its bit is set, else filled or open by its
    // material: the nearest-edge pass reads that instead of every record's status.
    IndexGrid<MaterialInfo> const* mEdgeMarksGrid = nullptr;
    int mEdgeMarksStride = 0;
    int mEdgeMarksBlockColumns = 0;
    std::vector<uint64_t> mEdgeMarks;
    void _startEdgeMarks(IndexGrid<MaterialInfo> const* grid, int blockColumns, int blockRows);
    bool _edgeMarksServe(IndexGrid<MaterialInfo> const* grid, GridCell const& block) const;
    // Set while mMaterialWindow holds the materials of the block being meshed, as they stand.
    bool mMeshWindowFresh = false;
    TerrainBlockRange const* mCleanupReset = nullptr; // the block whose clean-up resets it first
};

} // namespace Tumbel
