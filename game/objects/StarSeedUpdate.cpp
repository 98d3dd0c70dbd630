// The star's update: moods from the fluid around it, the nearby set, its appearance by
// state (entrance, exit, death, bobbing), the teleport waypoints, the sponge and where
// its eyes look.
#include "Vostrel/graphics/Sprite.h"
#include "game/objects/StarSeed.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::Sprite;
using Vostrel::Vector2;

// The order matters. The timeline and timers advance first. Moods read the nearby set as the last
// update pruned it, so a particle that has just left still counts once. Look-at comes last because
// bobbing rewrites the emotion sprites' positions from rest, and an offset added earlier would be
// lost.
void StarSeed::update(float dt) {
    InteractiveObject::update(dt);
    mStateTimer += dt;
    mBobbingPhase += dt / 7.5f;
    mTimeline.performExecute(dt);
    mFillScroll += dt * mFillScrollSpeed;

    if (!mCollectingLock && mEmotion != EMO_ABANDONED && !mEmotionLogicOff && !mIgnoreNearbyFluid) {
        _updateMoods();
    }
    _removeParticlesOutsideRadius();
    _updateAppearance(dt);
    if (Sprite* spin = getMainSprite(kSpinSprite)) {
        spin->setLocalAngleZ(spin->getLocalAngleZ() + mSpinSpeed);
    }
    _updateSponge();
    _applyLookAt();
}

// Works in two steps. The sweep over the nearby set picks a passing emotion (seen or gone), then
// the switch plays its animation and moves on to a lasting one in the same call. Later updates
// find the lasting emotion and don't restart the animation.
void StarSeed::_updateMoods() {
    bool onlyDryClouds = true;
    bool danger = false;
    for (FluidParticle* particle : mNearby) {
        int const kind = particle->mFluidType;
        // A cloud particle with no cloud attached counts as dry, the same as a cloud without
        // water.
        bool const dryCloud =
            kind == TumbelConstants::FLUID_CLOUD && (!particle->mCloud || !particle->mCloud->hasWater());
        if (!dryCloud) {
            onlyDryClouds = false;
        }
        // Clouds are never a danger, wet or dry. An ignored fluid isn't one either, but it does
        // end the dry-clouds case, so the star reacts to it as it does to water.
        if (kind != mAcceptedFluid && kind != mIgnoredFluid && kind != TumbelConstants::FLUID_CLOUD) {
            danger = true;
        }
    }
    if (mNearby.empty() || onlyDryClouds) {
        mLookAt = false;
        mAttentionAvailable = true;
        if (mEmotion == EMO_WATER_NEARBY) {
            mEmotion = EMO_WATER_GONE;
        } else if (mEmotion == EMO_AFRAID) {
            mEmotion = EMO_IDLE;
            _playMood("the moods", "Acid to Idle", "Acid to Idle");
        }
    } else if (danger) {
        // An afraid star stays as it is while the danger lasts; without this test the fright would
        // start again at each update.
        if (mEmotion != EMO_AFRAID && mEmotion != EMO_DANGER_SEEN) {
            mEmotion = EMO_DANGER_SEEN;
        }
    } else if (mEmotion == EMO_IDLE || mEmotion == EMO_AFRAID) {
        // From afraid this is reached when the dangerous fluid has gone but something harmless,
        // such as a wet cloud, is still near.
        mEmotion = EMO_WATER_SEEN;
    }

    switch (mEmotion) {
    case EMO_WATER_SEEN:
        _clearEmotionTracks();
        _playMood("the moods", "Water Nearby", "Water Nearby");
        mEmotion = EMO_WATER_NEARBY;
        break;
    case EMO_WATER_GONE:
        _clearEmotionTracks();
        // Without usable sprites the animations are skipped, yet the emotion still falls back to
        // idle below, so the state can't stick at gone.
        if (_rolesUsable("the moods")) {
            _playAndWait(TRACK_A, kEmotionSpriteA, "Water No longer Nearby");
            _delay(TRACK_A, EMOTION_DECAY_TIME);
            _playAndWait(TRACK_A, kEmotionSpriteA, "WNLN to Idle");
            // Sprite B plays its "no longer nearby" twice; its own way back to idle.
            _playAndWait(TRACK_B, kEmotionSpriteB, "Water No Longer Nearby");
            _delay(TRACK_B, EMOTION_DECAY_TIME);
            _playAndWait(TRACK_B, kEmotionSpriteB, "Water No Longer Nearby");
        }
        mEmotion = EMO_IDLE;
        break;
    case EMO_DANGER_SEEN:
        _clearEmotionTracks();
        _playMood("the moods", "Acid Nearby", "Water Nearby");
        mEmotion = EMO_AFRAID;
        break;
    default:
        break;
    }
}

