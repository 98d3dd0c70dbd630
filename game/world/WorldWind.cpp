// The world's side of the wind: the simulation's life with the level, its grid pass,
// the wind's push on clouds and cloud water, the splitter spouts' repulsion fields and
// the wind's drawing.
#include "game/world/World.h"

#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/objects/Spout.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "game/world/LevelFile.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::SpriteBatch;
using Vostrel::Vector2;

namespace {

constexpr int kGustSoundGroup = 607;
// Cloud particles compared with this many of their latest trail positions to tell if they moved.
constexpr int kMovedTrailLook = 5;
constexpr float kMovedDistanceSq = 0.1f;
constexpr float kShortSight = 3.0f;

bool isSolid(World::MaterialInfo const& info) {
    return info.collisionStatus == World::COLLISION_EDGE || info.collisionStatus == World::COLLISION_FILLED;
}

} // namespace

void World::_createWindSimulation() {
    delete mWindSim;
    mWindSim = new WindSimulation(mFluidBounds, this);
    _applyWindLevelProperties();
}

void World::_deleteWindSimulation() {
    delete mWindSim;
    mWindSim = nullptr;
}

void World::_applyWindLevelProperties() {
    if (!mWindSim) {
        return;
    }
    struct Key {
        char const* name;
        float* member;
    };
    Key const keys[] = {{"WindTurnRestraintMin", &mWindSim->mTurnRestraintMin},
                        {"WindTurnRestraintMax", &mWindSim->mTurnRestraintMax},
                        {"WindSightMin", &mWindSim->mSightMin},
                        {"WindSightMax", &mWindSim->mSightMax}};
    float value = 0.0f;
    for (Key const& key : keys) {
        if (LevelFile::propertyFloat(mLevelProperties, key.name, value)) {
            *key.member = value;
        }
    }
}

void World::resolveWindParticleVsGrid(WindParticle& particle, bool shortSight, bool) {
    if (!mGrid || !mMaterialGrid || !mWindSim) {
        return;
    }
    auto infoAt = [this](Vector2 const& position) -> MaterialInfo const& {
        GridCell const c = mGrid->getCellForPos(position);
        return mMaterialGrid->cells[c.y * mMaterialGrid->width + c.x];
    };
    Vector2 const v = particle.mPosition - particle.mPrevPosition;
    MaterialInfo const& own = infoAt(particle.mPosition);
    if (isSolid(own)) {
        // Inside: turn back the way it came, more readily the faster it was going.
        particle.mColliding = true;
        particle.mCollidingWithGrid = true;
        float const t = WindParticle::speedFraction(v.length());
        particle.mTurnRestraint = 5.0f - 2.5f * t;
        particle.mPrevPosition = particle.mPosition + v;
        return;
    }

    float const sight =
        shortSight ? kShortSight : Vostrel::randomRange(WindSimulation::WIND_SIGHT_MIN, WindSimulation::WIND_SIGHT_MAX);
    Vector2 const lookAhead = particle.mPosition + v.normalisedCopy() * sight;
    MaterialInfo const& ahead = infoAt(lookAhead);
    if (!isSolid(ahead)) {
        return;
    }
    // An edge cell ahead holds its own segment. A filled cell's segment is stale; it names
    // the nearest edge cell instead, whose segment is the surface the wind meets.
    MaterialInfo const* segment = nullptr;
    if (ahead.collisionStatus == COLLISION_EDGE) {
        segment = &ahead;
    } else if (ahead.cellIndex >= 0 && ahead.cellIndex < mMaterialGrid->count &&
               mMaterialGrid->cells[ahead.cellIndex].collisionStatus == COLLISION_EDGE) {
        segment = &mMaterialGrid->cells[ahead.cellIndex];
    }
    if (!segment) {
        return;
    }
    Vector2 const a = segment->edgeStart;
    Vector2 const b = segment->edgeEnd;
    Vector2 const normal = Vector2(-(b.y - a.y), b.x - a.x).normalisedCopy();
    if (normal.squaredLength() == 0.0f) {
        return;
    }
    mWindSim->applyWindCorrection(particle, normal, a, particle.mPosition, lookAhead);
}

void World::_applyWindForcesToCloud(Cloud& cloud) {
    if (!mWindSim) {
        return;
    }
    int fast = 0;
    int moved = 0;
    bool gust = false;
    for (FluidParticle* p : cloud.mParticles) {
        if (!p) {
            continue;
        }
        p->mForce += mWindSim->getWindVelocityAtPosition(p->mPosition) * p->mMass;
        if (p->mVelocity.squaredLength() > SQUARED_VELOCITY_TO_CONSIDER_CLOUD_MOVING) {
            ++fast;
        }
        if (p->mForce.squaredLength() > SQUARED_MINIMUM_FORCE_TO_CONSIDER_GUST) {
            gust = true;
        }
        int const look = std::min(kMovedTrailLook, FluidParticle::TRAIL_LENGTH);
        for (int k = 0; k < look; ++k) {
            if ((p->mPosition - p->mTrail[k]).squaredLength() > kMovedDistanceSq) {
                ++moved;
                break;
            }
        }
    }
    // A gust is heard when most of the cloud drifts without racing.
    int const half = static_cast<int>(cloud.mParticles.size()) / 2;
    if (fast <= half && half < moved && gust && mRain.mGustAllowed) {
        playOneShot(kGustSoundGroup);
        mRain.mGustAllowed = false;
    }
}

void World::_applyWindForcesToCloudWater() {
    if (!mWindSim || !mFluidSim) {
        return;
    }
    FluidParticleSet* water = mFluidSim->getParticlesForFluid(TumbelConstants::FLUID_CLOUDWATER);
    if (!water) {
        return;
    }
    // Each drop feels the wind where it is, by its own mass.
    for (int i = 0; i <= water->getHighestIndex(); ++i) {
        FluidParticle* p = water->getParticle(i);
        if (p->mAlive) {
            p->mForce += mWindSim->getWindVelocityAtPosition(p->mPosition) * p->mMass;
        }
    }
}

void World::_createCloudRepulsionFields() {
    if (!mWindSim) {
        return;
    }
    for (Spout* spout : mSpouts) {
        if (spout && spout->mSpoutType == Spout::SPOUT_SPLITTER) {
            mWindSim->createCloudRepulsionField(spout->getWorldPosition2D());
        }
    }
}

void World::_updateWindParticles(float dt) {
    if (mWindSim && mWindSim->getParticleSet()) {
        mWindSim->getParticleSet()->updateWindParticles(dt);
    }
}

void World::_drawWindSimulation(SpriteBatch* batch, Vector2 const& centre, Vector2 const& size) {
    if (!mWindSim || !batch) {
        return;
    }
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mWindSim->draw(batch, centre, size);
    batch->flush();
}

} // namespace Tumbel
