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
    mMagnets.clear();
    mFluidSim->updatePerFrame(dt);
    if (mBlockDirty) {
        mBlockDirty->setGridMemoryToZero();
    }

    if (mRainThrowOut) {
        mRainThrowOutTimer += dt;
        if (mRainThrowOutTimer >= RAIN_THROW_OUT_MOVE_TIME) {
            mRainThrowOutTimer = 0.0f;
            mRainThrowOut = false;
        }
    }
    for (auto& entry : mRepeatRains) {
        if (entry.second > 0) {
            int const column = entry.second == 2 ? entry.first.rainColumns[1] : entry.first.rainColumns[2];
            _rainAtTouchX(entry.first, dt, false, column);
            entry.second -= 1;
        }
    }
    if (mTapToRainPending) {
        mTapToRainTimer += dt;
        if (mTapToRainTimer >= TAP_TO_RAIN_DELAY) {
            mTapToRainTimer = 0.0f;
            mTapToRainPending = false;
        }
    }
    mRepeatRainClearTimer += dt;
    if (mRepeatRainClearTimer >= 1.0f) {
        mRepeatRains.clear();
        mRepeatRainClearTimer = 0.0f;
    }

    // Handlers see the whole queue (the first-cut rule counts it); it is emptied after.
    for (size_t i = 0; i < mTouchQueue.size(); ++i) {
        TouchEvent& event = mTouchQueue[i];
        if (event.kind == 0) {
            _processTouchDown(event, dt);
        } else if (event.kind == 1) {
            _processTouchMoved(event, dt);
        } else {
            _processTouchUp(event);
        }
    }
    mTouchQueue.clear();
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
    _rearmTimelineTracks(step);
    _advanceAllowanceTimers(step);
    mCloudTracker.update(step);
    _keepAcidLoopPlaying();
    _stepFluid(step);
    _updateClouds();
    _updateObjects(step);
    _updateParticleEffects(step);
    _updateLevelDecorations(step);
    mLevelClock += step;
    if (mGameState) {
        mGameState->update(step);
    }
}

// The whole fluid step: the simulation's own passes (search, densities, pair forces,
// collisions between kinds, integration), the cloud grid, the wind, two rounds of
// particle constraints each followed by the terrain collisions, then the objects.
void World::_stepFluid(float step) {
    mFluidSim->update(step);
    mTerrain.updateCloudGrid();
    if (mWindSim) {
        mWindSim->update(step);
    }
    for (int round = 0; round < 2; ++round) {
        mFluidSim->applyParticleConstraints();
        _resolveParticleCollisions();
    }
    _resolveObjectCollisions();
}

// The timeline's tracks of ambient smoke (5), sparks (6) and the soup achievement's
// re-arm (4) are filled again whenever they run empty.
void World::_rearmTimelineTracks(float step) {
    mTimeline.execute(step);
    if (mTimeline.getActionUnitsForTrack(5) == 0) {
        mTimeline.addActionToTrack(5, new Vostrel::Action_TimedCallback(
                                          AMBIENT_SMOKE_DELAY,
                                          Vostrel::CreateMemberCallbackPtr(*this, &World::_spawnAmbientSmoke), nullptr));
    }
    if (mTimeline.getActionUnitsForTrack(6) == 0) {
        float const delay = Vostrel::randomRange(AMBIENT_SPARKS_DELAY.x, AMBIENT_SPARKS_DELAY.y);
        mTimeline.addActionToTrack(6, new Vostrel::Action_TimedCallback(
                                          delay, Vostrel::CreateMemberCallbackPtr(*this, &World::_spawnAmbientSparks),
                                          nullptr));
    }
    if (!mMushroomSoupAllowed && mTimeline.getActionUnitsForTrack(4) == 0) {
        auto* rearm = new Vostrel::ActionSequence();
        rearm->addAction(new Vostrel::Action_Delay(MUSHROOM_SOUP_ACHIEVEMENT_UPDATE_DELAY));
        rearm->addAction(new Action_SetValue<bool>(&mMushroomSoupAllowed, true));
        mTimeline.addActionToTrack(4, rearm);
    }
}

