// Cells of a rectangle divided into equal cells, and the mapping between world
// positions and cells. Every grid of a level (materials, clouds, collision status,
// meshing blocks) and the fluid and wind simulations' neighbour grids use it.
#pragma once

#include "Vostrel/core/Vector2.h"

#include <vector>

namespace Tumbel {

// A cell coordinate: column x, row y. Ordered row by row (y first, then x), so
// ordered maps and sets keyed by cells visit them row by row, left to right.
struct GridCell {
    int x = 0;
    int y = 0;

    GridCell() {}
    GridCell(int x_, int y_) : x(x_), y(y_) {}

    bool operator==(GridCell const& o) const { return x == o.x && y == o.y; }
    bool operator!=(GridCell const& o) const { return !(*this == o); }
    bool operator<(GridCell const& o) const { return y < o.y || (y == o.y && x < o.x); }
};

class Grid {
public:
    // Everything zero.
    Grid();
    // A negative height makes rows count downwards from the origin, as in every grid of
    // the world. Counts below 1 are refused: they are logged and taken as 1.
    Grid(Vostrel::Vector2 const& origin, float width, float height, int columns, int rows);

    // Stores all five and derives the cell sizes (counts below 1 logged and taken as 1).
    void _setGridResolution(Vostrel::Vector2 const& origin, float width, float height, int columns, int rows);

    // The cell under p: (p - origin) / cellSize per axis, truncated toward zero and
    // clamped into the grid. Non-finite or far-off positions give a border cell.
    GridCell getCellForPos(Vostrel::Vector2 const& p) const {
        // Limiting to the border before the conversion gives the same cell as truncating
        // first and clamping after, without converting values an int cannot hold.
        return GridCell(clampedTruncate((p.x - origin.x) / cellSize.x, 0.0f, static_cast<float>(columns - 1)),
                        clampedTruncate((p.y - origin.y) / cellSize.y, 0.0f, static_cast<float>(rows - 1)));
    }
    // The same without clamping into the grid (the result may lie outside); far-off
    // and non-finite values are limited to +-1e9 cells before the int conversion.
    GridCell getCellForPosNoClip(Vostrel::Vector2 const& p) const;
    // The centre of the cell (here, to be inlined into the meshing's per-point work).
    Vostrel::Vector2 getCellPos(GridCell const& c) const {
        return origin + halfCellSize +
               Vostrel::Vector2(static_cast<float>(c.x) * cellSize.x, static_cast<float>(c.y) * cellSize.y);
    }
    bool isInBounds(GridCell const& c) const { return c.x >= 0 && c.x < columns && c.y >= 0 && c.y < rows; }
    // The cells of a four-connected line from a to b (a diagonal tie steps vertically
    // first), both ends clamped into the grid first: |dx| + |dy| + 1 cells.
    std::vector<GridCell> getCellsIntersectingLine(GridCell a, GridCell b) const;

    // Clamps a cell into the grid.
    GridCell clampCell(GridCell c) const;

    // v limited to [lo, hi] (NaN gives lo), then truncated toward zero.
    static int clampedTruncate(float v, float lo, float hi) {
        if (!(v >= lo)) {
            v = lo;
        }
        if (v > hi) {
            v = hi;
        }
        return static_cast<int>(v);
    }

    Vostrel::Vector2 origin;
    float width = 0.0f;
    float height = 0.0f;
    int columns = 0;
    int rows = 0;
    Vostrel::Vector2 cellSize;
    Vostrel::Vector2 absCellSize;
    Vostrel::Vector2 halfCellSize;
};

} // namespace Tumbel
