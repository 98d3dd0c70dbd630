// The particle fluids of a level: five kinds (steam, cloud water, water, acid water,
// cloud) in fixed pools, stepped with neighbour pairs on a uniform grid, double-density
// pressure, viscosity, per-kind gravity and a damped Verlet step, plus a distance
// constraint the world applies after its own collision passes. Contacts between kinds
// with a registered behaviour are gathered during the pair pass and handed to the
// behaviour's callback in the same step.
//
// One step, update(dt), is a short list of passes over flat, preallocated arrays:
//   _rebucket                 who left a fluid-grid or search cell; the fluid grid's
//                             cell lists follow (only the lists of cells left or
//                             entered change) on the calling thread beside the search;
//                             then, in the same hand-over, the search order: by search
//                             cell, row by row (only movers change place)
//   _pack                     the step's particles in search order, as arrays (gravity
//                             joins the forces)
//   _calculate_densities      neighbour pairs (each found once, from a half stencil),
//                             densities, and the notes for contacts, splashes and
//                             clouds joining, handled in the documented order; the
//                             pair forces' inputs as each row's densities are whole
//   _calculate_pair_forces    pressure, viscosity and each pair's constraint, one pass;
//                             with no callback or orphan between, the integration of
//                             the packed arrays and the records' write-back too; the
//                             splash tests beside it
//   _update_orphans           lone slow particles time out (off for the shipped kinds)
//   _handleKilledClouds       pushes around particles of killed clouds
//   _handleParticleCollisions the gathered contacts go to the behaviours' callbacks
//   _integrate                otherwise here: easing, damped Verlet, sizes by density,
//                             in the arrays; the records get the step's results once
//   _applyCustomDamping       particles held back for a number of steps
// The search grid is the simulation's own, with cells as wide as the largest
// interaction radius in use; the fluid grid (cells of 4) stays for the world's queries.
// Pairs are kept row by row of the search grid, even rows first: a pair found from
// row y touches rows y and y + 1 only. The search, the pair forces and each constraint
// pass are one hand-over to the workers each (an odd row after the even rows beside
// it), each thread with its own share of the rows, with the work on single particles
// done inside them as the rows around a particle finish; every particle sees its sums
// in the same order on any number of threads. Contacts go out leading particle by leading
// particle in kind and slot order, each one's neighbours in the fluid grid's order (the
// cells dx outer, dy inner, then list order), as do the splash tests and the clouds'
// join calls. Nothing in update or applyParticleConstraints allocates once the contact
// lists, the search rows' arrays and the damping list have reached their working sizes.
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
#include "game/simulation/FluidWorkers.h"
#include "game/simulation/Grid.h"
#include "game/simulation/IndexGrid.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace Vostrel {
class ParticleSet;
class SpriteBatch;
class Texture;
class VertexArraysObject;
} // namespace Vostrel

namespace Tumbel {

struct FluidSearchTail;

class FluidRefraction;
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
    // or the next removal or conversion of a particle. The lists are linked through
    // the particles' slots, so following a particle to a new cell never allocates.
    class ParticleList {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = FluidParticle*;
            using difference_type = std::ptrdiff_t;
            using pointer = FluidParticle* const*;
            using reference = FluidParticle*;
            iterator(FluidSimulation const* sim, int id) : mSim(sim), mId(id) {}
            FluidParticle* operator*() const { return mSim->_particleOfSlot(mId); }
            iterator& operator++() {
                mId = mSim->mCellNext[static_cast<size_t>(mId)];
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(iterator const& o) const { return mId == o.mId; }
            bool operator!=(iterator const& o) const { return mId != o.mId; }

        private:
            FluidSimulation const* mSim;
            int mId;
        };

        ParticleList() {}
        ParticleList(FluidSimulation const* sim, int head, int count) : mSim(sim), mHead(head), mCount(count) {}
        iterator begin() const { return iterator(mSim, mCount > 0 ? mHead : -1); }
        iterator end() const { return iterator(mSim, -1); }
        // The i-th particle of the list (walks the list).
        FluidParticle* operator[](int i) const {
            iterator it = begin();
            for (; i > 0; --i) {
                ++it;
            }
            return *it;
        }
        int size() const { return mCount; }
        bool empty() const { return mCount == 0; }

    private:
        FluidSimulation const* mSim = nullptr;
        int mHead = -1;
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

    // The threads the step's passes may use: 1 for none (the default), 0 for every core.
    // A step of fewer than twice minParticlesPerThread live particles stays on the
    // calling thread, so a small level does; a larger one uses every thread of the
    // setting (a step of 1000 or 2000 water held to one thread per 500 particles took a
    // fifth longer than on all eight). The results are the same bits whatever the count.
    void setThreadCount(int threads, int minParticlesPerThread = DEFAULT_PARTICLES_PER_THREAD);
    int getThreadCount() const { return mThreadSetting; }
    // From 1000 particles the workers have saved up to a third of the step (1000 water,
    // every core) on a quiet machine, and cost a tenth more on a busy one; at 500 their
    // hand-overs cost more than they save (a sixth more), and at 700 they save under a
    // tenth.
    static constexpr int DEFAULT_PARTICLES_PER_THREAD = 500;

