/*
 * Keeps a coarse grid of wind velocities in step with a pool of moving wind particles and draws
 * those particles as ribbons. In a physics step, update weakens the grid, ends or steers particles
 * against the level, lets WindParticleSet integrate them, then blends the surviving velocities
 * back into the grid, where getWindVelocityAtPosition reads them. Steering works by rewriting a
 * particle's previous position, since its motion is the gap between the two positions. Drawing
 * resamples a particle's stored trail into evenly spaced points held in one shared buffer.
 */
#include "game/simulation/WindSimulation.h"

#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/Grid.h"
#include "game/simulation/RibbonSprite.h"
#include "game/simulation/SimulationWorld.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

const int WindSimulation::MAXIMUM_WIND_PARTICLES = 200;
const float WindSimulation::WIND_GRID_CELL_SIZE = 2.5f;
const float WindSimulation::WIND_DECAY_PERCENT_PER_SECOND = 0.25f;
// Compared with a squared length, so 4 means a speed of 2 units.
const float WindSimulation::WIND_MINIMUM_VELOCITY_LENGTH_SQUARED = 4.0f;
const float WindSimulation::WIND_PARTICLE_SIZE_MIN = 1.0f;
const float WindSimulation::WIND_PARTICLE_SIZE_MAX = 1.0f;
const float WindSimulation::WIND_TURN_RESTRAINT_MIN = 2.8f;
const float WindSimulation::WIND_TURN_RESTRAINT_MAX = 15.0f;
// Multiplied by 0.8 and divided by the step length before clamping, so the unclamped restraint is
// 1.2 / step.
const float WindSimulation::WIND_TURN_RESTRAINT_DIVISOR = 1.5f;
const float WindSimulation::WIND_SIGHT_MIN = 5.0f;
const float WindSimulation::WIND_SIGHT_MAX = 5.0f;
const float WindSimulation::WIND_WAVELENGTH_VAR = 0.5f;
const float WindSimulation::WIND_AMPLITUDE_VAR = 0.5f;

namespace {

char const* const kTag = "Tumbel";
char const* const kRibbonTexture = "/Tumbel/Textures/wind_ribbon_particle.png";
// A cell whose wind is this weak (squared) stops at once instead of decaying forever.
constexpr float kStillCellSq = 0.25f;
// A wind particle that has travelled its range dies between these many seconds, slow ones last.
constexpr float kEndOfRangeLifeMin = 2.5f;
constexpr float kEndOfRangeLifeMax = 10.0f;
constexpr float kBreezeEndLife = 1.5f;
// The sharpest hit (radians off head-on) that is still left for the grid to handle.
constexpr float kHeadOnAngle = 0.15f;

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The particle's approximate movement in this step; 0 for a particle at rest.
float stepSpeed(WindParticle const& particle) { return (particle.mPosition - particle.mPrevPosition).fastLength(); }

} // namespace

// Without a world no grid, particle set or ribbon is made. The pointer tests in the other methods
// cover that case, so those members must start out null.
WindSimulation::WindSimulation(Vostrel::AABB const& bounds, SimulationWorld* world) : mWorld(world), mBounds(bounds) {
    if (!world) {
        return;
    }
    _createWindGridsWithBounds(bounds);
    if (Vostrel::TextureManager* manager = Vostrel::TextureManager::getManager()) {
        mRibbonTexture = manager->getTexture(kRibbonTexture);
    }
    mParticleSet = new WindParticleSet(static_cast<unsigned>(MAXIMUM_WIND_PARTICLES), world);
    mRibbon = new RibbonSprite("WindRibbonSprite", static_cast<unsigned>(WindParticle::MAX_NUM_OLD_POSITIONS),
                               mRibbonTexture, 0.3f, 1.0f, 0.3f, "IDLE", 0);
    // Sized once here; _buildRibbonPoints writes by index and caps its point count at this size.
    mRibbonPoints.assign(static_cast<size_t>(WindParticle::RIBBON_POINT_COUNT), Vector2());
}

// The four deleted objects are owned here through raw pointers, while mWorld is borrowed and left
// alone. A plain copy of this object would delete them twice.
WindSimulation::~WindSimulation() {
    delete mGrid;
    delete mVelocities;
    delete mRibbon;
    delete mParticleSet;
    mRibbonTexture = Vostrel::SharedPtr<Vostrel::Texture>();
}

