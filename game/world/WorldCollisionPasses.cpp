// The collision passes of a physics step: fluid particles against the level's edges and
// the terrain's materials (leaving the level, algae, ice, coal), then against the level
// objects.
#include "game/world/World.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/objects/Toadstool.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/WorldEffectSpawn.h"
#include "game/world/WorldPoolEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace Tumbel {

using EffectSpawn::addEffect;
using Vostrel::Vector2;

// The passes of the two collision rounds, each on one world (defined below).
static void removeCloudsOutsideFluidBounds(World& w);
static void resolveParticlesFrom(World& w, int type, int slot);
static bool resolveParticle(World& w, FluidParticle& p, int type);
static bool outsideWorldBounds(World const& w, Vector2 pos);
static IndexGrid<World::MaterialInfo>* terrainGridFor(World const& w, int type);
static bool particleLeavesLevel(World& w, FluidParticle& p, int type);
static bool collideParticleWithTerrain(World& w, FluidParticle& p, int type);
static bool algaeTakesParticle(World& w, FluidParticle& p, int type, IndexGrid<World::MaterialInfo>* grid,
                               GridCell const& cell, World::MaterialInfo& info);
static bool leaveFilledCell(World& w, FluidParticle& p, int type, IndexGrid<World::MaterialInfo>* grid,
                            World::MaterialInfo const& info, World::MaterialInfo const*& segment);
static bool applySurfaceTemperature(World& w, FluidParticle& p, int type, World::MaterialInfo const& info,
                                    World::MaterialInfo const* segment);
static void gatherParticlesInside(World& w, Vostrel::AABB const& box, std::vector<FluidParticle*>& inside);
static void collideParticleWithStarSeed(World& w, StarSeed& star, FluidParticle& p);
static void collideParticleWithObject(World& w, InteractiveObject& object, FluidParticle& p);
static void spawnAcidOnObject(World& w, InteractiveObject& object, Vector2 const& position);
static void resolveParticleAgainstSegment(FluidParticle& particle, Vector2 const& a, Vector2 const& b);

namespace {

using Vostrel::kDegToRad;
// How many trail positions a particle inside solid material looks back at.
constexpr int kTrailLookBack = 4;
// The white smoke texture of the effect list.
constexpr int kWhiteSmokeTexture = 36;

World::MaterialInfo* cellInfo(IndexGrid<World::MaterialInfo>* grid, GridCell const& c) {
    if (!grid || c.x < 0 || c.y < 0 || c.x >= grid->width || c.y >= grid->height) {
        return nullptr;
    }
    return &grid->cells[c.y * grid->width + c.x];
}

Vector2 randomOffset(float range) {
    return Vector2(Vostrel::randomRange(-range, range), Vostrel::randomRange(-range, range));
}

} // namespace

// One particle against the segment A-B: pushed out to 0.1 in front of it, its velocity
// reflected with the perpendicular part damped. A zero-length segment is skipped.
void resolveParticleAgainstSegment(FluidParticle& particle, Vector2 const& a, Vector2 const& b) {
    Vector2 t;
    float const length = (b - a).length();
    // A segment with no length has no direction to push along: nothing to resolve.
    if (!PoolEffects::unitOf(b - a, t) || !(length > 0.0f)) {
        return;
    }
    Vector2 const n(-t.y, t.x);
    Vector2 const r = particle.mPosition - a;
    float const d = r.dotProduct(n);
    if (!(d < TumbelConstants::PARTICLE_COLLISION_RADIUS)) {
        return;
    }
    float const s = std::max(0.0f, std::min(length, r.dotProduct(t)));
    Vector2 const position = a + t * s + n * TumbelConstants::PARTICLE_COLLISION_RADIUS;
    Vector2 v = particle.mPosition - particle.mPrevPosition;
    if (!(v.dotProduct(n) > 0.0f)) {
        Vector2 const reflected = Vostrel::VectorTools::reflectVector(v, n);
        Vector2 const tangential = t * reflected.dotProduct(t);
        Vector2 const perpendicular = n * reflected.dotProduct(n);
        v = tangential + perpendicular * 0.2f;
    }
    particle.mPosition = position;
    particle.mPrevPosition = position - v;
}

