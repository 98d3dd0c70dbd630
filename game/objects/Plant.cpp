/*
 * Grows and shrinks a plant stem as fluid particles hit it, drawn as a two-point ribbon with a bud
 * sprite at its tip. particleHasCollided only counts pending steps: water adds growth, acid adds
 * dying. update starts one step at a time, as lerps on timeline track 0 that write the tip, width
 * and texture end. While they run, and for some updates after, update copies those values to the
 * ribbon, bud and collision shape. The world's sound states, keyed by plant identity, follow the
 * same track. _initFinished must run before the first update.
 */
#include "game/objects/Plant.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/animation/Action_VectorLerpTo.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/RibbonSprite.h"
#include "game/world/World.h"
#include "game/world/WorldEffectSpawn.h"

#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::Sprite;
using Vostrel::Vector2;
using SEI = Vostrel::SoundEffectInstance;

// Distance the ribbon's foot lies behind the object's position, against the growth direction.
const float Plant::PLANT_RIBBON_OFFSET = 3.6f;
const float Plant::PLANT_TOP_OFFSET = 1.3f;
// A plant whose target tip is this close to the ribbon's foot, or closer, no longer shrinks: it is
// destroyed.
const float Plant::PLANT_FIRST_VERTEX_Y_OFFSET = 6.0f;
const float Plant::PLANT_VERTEX_DISTANCE_OFFSET = 1.5f;
const float Plant::SEGMENT_GROW_TIME = 0.12f;
// Also the number of segments that the whole ribbon texture covers, so it has to agree with the 63
// in kSegmentTexture.
const int Plant::TALLEST_PLANT_LENGTH = 63;
// Counted in update calls, not in seconds.
const int Plant::PLANT_DATA_UPDATE_FRAME_COUNT = 30;
const int Plant::PLANT_BASE_SPRITE_INDEX = 0;
const int Plant::PLANT_TOP_SPRITE_INDEX = 1;
const int Plant::MAX_PLANT_DEATH_PARTICLES = 30;
const int Plant::LEAF_SPAWN_INTERVAL = 8;
const float Plant::LEAF_ROTATION_MULTIPLIER = 0.5f;
const float Plant::LEAF_X_OFFSET = 0.7f;
const float Plant::LEAF_Y_OFFSET = 0.4f;
const float Plant::LEAF_COLLISION_OFFSET = 3.0f;
const float Plant::ANGLE_CHANGE_FROM_WIND = 7.0f;
const float Plant::FLOWER_SPAWN_DISTANCE = 7.7f;
const float Plant::FLOWER_PLANT_END_SPAWN_BUFFER = 0.6f;
const float Plant::FLOWER_X_OFFSET_FROM_PLANT = 1.0f;
const float Plant::FLOWER_SPAWN_RANDOM_OFFSET_RANGE = 0.5f;
// Seconds that the sound loop is held after the last growing or dying step.
const float Plant::LOOPING_SOUND_BUFFER = 0.5f;
const float Plant::MIN_SOUNDLOOP_PITCH = 0.25f;
const float Plant::MAX_SOUNDLOOP_PITCH = 2.0f;
char const* const Plant::PLANT_SPRITE_FILENAME = "/Tumbel/Sprites/plant_ribbon.sprite";
char const* const Plant::LEAF_SPRITE_FILENAME = "/Tumbel/Sprites/plant_leaf.sprite";
char const* const Plant::FLOWER_SPRITE_FILENAME = "/Tumbel/Sprites/plant_flower.sprite";

namespace {

constexpr char const* kGreenThumbs = "ACH_GREEN_THUMBS";
constexpr char const* kDeforestation = "ACH_DEFORESTATION";
// The 20th grown (or destroyed) plant completes the achievement.
constexpr int kAchievementThreshold = 19;
constexpr int kDeathParticleTexture = 37;
constexpr int kGrowSound = 123;
constexpr int kDeathSound = 120;
constexpr float kSegmentTexture = 1.0f / 63.0f;

// A missing entry reads as playing.
SEI::EffectState readState(std::map<int, SEI::EffectState> const& states, int identity) {
    auto it = states.find(identity);
    return it == states.end() ? SEI::ES_Playing : it->second;
}

// A particle of the death set: it starts at the centre and is let go at the jittered
// position, so it drifts off a little.
void addDeathParticle(Vostrel::ParticleSet& set, Vector2 const& centre, float sizeLo, float sizeHi) {
    Vector2 const at =
        centre + Vector2(Vostrel::randomRange(-0.05f, 0.05f), Vostrel::randomRange(-0.05f, 0.05f));
    float const size = Vostrel::randomRange(sizeLo, sizeHi);
    float const angle = Vostrel::randomRange(0.0f, 6.2831853f);
    // The size of the spin is drawn first and its sign afterwards, so each particle turns at 3 to
    // 9 one way or the other and none hangs almost still.
    float spin = Vostrel::randomRange(3.0f, 9.0f);
    if (std::rand() & 1) {
        spin = -spin;
    }
    float const lifetime = Vostrel::randomRange(0.9f, 1.25f);
    EffectSpawn::take(set, 1.0f, at, centre, angle, Vector2(size, size), Vector2::Zero, lifetime, spin,
                      kDeathParticleTexture);
}

} // namespace

