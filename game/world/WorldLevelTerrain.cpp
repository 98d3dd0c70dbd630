// What the loader asks of the terrain and the effects before the frame runs: algae and
// coal dots, the terrain render target, the dirt cut around loaded objects and the
// first spread of cloud particle sizes.
#include "game/world/World.h"

#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;

namespace {

using Vostrel::kDegToRad;

} // namespace

// Replaces a dot already stored for the cell. When the map is read the texture list can still be
// empty, since loadLevelPart2 fills it later, so the index is then drawn from NUM_ALGAE_TEXTURES,
// the count that loadLevelPart2 loads.
void World::_addAlgaeDot(GridCell const& cell) {
    int const textures = mAlgaeTextures.empty() ? NUM_ALGAE_TEXTURES : static_cast<int>(mAlgaeTextures.size());
    AlgaeDot dot;
    dot.textureIndex = std::rand() % textures;
    dot.angle = static_cast<float>(std::rand() % 360) * kDegToRad;
    // Gives 1.8 to just under 3.1: a draw of 50 becomes 0.5 * 1.3 + 1.8 = 2.45.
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

void World::_addCoalDot(GridCell const& cell) {
    int const textures = mCoalTextures.empty() ? NUM_COAL_TEXTURES : static_cast<int>(mCoalTextures.size());
    CoalDot dot;
    dot.textureIndex = std::rand() % textures;
    dot.angle = static_cast<float>(std::rand() % 360) * kDegToRad;
    float const s = static_cast<float>(std::rand() % 100) / 100.0f * 1.3f + 1.8f;
    dot.glowTimer = Vostrel::randomRange(0.0f, 0.4f);
    dot.position = mGrid ? mGrid->getCellPos(cell) : Vector2::Zero;
    dot.size = Vector2(s, s);
    dot.color = Vostrel::Color(255, 255, 255, 255);
    dot.glowingUp = true;
    // Reads the map's size before the insert below, so dots added while it holds 0, 3, 6 and so on
    // entries glow, one in three.
    dot.glow = mCoalDots.size() % 3 == 0;
    mCoalDots[cell] = dot;
}

// Edge clamping keeps samples at the border from wrapping round to the opposite side.
// loadLevelDone calls this directly unless it hands the work to the main thread.
void World::_setupRenderTextureBuffer() {
    mRockRTT = Vostrel::createRenderTexture2D(1024, 1024, Vostrel::TIMC_RGBA4444);
    if (mRockRTT) {
        Vostrel::TextureSettings settings(6);
        settings.mWrapU = GL_CLAMP_TO_EDGE;
        settings.mWrapV = GL_CLAMP_TO_EDGE;
        settings.mParamsChanged = true;
        mRockRTT->setSettings(settings);
    }
}

// The digging form: the radius depends on the bonus flag, the materials come from
// mDiggableMaterials, and particles, sounds and the collectible check are on.
std::vector<MaterialType> World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vector2 const& from,
                                                         Vector2 const& to) {
    return _clearMaterialInCapsule(grid, from, to, mBonusLevel ? TOUCH_RADIUS_BONUS : TOUCH_RADIUS,
                                   mDiggableMaterials, false, true);
}

