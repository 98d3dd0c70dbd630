// The strip walk along a material's boundary and its four passes: corners, smoothing
// triangles, outline points (with the collision segments) and the outline ribbon.
#include "game/world/World.h"

#include "Vostrel/core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Tumbel {

using TumbelConstants::MaterialType;
using Vostrel::PositionTwoTextureColorVert;
using Vostrel::Vector2;

namespace {

// The ribbon's offset at a sharp bend is limited to this many half-widths.
float const kMiterLimit = 3.0f;

// Whether v is long enough to have a direction; if so, unit is v scaled to length 1.
bool unitOf(Vector2 const& v, Vector2& unit) {
    float const lengthSq = v.squaredLength();
    if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq)) {
        return false;
    }
    unit = v / std::sqrt(lengthSq);
    return true;
}

// v scaled to length 1, or the fallback when v is (nearly) the zero vector.
Vector2 unitOr(Vector2 const& v, Vector2 const& fallback) {
    Vector2 unit;
    return unitOf(v, unit) ? unit : fallback;
}

int edgeValueOf(Terrain::MaterialInfo const& info, Terrain::EdgeTypeFlag type) {
    switch (type) {
    case Terrain::EDGE_TYPE_SMOOTHING:
        return info.smoothingEdge & 15;
    case Terrain::EDGE_TYPE_OUTLINE:
        return info.outlineEdge & 15;
    default:
        return info.collisionEdge & 15;
    }
}

// The edge values q, s, t of three strip cells in a row that make s a sharp corner; a bit
// of t per (q, s), tested for every cell of a strip.
struct SharpCorners {
    uint16_t next[16][16] = {};
    constexpr SharpCorners() {
        int const triples[12][3] = {{1, 3, 2},  {1, 3, 6},  {9, 3, 2},  {2, 6, 4}, {2, 6, 12}, {3, 6, 4},
                                    {4, 12, 8}, {4, 12, 9}, {6, 12, 8}, {8, 9, 1}, {8, 9, 3},  {12, 9, 1}};
        for (auto const& k : triples) {
            next[k[0]][k[1]] = static_cast<uint16_t>(next[k[0]][k[1]] | (1u << k[2]));
        }
    }
};
constexpr SharpCorners kSharpCorners;

bool isSharpCorner(int q, int s, int t) {
    if (static_cast<unsigned>(q) > 15 || static_cast<unsigned>(s) > 15 || static_cast<unsigned>(t) > 15) {
        return false;
    }
    return ((kSharpCorners.next[q][s] >> t) & 1) != 0;
}

} // namespace

// Cells a walk may record within [min, max]: every cell of the range grown by the two
// cells a step may reach beyond it, and one cap per phase.
static int stripCellsFor(GridCell const& min, GridCell const& max) {
    long const w = static_cast<long>(max.x - min.x) + 5;
    long const h = static_cast<long>(max.y - min.y) + 5;
    long const n = std::max(w, 1L) * std::max(h, 1L) + 2;
    return static_cast<int>(std::min(n, 1L << 28));
}