// The passed scale is ignored and the base class gets (1, 1). The growth direction is the up
// vector turned by the angle: 0 gives (0, 1), a quarter turn gives (-1, 0).
Plant::Plant(Vector2 const& position, float angle, Vector2 const& /*scale*/, int plantIdentity)
    : InteractiveObject(position, angle, Vector2(1.0f, 1.0f), -1, true, false),
      mGrowthDirection(-std::sin(angle), std::cos(angle)),
      mDeathParticles(new Vostrel::ParticleSet(static_cast<unsigned>(MAX_PLANT_DEATH_PARTICLES))),
      mPlantIdentity(plantIdentity) {
    mType = IO_TYPE_PLANT;
    mWindCollision = true;
}

Plant::~Plant() {
    // The actions point into the leaf records and at the sprites: they go first.
    mTimeline.clearActions();
    delete mRibbon;
    mRibbon = nullptr;
    delete mDeathParticles;
    mDeathParticles = nullptr;
    removeAllSprites();
    mLeaves.clear();
    mFlowers.clear();
}

// MaxLength is clamped to 1..63 with a log line, so 100 becomes 63 and 0 becomes 1.
void Plant::setProperties(Vostrel::PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    if (Vostrel::Property const* maximum = properties.getValueForKey("MaxLength")) {
        int const wanted = maximum->asInt();
        mMaxLength = std::min(std::max(wanted, 1), TALLEST_PLANT_LENGTH);
        if (mMaxLength != wanted) {
            Vostrel::Logger::printf("KPY", 3, "Plant %s: MaxLength %d out of 1..63, using %d\n", getName(),
                                    wanted, mMaxLength);
        }
    }
    // Stored as given, since the limits depend on the final mMaxLength; _initFinished fits it.
    if (Vostrel::Property const* start = properties.getValueForKey("StartLength")) {
        mStartLength = start->asInt();
    }
}

// Call this before _initFinished, which derives the width per segment and the starting width from
// these values. The two segment lengths are accepted but not used.
void Plant::setLevelProperties(float maxWidth, float minWidth, float growthTime, float deathTime,
                               float /*segmentLength*/, float /*startSegmentLength*/) {
    mMaxWidth = maxWidth;
    mMinWidth = minWidth;
    mGrowthTime = growthTime;
    mDeathTime = deathTime;
    if (mRibbon) {
        mRibbon->setMaxWidth(maxWidth);
        mRibbon->setMinWidth(minWidth);
    }
}

