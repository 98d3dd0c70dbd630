// Fluid pools and material patches turning into each other: freezing, melting, boiling
// and condensing, pools turned to dirt and back, recoloured patches, filled discs and
// shattered ice.
#include "game/world/World.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/WorldEffectSpawn.h"
#include "game/world/WorldPoolEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using TumbelConstants::FluidType;
using TumbelConstants::MaterialType;
using Vostrel::Vector2;

using EffectSpawn::addEffect;
using PoolEffects::finite;
using PoolEffects::unitOf;

// This file's passes, each on one world (defined below).
static void addParticleAndNeighbors(World& w, FluidParticle& start, float hScale,
                                    std::vector<FluidParticle*>& pool, FluidParticleSet& set,
                                    IndexGrid<World::MaterialInfo>* grid);
static void convertPoolToFluidType(World& w, FluidParticle& particle, std::vector<FluidParticle*>& pool,
                                   FluidType type);
static int killFluidPool(World& w, FluidParticle& particle, float hScale);
static void addParticlesOverPool(World& w, FluidParticle& particle, std::vector<FluidParticle*> const& pool,
                                 int textureMin, int textureMax, float chance,
                                 World::PoolParticleMovement movement, float speed, float lifeMin,
                                 float lifeMax, float spinMin, float spinMax, float sizeMin, float sizeMax,
                                 float endSizeMin, float endSizeMax);
static void findMaterialPool(IndexGrid<World::MaterialInfo>* grid, GridCell const& cell,
                             MaterialType material, std::set<GridCell>& cells);

namespace {

using Vostrel::kDegToRad;

// An index outside the fluid table gets mass 1, so the table is not read out of bounds.
float particleMassOf(int fluid) {
    if (fluid < 0 || fluid >= TumbelConstants::NUM_FLUID_TYPES) {
        return 1.0f;
    }
    return TumbelConstants::FluidDescriptions[fluid].particleMass;
}

// Cells of a square around a cell, clamped into the grid.
template <class F>
void forEachCellAround(IndexGrid<World::MaterialInfo> const& grid, GridCell const& c, int half, F f) {
    // Both ends are clamped, so a square over the edge is cut: c.x = 0 with half 2 visits columns
    // 0 to 2. A square wholly outside leaves an empty range (c.x = -5 gives 0 to -3) and f is not
    // called.
    int const x0 = std::max(0, c.x - half);
    int const x1 = std::min(grid.width - 1, c.x + half);
    int const y0 = std::max(0, c.y - half);
    int const y1 = std::min(grid.height - 1, c.y + half);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            f(GridCell(x, y), grid.cells[y * grid.width + x]);
        }
    }
}

// Each live pool particle in turn: the empty cells of the square around its cell (half
// size from halfSize) take the material and are flagged for redraw, the particle leaves
// the simulation, and its cell's count in the book goes up by one.
template <class HalfSize>
void solidifyPool(World& world, IndexGrid<World::MaterialInfo>& grid, std::vector<FluidParticle*> const& pool,
                  MaterialType material, std::map<GridCell, int>& book, HalfSize halfSize) {
    for (FluidParticle* q : pool) {
        if (!q->mAlive) {
            continue;
        }
        // The cell is taken from the position before the particle is removed; it is both the
        // middle of the square and the key in the book.
        GridCell const cell = world.mGrid->getCellForPos(q->mPosition);
        // Half size 1 covers 3 x 3 cells and 2 covers 5 x 5. Only empty cells change, so squares
        // of close particles may overlap and existing terrain keeps its material.
        forEachCellAround(grid, cell, halfSize(*q), [&](GridCell const& c, World::MaterialInfo& info) {
            if (info.material == TumbelConstants::MATERIAL_EMPTY) {
                info.material = static_cast<uint8_t>(material);
                world.mTerrain._flagCellForRedraw(c);
            }
        });
        if (world.mFluidSim) {
            world.mFluidSim->removeParticle(*q);
        }
        // Only the particle's own cell is counted, not the rest of its square. Two particles in
        // one cell make its count 2, while a neighbour that merely took the material gets no
        // entry. The passes that turn material back into fluid look up these entries.
        ++book[cell];
    }
}

} // namespace