namespace {

// The widest range whose scan reads its start cells first (a block's strip range is 37).
int const kScanColumns = 64;

// The scan of a strip pass: over [x0, x1] x [y0, y1] (clamped to the grid), columns
// outer, every unvisited cell that starts(cell) accepts begins a walk within that range.
// A cell starts a walk where hasEdge and starts both accept it (hasEdge reads the one
// byte that rules out most cells). preset, when given, holds the start cells of the scan
// already, a word per column of presetRange; it serves when that is the range scanned.
// startBits, when given, holds them as a bit per cell of the grid (row y from word
// y * startBitsStride).
template <class F, class HasEdge, class Starts>
void scanStrips(Terrain& w, IndexGrid<Terrain::MaterialInfo>* grid, int x0, int y0, int x1, int y1,
                int material, F f, Terrain::EdgeTypeFlag edgeType,
                std::vector<PositionTwoTextureColorVert>& fill,
                std::vector<PositionTwoTextureColorVert>& edge, int flags, int span, HasEdge hasEdge,
                Starts starts, uint64_t const* preset = nullptr, TerrainStripStarts const* presetRange = nullptr,
                uint64_t const* startBits = nullptr, int startBitsStride = 0) {
    if (!grid || !w.mVisitedCells || !w.mGrid) {
        return;
    }
    IndexGrid<int>& marks = *w.mVisitedCells;
    int const columns = std::min(grid->width, marks.width);
    int const rows = std::min(grid->height, marks.height);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, columns - 1);
    y1 = std::min(y1, rows - 1);
    if (x1 < x0 || y1 < y0) {
        return;
    }
    // Each scan marks its visits with a stamp of its own: the marks of earlier scans need no
    // clearing.
    int const stamp = w._nextVisitStamp();
    if (y1 - y0 < 64 && x1 - x0 < kScanColumns) {
        // A walk changes no material nor edge value: the cells that may start one are read
        // first, row by row, into a bit per row of each column; the scan in columns then
        // visits only those.
        uint64_t startable[kScanColumns] = {};
        if (preset && presetRange && presetRange->source == grid && presetRange->x0 == x0 &&
            presetRange->y0 == y0 && presetRange->width == x1 - x0 + 1 && presetRange->height == y1 - y0 + 1) {
            std::copy(preset, preset + (x1 - x0 + 1), startable);
        } else if (startBits && w._collisionStartsFilled(x0, y0, x1, y1, false)) {
            int const n = x1 - x0 + 1;
            uint64_t const mask = n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
            int const k = x0 >> 6;
            int const shift = x0 & 63;
            for (int y = y0; y <= y1; ++y) {
                uint64_t const* row = startBits + static_cast<size_t>(y) * static_cast<size_t>(startBitsStride);
                uint64_t bits = row[k] >> shift;
                if (shift != 0) {
                    bits |= row[k + 1] << (64 - shift);
                }
                for (bits &= mask; bits != 0; bits &= bits - 1) {
                    startable[__builtin_ctzll(bits)] |= uint64_t(1) << (y - y0);
                }
            }
        } else {
            for (int y = y0; y <= y1; ++y) {
                Terrain::MaterialInfo const* row = grid->cells + y * grid->width;
                uint64_t const bit = uint64_t(1) << (y - y0);
                for (int x = x0; x <= x1; ++x) {
                    // Most cells have no edge of the type walked: that byte is read first.
                    if (hasEdge(row[x]) && starts(row[x])) {
                        startable[x - x0] |= bit;
                    }
                }
            }
        }
        for (int x = x0; x <= x1; ++x) {
            for (uint64_t left = startable[x - x0]; left != 0; left &= left - 1) {
                int const y = y0 + __builtin_ctzll(left);
                if (marks.cells[y * marks.width + x] != stamp) {
                    w._walkStrip(grid, GridCell(x, y), GridCell(x0, y0), GridCell(x1, y1), material, f,
                                 edgeType, fill, edge, flags, span);
                }
            }
        }
        return;
    }
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            Terrain::MaterialInfo const& info = grid->cells[y * grid->width + x];
            if (hasEdge(info) && starts(info) && marks.cells[y * marks.width + x] != stamp) {
                w._walkStrip(grid, GridCell(x, y), GridCell(x0, y0), GridCell(x1, y1), material, f, edgeType,
                             fill, edge, flags, span);
            }
        }
    }
}

} // namespace

