// A packed copy of the materials of one rectangle of a material grid, one byte per cell,
// for the remesh passes that read a cell's neighbours many times over: the wide per-cell
// records are read once, when the window is loaded. Cells of the rectangle outside the
// grid read as kOutside.
#pragma once

#include "game/settings/TumbelConstants.h"
#include "game/simulation/IndexGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tumbel {

// The bits of a row of n cells (n at most 64) found step cells at a time: step(i) gives
// those of cells i to i + step - 1, shifted into place. A row that is no whole number of
// steps takes its last step once more, overlapping: the bits it shares with the step
// before agree. A row shorter than one step is left 0.
template <int kStep, class Step>
inline __attribute__((always_inline)) uint64_t terrainRowSteps(int n, Step step) {
    uint64_t bits = 0;
    int i = 0;
    for (; i + kStep <= n; i += kStep) {
        bits |= step(i);
    }
    return i < n && n >= kStep ? bits | step(n - kStep) : bits;
}

// A bit per byte of row[0, n) (n at most 64): bit i set where row[i] is value. Sixteen
// bytes at a time where the processor compares them at once; elsewhere eight: a byte of
// the word is zero after the xor exactly where it matched, and the multiply gathers the
// eight match bits into the top byte. Called for every row of every pass: always inlined.
inline __attribute__((always_inline)) uint64_t terrainByteMatches(uint8_t const* row, int n, uint8_t value) {
#if defined(__SSE2__)
    if (n >= 16) {
        __m128i const pattern = _mm_set1_epi8(static_cast<char>(value));
        return terrainRowSteps<16>(n, [&](int i) {
            __m128i const w = _mm_loadu_si128(reinterpret_cast<__m128i const*>(row + i));
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, pattern))))
                   << i;
        });
    }
#endif
    if (n >= 8) {
        uint64_t const low7 = 0x7F7F7F7F7F7F7F7Full;
        uint64_t const pattern = 0x0101010101010101ull * value;
        return terrainRowSteps<8>(n, [&](int i) {
            uint64_t w;
            std::memcpy(&w, row + i, sizeof w);
            w ^= pattern;
            uint64_t const zero = ~(((w & low7) + low7) | w | low7);
            return (((zero >> 7) * 0x0102040810204080ull) >> 56) << i;
        });
    }
    uint64_t bits = 0;
    for (int i = 0; i < n; ++i) {
        bits |= static_cast<uint64_t>(row[i] == value) << i;
    }
    return bits;
}

// f(i) for i in [begin, end), four cells a step: the runs of cells are long, and the loop's
// own count and test would otherwise cost more than a cell's write.
template <class F> inline __attribute__((always_inline)) void terrainForRange(int begin, int end, F&& f) {
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        f(i);
        f(i + 1);
        f(i + 2);
        f(i + 3);
    }
    for (; i < end; ++i) {
        f(i);
    }
}

// Calls f(i) for every set bit i of bits, lowest first, run by run: a pass that writes the
// cells of long runs steps through each run without finding its bits one by one.
template <class F> inline __attribute__((always_inline)) void terrainForEachBit(uint64_t bits, F&& f) {
    while (bits != 0) {
        int const start = __builtin_ctzll(bits);
        uint64_t const past = ~(bits >> start); // 0 only for a run up to bit 63 from bit 0
        int const end = past == 0 ? 64 : start + __builtin_ctzll(past);
        terrainForRange(start, end, f);
        bits = end >= 64 ? 0 : bits & (~uint64_t(0) << end);
    }
}

struct TerrainMaterialWindow {
    // No material has this value (they are all below it), so tables by material can be
    // sixteen entries long.
    static constexpr uint8_t kOutside = 15;

    void const* source = nullptr; // the grid last loaded from
    int x0 = 0, y0 = 0;           // the first cell
    int width = 0, height = 0;
    std::vector<uint8_t> cells;

