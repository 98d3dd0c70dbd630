// The level grid's input: the tool tip naming a level, presses, the share buttons with the
// platform's answers, and the back key.
#include "game/screens/legacy/Screen_LevelSelect.h"

#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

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
    if (!widget || widget->getType() != Vostrel::WT_PUSH_BUTTON || !isLevel(widget->getWidgetNameAsInt())) {
        return;
    }
    int const index = widget->getWidgetNameAsInt() - W_LEVEL_0;
    auto const info = mButtons.find(index);
    if (info == mButtons.end()) {
        return;
    }
    bool const unlocked = info->second.unlocked;
    auto pointAt = [&]() {
        if (index < int(mLevelNames.size())) {
            mToolTip->setText(Vostrel::TextManager::getString(mLevelNames[size_t(index)]));
        }
        mToolTip->setToolTipOffset(Vector2(0.0f, -0.3f * widget->getBaseSize().y));
        mToolTip->setArrowPosition(widget->getLocalPosition2D());
    };
    switch (event) {
    case Vostrel::FE_FINGER_DOWN:
        if (unlocked) {
            mTimeline.clearTrack(0);
            pointAt();
            if (mToolTipCount == 0) {
                mTimeline.clearTrack(0);
                mTimeline.addActionToTrack(
                    0, new Vostrel::Action_TimedCallback(
                           0.5f, Vostrel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect::_showToolTip), nullptr));
            }
        }
        break;
    case Vostrel::FE_FINGER_ENTERED:
        if (unlocked) {
            pointAt();
            ++mToolTipCount;
            mTimeline.clearTrack(0);
        }
        break;
    case Vostrel::FE_FINGER_LEFT:
        if (unlocked) {
            --mToolTipCount;
            if (mToolTipCount <= 1) {
                _clearToolTip(0.75f);
            }
        }
        break;
    case Vostrel::FE_FINGER_UP:
        if (mToolTipCount <= 1) {
            _clearToolTip(0.0f);
        }
        break;
    default:
        break;
    }
}

void Screen_LevelSelect::_showToolTip(void*) {
    mToolTip->setVisible(true);
    ++mToolTipCount;
    for (int id = W_LEVEL_0; id <= W_LEVEL_LAST; ++id) {
        if (auto* level = dynamic_cast<Vostrel::Widget_PushButton*>(mWidgetManager->getWidget(id))) {
            level->mAcceptsEntered = true;
        }
    }
}

void Screen_LevelSelect::_hideToolTip(void*) {
    mToolTipCount = 0;
    mToolTip->setVisible(false);
    for (int id = W_LEVEL_0; id <= W_LEVEL_LAST; ++id) {
        if (auto* level = dynamic_cast<Vostrel::Widget_PushButton*>(mWidgetManager->getWidget(id))) {
            level->mAcceptsEntered = false;
        }
    }
}

void Screen_LevelSelect::_clearToolTip(float delay) {
    mTimeline.clearTrack(0);
    mTimeline.addActionToTrack(
        0, new Vostrel::Action_TimedCallback(
               delay, Vostrel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect::_hideToolTip), nullptr));
}

// ---- presses -----------------------------------------------------------------------------------

void Screen_LevelSelect::handleEvent(int id, Widget::WidgetActionRet const&, Widget*) {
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
        if (isLevel(id) && mToolTipCount == 0) {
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
        mLevelFileToPlay = info->second.fileName;
        _nextScreen();
        return;
    }
    bool const timed = index < int(mLevelNames.size()) &&
                       CalendarBoard::alertOpeningDate(mLevelNames[size_t(index)], GameSettings::currentLevelPackName);
    if (timed) {
        mBoard.jiggleTeaser(index, TumbelConstants::JIGGLE_DURATION);
    } else if (Widget* button = mWidgetManager->getWidget(W_LEVEL_0 + index)) {
        mButtonJiggle[button] = TumbelConstants::JIGGLE_DURATION;
    }
}

void Screen_LevelSelect::_nextScreen() {
    GameSettings::goPlayLevel(mLevelFileToPlay, false, -1, false);
}

void Screen_LevelSelect::backKeyPressed() {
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
    if (message.mID == Vostrel::MID_NotifyDirectoryListing) {
        return true;
    }
    return mShare.answer(message, mWidgetManager, CalendarShare::text(_shareTitle(), false));
}

} // namespace Tumbel
