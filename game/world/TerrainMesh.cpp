// Terrain meshing per block: redraw flags, the rebuilds, largest-quad fill, texture
// coordinates and the per-block vertex buffers.
#include "game/world/World.h"

#include "Vostrel/core/Logger.h"
#include "game/world/TerrainBlockRange.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Tumbel {

using TumbelConstants::MaterialType;
using Vostrel::PositionTwoTextureColorVert;
using Vostrel::Vector2;

namespace {

int const kBlockShift = TumbelConstants::VIS_BLOCK_SHIFT_SIZE;
int const kBlockCells = 1 << TumbelConstants::VIS_BLOCK_SHIFT_SIZE;
// A change this many cells or fewer from a block's side also redraws the block beyond it.
int const kRedrawReach = 10;

// The cells of one block seen by the quad search, a row of bits each (bit x: the block's
// column x): the cells of the material no quad took yet, columns x rows cells.
struct QuadCells {
    uint64_t free[kBlockCells];
    int columns;
    int rows;

    // Loads the cells of material wanted from rows of stride bytes.
    void load(uint8_t const* material, int stride, int columns_, int rows_, uint8_t wanted) {
        columns = columns_;
        rows = rows_;
        for (int y = 0; y < rows; ++y) {
            free[y] = terrainByteMatches(material + y * stride, columns, wanted);
        }
    }
    // Grows the quad at (x, y) of width x height by a column while the column to its right
    // is free, and by a row while the row below is free, in turns; the cells added are
    // taken (the first cell is passed over by the row scan anyway). Neither test reads a
    // cell of the quad itself, so its cells are taken once it is whole; the column test
    // reads the rows the quad spans at once, from the and of their bits.
    void grow(int x, int y, int& width, int& height) {
        bool right = true;
        bool down = true;
        uint64_t spanned = free[y];
        do {
            if (right) {
                right = x + width < columns && ((spanned >> (x + width)) & 1) != 0;
                if (right) {
                    ++width;
                }
            }
            if (down) {
                uint64_t const run = ((uint64_t(1) << width) - 1) << x;
                down = y + height < rows && (free[y + height] & run) == run;
                if (down) {
                    spanned &= free[y + height];
                    ++height;
                }
            }
        } while (right || down);
        uint64_t const quad = ((uint64_t(1) << width) - 1) << x;
        for (int i = 0; i < height; ++i) {
            free[y + i] &= ~quad;
        }
    }
};

static_assert(kBlockCells < 64, "a block's row of cells fits one word of bits");

// A cell's smoothing and outline values side by side, read as one: most cells have
// neither, and four such cells are passed over with one test.
inline int stripEdges(Terrain::MaterialInfo const& info) {
    static_assert(offsetof(Terrain::MaterialInfo, outlineEdge) ==
                      offsetof(Terrain::MaterialInfo, smoothingEdge) + 1,
                  "the two edge values are neighbours");
    uint16_t v;
    std::memcpy(&v, &info.smoothingEdge, sizeof v);
    return v & 0x0F0F;
}

// Notes in starts the cells with an edge of the n records from, the window's row r from its
// column i0.
void noteRowStarts(TerrainStripStarts& starts, Terrain::MaterialInfo const* from, int n, int i0, int r) {
    auto add = [&](int i) {
        if (stripEdges(from[i]) != 0) {
            starts.add(i0 + i, r, from[i].material, from[i].smoothingEdge, from[i].outlineEdge);
        }
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        if ((stripEdges(from[i]) | stripEdges(from[i + 1]) | stripEdges(from[i + 2]) |
             stripEdges(from[i + 3])) != 0) {
            add(i);
            add(i + 1);
            add(i + 2);
            add(i + 3);
        }
    }
    for (; i < n; ++i) {
        add(i);
    }
}

// Loads the window over [x0, x1) x [y0, y1) of grid for meshing; the few cells with an
// edge, where the strip scans start, are noted in starts in the same walk.
void loadMeshWindow(IndexGrid<Terrain::MaterialInfo> const& grid, TerrainMaterialWindow& window,
                    TerrainStripStarts& starts, int x0, int y0, int x1, int y1, int columns, int rows) {
    starts.source = nullptr;
    if (!TerrainStripStarts::fits(x1 - x0, y1 - y0)) {
        window.load(grid, x0, y0, x1, y1, columns, rows);
        return;
    }
    starts.clear(&grid, x0, y0, x1 - x0, y1 - y0);
    window.load(grid, x0, y0, x1, y1, columns, rows,
                [&starts](Terrain::MaterialInfo const* from, int n, int i0, int r) {
                    noteRowStarts(starts, from, n, i0, r);
                });
}

} // namespace

