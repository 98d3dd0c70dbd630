// The terrain's fixed tables, the three edge values of a cell, the contour value and the
// small direction operations of the strip walk.
#include "game/world/TerrainContours.h"
#include "game/world/World.h"

#include <array>
#include <cstring>

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tumbel {

using Vostrel::Vector2;

namespace {

struct WalkRow {
    int next0, next1;
    float c0x, c0y, c1x, c1y;
    int run0, run1;
};

// By edge value: the next direction per movement direction, where on the cell the strip
// point lies for each movement direction (half cells, +y up) and the edge values of the
// straight runs after and before a corner.
WalkRow const kWalkTable[16] = {
    {1, 1, 1, 1, 1, 1, -1, -1},    {2, 8, -1, 1, 1, 1, 8, 1},    {4, 1, 1, 1, 1, -1, 1, 2},
    {4, 8, 1, 1, 1, 1, 1, -1},     {8, 2, 1, -1, -1, -1, 2, 4},  {2, 8, -1, 1, 1, 1, 8, 1},
    {8, 1, 1, -1, 1, -1, 2, -1},   {8, 8, 1, -1, 1, 1, 2, -1},   {1, 4, -1, -1, -1, 1, 4, 8},
    {2, 4, -1, 1, -1, 1, 8, -1},   {4, 1, 1, 1, 1, -1, 1, -1},   {4, 4, 1, 1, -1, 1, 1, -1},
    {1, 2, -1, -1, -1, -1, 4, -1}, {2, 2, -1, 1, -1, -1, 8, -1}, {1, 1, -1, -1, 1, -1, 4, -1},
    {1, 1, 1, 1, 1, 1, -1, -1},
};

constexpr int kClearedContours[] = {0,   1,   2,   3,   4,   5,   6,   8,   9,   10,  12,  13,  16,
                                    17,  18,  19,  20,  24,  30,  32,  33,  34,  36,  40,  42,  48,
                                    54,  57,  60,  62,  64,  65,  66,  68,  71,  72,  75,  80,  84,
                                    96,  102, 108, 110, 120, 126, 128, 129, 130, 132, 136, 139, 144,
                                    153, 156, 160, 189, 192, 195, 200, 203, 209, 210, 219, 226, 231};

inline bool inside(int x, int y, int width, int height) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

} // namespace

bool isClearedContour(int value) {
    static std::array<bool, 256> const table = [] {
        std::array<bool, 256> t{};
        for (int v : kClearedContours) {
            t[static_cast<size_t>(v)] = true;
        }
        return t;
    }();
    return value >= 0 && value < 256 && table[static_cast<size_t>(value)];
}

void Terrain::_initLookupTables() {
    mContourBits = {1, 2, 4, 8, 0, 16, 32, 64, 128};
    mClearedContours.clear();
    mClearedContours.insert(std::begin(kClearedContours), std::end(kClearedContours));

    for (int e = 0; e < 16; ++e) {
        WalkRow const& row = kWalkTable[e];
        EdgeWalkInfo& info = mEdgeWalkInfo[e];
        info.nextDirection[0] = static_cast<Direction>(row.next0);
        info.nextDirection[1] = static_cast<Direction>(row.next1);
        info.turn[0] = 0;
        info.turn[1] = 1;
        info.cornerOffset[0] = Vector2(row.c0x, row.c0y);
        info.cornerOffset[1] = Vector2(row.c1x, row.c1y);
        info.runEdgeType[0] = row.run0;
        info.runEdgeType[1] = row.run1;
        bool const none = e == 0 || e == 15;
        info.straightEdgeType[0] = none ? 1 : _getEdgeTypeStraightAfterMe(e, 0);
        info.straightEdgeType[1] = none ? 1 : _getEdgeTypeStraightAfterMe(e, 1);
    }

    int const spans[7] = {0, 5, 5, 1, 1, 1, 2};
    for (int i = 0; i < 7; ++i) {
        mSmoothingSpan[i] = spans[i];
    }
    float const widths[4] = {0.0f, 0.9f, 0.85f, 0.85f};
    float const angles[4] = {0.0f, 0.0087266f, -0.015708f, 0.0f};
    Vector2 const offsets[4] = {Vector2(0.0f, 0.0f), Vector2(-7.2f, 6.0f), Vector2(12.0f, -8.0f),
                                Vector2(0.0f, 0.0f)};
    Vostrel::Color const colours[4] = {Vostrel::Color(255, 255, 255, 255), Vostrel::Color(140, 140, 140, 255),
                                       Vostrel::Color(200, 200, 200, 255),
                                       Vostrel::Color(255, 255, 255, 255)};
    for (int i = 0; i < 4; ++i) {
        mOutlineWidth[i] = widths[i];
        mShadowAngle[i] = angles[i];
        mShadowOffset[i] = offsets[i];
        mMaterialColor[i] = colours[i];
    }

    mOutlineTextures[0] = Vostrel::SharedPtr<Vostrel::Texture>();
    if (mTerrainBuffers) {
        mOutlineTextures[1] = mTerrainBuffers->requestTexture("/Tumbel/Textures/material_outline_dirt.webp");
        mOutlineTextures[2] =
            mTerrainBuffers->requestTexture("/Tumbel/Textures/material_outline_rock_beach.webp");
        mOutlineTextures[3] = mTerrainBuffers->requestTexture("/Tumbel/Textures/material_outline_ice.webp");
    }
}

template <class F>
int Terrain::_getGridEdgeValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell, int width,
                               int height) const {
    if (!inside(cell.x, cell.y, width, height)) {
        return 0;
    }
    F f;
    int const m = grid->cells[cell.y * grid->width + cell.x].material;
    int const dx[4] = {0, 0, -1, 1};
    int const dy[4] = {-1, 1, 0, 0};
    int const bit[4] = {1, 4, 8, 2};
    int value = 0;
    for (int k = 0; k < 4; ++k) {
        int const x = cell.x + dx[k];
        int const y = cell.y + dy[k];
        if (inside(x, y, width, height) && f(grid->cells[y * grid->width + x].material, m)) {
            value |= bit[k];
        }
    }
    return value;
}

