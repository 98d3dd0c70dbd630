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
#include "Vostrel/core/RingBuffer.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/PositionTwoTextureColorVert.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/CloudTracker.h"
#include "game/simulation/Grid.h"
#include "game/simulation/IndexGrid.h"
#include "game/simulation/SimulationWorld.h"
#include "game/world/LevelFile.h"
#include "game/world/TerrainBuffers.h"
#include "game/world/TerrainPredicates.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vostrel {
class ParticleEmitter;
class ParticleSet;
} // namespace Vostrel

namespace Tumbel {

class Cloud;
class FluidParticle;
class FluidSimulation;
class GameState;
class InteractiveObject;
class Portal;
class Spout;
class StarSeed;
class Switch;
class WindSimulation;

class World : public SimulationWorld {
public:
    // One cell of a material grid. The default record is all zero.
    struct MaterialInfo {
        Vostrel::Vector2 edgeStart;  // the cell centre at load; the collision segment's first point
        Vostrel::Vector2 edgeEnd;    // the segment's second point
        uint8_t collisionFlag = 0;   // not 0: the collision clean-up looks at the cell
        int cellIndex = 0;           // own row-major index at load; a nearby boundary cell later (-1: none)
        uint8_t edgeFlags = 0;       // the material of the strip that placed the segment
        uint8_t material = 0;        // TumbelConstants::MaterialType
        uint8_t cloudSolid = 0;      // cloud grid: blocks clouds; material grid: the algae counter
        uint8_t collisionStatus = 0; // a CollisionStatus
        uint8_t smoothingEdge = 0;
        uint8_t outlineEdge = 0;
        uint8_t collisionEdge = 0;
    };

    // Stored in four bytes per cell in mCollisionStatusGrid.
    enum CollisionStatus : int32_t {
        COLLISION_OPEN = 1,
        COLLISION_EDGE = 2, // the cell holds a collision segment
        COLLISION_FILLED = 3,
    };

    // One rectangle of the level file: its top-left and bottom-right cells.
    struct RegionInfo {
        int tlX = 0;
        int tlY = 0;
        int brX = 0;
        int brY = 0;
        Vostrel::PropertyList properties;
    };

    // A drop a cloud let go: that cloud does not take it back until the time runs out.
    struct NoReabsorbData {
        float timeLeft = 0.0f; // seconds
        Cloud* cloud = nullptr;
    };

    // The gameplay screen's elapsed level time: false when it has none to give.
    using ElapsedLevelTimeSource = std::function<bool(float& seconds)>;

    static constexpr float ALGAE_GROW_TIME = 0.5f;
    static constexpr float ALGAE_ROCKING_FACTOR = 0.75f;
    static constexpr int NUM_ALGAE_TEXTURES = 5;
    static constexpr int NUM_COAL_TEXTURES = 5;
    static constexpr float COAL_LERP_DURATION = 2.5f;
    static constexpr int MAX_PARTICLES = 200;
    static constexpr int MAX_TOP_PARTICLES = 100;
    static constexpr int MAX_HAZE_PARTICLES = 15;
    static constexpr int MAX_ACIDSMOKE_PARTICLES = 100;
    static constexpr int MAX_WIND_EFFECT_PARTICLES = 60;
    static constexpr int MAX_CLOUD_EFFECT_PARTICLES = 60;
    static constexpr float SPOUT_PLAY_LENGTH = 0.3f;
    static constexpr float SWITCH_ANIM_LENGTH = 1.0f;
    static constexpr int SWITCH_ANIM_STEPS = 3;
    static constexpr float GUST_DELAY = 2.5f;
    static constexpr float SQUARED_VELOCITY_TO_CONSIDER_CLOUD_MOVING = 9.0f;
    static constexpr float SQUARED_MINIMUM_FORCE_TO_CONSIDER_GUST = 11.0f;
    static constexpr float AMBIENT_RAIN_FADE_IN = 0.5f;
    static constexpr float AMBIENT_RAIN_FADE_OUT = 0.5f;
    static constexpr float LOOPING_SOUND_BUFFER = 0.5f;
    static constexpr float BREEZE_DELAY = 0.25f;
    static constexpr int BREEZE_EDGE_GAP = 3;
    static constexpr float MUSHROOM_SOUP_ACHIEVEMENT_UPDATE_DELAY = 5.0f;
    static constexpr float AMBIENT_SMOKE_DELAY = 0.5f;
    static const Vostrel::Vector2 AMBIENT_SPARKS_DELAY; // (min, max) seconds

