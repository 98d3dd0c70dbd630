// The particle fluids of a level: five kinds (steam, cloud water, water, acid water,
// cloud) in fixed pools, stepped with neighbour pairs on a uniform grid, double-density
// pressure, viscosity, per-kind gravity and a damped Verlet step, plus a distance
// constraint the world applies after its own collision passes. Contacts between kinds
// with a registered behaviour are gathered during the pair pass and handed to the
// behaviour's callback in the same step.
//
// One step, update(dt), is a short list of passes over flat, preallocated arrays:
//   _rebucket                 cell lists follow the particles (appended on entering a
//                             cell, order kept on leaving); the step's particle data is
//                             packed in cell-list order
//   _calculate_densities      gravity, neighbour pairs, densities, contact records
//   _calculate_pressure       double-density pressure over the pairs
//   _calculate_forces         viscosity over the pairs
//   _update_orphans           lone slow particles time out (off for the shipped kinds)
//   _handleKilledClouds       pushes around particles of killed clouds
//   _handleParticleCollisions the gathered contacts go to the behaviours' callbacks
//   _integrate                easing, damped Verlet, sizes by density
//   _applyCustomDamping       particles held back for a number of steps
// Order is behaviour: kinds 0..4, slots ascending, cell lists in list order, neighbour
// cells dx outer, dy inner. Nothing in update or applyParticleConstraints allocates
// once the cell lists, records and damping list have reached their working sizes.
//
// Main thread only. Splashes, mist and the effect particles tied to acid water and cloud
// particles live in FluidSimulationEffects.cpp, the drawing in FluidSimulationDraw.cpp;
// the GL resources are made on the first draw, so a simulation needs no GL context.
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/Grid.h"
#include "game/simulation/IndexGrid.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vostrel {
class ParticleSet;
class SpriteBatch;
class Texture;
class VertexArraysObject;
} // namespace Vostrel

namespace Tumbel {

class SimulationWorld;

class FluidSimulation {
public:
    // A cell and its existing neighbours among the 3 x 3 block around it, dx outer and
    // dy inner (4 in a corner, 6 on an edge, 9 inside).
    struct NeighborList {
        int count;
        int cells[9];
    };

    // One neighbour pair of the current step. a and b index the step's packed particle
    // data (a is the lower kind, or the lower slot of the same kind); the pressure
    // constants are those of a's kind.
    struct FluidPair {
        int a;
        int b;
        // 1 - distance / a's interaction radius, in [0, 1].
        float q;
        // Unit vector from a to b.
        Vostrel::Vector2 normal;
    };

    // One contact of two kinds with a registered behaviour.
    struct FluidCollisionRecord {
        FluidParticle* first;  // the lower kind, or the lower slot of the same kind
        FluidParticle* second;
        Vostrel::Vector2 position; // midpoint of the two at the time of contact
    };

    // The contacts of one pair of kinds in one step, and who receives them. The callback
    // is invoked with a pointer to a std::vector<FluidCollisionRecord> copy that lives
    // only during the call; it may add, remove and convert particles.
    class CollisionBehavior {
    public:
        CollisionBehavior() {}
        void setCollisionCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mCallback = callback; }

        std::vector<FluidCollisionRecord> mRecords;
        Vostrel::SharedPtr<Vostrel::Callback> mCallback;
    };

    struct CustomParticleDamping {
        FluidParticle* particle;
        float factor;
        int steps;
    };

    struct CloudParticleDeath {
        FluidParticle* particle;
        Vostrel::Vector2 direction;
    };

    // The particles bucketed in one cell, in list order. Valid until the next step
    // or the next removal or conversion of a particle.
    class ParticleList {
    public:
        ParticleList() {}
        ParticleList(FluidParticle* const* first, int count) : mFirst(first), mCount(count) {}
        FluidParticle* const* begin() const { return mFirst; }
        FluidParticle* const* end() const { return mFirst + mCount; }
        FluidParticle* operator[](int i) const { return mFirst[i]; }
        int size() const { return mCount; }
        bool empty() const { return mCount == 0; }

