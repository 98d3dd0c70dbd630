// The terrain of a world without GL: edge values and tables, strip meshing, the collision
// clean-up and segments, the cloud grid and the ray query, on small grids drawn as text.
#include "TerrainArt.h"
#include "game/world/TerrainCleanupRows.h"
#include "tests/support/AllocationCounter.h"

#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Tumbel;
using TerrainArt::ArtWorld;
using Vostrel::PositionTwoTextureColorVert;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

struct Edges {
    int smoothing, outline, collision;
};

Edges edgesAt(ArtWorld const& t, int x, int y) {
    Terrain::MaterialInfo const& i = t.at(x, y);
    return {i.smoothingEdge, i.outlineEdge, i.collisionEdge};
}

std::vector<Terrain::EdgeStripCell> lastStrip(Terrain& w) {
    std::vector<Terrain::EdgeStripCell> cells;
    for (int i = 0; i < w.mEdgeStripCount; ++i) {
        cells.push_back(*w._getEdgeStripCell(w.mEdgeStripBase, static_cast<unsigned>(i)));
    }
    return cells;
}

// Meshes the dirt of block (0, 0) and returns the smoothing triangles' centroids (in
// thousandths, x relative to the axis); the quads come first in the fill vertices.
std::multiset<std::pair<int, int>> smoothingCentroids(ArtWorld& t, float axis) {
    Terrain& w = t.world->mTerrain;
    w.mFillVerts.clear();
    w.mEdgeVerts.clear();
    w.createPolygonsForGrid(t.grid(), w.mFillVerts, w.mEdgeVerts, 0, 0, TC::MATERIAL_DIRT);
    std::vector<PositionTwoTextureColorVert> const& v = w.mFillVerts;
    // Each quad's vertices are q1 q1 q2 q3 q4 q4: q1 and q2 share x.
    size_t quadVerts = 0;
    while (quadVerts + 6 <= v.size() && v[quadVerts].x == v[quadVerts + 2].x &&
           v[quadVerts + 3].x == v[quadVerts + 4].x && v[quadVerts].y == v[quadVerts + 3].y) {
        quadVerts += 6;
    }
    EXPECT_EQ(0u, (v.size() - quadVerts) % 5);
    std::multiset<std::pair<int, int>> centroids;
    for (size_t i = quadVerts; i + 5 <= v.size(); i += 5) {
        float cx = 0, cy = 0;
        for (size_t k : {i + 1, i + 2, i + 3}) {
            cx += v[k].x / 3.0f;
            cy += v[k].y / 3.0f;
        }
        centroids.insert({static_cast<int>(std::lround((cx - axis) * 1000)), static_cast<int>(std::lround(cy * 1000))});
    }
    return centroids;
}

int countMaterial(ArtWorld const& t, int m) {
    int n = 0;
    for (int i = 0; i < t.grid()->count; ++i) {
        n += t.grid()->cells[i].material == m ? 1 : 0;
    }
    return n;
}

} // namespace

// ---- tables and edge values ----

TEST(WorldTerrainTables, EdgeValuesByMaterialAndNeighbour) {
    struct Case {
        char const* art;
        int x, y;
        Edges expected;
    } const cases[] = {
        {".#.\n...", 1, 0, {14, 14, 14}},            // a side outside the grid never opens
        {"###\n##C\n###", 1, 1, {2, 2, 0}},          // coal opens smoothing, not collision
        {"###\n##A\n###", 1, 1, {2, 2, 2}},          // algae opens all three
        {"RRR\nRR#\nRRR", 1, 1, {2, 2, 0}},          // rock by dirt: smoothing and outline
        {"RRR\nRRI\nRRR", 1, 1, {2, 0, 0}},          // rock by ice: smoothing only
        {"III\nIIR\nIII", 1, 1, {2, 2, 0}},          // ice by rock: smoothing and outline
        {"...\n.A.\n.##", 1, 1, {0, 11, 0}},         // algae: outline of its empty sides only
        {"...\n.O.\n...", 1, 1, {15, 15, 15}},       // object solid: the default variant
        {"###\n###\n###", 1, 1, {0, 0, 0}},
        {"...\n...\n...", 1, 1, {0, 0, 0}},
    };
    for (Case const& c : cases) {
        ArtWorld t = TerrainArt::make(c.art, 0, 0, false);
        Edges const e = edgesAt(t, c.x, c.y);
        EXPECT_EQ(c.expected.smoothing, e.smoothing) << c.art;
        EXPECT_EQ(c.expected.outline, e.outline) << c.art;
        EXPECT_EQ(c.expected.collision, e.collision) << c.art;
    }
    // Fluid source cells (7 to 11) carry no edge values.
    ArtWorld t = TerrainArt::make("...\n...\n...", 0, 0, false);
    t.at(1, 1).material = 9;
    t.world->mTerrain._fillCollisionEdgeTypes(t.grid(), GridCell(0, 0), GridCell(2, 2), 3, 3);
    EXPECT_EQ(0, edgesAt(t, 1, 1).smoothing);
}

TEST(WorldTerrainTables, EdgeValuesOfAWideRangeMatchThoseOfEachCellAlone) {
    // Rows of many cells take the eight-at-a-time path for cells enclosed by their own
    // material; each cell filled on its own takes the cell rules. Patches of every material
    // (a fluid source and an unknown value among them) with odd cells scattered in.
    int const kMaterials[] = {0, 1, 2, 3, 4, 5, 6, 9, 20};
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 6; ++round) {
        ArtWorld t = TerrainArt::make("", 45, 14, false);
        IndexGrid<Terrain::MaterialInfo>& grid = *t.grid();
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < grid.width; ++x) {
                int const patch = ((x / 6) * 5 + (y / 4) * 3 + round) % 9;
                grid.cells[y * grid.width + x].material =
                    static_cast<uint8_t>(kMaterials[next(7) == 0 ? next(9) : patch]);
            }
        }
        Terrain& w = t.world->mTerrain;
        // The whole grid but the first and last columns, so the range starts off the edge.
        w._fillCollisionEdgeTypes(&grid, GridCell(1, 0), GridCell(grid.width - 2, grid.height - 1), grid.width,
                                  grid.height);
        std::vector<Terrain::MaterialInfo> const wide(grid.cells, grid.cells + grid.count);
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 1; x < grid.width - 1; ++x) {
                w._fillCollisionEdgeTypes(&grid, GridCell(x, y), GridCell(x, y), grid.width, grid.height);
                Terrain::MaterialInfo const& a = wide[static_cast<size_t>(y * grid.width + x)];
                Terrain::MaterialInfo const& b = grid.cells[y * grid.width + x];
                ASSERT_TRUE(a.smoothingEdge == b.smoothingEdge && a.outlineEdge == b.outlineEdge &&
                            a.collisionEdge == b.collisionEdge)
                    << "round " << round << " cell " << x << "," << y;
            }
        }
    }
}

