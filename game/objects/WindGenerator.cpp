/*
 * Emits wind particles at a steady rate from a line across the generator's facing direction. Each
 * active update works out that line and then spends the time gathered in the emission timer, one
 * particle per interval. A vacuum does more: it first steers the particles it owns along the path
 * recorded earlier, then records a fresh path with a probe, then emits at that path's far end. The
 * step number drawn by an emission is kept in mLastStep and selects which path the next update
 * records. Cloud particles that touch a vacuum are handed to the world for deletion.
 */
#include "game/objects/WindGenerator.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/graphics/VerletIntegrator.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Vector2;

namespace {

char const* const kTag = "KPY";
char const* const kBandTexture = "/Tumbel/Textures/pattern_reverse_wind_zone.webp";
// How fast the band texture scrolls, in texture widths per second.
constexpr float kTextureScrollSpeed = 0.5f;

// A number read from content; a value that is not finite keeps the current one.
void readFloat(PropertyList const& properties, char const* key, float& value) {
    if (!properties.keyExists(key)) {
        return;
    }
    float const read = properties[key].asFloat();
    if (std::isfinite(read)) {
        value = read;
    } else {
        Vostrel::Logger::printf(kTag, 3, "WindGenerator - \"%s\" is not a number; kept\n", key);
    }
}

// Turns the vector by an angle in radians: a quarter turn takes (1, 0) to (0, 1).
Vector2 rotated(Vector2 const& v, float angle) {
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    return Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

} // namespace

WindGenerator::WindGenerator(Vector2 const& position, float angle, Vector2 const& scale, int, int, World* world)
    : InteractiveObject(position, angle, scale, -1, true, false) {
    mType = IO_TYPE_WINDGENERATOR;
    mWorld = world;
}

WindGenerator::~WindGenerator() {
    mHeldCloudParticles.clear();
}

void WindGenerator::setProperties(PropertyList const& properties) {
    InteractiveObject::setProperties(properties);

    // An empty value keeps the current kind. Any other text than "vacuum", in whatever letter
    // case, makes a fan.
    if (properties.keyExists("WindGeneratorType") && !properties["WindGeneratorType"].asString().empty()) {
        mIsVacuum = Vostrel::StringHelper::toLower(properties["WindGeneratorType"].asString()) == "vacuum";
    }
    if (properties.keyExists("WindSpeed")) {
        // Starts from the current speed because readFloat leaves its argument alone when the value
        // is not finite.
        float speed = mWindSpeed;
        readFloat(properties, "WindSpeed", speed);
        if (InteractiveObject::usableNumber(speed)) {
            mWindSpeed = speed;
        } else {
            // Its rate would overflow, and a fan emitting at an endless rate never ends
            // its update.
            Vostrel::Logger::printf(kTag, 3, "WindGenerator - \"WindSpeed\" %g is past any usable speed; kept\n",
                                    static_cast<double>(speed));
        }
        // The rate follows the speed: 0.2 gives 6 particles per second. A speed of zero or less
        // leaves the rate alone, since update divides by it and loops on the result.
        if (mWindSpeed > 0.0f) {
            mEmissionRate = mWindSpeed * 30.0f;
        }
    }
    readFloat(properties, "WindDistance", mWindDistance);
    readFloat(properties, "numStepsOnGenLine", mNumStepsOnGenLine);
    readFloat(properties, "lengthOfGenLine", mLengthOfGenLine);
    // The key's presence is enough; its value is not read. This comes after the speed so that its
    // rate wins, and the full timer makes the first active update emit at once, with the next
    // emission a second later.
    if (properties.keyExists("breezeOn")) {
        mBreezeOn = true;
        mEmissionRate = 1.0f;
        mEmissionTimer = 1.0f;
    }
    // Has to come last, because the limit depends on both the kind and the step count read above.
    _boundStepCount();
}

void WindGenerator::_boundStepCount() {
    // The emission point is drawn as rand() mod the whole step count, and a vacuum keeps
    // one path per point.
    float const highest = mIsVacuum ? static_cast<float>(MAX_VACUUM_PATHS) : static_cast<float>(MAX_FAN_STEPS);
    // Written as a negation so that a NaN, which fails every comparison, also ends up as 1.
    if (!(mNumStepsOnGenLine >= 1.0f)) {
        Vostrel::Logger::printf(kTag, 3, "WindGenerator - \"numStepsOnGenLine\" %f is below 1; using 1\n",
                                static_cast<double>(mNumStepsOnGenLine));
        // Fractions are left in place because users of the count cut them off: a vacuum's 4.7
        // passes the next test and works as 4, while 5.0 is lowered to 4.
        mNumStepsOnGenLine = 1.0f;
    } else if (mNumStepsOnGenLine >= highest + 1.0f) {
        Vostrel::Logger::printf(kTag, 3, "WindGenerator - \"numStepsOnGenLine\" %f is above %d for a %s; using %d\n",
                                static_cast<double>(mNumStepsOnGenLine), static_cast<int>(highest),
                                mIsVacuum ? "vacuum" : "fan", static_cast<int>(highest));
        mNumStepsOnGenLine = highest;
    }
}

WindSimulation* WindGenerator::_windSimulation() const {
    return mWorld ? mWorld->mWindSim : nullptr;
}

void WindGenerator::update(float dt) {
    InteractiveObject::update(dt);
    if (!mTimeQueue.empty()) {
        mActive = pollTimerOnOff();
    }

    // Runs ahead of the active check, so a breeze ages and finishes even while it is switched off.
    if (mBreezeOn && mBreezeState == BREEZE_RUNNING) {
        mBreezeTimer += dt;
        if (mBreezeTimer >= BREEZE_LIFETIME) {
            mBreezeTimer = 0.0f;
            mBreezeState = BREEZE_FINISHED;
        }
    }

    // The emission timer stands still while inactive, so no burst of overdue particles follows
    // when the generator is switched on again.
    if (!mActive) {
        return;
    }
    // Steering uses the path and index left by the previous update, so it has to run before
    // _simulateWindEndPosition replaces them.
    if (mIsVacuum) {
        _updateVacuumWindParticles(dt);
    }

    Vector2 const direction = rotated(Vector2(1.0f, 0.0f), getWorldAngleZ());
    float const half = mLengthOfGenLine * 0.5f;
    Vector2 const across(-direction.y, direction.x);
    Vector2 const centre = getWorldPosition2D();
    // At angle 0 with a line length of 8 the start lies 4 above the centre in y and the end 4
    // below. Steps 0 to 3, spaced by 2, then emit at +4, +2, 0 and -2.
    mGenLineStart = centre + across * half;
    mGenLineEnd = centre - across * half;
    Vector2 const along = (mGenLineEnd - mGenLineStart).normalisedCopy();

    // The probe starts from the line computed just above, so the order matters when the generator
    // moves or turns.
    if (mIsVacuum) {
        _simulateWindEndPosition();
    }

    WindSimulation* wind = _windSimulation();
    mEmissionTimer += dt;
    float const interval = 1.0f / mEmissionRate;
    while (mEmissionTimer >= interval) {
        std::vector<Vector2> const& path = mVacuumPaths[static_cast<size_t>(mVacuumPathIndex)];
        // The heading below is taken from the path's last two points, so a shorter path would
        // index before its start.
        if (mIsVacuum && path.size() <= 1) {
            break; // the missed emissions follow once the path has grown
        }
        // For a fan this picks the emission point. For a vacuum the position is replaced below,
        // and the number matters as the path to record in the next update.
        int const k = std::rand() % static_cast<int>(mNumStepsOnGenLine);
        mLastStep = static_cast<float>(k);
        Vector2 position = mGenLineStart + along * (static_cast<float>(k) * mGenLineStepSize);
        Vector2 heading = direction;
        if (mIsVacuum) {
            // Emits at the far end, heading for the point before it, which is back towards the
            // vacuum.
            position = path.back();
            heading = (path[path.size() - 2] - path.back()).normalisedCopy();
        }

        WindParticle* particle = nullptr;
        if (wind) {
            // Speed is stored as the gap between the two positions: heading (1, 0) at speed 0.2
            // puts the previous position 0.2 to the left.
            Vector2 previous = position - heading * mWindSpeed;
            particle = wind->addParticle(1.0f, position, previous, mWindDistance);
        }

        Vector2 swirl = position + Vector2(Vostrel::randomRange(-SWIRL_RANGE, SWIRL_RANGE),
                                           Vostrel::randomRange(-SWIRL_RANGE, SWIRL_RANGE));
        // About half of the emissions get a puff, and about half of those drift backwards. A puff
        // starts out dying and is given no owner, so a vacuum does not steer it.
        if (Vostrel::randomRange(-SWIRL_RANGE, SWIRL_RANGE) < 0.0f) {
            bool const forwards = Vostrel::randomRange(-SWIRL_RANGE, SWIRL_RANGE) < 0.0f;
            Vector2 previous = forwards ? swirl - heading * mWindSpeed : swirl + heading * mWindSpeed;
            WindParticle* puff = wind ? wind->addParticle(1.0f, swirl, previous, mWindDistance) : nullptr;
            if (puff) {
                puff->mDying = true;
                puff->mLifetime = SWIRL_LIFETIME;
                puff->mBeginCurl = true;
                puff->mRibbonAlpha = 1.0f;
            }
        }

        if (mBreezeOn && wind) {
            wind->setBreezeOn(true);
        }
        // These two fields are how _updateVacuumWindParticles finds its own particles and tells
        // which path they follow.
        if (particle && mIsVacuum) {
            particle->mOwnerVacuum = this;
            particle->mPathIndex = mVacuumPathIndex;
        }
        // Subtracting rather than clearing keeps the remainder, so the average rate does not
        // depend on the frame length.
        mEmissionTimer -= interval;
    }
}

float WindGenerator::_probeDistance() {
    // A distance of 0 gives the probe no steps. The path then holds just its start point, and the
    // vacuum emits nothing.
    if (!mWorld || !mWorld->mWorldBounds.isValid()) {
        return 0.0f; // no level to probe
    }
    float const diagonal = mWorld->mWorldBounds.getSize().length();
    if (mWindDistance <= diagonal) {
        return mWindDistance;
    }
    // This is called in every active update of a vacuum, so the flag limits the message to one per
    // generator.
    if (!mProbeClampLogged) {
        mProbeClampLogged = true;
        Vostrel::Logger::printf(kTag, 3,
                                "WindGenerator - \"WindDistance\" %f is beyond the level; the vacuum probes %f\n",
                                static_cast<double>(mWindDistance), static_cast<double>(diagonal));
    }
    return diagonal;
}

// Walks a local probe particle through the world's grid and notes points on the way. The probe is
// not added to the wind simulation. Index 0 of the path is the emission point at the vacuum, and
// higher indices lie further along the wind; the steering relies on that order.
Vector2 WindGenerator::_simulateWindEndPosition() {
    int const k = static_cast<int>(mLastStep);
    Vector2 const direction = rotated(Vector2(1.0f, 0.0f), getWorldAngleZ());
    Vector2 const along = (mGenLineEnd - mGenLineStart).normalisedCopy();

    WindParticle probe;
    probe.mPosition = mGenLineStart + along * (static_cast<float>(k) * mGenLineStepSize);
    probe.mPrevPosition = probe.mPosition - direction * PROBE_SPEED;
    probe.mMaxDistance = mWindDistance;
    probe.mLifetime = -1.0f;
    probe.mAlive = true;
    Vostrel::VerletIntegrator const integrator(0.0f);

    // The step number is used directly as an array index, which is why _boundStepCount limits a
    // vacuum to MAX_VACUUM_PATHS steps.
    mVacuumPathIndex = k;
    std::vector<Vector2>& path = mVacuumPaths[static_cast<size_t>(k)];
    path.clear();
    path.push_back(probe.mPosition);

    float const distance = std::max(0.0f, _probeDistance());
    // The loop length grows with the distance, so the clamp in _probeDistance also bounds the cost
    // of an update: 80 units give 3428 steps.
    int const steps = static_cast<int>(distance / PROBE_SPEED * 30.0f);
    float t = 0.0f;
    Vector2 const noForce;
    for (int step = 0; step < steps; ++step) {
        if (probe.mDistanceTravelled >= probe.mMaxDistance) {
            probe.mLifetime = 1.5f;
        }
        if (mWorld) {
            mWorld->resolveWindParticleVsGrid(probe, true, false);
        }
        probe.mDistanceTravelled += (probe.mPosition - probe.mPrevPosition).fastLength();
        if (probe.mLifetime > 0.0f) {
            probe.mLifetime -= PROBE_STEP;
            if (probe.mLifetime <= 0.0f) {
                path.push_back(probe.mPrevPosition);
                break;
            }
        }
        integrator.integrateParticle(probe.mPosition, probe.mPrevPosition, probe.mVelocity, noForce, PROBE_STEP);
        // A point is noted about every 16 steps, roughly 11 units apart while the probe keeps its
        // 0.7 units per step. A particle halfway between two points is then still within the 7
        // units that steering allows.
        if (t > PROBE_POINT_INTERVAL) {
            path.push_back(probe.mPosition);
            t = 0.0f;
        }
        t += PROBE_STEP;
    }
    return probe.mPrevPosition;
}

int WindGenerator::_getClosestVacuumNodePoint(Vector2 const& position, float& distanceSquared) const {
    std::vector<Vector2> const& path = mVacuumPaths[static_cast<size_t>(mVacuumPathIndex)];
    int best = -1;
    distanceSquared = 99999.9f;
    for (size_t i = 0; i < path.size(); ++i) {
        float const d = (path[i] - position).squaredLength();
        // The first point is taken whatever its distance, so a path with points does not return
        // -1. On a tie the lower index, nearer the vacuum, stays.
        if (best < 0 || d < distanceSquared) {
            best = static_cast<int>(i);
            distanceSquared = d;
        }
    }
    return best;
}

void WindGenerator::_updateVacuumWindParticles(float) {
    WindSimulation* wind = _windSimulation();
    if (!wind || !wind->getParticleSet()) {
        return;
    }
    std::vector<Vector2> const& path = mVacuumPaths[static_cast<size_t>(mVacuumPathIndex)];
    for (WindParticle& particle : wind->getParticleSet()->getParticles()) {
        if (!particle.mAlive || particle.mOwnerVacuum != this) {
            continue;
        }
        Vector2 const position = particle.mPosition;
        int shape = -1;
        // The box test is the cheap one and spares most particles the exact shape test. It comes
        // before the path check, so particles of other paths are swallowed on contact too.
        if (mAABB.isValid() && mAABB.contains(position) && contains(position, shape)) {
            particle.mLifetime = SWALLOWED_LIFETIME;
        }
        // Particles from another path keep their course until that path is the current one again.
        if (particle.mPathIndex != mVacuumPathIndex) {
            continue;
        }
        float d2 = 0.0f;
        int const i = _getClosestVacuumNodePoint(position, d2);
        // Distances are squared here: 49 is 7 units, and the 4 below is 2 units.
        if (i == -1 || d2 > 49.0f) {
            particle.mLifetime = SWALLOWED_LIFETIME;
        }
        if (i == -1) {
            continue;
        }
        size_t const at = static_cast<size_t>(i);
        float const next2 = at + 1 < path.size() ? (path[at + 1] - position).squaredLength() : 99999.0f;
        float const prev2 = i > 0 ? (path[at - 1] - position).squaredLength() : 100000.0f;
        Vector2 target;
        // Aims one point closer to the vacuum when the nearest point is reached or already passed.
        // With points at 0, 11 and 22, a particle at 14 aims for 11, and one at 9 aims for 0.
        if (d2 < 4.0f || prev2 < next2) {
            if (i == 0) {
                particle.mLifetime = SWALLOWED_LIFETIME; // arrived
                continue;
            }
            target = path[at - 1];
        } else {
            target = path[at];
        }
        // Moves the previous position so that the next step points at the target at an unchanged
        // speed. At (10, 0) with speed 0.2 and a target at (0, 0), it becomes (10.2, 0).
        float const speed = (position - particle.mPrevPosition).length();
        particle.mPrevPosition = position - (target - position).normalisedCopy() * speed;
    }
}

void WindGenerator::particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                                        bool& remove) {
    remove = false;
    if (particle.mFluidType != TumbelConstants::FLUID_CLOUD) {
        InteractiveObject::particleHasCollided(simulation, particle, shapeIndex, remove);
        return;
    }
    // Fans let clouds pass. The deletion mark keeps a particle already given up from being queued
    // and recorded again, and burning ones are left alone.
    if (!mIsVacuum || particle.mMarkedForDeletion || particle.mBurning) {
        return;
    }
    // Swallowed: the world removes it from its pool, so it neither stays drawn nor keeps
    // its slot.
    if (mWorld) {
        mWorld->addParticleToDeleteList(&particle);
    } else {
        particle.mMarkedForDeletion = true;
    }
    mHeldCloudParticles.push_back(&particle);
}

