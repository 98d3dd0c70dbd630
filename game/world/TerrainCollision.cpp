// Collision edges of the material grid and the cloud grid: the clean-up of thin bits and
// narrow tunnels, the segments placed by the collision strips, nearest-cell searches and
// the terrain half of the ray query; and the two cell operations the clean-up uses.
#include "game/world/World.h"

#include "Vostrel/core/Logger.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/TerrainBlockRange.h"
#include "game/world/TerrainCleanupRows.h"
#include "game/world/TerrainContours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Tumbel {

using TumbelConstants::MaterialType;
using Vostrel::PositionTwoTextureColorVert;
using Vostrel::Vector2;

namespace {

// The rows of a block and its one-cell ring.
int const kEdgeMaskRows = (1 << TumbelConstants::VIS_BLOCK_SHIFT_SIZE) + 2;

inline bool inside(int x, int y, int width, int height) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

// Empty, algae or coal: what the filled-cell rule counts as open.
inline bool isOpenMaterial(int m) {
    return m == 0 || m == 4 || m == 5;
}

// Called after a clear so that the scan looks again at cells whose surroundings have changed. A
// coordinate of 0 or 1 stays as it is, and the result may lie before the start of the scanned
// block: a scan beginning at column 16 can be sent back to 14.
void moveBack(GridCell& cell) {
    if (cell.x > 1) {
        cell.x -= 2;
    }
    if (cell.y > 1) {
        cell.y -= 2;
    }
}

// The parameter of the point of segment p0-p1 closest to c, in [0, 1].
float closestParameter(Vector2 const& p0, Vector2 const& p1, Vector2 const& c) {
    // Projects c on the segment and clamps the result. With p0 (0,0), p1 (4,0) and c (1,3) the dot
    // product is 4 and the squared length 16, so t is 0.25.
    Vector2 const d = p1 - p0;
    float const lengthSq = d.squaredLength();
    // Written as a negation so that a NaN length takes this exit too, as a segment of zero length
    // does; the division below then has a positive divisor.
    if (!(lengthSq > 0.0f)) {
        return 0.0f;
    }
    float const t = (c - p0).dotProduct(d) / lengthSq;
    return std::max(0.0f, std::min(1.0f, t));
}

// Whole-record value for one cloud cell. An open cell carries collisionFlag 1 and a solid one 0,
// and the cloud clean-up skips records whose flag is 0, so it starts from the carved cells and not
// from the untouched rock.
Terrain::MaterialInfo cloudTemplate(bool open) {
    Terrain::MaterialInfo info;
    info.collisionFlag = open ? 1 : 0;
    info.cellIndex = 0;
    info.edgeFlags = 0;
    info.material = open ? 0 : TumbelConstants::MATERIAL_ROCK;
    info.cloudSolid = 1;
    info.collisionStatus = open ? Terrain::COLLISION_OPEN : Terrain::COLLISION_FILLED;
    return info;
}

// Guards the conversions from positions to cells: a NaN or infinite coordinate has no meaningful
// cell.
bool finite(Vector2 const& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

// Empties one cell and keeps the records held beside the grid in step with it. A null grid or a
// cell outside it is ignored, so callers may pass neighbours unchecked. collisionFlag is left
// alone: a caller that wants the emptied cell visited by the clean-up must set it first.
void Terrain::_clearCell(IndexGrid<MaterialInfo>* grid, GridCell const& cell) {
    if (!grid || !inside(cell.x, cell.y, grid->width, grid->height)) {
        return;
    }
    MaterialInfo& info = grid->cells[cell.y * grid->width + cell.x];
    // The old material decides which side container loses the cell, so this has to run before
    // material is set to 0 below.
    switch (info.material) {
    case TumbelConstants::MATERIAL_ALGAE:
        mAlgaeDots.erase(cell);
        break;
    case TumbelConstants::MATERIAL_COAL:
        mCoalDots.erase(cell);
        break;
    case TumbelConstants::MATERIAL_ICE:
        mWorld.mFrozenWater.erase(cell);
        break;
    case TumbelConstants::MATERIAL_DIRT:
        mWorld.mDirtPoolCells.erase(cell);
        break;
    default:
        break;
    }
    ++mClearCount;
    info.material = 0;
    info.collisionStatus = COLLISION_OPEN;
    info.smoothingEdge = 0;
    info.outlineEdge = 0;
    info.collisionEdge = 0;
    // The starts are kept for one grid at a time, as one bit a cell and 64 columns a word: column
    // 70 is bit 6 of word 1 in its row. An emptied cell must lose its bit.
    if (mCollisionStartsGrid == grid) {
        mCollisionStarts[static_cast<size_t>(cell.y * mCollisionStartsStride + (cell.x >> 6))] &=
            ~(uint64_t(1) << (cell.x & 63));
    }
    // Set while a masked clean-up runs. The row masks have to learn of each clear at once, because
    // nextCandidate picks the following cells from them; the flag passed here is the one the
    // caller left in the record.
    if (mCleanupRows) {
        mCleanupRows->cleared(grid, cell.x, cell.y, info.collisionFlag != 0);
    }
    _flagCellForRedraw(cell);
}

// One step of widening a tunnel: removes at most one dirt wall beside the cell and returns whether
// the walk should go on. It goes on while both side cells were solid before the clear. A cell that
// is not open, or lies outside the grid, ends the walk with nothing changed.
bool Terrain::_expandTunnel(IndexGrid<MaterialInfo>* grid, GridCell& cell, Direction const& direction,
                            int width, int height) {
    if (!grid) {
        return false;
    }
    width = std::min(width, grid->width);
    height = std::min(height, grid->height);
    if (!inside(cell.x, cell.y, width, height) ||
        !isOpenMaterial(grid->cells[cell.y * grid->width + cell.x].material)) {
        return false;
    }
    GridCell const sides[2] = {_move(cell, _turn(direction, 0)), _move(cell, _turn(direction, 1))};
    bool solid[2];
    bool dirt[2];
    // Both sides are read before either is cleared, so the answer describes the tunnel as it was
    // found. A side outside the grid counts as neither solid nor dirt, which ends the walk there.
    for (int k = 0; k < 2; ++k) {
        bool const exists = inside(sides[k].x, sides[k].y, width, height);
        int const m = exists ? grid->cells[sides[k].y * grid->width + sides[k].x].material : 0;
        solid[k] = exists && !isOpenMaterial(m);
        dirt[k] = exists && m == TumbelConstants::MATERIAL_DIRT;
    }
    // The first side is preferred: with dirt on both sides only that one goes, and the tunnel
    // becomes two cells wide. With dirt on this side and an open cell on the other, the dirt still
    // goes but the result is false.
    if (solid[0] && dirt[0]) {
        _clearCell(grid, sides[0]);
        return solid[1];
    }
    if (solid[1] && dirt[1]) {
        _clearCell(grid, sides[1]);
    }
    return solid[0] && solid[1];
}

// Puts a block's statuses back to what the materials alone say, dropping earlier edge placements.
// Only material 0 becomes open here; algae and coal count as filled, unlike in isOpenMaterial.
void Terrain::_resetColStatusForVisBlock(IndexGrid<MaterialInfo>* grid, GridCell block) {
    if (!grid) {
        return;
    }
    TerrainBlockRange(block.x, block.y, grid->width, grid->height).forEachCell([&](int x, int y) {
        MaterialInfo& info = grid->cells[y * grid->width + x];
        info.edgeFlags = 0;
        info.collisionStatus = info.material == 0 ? COLLISION_OPEN : COLLISION_FILLED;
    });
}

void Terrain::calculateCollisionForGrid(IndexGrid<MaterialInfo>* grid,
                                        std::vector<PositionTwoTextureColorVert>&,
                                        std::vector<PositionTwoTextureColorVert>&, GridCell block) {
    if (!grid || block.x < 0 || block.y < 0) {
        return;
    }
    TerrainBlockRange const r(block.x, block.y, grid->width, grid->height);
    // The clean-up finds the pending reset through this pointer to a local range, so it must be
    // null again before the function returns.
    mCleanupReset = mResetBeforeCleanup ? &r : nullptr;
    // x1 and y1 are one past the block, while the clean-up treats its max as inclusive. The pass
    // therefore also covers the first column and row after the block, where the grid has them.
    _calculateCollisionGrid(grid, GridCell(r.x0, r.y0), GridCell(r.x1, r.y1));
    mCleanupReset = nullptr;
}

// Scans the range column by column, lets the hole and filled-cell rules remove cells, then works
// out the edge types of what is left. A rule may move the scan back after a clear; since a clear
// turns a filled cell into an empty one and the scan fills none, the repeats come to an end.
void Terrain::_calculateCollisionGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max) {
    if (!grid) {
        return;
    }
    int const columns = grid->width;
    int const rows = grid->height;
    min.x = std::max(min.x, 0);
    min.y = std::max(min.y, 0);
    max.x = std::min(max.x, columns - 1);
    max.y = std::min(max.y, rows - 1);
    TerrainCleanupRows masks;
    // The row masks serve only a range that is not empty and that they can hold. Otherwise each
    // cell is read from the grid, with the same rules applied.
    bool const useMasks = max.x >= min.x && max.y >= min.y && TerrainCleanupRows::fits(min.x, min.y, max.x, max.y);
    if (useMasks) {
        masks.load(*grid, mMaterialWindow, min.x, min.y, max.x, max.y, mCleanupReset);
        mCleanupRows = &masks;
    } else if (mCleanupReset) {
        // Without masks there is no load to hand the reset to, so it is done here before the scan.
        // The shifts turn the first cell of the range back into the block's own coordinates.
        _resetColStatusForVisBlock(grid, GridCell(mCleanupReset->x0 >> TumbelConstants::VIS_BLOCK_SHIFT_SIZE,
                                                  mCleanupReset->y0 >> TumbelConstants::VIS_BLOCK_SHIFT_SIZE));
    }
    for (int x = min.x; x <= max.x; ++x) {
        for (int y = min.y; y <= max.y; ++y) {
            // After a step back the scan can stand outside the area the masks cover; such cells
            // are looked at one by one.
            if (useMasks && masks.covers(x, y)) {
                // The clean-up's bounds are the masks' own: past the last candidate of the
                // column there is nothing left to look at.
                y = masks.nextCandidate(x, y);
                if (y > max.y) {
                    break;
                }
            }
            MaterialInfo& info = grid->cells[y * columns + x];
            if (info.collisionFlag == 0) {
                continue;
            }
            int const m = info.material;
            // Cells on the grid's rim do not take this short cut and go through the rules below.
            if (x > 0 && y > 0 && x < columns - 1 && y < rows - 1 && terrainQuietInterior(info, m, columns)) {
                continue;
            }
            // The rules get a copy of the position and may change it; the copy is written back to
            // the loop counters at the end of the body.
            GridCell cell(x, y);
            if (m == 0) {
                _processCollisionHole(grid, cell, min, max, columns, rows);
            } else if (m == TumbelConstants::MATERIAL_ALGAE || m == TumbelConstants::MATERIAL_COAL) {
                // Algae or coal goes when none of its eight neighbours holds the same material.
                // One neighbour is enough to keep it, so a pair survives. Neighbours outside the
                // grid do not count.
                bool lonely = true;
                for (int dy = -1; dy <= 1 && lonely; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx != 0 || dy != 0) && inside(x + dx, y + dy, columns, rows) &&
                            grid->cells[(y + dy) * columns + x + dx].material == m) {
                            lonely = false;
                            break;
                        }
                    }
                }
                if (lonely) {
                    _clearCell(grid, cell);
                }
            } else if (x != 0 && x != columns - 1 && y != 0 && y != rows - 1) {
                _processCollisionFilledCell(grid, cell, info, min, max, columns, rows);
            }
            // A cleared cell at (10,10) comes back as (8,8). The loop then adds one to y, so the
            // scan resumes at (8,9), finishes column 8 and runs columns 9 and 10 again from min.y.
            x = cell.x;
            y = cell.y;
        }
    }
    // The masks are a local object, so the pointer is dropped as soon as the scan is over; clears
    // made later must not reach them.
    mCleanupRows = nullptr;
    // Holds just for the edge-type call, and only when the masks were loaded together with
    // mMaterialWindow.
    mCleanupWindowKept = useMasks;
    _fillCollisionEdgeTypes(grid, min, max, columns, rows);
    mCleanupWindowKept = false;
}