TEST(WorldTerrainTables, ContourValues) {
    ArtWorld t = TerrainArt::make("###..\n###..\n###.#\n.....", 0, 0, false);
    EXPECT_EQ(255, t.world->mTerrain._getGridContourValue(t.grid(), GridCell(1, 1)));
    EXPECT_EQ(0, t.world->mTerrain._getGridContourValue(t.grid(), GridCell(4, 2)));
    // Cells outside the grid count as empty: the corner cell sees right, down, down-right.
    EXPECT_EQ(16 + 64 + 128, t.world->mTerrain._getGridContourValue(t.grid(), GridCell(0, 0)));
}

TEST(WorldTerrainTables, DirectionsRingAndTables) {
    EXPECT_EQ(Terrain::DIRECTION_RIGHT, Terrain::_turn(Terrain::DIRECTION_UP, 1));
    EXPECT_EQ(Terrain::DIRECTION_LEFT, Terrain::_turn(Terrain::DIRECTION_UP, 0));
    EXPECT_EQ(Terrain::DIRECTION_UP, Terrain::_turn(static_cast<Terrain::Direction>(3), 1)); // counts as left
    EXPECT_TRUE(GridCell(4, 5) == Terrain::_move(GridCell(5, 5), 7)); // any other value: left
    GridCell lo(3, 3), hi(3, 3);
    Terrain::_expandCells(lo, hi, GridCell(1, 7));
    EXPECT_TRUE(lo == GridCell(1, 3) && hi == GridCell(3, 7));
    EXPECT_EQ(1, Terrain::_getEdgeTypeStraightAfterMe(7, 1));
    EXPECT_EQ(0, Terrain::_getEdgeTypeStraightAfterMe(15, 0));

    ArtWorld t = TerrainArt::make("..\n..", 0, 0, false);
    Terrain& w = t.world->mTerrain;
    ASSERT_EQ(1024, w.mEdgeStripCapacity);
    EXPECT_EQ(&w.mEdgeStripCells[6], w._getEdgeStripCell(1020, 10));
    EXPECT_EQ(65u, w.mClearedContours.size());
    EXPECT_EQ(4, w.mEdgeWalkInfo[12].runEdgeType[0]);
    EXPECT_EQ(Terrain::DIRECTION_DOWN, w.mEdgeWalkInfo[11].nextDirection[1]);
    EXPECT_EQ(1, w.mEdgeWalkInfo[0].straightEdgeType[0]);
    EXPECT_EQ(4, w.mEdgeWalkInfo[6].straightEdgeType[0]);
    // The outline textures were asked of the buffer seam, in material order.
    ASSERT_EQ(3u, t.buffers->mTextureRequests.size());
    EXPECT_EQ("/Tumbel/Textures/material_outline_rock_beach.webp", t.buffers->mTextureRequests[1]);
}

// ---- meshing ----

TEST(WorldTerrainMesh, SolidBlockIsOneQuadAndNoStrip) {
    std::string art;
    for (int y = 0; y < 32; ++y) {
        art += std::string(32, '#') + "\n";
    }
    ArtWorld t = TerrainArt::make(art);
    Terrain& w = t.world->mTerrain;
    w.mFillVerts.clear();
    w.mEdgeVerts.clear();
    w.createPolygonsForGrid(t.grid(), w.mFillVerts, w.mEdgeVerts, 0, 0, TC::MATERIAL_DIRT);
    ASSERT_EQ(6u, w.mFillVerts.size());
    EXPECT_TRUE(w.mEdgeVerts.empty());
    // The doubled first and last corners, covering the whole level.
    EXPECT_FLOAT_EQ(w.mWorld.mWorldBounds.mMin.x, w.mFillVerts[0].x);
    EXPECT_FLOAT_EQ(w.mWorld.mWorldBounds.mMax.y, w.mFillVerts[1].y);
    EXPECT_FLOAT_EQ(w.mWorld.mWorldBounds.mMax.x, w.mFillVerts[5].x);
    EXPECT_FLOAT_EQ(w.mWorld.mWorldBounds.mMin.y, w.mFillVerts[5].y);
    // Dirt's colour, and the upload went to the block's dirt buffer with its count.
    EXPECT_EQ(140, w.mFillVerts[0].r);
    Terrain::VBOData const& fill = w.mFillVBOs->cells[0][TC::MATERIAL_DIRT];
    EXPECT_EQ(6, fill.numVerts);
    EXPECT_EQ(6u, t.buffers->mBuffers[fill.buffer].vertices.size());
}

TEST(WorldTerrainMesh, PatchIsOneQuadAndOneClosedStrip) {
    ArtWorld t = TerrainArt::make("......\n.###..\n.###..\n......\n......");
    Terrain& w = t.world->mTerrain;
    w.mFillVerts.clear();
    w.mEdgeVerts.clear();
    w.createPolygonsForGrid(t.grid(), w.mFillVerts, w.mEdgeVerts, 0, 0, TC::MATERIAL_DIRT);
    ASSERT_GE(w.mFillVerts.size(), 6u);
    Vector2 const tl = w.mGrid->getCellPos(GridCell(1, 1));
    Vector2 const br = w.mGrid->getCellPos(GridCell(3, 2));
    EXPECT_NEAR(tl.x - 0.4f, w.mFillVerts[0].x, 1e-4f);
    EXPECT_NEAR(tl.y + 0.4f, w.mFillVerts[0].y, 1e-4f);
    EXPECT_NEAR(br.x + 0.4f, w.mFillVerts[5].x, 1e-4f);
    EXPECT_NEAR(br.y - 0.4f, w.mFillVerts[5].y, 1e-4f);
    // Only smoothing triangles (five vertices each) follow the one quad.
    EXPECT_EQ(0u, (w.mFillVerts.size() - 6) % 5);
    // The only strip walked (the last one) holds all six cells and closes on itself.
    EXPECT_TRUE(w.mEdgeStripClosed);
    std::vector<Terrain::EdgeStripCell> const strip = lastStrip(w);
    std::set<GridCell> cells;
    for (auto const& s : strip) {
        cells.insert(s.cell);
    }
    EXPECT_EQ(6u, cells.size());
    EXPECT_EQ(6u, strip.size());
    ASSERT_FALSE(w.mEdgeVerts.empty());
}