// ---- fluid pools ----

// The pool of start (the connected body of fluid it belongs to), in join order: start
// first, then, member by member, every live particle of set in slot order that is
// isParticleNeighboring the member within hScale x start's interaction radius.
void addParticleAndNeighbors(World& w, FluidParticle& start, float hScale, std::vector<FluidParticle*>& pool,
                             FluidParticleSet& set, IndexGrid<World::MaterialInfo>* grid) {
    pool.clear();
    pool.push_back(&start);
    float const r = hScale * start.mInteractionRadius;
    float const radiusSq = r * r;
    // Written as !(r > 0) so that a NaN radius is caught too. In all these cases the pool is start
    // alone.
    if (!(r > 0.0f) || !std::isfinite(r) || set.mParticles.empty()) {
        return;
    }
    // Capped by the array's size, so every slot index below stays inside mParticles.
    int const highest = std::min(set.getHighestIndex(), static_cast<int>(set.mParticles.size()) - 1);

    // A member's joiners are the live particles within r, taken in slot order. Buckets of
    // at least r on a side hold every such particle in the 3 x 3 buckets around the
    // member, so sorting those candidates by slot gives exactly the joiners (and the join
    // order) of a scan over the whole set, without the scan.
    Vector2 lo(0.0f, 0.0f);
    Vector2 hi(0.0f, 0.0f);
    bool any = false;
    for (int j = 0; j <= highest; ++j) {
        FluidParticle const& q = set.mParticles[static_cast<size_t>(j)];
        if (!q.mAlive || !finite(q.mPosition)) {
            continue;
        }
        // The box is seeded from the first usable particle; growing it from the origin would
        // stretch it and waste buckets.
        if (!any) {
            lo = hi = q.mPosition;
            any = true;
        }
        lo.x = std::min(lo.x, q.mPosition.x);
        lo.y = std::min(lo.y, q.mPosition.y);
        hi.x = std::max(hi.x, q.mPosition.x);
        hi.y = std::max(hi.y, q.mPosition.y);
    }
    // No live particle has a finite position, so nothing can join start.
    if (!any) {
        return;
    }
    constexpr int kMaxBuckets = 128;
    float bucket = r;
    // The bucket side starts at r and only grows, which the 3 x 3 search depends on. It grows when
    // the fluid spans more than 127 r: with r = 1 and a span of 254 the side becomes 2 and there
    // are 128 columns, while a span of 10 keeps side 1 and needs 11.
    bucket = std::max(bucket, (hi.x - lo.x) / static_cast<float>(kMaxBuckets - 1));
    bucket = std::max(bucket, (hi.y - lo.y) / static_cast<float>(kMaxBuckets - 1));
    int const columns = std::min(kMaxBuckets, static_cast<int>((hi.x - lo.x) / bucket) + 1);
    int const rows = std::min(kMaxBuckets, static_cast<int>((hi.y - lo.y) / bucket) + 1);
    // The clamp matters for start, which need not lie in the box built from the set. Outside it,
    // start falls into the nearest edge bucket, and any particle within r of it is still in that
    // bucket or one beside it.
    auto bucketOf = [&](Vector2 const& p, int& bx, int& by) {
        bx = std::max(0, std::min(columns - 1, static_cast<int>((p.x - lo.x) / bucket)));
        by = std::max(0, std::min(rows - 1, static_cast<int>((p.y - lo.y) / bucket)));
    };
    // The buckets are linked lists threaded through slot numbers: head holds a bucket's first
    // slot, next the slot after each one, and -1 ends the list.
    std::vector<int> head(static_cast<size_t>(columns * rows), -1);
    std::vector<int> next(static_cast<size_t>(highest + 1), -1);
    // Filled from the highest slot down, so each bucket lists its slots in ascending order.
    for (int j = highest; j >= 0; --j) {
        FluidParticle const& q = set.mParticles[static_cast<size_t>(j)];
        if (!q.mAlive || !finite(q.mPosition)) {
            continue;
        }
        int bx = 0;
        int by = 0;
        bucketOf(q.mPosition, bx, by);
        // Each slot is put in front of the earlier ones: slots 9, 5 and 2 arriving in that order
        // leave the list 2, 5, 9.
        int& h = head[static_cast<size_t>(by * columns + bx)];
        next[static_cast<size_t>(j)] = h;
        h = j;
    }

    std::vector<char> joined(static_cast<size_t>(highest + 1), 0);
    std::vector<int> candidates;
    // The pool is also the work queue: it grows while it is walked, so the size is read again on
    // each turn and members are reached by index, since push_back may move the vector's storage.
    for (size_t m = 0; m < pool.size(); ++m) {
        // This refers to the particle itself, not to the vector's element, so it stays valid when
        // the pool grows.
        FluidParticle const& member = *pool[m];
        // Only start can fail this, because the buckets hold finite positions only. It then stays
        // in the pool but brings in nobody.
        if (!finite(member.mPosition)) {
            continue;
        }
        int mx = 0;
        int my = 0;
        bucketOf(member.mPosition, mx, my);
        candidates.clear();
        for (int by = std::max(0, my - 1); by <= std::min(rows - 1, my + 1); ++by) {
            for (int bx = std::max(0, mx - 1); bx <= std::min(columns - 1, mx + 1); ++bx) {
                for (int j = head[static_cast<size_t>(by * columns + bx)]; j >= 0; j = next[static_cast<size_t>(j)]) {
                    candidates.push_back(j);
                }
            }
        }
        // Each bucket is in slot order but up to nine of them were strung together, so the join
        // order is restored here.
        std::sort(candidates.begin(), candidates.end());
        for (int j : candidates) {
            FluidParticle& q = set.mParticles[static_cast<size_t>(j)];
            // start is told apart by its address, as it has no mark in joined; without these tests
            // a particle could enter the pool twice.
            if (&q == &member || &q == &start || joined[static_cast<size_t>(j)]) {
                continue;
            }
            // The radius comes from start for the whole pool, whatever the member's own radius,
            // and is passed squared. A particle refused here is not marked, so a later member may
            // still bring it in.
            if (w.isParticleNeighboring(grid, q, member, radiusSq)) {
                joined[static_cast<size_t>(j)] = 1;
                pool.push_back(&q);
            }
        }
    }
}