// Fluid particles against the level: clouds that drifted out go, then every live
// particle either leaves the level or meets the terrain. The constraint pass before
// marked the particles with anything to do (the others would pass through untouched),
// so only those are looked at, in the same order, while nothing else changes: once a
// particle comes or goes, or one changes more than itself (algae growing, a pool
// turning to steam or ice), the particles after it may differ from what was tested,
// and each is looked at.
void World::_resolveParticleCollisions() {
    if (!mFluidSim || !mGrid || !mMaterialGrid) {
        return;
    }
    removeCloudsOutsideFluidBounds(*this);
    if (!mFluidSim->useMarks()) {
        resolveParticlesFrom(*this, 0, 0);
        return;
    }
    unsigned const changes = mFluidSim->particleChanges();
    int const perKind = mFluidSim->getParticlesPerFluid();
    for (int id = mFluidSim->takeMarked(0); id >= 0; id = mFluidSim->takeMarked(id + 1)) {
        int const type = id / perKind;
        FluidParticle& p = *mFluidSim->getParticlesForFluid(type)->getParticle(id - type * perKind);
        if (!p.mAlive) {
            continue;
        }
        if (resolveParticle(*this, p, type) || mFluidSim->particleChanges() != changes) {
            mFluidSim->dropMarks(id + 1);
            resolveParticlesFrom(*this, type, id - type * perKind + 1);
            return;
        }
    }
}

// Every live particle from the slot of the kind on, in kind and slot order.
void resolveParticlesFrom(World& w, int firstType, int firstSlot) {
    for (int type = firstType; type < TumbelConstants::NUM_FLUID_TYPES; ++type) {
        FluidParticleSet* set = w.mFluidSim->getParticlesForFluid(type);
        if (!set || set->getNumLiveParticles() == 0) {
            continue;
        }
        // The highest index is read every time: conversions add and removals free slots.
        for (int j = type == firstType ? firstSlot : 0;
             j <= set->getHighestIndex() && j < static_cast<int>(set->mParticles.size()); ++j) {
            FluidParticle& p = set->mParticles[static_cast<size_t>(j)];
            if (p.mAlive) {
                resolveParticle(w, p, type);
            }
        }
    }
}

// One live particle: it leaves the level or meets the terrain. True when that changed
// more than the particle itself.
bool resolveParticle(World& w, FluidParticle& p, int type) {
    if (type != TumbelConstants::FLUID_CLOUD && particleLeavesLevel(w, p, type)) {
        return false;
    }
    return collideParticleWithTerrain(w, p, type);
}

// What resolveParticle tests before it acts (particleLeavesLevel, then
// collideParticleWithTerrain).
bool World::particleMeetsTerrain(void const* world, Vector2 position, int type) {
    World const& w = *static_cast<World const*>(world);
    if (type != TumbelConstants::FLUID_CLOUD && outsideWorldBounds(w, position)) {
        return true;
    }
    IndexGrid<World::MaterialInfo>* grid = terrainGridFor(w, type);
    if (!grid || !w.mGrid) {
        return false;
    }
    World::MaterialInfo const* info = cellInfo(grid, w.mGrid->getCellForPos(position));
    if (!info) {
        return false;
    }
    return info->material == TumbelConstants::MATERIAL_ALGAE ||
           info->collisionStatus == World::COLLISION_EDGE || info->collisionStatus == World::COLLISION_FILLED;
}

void removeCloudsOutsideFluidBounds(World& w) {
    for (int i = 0; i < w.mCloudTracker.getCloudCount(); ++i) {
        Cloud& cloud = w.mCloudTracker.getCloud(i);
        if (!w.mFluidBounds.contains(cloud.mBox.mMax) && !w.mFluidBounds.contains(cloud.mBox.mMin)) {
            w.mFluidSim->killFluidPool(&cloud);
        }
    }
}