    // Tracks of the world timeline and of the sound timeline.
    static constexpr int kTimelineTracks = 8;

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
    void setElapsedLevelTimeSource(ElapsedLevelTimeSource source) {
        mElapsedLevelTimeSource = std::move(source);
    }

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
    // What a raycast object filter receives; setting mReject skips the object.
    struct RaycastObjectFilterParameters {
        InteractiveObject* mObject;
        bool mReject;
    };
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
    // ---- end of level objects

    // SimulationWorld, on the material grid.
    void forgetParticle(FluidParticle* particle) override;
    Grid const* getGrid() const override { return mGrid; }
    TumbelConstants::MaterialType getMaterialForPosition(Vostrel::Vector2 const& position) const override;
    bool isParticleNeighboring(FluidParticle const& a, FluidParticle const& b, float radiusSq) const override;
    bool getElapsedLevelTime(float& seconds) const override;

    // Geometry and grids.
    bool mTouchHitObject;
    Grid* mGrid;
    float mCellSize;
    int mViewCells;
    int mMaxGridWidth;
    IndexGrid<MaterialInfo>* mMaterialGrid;
    IndexGrid<MaterialInfo>* mCloudGrid;
    IndexGrid<CollisionStatus>* mCollisionStatusGrid;
    Grid* mBlockGrid;
    IndexGrid<int>* mBlockDirty;
    std::map<GridCell, int> mFrozenWater;
    std::map<GridCell, int> mDirtPoolCells;
    int mEdgeStripCapacity;
    std::set<int> mClearedContours;
    std::vector<int> mContourBits;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    Vostrel::SharedPtr<Vostrel::Curve> mRockingCurve;
    IndexGrid<int>* mVisitedCells;
    FluidSimulation* mFluidSim;
    Vostrel::AABB mWorldBounds;
    Vostrel::AABB mFluidBounds;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mMaterialTextures;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mAlgaeTextures;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mCoalTextures;
    float mAcidSoundTimer;
    bool mAcidSoundAllowed;
    CloudTracker mCloudTracker;
    WindSimulation* mWindSim;

    // Level objects.
    std::vector<InteractiveObject*> mObjects;
    std::vector<Spout*> mSpouts;
    std::vector<Switch*> mSwitches;
    // Per FluidType: offered by working touch spouts, and by spouts with an endless supply.
    std::array<bool, TumbelConstants::NUM_FLUID_TYPES> mTouchSpoutFluids;
    std::array<bool, TumbelConstants::NUM_FLUID_TYPES> mInfiniteSpoutFluids;
    int mFirstCutFinger;
    int mSingleCutReported;
    int mCutCount;
    bool mCutting;
    float mBreezeDistance;
    float mBreezeSpeed;
    int mNumOfRays;
    float mUVScale;
    float mUVScaleNeg;

