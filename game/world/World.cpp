/*
 * Builds and tears down a level's world, lays out its grids around the origin and answers the
 * questions the simulations and the goal state ask. The constructor leaves the world without
 * grids; _createGrids derives the bounds, the lookup grid and the terrain grids from one pair of
 * counts, so their cells line up. Position queries find a cell through mGrid and then read the
 * material from the grid they were given. Goal-state queries arrive through static hooks that get
 * the world as an argument. The digging, meshing and ray calls at the end pass straight to
 * mTerrain.
 */
#include "game/world/World.h"

#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"

#include <algorithm>

namespace Tumbel {

using TumbelConstants::MaterialType;
using Vostrel::Vector2;

World* World::mInstance = nullptr;
int World::mObjectIdentity = 0;
const Vector2 WorldTypes::AMBIENT_SPARKS_DELAY(1.0f, 4.0f);

// The terrain fields base receives the world before any World member is initialised, so its
// constructor must not read them.
World::World(float cellSize, int viewCells)
    : WorldTerrainFields(*this), mTouchHitObject(false), mGrid(nullptr), mCellSize(cellSize),
      mViewCells(viewCells), mMaxGridWidth(viewCells), mFluidSim(nullptr), mCloudTracker(this),
      mWindSim(nullptr), mTouchSpoutFluids(), mInfiniteSpoutFluids(), mBreezeDistance(1.0f),
      mBreezeSpeed(0.3f), mNumOfRays(9), mUVScale(0.0f), mUVScaleNeg(0.0f), mLastFrameTime(0.0f),
      mLevelClock(0.0f), mPendingLoads(0), mTopLeftIsRock(false), mCeilingY(0.0f), mSpaceEnvironment(false),
      mRandomSeed(-1), mBonusLevel(false), mGameState(nullptr), mJustAddedParticleToGenerator(false),
      mPlayerInteracted(false), mEditorMode(false), mHasDirt(false), mTouchesAllowed(true),
      mTimeline(kTimelineTracks), mSoundTimeline(kTimelineTracks) {
    mInstance = this;
    // Four view widths: a view of 20 cells gives 80.
    mMaxGridWidth *= 4;
    // The per-fluid flag arrays are fixed members, all clear from the initialiser.
    installGameStateHooks();
    installObjectGameStateHooks();
    // Created after both hook installers have run, so the hooks are in place from its first use.
    mGameState = new GameState(this);
    _calcUVScaleFactor();
    _requestLevelSounds();
}

World::~World() {
    mInstance = nullptr;
    mObjectIdentity = 0;
    // Objects go first, while the grids, the fluid simulation and the game state still exist.
    _deleteObjects();

    _deleteGrids();
    delete mFluidSim;
    mFluidSim = nullptr;
    _deleteWindSimulation();
    delete mGameState;
    mGameState = nullptr;

    mTerrain._deleteTerrainGrids();
    mTerrain._deleteBlockGrids();

    delete mEffects.mAmbientEmitter;
    mEffects.mAmbientEmitter = nullptr;
    // The list holds the addresses of the members, so the loop can null the members themselves and
    // not copies.
    for (Vostrel::ParticleSet** set :
         {&mEffects.mDigParticles, &mEffects.mEffectParticles, &mEffects.mTopParticles,
          &mEffects.mHazeParticles, &mEffects.mAcidSmokeParticles, &mEffects.mWindEffectParticles,
          &mEffects.mCloudEffectParticles}) {
        delete *set;
        *set = nullptr;
    }

    // These pointers are shared, so another holder could keep an instance alive; stopping it here
    // silences it either way. A null entry is skipped.
    for (Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const* sound :
         {&mSounds.mPlantGrowSound, &mSounds.mPlantShrinkSound, &mSounds.mObjectMoveSound}) {
        if (*sound) {
            (*sound)->stop();
        }
    }
    mSounds.mForwardSoundStates.clear();
    mSounds.mBackwardSoundStates.clear();
    mSounds.mGrowSoundStates.clear();
    mSounds.mShrinkSoundStates.clear();
    mObjectIdentity = 0;
}

// Nulling mGrid makes a repeated call harmless and lets position queries answer "empty" between
// two sets of grids.
void World::_deleteGrids() {
    delete mGrid;
    mGrid = nullptr;
    mTerrain._deleteGrids();
}

void World::_calcUVScaleFactor() {
    // With 29 view cells of size 0.5 this is 3 / (30 * 0.5) = 0.2 texture units per world unit. It
    // depends on mViewCells and mCellSize, so a change to either needs a new call.
    mUVScale = 3.0f / (static_cast<float>(mViewCells + 1) * mCellSize);
    mUVScaleNeg = -mUVScale;
}

void World::_createGrids(int columns, int rows) {
    _deleteGrids();

    // The grids refuse counts below 1 themselves; the bounds follow what they took.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    // Four columns by two rows of 0.5 cells give half = (1, 0.5), so the level spans -1 to 1
    // across and -0.5 to 0.5 up.
    Vector2 const half(static_cast<float>(columns) * mCellSize * 0.5f,
                       static_cast<float>(rows) * mCellSize * 0.5f);
    mWorldBounds = Vostrel::AABB(Vector2::Zero - half, half);
    // Half the added size goes on each side, so the fluid bounds are wider and taller than the
    // level by the whole constant.
    Vector2 const grown(TumbelConstants::GAME_BOUNDS_ADDED_SIZE * 0.5f,
                        TumbelConstants::GAME_BOUNDS_ADDED_SIZE * 0.5f);
    mFluidBounds = Vostrel::AABB(mWorldBounds.mMin - grown, mWorldBounds.mMax + grown);

    Vector2 const topLeft(mWorldBounds.mMin.x, mWorldBounds.mMax.y);
    Vector2 const size = mWorldBounds.getSize();
    // The origin is the corner with the largest y, so the height is negated to make rows run
    // downward.
    mGrid = new Grid(topLeft, size.x, -size.y, columns, rows);
    mTerrain._createGrids(columns, rows);
}

void World::installGameStateHooks() {
    GameStateHooks& hooks = GameState::hooks();
    hooks.bonusLevel = [](World* world) { return world && world->mBonusLevel; };
    hooks.fluidSimulation = [](World* world) { return world ? world->mFluidSim : nullptr; };
    hooks.fluidParticleCount = [](FluidSimulation* simulation, int kind) {
        // A null simulation or a kind outside 0 to NUM_FLUID_TYPES - 1 counts as no particles, so
        // the fluidSimulation hook's null result can be passed straight in.
        if (!simulation || kind < 0 || kind >= TumbelConstants::NUM_FLUID_TYPES) {
            return 0;
        }
        return simulation->getParticlesForFluid(kind)->getNumLiveParticles();
    };
    hooks.canProduce = [](World* world, int kind) { return world && world->canProduce(kind); };
    hooks.bonusWon = [](World* world) { return world && world->bonusWon(); };
    hooks.bonusFail = [](World* world) { return world && world->bonusFail(); };
}

int World::getMaterialForPosition(IndexGrid<MaterialInfo> const* grid, Vector2 const& position) const {
    if (!grid || !mGrid) {
        return TumbelConstants::MATERIAL_EMPTY;
    }
    GridCell const cell = mGrid->getCellForPos(position);
    // The cell comes from mGrid but indexes the caller's grid, which may have other dimensions;
    // this check keeps the read inside it.
    if (cell.x < 0 || cell.x >= grid->width || cell.y < 0 || cell.y >= grid->height) {
        return TumbelConstants::MATERIAL_EMPTY;
    }
    // Cells are stored row by row: in a grid 10 wide, cell (3, 2) is entry 23.
    return grid->cells[cell.y * grid->width + cell.x].material;
}

bool World::isParticleNeighboring(IndexGrid<MaterialInfo> const* grid, FluidParticle const& a,
                                  FluidParticle const& b, float radiusSq) const {
    if (!b.mAlive) {
        return false;
    }
    Vector2 const d = b.mPosition - a.mPosition;
    float const distanceSq = d.dotProduct(d);
    // Written as a negated less-than so that a NaN distance is rejected too; a distance equal to
    // the radius also fails.
    if (!(distanceSq < radiusSq)) {
        return false;
    }
    float const twoCells = 2.0f * mCellSize;
    // With cells of size 1, particles 2 apart (4 <= 4) are neighbours whatever lies between them,
    // while 2.5 apart (6.25) goes on to the midpoint test.
    if (distanceSq <= twoCells * twoCells) {
        return true;
    }
    Vector2 const midpoint = (a.mPosition + b.mPosition) * 0.5f;
    // Only this one point is sampled, not the whole segment. Without grids it reads as empty, so
    // distance alone decides.
    return getMaterialForPosition(grid, midpoint) == TumbelConstants::MATERIAL_EMPTY;
}

// Kill-list entries are nulled, not erased, so the list keeps its length and order; code walking
// it must skip nulls.
void World::forgetParticle(FluidParticle* particle) {
    mRain.mNoReabsorb.erase(particle);
    // A cloud waiting to be annihilated may lose a particle first; its slot may be reused.
    std::replace(mAcidKillList.begin(), mAcidKillList.end(), particle, static_cast<FluidParticle*>(nullptr));
}

MaterialType World::getMaterialForPosition(Vector2 const& position) const {
    return static_cast<MaterialType>(getMaterialForPosition(mMaterialGrid, position));
}

bool World::isParticleNeighboring(FluidParticle const& a, FluidParticle const& b, float radiusSq) const {
    return isParticleNeighboring(mMaterialGrid, a, b, radiusSq);
}

bool World::getElapsedLevelTime(float& seconds) const {
    // Without a source the result is false and seconds keeps the caller's value.
    return mElapsedLevelTimeSource ? mElapsedLevelTimeSource(seconds) : false;
}

void World::setElapsedLevelTimeSource(ElapsedLevelTimeSource source) {
    mElapsedLevelTimeSource = std::move(source);
}

// ---- the terrain's operations under the names the objects, tools and tests call ----

std::vector<TumbelConstants::MaterialType>
World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vector2 const& from, Vector2 const& to) {
    return mTerrain._clearMaterialInCapsule(grid, from, to);
}

std::vector<TumbelConstants::MaterialType>
World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vector2 const& from, Vector2 const& to,
                               float radius, std::vector<int> diggable, bool unused, bool effects) {
    return mTerrain._clearMaterialInCapsule(grid, from, to, radius, std::move(diggable), unused, effects);
}

void World::createPolygonsForGrid(IndexGrid<MaterialInfo>* grid,
                                  std::vector<TumbelConstants::MaterialType> const& materials) {
    mTerrain.createPolygonsForGrid(grid, materials);
}

bool World::raycast(IndexGrid<MaterialInfo>* grid, Vector2 const& from, Vector2 const& to, float minDistance,
                    Vostrel::SharedPtr<Vostrel::Callback> objectFilter,
                    std::vector<TumbelConstants::MaterialType>& passMaterials, RaycastResults& results,
                    bool unused) {
    // passMaterials and results travel by reference, so whatever the terrain writes there reaches
    // the caller.
    return mTerrain.raycast(grid, from, to, minDistance, std::move(objectFilter), passMaterials, results,
                            unused);
}

} // namespace Tumbel
