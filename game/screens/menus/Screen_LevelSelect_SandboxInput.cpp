// The calendar's input: the tool tip naming a day's level, taps on days, the restart of
// the sandbox level, the two share buttons with the platform's answers, and the back key.
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"

#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::PropertyList;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

// Turns focus changes, widget events, platform messages and the back key into actions on the
// calendar. Ids from W_DAY_0 to W_DAY_LAST become day indices, which look up both mButtonInfo and
// mLevelNames: focus feeds the tool tip, while a tap starts an open day or asks for the opening
// date of a closed one. A started level passes from handleEvent through _onDayTapped to
// _nextScreen, with its file name left in mLevelToPlay. A share in progress, mStartingLevel and
// mLeaving work as gates that keep a second tap or back press from starting another screen change.
char const* const kTag = "Screen_LevelSelect_Sandbox";
char const* const kFrom = "screen_levelselect_sandbox";

void navigationAnalytics(char const* button, char const* to) {
    MenuActions::navigation(button, kFrom, to);
}

bool isDay(int id) {
    return id >= Screen_LevelSelect_Sandbox::W_DAY_0 && id <= Screen_LevelSelect_Sandbox::W_DAY_LAST;
}

} // namespace

// ---- tool tip -------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    // The static_cast below rests on this test, so widgets of another type must not get past it.
    if (!widget || widget->getType() != Vostrel::WT_PUSH_BUTTON) {
        return;
    }
    int const id = widget->getWidgetNameAsInt();
    auto* button = static_cast<Vostrel::Widget_PushButton*>(widget);
    bool const sounding = event == Vostrel::FE_FINGER_DOWN || event == Vostrel::FE_FINGER_LEFT ||
                          event == Vostrel::FE_FINGER_UP;
    if (sounding && button->isEnabled() && !button->mReactOnDown) {
        // Pressing day 0 (id 300) plays group 140, and releasing it or sliding off plays 141; the
        // back button plays 142 for all three events.
        int const group = id == W_BACK ? 142 : event == Vostrel::FE_FINGER_DOWN ? 140 : 141;
        Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
    }
    if (!isDay(id)) {
        return;
    }
    int const day = id - W_DAY_0;
    auto const info = mButtonInfo.find(day);
    // The button map and the name list are looked up separately, so the index is checked against
    // the list before it is used; a day beyond it passes false and an empty name.
    bool const named = day < int(mLevelNames.size());
    mToolTip.focus(widget, event, info != mButtonInfo.end() && info->second.unlocked && named,
                   named ? mLevelNames[size_t(day)] : std::string());
}

// ---- widget events --------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::handleEvent(int id, Widget::WidgetActionRet const&, Widget*) {
    // Widget events wait until a share has ended, and once a level is starting they are dropped.
    if (mShare.isSharing() || mStartingLevel) {
        return;
    }
    switch (id) {
    case W_BACK:
        backKeyPressed();
        return;
    case W_RESTART:
        if (Screen_Game* game = Vostrel::ScreenManager::getSpecificScreenWithName<Screen_Game>(SCREEN_GAME)) {
            game->reloadLevel(true);
        }
        return;
    case W_SHARE_FACEBOOK:
        navigationAnalytics("tristar_facebook", "Facebook");
        mShare.startFacebook();
        return;
    case W_SHARE_TWITTER:
        navigationAnalytics("tristar_tweet", "Twitter");
        mShare.startTweet(mWidgetManager);
        GameSettings::isTakingScreenShot = true;
        return;
    default:
        // The days are a range of ids rather than cases of their own: id 305 is passed on as day
        // 5.
        if (isDay(id)) {
            _onDayTapped(id - W_DAY_0);
        }
        return;
    }
}

void Screen_LevelSelect_Sandbox::_onDayTapped(int day) {
    // A tap made while a tool tip exists is dropped, so reading a level's name does not also start
    // it.
    if (mToolTip.getCount() != 0) {
        return;
    }
    Vostrel::SoundManager::getInstancePtr()->stopAllSoundChannels();
    auto const info = mButtonInfo.find(day);
    if (info == mButtonInfo.end()) {
        return;
    }
    if (info->second.unlocked && info->second.fileName.empty()) {
        // A damaged row: starting nothing must not leave the calendar waiting for a level.
        Vostrel::Logger::printf(kTag, 4, "calendar day %d names no level file; not started\n", day + 1);
        return;
    }
    if (info->second.unlocked) {
        // Set before the screens change, so that handleEvent turns away a second tap on the same
        // or another day.
        mStartingLevel = true;
        Vostrel::ScreenManager::popAllScreens();
        mLevelToPlay = info->second.fileName;
        _nextScreen();
        return;
    }
    // A closed day without a name has no level whose opening date could be asked for.
    if (day >= int(mLevelNames.size())) {
        return;
    }
    // A wrapped day tells when it opens; other closed days say nothing.
    CalendarBoard::alertOpeningDate(mLevelNames[size_t(day)], GameSettings::currentLevelPackName);
}

// Takes no argument: the caller must have filled mLevelToPlay first, as _onDayTapped does.
void Screen_LevelSelect_Sandbox::_nextScreen() {
    GameSettings::goPlayLevel(mLevelToPlay, true, -1, true);
}

// ---- sharing --------------------------------------------------------------------------------

std::string Screen_LevelSelect_Sandbox::_shareTitle() const {
    // The text key is the pack name with a suffix, so a pack called "Winter" looks up
    // "Winter_SUBTITLE".
    return Vostrel::TextManager::getString(GameSettings::currentLevelPackName + "_SUBTITLE");
}

// ---- messages -------------------------------------------------------------------------------

bool Screen_LevelSelect_Sandbox::messageRx(Vostrel::Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_NotifyDirectoryListing:
        return true;
    case Vostrel::MID_NotifyTwitterAvailability:
    case Vostrel::MID_NotifyFacebookAvailability: {
        // The share takes in the answer before the buttons are refreshed, and its result is kept
        // so that the refresh cannot change what is returned. No share text is needed here, hence
        // the empty string.
        bool const consumed = mShare.answer(message, mWidgetManager, std::string());
        _updateShareButtons();
        return consumed;
    }
    default:
        return mShare.answer(message, mWidgetManager, CalendarShare::text(_shareTitle(), false));
    }
}

// ---- back -----------------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::backKeyPressed() {
    // Once per screen, and not while a screenshot share holds the back button.
    if (mLeaving || mShare.isSharing()) {
        return;
    }
    // Set ahead of the navigation, so a second back press during the change of screens stops at
    // the guard above.
    mLeaving = true;
    navigationAnalytics("back", "screen_episodeselect");
    ScreenSettings::goChapterSelect(false, PropertyList());
}

} // namespace Tumbel
