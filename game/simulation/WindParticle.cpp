/*
 * Gives a wind particle its defaults and keeps its trail length in range. A new particle is dead
 * but already has a full-length trail, so a pool can hold it ready for use.
 */
#include "game/simulation/WindParticle.h"

#include "Vostrel/core/Logger.h"

namespace Tumbel {

const float WindParticle::DEFAULT_MAX_DISTANCE = 80.0f;
const int WindParticle::DEFAULT_NUM_OLD_POSITIONS = 80;
const int WindParticle::MAX_NUM_OLD_POSITIONS = 80;
const int WindParticle::RIBBON_POINT_COUNT = 25;
const float WindParticle::DEFAULT_TURN_RESTRAINT = 5.0f;

WindParticle::WindParticle()
    : mNumOldPositions(DEFAULT_NUM_OLD_POSITIONS), mOldPositions(static_cast<size_t>(DEFAULT_NUM_OLD_POSITIONS)),
      mMaxDistance(DEFAULT_MAX_DISTANCE), mTurnRestraint(DEFAULT_TURN_RESTRAINT) {
    mSize = Vostrel::Vector2(1.0f, 1.0f);
    mLifetime = -1.0f;
    mAlive = false;
}

WindParticle::WindParticle(WindParticle const& other) = default;
WindParticle::~WindParticle() {}

void WindParticle::setNumOldFramePositions(int count) {
    // The frame pass reads the newest entry and the strip drawers hold at most the
    // longest trail, so the length stays within 1 .. MAX_NUM_OLD_POSITIONS.
    if (count < 1 || count > MAX_NUM_OLD_POSITIONS) {
        int const bounded = count < 1 ? 1 : MAX_NUM_OLD_POSITIONS;
        Vostrel::Logger::printf("Tumbel", 4, "WindParticle::setNumOldFramePositions - %d entries refused, using %d\n",
                                count, bounded);
        count = bounded;
    }
    // Growing from 25 to 80 entries repeats entry 24 in slots 25 to 79, so the added tail lies on
    // one point instead of jumping to the origin. An empty trail is filled from the current
    // position.
    PrevPosition const last = mOldPositions.empty() ? PrevPosition{mPosition, mPosition} : mOldPositions.back();
    mOldPositions.resize(static_cast<size_t>(count), last);
    mNumOldPositions = count;
}

} // namespace Tumbel
