#include "game/simulation/FluidSimulation.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ValueTweaker.h"
#include "Vostrel/core/VostrelMath.h"
#include "game/simulation/SimulationWorld.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using TumbelConstants::FluidType;
using Vostrel::Vector2;

namespace {

char const* const kTag = "Tumbel";
constexpr int kKinds = TumbelConstants::NUM_FLUID_TYPES;
constexpr int kKeyShift = 24;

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
      mNeighborLists(nullptr), mPackedCount(0), mPairCount(0), mConstraintCount(0), mMaxPairs(MAX_PAIRS) {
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
    mMovers.assign(slots, nullptr);
    mBodies.resize(slots);
    mDensities.resize(slots);
    mMotion.resize(slots);
    mPackedParticles.assign(slots, nullptr);
    mSlotToPacked.assign(slots, -1);

    if (mParticlesPerFluid > TumbelConstants::NUM_PARTICLES) {
        mMaxPairs = PAIRS_PER_PARTICLE * mParticlesPerFluid;
    }
    mPairs.resize(static_cast<size_t>(mMaxPairs));
    mConstraints.resize(static_cast<size_t>(mMaxPairs));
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
}

FluidSimulation::~FluidSimulation() {
    Vostrel::ValueTweaker::removeMappingsForOwner(this);
    for (CollisionBehavior* behavior : mBehaviors) {
        delete behavior;
    }
    mBehaviors.clear();
    delete mNeighborLists;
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

void FluidSimulation::_rebucket() {
    // Particles whose cell changed (or that are in no list yet), in kind and slot order.
    int moverCount = 0;
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mNumLiveParticles == 0) {
            continue;
        }
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (!p.mAlive) {
                continue;
            }
            int cell = _cellIndexForPosition(p.mPosition);
            if (cell != p.mCellIndex) {
                p.mCellIndex = cell;
                mMovers[static_cast<size_t>(moverCount++)] = &p;
            }
        }
    }

    int const cells = static_cast<int>(mCellStart.size());
    if (moverCount > 0) {
        // A cell's new list is the particles that stayed, in their order, followed by
        // those that entered it, in the order they were found: the order of a list that
        // is appended to on entering and keeps its order on leaving.
        for (int c = 0; c < cells; ++c) {
            int stayed = 0;
            int start = mCellStart[static_cast<size_t>(c)];
            int end = start + mCellCount[static_cast<size_t>(c)];
            for (int e = start; e < end; ++e) {
                FluidParticle const* q = mCellParticles[static_cast<size_t>(e)];
                stayed += (q->mAlive && q->mCellIndex == c) ? 1 : 0;
            }
            mCellNewCount[static_cast<size_t>(c)] = stayed;
        }
        for (int m = 0; m < moverCount; ++m) {
            ++mCellNewCount[static_cast<size_t>(mMovers[static_cast<size_t>(m)]->mCellIndex)];
        }
        int running = 0;
        for (int c = 0; c < cells; ++c) {
            mCellCursor[static_cast<size_t>(c)] = running;
            running += mCellNewCount[static_cast<size_t>(c)];
        }
        for (int c = 0; c < cells; ++c) {
            int start = mCellStart[static_cast<size_t>(c)];
            int end = start + mCellCount[static_cast<size_t>(c)];
            int& cursor = mCellCursor[static_cast<size_t>(c)];
            for (int e = start; e < end; ++e) {
                FluidParticle* q = mCellParticles[static_cast<size_t>(e)];
                if (q->mAlive && q->mCellIndex == c) {
                    mNextCellParticles[static_cast<size_t>(cursor++)] = q;
                }
            }
        }
        for (int m = 0; m < moverCount; ++m) {
            FluidParticle* q = mMovers[static_cast<size_t>(m)];
            mNextCellParticles[static_cast<size_t>(mCellCursor[static_cast<size_t>(q->mCellIndex)]++)] = q;
        }
        for (int c = 0; c < cells; ++c) {
            int count = mCellNewCount[static_cast<size_t>(c)];
            mCellStart[static_cast<size_t>(c)] = mCellCursor[static_cast<size_t>(c)] - count;
            mCellCount[static_cast<size_t>(c)] = count;
        }
        mCellParticles.swap(mNextCellParticles);
    }

    // The step's particle data in cell-list order.
    int packed = 0;
    for (int c = 0; c < cells; ++c) {
        int start = mCellStart[static_cast<size_t>(c)];
        int end = start + mCellCount[static_cast<size_t>(c)];
        for (int e = start; e < end; ++e) {
            FluidParticle* q = mCellParticles[static_cast<size_t>(e)];
            size_t k = static_cast<size_t>(packed);
            mBodies[k] = PackedBody{q->mPosition.x, q->mPosition.y, (q->mFluidType << kKeyShift) | q->mPoolIndex};
            mDensities[k] = PackedDensity{0.0f, 0.0f};
            mMotion[k] = PackedMotion{q->mVelocity, q->mForce, q->mMass, q->mFluidType};
            mPackedParticles[k] = q;
            mSlotToPacked[static_cast<size_t>(q->mFluidType * mParticlesPerFluid + q->mPoolIndex)] = packed;
            ++packed;
        }
    }
    mPackedCount = packed;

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
    mPairCount = 0;
    bool capped = false;

    // Whether two clouds meeting may be reported: 0.1 s into a level on a gameplay screen.
    bool joinReported = false;
    if (mNewCloudsJoinCallback && mWorld) {
        float seconds = 0.0f;
        joinReported = mWorld->getElapsedLevelTime(seconds) && seconds > 0.1f;
    }

    PackedBody const* bodies = mBodies.data();
    PackedDensity* densities = mDensities.data();
    int const* cellStart = mCellStart.data();
    int const* cellCount = mCellCount.data();
    float const collisionDistance = mCollisionDistance;

    for (int i = 0; i < kKinds; ++i) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(i)].mParticleSet;
        if (set.mNumLiveParticles == 0) {
            continue;
        }
        KindConstants const& kc = mKinds[i];
        bool const steam = i == TumbelConstants::FLUID_STEAM;
        bool const cloudWater = i == TumbelConstants::FLUID_CLOUDWATER;
        bool const cloud = i == TumbelConstants::FLUID_CLOUD;
        bool const* densityPairs = mDensityPairs[i];
        CollisionBehavior* const* behaviors = mBehaviorTable + i * kKinds;

        for (int slot = 0; slot <= set.mHighestIndex; ++slot) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(slot)];
            if (!p.mAlive) {
                continue;
            }
            int const pk = mSlotToPacked[static_cast<size_t>(i * mParticlesPerFluid + slot)];
            PackedMotion& pm = mMotion[static_cast<size_t>(pk)];
            pm.force += kc.gravity * p.mMass * kc.gravityScale;
            if (capped) {
                // Past the pair cap only gravity is still given.
                continue;
            }

            float const px = bodies[pk].x;
            float const py = bodies[pk].y;
            int32_t const key = bodies[pk].key;
            float const radiusSq = p.mInteractionRadiusSq;
            float const radius = p.mInteractionRadius;
            PackedDensity& pd = densities[pk];
            bool recorded = false;

            NeighborList const& neighbors = mNeighborLists->cells[p.mCellIndex];
            for (int j = 0; j < neighbors.count && !capped; ++j) {
                int const c = neighbors.cells[j];
                int const start = cellStart[c];
                int const end = start + cellCount[c];
                for (int m = start; m < end; ++m) {
                    PackedBody const& nb = bodies[m];
                    if (nb.key <= key) {
                        continue;
                    }
                    int const kn = nb.key >> kKeyShift;
                    if (steam && kn == TumbelConstants::FLUID_WATER) {
                        continue;
                    }
                    Vector2 d(nb.x - px, nb.y - py);
                    if (!(d.x * d.x + d.y * d.y < radiusSq)) {
                        continue;
                    }
                    if (mPairCount >= mMaxPairs) {
                        capped = true;
                        break;
                    }
                    float const distance = d.fastNormaliseLength();
                    if (densityPairs[kn]) {
                        float q = 1.0f - distance / radius;
                        if (!(q > 0.0f)) {
                            q = 0.0f;
                        } else if (q > 1.0f) {
                            q = 1.0f;
                        }
                        float const q2 = q * q;
                        float const q3 = q2 * q;
                        pd.density += q2;
                        pd.nearDensity += q3;
                        densities[m].density += q2;
                        densities[m].nearDensity += q3;
                        mPairs[static_cast<size_t>(mPairCount++)] = FluidPair{pk, m, q, d};
                        if (cloud && joinReported && kn == TumbelConstants::FLUID_CLOUD) {
                            Cloud const* other = mPackedParticles[static_cast<size_t>(m)]->mCloud;
                            if (p.mCloud && other && p.mCloud != other) {
                                Vostrel::SharedPtr<Vostrel::Callback> join = mNewCloudsJoinCallback;
                                join->invoke(&p.mPosition);
                            }
                        }
                    }
                    CollisionBehavior* behavior = behaviors[kn];
                    if (behavior && !recorded && distance < collisionDistance) {
                        Vector2 mid((px + nb.x) * 0.5f, (py + nb.y) * 0.5f);
                        behavior->mRecords.push_back(
                            FluidCollisionRecord{&p, mPackedParticles[static_cast<size_t>(m)], mid});
                        recorded = true;
                    }
                    // Cloud water records every acid-water contact it has.
                    if (cloudWater && kn == TumbelConstants::FLUID_ACIDWATER) {
                        recorded = false;
                    }
                    if (kc.splashEnabled) {
                        _splashTest(pk, m);
                    }
                }
            }
        }
    }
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
        Vector2 mean = (a.velocity + b.velocity) / 2.0f;
        a.force += (mean - a.velocity) * pair.q * mKinds[a.kind].viscosity * a.mass * perStep;
        b.force += (mean - b.velocity) * pair.q * mKinds[b.kind].viscosity * b.mass * perStep;
    }
}

