// What happens when two fluid kinds meet: water and cloud water join clouds, acid water
// turns water into acid and burns clouds (on a bonus level the whole cloud, one particle
// per 0.01 s), the two cloud hooks of the fluid simulation, and the removal of the cloud
// water that acid burnt.
//
// The records of one step arrive together, and a record may name a particle that an
// earlier record of the same step already converted or removed: such records are
// skipped, so a removed particle is never worked on (nor removed) again.
#include "game/world/World.h"

#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;

// This file's passes, each on one world (defined below).
static void acidBurnEffects(World& w, Vector2 const& position);
static void checkAcidRainAchievement(World& w);

namespace {

using Records = std::vector<FluidSimulation::FluidCollisionRecord>;

Records const& recordsOf(void* data) {
    static Records const kNone;
    return data ? *static_cast<Records const*>(data) : kNone;
}

bool alive(FluidParticle const* p) {
    return p && p->mAlive;
}

// Whether a particle of the kind can be added. A conversion into a full pool would
// remove the particle without a replacement, so the reactions leave it as it is instead.
bool poolHasRoom(FluidSimulation& simulation, int kind) {
    FluidParticleSet* set = simulation.getParticlesForFluid(kind);
    return set && set->getNumLiveParticles() < set->getCapacity();
}

// The cloud of a record's cloud particle (its second) when both particles live and the
// cloud can hold one more drop; null otherwise.
Cloud* cloudWithRoom(FluidSimulation::FluidCollisionRecord const& r) {
    if (!alive(r.first) || !alive(r.second)) {
        return nullptr;
    }
    Cloud* cloud = r.second->mCloud;
    return cloud && !cloud->isFull() ? cloud : nullptr;
}

// The speed per step above which water entering a cloud is slowed down, and its square.
constexpr float kCloudEntrySpeed = 0.3f;
constexpr float kCloudEntrySpeedSq = kCloudEntrySpeed * kCloudEntrySpeed;
// The delay between two steps of a bonus-level annihilation.
constexpr float kAnnihilationDelay = 0.01f;
constexpr int kAnnihilationTrack = 2;

} // namespace

void World::_setFluidReactionHandlers() {
    if (!mFluidSim) {
        return;
    }
    struct Handler {
        int a;
        int b;
        void (World::*method)(void*);
    };
    static Handler const kHandlers[5] = {
        {FLUID_CLOUDWATER, FLUID_CLOUD, &World::_fluidCollisionCallback_CloudWaterVsCloud},
        {FLUID_WATER, FLUID_CLOUD, &World::_fluidCollisionCallback_WaterVsCloud},
        {FLUID_ACIDWATER, FLUID_CLOUD, &World::_fluidCollisionCallback_AcidVsCloud},
        {FLUID_CLOUDWATER, FLUID_ACIDWATER, &World::_fluidCollisionCallback_CloudWaterVsAcid},
        {FLUID_WATER, FLUID_ACIDWATER, &World::_fluidCollisionCallback_WaterVsAcidWater},
    };
    for (Handler const& h : kHandlers) {
        if (FluidSimulation::CollisionBehavior* behavior = mFluidSim->_getCollisionBehavior(h.a, h.b)) {
            behavior->setCollisionCallback(Vostrel::CreateMemberCallbackPtr(*this, h.method));
        }
    }
    mFluidSim->setCloudAbsorbCallback(Vostrel::CreateMemberCallbackPtr(*this, &World::_cloudAbsorbsWaterCallback));
    mFluidSim->setNewCloudsJoinCallback(Vostrel::CreateMemberCallbackPtr(*this, &World::_newCloudsJoinCallback));
}

void World::_fluidCollisionCallback_CloudWaterVsCloud(void* data) {
    for (FluidSimulation::FluidCollisionRecord const& r : recordsOf(data)) {
        if (Cloud* cloud = cloudWithRoom(r)) {
            cloud->addWaterToCloud(r.first);
        }
    }
}