// Searches only the set of the particle's own fluid type, so other fluids touching the pool stay
// out. Without a simulation or such a set the pool is the particle alone; either way it holds at
// least one entry, and the sizes returned by the callers start at 1.
template <bool ConsiderPoolAny>
void World::_findFluidPool(FluidParticle& particle, float hScale, std::vector<FluidParticle*>& pool) {
    pool.clear();
    FluidParticleSet* set = mFluidSim ? mFluidSim->getParticlesForFluid(particle.mFluidType) : nullptr;
    if (!set) {
        pool.push_back(&particle);
        return;
    }
    addParticleAndNeighbors(*this, particle, hScale, pool, *set, mMaterialGrid);
}

// The template's body is in this source file, so the two forms are instantiated here for callers
// in other files to link against.
template void World::_findFluidPool<true>(FluidParticle&, float, std::vector<FluidParticle*>&);
template void World::_findFluidPool<false>(FluidParticle&, float, std::vector<FluidParticle*>&);

// The same walk as _findFluidPool, but the caller chooses the set. Whatever pool.mParticles held
// before is dropped.
void World::fillFluidPool(FluidParticle& particle, float hScale, FluidPool& pool, FluidParticleSet& set) {
    addParticleAndNeighbors(*this, particle, hScale, pool.mParticles, set, mMaterialGrid);
}

void convertPoolToFluidType(World& w, FluidParticle& particle, std::vector<FluidParticle*>& pool,
                            FluidType type) {
    (void)particle;
    if (!w.mFluidSim) {
        return;
    }
    for (FluidParticle* q : pool) {
        if (!q->mAlive) {
            continue;
        }
        // Reset before the change of type, because that change moves the particle to another slot
        // and q may no longer lead to it. For the same reason the pool's pointers should not be
        // used as these particles afterwards.
        q->mTemperature = 0.0f;
        w.mFluidSim->changeParticleToFluidType(*q, type);
    }
}

