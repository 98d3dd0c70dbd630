/*
 * Checks the arithmetic that turns world positions into grid cells and back, the walk of cells
 * along a line, and the row-major storage that holds one value per cell. Most of the grid cases
 * share one fixture whose height is negative, so a falling y gives a rising row index. Bad sizes
 * and outside writes are expected to be survived with a log line, which a log capture counts. A
 * capture has to be alive before the call it observes.
 */
#include "game/simulation/Grid.h"
#include "game/simulation/IndexGrid.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace Tumbel;
using Vostrel::Vector2;

namespace {

// Rows run downwards from the top-left corner (-10, 5), as in the world's grids.
Grid worldLikeGrid() {
    // Width 20 over 20 columns and height -10 over 10 rows give cells of 1 by -1, so a position
    // maps to column x + 10 and row 5 - y before truncation.
    return Grid(Vector2(-10.0f, 5.0f), 20.0f, -10.0f, 20, 10);
}

// Lets the expected paths below be written as plain number pairs.
std::vector<GridCell> cells(std::initializer_list<std::pair<int, int>> list) {
    std::vector<GridCell> out;
    for (auto const& c : list) {
        out.push_back(GridCell(c.first, c.second));
    }
    return out;
}

} // namespace

TEST(Grid, DerivesSignedCellSizesAndCellCentres) {
    Grid g = worldLikeGrid();
    EXPECT_EQ(g.cellSize, Vector2(1.0f, -1.0f));
    EXPECT_EQ(g.absCellSize, Vector2(1.0f, 1.0f));
    EXPECT_EQ(g.halfCellSize, Vector2(0.5f, -0.5f));
    EXPECT_EQ(g.getCellPos(GridCell(0, 0)), Vector2(-9.5f, 4.5f));
    // The last centre is 19.5 cells from the corner across and 9.5 down: -10 + 19.5 = 9.5 and 5 -
    // 9.5 = -4.5.
    EXPECT_EQ(g.getCellPos(GridCell(19, 9)), Vector2(9.5f, -4.5f));

    // A default grid keeps zero counts, unlike one constructed with explicit zero counts, which is
    // raised to one cell.
    Grid empty;
    EXPECT_EQ(empty.columns, 0);
    EXPECT_EQ(empty.rows, 0);
    EXPECT_EQ(empty.cellSize, Vector2(0.0f, 0.0f));
}

TEST(Grid, CellForPositionTruncatesAndClamps) {
    Grid g = worldLikeGrid();
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector2 p;
        GridCell clipped;
        GridCell unclipped;
    } const cases[] = {
        {Vector2(-9.9f, 4.9f), GridCell(0, 0), GridCell(0, 0)},
        {Vector2(-50.0f, 50.0f), GridCell(0, 0), GridCell(-40, -45)},
        {Vector2(50.0f, -50.0f), GridCell(19, 9), GridCell(60, 55)},
        // Truncation toward zero, not floor: half a cell outside is still cell 0.
        {Vector2(-10.5f, 5.0f), GridCell(0, 0), GridCell(0, 0)},
        {Vector2(-11.5f, 6.5f), GridCell(0, 0), GridCell(-1, -1)},
        {Vector2(0.25f, -0.25f), GridCell(10, 5), GridCell(10, 5)},
        // Far-off and non-finite positions: a border cell, or a limited value, never
        // an undefined float-to-int conversion.
        {Vector2(1e30f, -1e30f), GridCell(19, 9), GridCell(1000000000, 1000000000)},
        {Vector2(-inf, inf), GridCell(0, 0), GridCell(-1000000000, -1000000000)},
        {Vector2(nan, nan), GridCell(0, 0), GridCell(-1000000000, -1000000000)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "position (" << c.p.x << ", " << c.p.y << ")");
        EXPECT_EQ(g.getCellForPos(c.p), c.clipped);
        EXPECT_EQ(g.getCellForPosNoClip(c.p), c.unclipped);
        // The clipped lookup must give a usable cell even for infinities and NaN.
        EXPECT_TRUE(g.isInBounds(g.getCellForPos(c.p)));
    }
    // The counts are exclusive limits: column 20 and row 10 are already outside.
    EXPECT_FALSE(g.isInBounds(GridCell(20, 0)));
    EXPECT_FALSE(g.isInBounds(GridCell(0, 10)));
    EXPECT_FALSE(g.isInBounds(GridCell(-1, 3)));
    EXPECT_TRUE(g.isInBounds(GridCell(19, 9)));
}