// The fill's quads tile the block's cells of the material: each once, no other cell; in a
// whole block and in a part block at the grid's corner (cells of the next block stay out).
TEST(WorldTerrainMesh, QuadsTileTheBlocksCellsOfTheMaterialOnce) {
    auto rowsOfSize = [](int columns, int rows, auto dirt) {
        std::string art;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                art += dirt(x, y) ? '#' : (x + y) % 7 == 0 ? 'R' : '.';
            }
            art += '\n';
        }
        return art;
    };
    struct Case {
        std::string art;
        int bx, by;
    } const cases[] = {
        // An L, a notch and dirt running on into the next block.
        {rowsOfSize(40, 34,
                    [](int x, int y) {
                        return (x < 12 && y < 30) || (y > 20 && x < 38 && !(x > 14 && x < 18 && y < 25)) ||
                               (x % 5 == 0 && y % 3 != 0);
                    }),
         0, 0},
        // Scattered dirt in the part block (8 x 2 cells) at the grid's far corner.
        {rowsOfSize(40, 34, [](int x, int y) { return (x * 3 + y * 5) % 4 != 0; }), 1, 1},
    };
    for (Case const& c : cases) {
        // No buffers: dirt without an edge buffer is filled with quads alone.
        ArtWorld t = TerrainArt::make(c.art, 0, 0, false);
        Terrain& w = t.world->mTerrain;
        w.mFillVerts.clear();
        w.mEdgeVerts.clear();
        w.createPolygonsForGrid(t.grid(), w.mFillVerts, w.mEdgeVerts, c.bx, c.by, TC::MATERIAL_DIRT);
        ASSERT_EQ(0u, w.mFillVerts.size() % 6);
        std::vector<int> covered(static_cast<size_t>(t.grid()->count), 0);
        Vector2 const inset(0.1f, -0.1f);
        for (size_t i = 0; i < w.mFillVerts.size(); i += 6) {
            PositionTwoTextureColorVert const& a = w.mFillVerts[i];
            PositionTwoTextureColorVert const& b = w.mFillVerts[i + 5];
            GridCell const from = w.mGrid->getCellForPos(Vector2(a.x, a.y) + inset);
            GridCell const to = w.mGrid->getCellForPos(Vector2(b.x, b.y) - inset);
            for (int y = from.y; y <= to.y; ++y) {
                for (int x = from.x; x <= to.x; ++x) {
                    ++covered[static_cast<size_t>(y * t.grid()->width + x)];
                }
            }
        }
        int const x0 = c.bx * 32, y0 = c.by * 32;
        for (int y = 0; y < t.grid()->height; ++y) {
            for (int x = 0; x < t.grid()->width; ++x) {
                bool const inBlock = x >= x0 && x < x0 + 32 && y >= y0 && y < y0 + 32;
                int const expected = inBlock && t.material(x, y) == TC::MATERIAL_DIRT ? 1 : 0;
                EXPECT_EQ(expected, covered[static_cast<size_t>(y * t.grid()->width + x)])
                    << "block " << c.bx << "," << c.by << " cell " << x << "," << y;
            }
        }
    }
}

TEST(WorldTerrainMesh, DirtRunningIntoRockIsCappedOnlyWhenMeshing) {
    std::string const art = "........\n........\n#####RRR\n########\n########";
    ArtWorld t = TerrainArt::make(art);
    Terrain& w = t.world->mTerrain;
    auto walkTop = [&](int flags, Terrain::EdgeTypeFlag type, GridCell max) {
        w.mFillVerts.clear();
        w.mEdgeVerts.clear();
        std::fill(w.mVisitedCells->cells, w.mVisitedCells->cells + w.mVisitedCells->count, 0);
        w._walkStrip(t.grid(), GridCell(0, 2), GridCell(0, 0), max, TC::MATERIAL_DIRT, ConsiderSameDefault(), type,
                     w.mFillVerts, w.mEdgeVerts, flags, -1);
        return lastStrip(w);
    };
    // Meshing: the walk along the top ends on the first rock cell, recorded with the
    // straight continuation of the surface (open top: 1).
    std::vector<Terrain::EdgeStripCell> strip = walkTop(3, Terrain::EDGE_TYPE_SMOOTHING, GridCell(7, 4));
    ASSERT_FALSE(strip.empty());
    EXPECT_TRUE(strip.back().cell == GridCell(5, 2));
    EXPECT_EQ(1, strip.back().edgeType);
    EXPECT_FALSE(w.mEdgeStripClosed);
    // The collision pass walks no cap.
    strip = walkTop(7, Terrain::EDGE_TYPE_SMOOTHING, GridCell(7, 4));
    for (auto const& s : strip) {
        EXPECT_EQ(TC::MATERIAL_DIRT, t.material(s.cell.x, s.cell.y));
    }
    // A strip that leaves the walk range before the rock gets none either.
    strip = walkTop(3, Terrain::EDGE_TYPE_SMOOTHING, GridCell(2, 4));
    for (auto const& s : strip) {
        EXPECT_EQ(TC::MATERIAL_DIRT, t.material(s.cell.x, s.cell.y));
    }
}

TEST(WorldTerrainMesh, RedrawFlagsReachTenCells) {
    ArtWorld t = TerrainArt::make("", 96, 96, false);
    Terrain& w = t.world->mTerrain;
    auto flagged = [&](int bx, int by) { return w.mBlockDirty->cells[by * w.mBlockDirty->width + bx] != 0; };
    w._flagCellForRedraw(GridCell(42, 50));
    EXPECT_TRUE(flagged(1, 1));
    EXPECT_TRUE(flagged(0, 1));
    EXPECT_FALSE(flagged(2, 1));
    EXPECT_FALSE(flagged(1, 0));
    w.mBlockDirty->setGridMemoryToZero();
    w._flagCellForRedraw(GridCell(43, 50));
    EXPECT_TRUE(flagged(1, 1));
    EXPECT_FALSE(flagged(0, 1));
    // Near a corner the diagonal block too.
    w.mBlockDirty->setGridMemoryToZero();
    w._flagCellForRedraw(GridCell(33, 33));
    EXPECT_TRUE(flagged(0, 0) && flagged(1, 0) && flagged(0, 1) && flagged(1, 1));
}