// The acid sound and the gust may play again once their delay has run out.
void World::_advanceAllowanceTimers(float step) {
    if (!mAcidSoundAllowed) {
        mAcidSoundTimer -= step;
        if (mAcidSoundTimer <= 0.0f) {
            mAcidSoundTimer = ACID_CORRUPTION_SOUND_DELAY;
            mAcidSoundAllowed = true;
        }
    }
    if (!mGustAllowed) {
        mGustTimer -= step;
        if (mGustTimer < 0.0f) {
            mGustTimer = GUST_DELAY;
            mGustAllowed = true;
        }
    }
}

// The acid loop keeps playing only while reactions ask for it at least every 0.5 s.
void World::_keepAcidLoopPlaying() {
    if (!mAcidLoopSound) {
        return;
    }
    if (mLoopSoundRequested) {
        Vostrel::SoundEffectInstance::EffectState const state = mAcidLoopSound->getState();
        if (state == Vostrel::SoundEffectInstance::ES_Stopped) {
            mAcidLoopSound->play(1.0f);
        } else if (state == Vostrel::SoundEffectInstance::ES_Paused) {
            mAcidLoopSound->resume();
        }
        mSoundTimeline.clearTrack(1);
        mSoundTimeline.addActionToTrack(1, new Vostrel::Action_Delay(LOOPING_SOUND_BUFFER));
        mLoopSoundRequested = false;
    } else if (mAcidLoopSound->getState() == Vostrel::SoundEffectInstance::ES_Playing &&
               mSoundTimeline.getActionUnitsForTrack(1) == 0) {
        mAcidLoopSound->pause();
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

void World::_updateObjects(float step) {
    std::vector<InteractiveObject*> removed;
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* object = mObjects[i];
        object->update(step);
        if (object->mDead) {
            removed.push_back(object);
        }
    }
    _removeFlaggedObjects(removed);
}

void World::_updateParticleEffects(float step) {
    updateSet(mDigParticles, step, true);
    for (MagnetInfo const& magnet : mMagnets) {
        _updateCloudWaterMagnet(step, magnet.position, magnet.radius);
    }
    for (auto it = mNoReabsorb.begin(); it != mNoReabsorb.end();) {
        it->second.timeLeft -= step;
        it = it->second.timeLeft < 0.0f ? mNoReabsorb.erase(it) : std::next(it);
    }
    updateSet(mEffectParticles, step, true);
    updateSet(mTopParticles, step, true);
    updateSet(mHazeParticles, step, false);
    updateSet(mAcidSmokeParticles, step, false);
    updateSet(mWindEffectParticles, step, false);
    updateSet(mCloudEffectParticles, step, false);
    if (mAmbientEmitter) {
        mAmbientEmitter->update(step);
    }
}

void World::_updateLevelDecorations(float step) {
    mWaterExitClock += step;
    _updateAlgaeDots(step);
    _updateCoalDots(step);
    _updateCollectiblePulse();
    _updateRunningSwitchEffects();
    _updateSwitchPulses(step);
    _updateSpoutSounds(step);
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
    _updateFluidTemperatures(dt);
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
        for (auto& owner : mTouchOwners) {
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

void World::_updateCloudWaterMagnet(float, Vector2 const& position, float radius) {
    FluidSimulation::ParticleList const list =
        mFluidSim->getParticleListForFluidCell(mFluidSim->getFluidGrid().getCellForPos(position));
    if (!list.empty() && list[0]->mCloud) {
        list[0]->mCloud->magnetFluidsToPosition(position, radius);
    }
}

void World::_updateFluidTemperatures(float) {}

} // namespace Tumbel