TEST(Grid, LineCellsAreFourConnectedAndClampedToTheGrid) {
    Grid g = worldLikeGrid();
    struct Case {
        GridCell a, b;
        std::vector<GridCell> expected;
    } const cases[] = {
        {GridCell(0, 0), GridCell(2, 1), cells({{0, 0}, {1, 0}, {1, 1}, {2, 1}})},
        {GridCell(3, 3), GridCell(3, 3), cells({{3, 3}})},
        // A diagonal tie steps vertically first.
        {GridCell(0, 0), GridCell(1, 1), cells({{0, 0}, {0, 1}, {1, 1}})},
        {GridCell(2, 1), GridCell(0, 0), cells({{2, 1}, {1, 1}, {1, 0}, {0, 0}})},
        // Far-off ends are clamped first: a short line, not millions of cells.
        {GridCell(-1000000, 2), GridCell(1, 2), cells({{0, 2}, {1, 2}})},
        {GridCell(18, 8), GridCell(2000000000, 2000000000), cells({{18, 8}, {18, 9}, {19, 9}})},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << ", " << c.a.y << ") -> (" << c.b.x << ", " << c.b.y << ")");
        EXPECT_EQ(g.getCellsIntersectingLine(c.a, c.b), c.expected);
    }
    // Inside the grid the count is |dx| + |dy| + 1 and neighbours share an edge.
    std::vector<GridCell> line = g.getCellsIntersectingLine(GridCell(1, 8), GridCell(17, 2));
    // Steps of 16 across and 6 down make 23 cells. The assertion stops the test here on a wrong
    // count, before the code below indexes the line and reads its last cell.
    ASSERT_EQ(line.size(), 16u + 6u + 1u);
    for (size_t i = 1; i < line.size(); ++i) {
        EXPECT_EQ(std::abs(line[i].x - line[i - 1].x) + std::abs(line[i].y - line[i - 1].y), 1);
    }
    EXPECT_EQ(line.back(), GridCell(17, 2));
}

TEST(Grid, ZeroCountsAreRefusedWithALogLine) {
    TestSupport::LogCapture log;
    // Both counts are raised to 1, with one log line each, so the single cell takes the whole 8 by
    // -4 extent.
    Grid g(Vector2(0.0f, 0.0f), 8.0f, -4.0f, 0, -3);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.rows, 1);
    EXPECT_EQ(g.cellSize, Vector2(8.0f, -4.0f));
    EXPECT_EQ(log.lines.size(), 2u);
    // Unclamped this would be column 12, row 25; with one cell everything clamps to (0, 0).
    EXPECT_EQ(g.getCellForPos(Vector2(100.0f, -100.0f)), GridCell(0, 0));
}

TEST(GridCell, OrdersRowByRowForMapKeys) {
    std::map<GridCell, int> m;
    // Keys go in out of order, and each value is the key's expected rank: row is compared before
    // column, so (5, 0) precedes (0, 1).
    m[GridCell(0, 1)] = 2;
    m[GridCell(5, 0)] = 1;
    m[GridCell(3, 1)] = 3;
    std::vector<int> order;
    for (auto const& e : m) {
        order.push_back(e.second);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(GridCell(2, 2) == GridCell(2, 2));
    EXPECT_TRUE(GridCell(2, 2) != GridCell(2, 3));
}

TEST(IndexGrid, StoresRowMajorAndIgnoresCellsOutside) {
    IndexGrid<int> grid(4, 3);
    ASSERT_EQ(grid.count, 12);
    for (int i = 0; i < grid.count; ++i) {
        EXPECT_EQ(grid.cells[i], 0);
    }
    grid.setValueForGridCell(GridCell(1, 2), 7);
    // The index is row times width plus column, here 9.
    EXPECT_EQ(grid.cells[2 * 4 + 1], 7);

    TestSupport::LogCapture log;
    // Without a bounds check, (4, 0) would become index 4 and overwrite cell (0, 1), while (0, -1)
    // would land before the array.
    grid.setValueForGridCell(GridCell(4, 0), 9);
    grid.setValueForGridCell(GridCell(0, -1), 9);
    EXPECT_EQ(log.lines.size(), 2u);
    for (int i = 0; i < grid.count; ++i) {
        EXPECT_NE(grid.cells[i], 9);
    }

    IndexGrid<int> refused(0, 5);
    EXPECT_EQ(refused.width, 1);
    EXPECT_EQ(refused.count, 5);
    // The capture is still the one opened above, so the refused width adds a third line to the
    // earlier two.
    EXPECT_EQ(log.lines.size(), 3u);

    grid.setValueForEntireGrid(5);
    // The first and last cells stand for the whole fill: 5 + 5 = 10.
    EXPECT_EQ(grid.cells[0] + grid.cells[11], 10);
    grid.setGridMemoryToZero();
    EXPECT_EQ(grid.cells[0] + grid.cells[11], 0);

    // Nothing in this struct initialises its members, so the zeros checked below, down to the last
    // array item of the last cell, must come from the grid.
    struct Record {
        int count;
        int items[9];
    };
    IndexGrid<Record> records(2, 2);
    EXPECT_EQ(records.cells[3].count, 0);
    EXPECT_EQ(records.cells[3].items[8], 0);
}