template int Terrain::_getGridEdgeValue<ConsiderEdgeAlgaeCoal>(IndexGrid<MaterialInfo> const*,
                                                               GridCell const&, int, int) const;
template int Terrain::_getGridEdgeValue<ConsiderSameRockOutline>(IndexGrid<MaterialInfo> const*,
                                                                 GridCell const&, int, int) const;

namespace {

// By side (up, right, down, left), a cell's material and that neighbour's material: the
// side's bit in the smoothing (bits 0-3), outline (8-11) and collision (16-19) values.
// Materials without edges have rows of 0; a neighbour outside the grid opens nothing.
struct EdgeRules {
    uint32_t bits[4][16][16] = {};
};

template <class S, class O, class C> void fillEdgeRule(EdgeRules& r, int m, S s, O o, C c) {
    constexpr bool copyOutline = std::is_same<O, OutlineCopiesSmoothing>::value;
    for (int n = 0; n < 16; ++n) {
        if (n == TerrainMaterialWindow::kOutside) {
            continue;
        }
        bool const smooth = s(n, m);
        bool const outline = copyOutline ? smooth : o(n, m);
        uint32_t const v = (smooth ? 1u : 0u) | (outline ? 1u << 8 : 0u) | (c(n, m) ? 1u << 16 : 0u);
        for (int side = 0; side < 4; ++side) {
            r.bits[side][m][n] = v << side;
        }
    }
}

struct NoEdge {
    bool operator()(int, int) const { return false; }
};

EdgeRules const& edgeRules() {
    static EdgeRules const rules = [] {
        namespace TC = TumbelConstants;
        EdgeRules r;
        fillEdgeRule(r, TC::MATERIAL_DIRT, ConsiderEdgeDirt(), OutlineCopiesSmoothing(),
                     ConsiderEdgeCollision());
        fillEdgeRule(r, TC::MATERIAL_ROCK, ConsiderEdgeRockSmoothing(), ConsiderEdgeRockOutline(),
                     ConsiderEdgeCollision());
        fillEdgeRule(r, TC::MATERIAL_ICE, ConsiderEdgeIce(), OutlineCopiesSmoothing(),
                     ConsiderEdgeCollision());
        fillEdgeRule(r, TC::MATERIAL_ALGAE, NoEdge(), ConsiderEdgeAlgaeCoal(), NoEdge());
        for (int m : {int(TC::MATERIAL_COAL), int(TC::MATERIAL_OBJECT_SOLID)}) {
            fillEdgeRule(r, m, ConsiderEdgeDefault(), OutlineCopiesSmoothing(), ConsiderEdgeCollision());
        }
        return r;
    }();
    return rules;
}

// A bit per cell of the window row from c, for its first n cells (n at most 64): set where
// the cell's material is below 16 and its four neighbours are of that material. Sixteen
// cells at a time where the processor compares them at once, eight elsewhere; a row of
// fewer than eight cells is left 0.
uint64_t enclosedCells(uint8_t const* c, int stride, int n) {
#if defined(__SSE2__)
    if (n >= 16) {
        auto load = [](uint8_t const* p) { return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p)); };
        __m128i const high4 = _mm_set1_epi8(static_cast<char>(0xF0));
        __m128i const zero = _mm_setzero_si128();
        return terrainRowSteps<16>(n, [&](int i) {
            __m128i const u = load(c + i);
            __m128i const same = _mm_and_si128(
                _mm_and_si128(_mm_cmpeq_epi8(u, load(c + i - stride)),
                              _mm_cmpeq_epi8(u, load(c + i + stride))),
                _mm_and_si128(_mm_cmpeq_epi8(u, load(c + i - 1)), _mm_cmpeq_epi8(u, load(c + i + 1))));
            __m128i const below16 = _mm_cmpeq_epi8(_mm_and_si128(u, high4), zero);
            return static_cast<uint64_t>(
                       static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(same, below16))))
                   << i;
        });
    }