// Fits the lengths, then derives tip, width and texture end from them, and builds ribbon,
// collision shape, bud and leaves. Every "previous" value starts equal to the current one, so a
// plant that dies before growing has a valid place to go back to.
void Plant::_initFinished() {
    Vector2 const position = getWorldPosition2D();
    Vector2 const d = mGrowthDirection;
    mRibbonBase = position - d * PLANT_RIBBON_OFFSET;
    if (mMaxLength < 1) {
        // The width per segment divides by it.
        Vostrel::Logger::printf("KPY", 3, "Plant %s has no usable MaxLength; using 1\n", getName());
        mMaxLength = 1;
    }
    // setProperties only clamps a MaxLength that is present, so the upper bound is applied again
    // here.
    mMaxLength = std::min(mMaxLength, TALLEST_PLANT_LENGTH);
    if (mStartLength <= 0) {
        mStartLength = 1;
    }
    // A plant placed at full length blooms during loading, without the grow sound and without
    // counting towards the achievement, because update only counts plants whose mFullyGrown is
    // still false.
    if (mStartLength >= mMaxLength) {
        mStartLength = mMaxLength;
        mFullyGrown = true;
    }

    mLength = mStartLength;
    // With a length of 21 the ribbon shows the first 21/63, a third, of the texture.
    mTextureEnd = mPrevTextureEnd = static_cast<float>(mLength) / static_cast<float>(TALLEST_PLANT_LENGTH);
    mTop = mRibbonBase + d * mStartSegmentLength + d * (mSegmentLength * static_cast<float>(mLength));
    mTargetTop = mPrevTop = mTop;
    // Spreads the width range over the full length. With widths 1 to 4 and a maximum of 30, each
    // segment adds 0.1, so a plant of length 10 starts 2 wide.
    mWidthPerSegment = (mMaxWidth - mMinWidth) / static_cast<float>(mMaxLength);
    mWidth = mPrevWidth = mMinWidth + mWidthPerSegment * static_cast<float>(mLength);

    delete mRibbon;
    mRibbon = new RibbonSprite("RibbonSprite", 10, mMinWidth, mWidth, 0.0f, 0);
    mRibbon->loadFromXML(PLANT_SPRITE_FILENAME, Vostrel::SharedPtr<Vostrel::Callback>());
    mRibbon->playAnimation("IDLE");
    Vector2 foot = mRibbonBase;
    Vector2 top = mTop;
    mRibbon->addPoint(foot);
    mRibbon->addPoint(top);
    mRibbon->setUVStartAndEndPercentage(0.0f, mTextureEnd);
    mRibbon->refreshRibbonData();

    _setStemShape(mRibbonBase, mTop, true);

    if (Sprite* topSprite = _topSprite()) {
        // Without a parent, the local position and angle set below are world values, matching
        // mTop, which _refreshStem later places the bud by.
        if (topSprite->getParent()) {
            topSprite->getParent()->removeChild(topSprite);
        }
        topSprite->setLocalPosition2D(position + d * PLANT_TOP_OFFSET);
        topSprite->setLocalAngleZ(std::atan2(-d.x, d.y));
        mTopAnimation = topSprite->getAnimation("IDLE");
        if (mTopAnimation) {
            topSprite->setAnimation("IDLE");
            mTopAnimation->pause();
        }
    }

    _initLeaves();
    if (mFullyGrown) {
        _spawnFlowers(true);
        mBloomed = true;
    }
}

void Plant::_setStemShape(Vector2 const& p0, Vector2 const& p1, bool loading) {
    Vector2 const d = mGrowthDirection;
    float const h = (mRibbon ? mRibbon->getMinWidth() : mMinWidth) / 2.4f;
    Vector2 const n = Vector2(-d.y, d.x) * h;
    Polygon polygon;
    if (loading) {
        polygon = {p0 - n, p1 - n, p1 + n, p0 + n};
    } else {
        // The polygon reaches past the top, over the bud.
        Vector2 const over = d * 2.5f;
        polygon = {p0 + n, p1 + n + over, p1 - n + over, p0 - n};
    }
    if (mStemShapeIndex < 0 || mStemShapeIndex >= static_cast<int>(mLocalShapes.size())) {
        addShape(polygon);
        mStemShapeIndex = static_cast<int>(mLocalShapes.size()) - 1;
    }
    // The stem lives in world space: both lists hold the same points.
    size_t const index = static_cast<size_t>(mStemShapeIndex);
    mLocalShapes[index] = polygon;
    mWorldShapes.resize(mLocalShapes.size());
    mWorldShapes[index] = polygon;
    _updateGlobalShape(true, true);
}

// Track 0 carries growing and dying steps alike, so this is also true while the plant shrinks.
bool Plant::_isGrowTrackActive() const {
    return mTimeline.getActionUnitsForTrack(0) > 0;
}