template <class F>
void Terrain::_processSmoothingStrips(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max, int material,
                                      F f, EdgeTypeFlag edgeType,
                                      std::vector<PositionTwoTextureColorVert>& fill,
                                      std::vector<PositionTwoTextureColorVert>& edge, int flags, int span) {
    uint8_t MaterialInfo::*const field = edgeType == EDGE_TYPE_SMOOTHING ? &MaterialInfo::smoothingEdge
                                         : edgeType == EDGE_TYPE_OUTLINE ? &MaterialInfo::outlineEdge
                                                                         : &MaterialInfo::collisionEdge;
    // The meshing found the starts of its scans as it loaded the block.
    uint64_t const* preset = nullptr;
    if (mStripStartsActive) {
        if (edgeType == EDGE_TYPE_SMOOTHING && std::is_same<F, ConsiderSameDefault>::value && material >= 1 &&
            material <= TerrainStripStarts::kMaterials) {
            preset = mStripStarts.smoothing[material - 1];
        } else if (edgeType == EDGE_TYPE_OUTLINE && std::is_same<F, ConsiderSameRockOutline>::value &&
                   material == TerrainStripStarts::kRock) {
            preset = mStripStarts.rockOutline;
        }
    }
    // The collision strips' starts, kept as bits through a remesh.
    uint64_t const* startBits = nullptr;
    if (mCollisionStartsGrid == grid && edgeType == EDGE_TYPE_COLLISION && std::is_same<F, ConsiderSameAll>::value &&
        ConsiderSameAll::solid(material)) {
        startBits = mCollisionStarts.data();
    }
    scanStrips(
        *this, grid, min.x, min.y, max.x, max.y, material, f, edgeType, fill, edge, flags, span,
        [field](MaterialInfo const& info) { return (info.*field & 15) != 0; },
        [&](MaterialInfo const& info) { return f(info.material, material); }, preset, &mStripStarts, startBits,
        mCollisionStartsStride);
}

template <class F>
void Terrain::_processSmoothingStripsForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max,
                                                  int material, F f, EdgeTypeFlag edgeType,
                                                  std::vector<PositionTwoTextureColorVert>& fill,
                                                  std::vector<PositionTwoTextureColorVert>& edge, int flags,
                                                  int span) {
    // The range grows by five cells each way. The marks of the last step's walks are
    // cleared with it, or they would hide this step's container.
    scanStrips(
        *this, grid, min.x - 5, min.y - 5, max.x + 5, max.y + 5, material, f, edgeType, fill, edge, flags,
        span, [](MaterialInfo const& info) { return info.collisionEdge != 0; },
        [&](MaterialInfo const& info) { return info.material == material; });
}

namespace {

// The walked strip as its passes see it: cell i (taken around a closed strip), the
// cell's outline point on either side, the material of a grid cell.
struct StripView {
    Terrain& w;
    IndexGrid<Terrain::MaterialInfo>* grid;
    unsigned base;
    int count;
    bool closed;
    int columns;
    int rows;
    Vector2 half;

