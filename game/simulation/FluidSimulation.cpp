#include "game/simulation/FluidSimulation.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VertexArraysObject.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ValueTweaker.h"
#include "Vostrel/core/VostrelMath.h"
#include "game/simulation/SimulationWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tumbel {

using TumbelConstants::FluidType;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Tumbel";
constexpr int kKinds = TumbelConstants::NUM_FLUID_TYPES;
constexpr int kKeyShift = 24;

// Four lanes at a time for the pair search (SSE on x86, NEON on ARM).
typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 splat(float v) {
    return float4{v, v, v, v};
}
inline int4 splat(int32_t v) {
    return int4{v, v, v, v};
}
inline float4 load4(float const* p) {
    float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int4 load4(int32_t const* p) {
    int4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Bit i set when lane i of the mask is set.
inline unsigned laneBits(int4 mask) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return static_cast<unsigned>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
}

// For each 4-bit lane mask: the set lanes packed to the front, and how many there are.
struct LaneCompaction {
    int32_t lanes[16][4];
    int count[16];
    constexpr LaneCompaction() : lanes(), count() {
        for (int mask = 0; mask < 16; ++mask) {
            int n = 0;
            for (int lane = 0; lane < 4; ++lane) {
                if (mask & (1 << lane)) {
                    lanes[mask][n++] = lane;
                }
            }
            count[mask] = n;
        }
    }
};
constexpr LaneCompaction kLaneCompaction;

// Appends to out, in array order, the indices in [start, end) of the particles that a
// particle at (px, py) with key pkey pairs with: a higher key (a higher kind, or the same
// kind and a higher slot), closer than sqrt(radiusSq), and for steam not water. Four at a
// time without branching on the lanes; the arrays are padded so the last group may read
// past end, and out has room for 4 more than it will hold.
template <bool kSteam>
inline int findCandidates(float const* xs, float const* ys, int32_t const* keys, int start, int end, float px,
                          float py, float radiusSq, int32_t pkey, int* out, int count) {
    float4 const pxv = splat(px);
    float4 const pyv = splat(py);
    float4 const radiusSqv = splat(radiusSq);
    int4 const keyv = splat(pkey);
    for (int base = start; base < end; base += 4) {
        float4 const dx = load4(xs + base) - pxv;
        float4 const dy = load4(ys + base) - pyv;
        int4 const nk = load4(keys + base);
        int4 hit = (nk > keyv) & (dx * dx + dy * dy < radiusSqv);
        if (kSteam) {
            hit &= (nk >> kKeyShift) != splat(static_cast<int32_t>(TumbelConstants::FLUID_WATER));
        }
        unsigned bits = laneBits(hit);
        if (end - base < 4) {
            bits &= (1u << (end - base)) - 1u;
        }
        int4 const found = splat(base) + load4(kLaneCompaction.lanes[bits]);
        std::memcpy(out + count, &found, sizeof found);
        count += kLaneCompaction.count[bits];
    }
    return count;
}

bool validKind(int kind) {
    return kind >= 0 && kind < kKinds;
}

// Columns (rows) of the fluid grid over an extent: whole cells of FLUID_GRID_H_DISTANCE,
// at least one.
int cellsOver(float extent) {
    float cells = std::floor(std::fabs(extent) / TumbelConstants::FLUID_GRID_H_DISTANCE);
    if (!(cells >= 1.0f)) {
        return 1;
    }
    return cells < 1.0e6f ? static_cast<int>(cells) : 1000000;
}

} // namespace

