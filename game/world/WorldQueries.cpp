// Small questions the gameplay screen, the editor and the goal state ask of a loaded
// level, and the setters they use. The answers that depend on spouts, portals,
// generators, toadstools and collectibles cover the level without such objects; the
// object classes extend them as they land.
#include "game/world/World.h"

#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/ScreenCoord.h"
#include "game/objects/Collectible.h"
#include "game/objects/Generator.h"
#include "game/objects/Spout.h"
#include "game/settings/Action_SetValue.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstantsHeader.h"
#include "game/objects/Portal.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;

namespace {

// Guards the two fluid arrays below: a kind must pass here before it is cast to size_t and used as
// an index, since a negative kind would become a huge one.
bool isFluidKind(int kind) { return kind >= 0 && kind < NUM_FLUID_TYPES; }

} // namespace

// Exactly one cloud must be left; a level with none does not count as won.
bool World::bonusWon() { return mCloudTracker.getCloudCount() == 1; }

// A single cloud outside mWorldBounds is enough to fail, whatever the others do. With no clouds
// the loop is skipped and mAllCloudsKilled alone decides.
bool World::bonusFail() {
    for (int i = 0; i < mCloudTracker.getCloudCount(); ++i) {
        if (!mCloudTracker.cloudOnScreen(i, mWorldBounds)) {
            return true;
        }
    }
    return mGoal.mAllCloudsKilled;
}

// Tiers are tested from three stars down and the first match returns, so the order matters. The
// limits are inclusive: a time exactly on one still earns that tier.
int World::getBonusNumStarSuccesses(int timeUsed, int timeRequired) {
    float const used = static_cast<float>(timeUsed);
    float const required = static_cast<float>(timeRequired);
    if (used <= required * BONUS_3_STAR_MULTIPLIER) {
        return 3;
    }
    // timeUsed is a whole number, so rounding the limit down excludes no time: with a limit of
    // 37.5, 37 passes and 38 fails either way.
    if (used <= std::floor(required * BONUS_2_STAR_MULTIPLIER)) {
        return 2;
    }
    if (used <= required * BONUS_1_STAR_MULTIPLIER) {
        return 1;
    }
    return 0;
}

// Reads the current level's time from the database and keeps it in mGoal. If there is no row or
// the value is unusable, the time already stored there is returned unchanged.
int World::getBonusTriStarTimeReq() {
    // The level name is a bound value, never part of the statement.
    Vostrel::DatabaseIterator it(1000, LevelInfoFieldNames[8], GameDatabase::kLevelInfo, LevelInfoFieldNames[1] + " = ?",
                                 Vostrel::SqlValues{GameSettings::currentLevelName});
    if (it.next()) {
        float const value = it.getFloatAtIndex(0);
        // Casting NaN, infinity or a float beyond the int range is undefined, so such values are
        // dropped first; 2.0e9 lies just under the largest 32-bit int, 2147483647.
        if (std::isfinite(value) && std::fabs(value) < 2.0e9f) {
            mGoal.mBonusTriStarTime = static_cast<int>(value);
        }
    }
    return mGoal.mBonusTriStarTime;
}

// Applies only to one level of one storyline, while the cut count is exactly one.
// mSingleCutReported is set even when no achievement manager exists, so later calls do nothing
// until it is cleared.
void World::checkOneTimeAchievements() {
    if (GameSettings::currentStoryline == STORYLINE_TUMBEL && mTouch.mSingleCutReported == 0 &&
        mTouch.mCutCount == 1 &&
        GameSettings::currentLevelPackIndex == SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX &&
        GameSettings::currentLevelIndex == SINGLECUT_ACHIEVEMENT_LEVEL_INDEX) {
        if (Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr()) {
            achievements->reportAchievement("ACH_CONFIDENCE", 100.0f, true, true);
        }
        mTouch.mSingleCutReported = 1;
    }
}

// Answers from the array filled by updateTouchSpoutCache, so it is only as fresh as that call. A
// kind of -1 asks whether any fluid is offered; other kinds out of range give false.
bool World::hasTouchSpoutFluidType(int kind) {
    if (kind == -1) {
        for (bool offered : mTouchSpoutFluids) {
            if (offered) {
                return true;
            }
        }
        return false;
    }
    return isFluidKind(kind) && mTouchSpoutFluids[size_t(kind)];
}

bool World::hasSpoutFluidType(int kind) {
    // Endless supplies come from the cache that updateInifinteSpoutCache fills, while the scan
    // after it reads each spout's queue head live.
    if (isFluidKind(kind) && mInfiniteSpoutFluids[size_t(kind)]) {
        return true;
    }
    return std::any_of(mSpouts.begin(), mSpouts.end(),
                       [kind](Spout* spout) { return spout && spout->nextFluidInQueue() == kind; });
}