TEST(WorldTerrainMesh, RockOutlinesOnlyAgainstSofterMaterials) {
    // The same stepped rock face, once against ice and once against empty space.
    std::string const base = "RRRRRRRR\nRRRRRRRR\nRRRRXXXX\nRRXXXXXX\nXXXXXXXX\nXXXXXXXX";
    auto mesh = [&](char other) {
        std::string art = base;
        for (char& c : art) {
            if (c == 'X') {
                c = other;
            }
        }
        ArtWorld t = TerrainArt::make(art);
        Terrain& w = t.world->mTerrain;
        w.mFillVerts.clear();
        w.mEdgeVerts.clear();
        w.createPolygonsForGrid(t.grid(), w.mFillVerts, w.mEdgeVerts, 0, 0, TC::MATERIAL_ROCK);
        return std::make_pair(w.mFillVerts.size(), w.mEdgeVerts.size());
    };
    auto const byIce = mesh('I');
    auto const byEmpty = mesh('.');
    auto const byDirt = mesh('#');
    EXPECT_EQ(0u, byIce.second);
    EXPECT_GT(byEmpty.second, 0u);
    EXPECT_GT(byDirt.second, 0u);
    // The smoothing of the fill follows any other material alike.
    EXPECT_EQ(byIce.first, byEmpty.first);
    EXPECT_GT(byIce.first, 12u);
}

TEST(WorldTerrainMesh, CornersAtTheSeamOfAClosedStripAreSmoothed) {
    // A diamond is symmetric about its vertical axis; the strip starts on its left side,
    // so a corner at the seam that lost its triangles, or was cut twice, would break the
    // symmetry.
    std::string const art = "...........\n.....#.....\n....###....\n...#####...\n..#######..\n"
                            "...#####...\n....###....\n.....#.....\n...........";
    ArtWorld t = TerrainArt::make(art);
    float const axis = t.world->mGrid->getCellPos(GridCell(5, 0)).x;
    std::multiset<std::pair<int, int>> const centroids = smoothingCentroids(t, axis);
    ASSERT_GE(centroids.size(), 8u);
    for (auto const& c : centroids) {
        EXPECT_EQ(1u, centroids.count({-c.first, c.second})) << c.first << ", " << c.second;
    }
}

TEST(WorldTerrainMesh, AClosedStripCutsEachCornerOnce) {
    // Closed strips of several shapes, each also mirrored (so its strip starts at another
    // cell): no triangle twice, and the same number either way (a rectangle's corners are
    // not cut at all).
    struct Shape {
        std::vector<std::string> rows;
        size_t triangles;
    };
    std::vector<Shape> const shapes = {
        {{"......", ".###..", ".###..", "......", "......"}, 0},
        {{"........", ".##.....", ".##.....", ".######.", ".######.", "........"}, 2},
        {{"..........", ".########.", ".#......#.", ".#......#.", ".########.", ".........."}, 5},
        {{"........", "...##...", "..####..", ".######.", "..####..", ".##..##.", "........"}, 10},
    };
    for (Shape const& shape : shapes) {
        std::vector<std::string> const& rows = shape.rows;
        std::string art, mirrored;
        for (std::string const& row : rows) {
            art += row + "\n";
            mirrored += std::string(row.rbegin(), row.rend()) + "\n";
        }
        ArtWorld t = TerrainArt::make(art);
        ArtWorld m = TerrainArt::make(mirrored);
        std::multiset<std::pair<int, int>> const a = smoothingCentroids(t, 0.0f);
        std::multiset<std::pair<int, int>> const b = smoothingCentroids(m, 0.0f);
        EXPECT_EQ(shape.triangles, a.size()) << art;
        EXPECT_EQ(shape.triangles, b.size()) << mirrored;
        for (auto const& c : a) {
            EXPECT_EQ(1u, a.count(c)) << art << c.first << ", " << c.second;
        }
        for (auto const& c : b) {
            EXPECT_EQ(1u, b.count(c)) << mirrored << c.first << ", " << c.second;
        }
    }
}

TEST(WorldTerrainMesh, RebuildTouchesOnlyFlaggedBlocksAndUploadsWhatWasWritten) {
    std::string art;
    for (int y = 0; y < 64; ++y) {
        art += (y > 20 ? std::string(64, '#') : std::string(64, '.')) + "\n";
    }
    ArtWorld t = TerrainArt::make(art);
    Terrain& w = t.world->mTerrain;
    w.rebuildPolygonsForGrid();
    std::map<unsigned, int> before;
    for (auto const& b : t.buffers->mBuffers) {
        before[b.first] = b.second.uploads;
    }
    w.mBlockDirty->setGridMemoryToZero();
    w._clearCell(t.grid(), GridCell(48, 48)); // inside block (1, 1), away from its sides
    int const unbinds = t.buffers->mUnbinds;
    w.createPolygonsForGrid(t.grid());
    EXPECT_EQ(unbinds + 1, t.buffers->mUnbinds);
    for (int b = 0; b < w.mFillVBOs->count; ++b) {
        for (int m = 1; m <= 3; ++m) {
            Terrain::VBOData const& fill = w.mFillVBOs->cells[b][m];
            int const uploads = t.buffers->mBuffers[fill.buffer].uploads - before[fill.buffer];
            EXPECT_EQ(b == 1 * w.mFillVBOs->width + 1 ? 1 : 0, uploads) << "block " << b << " material " << m;
            EXPECT_EQ(fill.numVerts, static_cast<int>(t.buffers->mBuffers[fill.buffer].vertices.size()));
        }
    }
}

