// A vine that grows one segment at a time as it drinks water and withers when acid
// touches it. Its stem is a textured ribbon from a fixed foot to a moving top, with a bud
// sprite riding on the top, a collision polygon over the stem, leaves along the stem
// (which the wind bends) and flowers once it is fully grown. The first acid drop kills
// it: leaves and flowers fall, later drops shrink the stem until it bursts.
//
// The sources: Plant.cpp (loading, growth, withering, sounds, drawing), PlantLeaves.cpp
// (leaves, flowers, their sway and fall).
#pragma once

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "game/objects/InteractiveObject.h"

#include <vector>

namespace Vostrel {
class ActionConcurrent;
class ParticleSet;
class Sprite;
} // namespace Vostrel

namespace Tumbel {

class RibbonSprite;

// How a leaf or flower of a dead plant falls: drifting sideways, sinking, spinning and
// fading out.
struct PlantPartFall {
    bool mFalling = false;
    // Horizontal speed while falling.
    float mDriftTarget = 0.0f;
    float mMaxFallSpeed = 0.0f;
    Vostrel::Vector2 mFallVelocity;
    // Radians per second.
    float mSpin = 0.0f;
    float mAlpha = 255.0f;
    // Alpha lost per second.
    float mFadeRate = 0.0f;
};

// One leaf of a plant.
struct LeafInfo : PlantPartFall {
    enum Side { SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_TOP = 2 };

    // A main sprite of the plant (owned by it).
    Vostrel::Sprite* mSprite = nullptr;
    int mSide = SIDE_LEFT;
    bool mPlaced = false;
    // Growth steps needed to reach the final place, and taken.
    int mSteps = 0;
    int mStepsDone = 0;
    float mRestAngle = 0.0f;
    // (0, 1) turned by the sprite's angle.
    Vostrel::Vector2 mUp;
    float mSwayCentre = 0.0f;
    float mFinalAngle = 0.0f;
    // Unit normal of the stem on the leaf's side; zero for the top leaf.
    Vostrel::Vector2 mSideOffset;
    // A wind particle touched the leaf in this step.
    bool mWindHit = false;
    Vostrel::SharedPtr<Vostrel::SpriteAnimation> mWindAnimation;
    // Compared with squared distances.
    float mCollisionRadiusSq = 5.0f;
    Vostrel::Vector2 mCollisionCentre;
    bool mWindPushesClockwise = false;
    bool mSwaySide = false;
    bool mSwayReversing = false;
    float mSwayAcceleration = 0.0f;
    float mMaxSwaySpeed = 0.0f;
    float mSwayVelocity = 0.0f;
};

class Plant : public InteractiveObject {
public:
    struct Flower : PlantPartFall {
        Vostrel::Sprite* mSprite = nullptr;
        float mUnused1 = 0.0f;
        float mUnused2 = 0.0f;
    };

    static const float PLANT_RIBBON_OFFSET;              // 3.6
    static const float PLANT_TOP_OFFSET;                 // 1.3
    static const float PLANT_FIRST_VERTEX_Y_OFFSET;      // 6
    static const float PLANT_VERTEX_DISTANCE_OFFSET;     // 1.5
    static const float SEGMENT_GROW_TIME;                // 0.12
    static const int TALLEST_PLANT_LENGTH;               // 63
    static const int PLANT_DATA_UPDATE_FRAME_COUNT;      // 30
    static const int PLANT_BASE_SPRITE_INDEX;            // 0
    static const int PLANT_TOP_SPRITE_INDEX;             // 1
    static const int MAX_PLANT_DEATH_PARTICLES;          // 30
    static const int LEAF_SPAWN_INTERVAL;                // 8
    static const float LEAF_ROTATION_MULTIPLIER;         // 0.5
    static const float LEAF_X_OFFSET;                    // 0.7
    static const float LEAF_Y_OFFSET;                    // 0.4
    static const float LEAF_COLLISION_OFFSET;            // 3
    static const float ANGLE_CHANGE_FROM_WIND;           // 7
    static const float FLOWER_SPAWN_DISTANCE;            // 7.7
    static const float FLOWER_PLANT_END_SPAWN_BUFFER;    // 0.6
    static const float FLOWER_X_OFFSET_FROM_PLANT;       // 1
    static const float FLOWER_SPAWN_RANDOM_OFFSET_RANGE; // 0.5
    static const float LOOPING_SOUND_BUFFER;             // 0.5
    static const float MIN_SOUNDLOOP_PITCH;              // 0.25
    static const float MAX_SOUNDLOOP_PITCH;              // 2
    static char const* const PLANT_SPRITE_FILENAME;
    static char const* const LEAF_SPRITE_FILENAME;
    static char const* const FLOWER_SPRITE_FILENAME;