// Tries the sources in turn: spouts, water held in clouds, acid water made from water and a
// toadstool, and last the generators. Only the next fluid in a generator's queue counts, not those
// behind it.
bool World::canProduce(int kind) {
    if (hasTouchSpoutFluidType(kind) || hasSpoutFluidType(kind)) {
        return true;
    }
    bool cloudHoldsWater = false;
    for (int i = 0; i < mCloudTracker.getCloudCount(); ++i) {
        cloudHoldsWater = cloudHoldsWater || mCloudTracker.getCloud(i).hasWater();
    }
    if (cloudHoldsWater && kind == FLUID_WATER) {
        return true;
    }
    // Acid water needs both ingredients, but the water may be loose particles, in a cloud or on
    // offer from a touch spout. With no live water particles, one wet cloud and one toadstool, the
    // answer is true.
    if (kind == FLUID_ACIDWATER) {
        FluidParticleSet* water = mFluidSim ? mFluidSim->getParticlesForFluid(FLUID_WATER) : nullptr;
        bool const waterAround =
            (water && water->getNumLiveParticles() > 0) || cloudHoldsWater || hasTouchSpoutFluidType(FLUID_WATER);
        bool const toadstool = std::any_of(mObjects.begin(), mObjects.end(), [](InteractiveObject* object) {
            return object && object->mType == IO_TYPE_TOADSTOOL;
        });
        if (waterAround && toadstool) {
            return true;
        }
    }
    return std::any_of(mObjects.begin(), mObjects.end(), [kind](InteractiveObject* object) {
        return object && object->mType == IO_TYPE_GENERATOR &&
               static_cast<Generator*>(object)->nextFluidInQueue() == kind;
    });
}

// Rebuilds the array from nothing, so it must run again whenever a touch spout's queue head or
// blocked mouth changes. A head outside the fluid range leaves no mark.
void World::updateTouchSpoutCache() {
    mTouchSpoutFluids.fill(false);
    for (Spout* spout : mSpouts) {
        if (spout && spout->mSpoutType == Spout::SPOUT_TOUCH && !spout->mMouthBlocked) {
            int const head = spout->nextFluidInQueue();
            if (isFluidKind(head)) {
                mTouchSpoutFluids[size_t(head)] = true;
            }
        }
    }
}

// Unlike the touch cache this takes spouts of every type, as long as the mouth is free and the
// endless fluid is a valid kind.
void World::updateInifinteSpoutCache() {
    mInfiniteSpoutFluids.fill(false);
    for (Spout* spout : mSpouts) {
        if (spout && !spout->mMouthBlocked) {
            int const endless = spout->getInfiniteSpoutFluidType();
            if (isFluidKind(endless)) {
                mInfiniteSpoutFluids[size_t(endless)] = true;
            }
        }
    }
}

namespace {

// Touch spouts of one temperature: 1 each, 999 for one with an endless supply.
int touchSpoutElements(std::vector<Spout*> const& spouts, int temperatureMode) {
    int count = 0;
    for (Spout* spout : spouts) {
        if (spout && spout->mSpoutType == Spout::SPOUT_TOUCH && spout->mTemperatureMode == temperatureMode) {
            count += spout->mInfinite ? 999 : 1;
        }
    }
    return count;
}

} // namespace

// With 3 entries in mFrozenWater and two cold touch spouts, one of them endless, the result is 3 +
// 1 + 999 = 1003.
int World::coolingElementCount() {
    return static_cast<int>(mFrozenWater.size()) + touchSpoutElements(mSpouts, Spout::TM_COLD);
}

int World::heatingElementCount() {
    return static_cast<int>(mCoalDots.size()) + touchSpoutElements(mSpouts, Spout::TM_HOT);
}

// Only the first portal is reported. Without one, callers get (-1, -1) and must test for it before
// using the position.
Vector2 World::getPortalPosition() {
    if (mPortals.empty()) {
        return Vector2(-1.0f, -1.0f);
    }
    return mPortals.front()->getWorldPosition2D();
}

float World::getPortalScreenRadius() {
    if (mPortals.empty()) {
        return 0.1f;
    }
    float const viewHeight = Vostrel::ScreenCoord::getDesignAspectRatio() * mWorldBounds.getSize().y;
    // Written as a negated comparison so that NaN is caught along with zero and negative heights,
    // before the division below.
    if (!(viewHeight > 0.0f) || !mPortals.front()->mAABB.isValid()) {
        // No world bounds yet or a portal without shapes: the answer of a level without one.
        return 0.1f;
    }
    // Half the box width as a fraction of the view height, enlarged by a fifth: a box 6 wide in a
    // view 24 high gives 6 / 2 / 24 * 1.2 = 0.15.
    return mPortals.front()->mAABB.getSize().x / 2.0f / viewHeight * 1.2f;
}

