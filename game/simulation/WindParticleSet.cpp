/*
 * Moves a fixed pool of wind particles step by step, lets them flock, and derives their wobbling
 * ribbon heads, trails and curl-and-fade endings from the motion. updateWindParticles is the full
 * step: it runs updateParticles, which ages, flocks and integrates, and then works on the new
 * positions. Velocity is held as the gap between mPosition and mPrevPosition, so turning or
 * pushing a particle means rewriting that pair. A hashed grid of linked slot lists narrows the
 * flocking search and must follow each slot that moves or dies during the step. The trail drawing
 * reuses one set of strip buffers for all particles.
 */
#include "game/simulation/WindParticleSet.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/SimulationWorld.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

const float WindParticleSet::WIND_SIN_WAVELENGTH_BASE = 0.05f;
const float WindParticleSet::WIND_SIN_AMPLITUDE_BASE = 0.1f;
const float WindParticleSet::WIND_PHASE_OFFSET_FACTOR = 0.5f;

namespace {

using Vostrel::kPi;
using Vostrel::kDegToRad;
// Neighbours within 3.5 units steer a corrected particle; within 2 they push it away.
constexpr float kFlockRadiusSq = 3.5f * 3.5f;
constexpr float kSeparationRadiusSq = 2.0f * 2.0f;
// Each close neighbour pushes by this much, so it takes at least ten pushes (10 * 0.05 = 0.5) to
// use up the grid's margin.
constexpr float kSeparationStep = 0.05f;
// The flocking grid: cells half a unit wider than the flocking radius, so a particle's
// 3 x 3 cells hold every neighbour until it has been pushed half a unit in one scan.
constexpr float kFlockCell = 4.0f;
// The 3.5 is the radius squared in kFlockRadiusSq; the two have to change together, or the 3 x 3
// search can miss neighbours.
constexpr float kFlockMargin = kFlockCell - 3.5f;
// Must stay a power of two, because bucketOf masks with kBuckets - 1.
constexpr int kBuckets = 512;

int flockCell(float v) {
    // Floor, not truncation: -1 / 4 goes to cell -1, whereas truncating would merge it with cell 0
    // and make that cell twice as wide.
    float const f = std::floor(v / kFlockCell);
    // Far-off (or not-a-number) positions share the outermost cells.
    if (!(f > -1.0e6f)) {
        return -1000000;
    }
    return f < 1.0e6f ? static_cast<int>(f) : 1000000;
}

// Multiplying as unsigned lets large or negative cells wrap without signed overflow, and the mask
// keeps the low nine bits, 0 to 511. Cell (1, 0) gives 73856093 & 511 = 93. Different cells may
// share a bucket, so readers must compare the stored cell as well.
int bucketOf(int x, int y) {
    return static_cast<int>((static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u)) &
           (kBuckets - 1);
}

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

} // namespace

// (80 + 1) * 2 = 162 vertices: a pair for the current position and a pair for each entry of the
// longest trail. The strip buffers get this size once, so drawing never has to grow them. world
// may be null; flocking then treats every place as open.
WindParticleSet::WindParticleSet(unsigned capacity, SimulationWorld* world)
    : mIntegrator(0.0001f), mVertexCount((WindParticle::MAX_NUM_OLD_POSITIONS + 1) * 2), mWorld(world) {
    initParticles(capacity);
    mStripPositions.assign(static_cast<size_t>(mVertexCount), Vector2());
    mStripTexCoords.assign(static_cast<size_t>(mVertexCount), Vector2());
    mStripColors.assign(static_cast<size_t>(mVertexCount), Vostrel::Color(0, 0, 0, 255));
}

WindParticleSet::~WindParticleSet() {}

// The link, cell and bucket arrays are indexed by slot and must be as long as the pool. mNearby
// holds one bit per slot, rounded up to whole words: 100 slots need (100 + 63) / 64 = 2 words.
void WindParticleSet::initParticles(unsigned count) {
    resetSlots(count, -1);
    mCapacity = count;
    mBucketHead.assign(kBuckets, -1);
    mBucketNext.assign(count, -1);
    mBucketPrev.assign(count, -1);
    mSlotCellX.assign(count, 0);
    mSlotCellY.assign(count, 0);
    mSlotBucket.assign(count, -1);
    mNearby.assign((count + 63) / 64, 0);
}

