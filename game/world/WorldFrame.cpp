// One displayed frame of the level: preUpdate once, the fixed physics steps, postUpdate
// once. The order of the passes is the behaviour; each function lists them at a glance.
#include "game/world/World.h"

#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Switch.h"
#include "game/settings/Action_SetValue.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/WindSimulation.h"
#include "game/world/GameState.h"

#include <algorithm>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;

// This file's passes, each on one world (defined below).
static void advanceAllowanceTimers(World& w, float step);
static void keepAcidLoopPlaying(World& w);
static void rearmTimelineTracks(World& w, float step);
static void stepFluid(World& w, float step);
static void updateCloudWaterMagnet(World& w, float, Vector2 const& position, float radius);
static void updateFluidTemperatures(float);
static void updateLevelDecorations(World& w, float step);
static void updateObjects(World& w, float step);
static void updateParticleEffects(World& w, float step);

namespace {

// Effect particles with the gravity flag fall: a force applied at the next update.
void pullDown(Vostrel::ParticleSet* set) {
    if (!set) {
        return;
    }
    for (int i = 0; i <= set->mHighestIndex; ++i) {
        Vostrel::Particle& p = set->mParticles[static_cast<size_t>(i)];
        if (p.mAlive && p.mGravityAffected) {
            p.mForce += Vector2(0.0f, -10.0f);
        }
    }
}

void updateSet(Vostrel::ParticleSet* set, float step, bool gravity) {
    if (!set) {
        return;
    }
    set->updateParticles(step);
    if (gravity) {
        pullDown(set);
    }
}

} // namespace

void World::preUpdate(float dt) {
    if (!mMaterialGrid || !mFluidSim) {
        return;
    }
    mSoundTimeline.execute(dt);
    mTouch.mMagnets.clear();
    mFluidSim->updatePerFrame(dt);
    if (mBlockDirty) {
        mBlockDirty->setGridMemoryToZero();
    }

    if (mRain.mRainThrowOut) {
        mRain.mRainThrowOutTimer += dt;
        if (mRain.mRainThrowOutTimer >= RAIN_THROW_OUT_MOVE_TIME) {
            mRain.mRainThrowOutTimer = 0.0f;
            mRain.mRainThrowOut = false;
        }
    }
    for (auto& entry : mTouch.mRepeatRains) {
        if (entry.second > 0) {
            int const column = entry.second == 2 ? entry.first.rainColumns[1] : entry.first.rainColumns[2];
            _rainAtTouchX(entry.first, dt, false, column);
            entry.second -= 1;
        }
    }
    if (mRain.mTapToRainPending) {
        mRain.mTapToRainTimer += dt;
        if (mRain.mTapToRainTimer >= TAP_TO_RAIN_DELAY) {
            mRain.mTapToRainTimer = 0.0f;
            mRain.mTapToRainPending = false;
        }
    }
    mRain.mRepeatRainClearTimer += dt;
    if (mRain.mRepeatRainClearTimer >= 1.0f) {
        mTouch.mRepeatRains.clear();
        mRain.mRepeatRainClearTimer = 0.0f;
    }

    // Handlers see the whole queue (the first-cut rule counts it); it is emptied after.
    for (size_t i = 0; i < mTouch.mTouchQueue.size(); ++i) {
        TouchEvent& event = mTouch.mTouchQueue[i];
        if (event.kind == 0) {
            _processTouchDown(event, dt);
        } else if (event.kind == 1) {
            _processTouchMoved(event, dt);
        } else {
            _processTouchUp(event);
        }
    }
    mTouch.mTouchQueue.clear();
    _applyRainSoundFade();

    for (size_t i = 0; i < mObjects.size(); ++i) {
        mObjects[i]->preUpdate(dt);
    }
}

// One physics step of the level, in order.
void World::update(float step) {
    if (!mMaterialGrid || !mFluidSim) {
        return;
    }
    rearmTimelineTracks(*this, step);
    advanceAllowanceTimers(*this, step);
    mCloudTracker.update(step);
    keepAcidLoopPlaying(*this);
    stepFluid(*this, step);
    _updateClouds();
    updateObjects(*this, step);
    updateParticleEffects(*this, step);
    updateLevelDecorations(*this, step);
    mLevelClock += step;
    if (mGameState) {
        mGameState->update(step);
    }
}