TEST(WorldTerrainMesh, RemeshAllocatesNothingOnceTheScratchHasGrown) {
    std::string art;
    for (int y = 0; y < 64; ++y) {
        std::string row(64, y < 20 ? '.' : '#');
        for (int x = 0; x < 64; ++x) {
            if (y > 40 && (x / 8) % 3 == 1) {
                row[x] = 'R';
            } else if (y > 24 && y < 30 && (x / 6) % 4 == 2) {
                row[x] = 'I';
            }
        }
        art += row + "\n";
    }
    ArtWorld t = TerrainArt::make(art);
    Terrain& w = t.world->mTerrain;
    w.rebuildPolygonsForGrid();
    std::vector<Terrain::MaterialInfo> const saved(t.grid()->cells, t.grid()->cells + t.grid()->count);
    long allocations = -1;
    for (int round = 0; round < 3; ++round) {
        std::copy(saved.begin(), saved.end(), t.grid()->cells);
        w.mBlockDirty->setGridMemoryToZero();
        for (int y = 28; y <= 36; ++y) {
            for (int x = 28; x <= 36; ++x) {
                w._clearCell(t.grid(), GridCell(x, y)); // where four blocks meet
            }
        }
        long const before = TestSupport::allocationCount();
        w.createPolygonsForGrid(t.grid());
        allocations = TestSupport::allocationCount() - before;
    }
    EXPECT_EQ(0, allocations);
}

// ---- collision clean-up and segments ----

TEST(WorldTerrainCollision, CleanUpRemovesThinBits) {
    struct Case {
        char const* art;
        char const* expected;
    } const cases[] = {
        // A lone dirt cell and a one-cell line go.
        {"......\n..#...\n......\n.####.\n......", "......\n......\n......\n......\n......"},
        {"......\n..#...\n..#...\n..#...\n......", "......\n......\n......\n......\n......"},
        // A lone algae cell goes, a diagonal pair keeps each other.
        {"......\n.A....\n......\n...A..\n....A.", "......\n......\n......\n...A..\n....A."},
        // Rock with dirt on all four sides goes
        // (the hole it leaves is then enclosed by dirt and opens to 3 x 3).
        {"#####\n#####\n##R##\n#####\n#####", "#####\n#...#\n#...#\n#...#\n#####"},
        // Border cells are never taken by the filled-cell rule.
        {"#.....\n......\n.....#", "#.....\n......\n.....#"},
    };
    for (Case const& c : cases) {
        ArtWorld t = TerrainArt::make(c.art);
        t.world->rebuildPolygonsForGrid();
        EXPECT_EQ(std::string(c.expected) + "\n", t.art()) << c.art;
    }
}

TEST(WorldTerrainCollision, EnclosedHoleOpensInDirtNotRock) {
    std::string dirt, rock;
    for (int y = 0; y < 9; ++y) {
        std::string row(9, '#');
        if (y == 4) {
            row[4] = '.';
        }
        dirt += row + "\n";
        for (char& ch : row) {
            ch = ch == '#' ? 'R' : ch;
        }
        rock += row + "\n";
    }
    ArtWorld d = TerrainArt::make(dirt);
    d.world->rebuildPolygonsForGrid();
    EXPECT_EQ(9, countMaterial(d, 0)) << d.art();
    for (int y = 3; y <= 5; ++y) {
        for (int x = 3; x <= 5; ++x) {
            EXPECT_EQ(0, d.material(x, y));
        }
    }
    ArtWorld r = TerrainArt::make(rock);
    r.world->rebuildPolygonsForGrid();
    EXPECT_EQ(1, countMaterial(r, 0)) << r.art();
}

TEST(WorldTerrainCollision, VerticalShaftIsWidened) {
    std::string art;
    for (int y = 0; y < 12; ++y) {
        std::string row(11, y < 2 ? '.' : '#');
        if (y >= 2 && y <= 8) {
            row[5] = '.';
        }
        art += row + "\n";
    }
    ArtWorld t = TerrainArt::make(art);
    t.world->rebuildPolygonsForGrid();
    for (int y = 3; y <= 8; ++y) {
        int open = 0;
        for (int x = 3; x <= 7; ++x) {
            open += t.material(x, y) == 0 ? 1 : 0;
        }
        EXPECT_GE(open, 2) << "row " << y << "\n" << t.art();
    }
}

TEST(WorldTerrainCollision, SegmentsFollowTheSurface) {
    std::string art;
    for (int y = 0; y < 12; ++y) {
        art += (y < 6 ? std::string(12, '.') : std::string(12, '#')) + "\n";
    }
    ArtWorld t = TerrainArt::make(art);
    t.world->rebuildPolygonsForGrid();
    float const top = t.world->mGrid->getCellPos(GridCell(0, 6)).y + 0.4f;
    for (int x = 2; x < 10; ++x) {
        Terrain::MaterialInfo const& surface = t.at(x, 6);
        ASSERT_EQ(Terrain::COLLISION_EDGE, surface.collisionStatus) << x;
        EXPECT_NEAR(top, surface.edgeStart.y, 1e-3f);
        EXPECT_NEAR(top, surface.edgeEnd.y, 1e-3f);
        EXPECT_EQ(TC::MATERIAL_DIRT, surface.edgeFlags);
        // The cell below points at its boundary neighbour; deep cells have none.
        EXPECT_EQ(6 * 12 + x, t.at(x, 7).cellIndex) << x;
        EXPECT_EQ(-1, t.at(x, 9).cellIndex);
    }
}

TEST(WorldTerrainCollision, MoreCentralSegmentWinsAndTiesKeepTheOld) {
    ArtWorld t = TerrainArt::make("....\n....\n....", 0, 0, false);
    Terrain& w = t.world->mTerrain;
    GridCell const cell(1, 1);
    Vector2 const c = w.mGrid->getCellPos(cell);
    w._considerOutlineForCollision(t.grid(), cell, c + Vector2(-0.1f, 0), c + Vector2(2.0f, 0), Vector2(0, 1), 1);
    EXPECT_EQ(Terrain::COLLISION_EDGE, t.at(1, 1).collisionStatus);
    // Nearer its middle: replaces.
    w._considerOutlineForCollision(t.grid(), cell, c + Vector2(-1.0f, 0.1f), c + Vector2(1.0f, 0.1f), Vector2(0, 1), 2);
    EXPECT_EQ(2, t.at(1, 1).edgeFlags);
    // As central (a tie): the old one stays.
    w._considerOutlineForCollision(t.grid(), cell, c + Vector2(-2.0f, 0.2f), c + Vector2(2.0f, 0.2f), Vector2(0, 1), 3);
    EXPECT_EQ(2, t.at(1, 1).edgeFlags);
    EXPECT_FLOAT_EQ(c.y + 0.1f, t.at(1, 1).edgeStart.y);
}