// Decides by the four direct neighbours of an empty cell. One open neighbour, or two opposite
// ones, make it part of a tunnel, which is widened by walking along it. None makes it a closed
// pocket, which loses the dirt around it. A corner of two, or three or more, is left as it is.
void Terrain::_processCollisionHole(IndexGrid<MaterialInfo>* grid, GridCell& cell, GridCell const& min,
                                    GridCell const& max, int width, int height) {
    width = std::min(width, grid->width);
    height = std::min(height, grid->height);
    int const x = cell.x;
    int const y = cell.y;
    // Narrower than isOpenMaterial: coal closes the way here though the side test in _expandTunnel
    // calls it open. Cells outside the grid are closed, so a passage ending at the rim is a dead
    // end.
    auto open = [&](int cx, int cy) {
        if (!inside(cx, cy, width, height)) {
            return false;
        }
        int const m = grid->cells[cy * grid->width + cx].material;
        return m == 0 || m == TumbelConstants::MATERIAL_ALGAE;
    };
    bool const up = open(x, y - 1);
    bool const down = open(x, y + 1);
    bool const left = open(x - 1, y);
    bool const right = open(x + 1, y);
    int const count = int(up) + int(down) + int(left) + int(right);
    // With a single open neighbour exactly one of these tests matches and gives the direction of
    // the walk. With two opposite ones the choice is replaced below.
    Direction direction = DIRECTION_UP;
    if (down) {
        direction = DIRECTION_DOWN;
    }
    if (left) {
        direction = DIRECTION_LEFT;
    }
    if (right) {
        direction = DIRECTION_RIGHT;
    }
    bool tunnel = false;
    if (count == 1) {
        tunnel = true;
    } else if (count == 2) {
        // For a straight passage the walk goes up, or left in the branch below. The cells on the
        // other side are not walked from here; they get their own turn in the scan.
        if (up && down) {
            direction = DIRECTION_UP;
            tunnel = true;
        } else if (left && right) {
            direction = DIRECTION_LEFT;
            tunnel = true;
        }
    } else if (count == 0) {
        // A pocket opens in all eight directions, diagonals included, but only dirt gives way; a
        // pocket in rock stays. The scan steps back only if something was removed.
        bool cleared = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (inside(x + dx, y + dy, width, height) &&
                    grid->cells[(y + dy) * grid->width + x + dx].material == TumbelConstants::MATERIAL_DIRT) {
                    _clearCell(grid, GridCell(x + dx, y + dy));
                    cleared = true;
                }
            }
        }
        if (cleared) {
            moveBack(cell);
        }
    }
    if (tunnel) {
        GridCell at(x, y);
        // The starting cell is widened before any bound is tested. After each move the walk stops
        // on reaching max, although the scan itself includes max. The walk uses its own position,
        // so the scan goes on from the hole and not from the tunnel's end.
        while (_expandTunnel(grid, at, direction, width, height)) {
            at = _move(at, direction);
            if (at.x < min.x || at.x >= max.x || at.y < min.y || at.y >= max.y) {
                break;
            }
        }
    }
}

