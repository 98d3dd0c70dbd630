// The player's fingers: queued by the handlers, acted on in preUpdate. A finger on soil
// digs, on a cloud bounces it and makes it rain, on an interactive object is handed to
// the object; on bonus levels a finger in open air makes a breeze.
#include "game/world/World.h"

#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/objects/Collectible.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Switch.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/WorldEffectSpawn.h"

#if __has_include("game/objects/Action_FadeSoundEffect.h")
#include "game/objects/Action_FadeSoundEffect.h"
#define TUMBEL_HAS_FADE_SOUND_EFFECT 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::SoundEffectInstance;
using Vostrel::Vector2;

// This file's passes, each on one world (defined below).
static void bounceCloud(World& w, World::TouchEvent event);
// False means that no breeze was made; both callers ignore the result.
static bool breezeFromTouchPoint(World& w, Vector2 const& point);
static float findLowestParticleWithinThresholdOfTouchX(FluidPool* pool, unsigned fluidType, float x,
                                                       float threshold);
static int getTouchOwnerForPos(World& w, Vector2 const& position, void*& object);
static void handleRainSound(World& w, bool rained, int soundMode);
static void queueTouch(World& w, int kind, int finger, Vector2 const& position, Vector2 const& previous);
static bool rainFromFinger(World& w, World::TouchEvent& event, float dt, int soundMode);
static void updateFirstCut(World& w, int finger, bool touchDown);

namespace {

// Drops of a tap land in three columns this far apart (0.85 x TOUCH_RADIUS).
constexpr float kRainColumnSpacing = 2.55f;
// Start value of the nearest-object search: an object this far away or farther is never picked.
constexpr float kNoObjectDistance = 9999.9f;
constexpr int kBreezeSearchRadius = 12;

// Accepts null, so callers can pass a particle pointer they have not checked.
bool isCloudKind(FluidParticle const* p) {
    return p && (p->mFluidType == FLUID_CLOUD || p->mFluidType == FLUID_CLOUDWATER);
}

} // namespace

// ---- the handlers: queue only ----

void World::handleTouchDown(int finger, Vector2 const& position) {
    // A down has no motion, so the previous position equals the current one.
    queueTouch(*this, 0, finger, position, position);
}

void World::handleTouchMoved(int finger, Vector2 const& position, Vector2 const& previous) {
    queueTouch(*this, 1, finger, position, previous);
}

void World::handleTouchUp(int finger, Vector2 const& position) {
    queueTouch(*this, 2, finger, position, position);
}

// Appends an event while touches are allowed.
void queueTouch(World& w, int kind, int finger, Vector2 const& position, Vector2 const& previous) {
    // Events that arrive while touches are off are dropped, not held back for later.
    if (!w.mTouchesAllowed) {
        return;
    }
    World::TouchEvent event;
    event.kind = kind;
    event.finger = finger;
    event.position = position;
    event.previousPosition = previous;
    w.mTouch.mTouchQueue.push_back(event);
}

// ---- who owns a touch ----