FluidSimulation::FluidSimulation(int particlesPerFluid, Vostrel::AABB const& bounds, Vostrel::AABB const& originBox,
                                 SimulationWorld* world)
    : mWorld(world), mFluids(kKinds), mParticlesPerFluid(std::max(0, particlesPerFluid)), mBounds(bounds),
      mOriginBox(originBox), mGravity(TumbelConstants::GRAVITY),
      mCollisionDistance(TumbelConstants::COLLISION_DISTANCE), mSizeDensityLow(0.0f), mSizeDensityHigh(1.0f),
      mNeighborLists(nullptr), mListsHaveGaps(false), mLiveCount(0), mPoolBytes(0), mStepStamp(0), mPackedCount(0), mPairCount(0), mConstraintCount(0), mMaxPairs(MAX_PAIRS) {
    mGravityDirection = Vector2(0.0f, -1.0f);

    Vostrel::ValueTweaker::mapTweakableValue("GRAVITY", &mGravity, this);
    Vostrel::ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", &mCollisionDistance, this);
    Vostrel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", &mSizeDensityLow, this);
    Vostrel::ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MAX", &mSizeDensityHigh, this);

    for (int k = 0; k < kKinds; ++k) {
        Fluid& fluid = mFluids[static_cast<size_t>(k)];
        fluid.mDescription = TumbelConstants::FluidDescriptions[k];
        fluid.mParticleSet.initParticles(static_cast<unsigned>(mParticlesPerFluid));
        if (k == TumbelConstants::FLUID_STEAM || k == TumbelConstants::FLUID_CLOUD) {
            fluid.mParticleSet.mIntegrator.mDamping = 0.01f;
        }
    }

    std::fill(mBehaviorTable, mBehaviorTable + kKinds * kKinds, nullptr);

    // Rows run downwards from the top edge of the origin box.
    float width = bounds.mMax.x - bounds.mMin.x;
    float height = bounds.mMax.y - bounds.mMin.y;
    int columns = cellsOver(width);
    int rows = cellsOver(height);
    mFluidGrid = Grid(Vector2(originBox.mMin.x, originBox.mMax.y), width, -height, columns, rows);
    mNeighborLists = new IndexGrid<NeighborList>(columns, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            NeighborList& list = mNeighborLists->cells[y * columns + x];
            list.count = 0;
            for (int dx = x - 1; dx <= x + 1; ++dx) {
                for (int dy = y - 1; dy <= y + 1; ++dy) {
                    if (dx >= 0 && dx < columns && dy >= 0 && dy < rows) {
                        list.cells[list.count++] = dx + dy * columns;
                    }
                }
            }
        }
    }

    // Everything a step touches is made here, at its full size.
    size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    size_t slots = static_cast<size_t>(mParticlesPerFluid) * kKinds;
    mCellStart.assign(cells, 0);
    mCellCount.assign(cells, 0);
    mCellNewCount.assign(cells, 0);
    mCellCursor.assign(cells, 0);
    mCellParticles.assign(slots, nullptr);
    mNextCellParticles.assign(slots, nullptr);
    mMovers.assign(slots, 0);
    mLiveIds.assign(slots, 0);
    mCandidates.assign(slots + 4, 0);
    mStageRadius.resize(slots);
    mSlotCell.assign(slots, FluidParticle::NO_CELL);
    mPackedStamp.assign(slots, 0);
    mStagePosition.resize(slots);
    mStageMotion.resize(slots);
    for (int k = 0; k < kKinds; ++k) {
        mPoolBase[k] = reinterpret_cast<uintptr_t>(mFluids[static_cast<size_t>(k)].mParticleSet.mParticles.data());
        mPackedHighest[k] = 0;
    }
    mPoolBytes = sizeof(FluidParticle) * static_cast<size_t>(mParticlesPerFluid);
    mPackX.assign(slots + 4, 0.0f);
    mPackY.assign(slots + 4, 0.0f);
    mPackKey.assign(slots + 4, 0);
    mPackedCellStart.assign(cells, 0);
    mPackedCellEnd.assign(cells, 0);
    mDensities.resize(slots);
    mMotion.resize(slots);
    mPackedParticles.assign(slots, nullptr);
    mSlotToPacked.assign(slots, -1);

    if (mParticlesPerFluid > TumbelConstants::NUM_PARTICLES) {
        mMaxPairs = PAIRS_PER_PARTICLE * mParticlesPerFluid;
    }
    mPairs.resize(static_cast<size_t>(mMaxPairs));
    mConstraints.resize(static_cast<size_t>(mMaxPairs));
    mConstraintPositions.resize(slots);
    mConstraintRadius.resize(slots);
    mGeneralBehavior.mRecords.reserve(TumbelConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
    mDeliveryCopy.reserve(TumbelConstants::DEFAULT_COLLISION_RECORD_AMOUNT);

    // Which kinds form density pairs: the lower kind's rule decides (same kind; steam
    // with every kind but water; water with acid water).
    for (int a = 0; a < kKinds; ++a) {
        for (int b = 0; b < kKinds; ++b) {
            int lo = std::min(a, b);
            int hi = std::max(a, b);
            bool pairs = lo == hi;
            if (lo == TumbelConstants::FLUID_STEAM) {
                pairs = hi != TumbelConstants::FLUID_WATER;
            } else if (lo == TumbelConstants::FLUID_WATER) {
                pairs = hi == TumbelConstants::FLUID_WATER || hi == TumbelConstants::FLUID_ACIDWATER;
            }
            mDensityPairs[a][b] = pairs;
        }
    }
    _initEffects();
}

FluidSimulation::~FluidSimulation() {
    Vostrel::ValueTweaker::removeMappingsForOwner(this);
    for (CollisionBehavior* behavior : mBehaviors) {
        delete behavior;
    }
    mBehaviors.clear();
    delete mNeighborLists;
    _releaseEffects();
}

// ---- One step ------------------------------------------------------------------------------

void FluidSimulation::update(float dt) {
    _rebucket();
    _calculate_densities();
    _calculate_pressure();
    _calculate_forces(dt);
    _storePackedResults();
    _update_orphans(dt);
    _handleKilledClouds();
    _handleParticleCollisions();
    _integrate(dt);
    _applyCustomDamping();
    _prepareConstraints();
}

int FluidSimulation::_cellIndexForPosition(Vector2 const& position) const {
    GridCell cell = mFluidGrid.getCellForPos(position);
    return cell.x + cell.y * mFluidGrid.columns;
}

int FluidSimulation::_slotId(FluidParticle const* p) const {
    uintptr_t const address = reinterpret_cast<uintptr_t>(p);
    for (int k = 0; k < kKinds; ++k) {
        uintptr_t const offset = address - mPoolBase[k];
        if (offset < mPoolBytes) {
            return k * mParticlesPerFluid + static_cast<int>(offset / sizeof(FluidParticle));
        }
    }
    return -1;
}

