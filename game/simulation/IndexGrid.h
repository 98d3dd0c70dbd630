// One value per cell of a grid, in a dense row-major array: cell (x, y) is element
// y * width + x of cells. Callers read and write cells, width and height directly.
#pragma once

#include "Vostrel/core/Logger.h"
#include "game/simulation/Grid.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Tumbel {

template <class T> class IndexGrid {
public:
    // Every cell value-initialised (a plain record is all zero bytes). Sizes below 1
    // are logged and taken as 1.
    IndexGrid(int width_, int height_) : width(atLeastOne(width_)), height(atLeastOne(height_)) {
        count = width * height;
        cells = new T[static_cast<size_t>(count)]();
    }
    ~IndexGrid() { delete[] cells; }

    IndexGrid(IndexGrid const&) = delete;
    IndexGrid& operator=(IndexGrid const&) = delete;

    void setValueForEntireGrid(T const& v) { std::fill(cells, cells + count, v); }

    // A cell outside the grid is ignored (and logged).
    void setValueForGridCell(GridCell const& c, T const& v) {
        if (c.x < 0 || c.x >= width || c.y < 0 || c.y >= height) {
            Vostrel::Logger::printf("Tumbel", 4, "IndexGrid::setValueForGridCell - cell (%d, %d) outside %d x %d\n",
                                    c.x, c.y, width, height);
            return;
        }
        cells[c.y * width + c.x] = v;
    }

    // For grids of plain values (the int grids): every byte of every cell 0.
    void setGridMemoryToZero() {
        static_assert(std::is_trivially_copyable<T>::value, "only plain values can be zeroed");
        std::memset(static_cast<void*>(cells), 0, sizeof(T) * static_cast<size_t>(count));
    }

    int width;
    int height;
    int count;
    T* cells;

private:
    static int atLeastOne(int n) {
        if (n < 1) {
            Vostrel::Logger::printf("Tumbel", 4, "IndexGrid - size %d refused, using 1\n", n);
            return 1;
        }
        return n;
    }
};

} // namespace Tumbel
