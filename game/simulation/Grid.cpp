/*
 * Divides a rectangle into equal cells and converts between positions, cells and lines of cells.
 * The resolution is set first, and the cell size derived from it is what position lookups divide
 * by. Those lookups may return cells outside the grid, which clamping brings back to the border;
 * the line walk clamps its own ends.
 */
#include "game/simulation/Grid.h"

#include "Vostrel/core/Logger.h"

#include <cmath>

namespace Tumbel {

namespace {

char const* const kTag = "Tumbel";

// Far beyond any grid, and exactly representable as a float and as an int.
constexpr float kCellLimit = 1.0e9f;

int atLeastOne(int count, char const* what) {
    if (count < 1) {
        Vostrel::Logger::printf(kTag, 4, "Grid - %s count %d refused, using 1\n", what, count);
        return 1;
    }
    return count;
}

} // namespace

Grid::Grid() {}

Grid::Grid(Vostrel::Vector2 const& origin_, float width_, float height_, int columns_, int rows_)
    : columns(columns_), rows(rows_) {
    _setGridResolution(origin_, width_, height_, columns_, rows_);
}

void Grid::_setGridResolution(Vostrel::Vector2 const& origin_, float width_, float height_, int columns_,
                              int rows_) {
    origin = origin_;
    width = width_;
    height = height_;
    columns = atLeastOne(columns_, "column");
    rows = atLeastOne(rows_, "row");
    // Width and height may be negative, which makes the cells run the other way along that axis,
    // but must not be zero, because lookups divide by the cell size.
    cellSize = Vostrel::Vector2(width / static_cast<float>(columns), height / static_cast<float>(rows));
    absCellSize = Vostrel::Vector2(std::fabs(cellSize.x), std::fabs(cellSize.y));
    halfCellSize = cellSize * 0.5f;
}

GridCell Grid::getCellForPosNoClip(Vostrel::Vector2 const& p) const {
    float fx = (p.x - origin.x) / cellSize.x;
    float fy = (p.y - origin.y) / cellSize.y;
    return GridCell(clampedTruncate(fx, -kCellLimit, kCellLimit), clampedTruncate(fy, -kCellLimit, kCellLimit));
}

// The lower bound is tested last, so even a grid with no columns or rows yields 0, not -1.
GridCell Grid::clampCell(GridCell c) const {
    if (c.x > columns - 1) {
        c.x = columns - 1;
    }
    if (c.x < 0) {
        c.x = 0;
    }
    if (c.y > rows - 1) {
        c.y = rows - 1;
    }
    if (c.y < 0) {
        c.y = 0;
    }
    return c;
}

std::vector<GridCell> Grid::getCellsIntersectingLine(GridCell a, GridCell b) const {
    // Clamping both ends first keeps a far-off end from asking for millions of cells;
    // for ends inside the grid nothing changes.
    a = clampCell(a);
    b = clampCell(b);
    int dx = std::abs(b.x - a.x);
    int dy = std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1;
    int sy = a.y < b.y ? 1 : -1;
    // The sign of e picks the axis of the next step, one axis at a time, so neighbouring cells
    // share an edge. From (0, 0) to (2, 1), e runs 1, -1, 3 and the cells are (0, 0), (1, 0), (1,
    // 1), (2, 1). At zero, y moves first.
    int e = dx - dy;
    int n = dx + dy + 1;
    std::vector<GridCell> cells;
    cells.reserve(static_cast<size_t>(n));
    GridCell current = a;
    for (int i = 0; i < n; ++i) {
        current = clampCell(current);
        cells.push_back(current);
        if (e > 0) {
            current.x += sx;
            e -= 2 * dy;
        } else {
            current.y += sy;
            e += 2 * dx;
        }
    }
    return cells;
}

} // namespace Tumbel
