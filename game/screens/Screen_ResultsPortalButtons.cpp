// What the results page's buttons and the back key do: replay the level or go on to the
// next one inside the same gameplay screen, replay the character's gag, open the
// collection, leave for the level select, the menus or the screen a hidden level came from,
// and skip to the complete page; the progress sequences back into a level; the analytics.
#include "game/screens/Screen_ResultsPortal.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "game/screens/PortalSettings.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"
#include "game/world/GameState.h"
#include "game/world/World.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPTumbel";
float const kButtonMusicVolume = 0.7f;

Vostrel::SharedPtr<Vostrel::Callback> call(Screen_ResultsPortal& screen, void (Screen_ResultsPortal::*member)(void*)) {
    return Vostrel::CreateMemberCallbackPtr(screen, member);
}

std::string animation(char const* id) {
    PortalSettings::createInstance();
    return PortalSettings::mInstance->getAnimation(GameSettings::currentLevelPackName, GameSettings::currentLevelIndex,
                                                   id);
}

} // namespace

bool Screen_ResultsPortal::_canLeaveFor(unsigned int id, char const* what) {
    if (ScreenLoader::canBuild(id)) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 3, "Screen_ResultsPortal - no screen [%u] for %s yet; the page stays\n", id, what);
    return false;
}

void Screen_ResultsPortal::handleEvent(int id, Widget::WidgetActionRet const& record, Widget*) {
    if (GameSettings::musicOn) {
        if (id == W_CHARACTER_TAP) {
            _animationPressed();
            return;
        }
        Vostrel::SoundManager::getInstancePtr()->setMusicVolume(kButtonMusicVolume);
    }
    switch (id) {
    case W_SKIP_AREA:
        if (!mIsBonus && !GameSettings::currentLevelIsLOTW && record.valInt2 == 3) {
            _showScoreUI(nullptr);
        }
        break;
    case W_SHARE:
        _doFacebookLogin();
        break;
    case W_REPLAY:
        _replayPressed();
        break;
    case W_LEVELS:
        _levelsPressed();
        break;
    case W_COLLECTION:
        _collectionPressed();
        break;
    case W_NEXT:
        _nextPressed();
        break;
    case W_HOME:
        _homePressed();
        break;
    case W_MAIN_MENU:
        _mainMenuPressed();
        break;
    case W_REWIND:
        _rewindPressed();
        break;
    case W_CHARACTER_TAP:
        _animationPressed();
        break;
    default:
        break;
    }
}

// ---- Back into a level ----------------------------------------------------------------------

void Screen_ResultsPortal::_replayPressed() {
    _setupScoreUI();
    if (mIsBonus) {
        GameSettings::goPlayLevel(GameSettings::mCurrentBonusFileName, false, -1, false);
        return;
    }
    Vostrel::Logger::printf(kTag, 4, "Screen_ResultsPortal - replay\n");
    if (Screen_Game* game = _game()) {
        game->setEnabledPauseAndReset(false);
    }
    _showPageButtons(false);
    mTimeline.clearActions();
    mWidgetManager->setEnabled(false);
    mTimeline.addActionToTrack(
        TRACK_PROGRESS, new Vostrel::Action_Callback(call(*this, &Screen_ResultsPortal::_onProgressToReplayLevel), nullptr));
    if (mPortalAnimation) {
        mPortalAnimation->getActor().stopAllSounds();
    }
}

void Screen_ResultsPortal::_nextPressed() {
    bool const unlockable = GameSettings::nextLevelUnlockable();
    if (!unlockable && !_canLeaveFor(ScreenSettings::levelSelectScreen(), "the level select")) {
        return;
    }
    _setupScoreUI();
    _showPageButtons(false);
    mTimeline.clearActions();
    mWidgetManager->setEnabled(false);
    if (!GameSettings::currentLevelIsBonus && mPortalAnimation) {
        mPortalAnimation->getActor().stopAllSounds();
    }
    if (unlockable) {
        Vostrel::Logger::printf(kTag, 4, "Screen_ResultsPortal - next level\n");
        mTimeline.addActionToTrack(
            TRACK_PROGRESS, new Vostrel::Action_Callback(call(*this, &Screen_ResultsPortal::_onProgressToNextLevel), nullptr));
        GameSettings::currentLevelIsChallenge = false;
        GameSettings::currentLevelChallengeID = -1;
        mCollectibleID.clear();
        return;
    }
    ScreenSettings::goLevelSelect(true);
}

void Screen_ResultsPortal::_onProgressToReplayLevel(void*) {
    Screen_Game* game = _game();
    if (!game) {
        return;
    }
    game->replayLevel(false);
    game->setEnabledPauseAndReset(false);
    PropertyList replay;
    replay["Replay"] = true;
    _queueWaitForWorldLoad();
    mTimeline.addActionToTrack(TRACK_PROGRESS, new Vostrel::Action_Callback(
                                                   Vostrel::CreateMemberCallbackPtr(
                                                       *mPortal, &FloatingPortal::transitionPortalToIntro),
                                                   &replay));
}

void Screen_ResultsPortal::_onProgressToNextLevel(void*) {
    Screen_Game* game = _game();
    if (!game) {
        return;
    }
    game->nextLevel(false, false);
    // At a pack's last level the gameplay screen has left for the pack's end: the wait
    // below then never ends, and this screen goes with the stack.
    game->setEnabledPauseAndReset(false);
    _queueWaitForWorldLoad();
    mTimeline.addActionToTrack(TRACK_PROGRESS, new Vostrel::Action_Callback(
                                                   Vostrel::CreateMemberCallbackPtr(
                                                       *mPortal, &FloatingPortal::transitionPortalToIntro),
                                                   nullptr));
}