    private:
        FluidParticle* const* mFirst = nullptr;
        int mCount = 0;
    };

    // Pair cap of the shipped pools (400 particles per kind); larger pools scale it to
    // PAIRS_PER_PARTICLE per particle of one kind.
    static constexpr int MAX_PAIRS = 20000;
    static constexpr int PAIRS_PER_PARTICLE = 50;

    // particlesPerFluid slots per kind; the grid spans bounds, with its top-left corner
    // at (originBox.min.x, originBox.max.y). world may be null.
    FluidSimulation(int particlesPerFluid, Vostrel::AABB const& bounds, Vostrel::AABB const& originBox,
                    SimulationWorld* world);
    ~FluidSimulation();

    FluidSimulation(FluidSimulation const&) = delete;
    FluidSimulation& operator=(FluidSimulation const&) = delete;

    // One fixed step.
    void update(float dt);
    // Keeps this step's pairs (clouds excepted) apart by the constraint distance; moves
    // positions only, so the correction becomes velocity in the next step.
    void applyParticleConstraints();
    // The once-per-frame work: each particle's position trail, the acid haze following
    // its particles, the cloud puffs' visibility, mist drift and spawning, and the
    // mist set's own step.
    void updatePerFrame(float dt);
    // Shows one puff of each group of overlapping cloud puffs and hides the others,
    // at once or fading (in over 20 s, out over 15 s).
    void updateCloudSuspendedParticles(float dt, bool instant);

    // Water, steam and acid water as rimmed teardrops, then the mist and the acid haze.
    // GL resources are made on the first draw.
    void draw(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition, Vostrel::Vector2 cameraSize);
    // Clouds and cloud water as rimmed discs, then the cloud puffs.
    void drawClouds(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition, Vostrel::Vector2 cameraSize);
    // A line from the origin to each debug point.
    void drawDebug(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition, Vostrel::Vector2 cameraSize);
    // Makes the vertex buffer, array and layout again after the GL context was lost.
    void recreateGraphicsContext();

    // The effect sets (100 particles each): splashes and mist, acid haze, cloud puffs.
    Vostrel::ParticleSet* getMistSet() const { return mMistSet; }
    Vostrel::ParticleSet* getAcidHazeSet() const { return mAcidHazeSet; }
    Vostrel::ParticleSet* getCloudPuffSet() const { return mCloudPuffSet; }
    // The fluid particle tied to an effect particle of the acid-haze or cloud-puff set
    // (null for none), and the effect slot tied to a fluid particle (-1 for none).
    FluidParticle* getEffectParticleOwner(Vostrel::ParticleSet const* set, int effectIndex) const;
    int getAttachedEffectIndex(FluidParticle const& p) const;
    // Vertices written for each kind by its last pass, and the array they are in
    // (particles per fluid x 10 vertices per kind, kind k's region first at k times that).
    int getVertexCount(int kind) const { return mVertexCounts[kind]; }
    int getVertexRegionSize() const { return mRegionVertices; }
    std::vector<Vostrel::PositionTextureColorVert2D> const& getVertexArray() const { return mVertexArray; }
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const& getEffectTextures() const { return mEffectTextures; }
    // The effect texture index to the fluid kind that uses it.
    static int effectTextureKind(int textureIndex);
    static constexpr int NUM_EFFECT_TEXTURES = 21;
    static constexpr int EFFECT_SET_CAPACITY = 100;
    // Filled by nobody in the game; drawDebug draws them.
    std::vector<Vostrel::Vector2> mDebugPoints;