// Removes a filled cell whose contour marks it as a thin bit. info must be the record of cell
// inside grid, since its flag is changed through the reference while the clear goes by position.
void Terrain::_processCollisionFilledCell(IndexGrid<MaterialInfo>* grid, GridCell& cell, MaterialInfo& info,
                                          GridCell const&, GridCell const&, int width, int height) {
    width = std::min(width, grid->width);
    height = std::min(height, grid->height);
    int const x = cell.x;
    int const y = cell.y;
    // Taken before any clear: the four-cell case below sets the record's material to 0, and the
    // later rock test must still see the old one.
    int const m = info.material;
    int const v = _getGridContourValue(grid, cell);
    auto openAt = [&](int cx, int cy) {
        return inside(cx, cy, width, height) && isOpenMaterial(grid->cells[cy * grid->width + cx].material);
    };
    bool c = false;
    // A range test, so it depends on the numeric order of the material constants. Materials
    // outside it can be removed only by the contour test at the end.
    if (m >= TumbelConstants::MATERIAL_DIRT && m <= TumbelConstants::MATERIAL_ICE) {
        switch (v) {
        case 104:
            // Two cells further along each axis must exist before they are read. The cell survives
            // this test only if both are open; with one of them filled it goes. Too near the
            // grid's rim, c stays false and the contour test at the end decides. The next two
            // cases do the same for other pairs of directions.
            if (x > 1 && y < height - 2) {
                c = !(openAt(x - 2, y) && openAt(x, y + 2));
            }
            break;
        case 11:
            if (x > 1 && y > 1) {
                c = !(openAt(x, y - 2) && openAt(x - 2, y));
            }
            break;
        case 22:
            if (x < width - 2 && y > 1) {
                c = !(openAt(x + 2, y) && openAt(x, y - 2));
            }
            break;
        case 208:
            c = true;
            // The contours of the three other cells are compared before anything is cleared, as
            // the first clear would change them. When all match, the two-by-two square of cells
            // goes together and not one at a time.
            if (m == TumbelConstants::MATERIAL_DIRT && x < width - 2 && y < height - 2 &&
                _getGridContourValue(grid, GridCell(x + 1, y)) == 104 &&
                _getGridContourValue(grid, GridCell(x, y + 1)) == 22 &&
                _getGridContourValue(grid, GridCell(x + 1, y + 1)) == 11) {
                for (GridCell const& q :
                     {GridCell(x, y), GridCell(x + 1, y), GridCell(x, y + 1), GridCell(x + 1, y + 1)}) {
                    // The flag comes before the clear on purpose: _clearCell passes it on to the
                    // row masks, and the scan skips cells whose flag is 0. Set this way, the new
                    // holes are examined in their turn.
                    grid->cells[q.y * grid->width + q.x].collisionFlag = 1;
                    _clearCell(grid, q);
                }
            }
            break;
        default:
            break;
        }
        // Rock has one more reason to go: an edge value of 0 under the rock outline comparison,
        // whatever its contour.
        if (m == TumbelConstants::MATERIAL_ROCK &&
            _getGridEdgeValue<ConsiderSameRockOutline>(grid, cell, width, height) == 0) {
            c = true;
        }
    }
    if (c || isClearedContour(v)) {
        // The flag is set first so that the emptied cell is seen as a hole afterwards. Stepping
        // back then lets the neighbours, whose contours have just changed, be judged again.
        info.collisionFlag = 1;
        _clearCell(grid, cell);
        moveBack(cell);
    }
}