// True when the particle needs no terrain test: it left the level (removed, sometimes
// with a splash) or is kept above the top.
// Past the level's bounds on any side (the same test the marking pass makes).
bool outsideWorldBounds(World const& w, Vector2 pos) {
    return pos.x > w.mWorldBounds.mMax.x || pos.x < w.mWorldBounds.mMin.x || pos.y < w.mWorldBounds.mMin.y ||
           pos.y > w.mWorldBounds.mMax.y;
}

// Cloud water meets the cloud grid; every other kind the material grid.
IndexGrid<World::MaterialInfo>* terrainGridFor(World const& w, int type) {
    return type == TumbelConstants::FLUID_CLOUDWATER ? w.mCloudGrid : w.mMaterialGrid;
}

bool particleLeavesLevel(World& w, FluidParticle& p, int type) {
    Vector2 const worldMin = w.mWorldBounds.mMin;
    Vector2 const worldMax = w.mWorldBounds.mMax;
    Vector2 const pos = p.mPosition;
    if (!outsideWorldBounds(w, pos)) {
        return false;
    }
    bool sideways = false;
    Vector2 offset;
    if (pos.x > worldMax.x) {
        offset = Vector2(-3.5f, 1.5f);
        sideways = true;
    } else if (pos.x < worldMin.x) {
        offset = Vector2(3.5f, 1.5f);
        sideways = true;
    } else if (pos.y < worldMin.y) {
        offset = Vector2(0.0f, 3.5f);
    } else {
        float const topLimit = w.mTopLeftIsRock ? w.mFluidBounds.mMax.y : w.mCeilingY;
        if (!(w.mBonusLevel && pos.y > topLimit)) {
            // Kept above the top, and not tested against the terrain there.
            return true;
        }
        offset = Vector2(0.0f, -3.5f);
    }
    w.mFluidSim->removeParticle(p);
    // The clock is read before water leaving sideways resets it, so the first exit
    // after a quiet second always splashes.
    bool const splash = std::rand() % 3 == 0 || w.mEffects.mWaterExitClock > 1.0f;
    if (type == TumbelConstants::FLUID_WATER && sideways) {
        w.mEffects.mWaterExitClock = 0.0f;
    }
    if (splash) {
        Vector2 const at = pos + offset + randomOffset(3.0f);
        addEffect(w.mEffects.mEffectParticles, at, at, 150.0f + Vostrel::randomRange(0.0f, 40.0f),
                  Vector2(5.0f, 5.0f), Vostrel::randomRange(0.4f, 0.6f), 0.0f, World::kExitTexture, false,
                  Vector2(5.0f, 5.0f));
    }
    return true;
}

// The terrain under a particle: algae, the way out of solid material, then the
// surface's temperature. True when more than the particle may have changed (algae, or
// the surface's temperature reaching its pool).
bool collideParticleWithTerrain(World& w, FluidParticle& p, int type) {
    IndexGrid<World::MaterialInfo>* grid = terrainGridFor(w, type);
    if (!grid) {
        return false;
    }
    GridCell const cell = w.mGrid->getCellForPos(p.mPosition);
    World::MaterialInfo* info = cellInfo(grid, cell);
    if (!info) {
        return false;
    }
    bool const algae = info->material == TumbelConstants::MATERIAL_ALGAE;
    if (algae && algaeTakesParticle(w, p, type, grid, cell, *info)) {
        return true;
    }
    int const status = info->collisionStatus;
    if (status != World::COLLISION_EDGE && status != World::COLLISION_FILLED) {
        return algae;
    }
    World::MaterialInfo const* segment = nullptr;
    if (status == World::COLLISION_FILLED) {
        if (!leaveFilledCell(w, p, type, grid, *info, segment)) {
            return true;
        }
    } else {
        segment = info;
    }
    if (segment) {
        resolveParticleAgainstSegment(p, segment->edgeStart, segment->edgeEnd);
    }
    return applySurfaceTemperature(w, p, type, *info, segment) || algae;
}