// Effect particles in mEffects.mEffectParticles over the pool particles (each with the chance).
void addParticlesOverPool(World& w, FluidParticle& particle, std::vector<FluidParticle*> const& pool,
                          int textureMin, int textureMax, float chance, World::PoolParticleMovement movement,
                          float speed, float lifeMin, float lifeMax, float spinMin, float spinMax,
                          float sizeMin, float sizeMax, float endSizeMin, float endSizeMax) {
    (void)particle;
    // An empty pool would make the mean below divide by zero.
    if (pool.empty()) {
        return;
    }
    Vector2 centre(0.0f, 0.0f);
    // The centre is the plain mean of the positions, worked out only for movements that need it.
    // The range test relies on the enum's order: a movement that uses the centre must lie between
    // these two, or it would be measured from the origin.
    if (movement >= World::POOL_PARTICLE_OUTWARD && movement <= World::POOL_PARTICLE_TURNED_RIGHT) {
        for (FluidParticle const* q : pool) {
            centre += q->mPosition;
        }
        centre = centre / static_cast<float>(pool.size());
    }
    // Members that are no longer alive get effects as well; the freezing branch needs this, since
    // it calls here after the particles were removed.
    for (FluidParticle const* q : pool) {
        // A chance of 0.2 lets about one particle in five through, and a chance of 1 lets all of
        // them through.
        if (Vostrel::randomRange(0.0f, 1.0f) > chance) {
            continue;
        }
        Vector2 const size = q->mSize * Vostrel::randomRange(sizeMin, sizeMax);
        float const life = Vostrel::randomRange(lifeMin, lifeMax);
        float const spin = Vostrel::randomRange(spinMin, spinMax);
        int const texture = Vostrel::randomRange(textureMin, textureMax);
        // Drawn apart from the start size, both as multiples of the particle's own size. With 0.8
        // to 1.0 at the start and 0.0 to 0.5 at the end, an effect shrinks.
        Vector2 const endSize = q->mSize * Vostrel::randomRange(endSizeMin, endSizeMax);
        // A direction that has no length (a particle at the centre, a zero random draw)
        // leaves the effect at rest.
        Vector2 v(0.0f, 0.0f);
        Vector2 unit;
        switch (movement) {
        case World::POOL_PARTICLE_RANDOM:
            if (unitOf(Vector2(Vostrel::randomRange(-1.0f, 1.0f), Vostrel::randomRange(-1.0f, 1.0f)), unit)) {
                v = unit * speed;
            }
            break;
        case World::POOL_PARTICLE_OUTWARD:
            if (unitOf(q->mPosition - centre, unit)) {
                v = unit * speed;
            }
            break;
        case World::POOL_PARTICLE_INWARD:
            if (unitOf(q->mPosition - centre, unit)) {
                v = unit * -speed;
            }
            break;
        case World::POOL_PARTICLE_TURNED_LEFT:
        case World::POOL_PARTICLE_TURNED_RIGHT:
            if (unitOf(q->mPosition - centre, unit)) {
                // The minus sign below reverses the turned vector, so the result points 60 degrees
                // away from straight outward, on the side opposite to the turn. Half of the speed
                // therefore still leads away from the centre: 0.075 of 0.15.
                float const turn =
                    (movement == World::POOL_PARTICLE_TURNED_LEFT ? 120.0f : -120.0f) * kDegToRad;
                v = Vostrel::VectorTools::rotateVector(unit, turn) * -speed;
            }
            break;
        case World::POOL_PARTICLE_OWN_VELOCITY:
            // The particle's last displacement is used as it is; speed plays no part in this
            // movement.
            v = q->mPosition - q->mPrevPosition;
            break;
        }
        // Motion is passed as a second point lying v behind the position; a zero v makes the two
        // points equal.
        addEffect(w.mEffects.mEffectParticles, q->mPosition, q->mPosition - v, 0.0f, size, life, spin,
                  texture, false, endSize);
    }
}