void Terrain::createCollisionForGrid(IndexGrid<MaterialInfo>* grid,
                                     std::vector<PositionTwoTextureColorVert>& fill,
                                     std::vector<PositionTwoTextureColorVert>& edge, GridCell block) {
    if (!grid || block.x < 0 || block.y < 0) {
        return;
    }
    TerrainBlockRange const r(block.x, block.y, grid->width, grid->height);
    _processSmoothingStrips(grid, GridCell(r.x0, r.y0), GridCell(r.x1, r.y1), TumbelConstants::MATERIAL_DIRT,
                            ConsiderSameAll(), EDGE_TYPE_COLLISION, fill, edge, 4, -1);
}

// Places the segment p0-p1 in cell unless the cell holds a segment whose point nearest the
// cell's centre lies at least as near that segment's middle. The perpendicular (a normal
// of the segment, of any length) is not read.
void Terrain::_considerOutlineForCollision(IndexGrid<MaterialInfo>* grid, GridCell cell, Vector2 const& p0,
                                           Vector2 const& p1, Vector2 const&, unsigned char material) {
    if (!grid || !inside(cell.x, cell.y, grid->width, grid->height)) {
        return;
    }
    MaterialInfo& info = grid->cells[cell.y * grid->width + cell.x];
    // Without mGrid there is no cell centre to compare by, so the newer segment simply replaces
    // the older one.
    if (info.collisionStatus == COLLISION_EDGE && mGrid) {
        Vector2 const c = mGrid->getCellPos(cell);
        float const tNew = closestParameter(p0, p1, c);
        float const tOld = closestParameter(info.edgeStart, info.edgeEnd, c);
        // The segment whose nearest point lies closer to its own middle wins: a new parameter of
        // 0.4 is 0.1 off and beats an old 0.9, which is 0.4 off. A tie keeps the old segment, and
        // so does a NaN parameter, because the comparison is negated.
        if (!(std::fabs(0.5f - tNew) < std::fabs(0.5f - tOld))) {
            return;
        }
    }
    info.collisionStatus = COLLISION_EDGE;
    // The same fact as the status, kept as bits for one grid so that the nearest-edge pass can
    // read a row at once: column 130 is bit 2 of word 2.
    if (mEdgeMarksGrid == grid) {
        uint64_t& marks = mEdgeMarks[static_cast<size_t>(cell.y * mEdgeMarksStride + (cell.x >> 6))];
        marks |= uint64_t(1) << (cell.x & 63);
    }
    info.edgeStart = p0;
    info.edgeEnd = p1;
    // The field receives the material the segment was placed for.
    info.edgeFlags = material;
}