// 0 the finger digs, 1 an object (given in object), 2 it lies on a cloud.
int getTouchOwnerForPos(World& w, Vector2 const& position, void*& object) {
    // Cleared first, so the caller reads null whenever the finger lands on no object.
    object = nullptr;
    InteractiveObject* nearest = nullptr;
    float nearestDistance = kNoObjectDistance;
    float slop = 0.0f;
    // Walks backwards, so of two overlapping objects the one later in mObjects wins. The strict
    // comparison of distances below keeps the same preference on a tie.
    for (auto it = w.mObjects.rbegin(); it != w.mObjects.rend(); ++it) {
        InteractiveObject* candidate = *it;
        // A collectible takes a finger only once fully uncovered.
        if (candidate->mType == IO_TYPE_COLLECTIBLE) {
            if (static_cast<Collectible*>(candidate)->getExposed() != Collectible::ES_EXPOSED) {
                continue;
            }
        } else if (!candidate->mInteractive) {
            continue;
        }
        if (!candidate->mAABB.isValid()) {
            continue;
        }
        Vector2 const grow(INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS, INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS);
        // The grown box is a cheap first test before the shape tests. It also bounds near misses:
        // a larger getTouchRadiusSlop cannot reach an object whose grown box does not contain the
        // point.
        Vostrel::AABB const box(candidate->mAABB.mMin - grow, candidate->mAABB.mMax + grow);
        if (!box.contains(position)) {
            continue;
        }
        int shape = -1;
        // A direct hit ends the search at once, so it beats both a cloud and a nearer edge of some
        // other object. An exposed collectible that is not interactive fails here but can still be
        // found as the nearest object.
        if (candidate->contains(position, shape) && candidate->mInteractive) {
            object = candidate;
            return 1;
        }
        Vector2 closest;
        Vector2 normal;
        float const distance = candidate->getClosestPoint(position, closest, normal);
        // The slop is taken along with the distance, since each object may have its own.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = candidate;
            slop = candidate->getTouchRadiusSlop();
        }
    }
    // Fluid is tested after direct hits but before near misses: a finger on a cloud just beside an
    // object gets the cloud.
    if (w.mFluidSim && w.mFluidSim->positionInFluid(position)) {
        return 2;
    }
    if (!nearest) {
        w.mTouchHitObject = false;
        return 0;
    }
    if (nearestDistance <= slop) {
        w.mTouchHitObject = true;
        object = nearest;
        return 1;
    }
    return 0;
}

// ---- the three kinds of event ----

void World::_processTouchDown(TouchEvent& event, float dt) {
    // If this finger still holds an object from an earlier down, that object gets its up first;
    // otherwise it would be left waiting for one once the owner entry is overwritten below.
    auto held = mTouch.mTouchOwners.find(event.finger);
    if (held != mTouch.mTouchOwners.end() && held->second.kind == 1 && held->second.owner) {
        held->second.owner->handleTouchUp(event.position);
    }
    void* found = nullptr;
    int kind = getTouchOwnerForPos(*this, event.position, found);
    auto* object = static_cast<InteractiveObject*>(found);

    // With both ends equal, the capsule is a disc around the finger. The result lists the
    // materials that were removed, and dirt among them is what makes this a cut; clearing other
    // materials sets no cut flag.
    if (kind == 0) {
        std::vector<MaterialType> const dug =
            mTerrain._clearMaterialInCapsule(mMaterialGrid, event.position, event.position);
        if (std::find(dug.begin(), dug.end(), MATERIAL_DIRT) != dug.end()) {
            updateFirstCut(*this, event.finger, true);
            mTouch.mCutting = true;
            mPlayerInteracted = true;
        } else if (dug.empty() && mBonusLevel) {
            breezeFromTouchPoint(*this, event.position);
        }
    } else if (kind == 1) {
        // An object that takes no touches turns the finger into a digging one. Nothing is cleared
        // on this down; digging starts with the finger's next move.
        if (!object || !object->mInteractive) {
            kind = 0;
            object = nullptr;
        } else {
            object->handleTouchDown(event.position);
            mPlayerInteracted = true;
        }
    } else {
        mRain.mFingerOnCloud = true;
        bounceCloud(*this, event);
        // While an earlier tap's rain is pending, a further tap bounces the cloud and plays the
        // sound but takes no water.
        if (!mRain.mTapToRainPending) {
            int* columns = event.rainColumns;
            // Draws the columns 0, 1 and 2 in random order by rerolling repeats. If the first draw
            // is 2, the second rerolls until it is 0 or 1, and the third can only be the one left
            // over.
            columns[0] = std::rand() % 3;
            do {
                columns[1] = std::rand() % 3;
            } while (columns[1] == columns[0]);
            do {
                columns[2] = std::rand() % 3;
            } while (columns[2] == columns[0] || columns[2] == columns[1]);
            // With hold false the hold timer is skipped and the drop falls now in the first drawn
            // column.
            bool const rained = _rainAtTouchX(event, dt, false, columns[0]);
            // While this flag is set, finger moves bring no rain of their own.
            mRain.mRainThrowOut = true;
            mRain.mTapToRainPending = true;
            // A finger's first tap stays the key until the map is cleared; a later tap of
            // the same finger only resets the count.
            mTouch.mRepeatRains[event] = 2;
            playOneShot(rained ? 604 : 606);
        } else {
            playOneShot(606);
        }
        mPlayerInteracted = true;
    }

    // Creates the entry or overwrites the old one. Moves and ups look the finger up here and
    // return early without it, so this has to happen for each kind of down.
    TouchOwner& owner = mTouch.mTouchOwners[event.finger];
    owner.kind = kind;
    owner.owner = kind == 1 ? object : nullptr;
    // Star seeds track the finger here (StarSeed::trackPlayerFinger) once they are level
    // objects.
}