// The grid starts at the left edge and the maximum y with a negative height, so row 0 is the top
// and rows grow downward. Counts are rounded down: a width of 101 gives floor(101 / 2.5) = 40
// columns. mGrid and mVelocities must have the same dimensions, because cells found through one
// index the other.
void WindSimulation::_createWindGridsWithBounds(Vostrel::AABB const& bounds) {
    float const width = bounds.mMax.x - bounds.mMin.x;
    float const height = bounds.mMax.y - bounds.mMin.y;
    int columns = static_cast<int>(std::floor(std::fabs(width) / WIND_GRID_CELL_SIZE));
    int rows = static_cast<int>(std::floor(std::fabs(height) / WIND_GRID_CELL_SIZE));
    // A level narrower or lower than one cell still gets a single cell across.
    if (!(columns >= 1) || !(rows >= 1)) {
        Vostrel::Logger::printf(kTag, 4, "WindSimulation - level %g x %g is below one wind cell, using one\n",
                                static_cast<double>(width), static_cast<double>(height));
        columns = std::max(columns, 1);
        rows = std::max(rows, 1);
    }
    // Frees any earlier pair, so calling this again replaces the grids and discards the stored
    // wind.
    delete mGrid;
    delete mVelocities;
    mGrid = new Grid(Vector2(bounds.mMin.x, bounds.mMax.y), width, -height, columns, rows);
    mVelocities = new IndexGrid<Vector2>(columns, rows);
}

void WindSimulation::update(float dt) {
    if (!mParticleSet) {
        return;
    }
    // The order matters: decaying first leaves this step's deposits undiminished until the next
    // step, and resolving before updateParticles puts new lifetimes, turn restraints and corrected
    // previous positions in place for the integration.
    _decayGridOverTime(dt);
    _resolveWindAgainstWorld(dt);
    mParticleSet->updateParticles(dt);

    // Only wind that still moves writes into the grid; the slowest is dropped outright.
    for (int i = 0; i <= mParticleSet->getHighestIndex(); ++i) {
        WindParticle& p = mParticleSet->getParticle(i);
        // With the breeze off, a dying particle neither feeds the grid nor meets the speed test,
        // so it can slow down and fade out over its remaining lifetime instead of vanishing.
        if (!p.mAlive || (p.mDying && !mBreezeOn)) {
            continue;
        }
        if (p.mVelocity.squaredLength() < WIND_MINIMUM_VELOCITY_LENGTH_SQUARED) {
            mParticleSet->removeParticle(i);
        } else {
            addWindVelocityAtPosition(p.mPosition, p.mVelocity);
        }
    }
}

void WindSimulation::_decayGridOverTime(float dt) {
    if (!mVelocities) {
        return;
    }
    // The loss is linear per step: a dt of 0.02 keeps 1 - 0.25 * 0.02 = 0.995 of the wind. The
    // factor stays positive only for a dt below 4 seconds.
    float const keep = 1.0f - WIND_DECAY_PERCENT_PER_SECOND * dt;
    for (int i = 0; i < mVelocities->count; ++i) {
        Vector2& cell = mVelocities->cells[i];
        // The threshold is a speed of 0.5. With small steps, wind of speed 2 takes about 5.5
        // seconds to fall that far and is then set to exactly zero.
        cell = cell.squaredLength() > kStillCellSq ? cell * keep : Vector2();
    }
}

// Uses mParticleSet without a test, relying on update having checked it. Dying particles are
// skipped unless the breeze is on, in which case they still collide and steer until their lifetime
// ends.
void WindSimulation::_resolveWindAgainstWorld(float) {
    for (WindParticle& p : mParticleSet->getParticles()) {
        if (!p.mAlive || (p.mDying && !mBreezeOn)) {
            continue;
        }
        // Bounds come before range: a particle that has left the level is already marked dying, so
        // _checkMaxDistance returns early and cannot replace its tiny lifetime with a longer one.
        _checkBounds(p);
        _checkMaxDistance(p);
        _updateTurnRestraintForParticle(p);
        if (mWorld) {
            mWorld->resolveWindParticleVsGrid(p, false, mBreezeOn);
            mWorld->resolveWindParticleVsObjects(*this, p);
        }
    }
}

void WindSimulation::_checkBounds(WindParticle& particle) {
    Vector2 const& p = particle.mPosition;
    if (p.x > mBounds.mMax.x || p.x < mBounds.mMin.x || p.y < mBounds.mMin.y || p.y > mBounds.mMax.y) {
        // Gone at the next integration pass.
        particle.mLifetime = 0.00001f;
        particle.mDying = true;
    }
}