void World::_fluidCollisionCallback_WaterVsCloud(void* data) {
    if (!mFluidSim) {
        return;
    }
    for (FluidSimulation::FluidCollisionRecord const& r : recordsOf(data)) {
        FluidParticle* water = r.first;
        Cloud* cloud = cloudWithRoom(r);
        if (!cloud) {
            continue;
        }
        auto const let = mRain.mNoReabsorb.find(water);
        if (let != mRain.mNoReabsorb.end() && let->second.cloud == cloud) {
            continue;
        }
        if (!poolHasRoom(*mFluidSim, FLUID_CLOUDWATER)) {
            continue;
        }
        Vector2 const step = water->mPosition - water->mPrevPosition;
        float const speedSq = step.squaredLength();
        if (speedSq > kCloudEntrySpeedSq) {
            water->mPrevPosition = water->mPosition - step * (kCloudEntrySpeed / std::sqrt(speedSq));
        }
        // The spray comes from the simulation's cloud-absorb hook (_cloudAbsorbsWaterCallback).
        mFluidSim->absorbWaterIntoCloud(*water);
    }
}

namespace {

// Acid burning cloud particles or cloud water: each record whose victim is still unburnt
// marks it killed, counts a hit on the acid particle (gone at the cloud-kill strength)
// and keeps the fizz loop going. onBurn runs right after the mark and names the cloud
// that must then shed the water it can no longer hold (null for none).
template <class OnBurn>
void burnRecords(World& world, void* data, bool acidFirst, OnBurn onBurn) {
    if (!world.mFluidSim) {
        return;
    }
    world.mGoal.mAllCloudsKilled = true;
    for (FluidSimulation::FluidCollisionRecord const& r : recordsOf(data)) {
        FluidParticle* acid = acidFirst ? r.first : r.second;
        FluidParticle* victim = acidFirst ? r.second : r.first;
        if (!alive(acid) || !alive(victim) || victim->mBurning || victim->mMarkedForDeletion) {
            continue;
        }
        victim->mBurning = true;
        Cloud* shrunken = onBurn(*victim);
        acid->mAcidHits += 1;
        world.mGoal.mCloudParticlesKilled += 1;
        acidBurnEffects(world, acid->mPosition);
        if (acid->mAcidHits >= ACID_CLOUDKILL_STRENGTH) {
            world.mFluidSim->removeParticle(*acid);
        }
        while (shrunken && shrunken->capcityRemaining() < 0) {
            FluidParticle* shed = shrunken->removeLowestWaterParticle();
            if (!shed) {
                break;
            }
            if (shed->mAlive) {
                world.mFluidSim->removeParticle(*shed);
            }
        }
        world.mSounds.mLoopSoundRequested = true;
        checkAcidRainAchievement(world);
    }
}

} // namespace

void World::_fluidCollisionCallback_AcidVsCloud(void* data) {
    burnRecords(*this, data, true, [this](FluidParticle& cloudParticle) {
        Cloud* cloud = cloudParticle.mCloud;
        if (!cloud) {
            return cloud;
        }
        cloud->setBurning(true);
        // A bonus level loses the whole cloud, one particle per step of track 2; the level
        // cannot be lost until the last one is gone.
        if (mBonusLevel && mAcidKillList.empty() && !cloud->mParticles.empty()) {
            if (mGameState) {
                mGameState->setBonusGameOverAllowed(false);
            }
            for (FluidParticle* p : cloud->mParticles) {
                if (!alive(p)) {
                    continue;
                }
                mAcidKillList.push_back(p);
                mTimeline.addActionToTrack(
                    kAnnihilationTrack,
                    new Vostrel::Action_TimedCallback(
                        kAnnihilationDelay, Vostrel::CreateMemberCallbackPtr(*this, &World::_annihilateCloudCallback),
                        nullptr));
            }
            if (mAcidKillList.empty() && mGameState) {
                mGameState->setBonusGameOverAllowed(true);
            }
        }
        return cloud;
    });
}

void World::_fluidCollisionCallback_CloudWaterVsAcid(void* data) {
    burnRecords(*this, data, false, [](FluidParticle&) { return static_cast<Cloud*>(nullptr); });
}