void World::_processTouchMoved(TouchEvent& event, float dt) {
    auto entry = mTouch.mTouchOwners.find(event.finger);
    if (entry == mTouch.mTouchOwners.end()) {
        return;
    }
    TouchOwner& owner = entry->second;
    Vector2 const position = event.position;
    Vector2 const previous = event.previousPosition;
    // The entry starts at zero on the finger's first move. It sums the path length, not the
    // distance from the start, so moving back and forth counts in full.
    float& travelled = mTouch.mFingerDistances[event.finger];
    travelled += (previous - position).length();

    bool converted = false;
    Vector2 extraDig;
    // A cloud finger becomes a digging one only after enough travel and only where nothing else
    // would own the touch, so a small wobble on the cloud's rim does not start a cut.
    if (owner.kind == 2 && travelled >= TOUCH_CONVERSION_DISTANCE) {
        void* found = nullptr;
        if (getTouchOwnerForPos(*this, position, found) == 0) {
            owner.kind = 0;
            owner.owner = nullptr;
            converted = true;
            // No direction without motion: then there is no cut ahead.
            Vector2 const motion = position - previous;
            float const length = motion.length();
            if (length > 1e-6f) {
                // Scales the motion to 1.5 conversion distances. For a motion of (3, 4) the length
                // is 5, so with a conversion distance D the extra cut is (0.9 D, 1.2 D).
                extraDig = motion * (1.5f * TOUCH_CONVERSION_DISTANCE / length);
            }
            if (mSounds.mRainSound && mSounds.mRainSound->getState() == SoundEffectInstance::ES_Playing) {
                mSounds.mRainFadeOutRequested = true;
            }
        }
    }

    // This tests the kind after a possible conversion, so a finger converted above digs in this
    // same call.
    if (owner.kind == 1) {
        InteractiveObject* object = owner.owner;
        if (object) {
            object->handleTouchMoved(position, previous);
            mPlayerInteracted = true;
            void* found = nullptr;
            int const kind = getTouchOwnerForPos(*this, position, found);
            // The object is asked about the lost touch only once the finger is no longer on it. If
            // it answers true it stays the owner and goes on receiving the moves, wherever the
            // finger is.
            if (found != object && !object->handleLostTouch()) {
                auto* other = static_cast<InteractiveObject*>(found);
                if (kind == 1 && other && other->mInteractive) {
                    // The new owner gets no down call here; the next thing it receives is a move
                    // or the up.
                    owner.owner = other;
                } else {
                    owner.kind = 0;
                    owner.owner = nullptr;
                }
            }
        }
    } else if (owner.kind == 2) {
        mPlayerInteracted = true;
        if (!mRain.mRainThrowOut) {
            rainFromFinger(*this, event, dt, 0);
        }
    } else {
        // The capsule spans the whole way from the previous point, so a fast finger leaves no
        // uncut gaps between two events.
        std::vector<MaterialType> const dug =
            mTerrain._clearMaterialInCapsule(mMaterialGrid, previous, position);
        if (std::find(dug.begin(), dug.end(), MATERIAL_DIRT) != dug.end()) {
            updateFirstCut(*this, event.finger, false);
            // The cut ahead is made only when this move removed dirt, and only on the move that
            // converted the finger.
            if (converted && extraDig.squaredLength() > 0.0f) {
                mTerrain._clearMaterialInCapsule(mMaterialGrid, position, position + extraDig);
            }
            mTouch.mCutting = true;
            mPlayerInteracted = true;
        }
        // The cutting flag lasts until an owned finger lifts. Until then no digging finger brings
        // rain or makes a breeze, even where it crosses open air.
        if (!mTouch.mCutting) {
            FluidSimulation::ParticleList const under =
                mFluidSim->getParticleListForFluidCell(mFluidSim->getFluidGrid().getCellForPos(position));
            if (mFluidSim->positionInFluid(position)) {
                mRain.mDraggedOffCloud = false;
                if (!mRain.mRainThrowOut) {
                    // Passes sound mode 1, then turns the finger into a cloud finger, so its next
                    // moves take the branch above.
                    rainFromFinger(*this, event, dt, 1);
                    owner.kind = 2;
                    owner.owner = nullptr;
                }
            } else if (mBonusLevel && mTimeline.getActionUnitsForTrack(3) == 0) {
                // The delay on track 3 works as a cooldown: while the track holds an action, no
                // further breeze is started by a move. It is added even if the breeze call
                // returned false.
                if (under.empty()) {
                    breezeFromTouchPoint(*this, position);
                    mTimeline.addActionToTrack(3, new Vostrel::Action_Delay(BREEZE_DELAY));
                }
            } else if (mRain.mFingerOnCloud) {
                // Set before the rain call, because _rainAtTouchX then uses the cloud of the last
                // rain particle instead of looking under the finger, where there is no fluid now.
                mRain.mDraggedOffCloud = true;
                if (!mRain.mRainThrowOut) {
                    rainFromFinger(*this, event, dt, 1);
                    owner.kind = 2;
                    owner.owner = nullptr;
                }
            }
        }
    }
    // Star seeds track the finger here once they are level objects.
}