// The whole fluid step: the simulation's own passes (search, densities, pair forces,
// collisions between kinds, integration), the cloud grid, the wind, two rounds of
// particle constraints each followed by the terrain collisions, then the objects.
void stepFluid(World& w, float step) {
    w.mFluidSim->update(step);
    w.mTerrain.updateCloudGrid();
    if (w.mWindSim) {
        w.mWindSim->update(step);
    }
    for (int round = 0; round < 2; ++round) {
        w.mFluidSim->applyParticleConstraints(
            FluidSimulation::ParticleTest{&World::particleMeetsTerrain, &w});
        w._resolveParticleCollisions();
    }
    w._resolveObjectCollisions();
}

// The timeline's tracks of ambient smoke (5), sparks (6) and the soup achievement's
// re-arm (4) are filled again whenever they run empty.
void rearmTimelineTracks(World& w, float step) {
    w.mTimeline.execute(step);
    if (w.mTimeline.getActionUnitsForTrack(5) == 0) {
        w.mTimeline.addActionToTrack(5, new Vostrel::Action_TimedCallback(
                                            World::AMBIENT_SMOKE_DELAY,
                                            Vostrel::CreateMemberCallbackPtr(*&w, &World::_spawnAmbientSmoke),
                                            nullptr));
    }
    if (w.mTimeline.getActionUnitsForTrack(6) == 0) {
        float const delay =
            Vostrel::randomRange(World::AMBIENT_SPARKS_DELAY.x, World::AMBIENT_SPARKS_DELAY.y);
        w.mTimeline.addActionToTrack(
            6, new Vostrel::Action_TimedCallback(
                   delay, Vostrel::CreateMemberCallbackPtr(*&w, &World::_spawnAmbientSparks), nullptr));
    }
    if (!w.mGoal.mMushroomSoupAllowed && w.mTimeline.getActionUnitsForTrack(4) == 0) {
        auto* rearm = new Vostrel::ActionSequence();
        rearm->addAction(new Vostrel::Action_Delay(World::MUSHROOM_SOUP_ACHIEVEMENT_UPDATE_DELAY));
        rearm->addAction(new Action_SetValue<bool>(&w.mGoal.mMushroomSoupAllowed, true));
        w.mTimeline.addActionToTrack(4, rearm);
    }
}

// The acid sound and the gust may play again once their delay has run out.
void advanceAllowanceTimers(World& w, float step) {
    if (!w.mSounds.mAcidSoundAllowed) {
        w.mSounds.mAcidSoundTimer -= step;
        if (w.mSounds.mAcidSoundTimer <= 0.0f) {
            w.mSounds.mAcidSoundTimer = ACID_CORRUPTION_SOUND_DELAY;
            w.mSounds.mAcidSoundAllowed = true;
        }
    }
    if (!w.mRain.mGustAllowed) {
        w.mRain.mGustTimer -= step;
        if (w.mRain.mGustTimer < 0.0f) {
            w.mRain.mGustTimer = World::GUST_DELAY;
            w.mRain.mGustAllowed = true;
        }
    }
}

// The acid loop keeps playing only while reactions ask for it at least every 0.5 s.
void keepAcidLoopPlaying(World& w) {
    if (!w.mSounds.mAcidLoopSound) {
        return;
    }
    if (w.mSounds.mLoopSoundRequested) {
        Vostrel::SoundEffectInstance::EffectState const state = w.mSounds.mAcidLoopSound->getState();
        if (state == Vostrel::SoundEffectInstance::ES_Stopped) {
            w.mSounds.mAcidLoopSound->play(1.0f);
        } else if (state == Vostrel::SoundEffectInstance::ES_Paused) {
            w.mSounds.mAcidLoopSound->resume();
        }
        w.mSoundTimeline.clearTrack(1);
        w.mSoundTimeline.addActionToTrack(1, new Vostrel::Action_Delay(World::LOOPING_SOUND_BUFFER));
        w.mSounds.mLoopSoundRequested = false;
    } else if (w.mSounds.mAcidLoopSound->getState() == Vostrel::SoundEffectInstance::ES_Playing &&
               w.mSoundTimeline.getActionUnitsForTrack(1) == 0) {
        w.mSounds.mAcidLoopSound->pause();
    }
}

// Burning clouds lose their water, the wind pushes clouds and cloud water; finished
// finger breezes are deleted (one per step) and type-3 spouts make their
// cloud-repulsion fields.
void World::_updateClouds() {
    for (int c = 0; c < mCloudTracker.getCloudCount(); ++c) {
        Cloud& cloud = mCloudTracker.getCloud(c);
        if (!cloud.isBurning()) {
            for (FluidParticle* p : cloud.mParticles) {
                if (p->mBurning && p->mAlive) {
                    mFluidSim->removeParticle(*p);
                }
            }
        }
        _applyWindForcesToCloud(cloud);
    }
    _removeBurntCloudWater();
    _applyWindForcesToCloudWater();
    _deleteFinishedBreeze();
    _createCloudRepulsionFields();
}

