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

World::World(float cellSize, int viewCells)
    : mTouchHitObject(false), mGrid(nullptr), mCellSize(cellSize), mViewCells(viewCells),
      mMaxGridWidth(viewCells), mFluidSim(nullptr),
      mAcidSoundTimer(TumbelConstants::ACID_CORRUPTION_SOUND_DELAY), mAcidSoundAllowed(true),
      mCloudTracker(this), mWindSim(nullptr), mTouchSpoutFluids(), mInfiniteSpoutFluids(),
      mFirstCutFinger(-1), mSingleCutReported(0), mCutCount(0), mCutting(false), mBreezeDistance(1.0f),
      mBreezeSpeed(0.3f), mNumOfRays(9), mUVScale(0.0f), mUVScaleNeg(0.0f), mDigParticles(nullptr),
      mEffectParticles(nullptr), mTopParticles(nullptr), mHazeParticles(nullptr),
      mAcidSmokeParticles(nullptr), mWindEffectParticles(nullptr), mCloudEffectParticles(nullptr),
      mLastFrameTime(0.0f), mSparkleTimer(0.0f), mWaterBGScale(0.0f), mLevelClock(0.0f),
      mWaterExitClock(0.0f), mPendingLoads(0), mTopLeftIsRock(false), mCeilingY(0.0f),
      mSpaceEnvironment(false), mPulseCountdown(0), mRandomSeed(-1), mBonusLevel(false),
      mBonusTriStarTime(60), mCloudParticlesKilled(0), mInitialCloudParticles(0), mAllCloudsKilled(false),
      mPlantMaxWidth(5.85f), mPlantMinWidth(3.8f), mPlantSegmentGrowthTime(0.12f),
      mPlantSegmentDeathTime(0.04f), mPlantSegmentLength(1.5f), mPlantStartSegmentLength(5.0f),
      mGameState(nullptr), mSteamStars(false), mNoCollectibles(false), mFlippedStars(false),
      mMushroomSoupAllowed(true), mRockRTTDirty(true), mAmbientEmitter(nullptr),
      mJustAddedParticleToGenerator(false), mPlayerInteracted(false), mFillDrawn(false), mEditorMode(false),
      mHasDirt(false), mNoReabsorbTimeout(2.0f), mRainHoldTimer(0.0f), mLastRainParticle(nullptr),
      mRainThrowOutTimer(0.0f), mRainThrowOut(false), mRepeatRainClearTimer(0.0f), mTapToRainTimer(0.0f),
      mTapToRainPending(false), mRainHappened(true), mTouchesAllowed(true), mFingerOnCloud(false),
      mDraggedOffCloud(false), mLastRainColumn(0), mGustTimer(GUST_DELAY), mGustAllowed(true),
      mTimeline(kTimelineTracks), mSoundTimeline(kTimelineTracks), mLoopSoundRequested(false) {
    mInstance = this;
    mMaxGridWidth *= 4;
    // The per-fluid flag arrays are fixed members, all clear from the initialiser.
    installGameStateHooks();
    installObjectGameStateHooks();
    mGameState = new GameState(this);
    _calcUVScaleFactor();
    _requestLevelSounds();
}

World::~World() {
    mInstance = nullptr;
    mObjectIdentity = 0;
    _deleteObjects();

    _deleteGrids();
    delete mFluidSim;
    mFluidSim = nullptr;
    _deleteWindSimulation();
    delete mGameState;
    mGameState = nullptr;

    mTerrain._deleteTerrainGrids();
    mTerrain._deleteBlockGrids();

    delete mAmbientEmitter;
    mAmbientEmitter = nullptr;
    for (Vostrel::ParticleSet** set : {&mDigParticles, &mEffectParticles, &mTopParticles, &mHazeParticles,
                                       &mAcidSmokeParticles, &mWindEffectParticles, &mCloudEffectParticles}) {
        delete *set;
        *set = nullptr;
    }

    for (Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const* sound :
         {&mPlantGrowSound, &mPlantShrinkSound, &mObjectMoveSound}) {
        if (*sound) {
            (*sound)->stop();
        }
    }
    mForwardSoundStates.clear();
    mBackwardSoundStates.clear();
    mGrowSoundStates.clear();
    mShrinkSoundStates.clear();
    mObjectIdentity = 0;
}

void World::_deleteGrids() {
    delete mGrid;
    mGrid = nullptr;
    mTerrain._deleteGrids();
}

void World::_calcUVScaleFactor() {
    mUVScale = 3.0f / (static_cast<float>(mViewCells + 1) * mCellSize);
    mUVScaleNeg = -mUVScale;
}

void World::_createGrids(int columns, int rows) {
    _deleteGrids();

    // The grids refuse counts below 1 themselves; the bounds follow what they took.
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    Vector2 const half(static_cast<float>(columns) * mCellSize * 0.5f,
                       static_cast<float>(rows) * mCellSize * 0.5f);
    mWorldBounds = Vostrel::AABB(Vector2::Zero - half, half);
    Vector2 const grown(TumbelConstants::GAME_BOUNDS_ADDED_SIZE * 0.5f,
                        TumbelConstants::GAME_BOUNDS_ADDED_SIZE * 0.5f);
    mFluidBounds = Vostrel::AABB(mWorldBounds.mMin - grown, mWorldBounds.mMax + grown);

    Vector2 const topLeft(mWorldBounds.mMin.x, mWorldBounds.mMax.y);
    Vector2 const size = mWorldBounds.getSize();
    mGrid = new Grid(topLeft, size.x, -size.y, columns, rows);
    mTerrain._createGrids(columns, rows);
}

void World::installGameStateHooks() {
    GameStateHooks& hooks = GameState::hooks();
    hooks.bonusLevel = [](World* world) { return world && world->mBonusLevel; };
    hooks.fluidSimulation = [](World* world) { return world ? world->mFluidSim : nullptr; };
    hooks.fluidParticleCount = [](FluidSimulation* simulation, int kind) {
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
    if (cell.x < 0 || cell.x >= grid->width || cell.y < 0 || cell.y >= grid->height) {
        return TumbelConstants::MATERIAL_EMPTY;
    }
    return grid->cells[cell.y * grid->width + cell.x].material;
}

bool World::isParticleNeighboring(IndexGrid<MaterialInfo> const* grid, FluidParticle const& a,
                                  FluidParticle const& b, float radiusSq) const {
    if (!b.mAlive) {
        return false;
    }
    Vector2 const d = b.mPosition - a.mPosition;
    float const distanceSq = d.dotProduct(d);
    if (!(distanceSq < radiusSq)) {
        return false;
    }
    float const twoCells = 2.0f * mCellSize;
    if (distanceSq <= twoCells * twoCells) {
        return true;
    }
    Vector2 const midpoint = (a.mPosition + b.mPosition) * 0.5f;
    return getMaterialForPosition(grid, midpoint) == TumbelConstants::MATERIAL_EMPTY;
}

void World::forgetParticle(FluidParticle* particle) {
    mNoReabsorb.erase(particle);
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
    return mElapsedLevelTimeSource ? mElapsedLevelTimeSource(seconds) : false;
}

} // namespace Tumbel