    Terrain::EdgeStripCell& at(int i) const {
        return *w._getEdgeStripCell(base, static_cast<unsigned>(wrap(i)));
    }
    // i taken around the strip, into [0, count). The passes step at most a turn past either
    // end: a subtraction or an addition serves there, without a division.
    int wrap(int i) const {
        if (i >= count) {
            i -= count;
        } else if (i < 0) {
            i += count;
        }
        if (i >= 0 && i < count) {
            return i;
        }
        int const k = i % count;
        return k < 0 ? k + count : k;
    }
    Vector2 point(Terrain::EdgeStripCell const& s, Terrain::MovementDirection d) const {
        return w._getEdgeStripCellPosition(&s, half, d);
    }
    bool inGrid(GridCell const& c) const { return c.x >= 0 && c.x < columns && c.y >= 0 && c.y < rows; }
    int materialAt(GridCell const& c) const {
        return inGrid(c) ? static_cast<int>(grid->cells[c.y * grid->width + c.x].material) : 0;
    }
    int spanOf(int m) const { return m >= 0 && m < 7 ? w.mSmoothingSpan[m] : 0; }
    // Passes 1 and 2 visit every pair of neighbouring strip cells once: an open strip's
    // count - 1 pairs, a closed strip's count (its last cell paired with its first).
    int pairs() const { return closed ? count : count - 1; }
};

// What the drawing passes lay down: the material's texture and shadow coordinates
// (relative to the world's top-left corner), its colour and which coordinates come first.
struct StripLook {
    Terrain::UVMap uv;
    Terrain::ShadowUVMap shadow;
    Vostrel::Color colour;
    bool shadowFirst = false;
};

// Pass 1: corners. A cell whose successor turns off its walk direction is a smoothing
// corner; a sharp corner keeps its second point. The first cell of a closed strip
// follows its last, whose edge type it sees as the one before it.
void markStripCorners(StripView const& v) {
    Terrain& w = v.w;
    int q = v.closed ? v.at(v.count - 1).edgeType : -1;
    for (int i = 0; i < v.pairs(); ++i) {
        Terrain::EdgeStripCell& s = v.at(i);
        Terrain::EdgeStripCell const& t = v.at(i + 1);
        Terrain::Direction const d = w.mEdgeWalkInfo[s.edgeType & 15].nextDirection[0];
        bool const smoothing = (d == Terrain::DIRECTION_UP && t.cell.x < s.cell.x) ||
                               (d == Terrain::DIRECTION_RIGHT && t.cell.y < s.cell.y) ||
                               (d == Terrain::DIRECTION_DOWN && t.cell.x > s.cell.x) ||
                               (d == Terrain::DIRECTION_LEFT && t.cell.y > s.cell.y);
        if (smoothing) {
            s.cornerType = 1;
        } else if (isSharpCorner(q, s.edgeType, t.edgeType)) {
            s.cornerType = 0;
            s.secondPoint = v.point(s, 0);
            s.hasSecondPoint = true;
        }
        q = s.edgeType;
    }
}

// How far the run of a smoothing corner reaches forward (c0) and back (c1), capped by the
// smoothing span K.
void smoothingRun(StripView const& v, int si, int K, Terrain::EdgeWalkInfo const& info, int& c0, int& c1) {
    c0 = 0;
    int const R0 = info.runEdgeType[0];
    for (int k = si + 1, steps = 0; c0 <= 2 * K && steps < v.count; ++k, ++steps) {
        if (!v.closed && k >= v.count) {
            break;
        }
        Terrain::EdgeStripCell const& r = v.at(k);
        if (r.edgeType == R0) {
            if (r.cornerType == 1) {
                c0 = (c0 + 1) / 2;
                break;
            }
            c0 += 1;
        } else {
            c0 += 1;
            break;
        }
    }
    c1 = 0;
    int const R1 = info.runEdgeType[1];
    for (int k = si - 1, steps = 0; c1 <= 2 * K && steps < v.count; --k, ++steps) {
        if (!v.closed && k < 0) {
            break;
        }
        int const rk = v.wrap(k);
        Terrain::EdgeStripCell const& r = v.at(rk);
        if (r.edgeType == R1) {
            c1 += 1;
            continue;
        }
        if (rk == si) {
            break;
        }
        if (r.cornerType != 1) {
            c1 += 1;
            break;
        }
        if (v.at(rk + 1).edgeType == R1) {
            c1 = (c1 + 1) / 2 - 1;
            break;
        }
    }
    c0 = std::min(c0, K);
    c1 = std::min(c1, K - 1);
}

// Pass 2: smoothing triangles over every smoothing corner; the cells at the ends of the
// run get the outline points the triangles meet.
void addSmoothingTriangles(StripView const& v, int span, bool draw, StripLook const& look,
                           std::vector<PositionTwoTextureColorVert>& fill) {
    Terrain& w = v.w;
    for (int i = 0; i < v.pairs(); ++i) {
        int const si = v.wrap(i);
        Terrain::EdgeStripCell& s = v.at(si);
        if (s.cornerType != 1) {
            continue;
        }
        Terrain::EdgeStripCell& t = v.at(si + 1);
        int const K =
            span != -1 ? span : std::min(v.spanOf(v.materialAt(t.cell)), v.spanOf(v.materialAt(s.cell)));
        Terrain::EdgeWalkInfo const& info = w.mEdgeWalkInfo[s.edgeType & 15];
        int c0 = 0;
        int c1 = 0;
        smoothingRun(v, si, K, info, c0, c1);

        Vector2 const mid = (w.mGrid->getCellPos(s.cell) + w.mGrid->getCellPos(t.cell)) * 0.5f;
        if (c0 >= 2 && c1 >= 1) {
            GridCell const o = Terrain::_move(s.cell, s.edgeType);
            Vector2 const k = w.mGrid->getCellPos(o) +
                              Vector2(v.half.x * info.cornerOffset[0].x, v.half.y * info.cornerOffset[0].y);
            s.secondPoint = k;
            s.hasSecondPoint = true;
            s.pointCell = o;
            Terrain::EdgeStripCell& sa = v.at(si - c1);
            Terrain::EdgeStripCell& se = v.at(si + c0);
            Vector2 const a = v.point(sa, 0);
            sa.secondPoint = a;
            sa.hasSecondPoint = true;
            Vector2 const e = v.point(se, 1);
            se.firstPoint = e;
            se.hasFirstPoint = true;
            if (draw) {
                w._putSmoothingTriangle(look.uv, look.shadow, fill, a, k, mid, look.colour, look.shadowFirst);
                w._putSmoothingTriangle(look.uv, look.shadow, fill, k, e, mid, look.colour, look.shadowFirst);
            }
        } else {
            Terrain::EdgeStripCell* sa;
            Terrain::EdgeStripCell* se;
            if (c0 >= 2) {
                se = &v.at(si + c0);
                sa = &s;
            } else if (c1 >= 1) {
                sa = &v.at(si - c1);
                se = &t;
            } else {
                sa = &s;
                se = &t;
            }
            Vector2 const e = v.point(*se, 1);
            se->firstPoint = e;
            se->hasFirstPoint = true;
            Vector2 const a = v.point(*sa, 0);
            sa->secondPoint = a;
            sa->hasSecondPoint = true;
            if (draw) {
                w._putSmoothingTriangle(look.uv, look.shadow, fill, a, e, mid, look.colour, look.shadowFirst);
            }
        }
    }
}

// Pass 3: the outline points in strip order (a closed strip runs on L cells past its
// start), and with collide the collision segments between them.
void collectOutlinePoints(StripView const& v, int L, bool collide) {
    Terrain& w = v.w;
    w.mNumOutlinePoints = 0;
    int const np3 = v.closed ? v.count + L : v.count;
    Terrain::EdgeStripCell const* earlier = nullptr;
    GridCell earlierPointCell;
    GridCell earlierCell;
    size_t const pointCapacity = w.mOutlinePoints.size();
    auto append = [&](Terrain::EdgeStripCell const& s, Vector2 const& p, bool dedupe) {
        if (dedupe && w.mNumOutlinePoints > 0 &&
            (w.mOutlinePoints[static_cast<size_t>(w.mNumOutlinePoints - 1)] - p).squaredLength() <= 0.01f) {
            return;
        }
        if (static_cast<size_t>(w.mNumOutlinePoints) >= pointCapacity) {
            return;
        }
        w.mOutlinePoints[static_cast<size_t>(w.mNumOutlinePoints++)] = p;
        if (collide && earlier && w.mNumOutlinePoints >= 2) {
            Vector2 const p0 = w.mOutlinePoints[static_cast<size_t>(w.mNumOutlinePoints - 2)];
            Vector2 const p1 = w.mOutlinePoints[static_cast<size_t>(w.mNumOutlinePoints - 1)];
            Vector2 const d = p1 - p0;
            if (d.squaredLength() > 0.01f) {
                // The segment's normal, not scaled to length 1: placing the segment does not
                // read it, and a square root and a division per segment are spared.
                Vector2 const perpendicular(-d.y, d.x);
                unsigned char const m = static_cast<unsigned char>(v.materialAt(earlierCell));
                int const ax = std::max(std::min(earlierPointCell.x, s.pointCell.x), 0);
                int const bx = std::min(std::max(earlierPointCell.x, s.pointCell.x), v.columns - 1);
                int const ay = std::max(std::min(earlierPointCell.y, s.pointCell.y), 0);
                int const by = std::min(std::max(earlierPointCell.y, s.pointCell.y), v.rows - 1);
                for (int y = ay; y <= by; ++y) {
                    for (int x = ax; x <= bx; ++x) {
                        w._considerOutlineForCollision(v.grid, GridCell(x, y), p0, p1, perpendicular, m);
                    }
                }
            }
        }
        earlier = &s;
        earlierPointCell = s.pointCell;
        earlierCell = s.cell;
    };
    for (int i = 0; i < np3; ++i) {
        Terrain::EdgeStripCell const& s = v.at(i);
        if (s.hasFirstPoint) {
            append(s, s.firstPoint, true);
        } else if (i == 0) {
            append(s, v.point(s, 0), false);
        } else if (i == np3 - 1) {
            append(s, v.point(s, 1), false);
        }
        if (s.hasSecondPoint) {
            append(s, s.secondPoint, true);
        }
    }
}

} // namespace