void Terrain::_createTerrainGrids(int blockColumns, int blockRows) {
    _deleteTerrainGrids();
    mFillVBOs = new IndexGrid<std::map<int, VBOData>>(blockColumns, blockRows);
    mEdgeVBOs = new IndexGrid<std::map<int, VBOData>>(blockColumns, blockRows);
    if (mEdgeStripCells.empty()) {
        mEdgeStripCapacity = kBlockCells * kBlockCells;
        mEdgeStripCells.assign(static_cast<size_t>(mEdgeStripCapacity), EdgeStripCell());
        mOutlinePoints.assign(static_cast<size_t>(mEdgeStripCapacity), Vector2());
    }
}

void Terrain::_deleteTerrainGrids() {
    _cleanupVboVao();
    delete mFillVBOs;
    mFillVBOs = nullptr;
    delete mEdgeVBOs;
    mEdgeVBOs = nullptr;
}

void Terrain::_flagCellForRedraw(GridCell const& c) {
    if (!mBlockDirty || c.x < 0 || c.y < 0) {
        return;
    }
    int const bx = c.x >> kBlockShift;
    int const by = c.y >> kBlockShift;
    int const columns = mBlockDirty->width;
    int const rows = mBlockDirty->height;
    if (bx >= columns || by >= rows) {
        return;
    }
    bool const left = c.x - bx * kBlockCells <= kRedrawReach && bx > 0;
    bool const right = (bx + 1) * kBlockCells - c.x <= kRedrawReach && bx < columns - 1;
    bool const top = c.y - by * kBlockCells <= kRedrawReach && by > 0;
    bool const bottom = (by + 1) * kBlockCells - c.y <= kRedrawReach && by < rows - 1;
    auto flag = [&](int x, int y) { mBlockDirty->cells[y * columns + x] = 1; };
    flag(bx, by);
    if (top) {
        flag(bx, by - 1);
        if (left) {
            flag(bx - 1, by - 1);
        }
        if (right) {
            flag(bx + 1, by - 1);
        }
    }
    if (left) {
        flag(bx - 1, by);
    }
    if (right) {
        flag(bx + 1, by);
    }
    if (bottom) {
        flag(bx, by + 1);
        if (left) {
            flag(bx - 1, by + 1);
        }
        if (right) {
            flag(bx + 1, by + 1);
        }
    }
}

