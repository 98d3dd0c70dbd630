// The collision clean-up's quick test of a cell, and the row masks of one block that
// answer it for the common cells at once.
#pragma once

#include "game/world/Terrain.h"
#include "game/world/TerrainBlockRange.h"
#include "game/world/TerrainContours.h"
#include "game/world/TerrainMaterialWindow.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tumbel {

// Whether the clean-up leaves an inner cell (all eight neighbours in the grid) of material
// m as it is, read from its neighbours alone. Most cells of a block are open space or
// buried ground: a hole with three or four open sides neither tunnels nor clears, and a
// filled cell whose contour no rule acts on stays. Algae, coal and every doubtful case
// answer false and take the full rules.
inline bool terrainQuietInterior(Terrain::MaterialInfo const& info, int m, int columns) {
    Terrain::MaterialInfo const* up = &info - columns;
    Terrain::MaterialInfo const* down = &info + columns;
    if (m == 0) {
        auto open = [](Terrain::MaterialInfo const* c) {
            return c->material == 0 || c->material == TumbelConstants::MATERIAL_ALGAE;
        };
        return int(open(up)) + int(open(down)) + int(open(&info - 1)) + int(open(&info + 1)) >= 3;
    }
    if (m == TumbelConstants::MATERIAL_ALGAE || m == TumbelConstants::MATERIAL_COAL) {
        return false;
    }
    // The contour value as Terrain::_getGridContourValue forms it.
    auto solid = [](Terrain::MaterialInfo const* c, int bit) { return c->material != 0 ? bit : 0; };
    int const v = solid(up - 1, 1) + solid(up, 2) + solid(up + 1, 4) + solid(&info - 1, 8) +
                  solid(&info + 1, 16) + solid(down - 1, 32) + solid(down, 64) + solid(down + 1, 128);
    if (v != 255 && (v == 104 || v == 11 || v == 22 || v == 208 || isClearedContour(v))) {
        return false;
    }
    if (m == TumbelConstants::MATERIAL_ROCK) {
        // A rock cell with no rock beside it is cleared.
        auto rock = [](Terrain::MaterialInfo const* c) { return c->material == TumbelConstants::MATERIAL_ROCK; };
        return rock(up) || rock(down) || rock(&info - 1) || rock(&info + 1);
    }
    return true;
}

// The clean-up's view of one block and a one-cell ring around it: the materials in the
// terrain's material window, and for each row of the window a bit per column (bit i: the
// window's column i) of what the quiet test reads. A cell the clean-up looks at whose
// neighbours leave it quiet for certain (open space with three or four open sides, or
// buried ground) is passed over on the masks alone; every other cell takes the full
// rules. Cells cleared while the clean-up runs are written through, so the masks and the
// window always show the grid as it is.
struct TerrainCleanupRows {
    // A block's clean-up runs over its cells and the first column and row past them.
    static constexpr int kMaxRows = (1 << TumbelConstants::VIS_BLOCK_SHIFT_SIZE) + 3;
    static constexpr int kMaxColumns = 64;

    IndexGrid<Terrain::MaterialInfo> const* grid = nullptr;
    TerrainMaterialWindow* window = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the block's cells, bounds included
    uint64_t open[kMaxRows] = {};       // empty or algae
    uint64_t empty[kMaxRows] = {};
    uint64_t solid[kMaxRows] = {};      // not empty (a cell outside the grid too)
    uint64_t rock[kMaxRows] = {};
    uint64_t special[kMaxRows] = {};    // algae or coal
    uint64_t flagged[kMaxRows] = {};    // the block's cells with collisionFlag set
    uint64_t inner[kMaxRows] = {};      // the block's cells with all eight neighbours in the grid
    uint64_t candidate[kMaxRows] = {};  // flagged and not quiet for certain
    uint64_t candidateColumn[kMaxColumns] = {}; // the same by column (bit r: the window's row r)