// Puts the slot at the head of its bucket's doubly linked list. The slot must not be linked
// already, or the old list would be left with broken links. Cell and bucket are stored because the
// particle may move before it is taken out again.
void WindParticleSet::_gridInsert(int index) {
    size_t const i = static_cast<size_t>(index);
    WindParticle const& p = mParticles[i];
    int const x = flockCell(p.mPosition.x);
    int const y = flockCell(p.mPosition.y);
    int const bucket = bucketOf(x, y);
    mSlotCellX[i] = x;
    mSlotCellY[i] = y;
    mSlotBucket[i] = bucket;
    int& head = mBucketHead[static_cast<size_t>(bucket)];
    mBucketPrev[i] = -1;
    mBucketNext[i] = head;
    if (head >= 0) {
        mBucketPrev[static_cast<size_t>(head)] = index;
    }
    head = index;
}

// Unlinks by the stored bucket, not by the current position, which may already belong to another
// cell. A bucket of -1 means the slot is not in the grid, as for a particle added since the last
// rebuild, and makes a repeated removal harmless.
void WindParticleSet::_gridRemove(int index) {
    size_t const i = static_cast<size_t>(index);
    int const bucket = mSlotBucket[i];
    if (bucket < 0) {
        return;
    }
    int const prev = mBucketPrev[i];
    int const next = mBucketNext[i];
    if (prev >= 0) {
        mBucketNext[static_cast<size_t>(prev)] = next;
    } else {
        mBucketHead[static_cast<size_t>(bucket)] = next;
    }
    if (next >= 0) {
        mBucketPrev[static_cast<size_t>(next)] = prev;
    }
    mSlotBucket[i] = -1;
}

// Marks the neighbours as bits instead of listing them: bucket lists run from the latest insertion
// back, while bits read from low to high give slot order. The search is centred on the cell stored
// at insertion, so it must run before the particle is pushed.
void WindParticleSet::_gatherNearby(int index) {
    std::fill(mNearby.begin(), mNearby.end(), 0);
    int const cx = mSlotCellX[static_cast<size_t>(index)];
    int const cy = mSlotCellY[static_cast<size_t>(index)];
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            // Each slot is listed once, under its own cell; other cells of a bucket are
            // passed over.
            for (int j = mBucketHead[static_cast<size_t>(bucketOf(x, y))]; j >= 0; j = mBucketNext[static_cast<size_t>(j)]) {
                if (mSlotCellX[static_cast<size_t>(j)] == x && mSlotCellY[static_cast<size_t>(j)] == y) {
                    mNearby[static_cast<size_t>(j) / 64] |= uint64_t(1) << (j % 64);
                }
            }
        }
    }
}

// Fails with outIndex -1 when no slot can be taken. A slot is reused after its particle dies, so
// the state of the former particle is reset here. The new particle is not put into the flocking
// grid; the next updateParticles rebuilds that from all live slots.
bool WindParticleSet::addParticle(float mass, Vector2 const& position, Vector2 const& previousPosition, float angle,
                                  Vector2 const& size, Vector2 const& velocity, Vector2 const& force, float lifetime,
                                  float spin, int textureIndex, int& outIndex, float maxDistance) {
    int const i = takeSlot();
    if (i < 0) {
        outIndex = -1;
        return false;
    }

    WindParticle& p = mParticles[static_cast<size_t>(i)];
    p.start(mass, position, previousPosition, angle, size, velocity, force, lifetime, spin, textureIndex);
    p.mMaxDistance = maxDistance;
    p.mDistanceTravelled = 0.0f;
    p.mBeginCurl = false;
    p.mCurling = false;
    p.mDying = false;
    p.mFastFade = false;
    p.mCorrected = false;
    p.mColliding = false;
    p.mCollidingWithGrid = false;
    p.mTurnRestraint = WindParticle::DEFAULT_TURN_RESTRAINT;
    p.mOwnerVacuum = nullptr;
    p.mPathIndex = -1;
    p.mRibbonHead = position;
    // Collapses the whole trail onto the start point. Otherwise the ribbon would stretch back to
    // where the slot's former particle died, and the first step would add that gap to
    // mDistanceTravelled.
    for (WindParticle::PrevPosition& entry : p.mOldPositions) {
        entry.position = position;
        entry.head = position;
    }
    p.mCurlAngle = 0.0f;
    // An even choice between the two curl directions; CURL_NONE is never chosen here.
    p.mCurlDirection =
        Vostrel::randomRange(0.0f, 0.999f) < 0.5f ? WindParticle::CURL_ANTICLOCKWISE : WindParticle::CURL_CLOCKWISE;
    outIndex = i;
    return true;
}