    // Effects, sounds and level settings.
    Vostrel::ParticleSet* mDigParticles;
    Vostrel::ParticleSet* mEffectParticles;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mEffectTextures;
    Vostrel::ParticleSet* mTopParticles;
    Vostrel::ParticleSet* mHazeParticles;
    Vostrel::ParticleSet* mAcidSmokeParticles;
    Vostrel::ParticleSet* mWindEffectParticles;
    Vostrel::ParticleSet* mCloudEffectParticles;
    float mLastFrameTime;
    float mSparkleTimer;
    std::vector<int> mDiggableMaterials;
    Vostrel::SharedPtr<Vostrel::Texture> mBGTexture;
    Vostrel::SharedPtr<Vostrel::Texture> mBGTextureBright;
    float mWaterBGScale;
    std::vector<Vostrel::Color> mCoalGlowColors;
    float mLevelClock;
    float mWaterExitClock;
    std::string mLevelImagePath;
    std::string mLevelFilePath;
    int mPendingLoads;
    Vostrel::SharedPtr<Vostrel::Callback> mLevelLoadedCallback;
    std::vector<StarSeed*> mStarSeedsByState;
    std::vector<Portal*> mPortals;
    std::vector<Switch*> mSwitchesAnimating;
    bool mTopLeftIsRock;
    float mCeilingY;
    bool mSpaceEnvironment;
    Vostrel::SharedPtr<Vostrel::Callback> mCollectibleCallback;
    Vostrel::Vector2 mPulsePosition;
    int mPulseCountdown;
    Vostrel::PropertyList mLevelProperties;
    int mRandomSeed;
    bool mBonusLevel;
    int mBonusTriStarTime;
    int mCloudParticlesKilled;
    int mInitialCloudParticles;
    bool mAllCloudsKilled;
    float mPlantMaxWidth;
    float mPlantMinWidth;
    float mPlantSegmentGrowthTime;
    float mPlantSegmentDeathTime;
    float mPlantSegmentLength;
    float mPlantStartSegmentLength;
    std::vector<RegionInfo> mRegions;
    GameState* mGameState;
    std::vector<Spout*> mGoalFeedSpouts;
    std::vector<StarSeed*> mStars;
    std::string mGoalPreset;
    std::string mLevelRequirements;
    bool mSteamStars;
    bool mNoCollectibles;
    bool mFlippedStars;
    std::vector<std::string> mAllowedFluids;
    std::vector<FluidParticle*> mDeleteList;
    bool mMushroomSoupAllowed;
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> mRockRTT;
    bool mRockRTTDirty;
    Vostrel::ParticleEmitter* mAmbientEmitter;
    bool mJustAddedParticleToGenerator;
    bool mPlayerInteracted;
    bool mFillDrawn;
    bool mEditorMode;
    bool mHasDirt;
    std::map<int, float> mFingerDistances;
    std::map<FluidParticle*, NoReabsorbData> mNoReabsorb;
    std::map<int, Vostrel::SoundEffectInstance::EffectState> mForwardSoundStates;
    std::map<int, Vostrel::SoundEffectInstance::EffectState> mBackwardSoundStates;
    std::map<int, Vostrel::SoundEffectInstance::EffectState> mGrowSoundStates;
    std::map<int, Vostrel::SoundEffectInstance::EffectState> mShrinkSoundStates;
    float mNoReabsorbTimeout;
    float mRainHoldTimer;
    FluidParticle* mLastRainParticle;
    Vostrel::RingBuffer<FluidParticle*> mRecentRainDrops;
    float mRainThrowOutTimer;
    bool mRainThrowOut;
    float mRepeatRainClearTimer;
    float mTapToRainTimer;
    bool mTapToRainPending;
    bool mRainHappened;
    bool mTouchesAllowed;
    bool mFingerOnCloud;
    bool mDraggedOffCloud;
    int mLastRainColumn;
    float mGustTimer;
    bool mGustAllowed;
    Vostrel::ActionTimeline mTimeline;
    Vostrel::ActionTimeline mSoundTimeline;
    std::vector<FluidParticle*> mAcidKillList;
    bool mLoopSoundRequested;

    // ---- Level loading and world queries (game/world/WorldLoading*.cpp, WorldQueries.cpp) ----

    // What an object's description load answers (result 1: loaded).
    struct ObjectLoadResult {
        int result = 0;
        InteractiveObject* object = nullptr;
    };