// Algae eats everything but steam (true: the particle is gone); water makes it grow.
bool algaeTakesParticle(World& w, FluidParticle& p, int type, IndexGrid<World::MaterialInfo>* grid,
                        GridCell const& cell, World::MaterialInfo& info) {
    w.mTerrain._flagCellForRedraw(cell);
    if (type == TumbelConstants::FLUID_STEAM) {
        return false;
    }
    Vector2 const pos = p.mPosition;
    w.mFluidSim->removeParticle(p);
    if (type != TumbelConstants::FLUID_WATER) {
        return true;
    }
    ++info.cloudSolid;
    if (info.cloudSolid < TumbelConstants::ALGAE_GROW_COUNT) {
        return true;
    }
    info.cloudSolid = 0;
    GridCell const grow =
        w.mTerrain._getClosestGridCell(grid, cell, TumbelConstants::GRID_NEAREST_SEARCH_MAX_RADIUS, 0);
    World::MaterialInfo* target = cellInfo(grid, grow);
    if (target && target->material == TumbelConstants::MATERIAL_EMPTY) {
        target->material = TumbelConstants::MATERIAL_ALGAE;
        w.mTerrain._flagCellForRedraw(grow);
        w.mTerrain._addAlgaeDot(grow);
    }
    float const s = Vostrel::randomRange(0.5f, 1.0f);
    float const spin = static_cast<float>(Vostrel::randomRange(30, 59)) * kDegToRad *
                       (std::rand() % 2 == 0 ? 1.0f : -1.0f);
    addEffect(w.mEffects.mEffectParticles, pos, pos + randomOffset(0.1f),
              static_cast<float>(Vostrel::randomRange(0, 359)), Vector2(s, s),
              Vostrel::randomRange(0.9f, 1.1f), spin, kWhiteSmokeTexture, true, Vector2(s, s));
    return true;
}

// A particle inside solid material looks back along its trail for an edge cell (its
// segment) or an open cell (it goes back there). False when the particle was removed.
bool leaveFilledCell(World& w, FluidParticle& p, int type, IndexGrid<World::MaterialInfo>* grid,
                     World::MaterialInfo const& info, World::MaterialInfo const*& segment) {
    World::MaterialInfo const* last = &info;
    for (int k = 0; k < kTrailLookBack && k < FluidParticle::TRAIL_LENGTH; ++k) {
        Vector2 const back = p.mTrail[k];
        World::MaterialInfo const* backInfo = cellInfo(grid, w.mGrid->getCellForPos(back));
        if (!backInfo) {
            continue;
        }
        last = backInfo;
        if (backInfo->collisionStatus == World::COLLISION_EDGE) {
            segment = backInfo;
            return true;
        }
        if (backInfo->collisionStatus == World::COLLISION_OPEN) {
            p.mPosition = back;
            p.mPrevPosition = back;
            return true;
        }
    }
    if (type == TumbelConstants::FLUID_CLOUDWATER) {
        w.mFluidSim->removeParticle(p);
        return false;
    }
    if (last->cellIndex < 0 || last->cellIndex >= grid->count) {
        // No edge nearby: back to the oldest trail position, moving the other way. The
        // filled cell's segment is stale, so nothing is resolved against it &w pass.
        Vector2 const v = p.mPosition - p.mPrevPosition;
        Vector2 const oldest = p.mTrail[std::min(kTrailLookBack, FluidParticle::TRAIL_LENGTH) - 1];
        p.mPosition = oldest;
        p.mPrevPosition = oldest + v;
    } else {
        segment = &grid->cells[last->cellIndex];
    }
    return true;
}