void WindParticleSet::removeParticle(int index) {
    // The neighbour grid lets go of the slot first; a free or unknown slot is left alone.
    if (index < 0 || index >= static_cast<int>(mParticles.size()) || !mParticles[static_cast<size_t>(index)].mAlive) {
        return;
    }
    _gridRemove(index);
    releaseSlot(index);
}

// One step for each live particle in slot order: age, flock, spin, integrate, then move to its new
// grid cell. Particles are changed in place, so a later slot sees earlier ones already moved, and
// changing the visiting order changes the result.
void WindParticleSet::updateParticles(float dt) {
    bool const flock = !GameSettings::currentLevelIsBonus;
    // Every particle is compared with those alive and not dying, in slot order (p itself
    // included), except that fan and breeze wind does not follow a vacuum's particles. A
    // corrected one among them (at any distance) steers p; only those within the
    // flocking radius add to the average and push p away, so the grid hands over just
    // the slots around p, and the sums run in the same order as over every slot.
    int correctedAll = 0;
    int correctedFree = 0;
    auto counts = [](WindParticle const& q) { return q.mAlive && !q.mDying && q.mCorrected; };
    // Rebuilt on every call, since particles may have been added or moved since the last one. Old
    // buckets are cleared for dead slots too, so that no stale link is followed later.
    if (flock) {
        std::fill(mBucketHead.begin(), mBucketHead.end(), -1);
        for (int i = 0; i <= mHighestIndex; ++i) {
            WindParticle const& q = mParticles[static_cast<size_t>(i)];
            mSlotBucket[static_cast<size_t>(i)] = -1;
            if (q.mAlive) {
                _gridInsert(i);
                if (counts(q)) {
                    ++correctedAll;
                    // With three corrected particles, one of them from a vacuum, correctedAll is 3
                    // and correctedFree 2. Vacuum particles look at the first tally, fan and
                    // breeze particles at the second.
                    correctedFree += q.mOwnerVacuum ? 0 : 1;
                }
            }
        }
    }
    for (int i = 0; i <= mHighestIndex; ++i) {
        WindParticle& p = mParticles[static_cast<size_t>(i)];
        if (!p.mAlive) {
            continue;
        }
        // Read before ageing, so that an expiring particle is taken off the tallies exactly when
        // it had been counted.
        bool const counted = counts(p);
        if (p.ageAndExpire(dt)) {
            if (counted) {
                --correctedAll;
                correctedFree -= p.mOwnerVacuum ? 0 : 1;
            }
            removeParticle(i);
            continue;
        }
        Vector2 const v = p.mPosition - p.mPrevPosition;

        if (flock) {
            // The sum starts with p's own movement, and the scan meets p again unless it is dying,
            // so p weighs double: with one neighbour in range, count ends at 3.
            Vector2 sum = v;
            int count = 1;
            bool const corrected = p.mCorrected || (p.mOwnerVacuum ? correctedAll : correctedFree) > 0;
            Vector2 const start = p.mPosition;
            auto visit = [&](int j) {
                WindParticle const& q = mParticles[static_cast<size_t>(j)];
                if (!q.mAlive || q.mDying || (!p.mOwnerVacuum && q.mOwnerVacuum)) {
                    return;
                }
                Vector2 const d = q.mPosition - p.mPosition;
                float const distanceSq = d.squaredLength();
                if (distanceSq >= kFlockRadiusSq) {
                    return;
                }
                sum += q.mPosition - q.mPrevPosition;
                ++count;
                if (distanceSq < kSeparationRadiusSq) {
                    Vector2 const candidate = p.mPosition - d.normalisedCopy() * kSeparationStep;
                    // Both positions shift by the same step, so the push moves the particle
                    // without changing its velocity. It is skipped if either one would land in a
                    // cell that is not empty, which keeps flocking from pressing wind into
                    // material.
                    Vector2 const candidatePrevious = candidate - v;
                    bool const open = !mWorld || (mWorld->getMaterialForPosition(candidate) == 0 &&
                                                  mWorld->getMaterialForPosition(candidatePrevious) == 0);
                    if (open) {
                        p.mPosition = candidate;
                        p.mPrevPosition = candidatePrevious;
                    }
                }
            };
            _gatherNearby(i);
            int last = -1;
            bool far = false;
            for (size_t w = 0; w < mNearby.size() && !far; ++w) {
                // bits &= bits - 1 clears the lowest set bit and ctz finds it, so slots come out
                // in rising order: binary 1010 gives slot 1, then slot 3.
                for (uint64_t bits = mNearby[w]; bits != 0; bits &= bits - 1) {
                    // Pushed farther than the grid's margin: the rest of the slots one by one.
                    if ((p.mPosition - start).squaredLength() >= kFlockMargin * kFlockMargin) {
                        far = true;
                        break;
                    }
                    int const j = static_cast<int>(w * 64) + __builtin_ctzll(bits);
                    visit(j);
                    last = j;
                }
            }
            // Also catches a push over the margin by the very last neighbour. The rest starts
            // after the last visited slot, so none is visited twice; slots passed over earlier
            // were out of range while the margin still held.
            if (far || (p.mPosition - start).squaredLength() >= kFlockMargin * kFlockMargin) {
                for (int j = last + 1; j <= mHighestIndex; ++j) {
                    visit(j);
                }
            }
            if (corrected && !p.mDying) {
                // Only the direction changes; the step keeps its length. The average is a unit
                // vector while v is not, so slow particles turn almost completely: v = (0.1, 0)
                // and average (0, 1) give a turn of about 84 degrees.
                Vector2 const average = (sum / static_cast<float>(count)).normalisedCopy();
                p.mPrevPosition = p.mPosition - (v + average).normalisedCopy() * v.length();
            }
        }

        p.applySpin(mSpinDamping);
        Vector2 const acceleration = p.mForce * p.mInvMass;
        mIntegrator.integrateParticle(p.mPosition, p.mPrevPosition, p.mVelocity, acceleration, dt);
        // Forces act for one step only and have to be applied again before the next.
        p.mForce = Vector2();
        if (flock) {
            // Later particles in this loop must find p in its new cell. Removal works from the
            // stored bucket, so it is correct even though the position has already changed.
            _gridRemove(i);
            _gridInsert(i);
        }
    }
    // Cleared only after the loop, because particles in later slots still depend on the flags of
    // earlier ones.
    for (WindParticle& p : mParticles) {
        p.mCorrected = false;
    }
    // Runs before updateWindParticles reads the positions, so whatever the callback changes goes
    // into this step's wobble and trail.
    if (mUpdateCallback) {
        mUpdateCallback->invoke(this);
    }
}

