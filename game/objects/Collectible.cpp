/*
 * Carries a hidden item from covered to collected. setExposed() only records the state, restarts
 * its timer and flags a report; the next update() delivers the report and starts the fade, and
 * later updates dim the item until it is marked dead. mCollectedFadeTime doubles as the collected
 * marker: negative means not collected yet. Background sprite 0 carries the spin and the fade,
 * while sprite 1 wiggles and vanishes once the fade begins.
 */
#include "game/objects/Collectible.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::Sprite;
using Vostrel::Vector2;

namespace {

// One full swing takes 2 * pi / 8, about 0.79 seconds.
constexpr float kWiggleRate = 8.0f;                    // radians of the sine per second
constexpr float kWiggleAngle = 8.0f * 0.017453292f;    // 8 degrees
constexpr float kBobAmount = 0.1f;
constexpr float kSpinBase = 0.01f;
constexpr float kSpinRange = 0.005f;

} // namespace

const Color Collectible::GHOST_COLOR(0.5f, 0.5f, 0.5f, 0.5f);
const Color Collectible::NORMAL_COLOR(1.0f, 1.0f, 1.0f, 1.0f);

Collectible::Collectible(Vector2 const& position, float angle, Vector2 const& scale)
    : InteractiveObject(position, angle, scale, -1, false, true), mColor(NORMAL_COLOR) {
    mType = IO_TYPE_COLLECTIBLE;
    // Gives a step of 0.01 to 0.015 radians; the draw below decides the direction, so items side
    // by side do not turn in unison.
    mSpinSpeed = kSpinBase + Vostrel::randomRange(0.0f, kSpinRange);
    if (Vostrel::randomRange(0, 1) == 1) {
        mSpinSpeed = -mSpinSpeed;
    }
}

Collectible::~Collectible() {
    mCollectedCallback = Vostrel::SharedPtr<Vostrel::Callback>();
}

void Collectible::setProperties(Vostrel::PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    if (!properties.keyExists("CollectibleID")) {
        return;
    }
    mCollectibleID = properties["CollectibleID"].asString();
    // The id comes from the level file (archives bring their own): a bound value only.
    using namespace GameDatabase;
    Vostrel::DatabaseIterator unlocked(kKey, ci(CI_Unlocked), kCollectibleInfo, eq(ci(CI_BaseName)),
                                       Vostrel::SqlValues{mCollectibleID});
    // No matching row, or a stored 0, leaves the item in its normal colour.
    if (unlocked.next() && unlocked.getIntAtIndex(0) != 0) {
        turnToGhost();
    }
}

void Collectible::setExposed(ExposedState state) {
    if (state == mExposedState) {
        return;
    }
    mStateTimer = 0.0f;
    mExposedState = state;
    // An item reports once: returning to state 2 while it fades asks for nothing more.
    if (state == ES_EXPOSED && !isCollected()) {
        mReportPending = true;
    }
}

void Collectible::turnToGhost() {
    mColor = GHOST_COLOR;
    for (int i = 0; i < 2; ++i) {
        if (Sprite* sprite = getBackgroundSprite(i)) {
            sprite->setTint(GHOST_COLOR);
        }
    }
    // Matches the grey of GHOST_COLOR, so the fade of a ghost starts from its present tint instead
    // of flashing up to full white.
    mBrightness = 0.5f;
    mGhost = true;
}

void Collectible::handleTouchDown(Vector2 const& position) {
    if (isCollected()) {
        return;
    }
    mTapPosition = position;
    mTapTimer = TumbelConstants::COLLECTIBLE_TAP_DURATION;
}

void Collectible::handleTouchMoved(Vector2 const&, Vector2 const&) {}

void Collectible::handleTouchUp(Vector2 const&) {}

void Collectible::particleHasCollided(FluidSimulation&, FluidParticle&, int, bool& remove) {
    remove = false;
}

void Collectible::_initFinished() {
    if (Sprite* bobbing = getBackgroundSprite(1)) {
        mRestScale = bobbing->getLocalScale2D();
    }
}

void Collectible::update(float dt) {
    // The fade block stands before the report block, so the update that reports only sets the fade
    // time to 0 and the dimming starts one update later.
    InteractiveObject::update(dt);
    mStateTimer += dt;
    if (mTapTimer > 0.0f) {
        mTapTimer -= dt;
    }
    Sprite* item = getBackgroundSprite(0);
    Sprite* bobbing = getBackgroundSprite(1);

    if (isCollected() && !mFadeFinished) {
        mCollectedFadeTime += dt;
        if (bobbing) {
            bobbing->setTint(Color(0, 0, 0, 0));
        }
        if (mCollectedFadeTime < FADE_LENGTH) {
            // Alpha drops along with the colour. At 0.25 seconds a normal item has level 0.75 and
            // a ghost 0.375.
            float const level = (1.0f - mCollectedFadeTime) * mBrightness;
            if (item) {
                item->setTint(Color(level, level, level, level));
            }
        } else {
            // mCollectedFadeTime stays at or above 0, so the item still counts as collected and
            // cannot ask for another report.
            mFadeFinished = true;
            mDead = true;
        }
    }

    if (mReportPending) {
        // An item covered again before this update loses its pending report; reaching ES_EXPOSED
        // later asks anew.
        mReportPending = false;
        if (mExposedState == ES_EXPOSED) {
            if (mCollectedCallback) {
                CollectedParameters parameters{this};
                // The parameters live on the stack, so a receiver must not keep the pointer.
                // During the call isCollected() is still false, because the fade time is set
                // afterwards.
                mCollectedCallback->invoke(&parameters);
            }
            mCollectedFadeTime = 0.0f;
        }
    }

    if (item && bobbing && !isCollected()) {
        switch (mExposedState) {
        case ES_PARTLY:
            // setExposed() zeroed the timer, so the swing starts from angle 0 without a jump.
            bobbing->setLocalAngleZ(std::sin(kWiggleRate * mStateTimer) * kWiggleAngle);
            break;
        case ES_EXPOSED: {
            float const e = std::max(0.0f, std::min(std::sin(kWiggleRate * mStateTimer) * kBobAmount, 1.0f));
            bobbing->setLocalAngleZ(0.0f);
            bobbing->setLocalPosition2D(Vector2::Zero);
            bobbing->setLocalScale2D(mRestScale * (1.0f + e));
            break;
        }
        case ES_COVERED:
            item->setLocalPosition2D(Vector2::Zero);
            bobbing->setLocalPosition2D(Vector2::Zero);
            break;
        }
    }
    if (item) {
        item->setLocalAngleZ(item->getLocalAngleZ() + mSpinSpeed);
    }
}

} // namespace Tumbel