    // How the loader makes an object of one kind (LevelFile::ObjectKind): the object at the
    // position and angle (element.angle) with the cell size as scale, entered in its kind's
    // lists (mSpouts, mPortals, ...). A kind whose class is not built yet has no creator:
    // its objects are logged once per kind and handled as objects whose description
    // failed (no pending load, list or name entry; connections to them skipped). The
    // pipe's tracks are skipped the same way.
    using ObjectCreator = InteractiveObject* (*)(World& world, LevelFile::ObjectElement const& element,
                                                std::string const& descriptionPath, Vostrel::Vector2 const& position,
                                                Vostrel::Vector2 const& scale);
    // What the loader needs of the object classes, filled by them (one creator per kind,
    // the rest once by the object base). Until an entry is filled its step does nothing.
    struct LevelObjectOps {
        enum Link { LINK_SPOUT, LINK_OBJECT, LINK_CONVERTER, LINK_GENERATOR, LINK_DOOR };
        ObjectCreator create[LevelFile::KIND_COUNT] = {};
        // Node name, this world, then InteractiveObject::init(path, properties, loaded).
        void (*start)(World& world, InteractiveObject* object, std::string const& name, std::string const& path,
                      Vostrel::PropertyList const& properties, Vostrel::SharedPtr<Vostrel::Callback> loaded) = nullptr;
        void (*destroy)(InteractiveObject* object) = nullptr;
        // Out of mSpouts, mSwitches, mPortals, mStars, mGoalFeedSpouts and a door's portal.
        void (*forgetInKindLists)(World& world, InteractiveObject* object) = nullptr;
        // After the objects of a file exist: goal preset, then the portal doors.
        void (*beforeWiring)(World& world) = nullptr;
        // One gathered connection whose two ends exist.
        void (*connect)(World& world, int link, InteractiveObject* from, InteractiveObject* to,
                        float probability) = nullptr;
        // A description loaded: cuts, spout fluid notes, stamping, tracks of moving objects.
        void (*loaded)(World& world, InteractiveObject* object) = nullptr;
        void (*trackLoaded)(World& world, InteractiveObject* track) = nullptr;
        void (*setupParents)(World& world) = nullptr;
        Vostrel::Vector2 (*worldPosition)(InteractiveObject* object) = nullptr;
    };
    static LevelObjectOps& levelObjectOps();
    static ObjectCreator objectCreator(int kind);

    // Connections named by the objects of one level file, gathered before the wiring.
    struct LevelConnections {
        struct Link {
            std::string from;
            std::string to;
            float probability = 1.0f;
        };
        std::vector<Link> spouts;     // ConnectedSpoutN, with ConnectedSpoutProbabilityN
        std::vector<Link> objects;    // ConnectedObjectN: a switch drives the object
        std::vector<Link> converters; // ConnectedConverter
        std::vector<Link> generators; // ConnectedGeneratorN: a spout feeds the generator
        std::vector<Link> doors;      // ConnectedDoorN: from the door, to the generator
    };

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
                            int& createdCount, int objectLimit);
    void _wireLevelObjects(LevelConnections const& connections);
    void _failLevelLoad(std::string const& reason);
    void _answerLevelLoaded();
    // The 80 effect textures in index order, then the two coal sparks and the coal glow.
    static std::vector<std::string> effectTextureNames(bool sludgeSpray);
    static const Vostrel::Color kCoalGlowColors[3];
    static constexpr int kRockRTTWaitSteps = 50; // of 100 ms, for the main thread's render target
    static void _gatherConnections(LevelFile::ObjectElement const& element, std::string const& name,
                                   int objectLimit, LevelConnections& connections);
    void _applyRegions();
    // Takes a failed or unwanted object out of every list, the name table and the goal lists.
    void _forgetObject(InteractiveObject* object);
    // The world position of a GridLocation cell ((0, 0) without grids).
    Vostrel::Vector2 _cellCentre(int x, int y) const;