void WindParticleSet::updateWindParticles(float dt) {
    updateParticles(dt);
    if (mLiveCount == 0) {
        return;
    }
    for (int i = 0; i <= mHighestIndex; ++i) {
        WindParticle& p = mParticles[static_cast<size_t>(i)];
        if (!p.mAlive) {
            continue;
        }
        Vector2 const v = p.mPosition - p.mPrevPosition;
        float const s = v.fastLength();
        Vector2 const n = v.normalisedCopy();

        // The sideways wobble of the ribbon head; a gently curling particle straightens.
        float offset = 0.0f;
        if (!p.mCurling || p.mFastFade) {
            // With a wavelength factor of 1 the phase grows by 0.05 * pi per unit, a full wave
            // every 40 units. The seed shifts the phase, so particles with different seeds do not
            // swing in step.
            float const phase = p.mDistanceTravelled * WIND_SIN_WAVELENGTH_BASE * p.mWavelengthFactor * kPi +
                                p.mTimeSeed * WIND_PHASE_OFFSET_FACTOR;
            // Slower particles swing wider: a step of 0.1 gives 0.1 / 0.1 = 1, a step of 0.05
            // gives 2, limited to 1.5, and a step of 0.6 gives 0.17, raised to 0.8. A particle at
            // rest takes the upper limit instead of dividing by zero.
            float const amplitude =
                s > 1e-8f ? clampf(WIND_SIN_AMPLITUDE_BASE / s * p.mAmplitudeFactor, 0.8f, 1.5f) : 1.5f;
            offset = std::sin(phase) * amplitude;
        }
        p.mRibbonHead = p.mPosition + Vector2(-n.y, n.x) * offset;

        std::vector<WindParticle::PrevPosition>& trail = p.mOldPositions;
        if (!trail.empty()) {
            // The front entry still holds the previous position here, so the distance must be
            // added before the trail is shifted.
            p.mDistanceTravelled += (p.mPosition - trail.front().position).fastLength();
            // Copies from the back because the ranges overlap; going forwards would spread the
            // front entry over the whole trail. The oldest entry drops out, and with a single
            // entry nothing is copied.
            std::copy_backward(trail.begin(), trail.end() - 1, trail.end());
            trail.front().position = p.mPosition;
            trail.front().head = p.mRibbonHead;
        }

        // A one-time start: it sets the first angle, then hands over to mCurling. With fast fade
        // the angle follows the speed, 0.6 * 0.07 = 0.042 radians, but at least 0.022; otherwise
        // it is 0.2.
        if (p.mBeginCurl) {
            p.mCurlAngle = p.mFastFade ? clampf(s * 0.07f, 0.022f, 0.12f) : 0.2f;
            if (p.mCurlDirection == WindParticle::CURL_CLOCKWISE) {
                p.mCurlAngle = -p.mCurlAngle;
            } else if (p.mCurlDirection == WindParticle::CURL_NONE) {
                p.mCurlAngle = 0.0f;
            }
            p.mBeginCurl = false;
            p.mCurling = true;
        }
        if (p.mCurling) {
            // t is 0 for steps up to 0.05 and 1 from 0.6 on. In the gentle ending a slow particle
            // curls tighter by 1.1 per call and keeps 0.965 of its alpha, while a fast one unwinds
            // by 0.9 and keeps 0.88. These factors apply per call and do not scale with dt.
            float const t = WindParticle::speedFraction(s);
            if (p.mFastFade) {
                p.mCurlAngle *= 1.1f;
                p.mRibbonAlpha *= clampf(0.95f - 0.25f * t, 0.7f, 0.95f);
            } else {
                p.mCurlAngle *= clampf(1.1f - 0.2f * t, 0.9f, 1.1f);
                p.mRibbonAlpha *= clampf(0.965f - 0.085f * t, 0.88f, 0.965f);
            }
        }
        // Turns the velocity for the next integration while keeping its length and the current
        // position. With a curl angle of 0 the previous position stays where it is.
        p.mPrevPosition = p.mPosition - Vostrel::VectorTools::rotateVector(v, p.mCurlAngle);
    }
}