// Moves a whole pool one step along ice, water and steam, or resets its temperature. The result is
// the pool's size as found, also when the change does not apply: warming steam alters nothing and
// still returns the count.
int World::changePoolTemperature(FluidParticle& particle, TempChange change, float hScale, bool considerAny) {
    std::vector<FluidParticle*> pool;
    if (considerAny) {
        _findFluidPool<true>(particle, hScale, pool);
    } else {
        _findFluidPool<false>(particle, hScale, pool);
    }
    int const size = static_cast<int>(pool.size());
    // Read once before any conversion, so the branches below judge the pool by what it was: steam
    // that condenses in this call is not frozen by it as well.
    int const fluid = particle.mFluidType;
    switch (change) {
    case TEMP_WARMER:
        if (fluid == TumbelConstants::FLUID_WATER) {
            // Effects first: the conversion moves the particles into other slots.
            addParticlesOverPool(*this, particle, pool, 36, 36, 0.2f, POOL_PARTICLE_OUTWARD, 0.15f, 0.8f,
                                 1.1f, -3.0f, 3.0f, 0.8f, 1.0f, 0.0f, 0.5f);
            convertPoolToFluidType(*this, particle, pool, TumbelConstants::FLUID_STEAM);
        }
        break;
    case TEMP_COLDER:
        if (fluid == TumbelConstants::FLUID_STEAM) {
            addParticlesOverPool(*this, particle, pool, 62, 66, 0.4f, POOL_PARTICLE_OWN_VELOCITY, 0.1f, 0.4f,
                                 0.6f, -3.0f, 3.0f, 1.8f, 2.1f, 0.0f, 0.5f);
            convertPoolToFluidType(*this, particle, pool, TumbelConstants::FLUID_WATER);
        } else if (fluid == TumbelConstants::FLUID_WATER && mMaterialGrid && mGrid) {
            // Half size 1 turns the empty cells of the 3 x 3 square around each particle into ice.
            // mFrozenWater records where the water stood, which melting needs to give any back.
            solidifyPool(*this, *mMaterialGrid, pool, TumbelConstants::MATERIAL_ICE, mFrozenWater,
                         [](FluidParticle const&) { return 1; });
            // Frost where the water was (a removed particle keeps its position and size).
            addParticlesOverPool(*this, particle, pool, 62, 66, 0.3f, POOL_PARTICLE_RANDOM, 0.02f, 1.2f, 1.4f,
                                 -1.0f, 1.0f, 1.0f, 1.3f, 0.0f, 0.4f);
            // Told once for each frozen pool, not for each particle or cell.
            if (mGameState) {
                mGameState->_notifyMadeIce();
            }
        }
        break;
    case TEMP_RESET:
        // Every member is reset, whatever its fluid, and no particle changes type.
        for (FluidParticle* q : pool) {
            q->mTemperature = 0.0f;
        }
        break;
    }
    return size;
}

// Only dirt is acted on. For any other material, or without the grids, the pool is left as it is
// and just its size is returned.
int World::changePoolToMaterial(IndexGrid<MaterialInfo>* grid, FluidParticle& particle, MaterialType const& material,
                                float hScale) {
    std::vector<FluidParticle*> pool;
    _findFluidPool<true>(particle, hScale, pool);
    int const size = static_cast<int>(pool.size());
    if (material != TumbelConstants::MATERIAL_DIRT || !grid || !mGrid) {
        return size;
    }
    // Each steam particle fills a 5 x 5 square and any other fluid a 3 x 3 one. The counts go to
    // mDirtPoolCells, where changeMaterialToPoolType finds them when dirt becomes fluid again.
    solidifyPool(*this, *grid, pool, TumbelConstants::MATERIAL_DIRT, mDirtPoolCells, [](FluidParticle const& q) {
        return q.mFluidType == TumbelConstants::FLUID_STEAM ? 2 : 1;
    });
    return size;
}

int World::changePoolType(FluidParticle& particle, FluidType type) {
    (void)type;
    std::vector<FluidParticle*> pool;
    _findFluidPool<true>(particle, TumbelConstants::POOL_H_SCALE_GENEROUS, pool);
    return static_cast<int>(pool.size());
}