void FluidSimulation::_rebucket() {
    // Walk the particles in kind and slot order: the cell of each, the ones whose cell
    // changed (or that are in no list yet), and what the step needs of each, staged by
    // slot so that the particles are read front to back once.
    int moverCount = 0;
    int liveCount = 0;
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mNumLiveParticles == 0) {
            continue;
        }
        int const firstId = k * mParticlesPerFluid;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (!p.mAlive) {
                continue;
            }
            int const id = firstId + i;
            int const cell = _cellIndexForPosition(p.mPosition);
            if (cell != mSlotCell[static_cast<size_t>(id)]) {
                mSlotCell[static_cast<size_t>(id)] = cell;
                p.mCellIndex = cell;
                mMovers[static_cast<size_t>(moverCount++)] = id;
            }
            mStagePosition[static_cast<size_t>(id)] = p.mPosition;
            mStageMotion[static_cast<size_t>(id)] = PackedMotion{p.mVelocity, p.mForce, p.mMass, k};
            mStageRadius[static_cast<size_t>(id)] = StagedRadius{p.mInteractionRadius, p.mInteractionRadiusSq};
            mLiveIds[static_cast<size_t>(liveCount++)] = id;
        }
    }
    mLiveCount = liveCount;

    int const columns = mFluidGrid.columns;
    int const cells = columns * mFluidGrid.rows;
    if (moverCount > 0 || mListsHaveGaps) {
        // A cell's new list is the particles that stayed, in their order, followed by
        // those that entered it, in the order they were found: the order of a list that
        // is appended to on entering and keeps its order on leaving.
        for (int c = 0; c < cells; ++c) {
            int stayed = 0;
            int start = mCellStart[static_cast<size_t>(c)];
            int end = start + mCellCount[static_cast<size_t>(c)];
            for (int e = start; e < end; ++e) {
                stayed += mSlotCell[static_cast<size_t>(_slotId(mCellParticles[static_cast<size_t>(e)]))] == c ? 1 : 0;
            }
            mCellNewCount[static_cast<size_t>(c)] = stayed;
        }
        for (int m = 0; m < moverCount; ++m) {
            ++mCellNewCount[static_cast<size_t>(mSlotCell[static_cast<size_t>(mMovers[static_cast<size_t>(m)])])];
        }
        int running = 0;
        for (int x = 0; x < columns; ++x) {
            for (int c = x; c < cells; c += columns) {
                mCellCursor[static_cast<size_t>(c)] = running;
                running += mCellNewCount[static_cast<size_t>(c)];
            }
        }
        for (int c = 0; c < cells; ++c) {
            int start = mCellStart[static_cast<size_t>(c)];
            int end = start + mCellCount[static_cast<size_t>(c)];
            int& cursor = mCellCursor[static_cast<size_t>(c)];
            for (int e = start; e < end; ++e) {
                FluidParticle* q = mCellParticles[static_cast<size_t>(e)];
                if (mSlotCell[static_cast<size_t>(_slotId(q))] == c) {
                    mNextCellParticles[static_cast<size_t>(cursor++)] = q;
                }
            }
        }
        for (int m = 0; m < moverCount; ++m) {
            int const id = mMovers[static_cast<size_t>(m)];
            int const kind = id / mParticlesPerFluid;
            FluidParticle* q = &mFluids[static_cast<size_t>(kind)].mParticleSet.mParticles[static_cast<size_t>(
                id - kind * mParticlesPerFluid)];
            mNextCellParticles[static_cast<size_t>(mCellCursor[static_cast<size_t>(mSlotCell[static_cast<size_t>(id)])]++)] =
                q;
        }
        for (int c = 0; c < cells; ++c) {
            int count = mCellNewCount[static_cast<size_t>(c)];
            mCellStart[static_cast<size_t>(c)] = mCellCursor[static_cast<size_t>(c)] - count;
            mCellCount[static_cast<size_t>(c)] = count;
        }
        mCellParticles.swap(mNextCellParticles);
        mListsHaveGaps = false;
    }

    // The step's particle data in cell-list order: the lists lie without holes now, so
    // a list's place in the array is its place in the packed data.
    ++mStepStamp;
    int packed = 0;
    for (int c = 0; c < cells; ++c) {
        mPackedCellStart[static_cast<size_t>(c)] = mCellStart[static_cast<size_t>(c)];
        mPackedCellEnd[static_cast<size_t>(c)] = mCellStart[static_cast<size_t>(c)] + mCellCount[static_cast<size_t>(c)];
        packed += mCellCount[static_cast<size_t>(c)];
    }
    for (int k = 0; k < packed; ++k) {
        size_t const i = static_cast<size_t>(k);
        FluidParticle* q = mCellParticles[i];
        int const id = _slotId(q);
        int const kind = id / mParticlesPerFluid;
        Vector2 const position = mStagePosition[static_cast<size_t>(id)];
        mPackX[i] = position.x;
        mPackY[i] = position.y;
        mPackKey[i] = (kind << kKeyShift) | (id - kind * mParticlesPerFluid);
        mDensities[i] = PackedDensity{0.0f, 0.0f};
        mMotion[i] = mStageMotion[static_cast<size_t>(id)];
        mPackedParticles[i] = q;
        mSlotToPacked[static_cast<size_t>(id)] = k;
        mPackedStamp[static_cast<size_t>(id)] = mStepStamp;
    }
    mPackedCount = packed;
    for (int k = 0; k < kKinds; ++k) {
        mPackedHighest[k] = mFluids[static_cast<size_t>(k)].mParticleSet.mHighestIndex;
    }

    // The per-kind values of this step.
    Vector2 gravity(mGravity.x * -mGravityDirection.x, mGravity.y * -mGravityDirection.y);
    for (int k = 0; k < kKinds; ++k) {
        TumbelConstants::FluidDescription const& d = mFluids[static_cast<size_t>(k)].mDescription;
        KindConstants& kc = mKinds[k];
        kc.gravity = gravity;
        kc.gravityScale = d.gravityScale;
        kc.stiffness = d.stiffness;
        kc.nearStiffness = d.nearStiffness;
        kc.restDensity = d.restDensity;
        // Viscosity is read from the global descriptions, so tuning reaches running levels.
        kc.viscosity = TumbelConstants::FluidDescriptions[k].viscosity;
        kc.splashEnabled = d.splashEnabled;
    }
}