// Shape 1 is the nearby zone: a particle stays in the set while it is alive and inside that shape.
// The last-nearby pointer is cleared along with its entry, so it doesn't outlive its place in the
// set.
void StarSeed::_removeParticlesOutsideRadius() {
    for (auto it = mNearby.begin(); it != mNearby.end();) {
        FluidParticle* particle = *it;
        if (!particle->mAlive || !shapeContains(particle->mPosition, 1)) {
            if (mLastNearby == particle) {
                mLastNearby = nullptr;
            }
            it = mNearby.erase(it);
        } else {
            ++it;
        }
    }
}

// In the entrance, exit and death branches f runs from 0 (at rest, opaque) to 1 (vanished), and
// colour and scale are both blended from it. It relies on the state timer counting from the start
// of the state.
void StarSeed::_updateAppearance(float dt) {
    Sprite* fill = _roleSprite(mFillSpriteIndex);
    Sprite* overlay = _roleSprite(mOverlaySpriteIndex);
    auto scaleFillAndOverlay = [&](Vector2 const& scale) {
        for (Sprite* s : {fill, overlay}) {
            if (s) {
                s->setLocalScale2D(scale);
            }
        }
    };

    if (mSeedState == SEED_FULL || mSeedState == SEED_ENTERING) {
        float f = 1.0f;
        if (mSeedState == SEED_FULL) {
            if (mStateTimer <= EXIT_TIME) {
                // With the timer at 0.1, f is 0.4: alpha drops to 153 and, unless the star is a
                // baby, the fill grows to 1.8 times its rest scale.
                f = mStateTimer * 4.0f;
            } else {
                mDead = true;
            }
        } else if (mStarType == STAR_TYPE_MEGA) {
            if (mStateTimer <= MEGASEED_ENTRANCE_TIME) {
                // An entrance is the exit blend run backwards, from f = 1 down to 0.
                f = 1.0f - mStateTimer / MEGASEED_ENTRANCE_TIME;
            } else {
                // The mega star reports its blast radius once, as the entrance ends; the change to
                // idle keeps this branch from running again.
                _reportState(SEED_ENTERING, false, mBlastRadius, mCutsRock);
                mSeedState = SEED_IDLE;
                f = 0.0f;
            }
        } else if (mStarType == STAR_TYPE_BABY) {
            if (mStateTimer <= BABYSEED_ENTRANCE_TIME) {
                f = 1.0f - mStateTimer / BABYSEED_ENTRANCE_TIME;
            } else {
                mSeedState = SEED_IDLE;
                f = 0.0f;
            }
        }
        mColor = Color(255, 255, 255, 255).lerp(Color(255, 255, 255, 0), f);
        Color const color = mColor;
        // A baby star grows from nothing, while the others shrink from three times their rest
        // scale.
        if (mStarType == STAR_TYPE_BABY) {
            scaleFillAndOverlay(mFillRestScale.lerp(Vector2::Zero, f));
        } else {
            scaleFillAndOverlay(mFillRestScale.lerp(mFillRestScale * 3.0f, f));
        }
        // The sprites get premultiplied colour, while mColor keeps the plain one. White at alpha
        // 153 becomes 153 in all four channels.
        Color const premultiplied(color.r * color.a / 255, color.g * color.a / 255, color.b * color.a / 255,
                                  static_cast<int>(color.a));
        for (SpriteRecord const& record : mMainSprites) {
            record.mSprite->setTint(premultiplied);
        }
        mVisible = true;
    } else if (mSeedState == SEED_DEAD) {
        float f = 1.0f;
        if (mStateTimer <= EXIT_TIME) {
            f = mStateTimer * 4.0f;
        } else {
            mDead = true;
        }
        // Blending towards transparent black lowers all four channels together, so the result is
        // already premultiplied and needs no extra step. At f = 0.4 each channel is 153.
        mColor = Color(255, 255, 255, 255).lerp(Color(0, 0, 0, 0), f);
        scaleFillAndOverlay(mFillRestScale.lerp(Vector2::Zero, f));
        for (auto const* list : {&mMainSprites, &mBackgroundSprites}) {
            for (SpriteRecord const& record : *list) {
                record.mSprite->setTint(mColor);
            }
        }
    } else if (mSeedState == SEED_WAITING) {
        mVisible = false;
    } else {
        if (mStarType == STAR_TYPE_TELEPORT) {
            _updateTeleport(dt);
        }
        if (mAbsorbedCount > 0 && mPopCurve) {
            float const pop = mPopCurve->evaluate(mStateTimer);
            // A curve value of zero means no pop: the scale is left alone instead of collapsing
            // the sprites to nothing.
            if (pop != 0.0f) {
                scaleFillAndOverlay(mFillRestScale * pop);
            }
        }
        _updateBobbing();
    }
}