    static bool fits(int bx0, int by0, int bx1, int by1) {
        return bx1 - bx0 + 3 <= kMaxColumns && by1 - by0 + 3 <= kMaxRows;
    }

    // Loads the window over [bx0 - 1, bx1 + 1] x [by0 - 1, by1 + 1] and the masks.
    // The cells of reset, when given, have their collision status reset as they are read.
    void load(IndexGrid<Terrain::MaterialInfo>& g, TerrainMaterialWindow& w, int bx0, int by0, int bx1, int by1,
              TerrainBlockRange const* reset) {
        grid = &g;
        window = &w;
        x0 = bx0;
        y0 = by0;
        x1 = bx1;
        y1 = by1;
        // The block's rows are read while their records are at hand: the flags, and the reset.
        int const n = x1 - x0 + 1;
        uint64_t const blockMask = (n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1) << 1;
        std::fill(flagged, flagged + kMaxRows, uint64_t(0));
        w.load(g, x0 - 1, y0 - 1, x1 + 2, y1 + 2, g.width, g.height,
               [&](Terrain::MaterialInfo const*, int, int, int r) {
                   int const y = y0 - 1 + r;
                   if (y < y0 || y > y1) {
                       return;
                   }
                   // The reset's columns from x0 (none when it ends before the block).
                   int const resetCount = reset && y >= reset->y0 && y < reset->y1
                                              ? std::max(0, std::min(reset->x1 - x0, n))
                                              : 0;
                   flagged[r] = ~(readBlockRow(g.cells + y * g.width + x0, n, w.at(x0, y), resetCount) << 1) &
                                blockMask;
               });
        uint64_t const used = w.width < 64 ? (uint64_t(1) << w.width) - 1 : ~uint64_t(0);
        // The block's cells with all eight neighbours in the grid: columns 1 to width - 2.
        int const innerFrom = std::max(x0, 1);
        int const innerTo = std::min(x1, g.width - 2);
        uint64_t const innerColumns =
            innerTo >= innerFrom ? ((uint64_t(2) << (innerTo - innerFrom)) - 1) << (innerFrom - x0 + 1) : 0;
        for (int r = 0; r < w.height; ++r) {
            uint8_t const* row = w.cells.data() + static_cast<size_t>(r) * static_cast<size_t>(w.width);
            uint64_t const e = terrainByteMatches(row, w.width, 0);
            uint64_t const algae = terrainByteMatches(row, w.width, TumbelConstants::MATERIAL_ALGAE);
            uint64_t const coal = terrainByteMatches(row, w.width, TumbelConstants::MATERIAL_COAL);
            open[r] = e | algae;
            empty[r] = e;
            solid[r] = ~e & used;
            rock[r] = terrainByteMatches(row, w.width, TumbelConstants::MATERIAL_ROCK);
            special[r] = algae | coal;
            int const y = y0 - 1 + r;
            bool const blockRow = y >= y0 && y <= y1;
            inner[r] = blockRow && y > 0 && y < g.height - 1 ? innerColumns : 0;
            candidate[r] = 0;
        }
        std::fill(std::begin(candidateColumn), std::end(candidateColumn), uint64_t(0));
        for (int r = 1; r + 1 < w.height; ++r) {
            updateCandidates(r);
        }
    }

