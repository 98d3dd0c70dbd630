// The star's fluid contact: absorption through its body, the nearby set of its outer
// radius, and the sponge's buffer.
#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/objects/StarSeed.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/world/World.h"

#include <functional>

namespace Tumbel {

using Vostrel::Sprite;

namespace {

// A cloud particle whose cloud pointer is null counts as dry, and that test runs first so hasWater
// is never called through null.
bool isDryCloudParticle(FluidParticle const& particle) {
    return particle.mFluidType == TumbelConstants::FLUID_CLOUD && (!particle.mCloud || !particle.mCloud->hasWater());
}

// An action that runs a function once and finishes (the moods' lock and attention flags).
class Action_Run : public Vostrel::IAction {
public:
    explicit Action_Run(std::function<void()> run) : mRun(std::move(run)) {}
    bool execute(float) override {
        mRun();
        return true;
    }

private:
    std::function<void()> mRun;
};

} // namespace

float StarSeed::_absorbPeriod() const {
    return mStarType == STAR_TYPE_MEGA ? TumbelConstants::MEGASEED_ABSORB_PERIOD : TumbelConstants::SEED_ABSORB_PERIOD;
}

// Judges by the sign of the temperature: -5 passes only TEMP_COLD and TEMP_ANY, and exactly 0
// passes only TEMP_NORMAL and TEMP_ANY.
bool StarSeed::_temperaturePasses(FluidParticle const& particle) const {
    switch (mTemperatureMode) {
    case TEMP_NORMAL:
        return particle.mTemperature == 0.0f;
    case TEMP_HOT:
        return particle.mTemperature > 0.0f;
    case TEMP_COLD:
        return particle.mTemperature < 0.0f;
    default:
        return true;
    }
}

// The state is set before the two reports, so a callback that reads the star already finds it
// dead.
void StarSeed::_die() {
    mStateTimer = 0.0f;
    mSeedState = SEED_DEAD;
    _reportState(SEED_DEAD, true, 0.0f, mCutsRock);
    _reportGame(false);
}

// Resetting the timer opens a new absorb period. The last particle is not reported here because
// _becomeFull reports it as SEED_FULL: with a hatch number of 3, counts 1 and 2 report and count 3
// stays silent.
void StarSeed::_absorbOne() {
    mStateTimer = 0.0f;
    mAbsorbedCount += 1;
    if (mAbsorbedCount < mHatchNumber) {
        _reportState(mSeedState, true, 0.0f, mCutsRock);
    }
}

// The count is back at 0 before the callbacks run, so callers must finish anything that depends on
// it first.
void StarSeed::_becomeFull() {
    mAbsorbedCount = 0;
    mSeedState = SEED_FULL;
    _reportState(SEED_FULL, true, 0.0f, mCutsRock);
    _reportGame(true);
    if (Sprite* fill = _roleSprite(mFillSpriteIndex)) {
        if (auto current = fill->getCurrentAnimation()) {
            current->stop();
        }
        fill->playAnimation("FULL");
    }
}

void StarSeed::particleHasCollided(FluidParticle& particle, bool& remove) {
    remove = false;
    if (mSeedState == SEED_WAITING || mSeedState == SEED_ENTERING || mSeedState == SEED_FULL ||
        mSeedState == SEED_DEAD) {
        return;
    }
    int const kind = particle.mFluidType;
    // Until the timer has passed the period, an ordinary star ignores every contact, even with a
    // deadly fluid, while a sponge takes the particle in for _updateSponge to deal with later.
    if (!(mStateTimer > _absorbPeriod())) {
        if (!mSponge) {
            return;
        }
        if (kind == mAcceptedFluid) {
            // Soaked and digested particles share one limit. With a hatch number of 10, 4 absorbed
            // and 5 buffered, one more is taken; after that the sum is 10 and further particles
            // stay in the world.
            if (mSpongeBuffer + mAbsorbedCount < mHatchNumber) {
                remove = true;
                mSpongeBuffer += 1;
            }
        } else if (kind != mIgnoredFluid && mSpongeClean) {
            remove = true;
            mSpongeClean = false;
        }
        return;
    }
    bool const warmEnough = _temperaturePasses(particle);
    if (kind == mAcceptedFluid && mSeedState == SEED_IDLE && warmEnough) {
        _absorbOne();
        remove = true;
    } else if (kind == TumbelConstants::FLUID_CLOUD && mSeedState == SEED_IDLE && warmEnough) {
        // The touching cloud particle is not removed; the cloud pays with one of its water
        // particles instead. A dry cloud has no effect, and a star that accepts acid water dies
        // from a wet one.
        Cloud* cloud = particle.mCloud;
        if (cloud && cloud->hasWater()) {
            if (mAcceptedFluid == TumbelConstants::FLUID_ACIDWATER) {
                remove = true;
                _die();
            } else {
                _absorbOne();
                cloud->magnetFluidsToPosition(particle.mPosition, TumbelConstants::CLOUD_WATER_MAGNET_TOUCH_RADIUS);
                FluidParticle* water = cloud->removeLowestWaterParticle();
                if (water && mWorld) {
                    mWorld->addParticleToDeleteList(water);
                }
            }
        }
    } else if (kind != mIgnoredFluid) {
        remove = true;
        _die();
    }

    // Has to run before _becomeFull zeroes the count, or the filling particle would skip this
    // step.
    if (mAbsorbedCount > 0) {
        mNearby.erase(&particle);
        mEmotion = EMO_IDLE;
        _startCollecting();
    }
    if (mSeedState == SEED_IDLE && mAbsorbedCount >= mHatchNumber) {
        _becomeFull();
        mLocalShapes.clear();
        mWorldShapes.clear();
    }
}

// The collecting sequence on both emotion tracks; the lock keeps the mood scan out until
// sprite A's sequence has run to its end.
void StarSeed::_startCollecting() {
    // Particles absorbed while the sequence runs do not restart it.
    if (mCollectingLock) {
        return;
    }
    if (!_rolesUsable("the collecting mood")) {
        return;
    }
    // Taken only after the sprite check, since the release is queued at the end of track A's
    // sequence.
    mCollectingLock = true;
    _clearEmotionTracks();
    _playAndWait(TRACK_A, kEmotionSpriteA, "Collecting (transition from Water Nearby)");
    _delay(TRACK_A, EMOTION_DECAY_TIME);
    _playAndWait(TRACK_A, kEmotionSpriteA, "Disappointed (Transition from Collecting)");
    _delay(TRACK_A, EMOTION_DECAY_TIME);
    _playAndWait(TRACK_A, kEmotionSpriteA, "Disappointed to Idle");
    mTimeline.addActionToTrack(TRACK_A, new Action_Run([this] { mCollectingLock = false; }));
    _playAndWait(TRACK_B, kEmotionSpriteB, "Collecting (Transition from Water Nearby)");
    _delay(TRACK_B, EMOTION_DECAY_TIME);
    _playAndWait(TRACK_B, kEmotionSpriteB, "Disappointed (Transition from Collecting)");
    _delay(TRACK_B, EMOTION_DECAY_TIME);
    _playAndWait(TRACK_B, kEmotionSpriteB, "Disappointed to Idle");
}

void StarSeed::particleHasCollidedWithOuterRadius(FluidSimulation&, FluidParticle& particle, int) {
    // Only a particle's first entry into the set goes further; repeated contacts end here.
    if (!mNearby.insert(&particle).second) {
        return;
    }
    if (mAttentionAvailable) {
        if (isDryCloudParticle(particle)) {
            return;
        }
        mLookAt = true;
        mLookAtTarget = particle.mPosition;
        mAttentionAvailable = false;
        // The flag returns after 2 s, but the track stays busy for another 0.5 s. A particle
        // noticed at 2.1 s queues its own delay behind that, so attention returns at about 4.5 s.
        _delay(TRACK_ATTENTION, FLUID_ATTENTION_SPAN);
        mTimeline.addActionToTrack(TRACK_ATTENTION, new Action_Run([this] { mAttentionAvailable = true; }));
        _delay(TRACK_ATTENTION, FLUID_ATTENTION_SAFEGUARD);
    }
    mLastNearby = &particle;
}

void StarSeed::_updateSponge() {
    // A star that has ended (full or dead) keeps what it soaked: digesting it would report
    // again, restart the fade and could turn a killed star into a filled one.
    if (!mSponge || mSeedState != SEED_IDLE || !(mStateTimer > _absorbPeriod())) {
        return;
    }
    if (mSpongeClean) {
        if (mSpongeBuffer <= 0) {
            return;
        }
        // Moves one particle from buffer to count, leaving their sum unchanged; _absorbOne resets
        // the timer, so each period digests one.
        mSpongeBuffer -= 1;
        _absorbOne();
        if (mAbsorbedCount >= mHatchNumber) {
            _becomeFull();
        }
        return;
    }
    // A soiled sponge dies whatever its buffer still holds.
    mSponge = false;
    _die();
}

} // namespace Tumbel