// Positions are set from the stored rest positions, not added to the current ones, so the movement
// can't drift. A curve value of 0.5 lifts the sprites by 1 unit.
void StarSeed::_updateBobbing() {
    if (!mBobbingRestKnown || !mBobbingCurve) {
        return;
    }
    float const b = mBobbingCurve->evaluate(mBobbingPhase + mBobbingOffset);
    Vector2 const lift(0.0f, 2.0f * b);
    for (size_t i = 0; i < mMainSprites.size(); ++i) {
        int const index = static_cast<int>(i);
        Sprite* sprite = mMainSprites[i].mSprite;
        if (index == kEmotionSpriteA) {
            sprite->setLocalPosition2D(mRestPositionA + lift);
        } else if (index == kEmotionSpriteB) {
            sprite->setLocalPosition2D(mRestPositionB + lift);
        } else if (mSludgeLayout && (index == 2 || index == 3)) {
            // In the sludge layout these two sprites sit slightly off the fill but rise with it:
            // at a curve value of 0.5 the offset is (0.2, 1.3).
            sprite->setLocalPosition2D(mFillRestPosition + Vector2(0.2f, 0.3f + 2.0f * b));
        } else {
            sprite->setLocalPosition2D(mFillRestPosition + lift);
        }
    }
    for (SpriteRecord const& record : mBackgroundSprites) {
        record.mSprite->setLocalPosition2D(mFillRestPosition + lift);
    }
}

// The current waypoint is the one being approached or waited at. The remaining time covers the
// glide first, then the wait. With a move time of 2 and a wait of 3 it starts at 5, is halfway
// along at 4, arrives at 3 and moves on at 0.
void StarSeed::_updateTeleport(float dt) {
    if (mWaypoints.empty()) {
        return;
    }
    TeleportWaypoint const& current = mWaypoints[static_cast<size_t>(mWaypointIndex)];
    TeleportWaypoint const& next = *getNextTeleport();
    mTeleportRemaining -= dt;
    if (mTeleportRemaining <= 0.0f && next.moveTime <= 0.0f && mStateChangeCallback) {
        // Sent before the index advances, so the star is still at the old waypoint when an instant
        // jump is reported.
        _reportState(SEED_TELEPORTED, false, mCutRadius, next.cutsRock);
    }
    if (next.moveTime <= 0.0f) {
        // Before an instant jump a circle grows to the full cut radius. With a radius of 2 and a
        // window of 1, 0.25 left gives 1.5. A zero window fails the range test below, so it is
        // never divided by.
        float const window = std::min(current.waitTime + current.moveTime, TELEPORT_CIRCLE_CLEAR_TIME);
        if (mTeleportRemaining >= 0.0f && mTeleportRemaining < window) {
            float const r = mCutRadius * (1.0f - mTeleportRemaining / window);
            if (r - mLastClearedRadius >= TELEPORT_CIRCLE_NEWCLEAR_THRESHOLD) {
                mLastClearedRadius = r;
                _reportState(mSeedState, false, r, next.cutsRock);
            }
        }
    }
    if (current.moveTime > 0.0f) {
        // Taken before the move, so the report carries where this step of the glide began.
        Vector2 const swept = getWorldPosition2D();
        float const progress = (mTeleportRemaining - current.waitTime) / current.moveTime;
        float const p = 1.0f - std::max(0.0f, std::min(progress, 1.0f));
        Vector2 const from = getPreviousTeleportPos();
        Vector2 const to = current.position;
        Vector2 position;
        switch (current.moveEase) {
        case ME_IN:
            position = from.slerpin(to, p);
            break;
        case ME_OUT:
            position = from.slerpout(to, p);
            break;
        case ME_BOTH:
            position = from.slerp(to, p);
            break;
        default:
            position = from.lerp(to, p);
            break;
        }
        setPosition(position);
        if (!mMoveReported) {
            _reportState(mSeedState, false, mCutRadius, current.cutsRock, swept);
            // The glide is reported until it has arrived.
            if (p >= 1.0f) {
                mMoveReported = true;
            }
        }
    }
    if (mTeleportRemaining <= 0.0f) {
        mWaypointIndex = (mWaypointIndex + 1) % static_cast<int>(mWaypoints.size());
        TeleportWaypoint const& arrived = mWaypoints[static_cast<size_t>(mWaypointIndex)];
        // Adding keeps the overshoot: with -0.1 left, a waypoint lasting 3 starts at 2.9, so the
        // route's timing doesn't slip.
        mTeleportRemaining += arrived.moveTime + arrived.waitTime;
        mLastClearedRadius = 0.0f;
        // A waypoint with a move time is reached by the glide in later updates; one without is
        // taken up at once.
        if (arrived.moveTime <= 0.0f) {
            setPosition(arrived.position);
        }
        mMoveReported = false;
        mPreviousWorldPosition = getWorldPosition2D();
    }
}

void StarSeed::_applyLookAt() {
    if (!mLookAt) {
        return;
    }
    for (int index : {kEmotionSpriteA, kEmotionSpriteB}) {
        Sprite* sprite = _roleSprite(index);
        // Both eyes stay put unless the full set of role sprites is present.
        if (!sprite || static_cast<int>(mMainSprites.size()) < kRoleSpriteCount) {
            continue;
        }
        Vector2 toward = mLookAtTarget - sprite->getWorldPosition2D();
        toward.normalise();
        sprite->setLocalPosition2D(sprite->getLocalPosition2D() + toward * 0.45f);
    }
}

} // namespace Tumbel