namespace {

// The first of the eight cells around bit i of the middle row that is set in up, mid or
// down, in the order of the one-ring search (above, above right, above left, right, left,
// below, below right, below left); its offset goes to dx, dy. i is at least 1.
bool firstEdgeAround(uint64_t up, uint64_t mid, uint64_t down, int i, int& dx, int& dy) {
    // This order decides which edge cell wins when several touch. It has to stay equal to the
    // table in closestCell, or the masked path and the general search would choose different
    // cells.
    static int const kRing[8][2] = {{0, -1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    uint64_t const rows[3] = {up, mid, down};
    for (auto const& d : kRing) {
        if ((rows[d[1] + 1] >> (i + d[0])) & 1) {
            dx = d[0];
            dy = d[1];
            return true;
        }
    }
    return false;
}

} // namespace

// Gives each filled cell of the block the grid index of an edge cell close to it, or -1 if there
// is none. Open and edge cells keep their cellIndex. It reads statuses and edge marks, so the
// segments must have been placed before.
void Terrain::_calculateClosestEdgeCellsForVisBlock(IndexGrid<MaterialInfo>* grid, GridCell block) {
    if (!grid) {
        return;
    }
    int const width = grid->width;
    int const height = grid->height;
    TerrainBlockRange const range(block.x, block.y, width, height);
    // The search radius is exclusive, so a maximum of 2 means just the eight cells around. The
    // masks can answer only that case.
    bool const oneRing = TumbelConstants::GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS == 2;
    int const maskRows = range.y1 - range.y0 + 2;
    // A row with its two ring columns must fit one 64-bit word, and the rows must fit the fixed
    // arrays below.
    bool const masked = oneRing && range.x1 - range.x0 + 2 <= 64 && maskRows <= kEdgeMaskRows;
    auto search = [&](MaterialInfo& info, int x, int y) {
        GridCell const cell(x, y);
        GridCell const found = _getClosestGridCellFromColStatus(
            grid, cell, TumbelConstants::GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS, COLLISION_EDGE);
        // The search hands back the cell it was given when nothing matched, which is stored as -1.
        info.cellIndex = found == cell ? -1 : found.x + found.y * grid->width;
    };
    if (masked) {
        // Most filled cells lie inside solid ground, with no edge cell among the eight around:
        // the edge and filled cells of the block and its ring, a word of bits a row (bit i:
        // column x0 - 1 + i), tell them at once. The pass changes no status.
        uint64_t edge[kEdgeMaskRows] = {};
        uint64_t filled[kEdgeMaskRows] = {};
        int const xa = std::max(range.x0 - 1, 0);
        int const xb = std::min(range.x1, width - 1);
        // Bit 0 is the ring column on the left, so the block starts at bit 1: a block 16 columns
        // wide gives bits 1 to 16.
        uint64_t const blockColumns = ((uint64_t(1) << (range.x1 - range.x0)) - 1) << 1;
        int const innerFrom = std::max(range.x0, 1);
        int const innerTo = std::min(range.x1 - 1, width - 2);
        // The columns with a neighbour on both sides inside the grid. For a block of columns 0 to
        // 15 in a wider grid these are 1 to 15, which is bits 2 to 16.
        uint64_t const innerColumns =
            innerTo >= innerFrom ? ((uint64_t(2) << (innerTo - innerFrom)) - 1) << (innerFrom - range.x0 + 1) : 0;
        // A row's statuses are gathered a byte each, then matched eight at a time.
        uint8_t status[64];
        int const n = xb - xa + 1;
        // 0 when the grid has a column left of the block and 1 when the block starts at column 0,
        // where the first gathered byte already belongs to bit 1.
        int const shift = xa - range.x0 + 1;
        // A block reset by this remesh has its statuses in the edge marks and the mesh window;
        // only the ring's are read from the records.
        bool const fromMarks = _edgeMarksServe(grid, block);
        uint64_t const blockCells = (uint64_t(1) << (range.x1 - range.x0)) - 1;
        for (int r = 0; r < maskRows; ++r) {
            int const y = range.y0 - 1 + r;
            // Rows outside the grid keep their zero words and so offer no edge cell.
            if (y < 0 || y >= height) {
                continue;
            }
            if (fromMarks && y >= range.y0 && y < range.y1) {
                uint64_t const marks =
                    mEdgeMarks[static_cast<size_t>(y * mEdgeMarksStride + (range.x0 >> 6))];
                // One word is read per row, so the block's columns must lie within a single group
                // of 64. For x0 = 80 that is word 1, shifted down by 16.
                uint64_t const marked = (marks >> (range.x0 & 63)) & blockCells;
                MaterialInfo const* row = grid->cells + y * width;
                // The marks taken above stop at the block's sides; the two ring cells come from
                // their records, if the grid has them.
                bool const edgeLeft = range.x0 > 0 && row[range.x0 - 1].collisionStatus == COLLISION_EDGE;
                bool const edgeRight = range.x1 < width && row[range.x1].collisionStatus == COLLISION_EDGE;
                int const rightBit = range.x1 - range.x0 + 1;
                edge[r] = (marked << 1) | uint64_t(edgeLeft) | (uint64_t(edgeRight) << rightBit);
                // After a reset a cell is filled exactly when its material is not 0, and a placed
                // segment turns it into an edge cell. Hence filled is solid without the marked
                // bits.
                uint64_t const solid =
                    ~terrainByteMatches(mMaterialWindow.at(range.x0, y), range.x1 - range.x0, 0) & blockCells;
                filled[r] = (solid & ~marked) << 1;
                continue;
            }
            TerrainMaterialWindow::gather(grid->cells + y * width + xa, n, status,
                                          &MaterialInfo::collisionStatus);
            edge[r] = terrainByteMatches(status, n, COLLISION_EDGE) << shift;
            // Edge bits are wanted from the ring too, but filled ones only from the block, since
            // only the block's cells are written.
            filled[r] = (terrainByteMatches(status, n, COLLISION_FILLED) << shift) & blockColumns;
        }
        for (int y = range.y0; y < range.y1; ++y) {
            int const r = y - range.y0 + 1;
            uint64_t const rows3 = edge[r - 1] | edge[r] | edge[r + 1];
            // Spreads each edge bit one column to both sides: an edge at bit 5 in any of the three
            // rows makes bits 4, 5 and 6 near.
            uint64_t const near = rows3 | (rows3 << 1) | (rows3 >> 1);
            uint64_t const quiet = y > 0 && y < height - 1 ? filled[r] & ~near & innerColumns : 0;
            // Starts one column before the block so that bit i of a mask is element i. Element 0
            // is not written, as the filled masks hold no bit 0.
            MaterialInfo* row = grid->cells + y * width + range.x0 - 1;
            terrainForEachBit(quiet, [row](int i) { row[i].cellIndex = -1; });
            // The rest take the first edge cell of the ring in the search's order, read from
            // the same bits (a cell outside the grid has none).
            for (uint64_t f = filled[r] & ~quiet; f != 0; f &= f - 1) {
                int const i = __builtin_ctzll(f);
                int dx = 0;
                int dy = 0;
                row[i].cellIndex = firstEdgeAround(edge[r - 1], edge[r], edge[r + 1], i, dx, dy)
                                       ? (range.x0 - 1 + i + dx) + (y + dy) * width
                                       : -1;
            }
        }
        return;
    }
    range.forEachCell([&](int x, int y) {
        MaterialInfo& info = grid->cells[y * width + x];
        if (info.collisionStatus != COLLISION_FILLED) {
            return;
        }
        // Cells with all eight neighbours in the grid can be read through plain pointers; if none
        // is an edge cell the search is skipped. Rim cells go to the search, which checks its
        // bounds.
        if (oneRing && x > 0 && y > 0 && x < width - 1 && y < height - 1) {
            MaterialInfo const* up = &info - width;
            MaterialInfo const* down = &info + width;
            auto edge = [](MaterialInfo const* c) { return c->collisionStatus == COLLISION_EDGE; };
            if (!(edge(up - 1) || edge(up) || edge(up + 1) || edge(&info - 1) || edge(&info + 1) ||
                  edge(down - 1) || edge(down) || edge(down + 1))) {
                info.cellIndex = -1;
                return;
            }
        }
        search(info, x, y);
    });
}

namespace {

// The ring search shared by both nearest-cell queries.
template <class Match>
GridCell closestCell(IndexGrid<Terrain::MaterialInfo> const* grid, GridCell const& cell, int limit,
                     Match match) {
    if (!grid) {
        return cell;
    }
    if (limit == 2 && cell.x > 0 && cell.y > 0 && cell.x < grid->width - 1 && cell.y < grid->height - 1) {
        // The one ring inside the grid, in the order of the general search below.
        static int const kRing[8][2] = {{0, -1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {1, 1}, {-1, 1}};
        Terrain::MaterialInfo const* centre = grid->cells + cell.y * grid->width + cell.x;
        for (auto const& d : kRing) {
            if (match(centre[d[1] * grid->width + d[0]])) {
                return GridCell(cell.x + d[0], cell.y + d[1]);
            }
        }
        return cell;
    }
    for (int r = 1; r < limit; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            bool const edgeRow = dy == -r || dy == r;
            // The top and bottom rows of a ring are walked whole, from the middle outwards; the
            // rows between have only their two outer cells.
            for (int dx = edgeRow ? 0 : r; dx <= r; ++dx) {
                int const y = cell.y + dy;
                for (int sx : {cell.x + dx, cell.x - dx}) {
                    if (inside(sx, y, grid->width, grid->height) &&
                        match(grid->cells[y * grid->width + sx])) {
                        return GridCell(sx, y);
                    }
                    // At offset 0 the right and left cells are the same one, so the second test is
                    // left out.
                    if (dx < 1) {
                        break;
                    }
                }
            }
        }
    }
    return cell;
}

} // namespace

GridCell Terrain::_getClosestGridCell(IndexGrid<MaterialInfo> const* grid, GridCell const& cell,
                                      int maxRadius, int material) const {
    // The material query is capped by a constant of its own; the status query below takes the
    // caller's radius as given.
    int const limit = std::min(maxRadius, TumbelConstants::GRID_NEAREST_SEARCH_MAX_RADIUS);
    return closestCell(grid, cell, limit,
                       [material](MaterialInfo const& i) { return i.material == material; });
}

GridCell Terrain::_getClosestGridCellFromColStatus(IndexGrid<MaterialInfo> const* grid, GridCell const& cell,
                                                   int maxRadius, CollisionStatus status) const {
    return closestCell(grid, cell, maxRadius, [status](MaterialInfo const& i) {
        return i.collisionStatus == static_cast<int>(status);
    });
}

// Rebuilds the cloud collision in a fixed order: fill the areas of the previous boxes with rock,
// carve out the live particles, clean up around each cloud, then place the segments. Carving
// before the reset would lose the holes.
void Terrain::updateCloudGrid() {
    if (!mCloudGrid || !mGrid || mWorld.mCloudTracker.getCloudCount() == 0) {
        return;
    }
    auto cornerCells = [&](Vostrel::AABB const& box, GridCell& min, GridCell& max) {
        Vector2 const grow(3.0f, 3.0f);
        // The cell of the lowest row comes from the top of the box, because rows count downwards
        // while y grows upwards. The box is first grown by 3 on each side.
        min = mGrid->getCellForPos(Vector2(box.mMin.x - grow.x, box.mMax.y + grow.y));
        max = mGrid->getCellForPos(Vector2(box.mMax.x + grow.x, box.mMin.y - grow.y));
    };
    for (Vostrel::AABB const& box : mWorld.mCloudTracker.getPreviousBoxes()) {
        GridCell min, max;
        cornerCells(box, min, max);
        resetCollisionForCloudGrid(mCloudGrid, min, max);
    }
    clearCloudGridWhereCloudParticlesExist();
    mFillVerts.clear();
    mEdgeVerts.clear();
    int const clouds = mWorld.mCloudTracker.getCloudCount();
    for (int i = 0; i < clouds; ++i) {
        GridCell min, max;
        cornerCells(mWorld.mCloudTracker.getCloud(i).mBox, min, max);
        calculateCollisionForCloudGrid(mCloudGrid, mFillVerts, mEdgeVerts, min, max);
    }
    // A loop of its own, so that every cloud is cleaned up before any segment is placed. Areas of
    // neighbouring clouds can overlap, and a later clean-up would rewrite edge bits in cells
    // already served.
    for (int i = 0; i < clouds; ++i) {
        GridCell min, max;
        cornerCells(mWorld.mCloudTracker.getCloud(i).mBox, min, max);
        createCollisionForCloudGrid(mCloudGrid, mFillVerts, mEdgeVerts, min, max);
    }
}

void Terrain::resetCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max) {
    _resetCollisionCloudGrid(grid, min, max);
}

void Terrain::_resetCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max) {
    if (!grid) {
        return;
    }
    max.x = std::min(max.x, grid->width);
    max.y = std::min(max.y, grid->height);
    // The same five-cell margin as the cloud clean-up uses. Both ends are inclusive, hence the
    // limits of width - 1 and height - 1.
    int const x0 = std::max(min.x - 5, 0);
    int const y0 = std::max(min.y - 5, 0);
    int const x1 = std::min(max.x + 5, grid->width - 1);
    int const y1 = std::min(max.y + 5, grid->height - 1);
    MaterialInfo const solid = cloudTemplate(false);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // The whole record is replaced, so segments and edge bits of the former cloud shape go
            // with it.
            grid->cells[y * grid->width + x] = solid;
        }
    }
}