void Terrain::remesh(IndexGrid<MaterialInfo>* grid, RemeshBlocks const& blocks, MaterialType const* materials,
                     int materialCount) {
    // Each pass reads the redraw flags anew: the clean-up of one pass may flag more blocks.
    auto forBlocks = [&](auto&& pass) {
        for (int by = 0; by < blocks.rows; ++by) {
            for (int bx = 0; bx < blocks.columns; ++bx) {
                if (!blocks.flags || blocks.flags->cells[by * blocks.columns + bx] != 0) {
                    pass(GridCell(bx, by));
                }
            }
        }
    };
    mFillVerts.clear();
    mEdgeVerts.clear();
    // The blocks flagged now have their collision status reset before any clean-up; the
    // clean-up reads neither that status nor the edge flags, and a cell it clears is reset
    // to the same open status, so each block is reset as its own clean-up starts, in the
    // same walk over its cells.
    int const blockCount = blocks.columns * blocks.rows;
    mResetDue.assign(static_cast<size_t>(std::max(blockCount, 0)), 1);
    if (blocks.flags) {
        for (int i = 0; i < blockCount; ++i) {
            mResetDue[static_cast<size_t>(i)] = blocks.flags->cells[i] != 0 ? 1 : 0;
        }
    }
    // Every block's edge fill comes before its collision strips: the strips' start cells are
    // kept as bits from there on (their bits need no clearing: each block's are written by
    // its fill before they are read).
    if (grid) {
        mCollisionStartsGrid = grid;
        mCollisionStartsStride = (grid->width + 63) / 64 + 1;
        size_t const words = static_cast<size_t>(mCollisionStartsStride) * static_cast<size_t>(grid->height);
        if (mCollisionStarts.size() < words) {
            mCollisionStarts.resize(words);
        }
        mCollisionStartsBlockColumns = blocks.columns;
        mCollisionStartsFilled.assign(static_cast<size_t>(std::max(blockCount, 0)) * 4, -1);
    }
    mFillStartsGrid = grid;
    mFillStartsValid = false;
    forBlocks([&](GridCell const& block) {
        mResetBeforeCleanup = mResetDue[static_cast<size_t>(block.y * blocks.columns + block.x)] != 0;
        calculateCollisionForGrid(grid, mFillVerts, mEdgeVerts, block);
    });
    mResetBeforeCleanup = false;
    _startEdgeMarks(grid, blocks.columns, blocks.rows);
    forBlocks([&](GridCell const& block) { createCollisionForGrid(grid, mFillVerts, mEdgeVerts, block); });
    mCollisionStartsGrid = nullptr;
    forBlocks([&](GridCell const& block) {
        // Meshing changes no material: the block's materials are read once for all of them.
        mMeshWindowFresh = false;
        for (int i = 0; i < materialCount; ++i) {
            mFillVerts.clear();
            mEdgeVerts.clear();
            mMeshWindowKept = i > 0;
            createPolygonsForGrid(grid, mFillVerts, mEdgeVerts, block.x, block.y, materials[i]);
        }
        mMeshWindowKept = false;
        _calculateClosestEdgeCellsForVisBlock(grid, block);
        mMeshWindowFresh = false;
    });
    mEdgeMarksGrid = nullptr;
    mFillStartsGrid = nullptr;
    mFillStartsValid = false;
    if (mTerrainBuffers) {
        mTerrainBuffers->unbindArrayBuffer();
    }
}

void Terrain::_startEdgeMarks(IndexGrid<MaterialInfo> const* grid, int blockColumns, int blockRows) {
    static_assert(64 % kBlockCells == 0, "a block's row of cells lies in one word of bits");
    mEdgeMarksGrid = nullptr;
    if (!grid || mResetDue.size() != static_cast<size_t>(std::max(blockColumns * blockRows, 0))) {
        return;
    }
    mEdgeMarksGrid = grid;
    mEdgeMarksBlockColumns = blockColumns;
    mEdgeMarksStride = (grid->width + 63) / 64;
    size_t const words = static_cast<size_t>(mEdgeMarksStride) * static_cast<size_t>(grid->height);
    if (mEdgeMarks.size() < words) {
        mEdgeMarks.resize(words);
    }
    for (int by = 0; by < blockRows; ++by) {
        for (int bx = 0; bx < blockColumns; ++bx) {
            if (mResetDue[static_cast<size_t>(by * blockColumns + bx)] == 0) {
                continue;
            }
            TerrainBlockRange const r(bx, by, grid->width, grid->height);
            if (r.x1 <= r.x0) {
                continue;
            }
            uint64_t const keep = ~((((uint64_t(1) << (r.x1 - r.x0)) - 1)) << (r.x0 & 63));
            for (int y = r.y0; y < r.y1; ++y) {
                mEdgeMarks[static_cast<size_t>(y * mEdgeMarksStride + (r.x0 >> 6))] &= keep;
            }
        }
    }
}