// Starts the final countdown once the range is used up. The mDying test makes this happen a single
// time; otherwise the lifetime would be reset at each step and never run out.
void WindSimulation::_checkMaxDistance(WindParticle& particle) {
    if (particle.mDistanceTravelled < particle.mMaxDistance || particle.mDying) {
        return;
    }
    if (mBreezeOn) {
        particle.mLifetime = kBreezeEndLife;
    } else {
        float const s = stepSpeed(particle);
        // A step of 0.1 gives 0.45 / 0.1 = 4.5 seconds. Steps of 0.18 or more get the 2.5 second
        // minimum, and steps of 0.045 or less get the 10 second maximum. The test against 1e-8
        // avoids dividing by zero for a particle at rest.
        particle.mLifetime = s > 1e-8f ? clampf(0.45f / s, kEndOfRangeLifeMin, kEndOfRangeLifeMax) : kEndOfRangeLifeMax;
        particle.mBeginCurl = true;
        particle.mFastFade = true;
    }
    particle.mDying = true;
}

// Sets how strongly applyWindCorrection favours the old heading. A step of 0.2 gives 1.5 / 0.2 *
// 0.8 = 6; steps of 0.08 or less reach the upper limit of 15, and steps above about 0.43 the lower
// limit of 2.8.
void WindSimulation::_updateTurnRestraintForParticle(WindParticle& particle) {
    float const s = stepSpeed(particle);
    // Slow wind turns less readily. The level's own limits are kept in the members but
    // the constants bound it.
    particle.mTurnRestraint = s > 1e-8f ? clampf(WIND_TURN_RESTRAINT_DIVISOR / s * 0.8f, WIND_TURN_RESTRAINT_MIN,
                                                 WIND_TURN_RESTRAINT_MAX)
                                        : WIND_TURN_RESTRAINT_MAX;
}

// Starts a particle whose speed and heading come from the gap between the two positions, as the
// velocity passed on is zero. The first argument is ignored and the mass is fixed at 1. Returns
// null when there is no set or the pool is full. The pointer refers to a slot inside the set, so
// it must not be kept beyond the particle's life, when the slot can be handed out again.
WindParticle* WindSimulation::addParticle(float, Vector2& position, Vector2& previousPosition, float maxDistance) {
    if (!mParticleSet) {
        return nullptr;
    }
    int index = -1;
    if (!mParticleSet->addParticle(1.0f, position, previousPosition, 0.0f, Vector2(1.0f, 1.0f), Vector2(), Vector2(),
                                   -1.0f, Vostrel::randomRange(0.2f, 2.0f), 0, index, maxDistance)) {
        return nullptr;
    }
    WindParticle& p = mParticleSet->getParticle(index);
    // Faster starts get longer ribbons: a gap of 0.3 gives 42, while gaps up to 0.25 give 35 and
    // gaps above about 0.46 give 65.
    p.mRibbonLength = clampf((position - previousPosition).fastLength() * 140.0f, 35.0f, 65.0f);
    p.setNumOldFramePositions(WindParticle::MAX_NUM_OLD_POSITIONS);
    p.mRibbonAlpha = Vostrel::randomRange(0.25f, 0.85f);
    int hour = 0;
    int minutes = 0;
    int seconds = 0;
    Vostrel::DateTime::getLocalTimeHourMinutesSeconds(hour, minutes, seconds);
    // Whole seconds of the local clock, so particles created within the same second share a seed;
    // the random wavelength and amplitude factors below, between 0.5 and 1.5, set them apart.
    p.mTimeSeed = static_cast<float>(seconds);
    p.mWavelengthFactor = 1.0f + Vostrel::randomRange(-WIND_WAVELENGTH_VAR, WIND_WAVELENGTH_VAR);
    p.mAmplitudeFactor = 1.0f + Vostrel::randomRange(-WIND_AMPLITUDE_VAR, WIND_AMPLITUDE_VAR);
    return &p;
}

Vector2 WindSimulation::getWindVelocityAtPosition(Vector2 const& position) const {
    if (!mGrid || !mVelocities) {
        return Vector2();
    }
    GridCell const c = mGrid->getCellForPos(position);
    return mVelocities->cells[c.y * mVelocities->width + c.x];
}

// Averages the new velocity with what the cell holds, so repeated deposits approach the particle's
// velocity without exceeding it: from zero, deposits of 8 give 4, 6, then 7. When several
// particles share a cell, the later ones weigh more.
void WindSimulation::addWindVelocityAtPosition(Vector2 const& position, Vector2 const& velocity) {
    if (!mGrid || !mVelocities) {
        return;
    }
    GridCell const c = mGrid->getCellForPos(position);
    Vector2& cell = mVelocities->cells[c.y * mVelocities->width + c.x];
    cell = (cell + velocity) * 0.5f;
}

