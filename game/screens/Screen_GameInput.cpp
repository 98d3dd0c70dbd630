// What the player does on the gameplay screen: the widget events (play area, pause,
// restart, challenge, instant win, camera slider, results skeleton), the fingers on the
// play area handed to the world, the back key and the messages the screen answers.
#include "game/screens/Screen_Game.h"

#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <algorithm>
#include <iterator>
#include <list>

namespace Tumbel {

void Screen_Game::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                              Vostrel::Widget* widget) {
    switch (widgetId) {
    case W_PLAY_AREA:
        _touchesToWorld(widget, record);
        break;
    case W_PAUSE:
        if (record.valInt1 != 0) {
            backKeyPressed();
        }
        break;
    case W_RESTART:
    case W_RESTART_2:
        if (record.valInt1 != 0) {
            _restart();
        }
        break;
    case W_INSTANT_WIN:
        _gameWon();
        if (ResultsScreen* results = _resultsScreen()) {
            results->gameEnded(0);
        }
        break;
    case W_CAMERA_SLIDER:
        if (mCameraSliderShown && !mCameraController->isAnimating()) {
            _setCameraFromSlider();
            _updateCharacterButtonPlacement();
        }
        break;
    case W_CHALLENGE:
        _showChallengeDialog();
        break;
    case W_RESULTS_SKELETON:
        if (mHasResultsPortal) {
            if (ResultsScreen* results = _resultsScreen()) {
                results->startSkeletonTapAnimation();
            }
        }
        break;
    default:
        break;
    }
}

void Screen_Game::_touchesToWorld(Vostrel::Widget* widget, Vostrel::Widget::WidgetActionRet const& record) {
    auto* catcher = dynamic_cast<Vostrel::Widget_FingerCatcher*>(widget);
    if (!catcher) {
        return;
    }
    // Lost fingers first: a finger lifted and put down again between two frames ends its
    // old stroke before its new one begins.
    if (record.valInt3 >= 1) {
        std::list<int> const lost = catcher->mLostFingers;
        for (auto it = lost.begin(); it != lost.end(); ++it) {
            int const id = *it;
            auto const held = mHeldFingers.find(id);
            if (held != mHeldFingers.end()) {
                // The end of a stroke reported held before. When the finger came down again
                // in this frame, the catcher keeps only its latest place: the stroke ends
                // where it was last seen.
                bool const downAgain = catcher->mCaughtFingers.count(id) != 0 ||
                                       std::find(std::next(it), lost.end(), id) != lost.end();
                // Both places go through this frame's camera, as a held finger's move does.
                Vostrel::Vector2 const last = held->second;
                Vostrel::Vector2 const lifted = downAgain ? last : catcher->getLostFingerPosition(id);
                mHeldFingers.erase(held);
                if (mWorld) {
                    if (lifted != last && _touchReachesWorld()) {
                        // It moved again in the frame it was lifted in: that last stretch of a
                        // fast stroke is a move as well.
                        mWorld->handleTouchMoved(id, _screenToWorld(lifted), _screenToWorld(last));
                    }
                    mWorld->handleTouchUp(id, _screenToWorld(lifted));
                }
                continue;
            }
            if (!mWorld) {
                continue;
            }
            // Put down and lifted between two frames (a quick click, or any click in a slow
            // frame): the world gets the touch down it never saw, where it was lifted.
            Vostrel::Vector2 const at = _screenToWorld(catcher->getLostFingerPosition(id));
            if (_touchReachesWorld()) {
                mWorld->handleTouchDown(id, at);
            }
            mWorld->handleTouchUp(id, at);
        }
        for (int id : lost) {
            catcher->lostFingerHandled(id);
        }
    }
    if (record.valInt2 >= 1) {
        // The caught fingers are kept by id, so they come in ascending order.
        for (auto const& caught : catcher->mCaughtFingers) {
            Vostrel::FingerInfo const* finger = caught.second.mFinger;
            if (finger) {
                mHeldFingers[caught.first] = finger->curPos;
            }
            if (!_touchReachesWorld()) {
                continue;
            }
            if (!finger || !mWorld) {
                continue;
            }
            if (caught.second.mUpdateCount == 0) {
                mWorld->handleTouchDown(caught.first, _screenToWorld(finger->curPos));
            } else {
                mWorld->handleTouchMoved(caught.first, _screenToWorld(finger->curPos),
                                         _screenToWorld(finger->lastPos));
            }
        }
    }
    // Fingers dropped without being lost (the pause menu clears them) are forgotten too.
    for (auto it = mHeldFingers.begin(); it != mHeldFingers.end();) {
        it = catcher->mCaughtFingers.count(it->first) != 0 ? std::next(it) : mHeldFingers.erase(it);
    }
}