#endif
    uint64_t const low7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t const high4 = 0xF0F0F0F0F0F0F0F0ull;
    auto word = [](uint8_t const* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    return terrainRowSteps<8>(n, [&](int i) {
        uint64_t const u = word(c + i);
        uint64_t const x = (u ^ word(c + i - stride)) | (u ^ word(c + i + stride)) | (u ^ word(c + i - 1)) |
                           (u ^ word(c + i + 1)) | (u & high4);
        uint64_t const zero = ~(((x & low7) + low7) | x | low7);
        return (((zero >> 7) * 0x0102040810204080ull) >> 56) << i;
    });
}

// A cell's smoothing, outline and collision values (bits 0-7, 8-15, 16-23) from the window
// cell c and its four neighbours.
inline uint32_t edgeBits(EdgeRules const& rules, uint8_t const* c, int stride) {
    int const m = c[0] < 16 ? c[0] : 0;
    if (c[-stride] == m && c[1] == m && c[stride] == m && c[-1] == m) {
        return 0;
    }
    return rules.bits[0][m][c[-stride] & 15] | rules.bits[1][m][c[1] & 15] | rules.bits[2][m][c[stride] & 15] |
           rules.bits[3][m][c[-1] & 15];
}

// Bits x0 to x0 + n - 1 of the row of words from row (n at most 64) become bits.
void writeBits(uint64_t* row, int x0, int n, uint64_t bits) {
    uint64_t const mask = n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
    int const k = x0 >> 6;
    int const shift = x0 & 63;
    row[k] = (row[k] & ~(mask << shift)) | (bits << shift);
    if (shift != 0 && shift + n > 64) {
        row[k + 1] = (row[k + 1] & ~(mask >> (64 - shift))) | (bits >> (64 - shift));
    }
}

} // namespace