bool Terrain::_edgeMarksServe(IndexGrid<MaterialInfo> const* grid, GridCell const& block) const {
    if (!grid || grid != mEdgeMarksGrid || !mMeshWindowFresh || block.x < 0 || block.y < 0 ||
        block.x >= mEdgeMarksBlockColumns) {
        return false;
    }
    size_t const i = static_cast<size_t>(block.y) * static_cast<size_t>(mEdgeMarksBlockColumns) +
                     static_cast<size_t>(block.x);
    TerrainBlockRange const r(block.x, block.y, grid->width, grid->height);
    TerrainMaterialWindow const& w = mMaterialWindow;
    // A block past the grid's last cells (an empty range) is left to the records.
    return r.x1 > r.x0 && r.y1 > r.y0 && i < mResetDue.size() && mResetDue[i] != 0 && w.source == grid &&
           w.x0 == r.x0 && w.y0 == r.y0 && w.width >= r.x1 - r.x0 && w.height >= r.y1 - r.y0;
}

bool Terrain::_meshWindowFromFill(IndexGrid<MaterialInfo> const& grid, int x0, int y0, int x1, int y1) {
    TerrainStripStarts const& fill = mFillStarts;
    TerrainMaterialWindow& window = mMaterialWindow;
    int const w = x1 - x0;
    int const h = y1 - y0;
    if (!mFillStartsValid || mFillStartsGrid != &grid || fill.source != &grid ||
        mClearCount != mFillStartsClears || fill.x0 != x0 || fill.y0 != y0 || w <= 0 || h <= 0 ||
        !TerrainStripStarts::fits(w, h) || x0 < 0 || y0 < 0 || x1 > grid.width || y1 > grid.height ||
        !window.holds(&grid, x0 - 1, y0 - 1, x0 + fill.width + 1, y0 + fill.height + 1)) {
        return false;
    }
    // The fill's cells come from the clean-up window, the rest from the records; the new
    // window is built aside and then takes the old one's place.
    int const cw = std::min(fill.width, w);
    int const ch = std::min(fill.height, h);
    std::vector<uint8_t>& cells = mSpareWindowCells;
    cells.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    TerrainStripStarts& starts = mStripStarts;
    starts.clear(&grid, x0, y0, w, h);
    uint64_t const rowsKept = ch >= 64 ? ~uint64_t(0) : (uint64_t(1) << ch) - 1;
    for (int i = 0; i < cw; ++i) {
        for (int k = 0; k < TerrainStripStarts::kMaterials; ++k) {
            starts.smoothing[k][i] = fill.smoothing[k][i] & rowsKept;
        }
        starts.rockOutline[i] = fill.rockOutline[i] & rowsKept;
    }
    for (int r = 0; r < ch; ++r) {
        uint8_t* to = cells.data() + r * w;
        std::memcpy(to, window.at(x0, y0 + r), static_cast<size_t>(cw));
        // The few cells past the fill's columns, from the records.
        MaterialInfo const* from = grid.cells + (y0 + r) * grid.width + x0 + cw;
        TerrainMaterialWindow::gather(from, w - cw, to + cw);
        noteRowStarts(starts, from, w - cw, cw, r);
    }
    for (int r = ch; r < h; ++r) {
        MaterialInfo const* from = grid.cells + (y0 + r) * grid.width + x0;
        TerrainMaterialWindow::gather(from, w, cells.data() + r * w);
        noteRowStarts(starts, from, w, 0, r);
    }
    window.cells.swap(cells);
    window.source = &grid;
    window.x0 = x0;
    window.y0 = y0;
    window.width = w;
    window.height = h;
    return true;
}

bool Terrain::_collisionStartsFilled(int x0, int y0, int x1, int y1, bool mark) {
    int const bx = x0 >> kBlockShift;
    int const by = y0 >> kBlockShift;
    size_t const slot = (static_cast<size_t>(by) * static_cast<size_t>(mCollisionStartsBlockColumns) +
                         static_cast<size_t>(bx)) * 4;
    if (x0 < 0 || y0 < 0 || bx >= mCollisionStartsBlockColumns || slot + 4 > mCollisionStartsFilled.size()) {
        return false;
    }
    int* range = &mCollisionStartsFilled[slot];
    if (mark) {
        range[0] = x0;
        range[1] = y0;
        range[2] = x1;
        range[3] = y1;
        return true;
    }
    return range[0] == x0 && range[1] == y0 && range[2] == x1 && range[3] == y1;
}