void updateObjects(World& w, float step) {
    std::vector<InteractiveObject*> removed;
    for (size_t i = 0; i < w.mObjects.size(); ++i) {
        InteractiveObject* object = w.mObjects[i];
        object->update(step);
        if (object->mDead) {
            removed.push_back(object);
        }
    }
    w._removeFlaggedObjects(removed);
}

void updateParticleEffects(World& w, float step) {
    updateSet(w.mEffects.mDigParticles, step, true);
    for (World::MagnetInfo const& magnet : w.mTouch.mMagnets) {
        updateCloudWaterMagnet(w, step, magnet.position, magnet.radius);
    }
    for (auto it = w.mRain.mNoReabsorb.begin(); it != w.mRain.mNoReabsorb.end();) {
        it->second.timeLeft -= step;
        it = it->second.timeLeft < 0.0f ? w.mRain.mNoReabsorb.erase(it) : std::next(it);
    }
    updateSet(w.mEffects.mEffectParticles, step, true);
    updateSet(w.mEffects.mTopParticles, step, true);
    updateSet(w.mEffects.mHazeParticles, step, false);
    updateSet(w.mEffects.mAcidSmokeParticles, step, false);
    updateSet(w.mEffects.mWindEffectParticles, step, false);
    updateSet(w.mEffects.mCloudEffectParticles, step, false);
    if (w.mEffects.mAmbientEmitter) {
        w.mEffects.mAmbientEmitter->update(step);
    }
}

void updateLevelDecorations(World& w, float step) {
    w.mEffects.mWaterExitClock += step;
    w._updateAlgaeDots(step);
    w._updateCoalDots(step);
    w._updateCollectiblePulse();
    w._updateRunningSwitchEffects();
    w._updateSwitchPulses(step);
    w._updateSpoutSounds(step);
}

void World::postUpdate(float dt) {
    if (!mMaterialGrid || !mFluidSim) {
        return;
    }
    deleteAllParticlesInDeleteList();
    redistributeCloudPoolSizes(false);
    // Wind generators' postUpdate (generator helper)
    _postUpdateWindGenerators(dt);
    _updateWindParticles(dt);
    _updateCoolingElementSparkle(dt);
    mLastFrameTime = dt;
    updateFluidTemperatures(dt);
    mTerrain.createPolygonsForGrid(mMaterialGrid);
    _checkGrowSoundEffect();
    _checkShrinkSoundEffect();
    _checkBackwardSoundEffect();
    _checkForwardSoundEffect();
}

void World::_removeFlaggedObjects(std::vector<InteractiveObject*> const& removed) {
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        InteractiveObject* object = *it;
        if (Vostrel::PCSNode* parent = object->getParent()) {
            parent->removeChild(object);
        }
        while (Vostrel::PCSNode* child = object->getFirstChild()) {
            object->removeChild(child);
        }
        for (auto& owner : mTouch.mTouchOwners) {
            if (owner.second.owner == object) {
                owner.second.kind = 0;
                owner.second.owner = nullptr;
            }
        }
        for (InteractiveObject* other : mObjects) {
            if (other != object) {
                other->notifyObjectDestroyed(object);
                // A driven object forgets the switch that drove it.
                if (static_cast<InteractiveObject*>(other->mDrivingSwitch) == object) {
                    other->mDrivingSwitch = nullptr;
                }
            }
        }
        // Out of mObjects, the kind lists (mStars among them) and the name table, so
        // nothing keeps a pointer to the deleted object.
        _forgetObject(object);
        if (levelObjectOps().destroy) {
            levelObjectOps().destroy(object);
        } else {
            delete object;
        }
    }
}

void updateCloudWaterMagnet(World& w, float, Vector2 const& position, float radius) {
    FluidSimulation::ParticleList const list =
        w.mFluidSim->getParticleListForFluidCell(w.mFluidSim->getFluidGrid().getCellForPos(position));
    if (!list.empty() && list[0]->mCloud) {
        list[0]->mCloud->magnetFluidsToPosition(position, radius);
    }
}

void updateFluidTemperatures(float) {}

} // namespace Tumbel