void World::_processTouchUp(TouchEvent& event) {
    // Released before the owner lookup, so the first-cut slot is freed even for a finger without
    // an owner entry.
    if (mTouch.mFirstCutFinger == event.finger) {
        mTouch.mFirstCutFinger = -1;
    }
    auto entry = mTouch.mTouchOwners.find(event.finger);
    if (entry == mTouch.mTouchOwners.end()) {
        return;
    }
    if (entry->second.kind == 1 && entry->second.owner) {
        entry->second.owner->handleTouchUp(event.position);
    }
    // These two flags are shared by the fingers, so lifting one clears them for the others as
    // well.
    mRain.mFingerOnCloud = false;
    mRain.mDraggedOffCloud = false;
    mTouch.mTouchOwners.erase(entry);
    // Without this the next touch of the same finger would start with old travel and could convert
    // too early.
    mTouch.mFingerDistances.erase(event.finger);
    if (mDigSound && mDigSound->getState() == SoundEffectInstance::ES_Playing) {
        mDigSound->pause();
    }
    if (mSounds.mRainSound && mSounds.mRainSound->getState() == SoundEffectInstance::ES_Playing) {
        mSounds.mRainFadeOutRequested = true;
    }
    // A stroke counts once, at the first lift after dirt was dug, however many moves it took.
    if (mTouch.mCutting) {
        mTouch.mCutCount += 1;
        mTouch.mCutting = false;
    }
    // Star seeds stop tracking the finger here once they are level objects.
    if (mGameState) {
        mGameState->_notifyTouch();
    }
}