// One strip along a material's boundary from start, within [min, max]: the walk records
// its cells, then the passes over them. flags: 1 smoothing triangles, 2 the outline
// ribbon, 4 collision segments.
template <class F>
void Terrain::_walkStrip(IndexGrid<MaterialInfo>* grid, GridCell start, GridCell min, GridCell max,
                         int material, F f, EdgeTypeFlag edgeType,
                         std::vector<PositionTwoTextureColorVert>& fill,
                         std::vector<PositionTwoTextureColorVert>& edge, int flags, int span) {
    if (!grid || !mVisitedCells || !mGrid) {
        return;
    }
    int const columns = std::min(grid->width, mVisitedCells->width);
    int const rows = std::min(grid->height, mVisitedCells->height);
    if (!(start.x >= 0 && start.x < columns && start.y >= 0 && start.y < rows)) {
        return;
    }
    _reserveStripStorage(min, max);
    int const L = span == -1 ? (material >= 0 && material < 7 ? mSmoothingSpan[material] : 0) : span;
    _recordStripCells(grid, start, min, max, material, f, edgeType, flags, columns, rows);
    if (mEdgeStripCount == 0) {
        return;
    }
    Vector2 const ref(mWorld.mWorldBounds.mMin.x, mWorld.mWorldBounds.mMax.y);
    StripLook look;
    if (flags & 1) {
        int const t4 = std::min(std::max(material, 0), 3);
        Vostrel::SharedPtr<Vostrel::Texture> texture;
        if (material >= 1 && material <= 3 &&
            static_cast<size_t>(material - 1) < mWorld.mMaterialTextures.size()) {
            texture = mWorld.mMaterialTextures[static_cast<size_t>(material - 1)];
        }
        look.uv = _uvMap(texture, ref);
        look.shadow = _shadowUVMap(mShadowOffset[t4], mShadowAngle[t4], ref);
        unsigned const colour = Vostrel::packColor(mMaterialColor[t4]);
        look.colour =
            Vostrel::Color(static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                           static_cast<int>((colour >> 16) & 0xff), static_cast<int>((colour >> 24) & 0xff));
        look.shadowFirst =
            material == TumbelConstants::MATERIAL_DIRT || material == TumbelConstants::MATERIAL_ROCK;
    }
    StripView const view{*this,
                         grid,
                         mEdgeStripBase,
                         mEdgeStripCount,
                         mEdgeStripClosed,
                         columns,
                         rows,
                         Vector2(std::fabs(mGrid->cellSize.x) * 0.5f, std::fabs(mGrid->cellSize.y) * 0.5f)};

    markStripCorners(view);
    addSmoothingTriangles(view, span, (flags & 1) != 0, look, fill);
    collectOutlinePoints(view, L, (flags & 4) != 0);
    if (flags & 2) {
        _addOutlineRibbon(edge, material, ref);
    }
}

