// Small questions the gameplay screen, the editor and the goal state ask of a loaded
// level, and the setters they use. The answers that depend on spouts, portals,
// generators, toadstools and collectibles cover the level without such objects; the
// object classes extend them as they land.
#include "game/world/World.h"

#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/ScreenCoord.h"
#include "game/settings/Action_SetValue.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstantsHeader.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"

#include <cmath>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;

namespace {

bool isFluidKind(int kind) { return kind >= 0 && kind < NUM_FLUID_TYPES; }

} // namespace

bool World::bonusWon() { return mCloudTracker.getCloudCount() == 1; }

bool World::bonusFail() {
    for (int i = 0; i < mCloudTracker.getCloudCount(); ++i) {
        if (!mCloudTracker.cloudOnScreen(i, mWorldBounds)) {
            return true;
        }
    }
    return mAllCloudsKilled;
}

int World::getBonusNumStarSuccesses(int timeUsed, int timeRequired) {
    float const used = static_cast<float>(timeUsed);
    float const required = static_cast<float>(timeRequired);
    if (used <= required * BONUS_3_STAR_MULTIPLIER) {
        return 3;
    }
    if (used <= std::floor(required * BONUS_2_STAR_MULTIPLIER)) {
        return 2;
    }
    if (used <= required * BONUS_1_STAR_MULTIPLIER) {
        return 1;
    }
    return 0;
}

int World::getBonusTriStarTimeReq() {
    // The level name is a bound value, never part of the statement.
    Vostrel::DatabaseIterator it(1000, LevelInfoFieldNames[8], GameDatabase::kLevelInfo, LevelInfoFieldNames[1] + " = ?",
                                 Vostrel::SqlValues{GameSettings::currentLevelName});
    if (it.next()) {
        float const value = it.getFloatAtIndex(0);
        if (std::isfinite(value) && std::fabs(value) < 2.0e9f) {
            mBonusTriStarTime = static_cast<int>(value);
        }
    }
    return mBonusTriStarTime;
}

void World::checkOneTimeAchievements() {
    if (GameSettings::currentStoryline == STORYLINE_TUMBEL && mSingleCutReported == 0 && mCutCount == 1 &&
        GameSettings::currentLevelPackIndex == SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX &&
        GameSettings::currentLevelIndex == SINGLECUT_ACHIEVEMENT_LEVEL_INDEX) {
        if (Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr()) {
            achievements->reportAchievement("ACH_CONFIDENCE", 100.0f, true, true);
        }
        mSingleCutReported = 1;
    }
}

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
    // Spouts' queued fluids join this once the spout class lands.
    return isFluidKind(kind) && mInfiniteSpoutFluids[size_t(kind)];
}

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
    // Acid from water needs a toadstool, and generators' queues count: both join this
    // once their classes land; a level without them makes nothing more.
    return false;
}

void World::updateTouchSpoutCache() {
    mTouchSpoutFluids.fill(false);
    // Working touch spouts mark their queue heads here once the spout class lands.
}

void World::updateInifinteSpoutCache() {
    mInfiniteSpoutFluids.fill(false);
    // Unblocked spouts mark their endless fluid here once the spout class lands.
}

int World::coolingElementCount() { return static_cast<int>(mFrozenWater.size()); }

int World::heatingElementCount() { return static_cast<int>(mCoalDots.size()); }

Vector2 World::getPortalPosition() {
    // The first portal's world position joins this once the portal class lands.
    return Vector2(-1.0f, -1.0f);
}

float World::getPortalScreenRadius() {
    // The first portal's box joins this once the portal class lands.
    return 0.1f;
}

std::string World::getCollectibleID() { return std::string(); }

void World::_collectibleIsRevealedCheck(InteractiveObject* collectible) {
    // Counting the uncovered cells under the collectible's shape joins this once the
    // collectible class lands.
    (void)collectible;
}

Vector2 World::getCloudPos() {
    return mCloudTracker.getCloudCount() > 0 ? mCloudTracker.getCloudPos(0) : Vector2::Zero;
}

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
    mBGTextureBright = bright;
}

void World::setAccelerometer(Vector2 const& tilt) {
    if (mFluidSim) {
        mFluidSim->mGravityDirection = tilt;
    }
}

void World::allowTouches() {
    mTouchOwners.clear();
    mTouchQueue.clear();
    mTimeline.addActionToTrack(7, new Vostrel::Action_Delay(1.0f));
    mTimeline.addActionToTrack(7, new Action_SetValue<bool>(&mTouchesAllowed, true));
}

} // namespace Tumbel