void FluidSimulation::_calculate_densities() {
    bool capped = false;
    int pairCount = 0;
    int const maxPairs = mMaxPairs;
    FluidPair* const pairs = mPairs.data();

    // Whether two clouds meeting may be reported: 0.1 s into a level on a gameplay screen.
    bool joinReported = false;
    if (mNewCloudsJoinCallback && mWorld) {
        float seconds = 0.0f;
        joinReported = mWorld->getElapsedLevelTime(seconds) && seconds > 0.1f;
    }

    float const* xs = mPackX.data();
    float const* ys = mPackY.data();
    int32_t const* keys = mPackKey.data();
    PackedDensity* densities = mDensities.data();
    PackedMotion* motion = mMotion.data();
    FluidParticle* const* packedParticles = mPackedParticles.data();
    int* candidates = mCandidates.data();
    int const columns = mFluidGrid.columns;
    int const rows = mFluidGrid.rows;
    float const collisionDistance = mCollisionDistance;

    // The live particles in kind and slot order, as the re-bucketing found them.
    int const* live = mLiveIds.data();
    for (int li = 0; li < mLiveCount;) {
        int const i = live[li] / mParticlesPerFluid;
        int liEnd = li;
        while (liEnd < mLiveCount && live[liEnd] / mParticlesPerFluid == i) {
            ++liEnd;
        }
        FluidParticleSet& set = mFluids[static_cast<size_t>(i)].mParticleSet;
        KindConstants const& kc = mKinds[i];
        bool const steam = i == TumbelConstants::FLUID_STEAM;
        bool const cloudWater = i == TumbelConstants::FLUID_CLOUDWATER;
        bool const cloud = i == TumbelConstants::FLUID_CLOUD;
        bool const* densityPairs = mDensityPairs[i];
        CollisionBehavior* const* behaviors = mBehaviorTable + i * kKinds;
        bool anyBehavior = false;
        for (int k = 0; k < kKinds; ++k) {
            anyBehavior = anyBehavior || behaviors[k] != nullptr;
        }

        for (; li < liEnd; ++li) {
            int const id = live[li];
            int const pk = mSlotToPacked[static_cast<size_t>(id)];
            PackedMotion& pm = motion[pk];
            pm.force += kc.gravity * pm.mass * kc.gravityScale;
            if (capped) {
                // Past the pair cap only gravity is still given.
                continue;
            }
            FluidParticle& p = set.mParticles[static_cast<size_t>(id - i * mParticlesPerFluid)];
            StagedRadius const staged = mStageRadius[static_cast<size_t>(id)];
            float const px = xs[pk];
            float const py = ys[pk];

            // The neighbour cells dx outer, dy inner: the three cells of a column lie one
            // after the other in the packed data, so each column is one stretch.
            int const cell = mSlotCell[static_cast<size_t>(id)];
            int const x = cell % columns;
            int const y = cell / columns;
            int const y0 = y > 0 ? y - 1 : 0;
            int const y1 = y < rows - 1 ? y + 1 : rows - 1;
            int found = 0;
            for (int cx = x > 0 ? x - 1 : 0; cx <= x + 1 && cx < columns; ++cx) {
                int const start = mPackedCellStart[static_cast<size_t>(cx + y0 * columns)];
                int const end = mPackedCellEnd[static_cast<size_t>(cx + y1 * columns)];
                found = steam ? findCandidates<true>(xs, ys, keys, start, end, px, py, staged.radiusSq, keys[pk],
                                                     candidates, found)
                              : findCandidates<false>(xs, ys, keys, start, end, px, py, staged.radiusSq, keys[pk],
                                                      candidates, found);
            }

            // p's own sums are kept in registers: no neighbour is p itself, so adding to
            // them in order and storing once gives the same values.
            float pDensity = densities[pk].density;
            float pNearDensity = densities[pk].nearDensity;
            bool recorded = false;
            for (int c = 0; c < found; ++c) {
                int const m = candidates[c];
                if (pairCount >= maxPairs) {
                    capped = true;
                    break;
                }
                int const kn = keys[m] >> kKeyShift;
                Vector2 d(xs[m] - px, ys[m] - py);
                float const distance = d.fastNormaliseLength();
                if (densityPairs[kn]) {
                    float q = 1.0f - distance / staged.radius;
                    if (!(q > 0.0f)) {
                        q = 0.0f;
                    } else if (q > 1.0f) {
                        q = 1.0f;
                    }
                    float const q2 = q * q;
                    float const q3 = q2 * q;
                    pDensity += q2;
                    pNearDensity += q3;
                    densities[m].density += q2;
                    densities[m].nearDensity += q3;
                    pairs[pairCount++] = FluidPair{pk, m, q, d};
                    if (cloud && joinReported && kn == TumbelConstants::FLUID_CLOUD) {
                        Cloud const* other = packedParticles[m]->mCloud;
                        if (p.mCloud && other && p.mCloud != other) {
                            mPairCount = pairCount;
                            Vostrel::SharedPtr<Vostrel::Callback> join = mNewCloudsJoinCallback;
                            join->invoke(&p.mPosition);
                        }
                    }
                }
                if (anyBehavior) {
                    CollisionBehavior* behavior = behaviors[kn];
                    if (behavior && !recorded && distance < collisionDistance) {
                        Vector2 mid((px + xs[m]) * 0.5f, (py + ys[m]) * 0.5f);
                        behavior->mRecords.push_back(FluidCollisionRecord{&p, packedParticles[m], mid});
                        recorded = true;
                    }
                    // Cloud water records every acid-water contact it has.
                    if (cloudWater && kn == TumbelConstants::FLUID_ACIDWATER) {
                        recorded = false;
                    }
                }
                if (kc.splashEnabled) {
                    _splashTest(pk, m);
                }
            }
            densities[pk].density = pDensity;
            densities[pk].nearDensity = pNearDensity;
        }
    }
    mPairCount = pairCount;
}