// The pool is gathered in full before the first removal, because the walk accepts live particles
// only and would break off at a gap. The count is of members found; without a simulation it is 1
// and nothing is removed.
int killFluidPool(World& w, FluidParticle& particle, float hScale) {
    std::vector<FluidParticle*> pool;
    w._findFluidPool<true>(particle, hScale, pool);
    if (w.mFluidSim) {
        for (FluidParticle* q : pool) {
            if (q->mAlive) {
                w.mFluidSim->removeParticle(*q);
            }
        }
    }
    return static_cast<int>(pool.size());
}

int World::explodePool(FluidParticle& particle, float hScale) {
    return killFluidPool(*this, particle, hScale);
}

int World::removePool(FluidParticle& particle, float hScale) {
    return killFluidPool(*this, particle, hScale);
}

// ---- material patches ----

// The four-connected patch of material around cell (cells already in the set end a branch).
void findMaterialPool(IndexGrid<World::MaterialInfo>* grid, GridCell const& cell, MaterialType material,
                      std::set<GridCell>& cells) {
    if (!grid) {
        return;
    }
    // Depth first over up, down, left, right; an explicit stack keeps large patches off
    // the call stack while visiting in the same order as the recursion.
    std::vector<GridCell> stack;
    stack.push_back(cell);
    while (!stack.empty()) {
        GridCell const c = stack.back();
        stack.pop_back();
        // Bounds are tested when a cell is popped, so neighbours can be pushed unchecked and a
        // starting cell outside the grid simply gives an empty patch.
        if (c.x < 0 || c.y < 0 || c.x >= grid->width || c.y >= grid->height) {
            continue;
        }
        // A cell can be pushed by several neighbours; the result set doubles as the visited mark,
        // which also makes the loop end.
        if (grid->cells[c.y * grid->width + c.x].material != material || cells.count(c)) {
            continue;
        }
        cells.insert(c);
        // Pushed in reverse so that up is visited first.
        stack.push_back(GridCell(c.x + 1, c.y));
        stack.push_back(GridCell(c.x - 1, c.y));
        stack.push_back(GridCell(c.x, c.y + 1));
        stack.push_back(GridCell(c.x, c.y - 1));
    }
}

// Melts the whole connected ice patch from one of its cells. Only warming has an effect, and only
// when the cell given is ice.
void World::changeMaterialPoolTemperature(GridCell const& cell, TempChange change) {
    if (change != TEMP_WARMER || !mMaterialGrid || !mGrid || !mGrid->isInBounds(cell) ||
        cell.x >= mMaterialGrid->width || cell.y >= mMaterialGrid->height ||
        mMaterialGrid->cells[cell.y * mMaterialGrid->width + cell.x].material != TumbelConstants::MATERIAL_ICE) {
        return;
    }
    std::set<GridCell> patch;
    findMaterialPool(mMaterialGrid, cell, TumbelConstants::MATERIAL_ICE, patch);
    // The patch is complete before the first cell is cleared, so clearing cannot cut the search
    // short.
    for (GridCell const& c : patch) {
        Vector2 const centre = mGrid->getCellPos(c);
        // Only cells where a particle froze have an entry. A single particle frozen in the open
        // makes nine ice cells but one entry, so melting them gives one particle back and the
        // other eight are just cleared.
        auto frozen = mFrozenWater.find(c);
        if (frozen != mFrozenWater.end()) {
            // One particle however many froze here: melting can lose water.
            if (frozen->second > 0 && mFluidSim) {
                mFluidSim->addParticle(TumbelConstants::FLUID_WATER, particleMassOf(TumbelConstants::FLUID_WATER),
                                       centre, 0.0f);
            }
            frozen->second = 0;
            if (Vostrel::randomRange(0.0f, 1.0f) <= 0.3f) {
                // unitOf leaves this default in place when the random draw has no length, so the
                // effect always has a direction to move in.
                Vector2 direction(1.0f, 0.0f);
                unitOf(Vector2(Vostrel::randomRange(-1.0f, 1.0f), Vostrel::randomRange(-1.0f, 1.0f)), direction);
                addEffect(mEffects.mEffectParticles, centre, centre - direction * 0.1f,
                          static_cast<float>(Vostrel::randomRange(0, 360)), Vector2(5.0f, 5.0f),
                          Vostrel::randomRange(0.5f, 1.0f), Vostrel::randomRange(-3.0f, 3.0f),
                          Vostrel::randomRange(67, 68), false, Vector2::Zero);
            }
            if (Vostrel::randomRange(0.0f, 1.0f) <= 0.4f) {
                // The angle is in radians, so the motion leans at most about 6 degrees from the y
                // axis.
                Vector2 const v = Vostrel::VectorTools::rotateVector(Vector2(0.0f, Vostrel::randomRange(0.13f, 0.22f)),
                                                                    Vostrel::randomRange(-0.1f, 0.1f));
                addEffect(mEffects.mEffectParticles, centre, centre - v,
                          static_cast<float>(Vostrel::randomRange(0, 360)), Vector2(5.0f, 5.0f),
                          Vostrel::randomRange(0.5f, 0.8f), Vostrel::randomRange(-3.0f, 3.0f), 36, false,
                          Vector2::Zero);
            }
            // The entry goes with the ice, so a later freeze here counts from zero. The iterator
            // must not be used after this.
            mFrozenWater.erase(c);
        }
        mTerrain._clearCell(mMaterialGrid, c);
    }
}