// The ring and the point array hold a whole walk of this range: grown here, once.
void Terrain::_reserveStripStorage(GridCell const& min, GridCell const& max) {
    int const needed = stripCellsFor(min, max);
    int const spanMax = 8;
    if (needed > mEdgeStripCapacity) {
        mEdgeStripCapacity = needed;
        mEdgeStripCells.assign(static_cast<size_t>(needed), EdgeStripCell());
    }
    size_t const pointsNeeded = 2 * static_cast<size_t>(mEdgeStripCapacity + spanMax) + 4;
    if (mOutlinePoints.size() < pointsNeeded) {
        mOutlinePoints.assign(pointsNeeded, Vector2());
    }
}

// The walk: forward from start until the strip closes or ends, then (when open)
// backward from start's other side. Forward cells fill the ring from its front, backward
// ones from its back, so the strip reads in order from mEdgeStripBase.
template <class F>
void Terrain::_recordStripCells(IndexGrid<MaterialInfo>* grid, GridCell start, GridCell min, GridCell max,
                                int material, F f, EdgeTypeFlag edgeType, int flags, int columns, int rows) {
    int const capacity = mEdgeStripCapacity;
    auto inGrid = [&](GridCell const& c) { return c.x >= 0 && c.x < columns && c.y >= 0 && c.y < rows; };
    auto info = [&](GridCell const& c) -> MaterialInfo& { return grid->cells[c.y * grid->width + c.x]; };
    auto visited = [&](GridCell const& c) -> int& {
        return mVisitedCells->cells[c.y * mVisitedCells->width + c.x];
    };

    int forward = 0;
    int back = capacity; // the last backward slot written
    bool closed = false;

    auto record = [&](MovementDirection p, GridCell const& c, int e) -> bool {
        if (forward + (capacity - back) >= capacity) {
            return false;
        }
        EdgeStripCell& slot = p == 0 ? mEdgeStripCells[static_cast<size_t>(forward++)]
                                     : mEdgeStripCells[static_cast<size_t>(--back)];
        slot = EdgeStripCell(c, e);
        return true;
    };

    // One phase of the walk; sets closed when it came back to start.
    auto phase = [&](MovementDirection p, GridCell cell) {
        Direction direction = DIRECTION_UP;
        bool turned = false;
        int previous = 0;
        while (true) {
            MaterialInfo& here = info(cell);
            if (!f(here.material, material) || visited(cell) == mVisitStamp) {
                if (material == TumbelConstants::MATERIAL_DIRT && (flags & 4) == 0) {
                    record(p, cell, _getEdgeTypeStraightAfterMe(previous, p));
                }
                return;
            }
            int const e = edgeValueOf(here, edgeType);
            if (e != 0) {
                if (!record(p, cell, e)) {
                    return;
                }
                visited(cell) = mVisitStamp;
                direction = mEdgeWalkInfo[e].nextDirection[p];
                turned = false;
            } else {
                if (turned) {
                    return;
                }
                direction = _turn(direction, mEdgeWalkInfo[0].turn[p]);
                turned = true;
            }
            GridCell next = _move(cell, direction);
            if (next.x < min.x - 1 || next.x > max.x + 1 || next.y < min.y - 1 || next.y > max.y + 1 ||
                !inGrid(next)) {
                return;
            }
            MaterialInfo const& nextInfo = info(next);
            int const nextE = edgeValueOf(nextInfo, edgeType);
            if (f(nextInfo.material, material) && nextE != 0 && e != 0) {
                GridCell const backCell = _move(next, mEdgeWalkInfo[nextE].nextDirection[1 - p]);
                if (backCell != cell) {
                    if (turned) {
                        return;
                    }
                    direction = _turn(direction, mEdgeWalkInfo[e].turn[p]);
                    next = _move(next, direction);
                    turned = true;
                    if (!inGrid(next)) {
                        return;
                    }
                }
            }
            if (next == start) {
                closed = true;
                return;
            }
            previous = e;
            cell = next;
        }
    };

    phase(0, start);
    if (!closed) {
        GridCell const next =
            _move(start, mEdgeWalkInfo[edgeValueOf(info(start), edgeType)].nextDirection[1]);
        if (!(next.x < min.x || next.x >= max.x || next.y < min.y || next.y >= max.y) && inGrid(next)) {
            phase(1, next);
        }
        // A backward phase never closes a strip; the forward phase would have.
        closed = false;
    }
    mEdgeStripBase = static_cast<unsigned>(back);
    mEdgeStripCount = forward + (capacity - back);
    mEdgeStripClosed = closed;
}