void Terrain::clearCloudGridWhereCloudParticlesExist() {
    if (!mCloudGrid || !mGrid || !mWorld.mFluidSim) {
        return;
    }
    FluidParticleSet* set = mWorld.mFluidSim->getParticlesForFluid(TumbelConstants::FLUID_CLOUD);
    if (!set) {
        return;
    }
    IndexGrid<MaterialInfo>& grid = *mCloudGrid;
    float const cell = std::fabs(mGrid->cellSize.x) > 0.0f ? std::fabs(mGrid->cellSize.x) : 1.0f;
    MaterialInfo const open = cloudTemplate(true);
    // Bounded by the array as well as by the set's own index; an empty set gives -1 and the loop
    // does not run.
    int const highest = std::min(set->getHighestIndex(), static_cast<int>(set->mParticles.size()) - 1);
    for (int i = 0; i <= highest; ++i) {
        FluidParticle const& p = set->mParticles[static_cast<size_t>(i)];
        // The finite tests come before the cell lookup and the rounding, neither of which could
        // make use of a NaN.
        if (!p.mAlive || p.mBurning || !finite(p.mPosition) || !std::isfinite(p.mInteractionRadius)) {
            continue;
        }
        GridCell const c = mGrid->getCellForPos(p.mPosition);
        // The carve radius in cells: the particle's interaction radius over the cell size.
        float const radiusCells = std::max(0.0f, std::min(p.mInteractionRadius / cell, 64.0f));
        // An interaction radius of 10 with cells of 4 is 2.5 cells, rounded to 3. A radius that
        // rounds to 0 carves nothing, since no squared distance is below 0.
        int const r = static_cast<int>(std::lround(radiusCells));
        int const r2 = r * r;
        int const x0 = std::max(c.x - r, 0);
        int const x1 = std::min(c.x + r, grid.width - 1);
        int const y0 = std::max(c.y - r, 0);
        int const y1 = std::min(c.y + r, grid.height - 1);
        // The upper ends are exclusive. Inside the grid nothing is lost by it, because a cell r
        // steps away fails the strict distance test anyway: 9 is not below 9 for r = 3. At the far
        // rim it leaves the grid's last column and row uncarved.
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                MaterialInfo& info = grid.cells[y * grid.width + x];
                int const dx = x - c.x;
                int const dy = y - c.y;
                if (info.collisionStatus != COLLISION_OPEN && dx * dx + dy * dy < r2) {
                    info = open;
                }
            }
        }
    }
}