    // Whether the neighbour search tests its candidates eight at a time and the rebucket
    // reads its records eight at a time (on by default where the machine has AVX2, x86-64
    // only); off, four candidates and one record at a time. Both give the same bits; the
    // switch is for tests and measurements. Applies to every simulation.
    static void setWideLanes(bool on);
    static bool wideLanes();
    // Whether the search order's sort places its chunks from the movers alone when it can
    // (on by default); off, it always counts every chunk first. Both give the same order;
    // the switch is for tests. Applies to every simulation.
    static void setOneStageSort(bool on);

    // One fixed step.
    void update(float dt);
    // Keeps this step's pairs (clouds excepted) apart by the constraint distance; moves
    // positions only, so the correction becomes velocity in the next step.
    void applyParticleConstraints();
    // A test for the caller's own pass over the particles after a constraint pass:
    // busy(context, position, kind) holds for a particle that pass must look at. It runs
    // on the step's threads as the constraint pass finishes each particle, so it must
    // only read.
    struct ParticleTest {
        bool (*busy)(void const* context, Vostrel::Vector2 position, int kind);
        void const* context;
    };
    // The same, marking the particles whose final position the test finds busy when the
    // step runs on more than one thread; the caller's pass then takes them with
    // takeMarked instead of reading every record.
    void applyParticleConstraints(ParticleTest const& test);
    // True when the last constraint pass marked with a test and its marks still cover
    // every live particle (it ran in this step, no particle was added since the step
    // began: an added particle was never tested, and no pass has used them). The marks
    // are then the caller's to take, once: a second pass before the next constraint
    // pass gets false.
    bool useMarks();
    // The first marked slot id (kind * getParticlesPerFluid() + slot) at or after from,
    // its mark cleared; -1 when there is none.
    int takeMarked(int from);
    // Clears the marks at and after from (a pass that stops taking them).
    void dropMarks(int from);
    int getParticlesPerFluid() const { return mParticlesPerFluid; }
    // Additions and removals of particles so far (wrapping): a pass sees from a change
    // whether the particles changed.
    unsigned particleChanges() const;
    // The once-per-frame work: each particle's position trail, the acid haze following
    // its particles, the cloud puffs' visibility, mist drift and spawning, and the
    // mist set's own step.
    void updatePerFrame(float dt);
    // Shows one puff of each group of overlapping cloud puffs and hides the others,
    // at once or fading (in over 20 s, out over 15 s).
    void updateCloudSuspendedParticles(float dt, bool instant);

    // Water, steam and acid water as rimmed teardrops, then the mist and the acid haze.
    // GL resources are made on the first draw. At graphics level 128 and above the
    // fluids are drawn with refraction (FluidRefraction.h), when its targets can be made.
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
    // A water particle taken in by a cloud: it turns into cloud water and the cloud-absorb
    // hook hears where (with a pointer to that position). False when it stays water (the
    // particle is not live water, or the cloud-water pool is full).
    bool absorbWaterIntoCloud(FluidParticle& water);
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
    // Invoked by absorbWaterIntoCloud with a pointer to the position of the absorbed drop.
    void setCloudAbsorbCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mCloudAbsorbCallback = callback; }
    // Invoked by the refraction drawing with a FluidDrawRecord: the background into its
    // background target, then colour and alpha (only alpha is written) into its fluid target.
    void setDrawBackgroundCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mDrawBackgroundCallback = callback; }
    void setDrawRefractionColorCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) {
        mDrawRefractionColorCallback = callback;
    }
    void setDrawRefractionAlphaCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) {
        mDrawRefractionAlphaCallback = callback;
    }
    void setRefractionFrozen(bool frozen) { mRefractionFreeze = frozen; }
    bool isRefractionFrozen() const { return mRefractionFreeze; }

    // Number of pairs formed by the last step (at most getMaxPairs()).
    int getPairCount() const { return mPairCount; }
    // Cells of the neighbour search grid (columns times rows; 0 before the first step).
    long getSearchCellCount() const { return static_cast<long>(mSearchColumns) * mSearchRows; }
    int getMaxPairs() const { return mMaxPairs; }
    // Pair i of the last step in pass order.
    FluidPair getPair(int i) const;
    // The particle behind a packed index of the last step (as held by the pairs).
    FluidParticle* getPairParticle(int packedIndex) const { return mPackedParticles[static_cast<size_t>(packedIndex)]; }

    // Set while the game is paused (the pause menu): the refraction grid keeps its last
    // shape instead of being rebuilt from the particles.
    bool mRefractionFreeze = false;
    // The refraction drawing's state; null until it first draws.
    FluidRefraction* getRefraction() const { return mRefraction.get(); }

    // Written by the world (accelerometer); gravity acts along it. Starts (0, -1).
    Vostrel::Vector2 mGravityDirection;

    // Records of killed cloud particles; the killed-cloud pass pushes the cloud
    // particles around each one sideways and empties the list.
    std::vector<CloudParticleDeath> mKilledCloudParticles;