void Terrain::createPolygonsForGrid(IndexGrid<MaterialInfo>* grid) {
    if (!grid || !mBlockDirty || !mGrid) {
        return;
    }
    static MaterialType const kMaterials[3] = {TumbelConstants::MATERIAL_DIRT, TumbelConstants::MATERIAL_ROCK,
                                               TumbelConstants::MATERIAL_ICE};
    remesh(grid, RemeshBlocks{mBlockDirty->width, mBlockDirty->height, mBlockDirty}, kMaterials, 3);
}

void Terrain::createPolygonsForGrid(IndexGrid<MaterialInfo>* grid,
                                    std::vector<MaterialType> const& materials) {
    if (!grid || !mBlockGrid || !mGrid) {
        return;
    }
    remesh(grid, RemeshBlocks{mBlockGrid->columns, mBlockGrid->rows, nullptr}, materials.data(),
           static_cast<int>(materials.size()));
}

void Terrain::rebuildPolygonsForGrid() {
    createPolygonsForGrid(mMaterialGrid, {TumbelConstants::MATERIAL_DIRT, TumbelConstants::MATERIAL_ROCK,
                                          TumbelConstants::MATERIAL_ICE});
}

void Terrain::createPolygonsForGrid(IndexGrid<MaterialInfo>* grid,
                                    std::vector<PositionTwoTextureColorVert>& fill,
                                    std::vector<PositionTwoTextureColorVert>& edge, int bx, int by,
                                    MaterialType m) {
    if (!grid || !mGrid || !mVisitedCells || m < TumbelConstants::MATERIAL_DIRT ||
        m > TumbelConstants::MATERIAL_ICE) {
        return;
    }
    int const columns = std::min(grid->width, mVisitedCells->width);
    int const rows = std::min(grid->height, mVisitedCells->height);
    if (bx < 0 || by < 0) {
        return;
    }
    TerrainBlockRange const block(bx, by, columns, rows);
    int const x0 = block.x0;
    int const y0 = block.y0;
    int const x1 = block.x1;
    int const y1 = block.y1;

    // Quads and strips start only at cells of the material, all within the strip range: a
    // material absent from it has nothing to mesh, and its buffers are only emptied. The
    // range's materials are read once, a byte each, for the presence test and the quads.
    GridCell const stripMin(x0, y0);
    GridCell const stripMax(std::min(x1 + 5, columns), std::min(y1 + 5, rows));
    TerrainMaterialWindow& window = mMaterialWindow;
    int const windowX1 = std::min(stripMax.x, columns - 1) + 1;
    int const windowY1 = std::min(stripMax.y, rows - 1) + 1;
    if ((!mMeshWindowKept || !window.holds(grid, x0, y0, windowX1, windowY1)) &&
        !(columns == grid->width && rows == grid->height &&
          _meshWindowFromFill(*grid, x0, y0, windowX1, windowY1))) {
        loadMeshWindow(*grid, window, mStripStarts, x0, y0, windowX1, windowY1, columns, rows);
    }
    mMeshWindowFresh = columns == grid->width && rows == grid->height;
    bool const present = !window.cells.empty() && std::memchr(window.cells.data(), static_cast<int>(m),
                                                              window.cells.size()) != nullptr;

    Vostrel::SharedPtr<Vostrel::Texture> texture;
    if (static_cast<size_t>(m - 1) < mWorld.mMaterialTextures.size()) {
        texture = mWorld.mMaterialTextures[static_cast<size_t>(m - 1)];
    }
    if (present) {
        // The largest quads, row by row: each grows right and down over cells of the
        // material no earlier quad took.
        QuadCells cells;
        cells.load(window.at(x0, y0), window.width, x1 - x0, y1 - y0, static_cast<uint8_t>(m));
        Vector2 const ref(mWorld.mWorldBounds.mMin.x, mWorld.mWorldBounds.mMax.y);
        int const t = std::min(static_cast<int>(m), 3);
        UVMap const uvMap = _uvMap(texture, ref);
        ShadowUVMap const shadowMap = _shadowUVMap(mShadowOffset[t], mShadowAngle[t], ref);
        for (int y = 0; y < cells.rows; ++y) {
            while (cells.free[y] != 0) {
                int const x = __builtin_ctzll(cells.free[y]);
                int width = 1;
                int height = 1;
                cells.free[y] &= ~(uint64_t(1) << x);
                cells.grow(x, y, width, height);
                _putQuad(m, uvMap, shadowMap, fill, GridCell(x0 + x, y0 + y),
                         GridCell(x0 + x + width - 1, y0 + y + height - 1));
            }
        }
    }

    std::map<int, VBOData>* edgeMap = mEdgeVBOs && bx < mEdgeVBOs->width && by < mEdgeVBOs->height
                                          ? &mEdgeVBOs->cells[by * mEdgeVBOs->width + bx]
                                          : nullptr;
    std::map<int, VBOData>* fillMap = mFillVBOs && bx < mFillVBOs->width && by < mFillVBOs->height
                                          ? &mFillVBOs->cells[by * mFillVBOs->width + bx]
                                          : nullptr;
    bool const hasEdge = edgeMap && edgeMap->count(m) > 0;
    if (!present) {
        if ((m == TumbelConstants::MATERIAL_DIRT || m == TumbelConstants::MATERIAL_ICE) && !hasEdge) {
            return;
        }
    } else if (m == TumbelConstants::MATERIAL_DIRT || m == TumbelConstants::MATERIAL_ICE) {
        if (!hasEdge) {
            return;
        }
        mStripStartsActive = true;
        _processSmoothingStrips(grid, stripMin, stripMax, m, ConsiderSameDefault(), EDGE_TYPE_SMOOTHING, fill,
                                edge, 3, -1);
    } else {
        mStripStartsActive = true;
        _processSmoothingStrips(grid, stripMin, stripMax, m, ConsiderSameDefault(), EDGE_TYPE_SMOOTHING, fill,
                                edge, 1, -1);
        if (hasEdge) {
            _processSmoothingStrips(grid, stripMin, stripMax, m, ConsiderSameRockOutline(), EDGE_TYPE_OUTLINE,
                                    fill, edge, 2, -1);
        }
    }
    mStripStartsActive = false;

    // A block whose mesh outgrew its buffer gets a bigger buffer rather than losing geometry.
    auto uploadInto = [&](VBOData& record, std::vector<PositionTwoTextureColorVert> const& verts) {
        int const count = static_cast<int>(verts.size());
        if (count > record.capacity && mTerrainBuffers) {
            if (!mBufferGrowthLogged) {
                mBufferGrowthLogged = true;
                Vostrel::Logger::printf("Tumbel", 3,
                                        "Terrain::createPolygonsForGrid - block (%d, %d) needs %d vertices, "
                                        "more than its buffer's %d: growing it\n",
                                        bx, by, count, record.capacity);
            }
            mTerrainBuffers->resizeBuffer(record.buffer, count);
            record.capacity = count;
        }
        record.numVerts = count;
        if (mTerrainBuffers) {
            mTerrainBuffers->upload(record.buffer, verts.empty() ? nullptr : verts.data(), count);
        }
    };
    if (hasEdge) {
        uploadInto((*edgeMap)[m], edge);
    }
    if (fillMap) {
        auto it = fillMap->find(m);
        if (it != fillMap->end()) {
            uploadInto(it->second, fill);
        }
    }
}