TEST(WorldTerrainCollision, NearestCellSearches) {
    ArtWorld t =
        TerrainArt::make(".......\n.......\n.......\n...#...\n.......\n.......\n.....R.", 0, 0, false);
    Terrain& w = t.world->mTerrain;
    EXPECT_TRUE(GridCell(3, 3) == w._getClosestGridCell(t.grid(), GridCell(3, 1), 8, 1));
    EXPECT_TRUE(GridCell(5, 6) == w._getClosestGridCell(t.grid(), GridCell(3, 3), 8, 2));
    // The limit is exclusive: radius 2 is not searched with a limit of 2.
    EXPECT_TRUE(GridCell(3, 1) == w._getClosestGridCell(t.grid(), GridCell(3, 1), 2, 1));
    EXPECT_TRUE(GridCell(3, 3) ==
                w._getClosestGridCellFromColStatus(t.grid(), GridCell(2, 2), 2, Terrain::COLLISION_FILLED));
}

TEST(WorldTerrainCollision, RaycastHitsTheFirstSolidCell) {
    ArtWorld t = TerrainArt::make("..........\n..........\n......#...\n..........", 0, 0, false);
    Terrain& w = t.world->mTerrain;
    std::vector<TC::MaterialType> pass;
    Terrain::RaycastResults r;
    Vector2 const from = w.mGrid->getCellPos(GridCell(0, 2));
    Vector2 const to = w.mGrid->getCellPos(GridCell(9, 2));
    ASSERT_TRUE(w.raycast(t.grid(), from, to, 0.0f, Vostrel::SharedPtr<Vostrel::Callback>(), pass, r, false));
    EXPECT_TRUE(r.cell == GridCell(6, 2));
    EXPECT_EQ(TC::MATERIAL_DIRT, r.material);
    EXPECT_NEAR(6 * 0.8f, r.distance, 1e-4f);
    // Passing dirt lets the ray through to its end.
    pass.push_back(TC::MATERIAL_DIRT);
    EXPECT_FALSE(w.raycast(t.grid(), from, to, 0.0f, Vostrel::SharedPtr<Vostrel::Callback>(), pass, r, false));
    EXPECT_TRUE(r.point == to);
    // Within one cell no cell is examined, not even a solid one.
    pass.clear();
    Vector2 const inDirt = w.mGrid->getCellPos(GridCell(6, 2));
    EXPECT_FALSE(w.raycast(t.grid(), inDirt, inDirt + Vector2(0.1f, 0.1f), 0.0f,
                           Vostrel::SharedPtr<Vostrel::Callback>(), pass, r, false));
    // Non-finite ends examine nothing either.
    EXPECT_FALSE(w.raycast(t.grid(), Vector2(NAN, 0), to, 0.0f, Vostrel::SharedPtr<Vostrel::Callback>(), pass, r,
                           false));
}

TEST(WorldTerrainCollision, ClearCellAndTunnel) {
    ArtWorld t = TerrainArt::make("#.#\n#.#\n#.#\nI.A", 0, 0, false);
    Terrain& w = t.world->mTerrain;
    w.mWorld.mDirtPoolCells[GridCell(0, 0)] = 1;
    w.mWorld.mFrozenWater[GridCell(0, 3)] = 2;
    w.mAlgaeDots[GridCell(2, 3)] = Terrain::AlgaeDot();
    w._clearCell(t.grid(), GridCell(0, 0));
    w._clearCell(t.grid(), GridCell(0, 3));
    w._clearCell(t.grid(), GridCell(2, 3));
    EXPECT_TRUE(w.mWorld.mDirtPoolCells.empty() && w.mWorld.mFrozenWater.empty() && w.mAlgaeDots.empty());
    EXPECT_EQ(Terrain::COLLISION_OPEN, t.at(0, 0).collisionStatus);
    // Both walls solid: one dirt wall goes and the tunnel goes on while the other stands.
    GridCell c(1, 1);
    EXPECT_TRUE(w._expandTunnel(t.grid(), c, Terrain::DIRECTION_UP, 3, 4));
    EXPECT_EQ(1, t.material(0, 1) + t.material(2, 1));
    // A solid cell is no tunnel.
    GridCell solid(0, 2);
    EXPECT_FALSE(w._expandTunnel(t.grid(), solid, Terrain::DIRECTION_UP, 3, 4));
}

// A row's byte matches agree with a byte-by-byte comparison for every row length up to 64
// (whole words or blocks of sixteen, and the overlapping last step of the others), with
// matches at the first and last byte.
TEST(WorldTerrainCollision, RowByteMatchesAgreeWithEachByte) {
    uint32_t seed = 777u;
    std::vector<uint8_t> row(64);
    for (int n = 1; n <= 64; ++n) {
        for (int round = 0; round < 4; ++round) {
            for (uint8_t& b : row) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<uint8_t>((seed >> 12) % 4);
            }
            row[0] = 2;
            row[static_cast<size_t>(n - 1)] = 2;
            for (uint8_t value : {uint8_t(0), uint8_t(2), uint8_t(9)}) {
                uint64_t expected = 0;
                for (int i = 0; i < n; ++i) {
                    expected |= static_cast<uint64_t>(row[static_cast<size_t>(i)] == value) << i;
                }
                ASSERT_EQ(expected, terrainByteMatches(row.data(), n, value))
                    << "n " << n << " value " << int(value);
            }
        }
    }
}

// Stepping through a word's bits run by run visits each set bit once, lowest first: runs
// at either end, a lone top bit and a word of all ones.
TEST(WorldTerrainCollision, BitRunsVisitEveryBitOnce) {
    uint64_t const words[] = {0,
                              1,
                              uint64_t(1) << 63,
                              ~uint64_t(0),
                              ~uint64_t(0) << 1,
                              0x8000000000000001ull,
                              0xF0F00FF00000FF0Dull,
                              (uint64_t(1) << 33) - 2};
    for (uint64_t word : words) {
        uint64_t seen = 0;
        int last = -1;
        terrainForEachBit(word, [&](int i) {
            ASSERT_GT(i, last) << std::hex << word;
            last = i;
            seen |= uint64_t(1) << i;
        });
        EXPECT_EQ(word, seen) << std::hex << word;
    }
}

