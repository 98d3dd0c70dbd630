// The cells of one meshing block: block (bx, by) covers x in [x0, x1) and y in [y0, y1)
// of a grid of columns x rows cells (empty for a block outside the grid).
#pragma once

#include "game/settings/TumbelConstants.h"

#include <algorithm>

namespace Tumbel {

struct TerrainBlockRange {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    TerrainBlockRange(int bx, int by, int columns, int rows) {
        int const shift = TumbelConstants::VIS_BLOCK_SHIFT_SIZE;
        if (bx < 0 || by < 0) {
            return;
        }
        x0 = bx << shift;
        y0 = by << shift;
        x1 = std::max(x0, std::min(columns, (bx + 1) << shift));
        y1 = std::max(y0, std::min(rows, (by + 1) << shift));
    }

    // Calls f(x, y) for every cell, row by row.
    template <class F> void forEachCell(F&& f) const {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                f(x, y);
            }
        }
    }
};

} // namespace Tumbel
