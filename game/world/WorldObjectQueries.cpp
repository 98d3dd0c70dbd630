// The world operations the level objects call, the object half of the ray query, the
// goal-state entries the object kinds answer, and the deletion of the level objects.
#include "game/world/World.h"

#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h" // star seeds
#include "game/objects/Switch.h"
#include "game/world/GameState.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Vector2;

bool World::isGameOver() const {
    return mGameState && mGameState->isGameOver();
}

bool World::isGameWon() const {
    return mGameState && mGameState->isGameWon();
}

void World::addParticleToDeleteList(FluidParticle* particle) {
    if (!particle) {
        return;
    }
    particle->mMarkedForDeletion = true;
    mDeleteList.push_back(particle);
}

void World::deleteAllParticlesInDeleteList() {
    // removeParticle frees a slot only while it is alive, so a particle queued twice
    // (two objects consumed it in one step) goes once; a slot freed by something else
    // and reused since has lost its mark and stays.
    while (!mDeleteList.empty()) {
        FluidParticle* particle = mDeleteList.back();
        mDeleteList.pop_back();
        if (mFluidSim && particle->mAlive && particle->mMarkedForDeletion) {
            mFluidSim->removeParticle(*particle);
        }
    }
}

void World::goExplosion(Vector2 const& position, float radius, float power, bool flagA, bool flagB) {
    (void)position;
    (void)radius;
    (void)power;
    (void)flagA;
    (void)flagB;
}

bool World::_raycastObjects(Vector2 const& from, Vector2 const& to,
                            Vostrel::SharedPtr<Vostrel::Callback> const& objectFilter,
                            InteractiveObject*& object, Vector2& point, Vector2& perpendicular,
                            float& best) const {
    Vostrel::AABB ray;
    ray.expandToInclude(from);
    ray.expandToInclude(to);
    bool hit = false;
    for (InteractiveObject* candidate : mObjects) {
        if (!candidate || !candidate->mAABB.isValid() || !candidate->mAABB.intersects(ray)) {
            continue;
        }
        if (objectFilter) {
            RaycastObjectFilterParameters filter{candidate, false};
            objectFilter->invoke(&filter);
            if (filter.mReject) {
                continue;
            }
        }
        float distance = 0.0f;
        Vector2 at;
        Vector2 normal;
        if (candidate->rayIntersect(from, to, distance, at, normal, true) && distance < best) {
            best = distance;
            object = candidate;
            point = at;
            perpendicular = normal;
            hit = true;
        }
    }
    return hit;
}

void World::installObjectGameStateHooks() {
    GameStateHooks& hooks = GameState::hooks();
    hooks.portalFull = [](Portal* portal) { return portal && portal->mActive; };
    hooks.portalAcceptableFluids = [](Portal* portal) {
        return portal ? portal->getAcceptableFluids() : std::set<TumbelConstants::FluidType>();
    };
    hooks.portalOverflow = [](Portal* portal) { return portal ? portal->getOverflow() : 0; };
    hooks.generatorKilled = [](World* world) {
        if (!world) {
            return false;
        }
        return std::any_of(world->mObjects.begin(), world->mObjects.end(), [](InteractiveObject* object) {
            return object && object->mType == IO_TYPE_GENERATOR && static_cast<Generator*>(object)->mBroken;
        });
    };
    // ---- spout ----
    hooks.spoutName = [](Spout* spout) { return spout ? std::string(spout->getName()) : std::string(); };
    // ---- end of spout ----
    // ---- switches ----
    hooks.switchName = [](Switch* sw) { return sw ? std::string(sw->getName()) : std::string(); };
    // ---- end of switches ----
    // ---- star seeds ----
    hooks.starType = [](StarSeed* star) { return star ? star->mStarType : 0; };
    // ---- end of star seeds ----
}

void World::_deleteObjects() {
    std::vector<InteractiveObject*> objects;
    objects.swap(mObjects);
    // Each one leaves the object tree as it goes: a child listed before its parent would
    // otherwise stay in the parent's child list, which the parent's own teardown walks.
    for (InteractiveObject* object : objects) {
        if (levelObjectOps().destroy) {
            levelObjectOps().destroy(object);
        } else {
            delete object;
        }
    }
    mSpouts.clear();
    mSwitches.clear();
    mPortals.clear();
    mStarSeedsByState.clear();
    mSwitchesAnimating.clear();
    mGoal.mGoalFeedSpouts.clear();
    mStars.clear();
}

} // namespace Tumbel