// The clean-up passes over a cell on its row masks only where the cell test would call it
// quiet: at load and after each clear written through, for a block inside the grid and for
// one at its corner (border cells are never quiet), on grids of every kind of
// neighbourhood, and the packed copy follows the grid.
TEST(WorldTerrainCollision, CleanUpMasksAgreeWithTheCellTest) {
    int const kMaterials[] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 4, 5, 6};
    struct Block {
        int x0, y0, x1, y1;
    } const blocks[] = {{4, 3, 36, 35}, {0, 0, 32, 32}};
    uint32_t seed = 12345u;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 12; ++round) {
        IndexGrid<Terrain::MaterialInfo> grid(40, 38);
        // Patches of one material with scattered odd cells: buried ground, open space and edges.
        for (int y = 0; y < grid.height; ++y) {
            for (int x = 0; x < grid.width; ++x) {
                int const patch = ((x / 5) * 7 + (y / 4) * 3 + round) % 13;
                int const m = next(6) == 0 ? kMaterials[next(13)] : kMaterials[patch];
                grid.cells[y * grid.width + x].material = static_cast<uint8_t>(m);
                grid.cells[y * grid.width + x].collisionFlag = next(8) != 0 ? 1 : 0;
            }
        }
        Block const& b = blocks[round % 2];
        TerrainMaterialWindow window;
        TerrainCleanupRows rows;
        rows.load(grid, window, b.x0, b.y0, b.x1, b.y1, nullptr);
        int passedOver = 0;
        auto check = [&](int step) {
            for (int x = b.x0; x <= b.x1; ++x) {
                for (int y = b.y1; y >= b.y0; --y) {
                    Terrain::MaterialInfo const& info = grid.cells[y * grid.width + x];
                    bool const inner = x > 0 && y > 0 && x < grid.width - 1 && y < grid.height - 1;
                    bool const looked =
                        info.collisionFlag != 0 && !(inner && terrainQuietInterior(info, info.material, grid.width));
                    int const nextRow = rows.nextCandidate(x, y);
                    // A cell passed over is one the cell test calls quiet; the next candidate
                    // below it is the next one's.
                    ASSERT_TRUE(nextRow == y || (!looked && nextRow == rows.nextCandidate(x, y + 1)))
                        << "round " << round << " step " << step << " cell " << x << "," << y;
                    passedOver += nextRow != y && info.collisionFlag != 0 ? 1 : 0;
                }
            }
            for (int y = b.y0 - 1; y <= b.y1 + 1; ++y) {
                for (int x = b.x0 - 1; x <= b.x1 + 1; ++x) {
                    bool const in = x >= 0 && y >= 0 && x < grid.width && y < grid.height;
                    ASSERT_EQ(in ? grid.cells[y * grid.width + x].material : TerrainMaterialWindow::kOutside,
                              window.at(x, y)[0]);
                }
            }
        };
        check(0);
        // Clears as the clean-up makes them: some flag the cell first, some fall just outside.
        for (int step = 1; step <= 60; ++step) {
            int const x = b.x0 - 2 + static_cast<int>(next(static_cast<uint32_t>(b.x1 - b.x0 + 5)));
            int const y = b.y0 - 2 + static_cast<int>(next(static_cast<uint32_t>(b.y1 - b.y0 + 5)));
            if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) {
                continue;
            }
            Terrain::MaterialInfo& info = grid.cells[y * grid.width + x];
            if (next(2) == 0) {
                info.collisionFlag = 1;
            }
            info.material = 0;
            rows.cleared(&grid, x, y, info.collisionFlag != 0);
            check(step);
        }
        // A good share of the flagged cells is answered by the masks alone.
        EXPECT_GT(passedOver, 61 * 33 * 33 / 6) << "round " << round;
    }
}

// ---- cloud grid ----

TEST(WorldTerrainCloud, LiveCloudParticlesCarveTheirContainerBurningOnesDoNot) {
    ArtWorld t = TerrainArt::make("", 40, 30, false);
    Terrain& w = t.world->mTerrain;
    w.mWorld.mFluidSim = new FluidSimulation(16, w.mWorld.mFluidBounds, w.mWorld.mWorldBounds, &w.mWorld);
    w.mWorld.mCloudTracker.setFluidSimulation(w.mWorld.mFluidSim);
    Terrain::MaterialInfo rock;
    rock.material = TC::MATERIAL_ROCK;
    rock.cloudSolid = 1;
    rock.collisionStatus = Terrain::COLLISION_FILLED;
    w.mCloudGrid->setValueForEntireGrid(rock);

    Vector2 const live = w.mGrid->getCellPos(GridCell(10, 15));
    Vector2 const burning = w.mGrid->getCellPos(GridCell(30, 15));
    for (Vector2 const& p : {live, burning}) {
        FluidParticle* q = w.mWorld.mFluidSim->addParticle(TC::FLUID_CLOUD, 1.0f, p, 0.0f);
        ASSERT_NE(nullptr, q);
        q->mInteractionRadius = 0.8f * 4.0f; // size 4: four cells
        q->mBurning = p == burning;
    }
    w.clearCloudGridWhereCloudParticlesExist();
    IndexGrid<Terrain::MaterialInfo> const& cloud = *w.mCloudGrid;
    EXPECT_EQ(0, cloud.cells[15 * 40 + 10].material);
    EXPECT_EQ(0, cloud.cells[15 * 40 + 7].material);  // three cells out
    EXPECT_EQ(2, cloud.cells[15 * 40 + 14].material); // the half-open range ends before c + r
    EXPECT_EQ(2, cloud.cells[15 * 40 + 30].material);

    // A whole step: the tracker's cloud gets a container of segments around its particle.
    w.mWorld.mCloudTracker.update(1.0f / 60.0f);
    ASSERT_GT(w.mWorld.mCloudTracker.getCloudCount(), 0);
    w.updateCloudGrid();
    int edges = 0;
    for (int i = 0; i < cloud.count; ++i) {
        edges += cloud.cells[i].collisionStatus == Terrain::COLLISION_EDGE ? 1 : 0;
    }
    EXPECT_GT(edges, 8);
}

// ---- strips beyond the ring's first size ----