// ---- drawing the level does not use

Vostrel::Vector2 WindParticleSet::getParticleSize(WindParticle const& particle) const {
    return Vostrel::ParticleSet::sizeOverLife(particle);
}

Vostrel::Color WindParticleSet::_getParticleColor(WindParticle const& particle, Vostrel::Color const& color,
                                                  bool fade) const {
    return fade ? Vostrel::ParticleSet::colorOverLife(particle, color) : color;
}

void WindParticleSet::drawParticles(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                    Vostrel::Color const& color, int layer, float scale, bool fade) {
    if (!batch || !texture) {
        return;
    }
    for (int i = 0; i <= mHighestIndex; ++i) {
        WindParticle const& p = mParticles[static_cast<size_t>(i)];
        if (p.mAlive) {
            batch->drawQuad(layer, texture, p.mPosition, p.mAngle * kDegToRad, getParticleSize(p) * scale,
                            _getParticleColor(p, color, fade));
        }
    }
}

void WindParticleSet::drawParticles(Vostrel::SpriteBatch* batch,
                                    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const& textures,
                                    Vostrel::Color const& color, int layer, float scale, bool fade) {
    if (!batch) {
        return;
    }
    for (int i = 0; i <= mHighestIndex; ++i) {
        WindParticle const& p = mParticles[static_cast<size_t>(i)];
        // A particle whose texture index is out of range, or whose texture is null, is skipped
        // alone; the others are still drawn.
        if (!p.mAlive || p.mTextureIndex < 0 || static_cast<size_t>(p.mTextureIndex) >= textures.size() ||
            !textures[static_cast<size_t>(p.mTextureIndex)]) {
            continue;
        }
        batch->drawQuad(layer, textures[static_cast<size_t>(p.mTextureIndex)], p.mPosition, p.mAngle * kDegToRad,
                        getParticleSize(p) * scale, _getParticleColor(p, color, fade));
    }
}

