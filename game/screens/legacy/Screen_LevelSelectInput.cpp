// The level grid's input: the tool tip naming a level, presses, the share buttons with the
// platform's answers, and the back key.
#include "game/screens/legacy/Screen_LevelSelect.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

// Both ends count as levels. The level ids run without gaps from W_LEVEL_0, so subtracting
// W_LEVEL_0 from an accepted id gives the index used for mButtons and mLevelNames.
bool isLevel(int id) {
    return id >= Screen_LevelSelect::W_LEVEL_0 && id <= Screen_LevelSelect::W_LEVEL_LAST;
}

void analytics(char const* button) {
    PropertyList properties;
    properties["button_pressed"] = button;
    properties["from_location"] = "screen_level_select";
    GameSettings::sendAnalyticsEvent("navigation_action", properties);
}

} // namespace

void Screen_LevelSelect::_send(int id, PropertyList const& payload) {
    MenuActions::send(id, payload);
}

// ---- tool tip ----------------------------------------------------------------------------------

void Screen_LevelSelect::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    // The null test has to stay first, because the other two tests call methods on the widget.
    if (!widget || widget->getType() != Vostrel::WT_PUSH_BUTTON || !isLevel(widget->getWidgetNameAsInt())) {
        return;
    }
    int const index = widget->getWidgetNameAsInt() - W_LEVEL_0;
    auto const info = mButtons.find(index);
    // Only levels that _loadLevelList entered in mButtons get a tool tip. Using find rather than
    // the index operator keeps a lookup from adding an empty entry.
    if (info == mButtons.end()) {
        return;
    }
    mToolTip.focus(widget, event, info->second.unlocked,
                   index < int(mLevelNames.size()) ? mLevelNames[size_t(index)] : std::string());
}

// ---- presses -----------------------------------------------------------------------------------

void Screen_LevelSelect::handleEvent(int id, Widget::WidgetActionRet const&, Widget*) {
    // While a share is running every press is dropped here, W_BACK included. A direct call to
    // backKeyPressed does not pass this test.
    if (mShare.isSharing()) {
        return;
    }
    switch (id) {
    case W_BACK:
        backKeyPressed();
        return;
    case W_SHARE_TWITTER:
        analytics("tristar_tweet");
        mShare.startTweet(mWidgetManager);
        return;
    case W_SHARE_FACEBOOK:
        analytics("tristar_facebook");
        mShare.startFacebook();
        return;
    default:
        // A level press counts only while the tool tip's count is zero.
        if (isLevel(id) && mToolTip.getCount() == 0) {
            _levelPressed(id - W_LEVEL_0);
        }
        return;
    }
}

void Screen_LevelSelect::_levelPressed(int index) {
    auto const info = mButtons.find(index);
    if (info == mButtons.end()) {
        return;
    }
    if (info->second.unlocked) {
        // _nextScreen takes no argument and reads mLevelFileToPlay, so the file name has to be
        // stored before the call.
        mLevelFileToPlay = info->second.fileName;
        _nextScreen();
        return;
    }
    // The bounds test comes first so that mLevelNames is never read past its end. The answer of
    // alertOpeningDate then picks what shakes: the board's teaser for true, the plain button for
    // false.
    bool const timed = index < int(mLevelNames.size()) &&
                       CalendarBoard::alertOpeningDate(mLevelNames[size_t(index)], GameSettings::currentLevelPackName);
    if (timed) {
        mBoard.jiggleTeaser(index, TumbelConstants::JIGGLE_DURATION);
    } else if (Widget* button = mWidgetManager->getWidget(W_LEVEL_0 + index)) {
        // The assignment overwrites any time left, so pressing a locked button again restarts its
        // jiggle at full length.
        mButtonJiggle[button] = TumbelConstants::JIGGLE_DURATION;
    }
}

void Screen_LevelSelect::_nextScreen() {
    GameSettings::goPlayLevel(mLevelFileToPlay, false, -1, false);
}

void Screen_LevelSelect::backKeyPressed() {
    // Leaving is a one-way latch: a second back press, by key or by W_BACK, does not ask for the
    // chapter screen again.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goChapterSelect(false, PropertyList());
}

// ---- sharing -----------------------------------------------------------------------------------

std::string Screen_LevelSelect::_shareTitle() const {
    return Vostrel::TextManager::getString(GameSettings::currentLevelPackName + "_TITLE");
}

// ---- messages ----------------------------------------------------------------------------------

bool Screen_LevelSelect::messageRx(Vostrel::Message const& message) {
    // _loadLevelList asks for this listing when no pack is selected. It stops here and is not
    // offered to mShare.
    if (message.mID == Vostrel::MID_NotifyDirectoryListing) {
        return true;
    }
    return mShare.answer(message, mWidgetManager, CalendarShare::text(_shareTitle(), false));
}

} // namespace Tumbel