// Clears the diggable cells whose centre lies within radius of the segment from-to, and returns
// the distinct materials removed in the order they were first met. The unnamed flag has no
// influence.
std::vector<MaterialType> World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vector2 const& from,
                                                         Vector2 const& to, float radius, std::vector<int> diggable,
                                                         bool, bool effects) {
    std::vector<MaterialType> dug;
    // Cell positions come from mGrid while materials are read from grid by the same x and y, so
    // both must have equal dimensions. The negated comparison turns away a NaN radius as well as
    // zero and negative ones.
    if (!grid || !mGrid || grid->width != mGrid->columns || grid->height != mGrid->rows || !(radius > 0.0f)) {
        return dug;
    }
    float const s = std::min(mGrid->absCellSize.x, mGrid->absCellSize.y);
    // Margin in cells around the segment, rounded up and based on the shorter cell side so that it
    // covers both axes: radius 5 with side 2 gives 3 cells.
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
    // One dirt cell in digChance throws a particle: 10 for strokes up to 10 units long (lengthSq
    // 100), 7 at lengthSq 200, 5 from lengthSq 300 on.
    int const digChance = std::max(static_cast<int>(10.0f - 5.0f * stroke), 1);
    bool cleared = false;
    for (int x = low.x; x <= high.x; ++x) {
        for (int y = low.y; y <= high.y; ++y) {
            GridCell const cell(x, y);
            Vector2 const c = mGrid->getCellPos(cell);
            // Position of the nearest point along the segment, held to 0..1 below so the ends are
            // round. From (0,0) to (10,0), a centre at (12,3) gives 1.2, held to 1, and a squared
            // distance of 13, inside radius 4. A segment of no length uses t = 0 and becomes a
            // circle.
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
                    _spawnDigParticle(c);
                }
                // The maps keyed by cell must lose their entry together with the material, or they
                // would still list dirt or ice that has been dug away.
                mDirtPoolCells.erase(cell);
            } else if (material == MATERIAL_ROCK) {
                if (effects && std::rand() % 14 == 0) {
                    _spawnRockChip(c, from);
                }
            } else if (material == MATERIAL_ICE) {
                mFrozenWater.erase(cell);
            }
            _clearCell(grid, cell);
            cleared = true;
        }
    }
    // Callers that pass effects as false, such as platinumSeedLoaded, skip the sounds and also the
    // check for revealed collectibles.
    if (effects) {
        if (cleared) {
            // A touch without movement plays a one-shot. A stroke keeps mDigSound running while it
            // clears cells, and a call that clears nothing pauses it, so the next stroke resumes
            // where it stopped.
            if (from == to) {
                playOneShot(0);
            } else if (mDigSound) {
                Vostrel::SoundEffectInstance::EffectState const state = mDigSound->getState();
                if (state == Vostrel::SoundEffectInstance::ES_Stopped) {
                    mDigSound->play(1.0f);
                } else if (state == Vostrel::SoundEffectInstance::ES_Paused) {
                    mDigSound->resume();
                }
            }
        } else if (mDigSound && mDigSound->getState() == Vostrel::SoundEffectInstance::ES_Playing) {
            mDigSound->pause();
        }
        // Spans the whole searched cell range, which is wider than the capsule, and is tested even
        // when nothing was cleared.
        Vostrel::AABB box;
        box.expandToInclude(mGrid->getCellPos(low));
        box.expandToInclude(mGrid->getCellPos(high));
        for (size_t i = 0; i < mObjects.size(); ++i) {
            InteractiveObject* object = mObjects[i];
            if (object->mType == IO_TYPE_COLLECTIBLE && object->mAABB.isValid() && object->mAABB.intersects(box)) {
                _collectibleIsRevealedCheck(object);
            }
        }
    }
    return dug;
}

void World::_spawnDigParticle(Vector2 const& centre) {
    int index = -1;
    if (!mEffectParticles) {
        return;
    }
    Vector2 const previous =
        centre + Vector2(Vostrel::randomRange(-0.1f, 0.1f), Vostrel::randomRange(-0.075f, -0.045f));
    float const angle = static_cast<float>(std::rand() % 360);
    float const d = Vostrel::randomRange(2.0f, 2.5f);
    float const life = Vostrel::randomRange(0.25f, 1.0f);
    float spin = static_cast<float>(Vostrel::randomRange(30, 59)) * kDegToRad;
    spin = std::rand() % 2 == 0 ? spin : -spin;
    // Indexes 0 to 12 match the 13 dig images that effectTextureNames puts first.
    int const texture = std::rand() % 13;
    mEffectParticles->addParticle(0.5f, centre, previous, angle, Vector2(d, d), Vector2::Zero, Vector2::Zero, life,
                                  spin, texture, index);
}

void World::_spawnRockChip(Vector2 const& centre, Vector2 const& from) {
    int index = -1;
    if (!mEffectParticles) {
        return;
    }
    // One unit further from the finger; a cell centred on the finger has no direction.
    Vector2 const away = centre - from;
    // The length test avoids a division by zero. For away = (3,4) the length is 5 and previous
    // lies at centre + (0.6, 0.8).
    float const length = away.length();
    Vector2 const previous = length > 1e-6f ? centre + away * (1.0f / length) : centre;
    float const angle = static_cast<float>(std::rand() % 360);
    float const d = Vostrel::randomRange(3.0f, 3.5f);
    float const life = Vostrel::randomRange(0.25f, 1.0f);
    float spin = static_cast<float>(Vostrel::randomRange(30, 59)) * kDegToRad;
    spin = std::rand() % 2 == 0 ? spin : -spin;
    // Indexes 13 to 22, the ten rock images that follow the dig images in effectTextureNames.
    int const texture = 13 + std::rand() % 10;
    mEffectParticles->addParticle(0.5f, centre, previous, angle, Vector2(d, d), Vector2::Zero, Vector2::Zero, life,
                                  spin, texture, index);
}