void Terrain::_fillCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, GridCell minCell, GridCell maxCell,
                                      int width, int height) {
    if (!grid) {
        return;
    }
    width = std::min(width, grid->width);
    height = std::min(height, grid->height);
    int const x0 = std::max(minCell.x, 0);
    int const y0 = std::max(minCell.y, 0);
    int const x1 = std::min(maxCell.x, width - 1);
    int const y1 = std::min(maxCell.y, height - 1);
    if (x1 < x0 || y1 < y0) {
        return;
    }
    TerrainMaterialWindow* window = &mMaterialWindow;
    // The clean-up just before leaves the window over these cells as the grid stands.
    if (!mCleanupWindowKept || !window->holds(grid, x0 - 1, y0 - 1, x1 + 2, y1 + 2)) {
        window->load(*grid, x0 - 1, y0 - 1, x1 + 2, y1 + 2, width, height);
    }
    EdgeRules const& rules = edgeRules();
    int const stride = window->width;
    // Each cell's values come from its neighbours' materials alone: rows in memory order.
    // Among four of its own material a cell opens no side to any rule; most cells are such,
    // and are found eight at a time.
    int const n = x1 - x0 + 1;
    // Within a remesh, the collision strips' start cells of the range are noted as well.
    // A fill whose bits cannot be noted leaves some of them behind the records: none serve then.
    bool const noteStarts = mCollisionStartsGrid == grid && n <= 64 && _collisionStartsFilled(x0, y0, x1, y1, true);
    if (mCollisionStartsGrid == grid && !noteStarts) {
        mCollisionStartsGrid = nullptr;
    }
    // Within a remesh the mesh's strip starts of the range are noted too.
    bool const noteMeshStarts = mFillStartsGrid == grid && TerrainStripStarts::fits(n, y1 - y0 + 1);
    mFillStartsValid = false;
    if (noteMeshStarts) {
        mFillStarts.clear(grid, x0, y0, n, y1 - y0 + 1);
    }
    auto setEdges = [](MaterialInfo& info, uint32_t v) {
        info.smoothingEdge = static_cast<uint8_t>(v);
        info.outlineEdge = static_cast<uint8_t>(v >> 8);
        info.collisionEdge = static_cast<uint8_t>(v >> 16);
    };
    for (int y = y0; y <= y1; ++y) {
        uint8_t const* row = window->at(x0, y);
        MaterialInfo* info = grid->cells + y * grid->width + x0;
        if (n > 64) {
            for (int i = 0; i < n; ++i) {
                setEdges(info[i], edgeBits(rules, row + i, stride));
            }
            continue;
        }
        uint64_t const all = n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
        uint64_t const enclosed = enclosedCells(row, stride, n);
        terrainForEachBit(enclosed, [&](int i) { setEdges(info[i], 0); });
        uint64_t starts = 0;
        for (uint64_t o = ~enclosed & all; o != 0; o &= o - 1) {
            int const i = __builtin_ctzll(o);
            uint32_t const v = edgeBits(rules, row + i, stride);
            setEdges(info[i], v);
            if ((v >> 16) != 0 && ConsiderSameAll::solid(row[i])) {
                starts |= uint64_t(1) << i;
            }
            if (noteMeshStarts) {
                mFillStarts.add(i, y - y0, row[i], v & 0xFF, (v >> 8) & 0xFF);
            }
        }
        if (noteStarts) {
            writeBits(mCollisionStarts.data() + static_cast<size_t>(y) * static_cast<size_t>(mCollisionStartsStride),
                      x0, n, starts);
        }
    }
    mFillStartsValid = noteMeshStarts;
    mFillStartsClears = mClearCount;
}

int Terrain::_getGridContourValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell) const {
    if (!grid || mContourBits.size() < 9) {
        return 0;
    }
    int const width = grid->width;
    if (cell.x > 0 && cell.y > 0 && cell.x < width - 1 && cell.y < grid->height - 1) {
        // Inside the grid all eight neighbours exist: three rows read straight.
        MaterialInfo const* up = grid->cells + (cell.y - 1) * width + cell.x;
        MaterialInfo const* row = up + width;
        MaterialInfo const* down = row + width;
        int const* bits = mContourBits.data();
        auto solid = [](MaterialInfo const* c, int bit) { return c->material != 0 ? bit : 0; };
        return solid(up - 1, bits[0]) + solid(up, bits[1]) + solid(up + 1, bits[2]) +
               solid(row - 1, bits[3]) + solid(row + 1, bits[5]) + solid(down - 1, bits[6]) +
               solid(down, bits[7]) + solid(down + 1, bits[8]);
    }
    int value = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) {
                continue;
            }
            int const x = cell.x + dx;
            int const y = cell.y + dy;
            if (inside(x, y, grid->width, grid->height) && grid->cells[y * grid->width + x].material != 0) {
                value += mContourBits[static_cast<size_t>((dx + 1) + 3 * (dy + 1))];
            }
        }
    }
    return value;
}

void Terrain::_expandCells(GridCell& min, GridCell& max, GridCell const& c) {
    min.x = std::min(min.x, c.x);
    min.y = std::min(min.y, c.y);
    max.x = std::max(max.x, c.x);
    max.y = std::max(max.y, c.y);
}

int Terrain::_getEdgeTypeStraightAfterMe(int e, MovementDirection p) {
    //                       0  1  2  3  4  5  6  7  8  9 10 11 12 13 14
    static int const fwd[15] = {0, 1, 2, 2, 4, 1, 4, 4, 8, 1, 2, 2, 8, 1, 8};
    static int const bwd[15] = {0, 1, 2, 1, 4, 1, 2, 1, 8, 8, 2, 8, 4, 4, 2};
    if (e < 0 || e > 14) {
        return 0;
    }
    return p == 0 ? fwd[e] : bwd[e];
}

} // namespace Tumbel
