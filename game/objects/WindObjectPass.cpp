/*
 * Tests one particle against the objects at two points: where it is, and a short way ahead along
 * its last step. The current point decides whether the particle starts to die, and the point ahead
 * bends its course or touches leaves. Results go into the particle, or to the plant for leaves.
 */
#include "game/objects/WindObjectPass.h"

#include "Vostrel/core/VostrelMath.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Plant.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindSimulation.h"

#include <algorithm>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// The bounding box rejects distant objects before the exact test, which reports the shape it hit.
bool inside(InteractiveObject const& object, Vector2 const& point, int& shape) {
    return object.mAABB.contains(point) && object.contains(point, shape);
}

// A decay zone ends the particle at once, curling and fading fast.
void decay(WindParticle& particle) {
    particle.mLifetime = WIND_DECAY_ZONE_LIFETIME;
    particle.mBeginCurl = true;
    particle.mFastFade = true;
    particle.mDying = true;
}

// Inside any other object the particle curls out over 4 to 4.5 s, faster ones sooner.
void stall(WindParticle& particle, float stepLength) {
    // The step is clamped to 0.05 to 0.6 and mapped to 0 to 1. A step of 0.325 gives 0.5 and a
    // lifetime of 4.25 s.
    float const t = (std::min(std::max(stepLength, 0.05f), 0.6f) - 0.05f) / 0.55f;
    particle.mLifetime = 4.5f - 0.5f * t;
    particle.mBeginCurl = true;
    particle.mDying = true;
}

} // namespace

void resolveWindParticleVsObjects(WindSimulation& wind, WindParticle& particle,
                                  std::vector<InteractiveObject*> const& objects) {
    Vector2 const position = particle.mPosition;
    Vector2 const step = position - particle.mPrevPosition;
    Vector2 const heading = step.normalisedCopy();
    // The sight distance is drawn anew in each call, so particles on the same course do not all
    // turn at the same spot.
    Vector2 const ahead = position + heading * Vostrel::randomRange(wind.mSightMin, wind.mSightMax);
    float const stepLength = step.fastLength();

    for (InteractiveObject* object : objects) {
        // Switching off an object's wind collision also keeps its leaves still, because the plant
        // part below is skipped too.
        if (!object || object->mType == IO_TYPE_WINDGENERATOR || !object->mWindCollision) {
            continue;
        }
        bool const zone = object->mType == IO_TYPE_WINDDECAYZONE;
        int shape = -1;
        if (inside(*object, position, shape)) {
            if (zone) {
                decay(particle);
            } else {
                stall(particle, stepLength);
            }
        }
        // Tested independently of the first point, so one object can both stall and deflect a
        // particle. The shape index passed on belongs to the point ahead.
        if (inside(*object, ahead, shape)) {
            if (zone) {
                decay(particle);
            } else {
                Vector2 closest;
                Vector2 normal;
                object->getClosestPointOnShape(ahead, shape, closest, normal);
                wind.applyWindCorrection(particle, normal, closest, position, ahead);
            }
        }
        if (object->mType == IO_TYPE_PLANT) {
            auto* plant = static_cast<Plant*>(object);
            if (plant->getIsDead()) {
                continue;
            }
            // The leaf list itself, not a copy: this runs for every particle and step.
            std::vector<LeafInfo> const& leaves = plant->mLeaves;
            for (size_t i = 0; i < leaves.size(); ++i) {
                // Squared lengths avoid a root per leaf. The loop does not stop at a hit, so
                // overlapping leaves all bend.
                if ((ahead - leaves[i].mCollisionCentre).squaredLength() <= leaves[i].mCollisionRadiusSq) {
                    plant->windHitLeaf(static_cast<int>(i), (ahead - position).normalisedCopy());
                }
            }
        }
    }
}

} // namespace Tumbel
