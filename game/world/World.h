// The playable level: the material grid of the level image and the grids derived from
// it, the fluid simulation, the level objects, the effect particles and the level's
// goal state. The gameplay screen and the level editor make one world per level,
// load a level into it, step it, draw it and destroy it. Only one world lives at a
// time; World::mInstance points to it.
//
// The world is the simulations' SimulationWorld: they ask it about its material grid,
// tell it when a particle goes and ask the gameplay screen's clock through it.
//
// Members are public: the loading chain, the frame, the touch handling, the drawing
// and the gameplay screen all read and write them by name.
#pragma once

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/CloudTracker.h"
#include "game/simulation/FluidRefraction.h"
#include "game/simulation/Grid.h"
#include "game/simulation/IndexGrid.h"
#include "game/simulation/SimulationWorld.h"
#include "game/world/LevelFile.h"
#include "game/world/LevelObjectOps.h"
#include "game/world/Terrain.h"
#include "game/world/TerrainPredicates.h"
#include "game/world/WorldRecords.h"
#include "game/world/WorldTerrainFields.h"
#include "game/world/WorldTouchState.h"
#include "game/world/WorldTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vostrel {
class ParticleEmitter;
class ParticleSet;
class SpriteBatch;
} // namespace Vostrel

namespace Tumbel {

class Cloud;
class FluidParticle;
class FluidParticleSet;
class FluidSimulation;
class GameState;
class InteractiveObject;
class Portal;
class Spout;
class StarSeed;
class Switch;
class WindSimulation;

class World : public SimulationWorld,
              public WorldTypes,
              public LevelObjectTypes,
              public WorldTouchTypes,
              public WorldTerrainFields {
public:
    // The live world, or null.
    static World* mInstance;
    // Identities handed to plain level objects and plants.
    static int mObjectIdentity;

    // An empty world: no grids, no simulations, no objects. cellSize is the world size
    // of one material cell, viewCells the width of the view in cells.
    World(float cellSize, int viewCells);
    ~World() override;

    World(World const&) = delete;
    World& operator=(World const&) = delete;

    // The grids of a map of columns x rows cells, centred at the origin: the level and
    // fluid bounds, mGrid, the material, cloud, collision-status and visited grids,
    // and the meshing-block grid with its redraw flags. Grids of an earlier call are
    // replaced.
    void _createGrids(int columns, int rows);

    // Installs the goal-state hooks the world answers itself: whether it is a bonus
    // level, its fluid simulation and the live particle count of a kind.
    static void installGameStateHooks();

    // The gameplay screen's clock; an empty source (the start, and the level editor)
    // means there is no gameplay screen.
    void setElapsedLevelTimeSource(ElapsedLevelTimeSource source);

    // The material of the grid's cell under the position (the cell found with mGrid,
    // clamped into it); 0 without grids.
    int getMaterialForPosition(IndexGrid<MaterialInfo> const* grid, Vostrel::Vector2 const& position) const;
    // b alive and nearer than sqrt(radiusSq), and either within two cells of a or with
    // an empty grid cell at the midpoint.
    bool isParticleNeighboring(IndexGrid<MaterialInfo> const* grid, FluidParticle const& a,
                               FluidParticle const& b, float radiusSq) const;

    // ---- Level objects: queries the objects make and the object half of raycast
    // (game/world/WorldObjectQueries.cpp).
    // The game state's lost and won states; false without a game state.
    bool isGameOver() const;
    bool isGameWon() const;
    // A generator took a particle this frame (the generator sound follows it).
    void setJustAddedParticleToGenerator(bool added) { mJustAddedParticleToGenerator = added; }
    bool getJustAddedParticleToGenerator() const { return mJustAddedParticleToGenerator; }
    // The objects' part of a ray query from `from` to `to`: every object whose box meets
    // the ray's box and that the filter keeps is intersected (vacuum shapes skipped); a
    // hit nearer than best replaces object, point and perpendicular and lowers best.
    // True when some object was hit.
    bool _raycastObjects(Vostrel::Vector2 const& from, Vostrel::Vector2 const& to,
                         Vostrel::SharedPtr<Vostrel::Callback> const& objectFilter, InteractiveObject*& object,
                         Vostrel::Vector2& point, Vostrel::Vector2& perpendicular, float& best) const;
    // Installs the portal and generator entries of GameState::hooks().
    static void installObjectGameStateHooks();
    // Deletes every level object (the world's destructor).
    void _deleteObjects();
    // Marks the particle (no longer integrated) and queues it; queued particles leave the
    // fluid simulation at the start of postUpdate and after the object collision pass.
    void addParticleToDeleteList(FluidParticle* particle);
    // Removes the queued particles, last queued first; one queued twice goes once.
    void deleteAllParticlesInDeleteList();
    // Explosions are not part of this game: position, radius, power and two flags are
    // taken and nothing happens.
    void goExplosion(Vostrel::Vector2 const& position, float radius, float power, bool flagA, bool flagB);
    // SimulationWorld, on the material grid.
    void forgetParticle(FluidParticle* particle) override;
    Grid const* getGrid() const override { return mGrid; }
    TumbelConstants::MaterialType getMaterialForPosition(Vostrel::Vector2 const& position) const override;
    bool isParticleNeighboring(FluidParticle const& a, FluidParticle const& b, float radiusSq) const override;
    bool getElapsedLevelTime(float& seconds) const override;

    // ---- Wind (game/world/WorldWind.cpp).
    // Inside solid material a wind particle turns back (both collision flags set); else a
    // solid cell ahead turns it along that material edge (WindSimulation::applyWindCorrection).
    void resolveWindParticleVsGrid(WindParticle& particle, bool shortSight, bool unused) override;
    // The level's wind over the fluid bounds, replacing any earlier one, with the wind keys
    // of the level properties read so far.
    void _createWindSimulation();
    void _deleteWindSimulation();
    // "WindTurnRestraintMin/Max" and "WindSightMin/Max" of the level properties, written into
    // the wind simulation.
    void _applyWindLevelProperties();
    // Every splitter spout lifts the wind in a block of cells above it.
    void _createCloudRepulsionFields();
    // The wind particles' per-frame pass (trail, wobble, curl).
    void _updateWindParticles(float dt);

    // Geometry and grids.
    bool mTouchHitObject;
    Grid* mGrid;
    float mCellSize;
    int mViewCells;
    int mMaxGridWidth;
    std::map<GridCell, int> mFrozenWater;
    std::map<GridCell, int> mDirtPoolCells;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    Vostrel::SharedPtr<Vostrel::Curve> mRockingCurve;
    FluidSimulation* mFluidSim;
    Vostrel::AABB mWorldBounds;
    Vostrel::AABB mFluidBounds;
    CloudTracker mCloudTracker;
    WindSimulation* mWindSim;

    // Level objects.
    std::vector<InteractiveObject*> mObjects;
    std::vector<Spout*> mSpouts;
    std::vector<Switch*> mSwitches;
    // Per FluidType: offered by working touch spouts, and by spouts with an endless supply.
    std::array<bool, TumbelConstants::NUM_FLUID_TYPES> mTouchSpoutFluids;
    std::array<bool, TumbelConstants::NUM_FLUID_TYPES> mInfiniteSpoutFluids;
    float mBreezeDistance;
    float mBreezeSpeed;
    int mNumOfRays;
    float mUVScale;
    float mUVScaleNeg;

    // Effects, sounds and level settings.
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mEffectTextures;
    float mLastFrameTime;
    std::vector<int> mDiggableMaterials;
    Vostrel::SharedPtr<Vostrel::Texture> mBGTexture;
    float mLevelClock;
    int mPendingLoads;
    std::vector<StarSeed*> mStarSeedsByState;
    std::vector<Portal*> mPortals;
    std::vector<Switch*> mSwitchesAnimating;
    bool mTopLeftIsRock;
    float mCeilingY;
    bool mSpaceEnvironment;
    Vostrel::SharedPtr<Vostrel::Callback> mCollectibleCallback;
    Vostrel::PropertyList mLevelProperties;
    int mRandomSeed;
    bool mBonusLevel;
    std::vector<RegionInfo> mRegions;
    GameState* mGameState;
    std::vector<StarSeed*> mStars;
    std::string mGoalPreset;
    std::string mLevelRequirements;
    std::vector<std::string> mAllowedFluids;
    std::vector<FluidParticle*> mDeleteList;
    bool mJustAddedParticleToGenerator;
    bool mPlayerInteracted;
    bool mEditorMode;
    bool mHasDirt;
    // Set once the world has reported "ACH_EFFICIENT_CUT" (the gameplay screen reads it).
    bool mEfficientCutReported = false;
    bool mTouchesAllowed;
    // The records of the world's state (WorldRecords.h, WorldTouchState.h).
    WorldSounds mSounds;
    PlantSettings mPlantSettings;
    WorldRainState mRain;
    WorldTouchState mTouch;
    WorldEffectSets mEffects;
    WorldDrawState mDraw;
    WorldGoalState mGoal;
    WorldLoadingState mLoading;
    // Fields the terrain reads by name.
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mDigSound; // group 1
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mMaterialTextures;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mAlgaeTextures;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mCoalTextures;
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> mRockRTT;
    bool mRockRTTDirty = true;
    Vostrel::ActionTimeline mTimeline;
    Vostrel::ActionTimeline mSoundTimeline;
    std::vector<FluidParticle*> mAcidKillList;

    // ---- world frame and touch handling (WorldFrame.cpp, WorldTouch.cpp) ----

    // The frame: preUpdate once, update zero or more times with PhysicsUpdateRate, then
    // postUpdate once (WorldStepper keeps that contract).
    void preUpdate(float dt);
    void update(float step);
    void postUpdate(float dt);

    // Touches in world units; queued while touches are allowed, acted on in the next
    // preUpdate.
    void handleTouchDown(int finger, Vostrel::Vector2 const& position);
    void handleTouchMoved(int finger, Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous);
    void handleTouchUp(int finger, Vostrel::Vector2 const& position);

    // Whether the call rained or is waiting to rain.
    bool _rainAtTouchX(TouchEvent event, float dt, bool hold, int column);
    void _generateBreeze(Vostrel::Vector2 point);
    void _applyWindForcesToCloud(Cloud& cloud);
    void _applyWindForcesToCloudWater();

    // The steps of a touch, in the order preUpdate runs them.
    void _processTouchDown(TouchEvent& event, float dt);
    void _processTouchMoved(TouchEvent& event, float dt);
    void _processTouchUp(TouchEvent& event);
    // The dig's effect particles: a clod of dirt at a cleared cell, a rock chip thrown away
    // from the finger.
    void _spawnDigParticle(Vostrel::Vector2 const& centre);
    void _spawnRockChip(Vostrel::Vector2 const& centre, Vostrel::Vector2 const& from);
    void _applyRainSoundFade();
    // The objects flagged for removal after the object update, last first.
    void _removeFlaggedObjects(std::vector<InteractiveObject*> const& removed);
    // The clouds' pass of update (its other passes live in WorldFrame.cpp).
    void _updateClouds();

    // ---- Level loading and world queries (game/world/WorldLoading*.cpp, WorldQueries.cpp) ----

    static LevelObjectOps& levelObjectOps();
    static ObjectCreator objectCreator(int kind);

    // The loading chain, in the order it runs. done is invoked once with a null argument.
    void loadLevel(std::string const& imagePath, std::string const& levelPath, Vostrel::SharedPtr<Vostrel::Callback> done);
    void loadLevel(std::string const& imagePath, Vostrel::SharedPtr<Vostrel::Callback> done);
    void setLevelRequirements(std::string const& requirements);
    void createGridFromFile(std::string const& imagePath);
    void createGridFromFileDataCallback(void* parameters); // Vostrel::TextureDataCallbackParameters
    void _setupFluidCollisions();
    void loadLevelMetaFile();
    void loadLevelMetaFileCallback(void* parameters); // FileManager::ReadFileCallbackParameters
    void interactiveObjectLoaded(void* parameters);   // ObjectLoadResult
    void trackObjectLoaded(void* parameters);         // ObjectLoadResult
    void _setupObjectParents();
    void loadLevelPart2();
    void _levelDoneLoadingCheck();
    void loadLevelDone();
    void _gotLightingTexture(void* parameters);
    void platinumSeedLoaded(void* parameters);

    // The steps of the chain, exposed for tests and the fuzz targets.
    // Fills the grids from a map and seeds its fluids (needs mFluidSim for the fluids).
    void _readLevelMap(LevelFile::ImageMap const& map);
    void _applyLevelProperties(Vostrel::PropertyList const& properties);
    void _applyEnvironmentType(std::string const& environment);
    void _addRegion(LevelFile::RegionElement const& region);
    void _createLevelObject(LevelFile::ObjectElement const& element, LevelConnections& connections,
                            int& createdCount);
    void _wireLevelObjects(LevelConnections const& connections);
    void _failLevelLoad(std::string const& reason);
    void _answerLevelLoaded();
    // The 80 effect textures in index order, then the two coal sparks and the coal glow.
    static std::vector<std::string> effectTextureNames(bool sludgeSpray);
    static void _gatherConnections(LevelFile::ObjectElement const& element, std::string const& name,
                                   LevelConnections& connections);
    void _applyRegions();
    // Takes a failed or unwanted object out of every list, the name table and the goal lists.
    void _forgetObject(InteractiveObject* object);
    // The world position of a GridLocation cell ((0, 0) without grids).
    Vostrel::Vector2 _cellCentre(int x, int y) const;

    // The terrain's operations under the names the objects, tools and tests call.
    std::vector<TumbelConstants::MaterialType> _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid,
                                                                       Vostrel::Vector2 const& from,
                                                                       Vostrel::Vector2 const& to);
    std::vector<TumbelConstants::MaterialType>
    _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, Vostrel::Vector2 const& from,
                            Vostrel::Vector2 const& to, float radius, std::vector<int> diggable, bool unused,
                            bool effects);
    void _addAlgaeDot(GridCell const& cell) { mTerrain._addAlgaeDot(cell); }
    void _addCoalDot(GridCell const& cell) { mTerrain._addCoalDot(cell); }
    void _clearCell(IndexGrid<MaterialInfo>* grid, GridCell const& cell) { mTerrain._clearCell(grid, cell); }
    void _flagCellForRedraw(GridCell const& cell) { mTerrain._flagCellForRedraw(cell); }
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid) { mTerrain.createPolygonsForGrid(grid); }
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid,
                               std::vector<TumbelConstants::MaterialType> const& materials);
    void rebuildPolygonsForGrid() { mTerrain.rebuildPolygonsForGrid(); }
    void _initializeMaterialVBOs() { mTerrain._initializeMaterialVBOs(); }
    void updateCloudGrid() { mTerrain.updateCloudGrid(); }
    bool raycast(IndexGrid<MaterialInfo>* grid, Vostrel::Vector2 const& from, Vostrel::Vector2 const& to,
                 float minDistance, Vostrel::SharedPtr<Vostrel::Callback> objectFilter,
                 std::vector<TumbelConstants::MaterialType>& passMaterials, RaycastResults& results,
                 bool unused);

    // Effects the loader calls first.
    void _setupRenderTextureBuffer();
    void redistributeCloudPoolSizes(bool force);

    // The gameplay screen's textures of a new world, handed over before loadLevel (the
    // editor, tests and benchmarks call it too): appends the dirt, rock and ice fill
    // textures and sets the beach backgrounds. A level's "EnvironmentType" then replaces
    // the rock and the background with those of its environment.
    void setupLevelTextures();

    // Whether the last loadLevel found no usable level image (the world then has no grid:
    // its frame, touch and draw calls do nothing).
    bool levelLoadFailed() const { return mLevelLoadFailed; }

    // World queries.
    bool bonusWon();
    bool bonusFail();
    static int getBonusNumStarSuccesses(int timeUsed, int timeRequired);
    int getBonusTriStarTimeReq();
    void checkOneTimeAchievements();
    bool hasTouchSpoutFluidType(int kind);
    bool hasSpoutFluidType(int kind);
    bool canProduce(int kind);
    void updateTouchSpoutCache();
    void updateInifinteSpoutCache();
    int coolingElementCount();
    int heatingElementCount();
    Vostrel::Vector2 getPortalPosition();
    float getPortalScreenRadius();
    std::string getCollectibleID();
    void setCollectibleCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mCollectibleCallback = callback; }
    void _collectibleIsRevealedCheck(InteractiveObject* collectible);
    Vostrel::Vector2 getCloudPos();
    bool hasFluidInTutorialCloud();
    std::string getWorldlocationTag() const;
    std::map<GridCell, int> const& getFrozenWater() const { return mFrozenWater; }
    Vostrel::Vector2 getMaterialCellSize() const;
    void setBGTexture(Vostrel::SharedPtr<Vostrel::Texture> background, Vostrel::SharedPtr<Vostrel::Texture> bright);
    void setAccelerometer(Vostrel::Vector2 const& tilt);
    void allowTouches();

    // The level's sounds, requested at construction; each arrives through its handler.
    void _requestLevelSounds();
    void _gotOtherSE(void* parameters);   // SoundManager::SoundEffectInstanceLoadedParameters
    void _gotSpoutSE(void* parameters);
    void _gotPlantSound(void* parameters);
    void _gotIOSE(void* parameters);

    // The held sounds as play goes on (WorldLevelSounds.cpp). The four object checks run at
    // the end of postUpdate, the spout rule in every update step.
    void stopSounds();
    // A one-shot effect of the group at volume 1 and pitch 1; nothing without a sound manager.
    static void playOneShot(int group);
    void _checkGrowSoundEffect();
    void _checkShrinkSoundEffect();
    void _checkBackwardSoundEffect();
    void _checkForwardSoundEffect();
    void _updateSpoutSounds(float step);

    bool mLevelLoadFailed = false;
    // ---- object stamping (game/world/WorldObjectStamping.cpp) ----
    // Writes `material` into the cells of the grid whose centres the object's shape
    // contains, within the cells under its world bounding box: empty cells only, or every
    // cell when overwrite is set. A written cell stops blocking clouds and loses its algae
    // and coal dots.
    void _fillMaterialGridUsingObjectShape(IndexGrid<MaterialInfo>* grid, InteractiveObject* object,
                                           int material, bool overwrite);
    // ---- fluid pair reactions and level effects (WorldFluidReactions.cpp, WorldEffects.cpp) ----

    static SwitchEffectInfoSource& switchEffectInfoSource();
    // Fills out for the switch; false (out untouched) without a source or a switch.
    static bool _getSwitchEffectInfo(Switch* sw, SwitchEffectInfo& out);

    // Gives the reacting pairs, the absorb hook and the join hook their handlers.
    void _setFluidReactionHandlers();
    // The pair handlers: each receives the step's std::vector<FluidSimulation::FluidCollisionRecord>.
    void _fluidCollisionCallback_CloudWaterVsCloud(void* records);
    void _fluidCollisionCallback_WaterVsCloud(void* records);
    void _fluidCollisionCallback_AcidVsCloud(void* records);
    void _fluidCollisionCallback_CloudWaterVsAcid(void* records);
    void _fluidCollisionCallback_WaterVsAcidWater(void* records);
    // Fluid simulation hooks, each with a pointer to a Vector2 position.
    void _cloudAbsorbsWaterCallback(void* position);
    void _newCloudsJoinCallback(void* position);
    // Removes the cloud water that acid burnt this step (marked by the handlers), out of
    // the cloud that held it too; run by the frame after the step's reactions.
    void _removeBurntCloudWater();
    // One step of a bonus-level annihilation (a timed callback on track 2 of mTimeline).
    void _annihilateCloudCallback(void*);

    // Effect spawns. The acid ones take any set (the results screen's water meter passes
    // its own); a full set shows nothing.
    static void spawnAcidSmoke(Vostrel::ParticleSet& set, Vostrel::Vector2 position, float lifeMin, float lifeMax,
                               Vostrel::Vector2 size, bool faint);
    static void spawnAcidCrackle(Vostrel::ParticleSet& set, Vostrel::Vector2 position, Vostrel::Vector2 size);
    static void spawnAcidContamination(Vostrel::ParticleSet& set, Vostrel::Vector2 position, Vostrel::Vector2 size);
    // Always into mEffects.mTopParticles, whatever set is passed.
    void _spawnWaterSpray(Vostrel::ParticleSet& set, Vostrel::Vector2 position);
    void spawnWindHitCloud(Vostrel::Vector2 position, Vostrel::Vector2 direction);
    void spawnWindCrash(Vostrel::Vector2 position, Vostrel::Vector2 direction);
    // Timed callbacks of mTimeline (tracks 6 and 5).
    void _spawnAmbientSparks(void*);
    void _spawnAmbientSmoke(void*);

    // The per-step effects, in the order update runs them: algae, coal, the delayed
    // collectible ring, running switches, switch pulses.
    void _updateAlgaeDots(float step);
    void _updateCoalDots(float step);
    void _updateCollectiblePulse();
    void _updateRunningSwitchEffects();
    void _updateSwitchPulses(float step);
    // The cooling-element sparkle of postUpdate.
    void _updateCoolingElementSparkle(float dt);

    // ---- Terrain rendering and world drawing (WorldTerrainRender.cpp, WorldDraw.cpp) ----

    // One frame of the level. centre and size are the camera's visible rectangle in
    // world units; extra is not read. parts: 1 terrain, 2 fluids (with clouds and the
    // fluid debug drawing), 4 level objects. Leaves the depth test off, the model-view
    // matrix as it was and the batch started.
    void draw(Vostrel::SpriteBatch* batch, Vostrel::Vector2 centre, Vostrel::Vector2 extra, Vostrel::Vector2 size,
              int parts);
    // The bright background the water refracts, then the object backgrounds
    // (a DrawBackgroundParameters). Only the refraction drawing calls it, into its
    // background target.
    void _drawWaterBG(void* record);
    void _drawFluidRefractionColor(void*) {}
    void _drawFluidRefractionAlpha(void*) {}
    // Gives the fluid simulation the three draw handlers above.
    void _installFluidDrawHandlers();
    // The wind simulation's drawing; does nothing until the wind simulation exists.
    void _drawWindSimulation(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const& centre, Vostrel::Vector2 const& size);

    // Terrain: the rock render target, the per-material passes over the visible blocks,
    // the rock band above the level, the algae and coal dots.
    void _renderRockRTT();
    void _drawGrid(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const& centre, Vostrel::Vector2 const& size);
    void _drawGridMaterialOutline(int m, GridCell& topLeftBlock, GridCell& bottomRightBlock, bool shaded);
    void _drawGridMaterialFill(int m, GridCell& topLeftBlock, GridCell& bottomRightBlock, bool shaded);
    void _drawGridSprites(Vostrel::SpriteBatch* batch);
    // After a lost context: the UV scale, the block buffers, a new render target, every
    // mesh and the fluid simulation's buffers; the next draw renders the target again.
    void recreateGraphicsContext();
    // Whether the rock render target can be drawn into and sampled.
    bool _rockTargetUsable() const;

    // Set when a star seed dies; the gameplay screen reads it into its dead-star flag.
    bool mStarseedDeadSeen = false;
    // ---- pools, material reactions and collision passes ----
    // (game/world/WorldPools.cpp, WorldCollisionPasses.cpp)

    // The pool of the particle (the connected body of fluid it belongs to) in its own
    // fluid set over mMaterialGrid, start first, in join order.
    template <bool ConsiderPoolAny>
    void _findFluidPool(FluidParticle& particle, float hScale, std::vector<FluidParticle*>& pool);
    void fillFluidPool(FluidParticle& particle, float hScale, FluidPool& pool, FluidParticleSet& set);
    // Warmer: water boils to steam. Colder: steam condenses to water, water freezes to ice.
    // Reset: every pool particle's temperature to 0. Returns the pool size.
    int changePoolTemperature(FluidParticle& particle, TempChange change, float hScale, bool considerAny);
    // Dirt only: each pool particle becomes a square of dirt. Returns the pool size.
    int changePoolToMaterial(IndexGrid<MaterialInfo>* grid, FluidParticle& particle,
                             TumbelConstants::MaterialType const& material, float hScale);
    // Finds the pool (generous radius) and returns its size; changes nothing.
    int changePoolType(FluidParticle& particle, TumbelConstants::FluidType type);
    // Each removes every particle of the pool; they return the pool size.
    int explodePool(FluidParticle& particle, float hScale);
    int removePool(FluidParticle& particle, float hScale);
    // Warmer on an ice cell melts its patch back into water.
    void changeMaterialPoolTemperature(GridCell const& cell, TempChange change);
    void changeMaterialToPoolType(IndexGrid<MaterialInfo>* grid, GridCell const& cell,
                                  TumbelConstants::MaterialType material, TumbelConstants::FluidType fluid);
    void changeMaterialToDifferentMaterialType(IndexGrid<MaterialInfo>* grid, GridCell const& cell,
                                               TumbelConstants::MaterialType from, TumbelConstants::MaterialType to);
    void createAreaOfMaterialAtPosition(IndexGrid<MaterialInfo>* grid, Vostrel::Vector2 const& position,
                                        TumbelConstants::MaterialType material, float radius);
    // Shards fly off and the 5 x 5 block around the cell is cleared.
    void removeIceCell(GridCell const& cell);

    // Keeps fluid particles in the level and out of solid material; the terrain cools,
    // heats and grows algae. Twice per physics step, each after applyParticleConstraints
    // testing each particle with particleMeetsTerrain, which marks those it looks at.
    void _resolveParticleCollisions();
    // The constraint pass's test of a particle for the terrain pass (world: this World):
    // true when the pass would do anything with it (outside the level, or on algae, an
    // edge or solid material). Reads only: it runs on the fluid step's threads.
    static bool particleMeetsTerrain(void const* world, Vostrel::Vector2 position, int type);
    // Hands particles inside level objects to the objects; ends with the delete list.
    void _resolveObjectCollisions();

    // ---- object event handlers (WorldObjectEvents.cpp) ----
    // The objects' callbacks, installed as the level is created. Each receives the
    // object's own record: Spout::StateChangeParameters, Switch::StateChangeParameters,
    // StarSeed::StateChangeParameters, Collectible::CollectedParameters.
    void _spoutStateChangeCallback(void* parameters);
    void _switchStateChangeCallback(void* parameters);
    void _starSeedStateChangeCallback(void* parameters);
    void _collectibleCollected(void* parameters);
    // count effect particles leaving position outward at speed units per step, evenly
    // turned (WorldEffects.cpp); nothing without mEffects.mEffectParticles.
    void _spawnParticleRing(Vostrel::Vector2 const& position, int count, float speed, int texture);
    // ---- wind generators (WorldWindGenerators.cpp) ----
    // Deletes the first finger-breeze generator that has finished; one per step.
    void _deleteFinishedBreeze();
    // Every wind generator's per-frame pass, before the wind particles' frame pass.
    void _postUpdateWindGenerators(float dt);
    // ---- plants and the wind's object pass (game/world/WorldPlants.cpp) ----
    // Runs the wind's object pass for one particle over the level objects.
    void resolveWindParticleVsObjects(WindSimulation& wind, WindParticle& particle) override;
    // Hands the level's six plant values to every plant made so far.
    void _applyPlantLevelProperties();

private:
    // The terrain texture scale: three repeats across the view.
    void _calcUVScaleFactor();
    void _deleteGrids();

    ElapsedLevelTimeSource mElapsedLevelTimeSource;
};

} // namespace Tumbel