TEST(WorldTerrainStrips, LongStripsGrowTheRingAndStayInBounds) {
    // A serpentine wall three cells thick (its bends two) with a margin around it: one strip of well over
    // 1024 cells and outline points.
    int const columns = 160, rows = 82;
    std::string art = std::string(columns, '.') + "\n";
    for (int y = 1; y < rows - 1; ++y) {
        std::string row(columns, '.');
        int const phase = (y - 1) % 4;
        if (phase != 3) {
            row.replace(1, columns - 2, std::string(columns - 2, '#'));
            // Notches along the top of each wall: corners, and so outline points, all along.
            for (int x = 5; phase == 0 && x < columns - 6; x += 4) {
                row.replace(x, 2, "..");
            }
        } else {
            row.replace(((y - 1) / 4) % 2 == 0 ? columns - 3 : 1, 2, "##");
        }
        art += row + "\n";
    }
    ArtWorld t = TerrainArt::make(art);
    Terrain& w = t.world->mTerrain;
    w.mFillVerts.clear();
    w.mEdgeVerts.clear();
    w._processSmoothingStrips(t.grid(), GridCell(0, 0), GridCell(columns - 1, rows - 1), TC::MATERIAL_DIRT,
                              ConsiderSameDefault(), Terrain::EDGE_TYPE_SMOOTHING, w.mFillVerts, w.mEdgeVerts,
                              3, -1);
    EXPECT_GT(w.mEdgeStripCapacity, 1024);
    // The walk from the wall's first cell alone.
    std::vector<PositionTwoTextureColorVert> fill, edge;
    std::fill(w.mVisitedCells->cells, w.mVisitedCells->cells + w.mVisitedCells->count, 0);
    w._walkStrip(t.grid(), GridCell(1, 1), GridCell(0, 0), GridCell(columns - 1, rows - 1), TC::MATERIAL_DIRT,
                 ConsiderSameDefault(), Terrain::EDGE_TYPE_SMOOTHING, fill, edge, 3, -1);
    EXPECT_GT(w.mEdgeStripCount, 1024);
    EXPECT_LE(w.mEdgeStripCount, w.mEdgeStripCapacity);
    EXPECT_GT(w.mNumOutlinePoints, 1024);
    EXPECT_LE(static_cast<size_t>(w.mNumOutlinePoints), w.mOutlinePoints.size());
    // The ribbon stays near the wall: no vertex thrown far by a sharp bend.
    for (PositionTwoTextureColorVert const& v : w.mEdgeVerts) {
        ASSERT_TRUE(w.mWorld.mWorldBounds.mMin.x - 3 < v.x && v.x < w.mWorld.mWorldBounds.mMax.x + 3);
        ASSERT_TRUE(w.mWorld.mWorldBounds.mMin.y - 3 < v.y && v.y < w.mWorld.mWorldBounds.mMax.y + 3);
    }
    // The collision walk of a level-wide region too.
    w.createPolygonsForGrid(t.grid(), {TC::MATERIAL_DIRT});

    // A level-wide cloud container of the same shape: rock where the wall is.
    IndexGrid<Terrain::MaterialInfo>& cloud = *w.mCloudGrid;
    for (int i = 0; i < cloud.count; ++i) {
        cloud.cells[i] = Terrain::MaterialInfo();
        cloud.cells[i].material = TerrainArt::rowsOf(art)[i / columns][i % columns] == '#' ? 2 : 0;
        cloud.cells[i].collisionStatus =
            cloud.cells[i].material ? Terrain::COLLISION_FILLED : Terrain::COLLISION_OPEN;
    }
    w._fillCloudCollisionEdgeTypes(&cloud, GridCell(0, 0), GridCell(columns, rows), columns, rows);
    w.createCollisionForCloudGrid(&cloud, w.mFillVerts, w.mEdgeVerts, GridCell(0, 0), GridCell(columns, rows));
    int segments = 0;
    for (int i = 0; i < cloud.count; ++i) {
        segments += cloud.cells[i].collisionStatus == Terrain::COLLISION_EDGE ? 1 : 0;
    }
    EXPECT_GT(segments, 1024);
}

TEST(WorldTerrainStrips, RibbonOffsetsAreLimitedAndNeverNaN) {
    ArtWorld t = TerrainArt::make("....\n....", 0, 0, false);
    Terrain& w = t.world->mTerrain;
    float const h = w.mOutlineWidth[TC::MATERIAL_DIRT] * 0.5f;
    struct Case {
        char const* name;
        std::vector<Vector2> points;
    } const cases[] = {
        {"straight", {Vector2(0, 0), Vector2(1, 0), Vector2(2, 0)}},
        {"right angle", {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1)}},
        {"near reversal", {Vector2(0, 0), Vector2(1, 0), Vector2(0, 0.001f)}},
        {"exact reversal", {Vector2(0, 0), Vector2(1, 0), Vector2(0, 0)}},
        {"repeated point", {Vector2(0, 0), Vector2(0, 0), Vector2(1, 0)}},
    };
    for (Case const& c : cases) {
        for (size_t i = 0; i < c.points.size(); ++i) {
            w.mOutlinePoints[i] = c.points[i];
        }
        w.mNumOutlinePoints = static_cast<int>(c.points.size());
        std::vector<PositionTwoTextureColorVert> edge;
        w._addOutlineRibbon(edge, TC::MATERIAL_DIRT, Vector2(0, 0));
        // Two per point, the first and the last doubled.
        ASSERT_EQ(2 * c.points.size() + 2, edge.size()) << c.name;
        for (size_t k = 0; k < edge.size(); ++k) {
            ASSERT_TRUE(std::isfinite(edge[k].x) && std::isfinite(edge[k].y)) << c.name;
            // Each vertex lies within the miter limit (three half-widths) of some point.
            float nearest = 1e9f;
            for (Vector2 const& p : c.points) {
                nearest = std::min(nearest, (Vector2(edge[k].x, edge[k].y) - p).length());
            }
            EXPECT_LE(nearest, 3 * h + 1e-4f) << c.name << " vertex " << k;
        }
    }
    // A right angle keeps its full miter: h / cos(45 degrees) from the corner.
    w.mOutlinePoints[0] = Vector2(0, 0);
    w.mOutlinePoints[1] = Vector2(1, 0);
    w.mOutlinePoints[2] = Vector2(1, 1);
    w.mNumOutlinePoints = 3;
    std::vector<PositionTwoTextureColorVert> edge;
    w._addOutlineRibbon(edge, TC::MATERIAL_DIRT, Vector2(0, 0));
    EXPECT_NEAR(h * std::sqrt(2.0f), (Vector2(edge[3].x, edge[3].y) - Vector2(1, 0)).length(), 1e-4f);
}