void World::changeMaterialToPoolType(IndexGrid<MaterialInfo>* grid, GridCell const& cell, MaterialType material,
                                     FluidType fluid) {
    if (!grid || !mGrid || cell.x < 0 || cell.y < 0 || cell.x >= grid->width || cell.y >= grid->height) {
        return;
    }
    // Only ice and dirt have a book of the fluid they took in, so other materials cannot be turned
    // back.
    if (material != TumbelConstants::MATERIAL_ICE && material != TumbelConstants::MATERIAL_DIRT) {
        return;
    }
    std::set<GridCell> patch;
    // The patch follows what the cell holds in grid; the material argument only selects the book
    // below.
    findMaterialPool(grid, cell,
                     static_cast<MaterialType>(grid->cells[cell.y * grid->width + cell.x].material), patch);
    std::map<GridCell, int>& book = material == TumbelConstants::MATERIAL_ICE ? mFrozenWater : mDirtPoolCells;
    for (GridCell const& c : patch) {
        auto entry = book.find(c);
        if (entry != book.end()) {
            // As with melting, a cell gives one particle whatever its count: an entry of 3 yields
            // one, and a cell without an entry yields none.
            if (entry->second > 0 && mFluidSim) {
                mFluidSim->addParticle(fluid, particleMassOf(fluid), mGrid->getCellPos(c), 0.0f);
            }
            // The count is read before this, as erasing ends the entry's life.
            book.erase(entry);
        }
        mTerrain._clearCell(grid, c);
    }
}

void World::changeMaterialToDifferentMaterialType(IndexGrid<MaterialInfo>* grid, GridCell const& cell,
                                                  MaterialType from, MaterialType to) {
    if (!grid || !mMaterialGrid || cell.x < 0 || cell.y < 0 || cell.x >= grid->width || cell.y >= grid->height) {
        return;
    }
    std::set<GridCell> patch;
    findMaterialPool(mMaterialGrid, cell,
                     static_cast<MaterialType>(grid->cells[cell.y * grid->width + cell.x].material), patch);
    for (GridCell const& c : patch) {
        // The patch is bounded by mMaterialGrid, but the writes go to grid, which may be smaller.
        if (c.x >= grid->width || c.y >= grid->height) {
            continue;
        }
        MaterialInfo& info = grid->cells[c.y * grid->width + c.x];
        info.material = static_cast<uint8_t>(to);
        info.collisionFlag = 1;
        mTerrain._flagCellForRedraw(c);
        // from does not limit which cells change; together with to it only decides how the books
        // are updated. Pairs other than these two leave both books alone.
        if (from == TumbelConstants::MATERIAL_ICE && to == TumbelConstants::MATERIAL_DIRT) {
            auto frozen = mFrozenWater.find(c);
            if (frozen != mFrozenWater.end()) {
                // The frozen count moves over and adds to any dirt count already there: 2 frozen
                // and 1 in dirt become 3. The ice entry must go, or the same water would be booked
                // twice.
                mDirtPoolCells[c] += frozen->second;
                mFrozenWater.erase(frozen);
            }
        } else if (from == TumbelConstants::MATERIAL_EMPTY && to == TumbelConstants::MATERIAL_DIRT) {
            // A missing entry starts at 0, so each newly made dirt cell counts one and can later
            // give one particle of fluid.
            ++mDirtPoolCells[c];
        }
    }
}