private:
    // A pair the search set aside for the passes that must run in the step's documented
    // order (contacts, splashes, clouds joining): packed indices, a's the lower key.
    struct PairNote {
        int a;
        int b;
        // Pairs of the band found before this one: with the band's place, whether the
        // pair cap had ended the search before it.
        int ordinal;
    };
    // The pairs found from one row of the search grid, in its own arrays, and what the
    // later passes take from them. Rows are the unit of the pair passes' work: a pair of
    // row y touches rows y and y + 1 only, so even rows and then odd rows can each be
    // done in any order (or at once) with the same result; the step's pair order is the
    // rows' in pass order (even rows, then odd rows).
    struct SearchRow {
        int index = 0;
        int first = 0; // its particles in the packed arrays
        int last = 0;
        int count = 0; // its pairs
        // Packed indices (a leads: the lower key), q and the unit normal from a to b, and
        // the constraint each keeps (distance, b's share of the mass); a group of lanes
        // of room past the pairs, so a group is stored whole.
        std::vector<int32_t> a, b;
        std::vector<float> q, nx, ny, keep, share;
        std::vector<PairNote> contacts, splashes, joins;
        std::vector<int> candidates;
        // The constraint pass's scratch: which pairs were too close as the row began (as
        // long as the pair arrays).
        std::vector<uint8_t> close;
        // Whether every pair of the row keeps the same distance with the same share (one
        // kind of one radius and mass, the usual row): keep and share are then not
        // stored a pair but held here once.
        bool uniformKeep = true;
        float keepAll = 0.0f;
        float shareAll = 0.0f;
    };
    // What decides a pair's notes, taken once a step.
    struct SearchTables {
        bool densityPairs[TumbelConstants::NUM_FLUID_TYPES][TumbelConstants::NUM_FLUID_TYPES];
        bool behaviorPairs[TumbelConstants::NUM_FLUID_TYPES][TumbelConstants::NUM_FLUID_TYPES];
        float splashSpeedSq[TumbelConstants::NUM_FLUID_TYPES];
        // Pairs of the kind with itself note nothing (no contact, no join).
        bool plainKind[TumbelConstants::NUM_FLUID_TYPES];
        bool joins;
        float collisionDistance;
    };
    struct SearchArrays;
    struct PairGroup;
    // The per-kind values a step reads, taken at its start.
    struct KindConstants {
        Vostrel::Vector2 gravity; // gravity term before mass
        float gravityScale;
        float stiffness;
        float nearStiffness;
        float restDensity;
        float viscosity;
        float damping;
        float sizeLow;
        float sizeHigh;
        float splashSpeedSq;
        bool splashEnabled;
    };

    // With the search order's sort: one hand-over of up to three stages (the stretches, the
    // chunks' counts, the chunks' parts of the order; no counts' stage when the chunks'
    // places are known from the movers) with the serial work between them.
    void _rebucket();
    // Between the stretches and the sort: the largest radius (the search grid made again
    // when it calls for it) and the movers in kind and slot order.
    void _listMovers();
    // The rebucket's work on one stretch of a kind's slots (stretch: kind * stretches per
    // kind + the stretch's place in the kind).
    void _rebucketStretch(int stretch);
    // The fluid grid's cell lists after the rebucket's stretches noted who changed cell.
    void _editCellLists();
    // Makes the search grid again when the largest radius in use outgrew its cells or
    // shrank well below them; true when it did (every particle is then sorted anew).
    bool _resizeSearchGrid(float largestRadiusSq);
    // The search rows of a new search grid, each with room for its share of the pairs.
    void _makeSearchRows();
    // The search order: by search cell, row by row, only movers changing place. The movers
    // by chunk of cells (returns the chunks, 0 when the order stays as it is), each
    // chunk's counts, the chunks' places, each chunk's part of the order, then the new
    // order and start table taken.
    int _sortMovers();
    // What a chunk's sort reads: the old order and its cells' starts, each slot's search
    // cell and moved mark, and the chunk's cells [first, end).
    struct SortChunkView {
        int const* oldStart;
        int const* oldOrder;
        int const* cellOf;
        uint8_t const* moved;
        int first;
        int end;
        // Whether the particle keeps its place among its cell's stayers.
        bool stays(int id) const { return cellOf[id] >= 0 && !moved[id]; }
    };
    SortChunkView _sortChunkView(int chunk) const;
    int _sortCounts(int chunk);
    void _sortPlaces(int chunks);
    void _sortFill(int chunk);
    // Both, for a chunk whose place is known (mSortOnePass).
    void _sortChunk(int chunk);
    void _sortFinish();
    // The step's packing: the per-kind values and the count here, the particles'
    // packed places by _packRange (in the search's first row that touches them).
    void _pack();
    void _packRange(int begin, int end);
    // Each packed particle's place by its slot, for this step: done by the calling thread
    // beside the search (nothing the row passes do reads it).
    void _mapSlots();
    void _makeFluidGrid(Vostrel::AABB const& bounds, Vostrel::AABB const& originBox);
    void _makeStepArrays();
    void _tableKindPairs();
    void _calculate_densities();
    void _prepareSearch();
    // The pairs of the row in its arrays, at most budget of them: false when the budget
    // ended the search.
    bool _searchRow(SearchRow& row, int budget);
    // _searchRow with the candidates tested W at a time; the wide form is built for AVX2.
    template <int W> bool _searchRowIn(SearchRow& row, int budget);
    bool _searchRowWide(SearchRow& row, int budget);
    template <int W, bool Careful>
    bool _searchParticle(SearchRow& row, SearchArrays const& s, int i, int ownEnd, int aboveStart,
                         int aboveEnd, FluidSearchTail const& tail, int budget);
    static void _groupGeometry(SearchArrays const& s, PairGroup& g, int const* n, int lanes, float px, float py,
                               float radiusI, int32_t pkey);
    void _storePlainGroup(SearchRow& row, SearchArrays const& s, PairGroup& g, int i);
    bool _storeGroupLanes(SearchRow& row, SearchArrays const& s, PairGroup& g, int i, int budget);
    void _roomForPairs(SearchRow& row, int more);
    void _clearRow(SearchRow& row);
    // The pair cap over the rows in pass order, the step's pair count and its notes.
    // True when the search was done again (the cap).
    bool _finishSearch();
    // Puts side by side what the pair-force pass reads of the packed particles.
    void _takePairInputs(int begin, int end);
    // True when orphans, killed clouds or the behaviours' callbacks may read or change
    // the records between the pair forces and the integration.
    bool _recordsTouchedMidStep() const;
    // The contacts (and, when clouds join, the splashes and the joins) of the search.
    void _handlePairNotes();
    // The splashes left by _handlePairNotes, beside the pair forces.
    void _handleSplashNotes();
    // What the splash notes' tests read, from the packed arrays before the pair forces.
    void _takeSplashInputs();
    // mNoteScratch: the notes in the order they are handled in.
    void _orderNotes(std::vector<PairNote> const& notes);
    bool _calculate_pair_forces(float dt);
    void _pairForcesRow(SearchRow& row, float perStep);
    void _storePackedResults();
    void _reloadPackedInputs();
    void _update_orphans(float dt);
    void _handleKilledClouds();
    void _handleParticleCollisions();
    // packedDone: the packed particles were integrated with the pair forces.
    void _integrate(float dt, bool packedDone);
    // The packed particles' Verlet step in [begin, end) (the packed arrays only).
    void _integratePacked(int begin, int end, float dt);
    // A rebucket task's stretch of slots in slot order: its packed particles are stepped
    // and their records get their easing, sizing and the step's results. True when a
    // particle that keeps its distance changed its radius.
    bool _integrateRecords(int task, float dt);
    // The same for the packed particles [begin, end), in packed order, once stepped.
    bool _writeRecords(int begin, int end, float dt);
    // One packed particle's record (of the kind); true when its radius changed and it
    // keeps its distance.
    bool _writeRecord(FluidParticle& p, size_t packed, int kind, float dt);
    void _integrateRecord(FluidParticle& p, float dt);
    Vostrel::Vector2 _sizedByDensity(float density, float low, float high, Vostrel::Vector2 size) const;
    void _writeBack();
    void _applyCustomDamping();
    void _refreshConstraintRadii();
    // The constraint pass, marking what test finds busy when there is a test.
    void _applyConstraints(ParticleTest const* test);
    // The busy particles among the packed [begin, end), at their constrained positions.
    void _markBusy(ParticleTest const& test, int begin, int end);
    // The threads for a step of this many particles (1 when the level is small or threads
    // are off).
    int _stepThreads(int particles) const;
    // The pair passes of the search rows. A row's pairs touch the particles of its own row
    // and the next, so the rows of one parity never share a particle, and the pass order
    // is even rows, then odd rows. Around a row's pairs, before(begin, end) for the
    // particles its pairs touch (rows y and y + 1) that no earlier row of the pass has
    // had, and after(begin, end) for those no later row touches (an odd row: rows y and
    // y + 1; row 0 at once).
    // On the workers it is one hand-over: an odd row waits only for the two even rows
    // beside it (the rows it shares particles with), not for every even row, so each
    // particle still sees its rows in the same order, with the same results, and the
    // odd rows start while the last even rows run.
    // Each thread has a share of the rows (a stretch from an even row, about as much work
    // a thread), the same in every pass of a step: the rows' pairs and particles that
    // one pass wrote are in the cache of the thread that reads them in the next. A thread
    // does its share's even rows, then its odd rows, then takes rows still untaken from
    // the others' shares (from their ends), so a late or busy thread holds nobody up.
    // side() is done by the calling thread alongside (first, with no workers): it must
    // touch nothing the passes do. sideAnywhere: by the first thread done with its own
    // share instead, so the calling thread starts its rows at once (with eight threads one
    // of them idles at a share's end anyway; the side must then not need the calling thread).
    // On eight threads the threads wait on one another for about half their time, yet
    // letting them wait less did not pay: the passes are bound by what the cores share. (A
    // row's packing, done twice in a row, took four fifths as long the second time while the
    // other threads ran their rows, and under a third of that when the packings took turns.) So
    // searching an odd row as soon as the even rows beside it had packed, and adding its
    // densities once they were done (the same bits), took 3-4 % longer; weighting the even
    // rows' shares by their packing, and grouping before() as after() is grouped (an odd
    // row with the even row after it, so that one thread reads and writes a particle's
    // record in every pass), took up to 7 % longer; stealing every even row before any odd
    // row changed nothing. Running the search and the pair forces as one hand-over (a row's
    // forces as soon as the rows around it were searched, the same bits), though a thread
    // idles a sixth to a third of the search's time at its end, was no faster either: paired
    // medians 1.00-1.05 at 1000-16000 water (at 4000 one sitting gave 0.91, the next 1.01),
    // whether a thread took its own rows' forces before the others' searches or after. On
    // one thread, a row's forces as soon as the rows around it were searched (its pairs
    // still in the cache; the same bits, the cap kept by doing the forces again when it
    // cuts) took as long as the two sweeps, at 2000 and at 16000 water alike.
    // Nor was leaving a kilobyte of empty packed places between two threads' shares (so no
    // thread writes the arrays within reach of another's prefetches; every bit the same):
    // paired medians 0.99-1.03 at 1000-16000 water, though a row's packing took a fifth less.
    template <class Before, class Pairs, class After> void _rowPasses(Before& before, Pairs& pairs, After& after) {
        auto nothing = [] {};
        _rowPasses(before, pairs, after, nothing);
    }
    template <class Before, class Pairs, class After, class Side>
    void _rowPasses(Before& before, Pairs& pairs, After& after, Side& side, bool sideAnywhere = false) {
        int const rows = mSearchRows;
        SearchRow* data = mSearchRowData.data();
        auto last = [&](int r) { return data[r + 1 < rows ? r + 1 : r].last; };
        auto even = [&](SearchRow& row) {
            before(row.first, last(row.index));
            pairs(row);
            if (row.index == 0) {
                after(row.first, row.last);
            }
        };
        auto odd = [&](SearchRow& row) {
            pairs(row);
            after(row.first, last(row.index));
        };
        if (!mStepWorkers || rows < 2) {
            // One thread sweeps the rows once, each odd row as soon as the even rows beside
            // it are done (the order the workers keep): a row's particles are still in the
            // cache when the next rows touch them, instead of being fetched again by a
            // second sweep for the odd rows.
            side();
            for (int r = 0; r < rows; r += 2) {
                even(data[r]);
                if (r > 0) {
                    odd(data[r - 1]);
                }
            }
            if (rows % 2 == 0) {
                odd(data[rows - 1]);
            }
            return;
        }
        int const threads = mStepWorkers->threads();
        int const* shares = _rowShares(threads);
        uint32_t const pass = _nextRowPass();
        std::atomic<uint32_t>* done = mRowDone.get();
        std::atomic<uint32_t>* taken = mRowTaken.get();
        // A row is done by the thread that takes it first.
        auto take = [&](int r) {
            return taken[r].load(std::memory_order_relaxed) != pass &&
                   taken[r].exchange(pass, std::memory_order_acq_rel) != pass;
        };
        auto runEven = [&](int r) {
            even(data[r]);
            done[r].store(pass, std::memory_order_release);
        };
        // An even row an odd row needs: done here when nobody took it, else waited for (an
        // even row waits for nothing, so the thread that took it is running it).
        auto needEven = [&](int r) {
            if (take(r)) {
                runEven(r);
            } else {
                FluidWorkers::waitFor(done[r], pass);
            }
        };
        auto row = [&](int r) {
            if (!take(r)) {
                return;
            }
            if (r % 2 == 0) {
                runEven(r);
                return;
            }
            needEven(r - 1);
            if (r + 1 < rows) {
                needEven(r + 1);
            }
            odd(data[r]);
        };
        std::atomic<bool> sideTaken{false};
        auto task = [&](int) {
            int const me = FluidWorkers::threadIndex() % threads;
            for (int parity = 0; parity < 2; ++parity) {
                for (int r = shares[me] + parity; r < shares[me + 1]; r += 2) {
                    row(r);
                }
            }
            if (sideAnywhere && !sideTaken.exchange(true, std::memory_order_acq_rel)) {
                side();
            }
            for (int other = 1; other < threads; ++other) {
                int const s = (me + other) % threads;
                for (int parity = 0; parity < 2; ++parity) {
                    int const top = shares[s + 1] - 1;
                    for (int r = (top - shares[s]) % 2 == parity ? top : top - 1; r >= shares[s]; r -= 2) {
                        row(r);
                    }
                }
            }
        };
        if (sideAnywhere) {
            mStepWorkers->run(threads, task);
        } else {
            mStepWorkers->run(threads, task, side);
        }
    }
    // The threads' shares of the search rows: thread t has rows [shares[t], shares[t + 1]),
    // each share starting at an even row and holding about as much work (pairs and
    // particles), made once a step.
    int const* _rowShares(int threads);
    uint32_t _nextRowPass();
    // The counts of a hand-over's second and third stages.
    struct StageCounts {
        int second;
        int third;
    };
    // first(i) for every i in [0, count) at once, then between() once, which returns the
    // counts of the next two stages; then second(i) for every i in [0, second) at once and
    // before() once (when there is a second stage); then third(i) for every i in [0, third)
    // at once. One hand-over: the thread that ends a stage does what comes between.
    template <class First, class Between, class Second, class Before, class Third>
    void _forThreeStages(int count, First& first, Between& between, Second& second, Before& before,
                         Third& third) {
        if (!mStepWorkers || count == 0) {
            for (int i = 0; i < count; ++i) {
                first(i);
            }
            StageCounts const n = between();
            for (int i = 0; i < n.second; ++i) {
                second(i);
            }
            if (n.second > 0) {
                before();
            }
            for (int i = 0; i < n.third; ++i) {
                third(i);
            }
            return;
        }
        int const threads = mStepWorkers->threads();
        _openShares(threads, count, 0);
        std::atomic<int> left{count};
        std::atomic<int> leftSecond{0};
        std::atomic<uint32_t> openSecond{0};
        std::atomic<uint32_t> openThird{0};
        StageCounts n{0, 0};
        auto firstOne = [&](int i) {
            first(i);
            if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                n = between();
                _openShares(threads, n.second, 1);
                _openShares(threads, n.third, 2);
                leftSecond.store(n.second, std::memory_order_relaxed);
                openSecond.store(1, std::memory_order_release);
            }
        };
        auto secondOne = [&](int i) {
            second(i);
            if (leftSecond.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                before();
                openThird.store(1, std::memory_order_release);
            }
        };
        auto task = [&](int) {
            _takeShares(threads, firstOne, 0);
            // Every index of a stage is taken, by threads that do not wait, before the
            // next is waited for.
            FluidWorkers::waitFor(openSecond, 1);
            if (n.second > 0) {
                _takeShares(threads, secondOne, 1);
                FluidWorkers::waitFor(openThird, 1);
            }
            _takeShares(threads, third, 2);
        };
        mStepWorkers->run(threads, task);
    }
    // f(i) for every i in [0, count), at once. Each thread first takes its own share of
    // the indices (the same for the same count and threads: the records of a stretch of
    // slots are read and written by the same thread from pass to pass), then what the
    // others have not taken yet.
    template <class F> void _forTasks(int count, F& f) {
        if (!mStepWorkers || count <= 1) {
            for (int i = 0; i < count; ++i) {
                f(i);
            }
            return;
        }
        int const threads = mStepWorkers->threads();
        _openShares(threads, count, 0);
        auto task = [&](int) { _takeShares(threads, f, 0); };
        mStepWorkers->run(threads, task);
    }
    // The threads' shares of [0, count) for the next hand-over: thread t's share is
    // [count * t / threads, count * (t + 1) / threads), each with its cursor; three sets of
    // them (0, 1 and 2) for a hand-over of up to three stages.
    void _openShares(int threads, int count, int set);
    // In a hand-over: f(i) for the indices left in the calling thread's share of the set,
    // then in the others'.
    template <class F> void _takeShares(int threads, F& f, int set) {
        int const me = FluidWorkers::threadIndex() % threads;
        ShareCursor* const shares =
            mShareCursors.get() + static_cast<size_t>(set) * static_cast<size_t>(threads);
        for (int other = 0; other < threads; ++other) {
            ShareCursor& share = shares[(me + other) % threads];
            for (int i = share.next.fetch_add(1, std::memory_order_relaxed); i < share.end;
                 i = share.next.fetch_add(1, std::memory_order_relaxed)) {
                f(i);
            }
        }
    }
    // The search cells a task of the search order's sort takes.
    static constexpr int kSortCells = 128;
    // The slots a rebucket task (a stretch of one kind's pool) takes. Short enough that a
    // level's pools (400 a kind) or a thousand water give every worker a stretch: with 512,
    // four stretches held eight threads' first stage up (a twentieth of a 1000-particle step).
    static constexpr int kStretch = 128;
    // f(row) for every search row in pass order: even rows, then odd rows.
    template <class F> void _forEachRow(F f) {
        for (int parity = 0; parity < 2; ++parity) {
            for (int r = parity; r < mSearchRows; r += 2) {
                f(mSearchRowData[static_cast<size_t>(r)]);
            }
        }
    }

    // What a splash test reads of a pair, as the step began (the records are written
    // while the tests run beside the pair forces).
    struct SplashInputs {
        int kind; // the leading particle's
        Vostrel::Vector2 velocityA, velocityB;
        Vostrel::Vector2 positionA, previousA, positionB, previousB;
    };
    // Call points of the fluid effects (splash on fast contacts, the effect particle
    // tied to some acid-water and cloud particles).
    void _splashTest(SplashInputs const& pair);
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
    // Writes and uploads the kind's shapes that reach view (every shape when it is invalid).
    void _updateDrawBufferSubData(int kind, float extra, bool outline, bool teardrops, Vostrel::AABB const& view);
    // With mask, the kind's body-mask texture instead of its particle texture.
    void _drawDrawBuffer(int kind, bool mask = false);
    void _initFaceBuffer();
    // The rim passes, then the fill passes, of the kinds in order; shapes wholly outside
    // view are left out.
    void _drawKinds(int const* kinds, int count, bool teardrops, Vostrel::AABB const& view);
    // The camera's rectangle with a margin of 2 % of its size, for leaving out shapes that
    // cannot show; invalid (nothing left out) for a camera of no size.
    static Vostrel::AABB _drawView(Vostrel::Vector2 cameraPosition, Vostrel::Vector2 cameraSize);
    // The refraction path of draw; false (nothing drawn) when its targets cannot be made.
    bool _drawRefracted(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition, Vostrel::Vector2 cameraSize,
                        int const* kinds, int count);
    void _initEffects();
    void _releaseEffects();
    void _drawEffects(Vostrel::SpriteBatch& batch, Vostrel::ParticleSet* first, Vostrel::ParticleSet* second);

    int _cellIndexForPosition(Vostrel::Vector2 const& position) const;
    // kind * particles per fluid + slot.
    int _slotId(FluidParticle const& p) const { return p.mFluidType * mParticlesPerFluid + p.mPoolIndex; }
    // The slot id of a packed particle, from its key (without reading its record).
    int _packedSlotId(int packed) const;
    // The packed index of a particle packed in this step and not removed since, or -1.
    int _packedIndex(FluidParticle const& p) const;
    // Where n stands in p's neighbour order of the fluid grid: its cell's place in p's
    // neighbour list, then its place in that cell's list.
    int _neighborRank(int p, int n) const;
    // The places in their fluid-grid cells' lists that _neighborRank reads for this step's notes.
    void _rankCellLists();
    // Takes p out of its cell list (order kept); false when it is not in one.
    bool _eraseFromCellList(FluidParticle& p);
    void _deliver(CollisionBehavior& behavior);

    SimulationWorld* mWorld;
    // The workers of the step's passes (made when first needed); null while a step
    // runs on the calling thread only.
    int mThreadSetting;
    int mParticlesPerThread;
    std::unique_ptr<FluidWorkers> mWorkers;
    FluidWorkers* mStepWorkers;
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
    // The fluid grid's cell lists: appended on entering, order kept on leaving. Only
    // the lists of cells a particle left or entered change in a step. Each list is
    // linked through slot ids (-1 ends it).
    std::vector<int> mCellHead;
    std::vector<int> mCellTail;
    std::vector<int> mCellCount;
    std::vector<int> mCellNext;
    std::vector<int> mCellPrev;
    // Per slot id: its place in its cell's list, as of this step's _rankCellLists (which
    // ranks a cell once a step: the stamp per cell).
    std::vector<int> mSlotRank;
    std::vector<int> mCellRankStamp;
    FluidParticle* _particleOfSlot(int id) const {
        int const kind = id / mParticlesPerFluid;
        return const_cast<FluidParticle*>(
            &mFluids[static_cast<size_t>(kind)].mParticleSet.mParticles[static_cast<size_t>(id - kind * mParticlesPerFluid)]);
    }
    void _appendToCellList(int id, int cell);
    // Points the list's links that led to a slot (between prev and next) at afterPrev
    // and beforeNext: the slot's neighbours, to take it out; another slot, to put that
    // one in its place.
    void _linkAround(size_t cell, int prev, int next, int afterPrev, int beforeNext);

    // Per slot id (kind * particles per fluid + slot): the fluid-grid cell whose list
    // holds the particle (NO_CELL for none), its search cell, and where it was packed.
    std::vector<int> mSlotCell;
    std::vector<int> mSlotSearchCell;
    std::vector<int> mSlotToPacked;
    std::vector<int> mPackedStamp;
    int mStepStamp;
    // The particles whose search cell changed (or that are new) in this step, in kind and
    // slot order, and their new search cells; per slot id whether it is one of them (the
    // rebucket's stretches write it for every slot they look at).
    std::vector<int> mMovers;
    std::vector<int> mMoverNewCell;
    std::vector<uint8_t> mSlotMoved;
    int mMoverCount;
    // The rebucket's scratch: per slot id the new fluid-grid cell; per stretch of a kind's
    // slots (mStretchesPerKind a kind) the largest squared radius, the count of particles
    // that changed fluid-grid cell and of those that changed search cell, their ids (and
    // the movers' old and new search cells) at the stretch's place in the id arrays; the
    // stretches of this step. The stretches make the search cells new themselves: the
    // walk that lists the movers then reads their lists only, not their slots.
    std::vector<int> mSlotNewCell;
    int mStretchesPerKind = 0;
    std::vector<float> mStretchLargest;
    std::vector<int> mStretchChanges;
    std::vector<int> mStretchMoves;
    std::vector<int> mStretchChangedIds;
    std::vector<int> mStretchMoverIds;
    std::vector<int> mStretchMoverOld;
    std::vector<int> mStretchMoverNew;
    std::vector<int> mRebucketTasks;
    int mRebucketTaskCount = 0;
    bool mOrderStale;

    // The search grid: square cells at least as wide as the largest interaction radius
    // in use, over the level's bounds (positions outside fall into the border cells).
    // Particles are kept in search-cell order, row by row, so a cell's neighbours are a
    // few stretches of the packed arrays.
    float mSearchCellSize;
    float mSearchInvCell;
    int mSearchColumns;
    int mSearchRows;
    Vostrel::Vector2 mSearchOrigin;
    std::vector<int> mSearchCellStart; // columns * rows + 1
    std::vector<int> mSearchOrder;     // slot ids in search order
    std::vector<int> mSearchScratch;
    // The sort's: the next start table, each cell's count (then its cursor), the movers
    // by chunk of cells and where each chunk's start and its movers begin.
    std::vector<int> mSearchCellNext;
    std::vector<int> mCellNewCount;
    std::vector<int> mChunkMovers;
    std::vector<int> mChunkMoverStart;
    std::vector<int> mChunkFirst;
    // The sort's places known before the counts (see _sortMovers): the movers' old search
    // cells (-1 for none) in mover order, and where each chunk's leavers begin.
    bool mSortOnePass = false;
    std::vector<int> mMoverOldCell;
    std::vector<int> mChunkLeaverStart;
    // Per search cell, the particles that left it (cleared as its chunk is sorted).
    std::vector<int> mCellLeavers;
    std::vector<SearchRow> mSearchRowData;
    // The row passes on the workers: the threads' shares of the rows and, per row, the
    // number of the last pass that took it and of the last that finished it.
    std::vector<int> mRowShares;
    int mRowSharesStamp = -1; // the step they were made for
    // The cursors of _forTasks' shares, a cache line each.
    struct alignas(64) ShareCursor {
        std::atomic<int> next{0};
        int end = 0;
    };
    std::unique_ptr<ShareCursor[]> mShareCursors;
    int mShareCursorCount = 0;
    std::unique_ptr<std::atomic<uint32_t>[]> mRowTaken;
    std::unique_ptr<std::atomic<uint32_t>[]> mRowDone;
    uint32_t mRowPass = 0;
    SearchTables mSearchTables;
    // The step's notes gathered from the rows in pass order.
    std::vector<PairNote> mContacts;
    std::vector<PairNote> mSplashes;
    std::vector<PairNote> mJoins;

    // The step's particles in search order (structure of arrays; the search arrays
    // are padded by 8 so a group of eight lanes may read past the end).
    std::vector<float> mPackX;
    std::vector<float> mPackY;
    std::vector<float> mPackRadiusSq;
    std::vector<int32_t> mPackKey; // kind << 24 | slot
    std::vector<float> mPackPrevX;
    std::vector<float> mPackPrevY;
    std::vector<float> mPackVelX;
    std::vector<float> mPackVelY;
    std::vector<Vostrel::Vector2> mPackForce; // x and y side by side: a pair adds to both at once
    struct Densities {
        float density;
        float nearDensity;
    };
    std::vector<Densities> mPackDensities; // side by side: a pair adds to both at once
    std::vector<float> mPackMass;
    std::vector<float> mPackInvMass;
    std::vector<uint8_t> mPackHeld; // marked for deletion: not integrated
    std::vector<float> mPackRadius;
    std::vector<uint8_t> mPackFast; // faster than the lowest splash speed
    std::vector<uint8_t> mPackLive; // packed, not removed since
    std::vector<uint8_t> mPackMoved; // moved by the constraint pass running
    // Per slot id: marked busy by the last tested constraint pass (cleared when taken).
    std::vector<uint8_t> mSlotMarks;
    // The step whose constraint pass made the marks (-1: the marks cover nothing).
    int mMarkStep = -1;
    // Per packed particle, the number of the constraint pass's row that last moved it.
    std::vector<uint32_t> mConstraintStamps;
    uint32_t mConstraintStamp = 0;
    // What the pair-force pass reads of each packed particle, side by side (made in it).
    std::vector<float> mPairInputs;
    // The positions the constraint passes correct (packed order).
    std::vector<Vostrel::Vector2> mConstraintPositions;
    std::vector<FluidParticle*> mPackedParticles;
    int mPackedCount;
    bool mPackedInputsStale; // callbacks or passes may have changed the records
    bool mRadiusChanged;     // a particle that keeps its distance changed its radius this step
    // The pools' additions when the step packed its particles: more by the integration
    // means particles that are not packed.
    unsigned mAdditionsAtPack;
    unsigned _additions() const;

    KindConstants mKinds[TumbelConstants::NUM_FLUID_TYPES];
    bool mDensityPairs[TumbelConstants::NUM_FLUID_TYPES][TumbelConstants::NUM_FLUID_TYPES];
    int mSteamExclusion[TumbelConstants::NUM_FLUID_TYPES]; // the kind a kind never meets, -1 none
    float mFastSpeedSq;
    bool mJoinReported;

    int mPairCount;
    int mConstraintCount;
    int mMaxPairs;
    // A note with its place in the order it is handled in.
    struct OrderedNote {
        uint64_t order;
        int a;
        int b;
        int note; // its place in the list it was ordered from
    };
    std::vector<OrderedNote> mNoteScratch;
    bool mSplashesLeft = false; // this step's splashes are still to be tested
    std::vector<SplashInputs> mSplashInputs; // by splash note
    std::vector<char> mRecorded;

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
    unsigned mFaceBuffer; // the shapes' faces as indices, 0 when a region is too large for them
    bool mGraphicsReady;
    std::unique_ptr<Vostrel::VertexArraysObject> mVertexLayout;
    // Deleted through the deleter it was made with (FluidSimulationRefraction.cpp).
    std::shared_ptr<FluidRefraction> mRefraction;
};

} // namespace Tumbel