void updateFirstCut(World& w, int finger, bool touchDown) {
    // The first finger to dig dirt takes the slot, with -1 meaning free. Its own later moves
    // return below, so the achievement is considered for another finger, or for a new down.
    if (w.mTouch.mFirstCutFinger == -1) {
        w.mTouch.mFirstCutFinger = finger;
        return;
    }
    if (!touchDown && finger == w.mTouch.mFirstCutFinger) {
        return;
    }
    // Counts the downs and moves in the queue and leaves out ups. The events of the frame must
    // therefore still be in the queue while they are being processed.
    int const active = static_cast<int>(
        std::count_if(w.mTouch.mTouchQueue.begin(), w.mTouch.mTouchQueue.end(),
                      [](World::TouchEvent const& e) { return e.kind == 0 || e.kind == 1; }));
    if (!GameSettings::currentLevelIsSandbox && active > 1) {
        Vostrel::AchievementManager::getInstancePtr()->reportAchievement("ACH_EFFICIENT_CUT", 100.0f, true, false);
        w.mEfficientCutReported = true;
    }
}

// ---- rain ----

// A cloud or digging finger rains; returns what _rainAtTouchX returned.
bool rainFromFinger(World& w, World::TouchEvent& event, float dt, int soundMode) {
    // Column -1 is a placeholder: with hold true the column is drawn inside, or not used at all in
    // a sweep.
    bool const rained = w._rainAtTouchX(event, dt, true, -1);
    // The magnet is added whether or not a drop fell.
    World::MagnetInfo magnet;
    magnet.radius = CLOUD_WATER_MAGNET_TOUCH_RADIUS;
    magnet.position = event.position;
    w.mTouch.mMagnets.push_back(magnet);
    handleRainSound(w, rained, soundMode);
    return rained;
}

// Scans the pool for the smallest y among particles of the kind within the threshold of x. At x 10
// and threshold 2.55, particles at (12, 40), (8, 38) and (13, 30) give 38, since the last is 3
// away. An empty pool gives 0; with no match the first particle's height is used.
float findLowestParticleWithinThresholdOfTouchX(FluidPool* pool, unsigned fluidType, float x,
                                                float threshold) {
    if (!pool || pool->mParticles.empty()) {
        return 0.0f;
    }
    bool found = false;
    float lowest = 0.0f;
    for (FluidParticle const* p : pool->mParticles) {
        if (static_cast<unsigned>(p->mFluidType) != fluidType || std::fabs(p->mPosition.x - x) > threshold) {
            continue;
        }
        if (!found || p->mPosition.y < lowest) {
            lowest = p->mPosition.y;
            found = true;
        }
    }
    return found ? lowest : pool->mParticles.front()->mPosition.y;
}

