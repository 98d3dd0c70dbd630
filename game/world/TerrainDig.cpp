// The dig and the terrain's decorations: algae and coal dots, and the capsule a finger
// (or a loaded object's cut) clears out of the material grid.
#include "game/world/World.h"

#include "Vostrel/core/VostrelMath.h"
#include "game/objects/InteractiveObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;
using Vostrel::kDegToRad;

// A second call for the same cell replaces its dot, since the map holds one dot per cell.
void Terrain::_addAlgaeDot(GridCell const& cell) {
    // An empty texture list would make the modulo below divide by zero, so the constant count
    // stands in for it.
    int const textures = mWorld.mAlgaeTextures.empty() ? World::NUM_ALGAE_TEXTURES
                                                       : static_cast<int>(mWorld.mAlgaeTextures.size());
    AlgaeDot dot;
    dot.textureIndex = std::rand() % textures;
    dot.angle = static_cast<float>(std::rand() % 360) * kDegToRad;
    // The draw of 0 to 99 gives a size from 1.8 to about 3.09; a draw of 50 gives 2.45.
    float const s = static_cast<float>(std::rand() % 100) / 100.0f * 1.3f + 1.8f;
    int const r = std::rand() % 25;
    dot.position = mGrid ? mGrid->getCellPos(cell) : Vector2::Zero;
    dot.baseAngle = dot.angle;
    dot.fullSize = Vector2(s, s);
    dot.size = dot.fullSize;
    dot.timer = 0.0f;
    dot.rockingSpeed = static_cast<float>(r) * 0.0001f + 0.01f;
    mAlgaeDots[cell] = dot;
}

void Terrain::_addCoalDot(GridCell const& cell) {
    int const textures = mWorld.mCoalTextures.empty() ? World::NUM_COAL_TEXTURES
                                                      : static_cast<int>(mWorld.mCoalTextures.size());
    CoalDot dot;
    dot.textureIndex = std::rand() % textures;
    dot.angle = static_cast<float>(std::rand() % 360) * kDegToRad;
    float const s = static_cast<float>(std::rand() % 100) / 100.0f * 1.3f + 1.8f;
    dot.glowTimer = Vostrel::randomRange(0.0f, 0.4f);
    dot.position = mGrid ? mGrid->getCellPos(cell) : Vector2::Zero;
    dot.size = Vector2(s, s);
    dot.color = Vostrel::Color(255, 255, 255, 255);
    dot.glowingUp = true;
    // The count is read before this dot is stored, so as new cells fill an empty map the first,
    // fourth and seventh dots glow.
    dot.glow = mCoalDots.size() % 3 == 0;
    mCoalDots[cell] = dot;
}

std::vector<MaterialType> Terrain::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vector2 const& from,
                                                           Vector2 const& to) {
    return _clearMaterialInCapsule(grid, from, to, mWorld.mBonusLevel ? TOUCH_RADIUS_BONUS : TOUCH_RADIUS,
                                   mWorld.mDiggableMaterials, false, true);
}

