// The heads-up display the update keeps current: the level title, the star heads (or a
// bonus level's star clock), the clock text and the tutorial hand of the first levels.
#include "game/screens/Screen_Game.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

// Transparent black, so a fade from here to white brightens the colour as well as the opacity.
Color const kClear(0, 0, 0, 0);

// The heads of the title character and of the second one (entries 2 and 3 of the vectors).
size_t const kTitleCharacterEntry = 2;
size_t const kSecondCharacterEntry = 3;

// The widgets 110 to 131 that come and go with the title.
int const kFirstTitleWidget = 110;
int const kLastTitleWidget = 131;

} // namespace

// Fractions are dropped and seconds padded: 65.9 gives "1:05". Negative, infinite and NaN times
// give "0:00". The clamp to a billion keeps the conversion to int within range. Minutes stop at
// 1000 while the seconds part keeps running, so 60061 s reads "1000:01".
std::string Screen_Game::_clockText(float seconds) {
    int const whole = std::isfinite(seconds) ? int(std::max(-1.0e9f, std::min(seconds, 1.0e9f))) : 0;
    int const minutes = std::min(1000, std::max(0, whole / 60));
    int const rest = std::max(0, whole % 60);
    return Vostrel::StringHelper::intToStr(minutes) + ":" + (rest < 10 ? "0" : "") +
           Vostrel::StringHelper::intToStr(rest);
}

// mTitleTime counts down to zero and stands still while the camera controller animates, so the
// title waits for the camera move to end.
void Screen_Game::_updateTitleWidgets(float dt) {
    if (mTitleTime <= 0.0f || mCameraController->isAnimating()) {
        return;
    }
    bool const shown = mWorld && !isBonusLevel();
    // The exact comparison catches the timer at its start value, before the first dt is taken off.
    // A title started with another duration would not have its widgets switched on here, so a new
    // duration must be added to this test.
    if (mTitleTime == 1.5f || mTitleTime == 3.0f) {
        if (!shown) {
            for (int id : {int(W_TITLE_COMPANION), int(W_TITLE_COMPANION_2), int(W_BRAMP_HINT)}) {
                _setWidgetVisible(id, false);
            }
        } else {
            for (int id : {int(W_TITLE), int(W_SHORTHAND), mTitleCompanionWidget}) {
                _setWidgetVisible(id, true);
            }
            if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP) {
                if (GameSettings::shouldShowBrampHint) {
                    _setWidgetVisible(W_BRAMP_HINT, true);
                    // Clearing the flag keeps the hint from being switched on again by later
                    // titles until something sets it again.
                    GameSettings::shouldShowBrampHint = false;
                }
            } else {
                _setWidgetVisible(W_BRAMP_HINT, false);
            }
        }
    }
    mTitleTime -= dt;
    // Fades in over the first 0.1 s of a 1.5 s title and out over its last 0.1 s.
    float const f = mTitleTime > 1.4f ? 1.5f - mTitleTime : mTitleTime;
    // At 1.45 s and at 0.05 s left, f is 0.05 and the colour is halfway. The factor is not limited
    // here: with 1.0 s left it is 10.
    Color const colour = kClear.lerp(Color::White, f / 0.1f);
    // The time above has been spent even without a visible title, because _updateSpecialAnimations
    // waits for mTitleTime to run out.
    if (!shown) {
        return;
    }
    for (int id = kFirstTitleWidget; id <= kLastTitleWidget; ++id) {
        Vostrel::Widget_Group::setWidgetColor(mWidgetManager->getWidget(id), colour);
    }
    if (mTitleTime <= 0.0f) {
        mLongTitle = false;
        for (int id = kFirstTitleWidget; id <= kLastTitleWidget; ++id) {
            _setWidgetVisible(id, false);
        }
        // Starts the tutorial hand's fade, which _updateSpecialAnimations counts down.
        mHandFadeInTime = 0.2f;
    }
}

// Heads are repainted only when a count differs from the one last shown. Successes fill from the
// first head upwards and failures from the third downwards, so two successes and one failure give
// full, full, skull.
void Screen_Game::_updateStarCounter() {
    GameState* state = mWorld ? mWorld->mGameState : nullptr;
    if (!state) {
        return;
    }
    size_t const entry = GameSettings::currentStoryline == TumbelConstants::STORYLINE_BRAMP
                             ? kSecondCharacterEntry
                             : kTitleCharacterEntry;
    int const goals = state->getNumSecondaryGoalsOfType(-1);
    int const successes = state->getNumSecondaryGoalSuccesses(-1);
    if (mStars != successes) {
        for (int i = 0; i < goals && i < successes; ++i) {
            Widget* head = mWidgetManager->getWidget(W_STAR_HEAD_0 + i);
            if (head && entry < mFullHeadTextures.size()) {
                head->setTexture(0, mFullHeadTextures[entry]);
            }
        }
        // Stored even if a head or its texture was missing, so that head is not tried again until
        // the count changes.
        mStars = successes;
    }
    int const failures = state->getNumSecondaryGoalFailures(-1);
    if (mFailuresShown != failures) {
        for (int i = 0; i < goals && i < failures; ++i) {
            Widget* head = mWidgetManager->getWidget(W_STAR_HEAD_0 + 2 - i);
            if (head && entry < mSkullTextures.size()) {
                head->setTexture(0, mSkullTextures[entry]);
            }
        }
        mFailuresShown = failures;
    }
}