namespace {

// Whether a drop at the point would land on one of the latest drops, in filled terrain
// or inside an object a switch drives.
bool rainDropBlocked(World& world, Vector2 const& drop) {
    // A drop too near one of the latest drops would land on it.
    bool blocked = false;
    // Empty slots and drops that have died since do not block.
    for (int i = 0; i < world.mRain.mRecentRainDrops.getCount() && !blocked; ++i) {
        FluidParticle* const* recent = world.mRain.mRecentRainDrops.goBack(i);
        if (!recent || !*recent || !(*recent)->mAlive) {
            continue;
        }
        // Compared as squares to avoid a root: with an interaction radius of 2 the reach is 1.5,
        // so a drop 1.4 away is blocked (1.96 against 2.25).
        float const reach = 0.75f * (*recent)->mInteractionRadius;
        blocked = ((*recent)->mPosition - drop).squaredLength() < reach * reach;
    }
    // The cell comes from mGrid but indexes the material grid row by row, so the two grids must
    // have the same layout.
    GridCell const cell = world.mGrid->getCellForPos(drop);
    bool inRock = world.mMaterialGrid->cells[cell.y * world.mMaterialGrid->width + cell.x].collisionStatus ==
                  World::COLLISION_FILLED;
    // Rain never falls inside an object a switch drives.
    for (size_t s = 0; s < world.mSwitches.size() && !inRock; ++s) {
        for (InteractiveObject* driven : world.mSwitches[s]->getConnectedObjects()) {
            int shape = -1;
            if (driven && driven->contains(drop, shape)) {
                inRock = true;
                break;
            }
        }
    }
    return blocked || inRock;
}

// The cloud's water particle falls as a fresh water drop at the point, with a splash;
// with the water pool full the water stays in the cloud.
void releaseRainDrop(World& world, Cloud& cloud, FluidParticle& water, Vector2 const& drop) {
    // Turned by 0.00001 rad so the drop is never exactly vertical.
    float const turn = 0.00001f;
    Vector2 const kick(
        RAIN_KICKSTART_VELOCITY.x * std::cos(turn) - RAIN_KICKSTART_VELOCITY.y * std::sin(turn),
        RAIN_KICKSTART_VELOCITY.x * std::sin(turn) + RAIN_KICKSTART_VELOCITY.y * std::cos(turn));
    // The kick enters only through the second point, drop minus kick. The old particle's
    // temperature carries over to the new drop.
    FluidParticle* fresh = world.mFluidSim->addParticle(
        FLUID_WATER, FluidDescriptions[FLUID_WATER].particleMass, drop, drop - kick, water.mTemperature);
    // The caller has already taken the water out of the cloud, so it must either go back or be
    // removed from the simulation. Removal waits until the new drop exists, so a full pool loses
    // no water.
    if (!fresh) {
        // The water pool is full: the water stays in the cloud.
        cloud.addWaterToCloud(&water);
    } else {
        world.mFluidSim->removeParticle(water);
        // Recorded at once, so the next drop of the same sweep is already checked against this
        // one.
        world.mRain.mRecentRainDrops.push(fresh);
        // Writes both fields, so an old entry under the same particle pointer does not linger.
        World::NoReabsorbData& noReabsorb = world.mRain.mNoReabsorb[fresh];
        noReabsorb.timeLeft = world.mRain.mNoReabsorbTimeout;
        noReabsorb.cloud = &cloud;
        if (world.mEffects.mDigParticles) {
            float const d = Vostrel::randomRange(2.0f, 3.0f);
            float const e = Vostrel::randomRange(8.0f, 12.0f);
            Vector2 const at(drop.x + Vostrel::randomRange(-1.0f, 1.0f), drop.y + 1.0f);
            float const life = Vostrel::randomRange(0.75f, 1.5f);
            float const angle = static_cast<float>(std::rand() % 360);
            // The opposite sign of EffectSpawn::randomSpin's draw.
            float const spin = -EffectSpawn::randomSpin(30, 59);
            if (Vostrel::Particle* splash =
                    EffectSpawn::take(*world.mEffects.mDigParticles, 0.0f, at, at, angle, Vector2(d, d),
                                      Vector2::Zero, life, spin, 36)) {
                // Replaces the constant size passed above: the splash grows from 2 to 3 units
                // across to 8 to 12.
                splash->mStartSize = Vector2(d, d);
                splash->mEndSize = Vector2(e, e);
                splash->mShrinkStart = 0.0f;
                splash->mColorScale = 0.15f;
            }
        }
    }
}

} // namespace