void FluidSimulation::_storePackedResults() {
    for (int k = 0; k < mPackedCount; ++k) {
        FluidParticle* p = mPackedParticles[static_cast<size_t>(k)];
        p->mForce = mMotion[static_cast<size_t>(k)].force;
        p->mDensity = mDensities[static_cast<size_t>(k)].density;
        p->mNearDensity = mDensities[static_cast<size_t>(k)].nearDensity;
    }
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
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mNumLiveParticles > 0) {
            set.updateParticles(dt);
        }
    }
    // Sizes follow the density (clouds are sized by the world and the cloud tracker).
    float const pi = 3.14159265358979323846f;
    for (int k = 0; k < kKinds; ++k) {
        if (k == TumbelConstants::FLUID_CLOUD) {
            continue;
        }
        Fluid& fluid = mFluids[static_cast<size_t>(k)];
        FluidParticleSet& set = fluid.mParticleSet;
        if (set.mNumLiveParticles == 0) {
            continue;
        }
        float const low = fluid.mDescription.sizeAtLowDensity;
        float const high = fluid.mDescription.sizeAtHighDensity;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            if (!p.mAlive) {
                continue;
            }
            // 0 below the range, 1 above it, and a step at an empty range.
            float t = Vostrel::getInterpVal(p.mDensity, mSizeDensityLow, mSizeDensityHigh);
            float s;
            if (t <= 0.0f) {
                s = low;
            } else if (t >= 1.0f) {
                s = high;
            } else {
                s = low + (high - low) * (0.5f + 0.5f * std::sin(t * pi - pi / 2.0f));
            }
            p.mSize += (Vector2(s, s) - p.mSize) * 0.2f;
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
    int count = 0;
    for (int i = 0; i < mPairCount; ++i) {
        FluidPair const& pair = mPairs[static_cast<size_t>(i)];
        FluidParticle* a = mPackedParticles[static_cast<size_t>(pair.a)];
        FluidParticle* b = mPackedParticles[static_cast<size_t>(pair.b)];
        if (a->mFluidType == TumbelConstants::FLUID_CLOUD || b->mFluidType == TumbelConstants::FLUID_CLOUD) {
            continue;
        }
        float r = (a->mInteractionRadius + b->mInteractionRadius) * 0.5f *
                  TumbelConstants::CONSTRAINT_DISTANCE_FACTOR;
        // Massless particles share the correction evenly.
        float ma = a->mMass > 0.0f ? a->mMass : 0.0f;
        float mb = b->mMass > 0.0f ? b->mMass : 0.0f;
        float w = ma + mb > 0.0f ? mb / (ma + mb) : 0.5f;
        mConstraints[static_cast<size_t>(count++)] = PairConstraint{a, b, r, w};
    }
    mConstraintCount = count;
}

void FluidSimulation::applyParticleConstraints() {
    for (int i = 0; i < mConstraintCount; ++i) {
        PairConstraint const& c = mConstraints[static_cast<size_t>(i)];
        Vector2& pa = c.a->mPosition;
        Vector2& pb = c.b->mPosition;
        Vector2 d = pb - pa;
        if (!(d.squaredLength() < c.r * c.r)) {
            continue;
        }
        float distance = d.fastNormaliseLength();
        float correction = (c.r - distance) * TumbelConstants::CONSTRAINT_RESOLUTION_FACTOR;
        pa -= d * correction * c.w;
        pb += d * correction * (1.0f - c.w);
    }
}

void FluidSimulation::updatePerFrame(float /*dt*/) {
    for (int k = 0; k < kKinds; ++k) {
        FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
        if (set.mNumLiveParticles == 0) {
            continue;
        }
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            FluidParticle& p = set.mParticles[static_cast<size_t>(i)];
            for (int t = FluidParticle::TRAIL_LENGTH - 1; t > 0; --t) {
                p.mTrail[t] = p.mTrail[t - 1];
            }
            p.mTrail[0] = p.mPosition;
        }
    }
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