    // Reads the n records from info: the bits of those whose collisionFlag is 0, and the
    // first resetCount of them have their collision status reset (open or filled by their
    // material in material[]) as they are read.
    static uint64_t readBlockRow(Terrain::MaterialInfo* info, int n, uint8_t const* material,
                                 int resetCount) {
        // The statuses are formed sixteen at a time; each cell then takes two plain writes.
        uint8_t status[kMaxColumns];
        auto statusOf = [](uint8_t m) {
            return static_cast<uint8_t>(m == 0 ? Terrain::COLLISION_OPEN : Terrain::COLLISION_FILLED);
        };
#if defined(__SSE2__)
        if (resetCount >= 16) {
            __m128i const zero = _mm_setzero_si128();
            __m128i const filled = _mm_set1_epi8(static_cast<char>(Terrain::COLLISION_FILLED));
            __m128i const gap =
                _mm_set1_epi8(static_cast<char>(Terrain::COLLISION_FILLED - Terrain::COLLISION_OPEN));
            terrainRowSteps<16>(resetCount, [&](int i) {
                __m128i const m = _mm_loadu_si128(reinterpret_cast<__m128i const*>(material + i));
                __m128i const s = _mm_sub_epi8(filled, _mm_and_si128(_mm_cmpeq_epi8(m, zero), gap));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(status + i), s);
                return uint64_t(0);
            });
        } else
#endif
        {
            for (int i = 0; i < resetCount; ++i) {
                status[i] = statusOf(material[i]);
            }
        }
        uint8_t flags[kMaxColumns];
        auto take = [&](int i) {
            flags[i] = info[i].collisionFlag;
            info[i].edgeFlags = 0;
            info[i].collisionStatus = status[i];
        };
        terrainForRange(0, resetCount, take);
        for (int i = std::max(resetCount, 0); i < n; ++i) {
            flags[i] = info[i].collisionFlag;
        }
        return terrainByteMatches(flags, n, 0);
    }

    // The first row at or below y of column x with a candidate; y1 + 1 when there is none.
    int nextCandidate(int x, int y) const {
        uint64_t const below = candidateColumn[x - x0 + 1] >> (y - y0 + 1);
        return below == 0 ? y1 + 1 : y + __builtin_ctzll(below);
    }

    bool covers(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

    // Cell (x, y) of the grid was cleared; collisionFlag is its flag now.
    void cleared(IndexGrid<Terrain::MaterialInfo> const* g, int x, int y, bool collisionFlag) {
        int const i = x - x0 + 1;
        int const r = y - y0 + 1;
        if (g != grid || i < 0 || r < 0 || i >= window->width || r >= window->height) {
            return;
        }
        window->at(x, y)[0] = 0;
        uint64_t const bit = uint64_t(1) << i;
        open[r] |= bit;
        empty[r] |= bit;
        solid[r] &= ~bit;
        rock[r] &= ~bit;
        special[r] &= ~bit;
        if (covers(x, y) && collisionFlag) {
            flagged[r] |= bit;
        }
        for (int k = std::max(r - 1, 1); k <= std::min(r + 1, window->height - 2); ++k) {
            updateCandidates(k);
        }
    }

    // Row r's candidates, from rows r - 1 to r + 1; the tests are those of terrainQuietInterior.
    void updateCandidates(int r) {
        uint64_t const up = open[r - 1];
        uint64_t const down = open[r + 1];
        uint64_t const left = open[r] << 1;
        uint64_t const right = open[r] >> 1;
        uint64_t const threeOpen = (up & down & (left | right)) | (left & right & (up | down));
        auto across = [](uint64_t m) { return m & (m << 1) & (m >> 1); };
        uint64_t const buried = across(solid[r - 1]) & across(solid[r + 1]) & (solid[r] << 1) & (solid[r] >> 1);
        uint64_t const rockBeside = rock[r - 1] | rock[r + 1] | (rock[r] << 1) | (rock[r] >> 1);
        uint64_t const quietHole = empty[r] & threeOpen;
        uint64_t const quietGround = solid[r] & ~special[r] & buried & (~rock[r] | rockBeside);
        uint64_t const now = flagged[r] & ~(inner[r] & (quietHole | quietGround));
        for (uint64_t changed = now ^ candidate[r]; changed != 0; changed &= changed - 1) {
            candidateColumn[__builtin_ctzll(changed)] ^= uint64_t(1) << r;
        }
        candidate[r] = now;
    }
};

} // namespace Tumbel