// Steers each cloud towards a mix of 40% size 3, 50% size 4 and 10% size 6 by changing target
// sizes, not current ones. With force, clouds of fewer than 10 particles and clouds with a good
// mix are handled too.
void World::redistributeCloudPoolSizes(bool force) {
    static float const kSizes[3] = {3.0f, 4.0f, 6.0f};
    static float const kShares[3] = {0.4f, 0.5f, 0.1f};
    static float const kCumulative[3] = {0.4f, 0.9f, 1.0f};
    for (int c = 0; c < mCloudTracker.getCloudCount(); ++c) {
        std::vector<FluidParticle*>& particles = mCloudTracker.getCloud(c).mParticles;
        int const n = static_cast<int>(particles.size());
        if (n == 0) {
            continue;
        }
        bool redistribute = force;
        if (!force) {
            if (n < 10) {
                continue;
            }
            int counts[3] = {0, 0, 0};
            int unmatched = 0;
            for (FluidParticle* p : particles) {
                int match = -1;
                for (int i = 0; i < 3; ++i) {
                    // Exact float comparison works here because the sizes handed out below are
                    // copied from this same table; a particle with another size counts as
                    // unmatched and triggers a redistribution.
                    if (p->mTargetSize.x == kSizes[i] && p->mTargetSize.y == kSizes[i]) {
                        match = i;
                    }
                }
                (match < 0 ? unmatched : counts[match]) += 1;
            }
            redistribute = unmatched > 0;
            for (int i = 0; i < 3 && !redistribute; ++i) {
                float share = static_cast<float>(counts[i]) / static_cast<float>(n);
                if (i == 2) {
                    share = std::min(std::max(share, 0.0f), 0.1f);
                }
                float const target = i == 0 ? kCumulative[0] : kCumulative[i] - kCumulative[i - 1];
                // A size may fall 0.2 short of its share before the cloud is redone. With 20
                // particles, 3 of size 3 give 0.15 + 0.2 = 0.35, below 0.4, so it is.
                redistribute = share + 0.2f < target;
            }
        }
        if (!redistribute) {
            continue;
        }
        std::vector<int> available; // indexes into kSizes
        int left[3];
        for (int i = 0; i < 3; ++i) {
            // Quota per size, rounded down: 20 particles give 8, 10 and 2. For 6 particles the
            // quotas are 2, 3 and 0, so one particle is left over and keeps its target size.
            left[i] = static_cast<int>(static_cast<float>(n + 1) * kShares[i]);
            if (left[i] >= 1) {
                available.push_back(i);
            }
        }
        auto useUp = [&](int i) {
            if (--left[i] < 1) {
                available.erase(std::remove(available.begin(), available.end(), i), available.end());
            }
        };
        std::vector<FluidParticle*> pending;
        for (FluidParticle* p : particles) {
            int kept = -1;
            // Particles that already fit an open quota stay as they are. The match is only noted
            // in this loop, because useUp may erase from available and invalidate the iteration.
            for (int i : available) {
                if (p->mTargetSize.x == kSizes[i] && p->mTargetSize.y == kSizes[i]) {
                    kept = i;
                }
            }
            if (kept >= 0) {
                useUp(kept);
            } else {
                pending.push_back(p);
            }
        }
        // Shuffles the rest, so that which particles get a new size, or none when the quotas run
        // out, does not follow their order in the cloud.
        for (int i = static_cast<int>(pending.size()) - 1; i > 0; --i) {
            std::swap(pending[size_t(i)], pending[size_t(std::rand() % (i + 1))]);
        }
        while (!pending.empty() && !available.empty()) {
            FluidParticle* p = pending.back();
            pending.pop_back();
            // Picks evenly among the sizes with quota left; the quotas, not this draw, set the
            // final proportions.
            int const i = available[size_t(std::rand()) % available.size()];
            useUp(i);
            p->mTargetSize = Vector2(kSizes[i], kSizes[i]);
            p->mTargetInteractionRadius = 0.8f * kSizes[i];
        }
    }
}

} // namespace Tumbel