void FluidSimulation::_calculate_pressure() {
    PackedDensity const* densities = mDensities.data();
    PackedMotion* motion = mMotion.data();
    for (int i = 0; i < mPairCount; ++i) {
        FluidPair const& pair = mPairs[static_cast<size_t>(i)];
        PackedMotion& a = motion[pair.a];
        PackedMotion& b = motion[pair.b];
        KindConstants const& kc = mKinds[a.kind];
        PackedDensity const& da = densities[pair.a];
        PackedDensity const& db = densities[pair.b];
        float pressure = kc.stiffness * (da.density + db.density - 2.0f * kc.restDensity);
        float nearPressure = kc.nearStiffness * (da.nearDensity + db.nearDensity);
        float displacement = nearPressure * pair.q * pair.q + pressure * pair.q;
        Vector2 push = pair.normal * displacement * 0.5f;
        a.force -= push;
        b.force += push;
    }
}

void FluidSimulation::_calculate_forces(float dt) {
    if (!(dt > 0.0f)) {
        return;
    }
    float const perStep = 0.5f / dt;
    PackedMotion* motion = mMotion.data();
    for (int i = 0; i < mPairCount; ++i) {
        FluidPair const& pair = mPairs[static_cast<size_t>(i)];
        PackedMotion& a = motion[pair.a];
        PackedMotion& b = motion[pair.b];
        // Only pairs moving the same way are evened out.
        if (!(a.velocity.dotProduct(b.velocity) > 0.0f)) {
            continue;
        }
        Vector2 mean = (a.velocity + b.velocity) * 0.5f; // the same value as / 2, without a division
        a.force += (mean - a.velocity) * pair.q * mKinds[a.kind].viscosity * a.mass * perStep;
        b.force += (mean - b.velocity) * pair.q * mKinds[b.kind].viscosity * b.mass * perStep;
    }
}

void FluidSimulation::_storePackedResults() {
    _forEachPackedSlot([this](FluidParticle& p, int k) {
        p.mForce = mMotion[static_cast<size_t>(k)].force;
        p.mDensity = mDensities[static_cast<size_t>(k)].density;
        p.mNearDensity = mDensities[static_cast<size_t>(k)].nearDensity;
    });
}

void FluidSimulation::_update_orphans(float dt) {
    for (int k = 0; k < kKinds; ++k) {
        Fluid& fluid = mFluids[static_cast<size_t>(k)];
        FluidParticleSet& set = fluid.mParticleSet;
        TumbelConstants::FluidDescription const& d = fluid.mDescription;
        if (set.mNumLiveParticles == 0 || d.orphanMaxDensity > 999.0f) {
            continue;
        }
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (!p.mAlive) {
                continue;
            }
            if (p.mDensity <= d.orphanMaxDensity && p.mVelocity.squaredLength() <= d.orphanMaxSpeedSq) {
                p.mLifetime += dt;
            } else {
                p.mLifetime = 0.0f;
            }
            if (p.mLifetime >= d.orphanTime) {
                removeParticle(p);
            }
        }
    }
}

