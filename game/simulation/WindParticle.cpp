#include "game/simulation/WindParticle.h"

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

// Interface placeholder: the trail resize lands with the wind particles.
void WindParticle::setNumOldFramePositions(int count) { mNumOldPositions = count; }

} // namespace Tumbel