// The order matters: the timeline moves the tip, the tip is snapped to its target, and only then
// may the next pending step start. Because of this, queued steps follow each other without an idle
// update between them.
void Plant::update(float dt) {
    mTimeline.execute(dt);
    if (Sprite* base = getMainSprite(PLANT_BASE_SPRITE_INDEX)) {
        // The ribbon stands in for this sprite, so it is hidden on every update.
        base->setVisible(false);
    }
    InteractiveObject::update(dt);
    if (mRibbon) {
        mRibbon->update(dt);
    }
    bool const growing = _isGrowTrackActive();
    if (!growing) {
        // A finished lerp can miss its end by a rounding step; the next step waits for
        // the top to equal the target.
        mTop = mTargetTop;
    }

    // This tests the target, not the moving tip, so the update after the last dying step has
    // started destroys the plant without playing that step to its end.
    if (mDead && !mDestroyed && (mTargetTop - mRibbonBase).fastLength() <= PLANT_FIRST_VERTEX_Y_OFFSET) {
        _destroyPlant();
    }

    if (mTopAnimation) {
        if (_isGrowTrackActive()) {
            if (!mTopAnimation->mPlaying) {
                mTopAnimation->play();
            }
        } else if (mTopAnimation->mPlaying) {
            mTopAnimation->pause();
        }
    }

    _updateSoundLoops();

    // Growth still pending when the plant dies is not carried out.
    if (mPendingGrowthSteps > 0 && !mDead) {
        _updatePlantGrowth();
    }
    if (mPendingDyingSteps > 0) {
        _updatePlantDying(0.0f);
    }

    _updateLeaves(dt);

    // A plant blooms once: one too short for a flower keeps an empty list.
    if (mFlowers.empty() && !mDead && mFullyGrown && !mBloomed) {
        _spawnFlowers(false);
        mBloomed = true;
        _playGroupSound(kGrowSound);
    }

    // The counter keeps the refresh going after a short lerp has ended, so the snapped end
    // position reaches the ribbon and the shape too: a step of 8 updates leaves about 22 more. The
    // mDestroyed test is essential, as _refreshStem would otherwise add a new stem shape to a
    // plant whose shapes were cleared.
    if ((_isGrowTrackActive() || mRibbonRefreshCount >= 1) && !mDestroyed) {
        --mRibbonRefreshCount;
        _refreshStem();
    }

    // mLength already includes steps that are only queued. The idle track shows that they have all
    // been played, because a living plant with a pending step has just put it on the track above.
    if (!mDead && !mFullyGrown && mLength == mMaxLength && !_isGrowTrackActive()) {
        mFullyGrown = true;
        _incrementPlantGrowthAchievement();
    }

    if (mDeathParticles && mDeathParticles->mLiveCount > 0) {
        mDeathParticles->updateParticles(dt);
        for (Vostrel::Particle& p : mDeathParticles->mParticles) {
            if (p.mAlive) {
                p.mForce += Vector2(0.0f, -10.0f);
            }
        }
    }
}

// Copies the lerped tip, texture end and width to whatever shows or collides with them. The lerps
// write only the plant's members, so nothing moves on screen without this call.
void Plant::_refreshStem() {
    Vector2 const d = mGrowthDirection;
    if (mRibbon) {
        mRibbon->setLastPointPosition(mTop);
        mRibbon->setUVStartAndEndPercentage(0.0f, mTextureEnd);
        mRibbon->setMaxWidth(mWidth);
    }
    if (Sprite* topSprite = _topSprite()) {
        topSprite->setLocalPosition2D(mTop + d * PLANT_TOP_OFFSET);
    }
    _setStemShape(mRibbonBase, mTop, false);
}

// While a step runs, the loop for growing or shrinking is set to playing and the delay on track 2
// is restarted. Once both tracks are idle, playing loops are paused. A missing entry reads as
// playing, so a plant that has never moved gets its entries written as paused on its first idle
// update.
void Plant::_updateSoundLoops() {
    if (!mWorld) {
        return;
    }
    auto& grow = mWorld->mSounds.mGrowSoundStates;
    auto& shrink = mWorld->mSounds.mShrinkSoundStates;
    if (_isGrowTrackActive()) {
        auto& states = mDead ? shrink : grow;
        SEI::EffectState const state = readState(states, mPlantIdentity);
        // A stopped loop stays stopped once the game has ended, so stopSounds is not undone by a
        // plant that is still moving.
        if (state == SEI::ES_Paused || (state == SEI::ES_Stopped && !_worldGameEnded())) {
            states[mPlantIdentity] = SEI::ES_Playing;
        }
        // The loop keeps playing until a short while after the last step.
        mTimeline.clearTrack(2);
        mTimeline.addActionToTrack(2, new Vostrel::Action_Delay(LOOPING_SOUND_BUFFER));
        return;
    }
    if (mTimeline.getActionUnitsForTrack(2) > 0) {
        return;
    }
    for (auto* states : {&grow, &shrink}) {
        if (readState(*states, mPlantIdentity) == SEI::ES_Playing) {
            (*states)[mPlantIdentity] = SEI::ES_Paused;
        }
    }
}