// Flattened for the same reason as Terrain::_putQuad.
__attribute__((flatten)) void Terrain::_addOutlineRibbon(std::vector<PositionTwoTextureColorVert>& edge,
                                                         int material, Vector2 const& ref) {
    int const t4 = std::min(std::max(material, 0), 3);
    if (mNumOutlinePoints < 2) {
        return;
    }
    float const h = mOutlineWidth[t4] * 0.5f;
    Vector2 const centre(0.5f, 0.5f);
    Vector2 const& offset = mShadowOffset[t4];
    float const angle = mShadowAngle[t4];
    Vostrel::Color const col = mMaterialColor[t4];
    ShadowUVMap const shadow = _shadowUVMap(offset, angle, ref);
    // Each vertex is built in its place (see Terrain::_putQuad).
    auto put = [&](Vector2 const& v) { edge.emplace_back(v, shadow(v.x, v.y), centre, col); };
    int const np = mNumOutlinePoints;
    Vector2 lastDn(1.0f, 0.0f);
    bool lastHadDirection = false;
    for (int i = 0; i < np - 1; ++i) {
        Vector2 const p = mOutlinePoints[static_cast<size_t>(i)];
        Vector2 const nx = mOutlinePoints[static_cast<size_t>(i + 1)];
        Vector2 dn = lastDn;
        bool const hasDirection = unitOf(nx - p, dn);
        // The segment before is the last one, whose direction is known already.
        Vector2 const dp = i > 0 && lastHadDirection ? lastDn : dn;
        // An exact reversal has no miter: the side normal serves.
        Vector2 const miter = unitOr(Vector2(-dn.y - dp.y, dn.x + dp.x), Vector2(-dn.y, dn.x));
        float const c = std::max(-1.0f, std::min(1.0f, dn.x * miter.y - dn.y * miter.x));
        float const length = c > 0.0f ? std::min(h / c, h * kMiterLimit) : h;
        Vector2 const off = miter * length;
        put(p + off);
        if (i == 0) {
            put(p + off);
        }
        put(p - off);
        if (i == np - 2) {
            Vector2 const side(-dn.y * h, dn.x * h);
            put(nx + side);
            put(nx - side);
            put(nx - side);
        }
        lastDn = dn;
        lastHadDirection = hasDirection;
    }
}