void World::_fluidCollisionCallback_WaterVsAcidWater(void* data) {
    if (!mFluidSim) {
        return;
    }
    if (mSounds.mAcidSoundAllowed) {
        World::playOneShot(50);
        mSounds.mAcidSoundAllowed = false;
    }
    for (FluidSimulation::FluidCollisionRecord const& r : recordsOf(data)) {
        FluidParticle* water = r.first;
        FluidParticle* acid = r.second;
        if (!alive(water) || !alive(acid) || !poolHasRoom(*mFluidSim, acid->mFluidType)) {
            continue;
        }
        mFluidSim->changeParticleToFluidType(*water, acid->mFluidType);
        if (mEffects.mAcidSmokeParticles) {
            spawnAcidSmoke(*mEffects.mAcidSmokeParticles, r.position, 0.75f, 1.25f, Vector2(3.0f, 3.0f),
                           false);
        }
        if (mEffects.mTopParticles) {
            spawnAcidContamination(*mEffects.mTopParticles, r.position, Vector2(3.5f, 3.5f));
        }
    }
}

void World::_annihilateCloudCallback(void*) {
    // Entries whose particle left the simulation meanwhile were cleared by forgetParticle.
    if (!mAcidKillList.empty()) {
        FluidParticle* p = mAcidKillList.back();
        mAcidKillList.pop_back();
        if (alive(p) && mFluidSim) {
            acidBurnEffects(*this, p->mPosition);
            mFluidSim->removeParticle(*p);
        }
    }
    if (mAcidKillList.empty() && mGameState) {
        mGameState->setBonusGameOverAllowed(true);
    }
}

void World::_removeBurntCloudWater() {
    FluidParticleSet* set = mFluidSim ? mFluidSim->getParticlesForFluid(FLUID_CLOUDWATER) : nullptr;
    if (!set) {
        return;
    }
    for (int i = 0; i <= set->getHighestIndex(); ++i) {
        FluidParticle* p = set->getParticle(i);
        if (!p->mAlive || !p->mBurning) {
            continue;
        }
        // The holding cloud lets go first: its slot may be reused at once.
        if (Cloud* cloud = p->mCloud) {
            std::vector<FluidParticle*>& held = cloud->mContainedFluids;
            held.erase(std::remove(held.begin(), held.end(), p), held.end());
            cloud->mHasWater = !held.empty();
            p->mCloud = nullptr;
        }
        mFluidSim->removeParticle(*p);
    }
}

void World::_cloudAbsorbsWaterCallback(void* position) {
    if (position && mEffects.mTopParticles) {
        _spawnWaterSpray(*mEffects.mTopParticles, *static_cast<Vector2 const*>(position));
    }
}

void World::_newCloudsJoinCallback(void* position) {
    if (!position || !mEffects.mTopParticles) {
        return;
    }
    Vector2 const at = *static_cast<Vector2 const*>(position);
    for (int i = 0; i < CLOUD_JOINING_PARTICLES; ++i) {
        float const dx = Vostrel::randomRange(-3.0f, 3.0f);
        float const dy = Vostrel::randomRange(-3.0f, 3.0f);
        _spawnWaterSpray(*mEffects.mTopParticles, at + Vector2(dx, dy));
    }
}

// The acid burn of a cloud particle and "ACH_ACID_RAIN" when every cloud particle of
// the level has burnt.
void acidBurnEffects(World& w, Vector2 const& position) {
    if (w.mEffects.mTopParticles) {
        w.spawnAcidCrackle(*w.mEffects.mTopParticles, position, Vector2(3.0f, 3.0f));
    }
    if (w.mEffects.mAcidSmokeParticles) {
        w.spawnAcidSmoke(*w.mEffects.mAcidSmokeParticles, position, 3.0f, 4.0f, Vector2(3.0f, 3.0f), false);
    }
}

void checkAcidRainAchievement(World& w) {
    if (GameSettings::currentLevelIsSandbox ||
        w.mGoal.mCloudParticlesKilled != w.mGoal.mInitialCloudParticles) {
        return;
    }
    if (Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr()) {
        achievements->reportAchievement("ACH_ACID_RAIN", 100.0f, true, false);
    }
}

} // namespace Tumbel