bool Screen_Game::_touchReachesWorld() {
    if (mCameraController->isAnimating()) {
        // A finger during a camera move hurries the move instead of digging.
        if (!mFocusLocked) {
            mGameCamera->endAnimations(false);
        }
        return false;
    }
    if (isBonusLevel()) {
        if (!mBonusTutorialSkipped) {
            _skipBonusTutorial();
            return false;
        }
        if (!mBonusTimerRunning) {
            return false;
        }
    }
    return true;
}

void Screen_Game::_restart() {
    if (mLevelEnded || mIsPlaying != 1) {
        return;
    }
    if (Vostrel::Widget* pauseButton = mWidgetManager->getWidget(W_PAUSE)) {
        pauseButton->setEnabled(true);
    }
    if (isBonusLevel() && !mBonusTutorialSkipped) {
        _skipBonusTutorial();
        return;
    }
    if (!mReloadTransition) {
        replayLevel(true);
        ++mRestarts;
        mChallengeSlideProgress = -1.0f;
    }
    if (mHasResultsPortal) {
        if (ResultsScreen* results = _resultsScreen()) {
            results->clearFlowTrack();
            results->setPortalToWorld(true);
            setEnabledPauseAndReset(true);
            results->clearFlowTrack();
        }
    }
}

void Screen_Game::backKeyPressed() {
    if (mReloadTransition) {
        return;
    }
    if (mCameFromEditor) {
        mWidgetManager->_clearFingers();
        _pauseSounds();
        Vostrel::GameScreen* top = Vostrel::ScreenManager::peekTop();
        if (top && top->getName() == SCREEN_RESULTS_PORTAL) {
            Vostrel::ScreenManager::popScreen(false);
        }
        Vostrel::ScreenManager::popScreen(false);
        Vostrel::ScreenManager::commitScreenChanges();
        return;
    }
    // Without a pause menu the level goes on: nothing is dropped or paused.
    if (!_canOpen(SCREEN_MENU_OVERLAY, "the pause menu")) {
        return;
    }
    mWidgetManager->_clearFingers();
    _pauseSounds();
    Vostrel::PropertyList properties;
    properties["IsBonus"] = GameSettings::currentLevelIsBonus ? 1 : 0;
    properties["IsSecret"] = GameSettings::currentLevelIsSecret;
    ScreenSettings::goGameMenu(properties);
}

bool Screen_Game::messageRx(Vostrel::Message const& message) {
    auto challengeLater = [this] {
        mTimeline.addActionToTrack(
            TRACK_CALLBACKS,
            new Vostrel::Action_TimedCallback(
                0.2f, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_onChallenge), nullptr));
    };
    if (message.mID == Vostrel::MID_DialogueAccepted) {
        int const id = message.mProperties.keyExists("ID") ? message.mProperties["ID"].asInt() : -1;
        if (id == 11) {
            challengeLater();
            return true;
        }
        if (id == 13) {
            if (_canOpen(SCREEN_ZELK_DOWNLOAD, "the bonus download")) {
                ScreenSettings::goZelkDownload(Vostrel::PropertyList());
            }
            return true;
        }
        return false;
    }
    if (message.mID == Vostrel::MID_StartBonusChallenge) {
        challengeLater();
        return true;
    }
    return false;
}

} // namespace Tumbel