    // A particle at rest; null (after the pool's log line) when the kind's pool is full.
    FluidParticle* addParticle(TumbelConstants::FluidType kind, float mass, Vostrel::Vector2 const& position,
                               float temperature);
    // The same moving by (position - previousPosition) per step.
    FluidParticle* addParticle(TumbelConstants::FluidType kind, float mass, Vostrel::Vector2 const& position,
                               Vostrel::Vector2 const& previousPosition, float temperature);
    // Frees the slot, tells the world to forget the particle and takes it out of its
    // cell list. The cloud link stays; clouds drop dead particles themselves.
    void removeParticle(FluidParticle& p);
    // removeParticle for every particle the pool lists.
    void killFluidPool(FluidPool* pool);
    // Replaces p by a particle of the given kind with p's motion, radius, temperature,
    // densities, cell and size, in p's place in its cell list; p is removed in any
    // case, so it disappears without a replacement when the target pool is full.
    void changeParticleToFluidType(FluidParticle& p, int kind);
    // True when the fluid-grid cell under the position holds a cloud particle.
    bool positionInFluid(Vostrel::Vector2 const& position) const;

    FluidParticleSet* getParticlesForFluid(int kind);
    ParticleList getParticleListForFluidCell(GridCell const& cell) const;
    ParticleList getParticleListForFluidCellIndex(unsigned index) const;
    NeighborList& getNeighborListForFluidCellIndex(unsigned index);
    // The cells under the box's corners: low the smaller x and y, high the larger.
    void getBoundaryFluidCellsForAABB(Vostrel::AABB const& box, GridCell& low, GridCell& high) const;
    Grid const& getFluidGrid() const { return mFluidGrid; }

    // Scales the particle's velocity by factor at the end of each of the next steps.
    void addParticleToCustomDampingList(FluidParticle* p, float factor, int steps);

    // Registers the behaviour for both orders of the two kinds and takes ownership; a
    // later registration for the same kinds replaces the table entries.
    void addCollisionBehavior(int kindA, int kindB, CollisionBehavior* behavior);
    CollisionBehavior* _getCollisionBehavior(int kindA, int kindB) const;

    // Invoked during the pair pass with a pointer to the first particle's position when
    // two cloud particles of different clouds pair up, once 0.1 s of level time has
    // passed on a gameplay screen.
    void setNewCloudsJoinCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mNewCloudsJoinCallback = callback; }
    // Stored for the world; the simulation does not invoke them.
    void setCloudAbsorbCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mCloudAbsorbCallback = callback; }
    void setDrawBackgroundCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mDrawBackgroundCallback = callback; }
    void setDrawRefractionColorCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) {
        mDrawRefractionColorCallback = callback;
    }
    void setDrawRefractionAlphaCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) {
        mDrawRefractionAlphaCallback = callback;
    }
    // While set, the fluid's refraction grid is not rebuilt (a pause menu freezes it). No
    // drawing mode reads it yet.
    void setRefractionFrozen(bool frozen) { mRefractionFrozen = frozen; }
    bool isRefractionFrozen() const { return mRefractionFrozen; }

    // Number of pairs formed by the last step (at most getMaxPairs()).
    int getPairCount() const { return mPairCount; }
    int getMaxPairs() const { return mMaxPairs; }
    FluidPair const& getPair(int i) const { return mPairs[static_cast<size_t>(i)]; }
    // The particle behind a packed index of the last step (as held by the pairs).
    FluidParticle* getPairParticle(int packedIndex) const { return mPackedParticles[static_cast<size_t>(packedIndex)]; }

    // Written by the world (accelerometer); gravity acts along it. Starts (0, -1).
    Vostrel::Vector2 mGravityDirection;

    // Records of killed cloud particles; the killed-cloud pass pushes the cloud
    // particles around each one sideways and empties the list.
    std::vector<CloudParticleDeath> mKilledCloudParticles;