    // Copies the materials of [x0, x1) x [y0, y1) of grid; cells outside the grid's first
    // columns x rows read as kOutside.
    template <class Info>
    void load(IndexGrid<Info> const& grid, int x0_, int y0_, int x1_, int y1_, int columns, int rows) {
        load(grid, x0_, y0_, x1_, y1_, columns, rows, [](Info const*, int, int, int) {});
    }
    // The same, calling perRow(records, n, i, r) after each row of the grid is copied (the n
    // records copied to the window's row r from its column i), so a pass that wants more of
    // the records reads them while they are at hand.
    template <class Info, class PerRow>
    void load(IndexGrid<Info> const& grid, int x0_, int y0_, int x1_, int y1_, int columns, int rows,
              PerRow&& perRow) {
        columns = std::min(columns, grid.width);
        rows = std::min(rows, grid.height);
        source = &grid;
        x0 = x0_;
        y0 = y0_;
        width = std::max(x1_ - x0_, 0);
        height = std::max(y1_ - y0_, 0);
        cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kOutside);
        int const in0 = std::max(x0, 0);
        int const in1 = std::min(x0 + width, columns);
        for (int y = std::max(y0, 0); y < std::min(y0 + height, rows) && in0 < in1; ++y) {
            Info const* from = grid.cells + y * grid.width + in0;
            gather(from, in1 - in0, at(in0, y));
            perRow(from, in1 - in0, in0 - x0, y - y0);
        }
    }

    // to[i] = the field of from[i] for i < n, four to a step.
    template <class Info>
    static void gather(Info const* from, int n, uint8_t* to, uint8_t Info::*field = &Info::material) {
        terrainForRange(0, n, [&](int i) { to[i] = from[i].*field; });
    }

    // Whether the last load was of [x0, x1) x [y0, y1) of grid.
    bool holds(void const* grid, int x0_, int y0_, int x1_, int y1_) const {
        return source == grid && x0 == x0_ && y0 == y0_ && width == x1_ - x0_ && height == y1_ - y0_;
    }
    uint8_t* at(int x, int y) {
        return cells.data() + static_cast<size_t>(y - y0) * static_cast<size_t>(width) + (x - x0);
    }
    uint8_t const* at(int x, int y) const {
        return cells.data() + static_cast<size_t>(y - y0) * static_cast<size_t>(width) + (x - x0);
    }
};

// The cells where the meshing's strip walks may start in a window of at most 64 x 64
// cells, found as the window is loaded: each of dirt, rock and ice's cells with a
// smoothing edge, and rock's cells with an outline edge; a word per column of the window
// (bit r: its row r). Few cells have an edge: the scans then read only these.
struct TerrainStripStarts {
    static constexpr int kMaxSide = 64;
    static constexpr int kMaterials = TumbelConstants::MATERIAL_ICE; // dirt, rock and ice: 1 to 3
    static constexpr int kRock = TumbelConstants::MATERIAL_ROCK;

    void const* source = nullptr;
    int x0 = 0, y0 = 0, width = 0, height = 0;
    uint64_t smoothing[kMaterials][kMaxSide];
    uint64_t rockOutline[kMaxSide];

    static bool fits(int w, int h) { return w <= kMaxSide && h <= kMaxSide; }
    void clear(void const* grid, int x0_, int y0_, int w, int h) {
        source = grid;
        x0 = x0_;
        y0 = y0_;
        width = w;
        height = h;
        // Only the window's columns are read: only they are cleared.
        static_assert(kMaterials == 3, "a column of bits per material");
        int const n = std::max(0, std::min(w, kMaxSide));
        for (uint64_t* column : {smoothing[0], smoothing[1], smoothing[2], rockOutline}) {
            std::fill(column, column + n, uint64_t(0));
        }
    }
    // Adds the window's cell (i, r) of material m with these smoothing and outline values.
    void add(int i, int r, int m, int smoothingEdge, int outlineEdge) {
        uint64_t const bit = uint64_t(1) << r;
        if ((smoothingEdge & 15) != 0 && m >= 1 && m <= kMaterials) {
            smoothing[m - 1][i] |= bit;
        }
        if ((outlineEdge & 15) != 0 && m == kRock) {
            rockOutline[i] |= bit;
        }
    }
};

} // namespace Tumbel