// Fills the shared strip buffers with a band along the particle's trail and returns the number of
// vertices, or 0 when there are fewer than two points. Point 0 is the current position and point k
// is trail entry k - 1. Any longer trail is cut at 81 points, the room in the buffers.
int WindParticleSet::_buildTrailStrip(WindParticle const& particle, Vostrel::Color const& color,
                                      Vector2 const* fadePoint) {
    int const points = std::min(static_cast<int>(particle.mOldPositions.size()) + 1, mVertexCount / 2);
    if (points < 2) {
        return 0;
    }
    float const halfWidth = getParticleSize(particle).x * 0.5f;
    float const maxDistanceSq = particle.mMaxDistance * particle.mMaxDistance;
    auto pointAt = [&particle](int k) {
        return k == 0 ? particle.mPosition : particle.mOldPositions[static_cast<size_t>(k - 1)].position;
    };
    for (int k = 0; k < points; ++k) {
        Vector2 const here = pointAt(k);
        // The direction runs from the next older point to the next newer one, which smooths the
        // corners. At both ends the missing neighbour is replaced by the point itself.
        Vector2 const along = (pointAt(std::max(k - 1, 0)) - pointAt(std::min(k + 1, points - 1))).normalisedCopy();
        Vector2 const side(-along.y * halfWidth, along.x * halfWidth);
        float const u = static_cast<float>(k) / static_cast<float>(points - 1);
        Vostrel::Color c = color;
        if (fadePoint && maxDistanceSq > 0.0f) {
            // Fades with the square of the distance: at half of mMaxDistance fall is 0.25, so an
            // alpha of 255 becomes 191. From the full distance on the vertex is transparent. A
            // maximum distance of 0 leaves the colour unfaded and avoids the division.
            float const fall = clampf((here - *fadePoint).squaredLength() / maxDistanceSq, 0.0f, 1.0f);
            c.a = static_cast<uint8_t>(static_cast<float>(color.a) * (1.0f - fall));
        }
        size_t const v = static_cast<size_t>(k) * 2;
        mStripPositions[v] = here + side;
        mStripPositions[v + 1] = here - side;
        mStripTexCoords[v] = Vector2(u, 0.0f);
        mStripTexCoords[v + 1] = Vector2(u, 1.0f);
        mStripColors[v] = c;
        mStripColors[v + 1] = c;
    }
    return points * 2;
}

void WindParticleSet::drawParticles(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                    Vostrel::Color const& color, int layer) {
    _drawTrailStrips(batch, texture, color, layer, nullptr);
}

void WindParticleSet::drawParticlesWithDistanceBasedAlpha(Vostrel::SpriteBatch* batch,
                                                          Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                                          Vostrel::Color const& color, int layer,
                                                          Vector2 const& point) {
    _drawTrailStrips(batch, texture, color, layer, &point);
}

// A null fadePoint draws the trail in one even colour. Each strip goes to the batch right after it
// is built, because the next particle overwrites the same buffers.
void WindParticleSet::_drawTrailStrips(Vostrel::SpriteBatch* batch,
                                       Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                       Vostrel::Color const& color, int layer, Vector2 const* fadePoint) {
    if (!batch || !texture) {
        return;
    }
    for (int i = 0; i <= mHighestIndex; ++i) {
        WindParticle const& p = mParticles[static_cast<size_t>(i)];
        if (!p.mAlive) {
            continue;
        }
        int const count = _buildTrailStrip(p, color, fadePoint);
        if (count > 0) {
            batch->drawVerts(layer, texture, static_cast<unsigned>(count), false, mStripPositions.data(),
                             mStripTexCoords.data(), mStripColors.data());
        }
    }
}

} // namespace Tumbel
