// Stepping the level at its fixed rate, reloading and unloading it behind a fade, pausing
// and resuming its sounds with the screen, gating the pause and restart buttons, the
// collected item's flight to the HUD, and the small queries others ask.
#include "game/screens/Screen_Game.h"

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/TransitionLoader.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"
#include "game/world/WorldStepper.h"

#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

unsigned int const kFadeTransition = 1;

} // namespace

void Screen_Game::updateWorld(float dt) {
    if (mWorld) {
        WorldStepper::frame(*mWorld, dt, mPhysicsTimeAccumulator);
    }
}

// A transition that already exists makes the call a no-op, so repeated requests cannot restart the
// fade or replace the object. mReloadPending is cleared once that guard is passed.
void Screen_Game::reloadLevel(bool showCaption) {
    if (mReloadTransition) {
        return;
    }
    mReloadTransition = Vostrel::TransitionLoader::createTransition(kFadeTransition);
    mReloadPending = false;
    // Without a transition mLeavingAttempt stays untouched and mReloadTransition stays null, so a
    // later call can try again.
    if (!mReloadTransition) {
        return;
    }
    mLeavingAttempt = true;
    Vostrel::PropertyList parameters;
    if (showCaption) {
        ScreenSettings::_setDefaultTransitionProperties(parameters, true);
        mReloadTransition->setup(0.25f, parameters);
    } else {
        mReloadTransition->setup(0.01f, parameters);
    }
}

// Works with or without a world. Sounds are stopped through the world, so that must come before
// the delete, and the null pointer then makes the queries below answer false or null. Outside a
// resume the results screen is also handed null, so that it doesn't keep the deleted world.
void Screen_Game::unloadLevel() {
    if (mWorld) {
        mWorld->stopSounds();
        delete mWorld;
        mWorld = nullptr;
    }
    if (!Vostrel::ScreenManager::isResumeScreen()) {
        if (ResultsScreen* results = _resultsScreen()) {
            results->setPortalWorld(nullptr);
        }
    }
    mLevelDataLoaded = false;
    mFinalLoadStepDone = false;
}

void Screen_Game::setEnabledPauseAndReset(bool enabled) {
    // On a bonus level a request to disable is ignored, while a request to enable still goes
    // through.
    if (!enabled && GameSettings::currentLevelIsBonus) {
        return;
    }
    for (int id : {int(W_RESTART), int(W_PAUSE), int(W_INSTANT_WIN)}) {
        if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
            widget->setEnabled(enabled);
        }
    }
}

// False also covers a missing world or game state, so it does not prove that another preset is
// active.
bool Screen_Game::isGamePreset(GameState::StatePreset preset) const {
    return mWorld && mWorld->mGameState && mWorld->mGameState->getPreset() == preset;
}

void Screen_Game::pause(bool paused) {
    TQScreen::pause(paused);
    if (paused) {
        _pauseSounds();
    } else {
        _resumeSounds();
    }
}

void Screen_Game::regainedTop() {
    _resumeSounds();
}

void Screen_Game::beingStacked() {
    mWidgetManager->_clearFingers();
}

void Screen_Game::handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) {
    // The two tap targets over the level stay silent.
    if (widget && (widget->getWidgetNameAsInt() == W_BONUS_HIDDEN ||
                   widget->getWidgetNameAsInt() == W_RESULTS_SKELETON)) {
        return;
    }
    TQScreen::handleFocus(widget, event);
}

// World sounds are stopped outright but music is only paused, so _resumeSounds brings back the
// music alone.
void Screen_Game::_pauseSounds() {
    stopWorldSounds();
    if (mIsPlaying == 1) {
        Vostrel::SoundManager::getInstancePtr()->pauseMusic();
    }
}

void Screen_Game::_resumeSounds() {
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    // Music switched off in the settings during the pause stays paused. Both pause(false) and
    // regainedTop come through here, and the first condition keeps music that isn't paused
    // untouched.
    if (sound->isMusicPaused() && GameSettings::musicOn) {
        sound->resumeMusic();
    }
}

void Screen_Game::stopWorldSounds() {
    if (mWorld) {
        mWorld->stopSounds();
    }
}

bool Screen_Game::isBonusLevel() const {
    return mWorld && mWorld->mBonusLevel;
}

FluidSimulation* Screen_Game::getFluidSimulation() const {
    return mWorld ? mWorld->mFluidSim : nullptr;
}

// mCollectibleAnimTime counts down to zero, and zero means idle. Above 1.5 the slot fades while
// the icon waits at its start; below that the icon travels home.
void Screen_Game::_updateCollectibleAnimation(float dt) {
    if (mCollectibleAnimTime <= 0.0f) {
        return;
    }
    float t = mCollectibleAnimTime - dt;
    mCollectibleAnimTime = t;
    // The time is clamped rather than returning here, so the last pass still runs with move at 0
    // and puts the icon exactly at its home position and size.
    if (t <= 0.0f) {
        mCollectibleAnimTime = 0.0f;
        t = 0.0f;
        _setWidgetVisible(W_COLLECTIBLE_SLOT, false);
    }
    // Both factors fall from 1 to 0, one after the other. At t = 1.75 fade is 0.5 and move is 1;
    // at t = 0.75 fade is 0 and move is 0.5.
    float const fade = std::min(1.0f, std::max(0.0f, (t - 1.5f) / 0.5f));
    float const move = std::min(1.0f, std::max(0.0f, t / 1.5f));
    Vostrel::Widget_Group::setWidgetColor(mWidgetManager->getWidget(W_COLLECTIBLE_SLOT),
                                          Vostrel::Color(0, 0, 0, 0).lerp(Vostrel::Color::White, fade));
    Vostrel::Widget* icon = mWidgetManager->getWidget(W_COLLECTIBLE_ICON);
    if (!icon) {
        return;
    }
    if (mJiggleCurveLoaded && mJiggleCurve) {
        float const v = mJiggleCurve->evaluate(1.0f - fade);
        float const k = 2.0f * TumbelConstants::JIGGLE_CURVE_FACTOR;
        // Width and height change by opposite amounts around 1, so a curve value of 1 leaves the
        // icon undistorted. If (v - 1) * k is 0.2, the scale is 1.2 by 0.8.
        icon->setLocalScale2D(Vector2(1.0f + (v - 1.0f) * k, 1.0f - (v - 1.0f) * k));
    }
    icon->setLocalPosition2D(mCollectibleIconHome.slerpin(mCollectibleStartPos, move));
    icon->setBaseSize(mCollectibleIconSize.slerpin(mCollectibleStartSize, move));
}

void Screen_Game::_animationEventCallback(void* parameters) {
    _handleAnimationEvent(parameters);
}

} // namespace Tumbel