// Water and steam cool on ice and warm on coal when slow. True when the game or the
// particle's pool heard of it.
bool applySurfaceTemperature(World& w, FluidParticle& p, int type, World::MaterialInfo const& info,
                             World::MaterialInfo const* segment) {
    if (type != TumbelConstants::FLUID_WATER && type != TumbelConstants::FLUID_STEAM) {
        return false;
    }
    int const status = info.collisionStatus;
    float const speed = p.mVelocity.length();
    bool const onIce = info.material == TumbelConstants::MATERIAL_ICE ||
                       (info.edgeFlags == TumbelConstants::MATERIAL_ICE && status == World::COLLISION_EDGE);
    if (onIce) {
        if (!(speed < TumbelConstants::VEL_THRESHOLD_COOLING)) {
            return false;
        }
        p.mTemperature -= TumbelConstants::TEMP_INCREMENT;
        bool told = false;
        // Only steam counts as touching ice: water freezing is not a loss.
        if (type == TumbelConstants::FLUID_STEAM && w.mGameState) {
            w.mGameState->_notifySteamTouchedIce();
            told = true;
        }
        if (p.mTemperature <= -TumbelConstants::TEMP_THRESHOLD || type == TumbelConstants::FLUID_STEAM) {
            p.mTemperature = 0.0f;
            w.changePoolTemperature(p, World::TEMP_COLDER, TumbelConstants::POOL_H_SCALE_STANDARD, true);
            told = true;
        }
        return told;
    }
    bool const segmentOnCoal = segment && segment->material == TumbelConstants::MATERIAL_COAL;
    bool const onCoal = segmentOnCoal ||
                        (info.edgeFlags == TumbelConstants::MATERIAL_COAL && status == World::COLLISION_EDGE);
    if (onCoal && speed < TumbelConstants::VEL_THRESHOLD_HEATING) {
        w.changePoolTemperature(p, World::TEMP_WARMER, TumbelConstants::POOL_H_SCALE_STANDARD, true);
        return true;
    }
    return false;
}

// Fluid particles against the level objects; what they consumed is deleted after.
void World::_resolveObjectCollisions() {
    if (mFluidSim) {
        std::vector<FluidParticle*> inside;
        // The list may not change while it is walked: objects are removed after the step.
        for (size_t i = 0; i < mObjects.size(); ++i) {
            InteractiveObject* object = mObjects[i];
            if (!object || !object->mFluidsCollide || object->mType == IO_TYPE_DOOR ||
                object->mType == IO_TYPE_PORTAL) {
                continue;
            }
            gatherParticlesInside(*this, object->mAABB, inside);
            for (FluidParticle* p : inside) {
                if (!p->mAlive) {
                    continue;
                }
                if (object->mType == IO_TYPE_STARSEED) {
                    collideParticleWithStarSeed(*this, *static_cast<StarSeed*>(object), *p);
                } else {
                    collideParticleWithObject(*this, *object, *p);
                }
            }
        }
    }
    deleteAllParticlesInDeleteList();
}

// Copied first: an object may convert particles, which changes the cell lists.
void gatherParticlesInside(World& w, Vostrel::AABB const& box, std::vector<FluidParticle*>& inside) {
    GridCell low;
    GridCell high;
    w.mFluidSim->getBoundaryFluidCellsForAABB(box, low, high);
    inside.clear();
    for (int y = low.y; y <= high.y; ++y) {
        for (int x = low.x; x <= high.x; ++x) {
            for (FluidParticle* p : w.mFluidSim->getParticleListForFluidCell(GridCell(x, y))) {
                if (p && box.contains(p->mPosition)) {
                    inside.push_back(p);
                }
            }
        }
    }
}

void collideParticleWithStarSeed(World& w, StarSeed& star, FluidParticle& p) {
    Vector2 const position = p.mPosition;
    int const type = p.mFluidType;
    if (!star.shapeContains(position, 1)) {
        return;
    }
    star.particleHasCollidedWithOuterRadius(*w.mFluidSim, p, 1);
    if (!star.shapeContains(position, 0)) {
        return;
    }
    bool consumed = false;
    star.particleHasCollided(p, consumed);
    if (!consumed) {
        return;
    }
    // The star's two fluid kinds: the one it takes and the one it lets pass.
    int const first = star.mAcceptedFluid;
    int const second = star.mIgnoredFluid;
    bool const wrongFluid = type != first && type != second;
    bool const wateryCloudOnAcidStar = type == TumbelConstants::FLUID_CLOUD && p.mCloud && p.mCloud->hasWater() &&
                                       first == TumbelConstants::FLUID_ACIDWATER;
    if ((wrongFluid || wateryCloudOnAcidStar) && w.mEffects.mAcidSmokeParticles && w.mEffects.mTopParticles) {
        for (int k = 0; k < TumbelConstants::ACID_STARKILL_PARTICLES; ++k) {
            Vector2 const point = position + randomOffset(3.0f);
            w.spawnAcidSmoke(*w.mEffects.mAcidSmokeParticles, point, 3.0f, 4.0f, Vector2(3.0f, 3.0f), false);
            if (k % 2 == 0) {
                w.spawnAcidCrackle(*w.mEffects.mTopParticles, point, Vector2(3.0f, 3.0f));
            }
        }
    }
    w.addParticleToDeleteList(&p);
}