template void Terrain::_processSmoothingStrips<ConsiderSameDefault>(
    IndexGrid<MaterialInfo>*, GridCell, GridCell, int, ConsiderSameDefault, EdgeTypeFlag,
    std::vector<PositionTwoTextureColorVert>&, std::vector<PositionTwoTextureColorVert>&, int, int);
template void Terrain::_processSmoothingStrips<ConsiderSameRockOutline>(
    IndexGrid<MaterialInfo>*, GridCell, GridCell, int, ConsiderSameRockOutline, EdgeTypeFlag,
    std::vector<PositionTwoTextureColorVert>&, std::vector<PositionTwoTextureColorVert>&, int, int);
template void Terrain::_processSmoothingStrips<ConsiderSameAll>(IndexGrid<MaterialInfo>*, GridCell, GridCell,
                                                                int, ConsiderSameAll, EdgeTypeFlag,
                                                                std::vector<PositionTwoTextureColorVert>&,
                                                                std::vector<PositionTwoTextureColorVert>&,
                                                                int, int);
template void Terrain::_processSmoothingStripsForCloudGrid<ConsiderSameAll>(
    IndexGrid<MaterialInfo>*, GridCell, GridCell, int, ConsiderSameAll, EdgeTypeFlag,
    std::vector<PositionTwoTextureColorVert>&, std::vector<PositionTwoTextureColorVert>&, int, int);

// The strip walk itself, for tests and tools that walk one strip.
template void Terrain::_walkStrip<ConsiderSameDefault>(IndexGrid<MaterialInfo>*, GridCell, GridCell, GridCell,
                                                       int, ConsiderSameDefault, EdgeTypeFlag,
                                                       std::vector<PositionTwoTextureColorVert>&,
                                                       std::vector<PositionTwoTextureColorVert>&, int, int);

} // namespace Tumbel