    // Terrain and effects the loader calls first.
    std::vector<TumbelConstants::MaterialType> _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid,
                                                                        Vostrel::Vector2 const& from,
                                                                        Vostrel::Vector2 const& to);
    std::vector<TumbelConstants::MaterialType> _clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid,
                                                                        Vostrel::Vector2 const& from,
                                                                        Vostrel::Vector2 const& to, float radius,
                                                                        std::vector<int> diggable, bool unused,
                                                                        bool effects);
    void _addAlgaeDot(GridCell const& cell);
    void _addCoalDot(GridCell const& cell);
    void _setupRenderTextureBuffer();
    void redistributeCloudPoolSizes(bool force);

    // What the gameplay screen does before loadLevel, for the editor, tests and benchmarks:
    // the dirt, rock and ice fill textures and the beach backgrounds.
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
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mDigSound;       // group 1
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mSwitchSound;    // group 113
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mRainSound;      // group 605
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mAcidLoopSound;  // group 52
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mPlantGrowSound; // group 121
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mPlantShrinkSound; // group 122
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mObjectMoveSound;  // group 110
    std::vector<Vostrel::SharedPtr<Vostrel::SoundEffectInstance>> mSpoutSounds; // group 71
    std::vector<float> mSpoutSoundTimers;

    // The held sounds as play goes on (WorldLevelSounds.cpp). The four object checks run at
    // the end of postUpdate, the spout rule in every update step.
    void stopSounds();
    void _checkGrowSoundEffect();
    void _checkShrinkSoundEffect();
    void _checkBackwardSoundEffect();
    void _checkForwardSoundEffect();
    void _updateSpoutSounds(float step);

    std::map<std::string, InteractiveObject*> mObjectsByName; // the level file's name table
    std::set<int> mClasslessKindsReported; // kinds already logged as not built
    std::set<InteractiveObject*> mObjectsLoading; // descriptions not answered yet
    bool mLevelLoadFailed = false;
    bool mLevelDoneReported = false; // completion answered for the current loadLevel
    bool mAllowedFluidsGiven = false;
    // ---- end of level loading and world queries ----

    // ---- Terrain: lookup tables, strip meshing, collision edges, cell clean-up ----
    // (WorldTerrainTables.cpp, WorldTerrainMesh.cpp, WorldTerrainStrips.cpp,
    // WorldTerrainCollision.cpp; the GPU is reached only through mTerrainBuffers.)

    // Side bits of an edge value, and the directions of a strip walk.
    enum Direction : int { DIRECTION_UP = 1, DIRECTION_RIGHT = 2, DIRECTION_DOWN = 4, DIRECTION_LEFT = 8 };
    typedef int TurnDirection;     // 0 or 1 (_turn)
    typedef int MovementDirection; // 0 forward, 1 backward
    // Which of a cell's three edge values a strip walk follows.
    enum EdgeTypeFlag : int { EDGE_TYPE_SMOOTHING = 0, EDGE_TYPE_OUTLINE = 1, EDGE_TYPE_COLLISION = 2 };

    // One row of the walk table, by edge value.
    struct EdgeWalkInfo {
        Direction nextDirection[2] = {DIRECTION_UP, DIRECTION_UP};
        TurnDirection turn[2] = {0, 0};
        Vostrel::Vector2 cornerOffset[2];
        int runEdgeType[2] = {0, 0};
        int straightEdgeType[2] = {1, 1};
    };

    // One cell of a walked strip.
    struct EdgeStripCell {
        GridCell cell;
        GridCell pointCell; // owns the outline point; the open neighbour at a long smoothing corner
        int edgeType = 0;
        int cornerType = 2; // 2 plain, 1 smoothing corner, 0 sharp corner
        bool hasFirstPoint = false;
        bool hasSecondPoint = false;
        Vostrel::Vector2 firstPoint;
        Vostrel::Vector2 secondPoint;

        EdgeStripCell() {}
        EdgeStripCell(GridCell const& c, int type) : cell(c), pointCell(c), edgeType(type) {}
    };

    // One vertex buffer of a block and material. capacity is the room of the buffer in
    // vertices; numVerts what was last uploaded (the count to draw).
    struct VBOData {
        Vostrel::VertexArraysObject vao;
        unsigned buffer = 0;
        int numVerts = 0;
        int capacity = 0;
    };

    struct RaycastResults {
        InteractiveObject* object = nullptr;
        int material = 0;
        GridCell cell;
        Vostrel::Vector2 point;
        Vostrel::Vector2 perpendicular;
        float distance = 0.0f;
    };

    // The decoration of an algae cell and of a coal cell.
    struct AlgaeDot {
        Vostrel::Vector2 position;
        int textureIndex = 0;
        float baseAngle = 0.0f;
        float angle = 0.0f;
        Vostrel::Vector2 fullSize;
        Vostrel::Vector2 size;
        float timer = 0.0f;
        float rockingSpeed = 0.0f;
    };
    struct CoalDot {
        Vostrel::Vector2 position;
        int textureIndex = 0;
        float angle = 0.0f;
        Vostrel::Vector2 size;
        Vostrel::Color color;
        float glowTimer = 0.0f;
        bool glowingUp = true;
        bool glow = false;
    };

    // Tables.
    void _initLookupTables();
    template <class S, class O, class C>
    void _getGridEdgeValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell, int material, int width,
                           int height, S s, O o, C c, uint8_t& smoothing, uint8_t& outline,
                           uint8_t& collision) const;
    template <class F>
    int _getGridEdgeValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell, int width, int height) const;
    void _fillCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, GridCell minCell, GridCell maxCell, int width,
                                 int height);
    int _getGridContourValue(IndexGrid<MaterialInfo> const* grid, GridCell const& cell) const;
    static Direction _turn(Direction d, TurnDirection t);
    static GridCell _move(GridCell const& c, int d);
    static void _expandCells(GridCell& min, GridCell& max, GridCell const& c);
    static int _getEdgeTypeStraightAfterMe(int edgeValue, MovementDirection p);
    EdgeStripCell* _getEdgeStripCell(unsigned base, unsigned i);
    Vostrel::Vector2 _getEdgeStripCellPosition(EdgeStripCell const* s, Vostrel::Vector2 const& halfCell,
                                               MovementDirection d) const;

    // Meshing.
    void _flagCellForRedraw(GridCell const& c);
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid);
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid, std::vector<TumbelConstants::MaterialType> const& materials);
    void rebuildPolygonsForGrid();
    void createPolygonsForGrid(IndexGrid<MaterialInfo>* grid, std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                               std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int bx, int by,
                               TumbelConstants::MaterialType m);
    bool _findLargestQuadFromStartingGridCell(IndexGrid<MaterialInfo>* grid, IndexGrid<int>* visited,
                                              GridCell const& start, int index, int material, int& width,
                                              int& height, int xEnd, int yEnd);
    bool _searchRightWithHeight(IndexGrid<MaterialInfo>* grid, IndexGrid<int>* visited, GridCell const& start,
                                int index, int material, int height, int& width, int xEnd);
    bool _searchDownWithWidth(IndexGrid<MaterialInfo>* grid, IndexGrid<int>* visited, GridCell const& start,
                              int index, int material, int width, int& height, int yEnd);
    void _createPolyWithGridCells(TumbelConstants::MaterialType m, Vostrel::SharedPtr<Vostrel::Texture> texture,
                                  std::vector<Vostrel::PositionTwoTextureColorVert>& verts, GridCell topLeft,
                                  GridCell bottomRight);
    Vostrel::Vector2 _uvForPos(Vostrel::SharedPtr<Vostrel::Texture> const& texture, float x, float y,
                               Vostrel::Vector2 const& ref) const;
    Vostrel::Vector2 _shadowUVForPos(Vostrel::Vector2 const& texelOffset, float angle, float x, float y,
                                     Vostrel::Vector2 const& ref) const;
    template <class F>
    void _processSmoothingStrips(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max, int material, F f,
                                 EdgeTypeFlag edgeType, std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                 std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int flags, int span);
    template <class F>
    void _walkStrip(IndexGrid<MaterialInfo>* grid, GridCell start, GridCell min, GridCell max, int material, F f,
                    EdgeTypeFlag edgeType, std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                    std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int flags, int span);
    void _addSmoothingTriangle(Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                               std::vector<Vostrel::PositionTwoTextureColorVert>& verts, Vostrel::Vector2 const& ref,
                               Vostrel::Vector2 const& a, Vostrel::Vector2 const& b, Vostrel::Vector2 const& c,
                               unsigned colour, Vostrel::Vector2 const& texelOffset, TumbelConstants::MaterialType m);
    // The outline ribbon along mOutlinePoints[0, mNumOutlinePoints): a miter joint at each
    // point, its offset limited at sharp bends.
    void _addOutlineRibbon(std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int material,
                           Vostrel::Vector2 const& ref);
    void _initializeMaterialVBOs();
    void _cleanupVboVao();

    // Collision edges and clean-up.
    void _resetColStatusForVisBlock(IndexGrid<MaterialInfo>* grid, GridCell block);
    void calculateCollisionForGrid(IndexGrid<MaterialInfo>* grid, std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                   std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, GridCell block);
    void _calculateCollisionGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void _processCollisionHole(IndexGrid<MaterialInfo>* grid, GridCell& cell, GridCell const& min, GridCell const& max,
                               int width, int height);
    void _processCollisionFilledCell(IndexGrid<MaterialInfo>* grid, GridCell& cell, MaterialInfo& info,
                                     GridCell const& min, GridCell const& max, int width, int height);
    void createCollisionForGrid(IndexGrid<MaterialInfo>* grid, std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, GridCell block);
    void _considerOutlineForCollision(IndexGrid<MaterialInfo>* grid, GridCell cell, Vostrel::Vector2 const& p0,
                                      Vostrel::Vector2 const& p1, Vostrel::Vector2 const& perpendicular,
                                      unsigned char material);
    void _calculateClosestEdgeCellsForVisBlock(IndexGrid<MaterialInfo>* grid, GridCell block);
    GridCell _getClosestGridCell(IndexGrid<MaterialInfo> const* grid, GridCell const& cell, int maxRadius,
                                 int material) const;
    GridCell _getClosestGridCellFromColStatus(IndexGrid<MaterialInfo> const* grid, GridCell const& cell,
                                              int maxRadius, CollisionStatus status) const;
    void updateCloudGrid();
    void resetCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void _resetCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void clearCloudGridWhereCloudParticlesExist();
    void calculateCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid,
                                        std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                        std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, GridCell min,
                                        GridCell max);
    void _calculateCollisionCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max);
    void _fillCloudCollisionEdgeTypes(IndexGrid<MaterialInfo>* grid, GridCell const& min, GridCell const& max,
                                      int width, int height);
    void createCollisionForCloudGrid(IndexGrid<MaterialInfo>* grid,
                                     std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                     std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, GridCell min,
                                     GridCell max);
    template <class F>
    void _processSmoothingStripsForCloudGrid(IndexGrid<MaterialInfo>* grid, GridCell min, GridCell max, int material,
                                             F f, EdgeTypeFlag edgeType,
                                             std::vector<Vostrel::PositionTwoTextureColorVert>& fillVerts,
                                             std::vector<Vostrel::PositionTwoTextureColorVert>& edgeVerts, int flags,
                                             int span);
    // The terrain half of the ray query; the last parameter is not read.
    bool raycast(IndexGrid<MaterialInfo>* grid, Vostrel::Vector2 const& from, Vostrel::Vector2 const& to,
                 float minDistance, Vostrel::SharedPtr<Vostrel::Callback> objectFilter,
                 std::vector<TumbelConstants::MaterialType>& passMaterials, RaycastResults& results, bool);

    // Cell operations the clean-up uses.
    void _clearCell(IndexGrid<MaterialInfo>* grid, GridCell const& cell);
    bool _expandTunnel(IndexGrid<MaterialInfo>* grid, GridCell& cell, Direction const& direction, int width,
                       int height);

    // Grid creation and destruction of the terrain scratch: the strip ring and the
    // per-block buffer maps.
    void _createTerrainGrids(int blockColumns, int blockRows);
    void _deleteTerrainGrids();

    std::vector<EdgeStripCell> mEdgeStripCells; // the strip ring, mEdgeStripCapacity cells
    std::vector<Vostrel::Vector2> mOutlinePoints;
    int mNumOutlinePoints = 0;
    // The last walked strip: its cells are _getEdgeStripCell(mEdgeStripBase, i), i < mEdgeStripCount.
    unsigned mEdgeStripBase = 0;
    int mEdgeStripCount = 0;
    bool mEdgeStripClosed = false;
    EdgeWalkInfo mEdgeWalkInfo[16];
    int mSmoothingSpan[7] = {};
    float mOutlineWidth[4] = {};
    Vostrel::SharedPtr<Vostrel::Texture> mOutlineTextures[4];
    Vostrel::Vector2 mShadowOffset[4];
    float mShadowAngle[4] = {};
    Vostrel::Color mMaterialColor[4];
    std::vector<Vostrel::PositionTwoTextureColorVert> mFillVerts;
    std::vector<Vostrel::PositionTwoTextureColorVert> mEdgeVerts;
    IndexGrid<std::map<int, VBOData>>* mFillVBOs = nullptr;
    IndexGrid<std::map<int, VBOData>>* mEdgeVBOs = nullptr;
    std::map<GridCell, AlgaeDot> mAlgaeDots;
    std::map<GridCell, CoalDot> mCoalDots;
    std::unique_ptr<TerrainBuffers> mTerrainBuffers;
    bool mBufferGrowthLogged = false;
    // ---- end of the terrain block ----

private:
    // The terrain texture scale: three repeats across the view.
    void _calcUVScaleFactor();
    void _deleteGrids();

    ElapsedLevelTimeSource mElapsedLevelTimeSource;
};

} // namespace Tumbel