void Terrain::_createPolyWithGridCells(MaterialType m, Vostrel::SharedPtr<Vostrel::Texture> texture,
                                       std::vector<PositionTwoTextureColorVert>& verts, GridCell topLeft,
                                       GridCell bottomRight) {
    if (!mGrid) {
        return;
    }
    Vector2 const ref(mWorld.mWorldBounds.mMin.x, mWorld.mWorldBounds.mMax.y);
    int const t = std::min(static_cast<int>(m), 3);
    _putQuad(m, _uvMap(texture, ref), _shadowUVMap(mShadowOffset[t], mShadowAngle[t], ref), verts, topLeft,
             bottomRight);
}

// Flattened, so each vertex is constructed in the buffer itself rather than aside and copied.
__attribute__((flatten)) void Terrain::_putQuad(MaterialType m, UVMap const& uvMap,
                                                ShadowUVMap const& shadowMap,
                                                std::vector<PositionTwoTextureColorVert>& verts,
                                                GridCell topLeft, GridCell bottomRight) {
    float const hw = std::fabs(mGrid->cellSize.x) * 0.5f;
    float const hh = std::fabs(mGrid->cellSize.y) * 0.5f;
    Vector2 const cT = mGrid->getCellPos(topLeft);
    Vector2 const cB = mGrid->getCellPos(bottomRight);
    Vector2 const q1(cT.x - hw, cT.y + hh);
    Vector2 const q2(cT.x - hw, cB.y - hh);
    Vector2 const q3(cB.x + hw, cT.y + hh);
    Vector2 const q4(cB.x + hw, cB.y - hh);
    int const t = std::min(static_cast<int>(m), 3);
    Vostrel::Color const colour = mMaterialColor[t];
    bool const shadowFirst = m == TumbelConstants::MATERIAL_DIRT || m == TumbelConstants::MATERIAL_ROCK;
    // Four corners, six vertices (the first and last corner twice). Each vertex is built
    // in its place: one built aside is copied in by wide reads of stores still in flight.
    Vector2 first[4];
    Vector2 second[4];
    Vector2 const* const q[4] = {&q1, &q2, &q3, &q4};
    for (int k = 0; k < 4; ++k) {
        Vector2 const& p = *q[k];
        Vector2 const uv = uvMap(p.x, p.y);
        Vector2 const shadow = shadowMap(p.x, p.y);
        first[k] = shadowFirst ? shadow : uv;
        second[k] = shadowFirst ? uv : shadow;
    }
    for (int k : {0, 0, 1, 2, 3, 3}) {
        verts.emplace_back(*q[k], first[k], second[k], colour);
    }
}