// Returns the ID of the first collectible in mObjects, or an empty string if there is none. The
// type check is what makes the static_cast valid.
std::string World::getCollectibleID() {
    for (InteractiveObject* object : mObjects) {
        if (object && object->mType == IO_TYPE_COLLECTIBLE) {
            return static_cast<Collectible*>(object)->getCollectibleID();
        }
    }
    return std::string();
}

// Sorts the collectible into exposed, partly or covered by counting how many material cells within
// its shape are empty.
void World::_collectibleIsRevealedCheck(InteractiveObject* collectible) {
    if (!collectible || collectible->mType != IO_TYPE_COLLECTIBLE || !mGrid || !mMaterialGrid) {
        return;
    }
    // The box's corners may land in either order of cells (rows run downwards).
    GridCell const a = mGrid->getCellForPos(collectible->mAABB.mMin);
    GridCell const b = mGrid->getCellForPos(collectible->mAABB.mMax);
    // Clamping keeps the index into cells within the grid. Corner columns 12 and 9 in a grid 10
    // wide give x0 = 9 and x1 = 9; a box wholly outside gives x0 above x1, so the loop does not
    // run.
    int const x0 = std::max(0, std::min(a.x, b.x)), x1 = std::min(mMaterialGrid->width - 1, std::max(a.x, b.x));
    int const y0 = std::max(0, std::min(a.y, b.y)), y1 = std::min(mMaterialGrid->height - 1, std::max(a.y, b.y));
    int inside = 0;
    int empty = 0;
    int shape = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // The box is only a rough bound; cells in it that the shape itself does not contain
            // are left out of both counts.
            if (!collectible->contains(mGrid->getCellPos(GridCell(x, y)), shape)) {
                continue;
            }
            ++inside;
            if (mMaterialGrid->cells[y * mMaterialGrid->width + x].material == MATERIAL_EMPTY) {
                ++empty;
            }
        }
    }
    // With 8 cells inside, 8 empty means exposed, 0 covered and 3 partly. The equality is tested
    // first, so a shape that holds no cell (0 == 0) counts as exposed.
    Collectible::ExposedState const state =
        empty == inside ? Collectible::ES_EXPOSED : (empty == 0 ? Collectible::ES_COVERED : Collectible::ES_PARTLY);
    static_cast<Collectible*>(collectible)->setExposed(state);
}

// Gives the first cloud's position. The zero vector for no clouds looks the same as a cloud at the
// origin, so check the count where that matters.
Vector2 World::getCloudPos() {
    return mCloudTracker.getCloudCount() > 0 ? mCloudTracker.getCloudPos(0) : Vector2::Zero;
}

// Looks at the fixed world point (8, 28) and judges by the first particle in that fluid cell only.
// An empty cell, or a first particle without a cloud, gives false.
bool World::hasFluidInTutorialCloud() {
    if (!mFluidSim) {
        return false;
    }
    GridCell const cell = mFluidSim->getFluidGrid().getCellForPos(Vector2(8.0f, 28.0f));
    FluidSimulation::ParticleList const list = mFluidSim->getParticleListForFluidCell(cell);
    if (list.empty() || !list[0]->mCloud) {
        return false;
    }
    return list[0]->mCloud->hasWater();
}

std::string World::getWorldlocationTag() const {
    Vostrel::Property const* tag = mLevelProperties.getValueForKey("LevelTag");
    return tag ? tag->asString() : std::string();
}

Vector2 World::getMaterialCellSize() const { return mGrid ? mGrid->absCellSize : Vector2::Zero; }

void World::setBGTexture(Vostrel::SharedPtr<Vostrel::Texture> background, Vostrel::SharedPtr<Vostrel::Texture> bright) {
    mBGTexture = background;
    mDraw.mBGTextureBright = bright;
    // The bonus results page shows the level's own background again.
    GameSettings::currentLevelBackgroundTexture = background;
}

// The tilt is stored as given, without scaling; before a simulation exists it is dropped, not kept
// for later.
void World::setAccelerometer(Vector2 const& tilt) {
    if (mFluidSim) {
        mFluidSim->mGravityDirection = tilt;
    }
}

// Discards touches already owned or queued, so none from before carries over. The flag is not set
// here but by an action on track 7, added after the delay; swapping the two would change when
// touches come on.
void World::allowTouches() {
    mTouch.mTouchOwners.clear();
    mTouch.mTouchQueue.clear();
    mTimeline.addActionToTrack(7, new Vostrel::Action_Delay(1.0f));
    mTimeline.addActionToTrack(7, new Action_SetValue<bool>(&mTouchesAllowed, true));
}

} // namespace Tumbel