void World::createAreaOfMaterialAtPosition(IndexGrid<MaterialInfo>* grid, Vector2 const& position,
                                           MaterialType material, float radius) {
    // The radius test is written so that NaN fails it as well.
    if (!grid || !mGrid || !finite(position) || !(radius > 0.0f)) {
        return;
    }
    // The absolute values allow for a cell size that is negative along an axis.
    float const cell = std::max(std::fabs(mGrid->cellSize.x), std::fabs(mGrid->cellSize.y));
    if (!(cell > 0.0f)) {
        return;
    }
    // Rounded up so that a partly covered cell is still visited: radius 1.0 with cells of 0.3
    // gives 4. The cap comes before the cast, because a float too large for an int has no defined
    // result.
    int const k = static_cast<int>(std::ceil(std::min(radius / cell, 1.0e6f)));
    GridCell const centre = mGrid->getCellForPos(position);
    forEachCellAround(*grid, centre, k, [&](GridCell const& c, MaterialInfo& info) {
        Vector2 const d = mGrid->getCellPos(c) - position;
        // This cuts the square down to a disc. A cell centre exactly at the radius is left out,
        // and cells that already hold a material keep it.
        if (d.squaredLength() >= radius * radius || info.material != TumbelConstants::MATERIAL_EMPTY) {
            return;
        }
        info.material = static_cast<uint8_t>(material);
        // Marks one cell in three along diagonals: (0, 0), (1, 1) and (3, 0) get a count, (1, 0)
        // does not. Turned into fluid later, such dirt gives about one particle for every three
        // cells.
        if (material == TumbelConstants::MATERIAL_DIRT && c.x % 3 == c.y % 3) {
            mDirtPoolCells[c] = 1;
        }
        mTerrain._flagCellForRedraw(c);
    });
}

// Throws ice effects outward from the cell, then clears the block around it. No water is added
// here, unlike in melting.
void World::removeIceCell(GridCell const& cell) {
    if (!mGrid || !mMaterialGrid) {
        return;
    }
    Vector2 const c = mGrid->getCellPos(cell);
    // Eight offsets each way make 64 target cells; at a chance of 0.05 each, about three effects
    // appear on average.
    static int const kOffsets[] = {-7, -5, -3, -1, 1, 3, 5, 7};
    for (int dy : kOffsets) {
        for (int dx : kOffsets) {
            if (Vostrel::randomRange(0.0f, 1.0f) > 0.05f) {
                continue;
            }
            // The target serves only as a direction and may lie outside the grid.
            Vector2 const target = mGrid->getCellPos(GridCell(cell.x + dx, cell.y + dy));
            // The effect begins a twentieth of the way to its target with the centre as its second
            // point, so it flies outward, and faster for farther targets: an offset of 7 cells
            // gives a step of 0.35 cells.
            addEffect(mEffects.mEffectParticles, c + (target - c) * 0.05f, c,
                      static_cast<float>(Vostrel::randomRange(0, 360)), Vector2(5.0f, 5.0f),
                      Vostrel::randomRange(0.4f, 0.8f), Vostrel::randomRange(-3.0f, 3.0f),
                      Vostrel::randomRange(67, 68), false, Vector2::Zero);
        }
    }
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            GridCell const c2(cell.x + dx, cell.y + dy);
            // Tested cell by cell, so at the grid's edge the 5 x 5 block is only cut short.
            if (c2.x >= 0 && c2.y >= 0 && c2.x < mMaterialGrid->width && c2.y < mMaterialGrid->height) {
                mTerrain._clearCell(mMaterialGrid, c2);
            }
        }
    }
}

} // namespace Tumbel