void Terrain::_addSmoothingTriangle(Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                    std::vector<PositionTwoTextureColorVert>& verts, Vector2 const& ref,
                                    Vector2 const& a, Vector2 const& b, Vector2 const& c, unsigned colour,
                                    Vector2 const& texelOffset, MaterialType m) {
    int const t = std::min(std::max(static_cast<int>(m), 0), 3);
    Vostrel::Color const col(static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                             static_cast<int>((colour >> 16) & 0xff),
                             static_cast<int>((colour >> 24) & 0xff));
    bool const shadowFirst = m == TumbelConstants::MATERIAL_DIRT || m == TumbelConstants::MATERIAL_ROCK;
    _putSmoothingTriangle(_uvMap(texture, ref), _shadowUVMap(texelOffset, mShadowAngle[t], ref), verts, a, b,
                          c, col, shadowFirst);
}

// Flattened for the same reason as _putQuad.
__attribute__((flatten)) void Terrain::_putSmoothingTriangle(UVMap const& uvMap, ShadowUVMap const& shadowMap,
                                                             std::vector<PositionTwoTextureColorVert>& verts,
                                                             Vector2 const& a, Vector2 const& b,
                                                             Vector2 const& c, Vostrel::Color const& colour,
                                                             bool shadowFirst) {
    // Built in place, as a quad's vertices are.
    Vector2 first[3];
    Vector2 second[3];
    Vector2 const* const q[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
        Vector2 const& p = *q[k];
        Vector2 const uv = uvMap(p.x, p.y);
        Vector2 const shadow = shadowMap(p.x, p.y);
        first[k] = shadowFirst ? shadow : uv;
        second[k] = shadowFirst ? uv : shadow;
    }
    for (int k : {0, 0, 1, 2, 2}) {
        verts.emplace_back(*q[k], first[k], second[k], colour);
    }
}

Vector2 Terrain::_uvForPos(Vostrel::SharedPtr<Vostrel::Texture> const& texture, float x, float y,
                           Vector2 const& ref) const {
    return _uvMap(texture, ref)(x, y);
}

Terrain::UVMap Terrain::_uvMap(Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                               Vector2 const& ref) const {
    Vostrel::Rect const rect = texture ? texture->getTextureRect() : Vostrel::Rect::UnitRect;
    UVMap map;
    map.position = rect.mPosition;
    map.size = rect.mSize;
    map.ref = ref;
    map.scaleX = mWorld.mUVScale;
    map.scaleY = mWorld.mUVScaleNeg;
    return map;
}

