// Level objects stamped into the material grid: a loaded interactive object becomes
// solid terrain under its shape, so fluids and digging treat it as ground.
#include "game/world/World.h"

#include "game/objects/InteractiveObject.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Vector2;

void World::_fillMaterialGridUsingObjectShape(IndexGrid<MaterialInfo>* grid, InteractiveObject* object, int material,
                                              bool overwrite) {
    if (!grid || !object || !mGrid || !object->mAABB.isValid()) {
        return;
    }
    // The box's corners may come in either order of rows (y grows downwards in cells).
    GridCell const a = mGrid->getCellForPos(object->mAABB.mMin);
    GridCell const b = mGrid->getCellForPos(object->mAABB.mMax);
    int const x0 = std::max(0, std::min(a.x, b.x));
    int const x1 = std::min(grid->width - 1, std::max(a.x, b.x));
    int const y0 = std::max(0, std::min(a.y, b.y));
    int const y1 = std::min(grid->height - 1, std::max(a.y, b.y));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            MaterialInfo& info = grid->cells[y * grid->width + x];
            if (info.material != 0 && !overwrite) {
                continue;
            }
            GridCell const cell(x, y);
            int shapeIndex = -1;
            if (!object->contains(mGrid->getCellPos(cell), shapeIndex)) {
                continue;
            }
            info.cloudSolid = 0;
            info.material = static_cast<uint8_t>(material);
            mAlgaeDots.erase(cell);
            mCoalDots.erase(cell);
        }
    }
}

} // namespace Tumbel