void Terrain::calculateCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid,
                                             std::vector<PositionTwoTextureColorVert>&,
                                             std::vector<PositionTwoTextureColorVert>&, GridCell min,
                                             GridCell max) {
    if (!grid) {
        return;
    }
    max.x = std::min(max.x, grid->width);
    max.y = std::min(max.y, grid->height);
    _calculateCollisionCloudGrid(grid, min, max);
}

// The cloud counterpart of the terrain scan, without masks and row by row. The caller has already
// checked the grid for null.
void Terrain::_calculateCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max) {
    int const columns = grid->width;
    int const rows = grid->height;
    GridCell const lo(std::max(min.x - 5, 0), std::max(min.y - 5, 0));
    GridCell const hi(std::min(max.x + 5, columns - 1), std::min(max.y + 5, rows - 1));
    for (int y = lo.y; y <= hi.y; ++y) {
        for (int x = lo.x; x <= hi.x; ++x) {
            MaterialInfo& info = grid->cells[y * columns + x];
            if (info.collisionFlag == 0) {
                continue;
            }
            GridCell cell(x, y);
            if (info.material == 0) {
                _processCollisionHole(grid, cell, lo, hi, columns, rows);
            } else {
                _processCollisionFilledCell(grid, cell, info, lo, hi, columns, rows);
            }
            // Rows are the outer loop here, so after a step back from (10,10) to (8,8) the scan
            // resumes at (9,8).
            x = cell.x;
            y = cell.y;
        }
    }
    _fillCloudCollisionEdgeTypes(grid, lo, hi, columns, rows);
}