void WindGenerator::postUpdate(float dt) {
    mTextureOffset += dt * kTextureScrollSpeed;
    // Keeps the offset below 1 even after a long frame: 2.3 becomes 0.3.
    if (mTextureOffset >= 1.0f) {
        mTextureOffset -= std::floor(mTextureOffset);
    }
}

void WindGenerator::drawBackground(Vostrel::SpriteBatch*, int, bool, float) {}

void WindGenerator::draw(Vostrel::SpriteBatch*, int, bool, float) {}

void WindGenerator::drawVacuumBand(Vostrel::SpriteBatch*) {}

void WindGenerator::_spawnCloudParticleFromFan(float, Vector2 const&) {}

void WindGenerator::notifyObjectDestroyed(InteractiveObject* object) {
    // Compares addresses without reading the object, so it does not matter how far its destruction
    // has gone.
    if (static_cast<InteractiveObject*>(mLinkedFan) == object) {
        mLinkedFan = nullptr;
    }
    if (static_cast<InteractiveObject*>(mLinkedVacuum) == object) {
        mLinkedVacuum = nullptr;
    }
}

void WindGenerator::_initFinished() {
    mBandTexture = Vostrel::TextureManager::getManager()->getTexture(kBandTexture);
    if (!mBandTexture) {
        Vostrel::Logger::printf(kTag, 3, "WindGenerator - band texture %s is missing\n", kBandTexture);
    }
    // A band across the emission line, one texture repeat per line length.
    float const half = mLengthOfGenLine * 0.5f;
    // Local coordinates with x along the wind, two corners at the generator and two at the far
    // end. They are computed once from the distance and line length, so the properties have to be
    // set before this.
    mBandVertices = {Vector2(0.0f, half), Vector2(0.0f, -half), Vector2(mWindDistance, half),
                     Vector2(mWindDistance, -half)};
    // A distance of 80 and a line of 8 give 10 repeats; a line without length would divide by
    // zero, so it gets one.
    float const repeats = mLengthOfGenLine > 0.0f ? mWindDistance / mLengthOfGenLine : 1.0f;
    mBandTexCoords = {Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(repeats, 0.0f), Vector2(repeats, 1.0f)};
}

} // namespace Tumbel