// Stars here depend on the elapsed time alone, in whole seconds, and all three heads are rewritten
// on each call.
void Screen_Game::_updateStarCounterBonus() {
    if (!mWorld) {
        return;
    }
    int const required = mWorld->getBonusTriStarTimeReq();
    int const seconds = int(mLevelTime);
    int const starsNow = World::getBonusNumStarSuccesses(seconds, required);
    int const thresholds[3] = {int(float(required) * TumbelConstants::BONUS_1_STAR_MULTIPLIER),
                               int(float(required) * TumbelConstants::BONUS_2_STAR_MULTIPLIER),
                               int(float(required) * TumbelConstants::BONUS_3_STAR_MULTIPLIER)};
    int warned = -1;
    for (int i = 0; i < 3 && warned < 0; ++i) {
        // The warning covers three whole seconds: a threshold of 30 matches 28, 29 and 30. If
        // windows overlap, the lowest index wins.
        if (thresholds[i] - 2 <= seconds && seconds <= thresholds[i]) {
            warned = i;
        }
    }
    for (int j = 0; j < 3; ++j) {
        Widget* head = mWidgetManager->getWidget(W_STAR_HEAD_0 + j);
        if (!head) {
            continue;
        }
        float alpha = 1.0f;
        // The pulse begins at full opacity when its window opens and is back at full when it
        // closes, so it neither starts nor stops with a jump. Once the level has ended the heads
        // stay opaque.
        if (j == warned && !mLevelEnded) {
            // A pulse between 0.5 and 1, three times a second.
            alpha = 0.5f + (std::cos((mLevelTime - float(thresholds[j] - 3)) * 18.849556f) + 1.0f) * 0.25f;
        }
        head->mOpacityFactor = alpha;
        std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const& art =
            j < starsNow ? mFullHeadTextures : mSkullTextures;
        if (kTitleCharacterEntry < art.size()) {
            head->setTexture(0, art[kTitleCharacterEntry]);
        }
    }
    mStars = starsNow;
}

// Driven by mHandCycleTime running down; at zero or below the hand rests and this returns at once.
void Screen_Game::_updateSpecialAnimations(float dt) {
    if (mHandCycleTime <= 0.0f || mLevelTime <= 0.5f || !mHandWidget) {
        return;
    }
    bool const second = GameSettings::currentLevelIndex == 1;
    // The slide takes 0.4 s in both cases, but on the second level it ends with 0.675 s left
    // instead of 0.175, which leaves time for the extra widget to show.
    float const a = second ? 0.675f : 0.175f;
    float const b = second ? 1.075f : 0.575f;
    // The fade-in spends cycle time too, but returns before the slide, so the hand does not move
    // until it is over.
    if (mHandFadeInTime > 0.0f) {
        mHandFadeInTime -= dt;
        Vostrel::Widget_Group::setWidgetColor(
            mHandWidget,
            kClear.lerp(Color::White, 1.0f - Vostrel::getInterpVal(mHandFadeInTime, 0.0f, 0.2f)));
        mHandCycleTime -= dt;
        return;
    }
    if (mTitleTime > 0.0f) {
        return;
    }
    mHandCycleTime -= dt;
    if (second && mHandCycleTime > 0.0f && mHandCycleTime < 0.675f && mHandLoops < 4 && mHandExtraWidget) {
        mHandExtraWidget->setVisible(true);
    }
    // The hand is hidden after its fourth cycle. On the second level a new cycle starts only if
    // the tutorial cloud holds fluid; otherwise the clock stays at or below zero and the early
    // return above ends the animation.
    if (mHandCycleTime <= 0.0f && mHandLoops < 4) {
        ++mHandLoops;
        if (mHandLoops == 4) {
            mHandWidget->setVisible(false);
        }
        if (second) {
            if (mHandExtraWidget) {
                mHandExtraWidget->setVisible(false);
            }
            if (mWorld && mWorld->hasFluidInTutorialCloud()) {
                mHandCycleTime = 1.25f;
            }
        } else {
            mHandCycleTime = 0.75f;
        }
    }
    // After the fourth cycle the hidden hand is put back at its start position in full white.
    float const u = mHandLoops >= 4 ? 1.0f : Vostrel::getInterpVal(mHandCycleTime, a, b);
    float const v = mHandLoops >= 4 ? 1.0f : Vostrel::getInterpVal(mHandCycleTime, 0.025f, 0.125f);
    mHandWidget->setLocalPosition2D(mHandEnd.slerp(mHandStart, u));
    Vostrel::Widget_Group::setWidgetColor(mHandWidget, kClear.lerp(Color::White, v));
}

} // namespace Tumbel