// Visits the cells in a box around the segment and clears the diggable ones whose centre lies
// within radius of it. Returns each material dug once, in the order first met, so the result's
// length is no count of cells.
std::vector<MaterialType> Terrain::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vector2 const& from,
                                                           Vector2 const& to, float radius,
                                                           std::vector<int> diggable, bool, bool effects) {
    std::vector<MaterialType> dug;
    // Both grids must have the same size, because cells found through mGrid index the material
    // grid directly. The negated test also turns away a NaN radius.
    if (!grid || !mGrid || grid->width != mGrid->columns || grid->height != mGrid->rows || !(radius > 0.0f)) {
        return dug;
    }
    float const s = std::min(mGrid->absCellSize.x, mGrid->absCellSize.y);
    // Dividing by the shorter cell side and rounding up makes the box wide enough on both axes: a
    // radius of 25 over cells of 10 gives 3.
    int const k = static_cast<int>(std::ceil(radius / s));
    GridCell const a = mGrid->getCellForPos(from);
    GridCell const b = mGrid->getCellForPos(to);
    GridCell const low = mGrid->clampCell(GridCell(std::min(a.x, b.x) - k, std::min(a.y, b.y) - k));
    GridCell const high = mGrid->clampCell(GridCell(std::max(a.x, b.x) + k, std::max(a.y, b.y) + k));
    Vector2 const segment = to - from;
    float const lengthSq = segment.dotProduct(segment);
    float const radiusSq = radius * radius;
    // Longer strokes of one frame throw fewer dig particles per cell.
    float const stroke = std::min(std::max((lengthSq - 100.0f) / 200.0f, 0.0f), 1.0f);
    // One dirt cell in digChance throws a particle: 10 for a squared length up to 100, 7 at 200,
    // and 5 from 300 on.
    int const digChance = std::max(static_cast<int>(10.0f - 5.0f * stroke), 1);
    bool cleared = false;
    for (int x = low.x; x <= high.x; ++x) {
        for (int y = low.y; y <= high.y; ++y) {
            GridCell const cell(x, y);
            Vector2 const c = mGrid->getCellPos(cell);
            // The nearest point of the segment, as a fraction of its length. A tap has no length,
            // so t stays 0 and the capsule is a circle. For a stroke from (0, 0) to (10, 0) and a
            // centre at (13, 4), t is 1.3, clamped to 1; the squared distance is then 25, so the
            // radius must exceed 5.
            float t = lengthSq > 0.0f ? (c - from).dotProduct(segment) / lengthSq : 0.0f;
            t = std::min(std::max(t, 0.0f), 1.0f);
            Vector2 const d = c - (from + segment * t);
            if (!(d.dotProduct(d) < radiusSq)) {
                continue;
            }
            MaterialInfo const& info = grid->cells[y * grid->width + x];
            int const material = info.material;
            if (std::find(diggable.begin(), diggable.end(), material) == diggable.end()) {
                continue;
            }
            if (std::find(dug.begin(), dug.end(), static_cast<MaterialType>(material)) == dug.end()) {
                dug.push_back(static_cast<MaterialType>(material));
            }
            if (material == MATERIAL_DIRT) {
                if (effects && std::rand() % digChance == 0) {
                    mWorld._spawnDigParticle(c);
                }
                // The cell's entry goes with its dirt, with or without effects.
                mWorld.mDirtPoolCells.erase(cell);
            } else if (material == MATERIAL_ROCK) {
                if (effects && std::rand() % 14 == 0) {
                    mWorld._spawnRockChip(c, from);
                }
            } else if (material == MATERIAL_ICE) {
                mWorld.mFrozenWater.erase(cell);
            }
            _clearCell(grid, cell);
            cleared = true;
        }
    }
    if (effects) {
        // A tap plays a single sound, while a stroke starts or resumes the dig sound and leaves it
        // alone if it is already playing.
        if (cleared) {
            if (from == to) {
                mWorld.playOneShot(0);
            } else if (mWorld.mDigSound) {
                Vostrel::SoundEffectInstance::EffectState const state = mWorld.mDigSound->getState();
                if (state == Vostrel::SoundEffectInstance::ES_Stopped) {
                    mWorld.mDigSound->play(1.0f);
                } else if (state == Vostrel::SoundEffectInstance::ES_Paused) {
                    mWorld.mDigSound->resume();
                }
            }
        } else if (mWorld.mDigSound &&
                   mWorld.mDigSound->getState() == Vostrel::SoundEffectInstance::ES_Playing) {
            // Paused rather than stopped, so the next stroke that clears something resumes it.
            mWorld.mDigSound->pause();
        }
    }
    // Also the quiet cuts objects make as a level loads: an item they lay bare must show it.
    Vostrel::AABB box;
    // The box spans the whole searched range, not just the cleared cells, so collectibles near the
    // stroke are checked even when nothing was dug.
    box.expandToInclude(mGrid->getCellPos(low));
    box.expandToInclude(mGrid->getCellPos(high));
    for (size_t i = 0; i < mWorld.mObjects.size(); ++i) {
        InteractiveObject* object = mWorld.mObjects[i];
        if (object->mType == IO_TYPE_COLLECTIBLE && object->mAABB.isValid() && object->mAABB.intersects(box)) {
            mWorld._collectibleIsRevealedCheck(object);
        }
    }
    return dug;
}

} // namespace Tumbel