    // The scale is ignored (a plant is always drawn at (1, 1)); the identity keys the
    // world's grow and shrink loop maps.
    Plant(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale, int plantIdentity);
    ~Plant() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    // The level's plant values. Segment length and start segment length are not taken:
    // a plant keeps its own.
    void setLevelProperties(float maxWidth, float minWidth, float growthTime, float deathTime,
                            float segmentLength, float startSegmentLength);
    void update(float dt) override;
    void drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug = false,
                        float lineWidth = 0.2f) override;
    void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    // Water is drunk (one growth step) until the plant is fully grown; acid kills it and
    // shrinks it a segment per drop; anything else is pushed out.
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;
    void stopSounds() override;
    void _initFinished() override;

    bool getIsDead() const { return mDead; }
    std::vector<LeafInfo> getLeaves() const { return mLeaves; }
    // A wind particle's look-ahead point reached the leaf, moving along the (unit) direction.
    void windHitLeaf(int index, Vostrel::Vector2 const& direction);

    // Steps, reachable for tests.
    void _updatePlantGrowth();
    void _updatePlantDying(float unused);
    void _updateLeaves(float dt);
    void _initLeaves();
    void _spawnFlowers(bool open);
    void _destroyPlant();
    void _spawnPlantDeathParticles();
    void _spawnPlantDamageParticles(Vostrel::Vector2 const& position);
    void _incrementPlantDeathAchievement();
    void _incrementPlantGrowthAchievement();
    bool _isGrowTrackActive() const;

    RibbonSprite* mRibbon = nullptr;
    Vostrel::Vector2 mRibbonBase;
    int mStemShapeIndex = -1;
    float mTextureEnd = 0.0f;
    float mPrevTextureEnd = 0.0f;
    float mWidth = 0.0f;
    float mPrevWidth = 0.0f;
    float mWidthPerSegment = 0.0f;
    Vostrel::Vector2 mTop;
    Vostrel::Vector2 mTargetTop;
    Vostrel::Vector2 mPrevTop;
    Vostrel::Vector2 mGrowthDirection;
    int mPendingGrowthSteps = 0;
    int mPendingDyingSteps = 0;
    int mMaxLength = 0;
    int mStartLength = 1;
    int mLength = 0;
    bool mFullyGrown = false;
    bool mDead = false;
    bool mFirstDyingStep = false;
    Vostrel::SharedPtr<Vostrel::SpriteAnimation> mTopAnimation;
    bool mDestroyed = false;
    Vostrel::ParticleSet* mDeathParticles = nullptr;
    int mPlantIdentity;
    std::vector<LeafInfo> mLeaves;
    std::vector<Flower> mFlowers;
    float mMaxWidth = 5.85f;
    float mMinWidth = 3.8f;
    float mGrowthTime = 0.12f;
    float mDeathTime = 0.04f;
    float mSegmentLength = 1.5f;
    float mStartSegmentLength = 1.5f;
    // Track 0 the segment steps (the grow track), 1 the flower openings, 2 the sound-loop delay.
    Vostrel::ActionTimeline mTimeline{3};
    int mRibbonRefreshCount = 30;
    // The plant has bloomed (once per plant, even when it is too short to carry a flower).
    bool mBloomed = false;

private:
    // The stem texture's, the top sprite's and the stem polygon's share of a refresh.
    void _refreshStem();
    void _setStemShape(Vostrel::Vector2 const& p0, Vostrel::Vector2 const& p1, bool loading);
    void _updateSoundLoops();
    void _startFalling();
    void _addLeafMoves(Vostrel::ActionConcurrent& group);
    Vostrel::Sprite* _topSprite() const { return getMainSprite(PLANT_TOP_SPRITE_INDEX); }
};

} // namespace Tumbel