// Changes only loops that read as playing. After the game's end they become stopped, which
// _updateSoundLoops respects; before it they are paused and can resume with the next step.
void Plant::stopSounds() {
    if (mMute || !mWorld) {
        return;
    }
    SEI::EffectState const next = _worldGameEnded() ? SEI::ES_Stopped : SEI::ES_Paused;
    for (auto* states : {&mWorld->mSounds.mGrowSoundStates, &mWorld->mSounds.mShrinkSoundStates}) {
        if (readState(*states, mPlantIdentity) == SEI::ES_Playing) {
            (*states)[mPlantIdentity] = next;
        }
    }
}

// Water and acid only change counters and flags here, and update turns them into movement; other
// fluids go to the base class. The exception is acid on a plant already at its shortest, which is
// destroyed at once, with the remove flag left as it was.
void Plant::particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                                bool& remove) {
    int const kind = particle.mFluidType;
    bool const water = kind == TumbelConstants::FLUID_WATER;
    bool const acid = kind == TumbelConstants::FLUID_ACIDWATER;
    if (!water && !acid) {
        InteractiveObject::particleHasCollided(simulation, particle, shapeIndex, remove);
        return;
    }
    if (acid && (mTargetTop - mRibbonBase).length() <= PLANT_FIRST_VERTEX_Y_OFFSET) {
        _destroyPlant();
        return;
    }
    if (water) {
        if (mFullyGrown || mDead) {
            // It runs off.
            InteractiveObject::particleHasCollided(simulation, particle, shapeIndex, remove);
            return;
        }
        remove = true;
        // Water is used up even when the length is already at its limit but the last steps are
        // still playing. At length 60 of 62, three particles give 61, 62 and 62: all three are
        // removed, but only two steps are queued.
        mLength += 1;
        if (mLength > mMaxLength) {
            mLength = mMaxLength;
        } else {
            ++mPendingGrowthSteps;
        }
        return;
    }
    remove = true;
    mLength -= 1;
    _spawnPlantDamageParticles(particle.mPosition + mGrowthDirection * 2.0f);
    // Runs on the first acid hit only. mDead is not reset afterwards, so from here on water runs
    // off and the plant can only shrink.
    if (!mDead) {
        if (mRibbon) {
            mRibbon->playAnimation("DEATH");
        }
        if (Sprite* topSprite = _topSprite()) {
            topSprite->playAnimation("DEATH");
        }
        mFirstDyingStep = true;
        mDead = true;
        // A growth lerp left running would go on writing mTop and pull it away from the position
        // set below.
        mTimeline.clearTrack(0);
        _startFalling();
        _playGroupSound(kDeathSound);
    }
    mTop = mTargetTop;
    ++mPendingDyingSteps;
}

// Starts one growth step if the tip has reached its target; otherwise the step stays pending. The
// comparison is exact and relies on update snapping mTop once the track is idle.
void Plant::_updatePlantGrowth() {
    if (mTop != mTargetTop) {
        return;
    }
    Vector2 const d = mGrowthDirection;
    // Tip, width and texture end are remembered from before the step, because the first dying step
    // returns to them.
    mPrevTop = mTargetTop;
    mRibbonRefreshCount = PLANT_DATA_UPDATE_FRAME_COUNT;
    mPrevWidth = mWidth;
    mTargetTop += d * mSegmentLength;
    mPrevTextureEnd = mTextureEnd;

    auto* group = new Vostrel::ActionConcurrent();
    group->addAction(new Vostrel::Action_VectorLerpTo(&mTop, mTargetTop, mGrowthTime));
    group->addAction(
        new Vostrel::Action_FloatLerpTo(&mTextureEnd, mTextureEnd + kSegmentTexture, mGrowthTime));
    group->addAction(new Vostrel::Action_FloatLerpTo(&mWidth, mWidth + mWidthPerSegment, mGrowthTime));
    _addLeafMoves(*group);
    mTimeline.addActionToTrack(0, group);
    --mPendingGrowthSteps;
}