void FluidSimulation::_handleKilledClouds() {
    float const push = mFluids[TumbelConstants::FLUID_CLOUD].mDescription.particleMass *
                       TumbelConstants::ACID_CLOUDKILL_FORCE;
    for (CloudParticleDeath const& death : mKilledCloudParticles) {
        if (!death.particle) {
            continue;
        }
        Vector2 const origin = death.particle->mPosition;
        Vector2 u = death.direction;
        u.normalise();
        Vector2 const side(-u.y, u.x);
        int const cell = _cellIndexForPosition(origin);
        NeighborList const& neighbors = mNeighborLists->cells[cell];
        for (int j = 0; j < neighbors.count; ++j) {
            ParticleList list = getParticleListForFluidCellIndex(static_cast<unsigned>(neighbors.cells[j]));
            if (list.empty()) {
                continue;
            }
            GridCell gc(neighbors.cells[j] % mFluidGrid.columns, neighbors.cells[j] / mFluidGrid.columns);
            Vector2 away = side;
            if (away.dotProduct(mFluidGrid.getCellPos(gc) - origin) < 0.0f) {
                away = -away;
            }
            for (FluidParticle* q : list) {
                if (q->mFluidType == TumbelConstants::FLUID_CLOUD) {
                    q->mForce += away * push;
                }
            }
        }
    }
    mKilledCloudParticles.clear();
}

void FluidSimulation::_deliver(CollisionBehavior& behavior) {
    // The callback gets a copy, so it may add, remove and convert particles freely.
    mDeliveryCopy.assign(behavior.mRecords.begin(), behavior.mRecords.end());
    Vostrel::SharedPtr<Vostrel::Callback> callback = behavior.mCallback;
    callback->invoke(&mDeliveryCopy);
}

void FluidSimulation::_handleParticleCollisions() {
    if (mGeneralBehavior.mCallback) {
        _deliver(mGeneralBehavior);
    }
    mGeneralBehavior.mRecords.clear();
    for (size_t i = 0; i < mBehaviors.size(); ++i) {
        CollisionBehavior& behavior = *mBehaviors[i];
        if (!behavior.mRecords.empty() && behavior.mCallback) {
            _deliver(behavior);
        }
        behavior.mRecords.clear();
    }
}

void FluidSimulation::_integrate(float dt) {
    // One walk per kind does the pool's integration (as updateParticles), the sizing by
    // density (clouds are sized by the world and the cloud tracker) and takes the
    // radius, mass and kind the constraint passes read: each only looks at its own
    // particle, so doing them together changes nothing but the memory traffic.
    float const pi = 3.14159265358979323846f;
    PackedMotion* now = mMotion.data();
    float* constraintRadius = mConstraintRadius.data();
    for (int k = 0; k < kKinds; ++k) {
        Fluid& fluid = mFluids[static_cast<size_t>(k)];
        FluidParticleSet& set = fluid.mParticleSet;
        bool const integrate = set.mNumLiveParticles > 0;
        bool const sized = k != TumbelConstants::FLUID_CLOUD;
        float const low = fluid.mDescription.sizeAtLowDensity;
        float const high = fluid.mDescription.sizeAtHighDensity;
        int const firstId = k * mParticlesPerFluid;
        int const last = set.mCapacity > 0 ? std::max(mPackedHighest[k], set.mHighestIndex) : -1;
        for (int i = 0; i <= last; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (p.mAlive) {
                if (integrate && !p.mMarkedForDeletion) {
                    set.integrateParticle(p, dt);
                }
                if (sized) {
                    // 0 below the range, 1 above it, and a step at an empty range.
                    float t = Vostrel::getInterpVal(p.mDensity, mSizeDensityLow, mSizeDensityHigh);
                    float target;
                    if (t <= 0.0f) {
                        target = low;
                    } else if (t >= 1.0f) {
                        target = high;
                    } else {
                        target = low + (high - low) * (0.5f + 0.5f * std::sin(t * pi - pi / 2.0f));
                    }
                    p.mSize += (Vector2(target, target) - p.mSize) * 0.2f;
                }
            }
            if (mPackedStamp[static_cast<size_t>(firstId + i)] == mStepStamp) {
                int const pk = mSlotToPacked[static_cast<size_t>(firstId + i)];
                now[pk].mass = p.mMass > 0.0f ? p.mMass : 0.0f;
                now[pk].kind = p.mFluidType;
                constraintRadius[pk] = p.mInteractionRadius;
            }
        }
        if (integrate && set.mUpdateCallback) {
            Vostrel::SharedPtr<Vostrel::Callback> callback = set.mUpdateCallback;
            callback->invoke(&set);
        }
    }
}

void FluidSimulation::_applyCustomDamping() {
    size_t kept = 0;
    for (size_t i = 0; i < mCustomDamping.size(); ++i) {
        CustomParticleDamping entry = mCustomDamping[i];
        FluidParticle& p = *entry.particle;
        p.mPrevPosition = p.mPosition - (p.mPosition - p.mPrevPosition) * entry.factor;
        if (--entry.steps > 0) {
            mCustomDamping[kept++] = entry;
        }
    }
    mCustomDamping.resize(kept);
}

