// A packed copy of the materials of one rectangle of a material grid, one byte per cell,
// for the remesh passes that read a cell's neighbours many times over: the wide per-cell
// records are read once, when the window is loaded. Cells of the rectangle outside the
// grid read as kOutside.
#pragma once

#include "game/simulation/IndexGrid.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Tumbel {

struct TerrainMaterialWindow {
    // No material has this value (they are all below 16).
    static constexpr uint8_t kOutside = 0xFF;

    // The grid the window was loaded from; null while it holds nothing.
    void const* source = nullptr;
    int x0 = 0, y0 = 0; // the first cell
    int width = 0, height = 0;
    std::vector<uint8_t> cells;

    // Copies the materials of [x0, x1) x [y0, y1) of grid; cells outside the grid's first
    // columns x rows read as kOutside.
    template <class Info>
    void load(IndexGrid<Info> const& grid, int x0_, int y0_, int x1_, int y1_, int columns, int rows) {
        columns = std::min(columns, grid.width);
        rows = std::min(rows, grid.height);
        source = &grid;
        x0 = x0_;
        y0 = y0_;
        width = x1_ > x0_ ? x1_ - x0_ : 0;
        height = y1_ > y0_ ? y1_ - y0_ : 0;
        cells.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = y0; y < y0 + height; ++y) {
            uint8_t* out = cells.data() + static_cast<size_t>(y - y0) * static_cast<size_t>(width);
            if (y < 0 || y >= rows) {
                std::fill(out, out + width, kOutside);
                continue;
            }
            Info const* row = grid.cells + y * grid.width;
            for (int x = x0; x < x0 + width; ++x) {
                out[x - x0] = x >= 0 && x < columns ? row[x].material : kOutside;
            }
        }
    }

    bool holds(void const* grid) const { return source != nullptr && source == grid; }
    // Whether cell (x, y) and the r cells around it lie in the window.
    bool covers(int x, int y, int r) const {
        return x - r >= x0 && y - r >= y0 && x + r < x0 + width && y + r < y0 + height;
    }
    uint8_t* at(int x, int y) {
        return cells.data() + static_cast<size_t>(y - y0) * static_cast<size_t>(width) + (x - x0);
    }
    uint8_t const* at(int x, int y) const {
        return cells.data() + static_cast<size_t>(y - y0) * static_cast<size_t>(width) + (x - x0);
    }
    // Keeps the copy in step with a change of the grid's cell (x, y).
    void changed(void const* grid, int x, int y, uint8_t material) {
        if (holds(grid) && covers(x, y, 0)) {
            *at(x, y) = material;
        }
    }
    void release() { source = nullptr; }
};

} // namespace Tumbel