// ---- The character --------------------------------------------------------------------------

void Screen_ResultsPortal::_rewindPressed() {
    disableRewindButton(nullptr);
    _sendGagAnalytics("gag_replay");
    if (!mPortalAnimation) {
        return;
    }
    mPortalAnimation->clearAnimationQueue();
    mPortalAnimation->playAnimation(animation("resultsGag"), Vostrel::APM_ONCE, -1,
                                    call(*this, &Screen_ResultsPortal::enableRewindButton));
    mPortalAnimation->enqueueAnimation(animation("resultsIdle"), Vostrel::APM_ONCE, 0,
                                       Vostrel::SharedPtr<Vostrel::Callback>());
}

void Screen_ResultsPortal::_animationPressed() {
    Widget* rewind = mWidgetManager->getWidget(W_REWIND);
    if (rewind && rewind->isEnabled() && mPortalAnimation) {
        mPortalAnimation->playTapAnimation();
    }
}

void Screen_ResultsPortal::_sendGagAnalytics(char const* action) {
    PropertyList event;
    event["context"] = GameSettings::levelPackNameForAnalytics();
    event["action"] = action;
    event["level"] = GameSettings::currentLevelIndex + 1;
    GameSettings::sendAnalyticsEvent("game_action", event);
}

void Screen_ResultsPortal::_onSendGagStartAnalytics(void*) {
    _sendGagAnalytics("gag_start");
}

void Screen_ResultsPortal::_onSendGagEndAnalytics(void*) {
    _sendGagAnalytics("gag_completed");
}

// ---- Leaving --------------------------------------------------------------------------------

void Screen_ResultsPortal::_collectionPressed() {
    if (!_canLeaveFor(SCREEN_COLLECTION, "the collection")) {
        return;
    }
    mIsActive = false;
    if (mIsBonus) {
        mIsActive = true;
        ScreenSettings::goCollectibles(W_COLLECTION, true);
        return;
    }
    if (mPortalAnimation) {
        mPortalAnimation->getActor().pauseSounds();
    }
    ScreenSettings::goCollectibles(W_COLLECTION, false);
}

void Screen_ResultsPortal::_levelsPressed() {
    bool const toMenu = GameSettings::currentLevelIsSecret || mIsBonus;
    if (!toMenu && !_canLeaveFor(ScreenSettings::levelSelectScreen(), "the level select")) {
        return;
    }
    mWidgetManager->setEnabled(false);
    GameSettings::currentLevelIsChallenge = false;
    GameSettings::currentLevelChallengeID = -1;
    if (toMenu) {
        ScreenSettings::goMainMenu(false);
    } else {
        ScreenSettings::goLevelSelect(true);
    }
}

void Screen_ResultsPortal::_homePressed() {
    int const previous = GameSettings::mHiddenLevelPreviousScreen;
    if (GameSettings::currentLevelIsSecret && previous != -1) {
        if (!_canLeaveFor(unsigned(previous), "the hidden level's way back")) {
            return;
        }
        Vostrel::ScreenManager::popAllScreens();
        Vostrel::ScreenManager::pushScreen(unsigned(previous));
        ScreenSettings::defaultCommitScreen();
        return;
    }
    ScreenSettings::goMainMenu_v2(false);
}

void Screen_ResultsPortal::_mainMenuPressed() {
    ScreenSettings::goMainMenu(false);
}

void Screen_ResultsPortal::backKeyPressed() {
    if (mIsBonus) {
        mIsActive = true;
        if (_canLeaveFor(SCREEN_COLLECTION, "the collection")) {
            ScreenSettings::goCollectibles(0, true);
        }
        return;
    }
    if (Screen_Game* game = _game()) {
        World* world = game->getWorld();
        if (!world) {
            if (GameSettings::currentLevelIsSecret) {
                _homePressed();
                return;
            }
            if (!_canLeaveFor(ScreenSettings::levelSelectScreen(), "the level select")) {
                return;
            }
            PropertyList event;
            event["button_pressed"] = "levels";
            event["from_location"] = "screen_level_results";
            event["to_location"] = "screen_levelselect_sandbox";
            event["context"] = GameSettings::levelPackNameForAnalytics();
            GameSettings::sendAnalyticsEvent("navigation_action", event);
            ScreenSettings::goLevelSelect(true);
            return;
        }
        GameState* state = world->mGameState;
        bool const over = state && state->isGameOver();
        bool const won = state && state->isGameWon();
        if (!over && !won) {
            // The level is being played; this screen only sits on top of it.
            game->backKeyPressed();
            return;
        }
        if (over && !won) {
            return;
        }
        if (won && !game->winRecorded()) {
            // The results are written at the portal's snapshot, a few seconds after the
            // win; leaving before it would lose the win and keep the next level closed.
            return;
        }
    }
    if (GameSettings::currentLevelIsSecret) {
        _homePressed();
    } else if (_canLeaveFor(ScreenSettings::levelSelectScreen(), "the level select")) {
        ScreenSettings::goLevelSelect(true);
    }
}

} // namespace Tumbel