// Takes water from the touched cloud and lets it fall at the finger. A tap (hold false) gives one
// drop in the given column; a held finger gives one drop per timer period, or a row of drops when
// it moved sideways fast enough. True does not prove that a drop fell: it is also returned while
// the hold timer runs and when the place was blocked.
bool World::_rainAtTouchX(TouchEvent event, float dt, bool hold, int column) {
    if (!mFluidSim || !mMaterialGrid) {
        return false;
    }
    Vector2 const position = event.position;
    float const previousX = event.previousPosition.x;
    bool sweep = false;
    if (hold) {
        if (std::fabs(previousX - position.x) > RAIN_HOLD_THRESHOLD) {
            sweep = true;
        } else if (mRain.mRainHoldTimer <= TOUCH_TO_RAIN_TIMER) {
            mRain.mRainHoldTimer += dt;
            mRain.mRainHappened = false;
            return true;
        } else {
            mRain.mRainHoldTimer = 0.0f;
        }
    }

    FluidParticle* touched = nullptr;
    if (!mRain.mDraggedOffCloud) {
        FluidSimulation::ParticleList const list =
            mFluidSim->getParticleListForFluidCell(mFluidSim->getFluidGrid().getCellForPos(position));
        if (list.empty()) {
            return false;
        }
        // The first particle in the cell stands for the whole cell: if it is not of a cloud kind
        // there is no rain, whatever else is there.
        touched = list[0];
        if (!isCloudKind(touched)) {
            mRain.mRainHappened = false;
            return false;
        }
        mRain.mLastRainParticle = touched;
    } else {
        touched = mRain.mLastRainParticle;
        // The remembered particle may have died or left its cloud since it was stored, so both are
        // checked before its cloud is used.
        if (!touched || !touched->mAlive || !touched->mCloud) {
            return false;
        }
    }
    Cloud* cloud = touched->mCloud;
    if (!cloud) {
        return false;
    }

    bool took = false;
    float const towardsPrevious = previousX < position.x ? -1.0f : 1.0f;
    float sweepX = position.x;
    // A tap or timed drop leaves after one pass. A sweep goes on until it reaches the previous x
    // or the water runs out; it moves on even when a place is blocked, so water put back cannot
    // keep it looping there.
    while (cloud->hasWater()) {
        FluidParticle* water = cloud->removeLowestWaterParticle();
        if (!water) {
            break;
        }
        took = true;
        mRain.mRainHappened = true;
        // Read now because releaseRainDrop may remove the particle, after which it must not be
        // touched.
        float const waterRadius = water->mInteractionRadius;

        float dropX = sweepX;
        if (!sweep) {
            int c = column;
            if (hold) {
                // Never the same column twice in a row, so that timed drops do not stack: after
                // column 1 comes 0 or 2.
                do {
                    c = std::rand() % 3;
                } while (c == mRain.mLastRainColumn);
            }
            // The clamp keeps an out-of-range column from a tap within the three. Columns 0, 1 and
            // 2 give offsets of -2.55, 0 and 2.55.
            c = std::min(std::max(c, 0), 2);
            dropX = position.x + static_cast<float>(c - 1) * kRainColumnSpacing;
            mRain.mLastRainColumn = c;
        }
        Vector2 const drop(
            dropX, findLowestParticleWithinThresholdOfTouchX(cloud, FLUID_CLOUD, dropX, kRainColumnSpacing));

        if (rainDropBlocked(*this, drop)) {
            cloud->addWaterToCloud(water);
        } else {
            releaseRainDrop(*this, *cloud, *water, drop);
        }

        if (!sweep) {
            return true;
        }
        // Steps back from the finger towards its previous x. From 10 to 4 with a radius of 2 the
        // step is 1.5, so places are tried at 10, 8.5, 7 and 5.5, and reaching 4 ends the sweep.
        // The factor 0.75 is the one rainDropBlocked uses for its reach.
        sweepX += towardsPrevious * 0.75f * waterRadius;
        if ((towardsPrevious < 0.0f && sweepX <= previousX) || (towardsPrevious > 0.0f && sweepX >= previousX)) {
            return true;
        }
    }
    // Reached when the cloud runs dry; true if at least one water particle was taken.
    return took;
}

void bounceCloud(World& w, World::TouchEvent event) {
    FluidSimulation::ParticleList const list =
        w.mFluidSim->getParticleListForFluidCell(w.mFluidSim->getFluidGrid().getCellForPos(event.position));
    // A cloud particle need not belong to a cloud, hence the last test.
    if (!list.empty() && isCloudKind(list[0]) && list[0]->mCloud) {
        list[0]->mCloud->bounceCloud();
    }
}