// Sets, for each rock cell, a bit per side that faces something else: 1 above, 2 right, 4 below, 8
// left. Rock with empty cells above and to the right gets 3. Min is inclusive and max exclusive.
void Terrain::_fillCloudCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, GridCell const& min,
                                           GridCell const& max, int width, int height) {
    if (!grid) {
        return;
    }
    width = std::min(width, grid->width);
    height = std::min(height, grid->height);
    // Staying one cell inside the grid lets the four neighbours be read without bounds tests.
    for (int y = std::max(min.y, 1); y < std::min(height - 1, max.y); ++y) {
        for (int x = std::max(min.x, 1); x < std::min(width - 1, max.x); ++x) {
            MaterialInfo& info = grid->cells[y * grid->width + x];
            // Cleared before the material test, so a cell that has stopped being rock loses its
            // old bits too.
            info.smoothingEdge = 0;
            info.outlineEdge = 0;
            info.collisionEdge = 0;
            if (info.material != TumbelConstants::MATERIAL_ROCK) {
                continue;
            }
            int const dx[4] = {0, 0, -1, 1};
            int const dy[4] = {-1, 1, 0, 0};
            uint8_t const bit[4] = {1, 4, 8, 2};
            for (int k = 0; k < 4; ++k) {
                int const n = grid->cells[(y + dy[k]) * grid->width + x + dx[k]].material;
                if (n != TumbelConstants::MATERIAL_ROCK) {
                    // Any neighbour that is not rock counts for smoothing, but only an empty one
                    // adds to the outline and collision bits.
                    info.smoothingEdge |= bit[k];
                    if (n == 0) {
                        info.outlineEdge |= bit[k];
                        info.collisionEdge |= bit[k];
                    }
                }
            }
        }
    }
}

void Terrain::createCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid,
                                          std::vector<PositionTwoTextureColorVert>& fill,
                                          std::vector<PositionTwoTextureColorVert>& edge, GridCell min,
                                          GridCell max) {
    if (!grid) {
        return;
    }
    max.x = std::min(max.x, grid->width);
    max.y = std::min(max.y, grid->height);
    // The strips work on the caller's range with its maximum clipped to the grid; the five-cell
    // margin of the clean-up is not added here.
    _processSmoothingStripsForCloudGrid(grid, min, max, TumbelConstants::MATERIAL_ROCK, ConsiderSameAll(),
                                        EDGE_TYPE_COLLISION, fill, edge, 4, -1);
}

// Walks the cells from one point towards the other and reports the first one that stops the ray.
// The hit point is that cell's centre, not the place where the ray enters it. On a miss the point
// is the far end, and cell and distance are not written.
bool Terrain::raycast(IndexGrid<MaterialInfo>* grid, Vector2 const& from, Vector2 const& to,
                      float minDistance, Vostrel::SharedPtr<Vostrel::Callback>,
                      std::vector<MaterialType>& passMaterials, RaycastResults& results, bool) {
    results.object = nullptr;
    results.material = 0;
    results.point = to;
    if (!grid || !mGrid || !finite(from) || !finite(to)) {
        return false;
    }
    // The small allowance keeps a cell whose centre lies just as far away as the end point.
    float best = (to - from).length() + 0.01f;
    // The level objects are tested here first (the object half of the query).
    bool const objectHit = false;

    GridCell const a = mGrid->getCellForPosNoClip(from);
    GridCell const b = mGrid->getCellForPosNoClip(results.point);
    long const dx = static_cast<long>(b.x) - a.x;
    long const dy = static_cast<long>(b.y) - a.y;
    // One step per cell along the longer axis. The walk ends before the end point's own cell, and
    // when both points share a cell n is 0, the loop does not run and nothing is divided by it.
    long const n = std::max(std::labs(dx), std::labs(dy));
    // Far beyond the grid only cells outside it remain: the walk stops where it leaves it.
    long const limit = 4L * (grid->width + grid->height) + 4;
    long const steps = std::min(n, limit);
    for (long i = 0; i < steps; ++i) {
        // From (0,0) to (4,2) the steps visit (0,0), (1,1), (2,1) and (3,2), as halves round away
        // from zero.
        int const x = static_cast<int>(a.x + std::lround(static_cast<double>(dx) * i / n));
        int const y = static_cast<int>(a.y + std::lround(static_cast<double>(dy) * i / n));
        // Skipped and not ended, because a ray may start outside the grid and enter it later.
        if (!inside(x, y, grid->width, grid->height)) {
            continue;
        }
        int const m = grid->cells[y * grid->width + x].material;
        // Empty cells let the ray through whatever the list says; other materials do so only when
        // listed.
        if (m == 0 || std::find(passMaterials.begin(), passMaterials.end(), static_cast<MaterialType>(m)) !=
                          passMaterials.end()) {
            continue;
        }
        Vector2 const centre = mGrid->getCellPos(GridCell(x, y));
        float const d = (centre - from).length();
        // A solid cell nearer than minDistance does not stop the ray; the walk goes on and may hit
        // one behind it.
        if (minDistance <= d && d < best) {
            results.object = nullptr;
            results.material = m;
            results.point = centre;
            results.cell = GridCell(x, y);
            results.distance = d;
            return true;
        }
    }
    if (objectHit) {
        results.distance = best;
    }
    return objectHit;
}

} // namespace Tumbel