// Blends the repulsion force half and half into a block five columns wide and four rows high.
// Repeated calls bring the block closer to that force, while _decayGridOverTime weakens it between
// calls.
void WindSimulation::createCloudRepulsionField(Vector2 const& position) {
    if (!mGrid || !mVelocities) {
        return;
    }
    GridCell const c = mGrid->getCellForPos(position);
    // The drain's own row and the three above it (rows count downward).
    for (int row = c.y - 3; row <= c.y; ++row) {
        for (int column = c.x - 2; column <= c.x + 2; ++column) {
            // Needed near the level's edges: a column of -1 would otherwise index the last cell of
            // the row above.
            if (!mGrid->isInBounds(GridCell(column, row))) {
                continue;
            }
            Vector2& cell = mVelocities->cells[row * mVelocities->width + column];
            cell = (cell + TumbelConstants::DRAIN_REPULSION_FORCE) * 0.5f;
        }
    }
}

// Bends a particle's path along an edge without changing its step length. Only mPrevPosition is
// rewritten; the caller keeps charge of mPosition, and the new step is measured from the position
// passed in.
void WindSimulation::applyWindCorrection(WindParticle& particle, Vector2 normal, Vector2, Vector2 position,
                                         Vector2) {
    Vector2 const v = position - particle.mPrevPosition;
    if (normal.dotProduct(v) > 0.0f) {
        return; // already leaving the edge
    }
    Vector2 const direction = v.normalisedCopy();
    if (Vostrel::VectorTools::getAngleBetweenVectors(normal, -direction) <= kHeadOnAngle) {
        return; // nearly head-on: the grid pass deals with it
    }
    // The heading is weighted by the restraint against a unit normal. Falling at 45 degrees onto a
    // flat floor, a particle with restraint 2.8 flattens to about 26 degrees, while one with
    // restraint 15 only reaches about 42. Repeated corrections over several steps complete the
    // turn.
    Vector2 const turned = (direction * particle.mTurnRestraint + normal.normalisedCopy()).normalisedCopy();
    particle.mPrevPosition = position - turned * v.length();
    particle.mCorrected = true;
}

void WindSimulation::draw(Vostrel::SpriteBatch* batch, Vector2 const&, Vector2 const&) {
    if (!batch || !mParticleSet || !mRibbon) {
        return;
    }
    int const maxPoints = WindParticle::RIBBON_POINT_COUNT;
    // Dying particles are still drawn, so their ribbons stay visible until the slot is freed.
    for (int i = 0; i <= mParticleSet->getHighestIndex(); ++i) {
        WindParticle const& p = mParticleSet->getParticle(i);
        if (!p.mAlive) {
            continue;
        }
        unsigned const count = _buildRibbonPoints(p, maxPoints);
        // A ribbon needs two points, so a particle whose trail is still shorter than one spacing
        // is not drawn.
        if (count > 1) {
            mRibbon->drawWithForcedAlpha(batch, mRibbonPoints.data(), count, p.mRibbonAlpha);
        }
    }
}

// Overwrites mRibbonPoints, so the points of one particle must be used before the next call.
// Returns how many were written, which is fewer than maxPoints when the trail runs out; a leftover
// piece shorter than the spacing gets no point.
unsigned WindSimulation::_buildRibbonPoints(WindParticle const& particle, int maxPoints) {
    maxPoints = std::min(maxPoints, static_cast<int>(mRibbonPoints.size()));
    float const spacing = particle.mRibbonLength / static_cast<float>(WindParticle::RIBBON_POINT_COUNT);
    // Written as a negated comparison so that a NaN spacing is rejected along with zero and
    // negative ones. The second test also covers an empty buffer, before element 0 is written.
    if (!(spacing > 0.0f) || maxPoints < 1) {
        return 0;
    }
    // Points every `spacing` along the trail of ribbon heads, starting at the head.
    Vector2 current = particle.mRibbonHead;
    mRibbonPoints[0] = current;
    int count = 1;
    float arc = 0.0f;
    size_t k = 0;
    std::vector<WindParticle::PrevPosition> const& trail = particle.mOldPositions;
    while (count < maxPoints && k < trail.size()) {
        Vector2 const next = trail[k].head;
        float const segment = (next - current).fastLength();
        if (arc + segment < spacing) {
            arc += segment;
            current = next;
            ++k;
            continue;
        }
        // With spacing 2 and two segments of 1.5, the first is absorbed whole, then the point
        // lands (2 - 1.5) / 1.5 = one third along the second. The segment cannot be zero here,
        // because arc is below the spacing and a zero segment takes the branch above. k stays put,
        // so a long segment can yield several points.
        current = current + (next - current) * ((spacing - arc) / segment);
        mRibbonPoints[static_cast<size_t>(count++)] = current;
        arc = 0.0f;
    }
    return static_cast<unsigned>(count);
}

} // namespace Tumbel