void collideParticleWithObject(World& w, InteractiveObject& object, FluidParticle& p) {
    Vector2 const position = p.mPosition;
    int const type = p.mFluidType;
    int shape = -1;
    if (!object.contains(position, shape)) {
        return;
    }
    bool consumed = false;
    object.particleHasCollided(*w.mFluidSim, p, shape, consumed);
    if (object.mType == IO_TYPE_TOADSTOOL) {
        Toadstool& toadstool = static_cast<Toadstool&>(object);
        if (toadstool.mConverted) {
            if (w.mEffects.mTopParticles) {
                w.spawnAcidContamination(*w.mEffects.mTopParticles, position, Vector2(3.5f, 3.5f));
            }
            toadstool.mConverted = false;
        }
    }
    if (!consumed) {
        return;
    }
    if (type == TumbelConstants::FLUID_ACIDWATER && w.mEffects.mTopParticles &&
        w.mEffects.mAcidSmokeParticles) {
        spawnAcidOnObject(w, object, position);
    } else if (type == TumbelConstants::FLUID_WATER && w.mEffects.mTopParticles) {
        if (object.mType == IO_TYPE_PLANT) {
            w._spawnWaterSpray(*w.mEffects.mTopParticles, position);
        } else if (object.mType == IO_TYPE_SWITCH) {
            for (int k = 0; k < TumbelConstants::WATER_SWITCH_PARTICLES; ++k) {
                w._spawnWaterSpray(*w.mEffects.mTopParticles, position + randomOffset(3.0f));
            }
        }
    }
    w.addParticleToDeleteList(&p);
}

// Acid taken in by a plant or a switch smokes and crackles (a switch also at every
// object it is connected to).
void spawnAcidOnObject(World& w, InteractiveObject& object, Vector2 const& position) {
    if (object.mType == IO_TYPE_PLANT) {
        w.spawnAcidCrackle(*w.mEffects.mTopParticles, position, Vector2(3.0f, 3.0f));
        w.spawnAcidSmoke(*w.mEffects.mAcidSmokeParticles, position, 3.0f, 4.0f, Vector2(3.0f, 3.0f), false);
    } else if (object.mType == IO_TYPE_SWITCH) {
        std::set<InteractiveObject*> const& connected = static_cast<Switch&>(object).getConnectedObjects();
        for (int k = 0; k < TumbelConstants::ACID_SWITCHKILL_PARTICLES; ++k) {
            Vector2 const offset = randomOffset(3.0f);
            w.spawnAcidSmoke(*w.mEffects.mAcidSmokeParticles, position + offset, 3.0f, 4.0f,
                             Vector2(3.0f, 3.0f), false);
            for (InteractiveObject* other : connected) {
                Vector2 const at = other->getWorldPosition2D() + offset;
                w.spawnAcidSmoke(*w.mEffects.mAcidSmokeParticles, at, 3.0f, 4.0f, Vector2(3.0f, 3.0f), false);
                if (k % 2 == 0) {
                    w.spawnAcidCrackle(*w.mEffects.mTopParticles, at, Vector2(3.0f, 3.0f));
                }
            }
            if (k % 2 == 0) {
                w.spawnAcidCrackle(*w.mEffects.mTopParticles, position + offset, Vector2(3.0f, 3.0f));
            }
        }
        World::playOneShot(102);
        World::playOneShot(50);
    }
}

} // namespace Tumbel