// soundMode 0: a cloud finger's move; 1: a digging finger reaching fluid or dragged off.
void handleRainSound(World& w, bool rained, int soundMode) {
    if (!w.mSounds.mRainSound) {
        return;
    }
    SoundEffectInstance::EffectState const state = w.mSounds.mRainSound->getState();
    if (!rained) {
        if (state == SoundEffectInstance::ES_Playing) {
            w.mSounds.mRainFadeOutRequested = true;
        }
        return;
    }
    // In mode 0 a finger still waiting on the hold timer counts as raining but has dropped
    // nothing, so the sound does not start yet. Mode 1 starts it without that wait.
    if (soundMode == 0 && !w.mRain.mRainHappened) {
        return;
    }
    if (state == SoundEffectInstance::ES_Stopped) {
        w.mSounds.mRainSound->play(1.0f);
        w.mSounds.mRainFadeInRequested = true;
    } else if (state == SoundEffectInstance::ES_Paused) {
        // A paused sound starts over from its beginning; one that is already playing is left
        // alone.
        w.mSounds.mRainSound->setPlaybackPosition(0.0f);
        if (soundMode == 0) {
            w.mSounds.mRainSound->play(1.0f);
        } else {
            w.mSounds.mRainSound->resume();
        }
        w.mSounds.mRainFadeInRequested = true;
    }
}

// Carries out the fade requests gathered since the last call, at most one fade however many
// fingers asked. Fade-out wins over fade-in. Both flags are cleared before the early return, so a
// request made without a sound does not take effect later.
void World::_applyRainSoundFade() {
    bool const fadeOut = mSounds.mRainFadeOutRequested;
    bool const fadeIn = mSounds.mRainFadeInRequested && !fadeOut;
    mSounds.mRainFadeOutRequested = false;
    mSounds.mRainFadeInRequested = false;
    if (!mSounds.mRainSound || (!fadeIn && !fadeOut)) {
        return;
    }
    if (fadeIn) {
        // Silenced first so that the fade rises from zero, whatever volume the last fade left.
        mSounds.mRainSound->setVolume(0.0f);
    }
    // Drops a fade still in progress, which would otherwise run before or against the new one.
    mSoundTimeline.clearTrack(0);
#ifdef TUMBEL_HAS_FADE_SOUND_EFFECT
    mSoundTimeline.addActionToTrack(
        0, new Action_FadeSoundEffect(mSounds.mRainSound, fadeIn ? 0.6f : 0.0f,
                                      fadeIn ? AMBIENT_RAIN_FADE_IN : AMBIENT_RAIN_FADE_OUT, fadeOut));
#else
    // Without the fade action the sound goes to its end volume at once.
    if (fadeOut) {
        mSounds.mRainSound->pause();
    } else {
        mSounds.mRainSound->setVolume(0.6f);
    }
#endif
}

// ---- breezes ----

// A breeze from the touch point (bonus levels); false when the point has no breeze.
bool breezeFromTouchPoint(World& w, Vector2 const& point) {
    // A cell that holds fluid particles gets no breeze.
    if (!w.mFluidSim->getParticleListForFluidCell(w.mFluidSim->getFluidGrid().getCellForPos(point)).empty()) {
        return false;
    }
    GridCell const cell = w.mGrid->getCellForPos(point);
    Vector2 breezePoint = point;
    if (w.mMaterialGrid->cells[cell.y * w.mMaterialGrid->width + cell.x].collisionStatus ==
        World::COLLISION_FILLED) {
        // A point inside filled terrain is moved to the closest edge cell within the search
        // radius. Getting the starting cell back counts as none found, since that cell is filled
        // and not an edge.
        GridCell const edge = w.mTerrain._getClosestGridCellFromColStatus(
            w.mMaterialGrid, cell, kBreezeSearchRadius, World::COLLISION_EDGE);
        if (edge == cell) {
            return false;
        }
        Vector2 const centre = w.mGrid->getCellPos(edge);
        Vector2 const away = centre - point;
        float const length = away.length();
        // Goes past the edge cell's centre by the gap, along the line from the finger. With the
        // finger at (0, 0), the centre at (3, 4) and a gap g, the breeze starts at (3 + 0.6 g, 4 +
        // 0.8 g). If the two points coincide there is no direction, and the centre itself is used.
        breezePoint =
            length > 1e-6f ? centre + away * (static_cast<float>(World::BREEZE_EDGE_GAP) / length) : centre;
    }
    w._generateBreeze(breezePoint);
    return true;
}

} // namespace Tumbel