void FluidSimulation::_prepareConstraints() {
    // The radius, mass and kind of each packed particle were taken by _integrate.
    PackedMotion const* now = mMotion.data();
    float const* radius = mConstraintRadius.data();
    int count = 0;
    for (int i = 0; i < mPairCount; ++i) {
        FluidPair const& pair = mPairs[static_cast<size_t>(i)];
        PackedMotion const& a = now[pair.a];
        PackedMotion const& b = now[pair.b];
        if (a.kind == TumbelConstants::FLUID_CLOUD || b.kind == TumbelConstants::FLUID_CLOUD) {
            continue;
        }
        float r = (radius[pair.a] + radius[pair.b]) * 0.5f * TumbelConstants::CONSTRAINT_DISTANCE_FACTOR;
        // Equal masses (the usual case) and massless particles share the correction
        // evenly; b / (a + b) is exactly 0.5 for equal non-zero masses too.
        float w = a.mass == b.mass ? 0.5f : b.mass / (a.mass + b.mass);
        mConstraints[static_cast<size_t>(count++)] = PairConstraint{pair.a, pair.b, r, w};
    }
    mConstraintCount = count;
}

void FluidSimulation::applyParticleConstraints() {
    if (mConstraintCount == 0) {
        return;
    }
    Vector2* positions = mConstraintPositions.data();
    _forEachPackedSlot([positions](FluidParticle& p, int k) { positions[k] = p.mPosition; });
    for (int i = 0; i < mConstraintCount; ++i) {
        PairConstraint const& c = mConstraints[static_cast<size_t>(i)];
        Vector2& pa = positions[c.a];
        Vector2& pb = positions[c.b];
        Vector2 d = pb - pa;
        if (!(d.squaredLength() < c.r * c.r)) {
            continue;
        }
        float distance = d.fastNormaliseLength();
        float correction = (c.r - distance) * TumbelConstants::CONSTRAINT_RESOLUTION_FACTOR;
        pa -= d * correction * c.w;
        pb += d * correction * (1.0f - c.w);
    }
    _forEachPackedSlot([positions](FluidParticle& p, int k) { p.mPosition = positions[k]; });
}

// ---- Particles -----------------------------------------------------------------------------

FluidParticle* FluidSimulation::addParticle(FluidType kind, float mass, Vector2 const& position, float temperature) {
    return addParticle(kind, mass, position, position, temperature);
}

FluidParticle* FluidSimulation::addParticle(FluidType kind, float mass, Vector2 const& position,
                                            Vector2 const& previousPosition, float temperature) {
    if (!validKind(kind)) {
        Vostrel::Logger::printf(kTag, 4, "FluidSimulation::addParticle - no fluid kind %d\n", static_cast<int>(kind));
        return nullptr;
    }
    Fluid& fluid = mFluids[static_cast<size_t>(kind)];
    FluidParticle* p = fluid.mParticleSet.addParticle(kind, mass, position, previousPosition, Vector2(1.0f, 1.0f),
                                                      Vector2::Zero, Vector2::Zero);
    if (!p) {
        return nullptr;
    }
    TumbelConstants::FluidDescription const& d = fluid.mDescription;
    p->mInteractionRadius = d.interactionRadius;
    p->mTargetInteractionRadius = d.interactionRadius;
    p->mInteractionRadiusSq = d.interactionRadiusSq;
    p->mSize = Vector2(d.sizeAtLowDensity, d.sizeAtLowDensity);
    p->mTemperature = temperature;
    p->mLifetime = 0.0f;
    if (kind == TumbelConstants::FLUID_ACIDWATER || kind == TumbelConstants::FLUID_CLOUD) {
        _addAttachedEffect(*p);
    }
    return p;
}

bool FluidSimulation::_eraseFromCellList(FluidParticle& p) {
    int cell = p.mCellIndex;
    if (cell < 0 || cell >= static_cast<int>(mCellStart.size())) {
        return false;
    }
    FluidParticle** first = mCellParticles.data() + mCellStart[static_cast<size_t>(cell)];
    int& count = mCellCount[static_cast<size_t>(cell)];
    FluidParticle** last = first + count;
    FluidParticle** found = std::find(first, last, &p);
    if (found == last) {
        return false;
    }
    std::copy(found + 1, last, found);
    --count;
    mListsHaveGaps = true;
    return true;
}

void FluidSimulation::removeParticle(FluidParticle& p) {
    if (!validKind(p.mFluidType)) {
        return;
    }
    _removeAttachedEffect(p);
    if (!mFluids[static_cast<size_t>(p.mFluidType)].mParticleSet.removeParticle(p)) {
        return;
    }
    if (mWorld) {
        mWorld->forgetParticle(&p);
    }
    _eraseFromCellList(p);
    p.mCellIndex = FluidParticle::NO_CELL;
    mSlotCell[static_cast<size_t>(_slotId(&p))] = FluidParticle::NO_CELL;
}

void FluidSimulation::killFluidPool(FluidPool* pool) {
    if (!pool) {
        return;
    }
    for (FluidParticle* p : pool->mParticles) {
        if (p) {
            removeParticle(*p);
        }
    }
}