// Starts one dying step under the same condition as growth. The first goes back to the state
// before the last growth step, and later ones each take off one segment length. If the plant never
// grew, the first step moves neither tip nor width, since the previous values equal the current
// ones.
void Plant::_updatePlantDying(float) {
    if (mTop != mTargetTop) {
        return;
    }
    mRibbonRefreshCount = PLANT_DATA_UPDATE_FRAME_COUNT;
    float wantedWidth = 0.0f;
    if (mFirstDyingStep) {
        // Back to where the plant stood before its last growth step.
        mTargetTop = mPrevTop;
        mTextureEnd = mPrevTextureEnd;
        wantedWidth = mPrevWidth;
        mFirstDyingStep = false;
    } else {
        mTargetTop -= mGrowthDirection * mSegmentLength;
        wantedWidth = mWidth - mWidthPerSegment;
    }
    auto* group = new Vostrel::ActionConcurrent();
    group->addAction(new Vostrel::Action_VectorLerpTo(&mTop, mTargetTop, mDeathTime));
    group->addAction(
        new Vostrel::Action_FloatLerpTo(&mTextureEnd, mTextureEnd - kSegmentTexture, mDeathTime));
    group->addAction(new Vostrel::Action_FloatLerpTo(&mWidth, wantedWidth, mDeathTime));
    mTimeline.addActionToTrack(0, group);
    --mPendingDyingSteps;
}

// Reached from update when a dying plant gets too short, and directly from an acid hit. It may run
// more than once: particles, shape removal and achievement are guarded by mDestroyed, and the rest
// merely repeats the same settings.
void Plant::_destroyPlant() {
    mTimeline.clearTrack(0);
    if (!mDead) {
        _startFalling();
        mDead = true;
    }
    if (!mDestroyed) {
        _spawnPlantDeathParticles();
        mLocalShapes.clear();
        mWorldShapes.clear();
        // The index must be reset together with the lists, as it would otherwise point to a shape
        // that is gone.
        mStemShapeIndex = -1;
        _updateGlobalShape(true, true);
        _incrementPlantDeathAchievement();
        mDestroyed = true;
    }
    if (Sprite* topSprite = _topSprite()) {
        topSprite->setVisible(false);
    }
    if (mRibbon) {
        mRibbon->setVisible(false);
    }
    if (mWorld) {
        mWorld->mSounds.mGrowSoundStates[mPlantIdentity] = SEI::ES_Stopped;
        mWorld->mSounds.mShrinkSoundStates[mPlantIdentity] = SEI::ES_Stopped;
    }
}

// Spreads nine groups of four from near the tip (0.11 of the way) down to near the foot (0.99).
// That asks for 36 particles from a set of 30, so with an empty set the first seven groups are
// complete, the eighth gets two and the ninth, at the foot, none.
void Plant::_spawnPlantDeathParticles() {
    if (!mDeathParticles) {
        return;
    }
    Vector2 const d = mGrowthDirection;
    for (int i = 1; i <= 9; ++i) {
        Vector2 const centre = mTargetTop.lerp(mRibbonBase, 0.11f * static_cast<float>(i)) + d * 2.2f;
        for (int k = 0; k < 4; ++k) {
            addDeathParticle(*mDeathParticles, centre, 1.9f, 2.45f); // a full set drops the rest
        }
    }
}

// Releases 4 to 6 particles per acid hit. They come from the same set as the death burst, so those
// still alive leave less room for it.
void Plant::_spawnPlantDamageParticles(Vector2 const& position) {
    if (!mDeathParticles) {
        return;
    }
    int const count = std::rand() % 3 + 4;
    for (int k = 0; k < count; ++k) {
        addDeathParticle(*mDeathParticles, position, 1.2f, 1.5f);
    }
}

// Sandbox levels do not count. The callers' mFullyGrown and mDestroyed flags make each plant count
// at most once for growing and once for dying.
void Plant::_incrementPlantGrowthAchievement() {
    if (!GameSettings::currentLevelIsSandbox) {
        GameDatabase::countAchievement(kGreenThumbs, kAchievementThreshold);
    }
}

void Plant::_incrementPlantDeathAchievement() {
    if (!GameSettings::currentLevelIsSandbox) {
        GameDatabase::countAchievement(kDeforestation, kAchievementThreshold);
    }
}

void Plant::drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    InteractiveObject::drawBackground(batch, layer, debug, lineWidth);
    if (mRibbon && mRibbon->isVisible()) {
        mRibbon->draw(batch);
    }
}

// The particles are drawn whether or not the stem still exists, so the death burst stays visible
// after _destroyPlant has hidden ribbon and bud.
void Plant::draw(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    InteractiveObject::draw(batch, layer, debug, lineWidth);
    if (batch && mWorld && mDeathParticles && mDeathParticles->mLiveCount > 0) {
        mDeathParticles->drawParticles(*batch, mWorld->mEffectTextures, Vostrel::Color(255, 255, 255, 255),
                                       TumbelConstants::WORLD_LAYER_TOP_PARTICLES);
    }
}

} // namespace Tumbel