private:
    struct PackedDensity {
        float density;
        float nearDensity;
    };
    struct PackedMotion {
        Vostrel::Vector2 velocity;
        Vostrel::Vector2 force;
        float mass;
        int kind;
    };
    // The constraint of one pair (packed indices), taken when the step ends.
    struct PairConstraint {
        int a;
        int b;
        float r; // the distance kept
        float w; // b's share of the mass: a moves by w, b by 1 - w
    };
    // The per-kind values a step reads, taken at its start.
    struct KindConstants {
        Vostrel::Vector2 gravity; // gravity term before mass
        float gravityScale;
        float stiffness;
        float nearStiffness;
        float restDensity;
        float viscosity;
        bool splashEnabled;
    };

    void _rebucket();
    void _calculate_densities();
    void _calculate_pressure();
    void _calculate_forces(float dt);
    void _storePackedResults();
    void _update_orphans(float dt);
    void _handleKilledClouds();
    void _handleParticleCollisions();
    void _integrate(float dt);
    void _applyCustomDamping();
    void _prepareConstraints();

    // Call points of the fluid effects (splash on fast contacts, the effect particle
    // tied to some acid-water and cloud particles).
    void _splashTest(int p, int n);
    void _addAttachedEffect(FluidParticle& p);
    void _removeAttachedEffect(FluidParticle& p);
    // The effect set and ties of an attached-effect kind (acid water, cloud); null
    // for the other kinds.
    struct EffectTies;
    EffectTies* _tiesForKind(int kind);
    // The effect texture index at position i of the kind's list between lo and hi.
    int _effectTexture(int kind, int lo, int hi);
    void _spawnMist(float dt);
    void _driftMist();

    // Rendering.
    void _initVertexBuffer();
    void _ensureGraphics();
    void _loadEffectTextures();
    void _updateDrawBufferSubData(int kind, float extra, bool outline, bool teardrops);
    void _drawDrawBuffer(int kind);
    // The rim passes, then the fill passes, of the kinds in order.
    void _drawKinds(int const* kinds, int count, bool teardrops);
    void _initEffects();
    void _releaseEffects();
    void _drawEffects(Vostrel::SpriteBatch& batch, Vostrel::ParticleSet* first, Vostrel::ParticleSet* second);

    int _cellIndexForPosition(Vostrel::Vector2 const& position) const;
    // kind * particles per fluid + slot of a particle of the pools (-1 for none).
    int _slotId(FluidParticle const* p) const;
    // f(particle, packed index) for every particle packed in this step, in kind and
    // slot order (also those removed since: their records still hold their values).
    template <class F> void _forEachPackedSlot(F f) {
        for (int k = 0; k < TumbelConstants::NUM_FLUID_TYPES; ++k) {
            FluidParticleSet& set = mFluids[static_cast<size_t>(k)].mParticleSet;
            int const last = std::max(mPackedHighest[k], set.mHighestIndex);
            if (set.mCapacity == 0) {
                continue;
            }
            int const firstId = k * mParticlesPerFluid;
            for (int i = 0; i <= last; ++i) {
                if (mPackedStamp[static_cast<size_t>(firstId + i)] == mStepStamp) {
                    f(set.mParticles[static_cast<size_t>(i)], mSlotToPacked[static_cast<size_t>(firstId + i)]);
                }
            }
        }
    }
    // Takes p out of its cell list (order kept); false when it is not in one.
    bool _eraseFromCellList(FluidParticle& p);
    void _deliver(CollisionBehavior& behavior);

    SimulationWorld* mWorld;
    std::vector<Fluid> mFluids;
    int mParticlesPerFluid;
    Vostrel::AABB mBounds;
    Vostrel::AABB mOriginBox;

    // Tweakable "GRAVITY", "COLLISION_DISTANCE", "PARTICLE_SIZE_DENSITY_MIN" and "..._MAX".
    Vostrel::Vector2 mGravity;
    float mCollisionDistance;
    float mSizeDensityLow;
    float mSizeDensityHigh;

    Grid mFluidGrid;
    IndexGrid<NeighborList>* mNeighborLists;
    // Answered for a cell index outside the grid.
    NeighborList mNoNeighbors{};

    // Cell lists: cell c holds mCellParticles[mCellStart[c] .. + mCellCount[c]). The
    // lists lie column by column (the cells of a column one after the other), so the
    // three cells of a neighbour column are one stretch of the array.
    std::vector<int> mCellStart;
    std::vector<int> mCellCount;
    std::vector<FluidParticle*> mCellParticles;
    // A removal left a hole in a list: the next step closes it.
    bool mListsHaveGaps;
    // Scratch of the re-bucketing.
    std::vector<FluidParticle*> mNextCellParticles;
    std::vector<int> mCellNewCount;
    std::vector<int> mCellCursor;
    std::vector<int> mMovers; // slot ids
    // Per slot id: the cell whose list holds the particle (NO_CELL for none), and what
    // the step reads of it, staged in slot order.
    std::vector<int> mSlotCell;
    std::vector<Vostrel::Vector2> mStagePosition;
    std::vector<PackedMotion> mStageMotion;
    struct StagedRadius {
        float radius;
        float radiusSq;
    };
    std::vector<StagedRadius> mStageRadius;
    // The live particles' slot ids in kind and slot order.
    std::vector<int> mLiveIds;
    int mLiveCount;
    // One particle's neighbours that pass the pair search's tests, in list order.
    std::vector<int> mCandidates;
    uintptr_t mPoolBase[TumbelConstants::NUM_FLUID_TYPES];
    size_t mPoolBytes;

    // The step's particles in cell-list order, and each slot's place among them.
    // Positions and keys (kind << 24 | slot: a neighbour is skipped when its key is not
    // above the particle's) are separate arrays, padded by 4, for the pair search.
    std::vector<float> mPackX;
    std::vector<float> mPackY;
    std::vector<int32_t> mPackKey;
    // Each cell's stretch of the packed arrays in this step.
    std::vector<int> mPackedCellStart;
    std::vector<int> mPackedCellEnd;
    std::vector<PackedDensity> mDensities;
    std::vector<PackedMotion> mMotion;
    std::vector<FluidParticle*> mPackedParticles;
    std::vector<int> mSlotToPacked; // by slot id
    // The step a slot was last packed in, and each kind's highest slot then.
    std::vector<int> mPackedStamp;
    int mPackedHighest[TumbelConstants::NUM_FLUID_TYPES];
    int mStepStamp;
    int mPackedCount;

    KindConstants mKinds[TumbelConstants::NUM_FLUID_TYPES];
    bool mDensityPairs[TumbelConstants::NUM_FLUID_TYPES][TumbelConstants::NUM_FLUID_TYPES];

    std::vector<FluidPair> mPairs;
    std::vector<PairConstraint> mConstraints;
    // The constraint passes work on the packed particles' positions, gathered from and
    // written back to the particles around each pass.
    std::vector<Vostrel::Vector2> mConstraintPositions;
    std::vector<float> mConstraintRadius;
    int mPairCount;
    int mConstraintCount;
    int mMaxPairs;

    std::vector<CollisionBehavior*> mBehaviors;
    CollisionBehavior* mBehaviorTable[TumbelConstants::NUM_FLUID_TYPES * TumbelConstants::NUM_FLUID_TYPES];
    // Delivered first; nothing fills it or sets its callback.
    CollisionBehavior mGeneralBehavior;
    std::vector<FluidCollisionRecord> mDeliveryCopy;

    std::vector<CustomParticleDamping> mCustomDamping;

    Vostrel::SharedPtr<Vostrel::Callback> mNewCloudsJoinCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mCloudAbsorbCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mDrawBackgroundCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mDrawRefractionColorCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mDrawRefractionAlphaCallback;

    // Effects.
    Vostrel::ParticleSet* mMistSet;
    Vostrel::ParticleSet* mAcidHazeSet;
    Vostrel::ParticleSet* mCloudPuffSet;
    struct EffectTies {
        Vostrel::ParticleSet* set;
        std::vector<FluidParticle*> owner; // by effect slot
        std::vector<int> effect;           // by pool slot of the kind, -1 for none
    };
    EffectTies mAcidTies;
    EffectTies mCloudTies;
    std::vector<char> mPuffVisited;
    std::vector<char> mPuffShown;
    int mMistCounter;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mEffectTextures;

    // Drawing.
    std::vector<Vostrel::PositionTextureColorVert2D> mVertexArray;
    int mRegionVertices;
    int mVertexCounts[TumbelConstants::NUM_FLUID_TYPES];
    unsigned mVertexBuffer;
    bool mGraphicsReady;
    bool mRefractionFrozen = false;
    std::unique_ptr<Vostrel::VertexArraysObject> mVertexLayout;
};

} // namespace Tumbel