void FluidSimulation::changeParticleToFluidType(FluidParticle& p, int kind) {
    if (!validKind(kind) || !p.mAlive) {
        Vostrel::Logger::printf(kTag, 4, "FluidSimulation::changeParticleToFluidType - kind %d for a %s particle refused\n",
                                kind, p.mAlive ? "live" : "removed");
        return;
    }
    Fluid& target = mFluids[static_cast<size_t>(kind)];
    FluidParticle* n = target.mParticleSet.addParticle(static_cast<FluidType>(kind), target.mDescription.particleMass,
                                                       p.mPosition, p.mPrevPosition, p.mSize, p.mVelocity, p.mForce);
    if (n) {
        n->mInteractionRadius = p.mInteractionRadius;
        n->mTargetInteractionRadius = p.mInteractionRadius;
        n->mInteractionRadiusSq = p.mInteractionRadiusSq;
        n->mTemperature = p.mTemperature;
        n->mDensity = p.mDensity;
        n->mNearDensity = p.mNearDensity;
        n->mLifetime = p.mLifetime;
        // The new particle takes p's place in its cell list.
        int cell = p.mCellIndex;
        if (cell >= 0 && cell < static_cast<int>(mCellStart.size())) {
            FluidParticle** first = mCellParticles.data() + mCellStart[static_cast<size_t>(cell)];
            FluidParticle** last = first + mCellCount[static_cast<size_t>(cell)];
            FluidParticle** found = std::find(first, last, &p);
            if (found != last) {
                *found = n;
                n->mCellIndex = cell;
                mSlotCell[static_cast<size_t>(_slotId(n))] = cell;
            }
        }
    }
    removeParticle(p);
}

bool FluidSimulation::positionInFluid(Vector2 const& position) const {
    ParticleList list = getParticleListForFluidCellIndex(static_cast<unsigned>(_cellIndexForPosition(position)));
    for (FluidParticle const* q : list) {
        if (q->mFluidType == TumbelConstants::FLUID_CLOUD) {
            return true;
        }
    }
    return false;
}

FluidParticleSet* FluidSimulation::getParticlesForFluid(int kind) {
    if (!validKind(kind)) {
        return nullptr;
    }
    return &mFluids[static_cast<size_t>(kind)].mParticleSet;
}

FluidSimulation::ParticleList FluidSimulation::getParticleListForFluidCell(GridCell const& cell) const {
    if (!mFluidGrid.isInBounds(cell)) {
        return ParticleList();
    }
    return getParticleListForFluidCellIndex(static_cast<unsigned>(cell.x + cell.y * mFluidGrid.columns));
}

FluidSimulation::ParticleList FluidSimulation::getParticleListForFluidCellIndex(unsigned index) const {
    if (index >= mCellStart.size()) {
        return ParticleList();
    }
    return ParticleList(mCellParticles.data() + mCellStart[index], mCellCount[index]);
}

FluidSimulation::NeighborList& FluidSimulation::getNeighborListForFluidCellIndex(unsigned index) {
    if (index >= static_cast<unsigned>(mNeighborLists->count)) {
        mNoNeighbors.count = 0;
        return mNoNeighbors;
    }
    return mNeighborLists->cells[index];
}

void FluidSimulation::getBoundaryFluidCellsForAABB(Vostrel::AABB const& box, GridCell& low, GridCell& high) const {
    GridCell a = mFluidGrid.getCellForPos(box.mMin);
    GridCell b = mFluidGrid.getCellForPos(box.mMax);
    low = GridCell(std::min(a.x, b.x), std::min(a.y, b.y));
    high = GridCell(std::max(a.x, b.x), std::max(a.y, b.y));
}

void FluidSimulation::addParticleToCustomDampingList(FluidParticle* p, float factor, int steps) {
    if (!p || steps <= 0) {
        return;
    }
    mCustomDamping.push_back(CustomParticleDamping{p, factor, steps});
}

// ---- Behaviours ----------------------------------------------------------------------------

void FluidSimulation::addCollisionBehavior(int kindA, int kindB, CollisionBehavior* behavior) {
    if (!behavior) {
        return;
    }
    // Owned once, however often it is registered.
    if (std::find(mBehaviors.begin(), mBehaviors.end(), behavior) == mBehaviors.end()) {
        mBehaviors.push_back(behavior);
        behavior->mRecords.reserve(TumbelConstants::DEFAULT_COLLISION_RECORD_AMOUNT);
    }
    if (!validKind(kindA) || !validKind(kindB)) {
        Vostrel::Logger::printf(kTag, 4, "FluidSimulation::addCollisionBehavior - no fluid kinds %d, %d\n", kindA,
                                kindB);
        return;
    }
    mBehaviorTable[kindA * kKinds + kindB] = behavior;
    mBehaviorTable[kindB * kKinds + kindA] = behavior;
}

FluidSimulation::CollisionBehavior* FluidSimulation::_getCollisionBehavior(int kindA, int kindB) const {
    if (!validKind(kindA) || !validKind(kindB)) {
        return nullptr;
    }
    return mBehaviorTable[kindA * kKinds + kindB];
}

} // namespace Tumbel