Vector2 Terrain::_shadowUVForPos(Vector2 const& texelOffset, float angle, float x, float y,
                                 Vector2 const& ref) const {
    return _shadowUVMap(texelOffset, angle, ref)(x, y);
}

Terrain::ShadowUVMap Terrain::_shadowUVMap(Vector2 const& texelOffset, float angle,
                                           Vector2 const& ref) const {
    // The terrain render target, while absent, reads as the whole of a 1024 x 1024 texture.
    Vostrel::Rect rect = Vostrel::Rect::UnitRect;
    Vector2 size(1024.0f, 1024.0f);
    if (mWorld.mRockRTT) {
        rect = mWorld.mRockRTT->getTextureRect();
        Vector2 const s = mWorld.mRockRTT->getTextureSize();
        if (s.x > 0.0f && s.y > 0.0f) {
            size = s;
        }
    }
    // The few shadow angles come again and again: the last one's cosine and sine are kept.
    thread_local struct {
        bool set = false;
        uint32_t angleBits = 0;
        float c = 1.0f;
        float s = 0.0f;
    } trig;
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    if (!trig.set || bits != trig.angleBits) {
        trig.set = true;
        trig.angleBits = bits;
        trig.c = std::cos(angle);
        trig.s = std::sin(angle);
    }
    ShadowUVMap map;
    map.c = trig.c;
    map.s = trig.s;
    map.width = mGrid && mGrid->width != 0.0f ? mGrid->width : 1.0f;
    map.height = mGrid && mGrid->height != 0.0f ? mGrid->height : -1.0f;
    map.ref = ref;
    map.size = rect.mSize;
    map.offset = Vector2(texelOffset.x / size.x, texelOffset.y / size.y);
    return map;
}

void Terrain::_initializeMaterialVBOs() {
    if (!mFillVBOs || !mEdgeVBOs || !mTerrainBuffers) {
        return;
    }
    auto makeRecord = [&](int capacity) {
        VBOData record;
        record.buffer = mTerrainBuffers->createBuffer(capacity);
        record.capacity = capacity;
        record.numVerts = 0;
        Vostrel::VertexArraysObject& vao = record.vao;
        vao.mBuffer = record.buffer;
        auto set = [](Vostrel::VertexArraysObject::ArrayRecord& a, GLint size, GLenum type, size_t offset) {
            GLsizei const stride = static_cast<GLsizei>(sizeof(PositionTwoTextureColorVert));
            a.enabled = true;
            a.size = size;
            a.type = type;
            a.stride = stride;
            a.pointer = reinterpret_cast<void const*>(offset);
        };
        set(vao.mVertexArray, 2, GL_FLOAT, 0);
        set(vao.mTexCoordArray[0], 2, GL_FLOAT, 8);
        set(vao.mTexCoordArray[1], 2, GL_FLOAT, 16);
        set(vao.mColorArray[0], 4, GL_UNSIGNED_BYTE, 24);
        return record;
    };
    int const count = std::min(mFillVBOs->count, mEdgeVBOs->count);
    for (int i = 0; i < count; ++i) {
        for (int m = 1; m <= 3; ++m) {
            mFillVBOs->cells[i][m] = makeRecord(TumbelConstants::MATERIAL_FILL_MAX_VERTS);
            mEdgeVBOs->cells[i][m] = makeRecord(TumbelConstants::MATERIAL_EDGE_MAX_VERTS);
        }
    }
    mTerrainBuffers->unbindArrayBuffer();
}

void Terrain::_cleanupVboVao() {
    for (IndexGrid<std::map<int, VBOData>>* maps : {mFillVBOs, mEdgeVBOs}) {
        if (!maps) {
            continue;
        }
        for (int i = 0; i < maps->count; ++i) {
            for (auto& entry : maps->cells[i]) {
                VBOData& record = entry.second;
                record.vao.mBuffer = 0;
                if (record.buffer != 0 && mTerrainBuffers) {
                    mTerrainBuffers->deleteBuffer(record.buffer);
                }
                record.buffer = 0;
            }
            maps->cells[i].clear();
        }
    }
}

} // namespace Tumbel
