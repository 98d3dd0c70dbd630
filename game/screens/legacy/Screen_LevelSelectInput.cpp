// The level grid's input: the tool tip naming a level, presses, the share buttons with the
// platform's answers, and the back key.
#include "game/screens/legacy/Screen_LevelSelect.h"

#include "Vostrel/animation/Action_TimedCallback.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/MenuActions.h"
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"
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

bool payloadFlag(Vostrel::Message const& message, char const* key) {
    Vostrel::Property const* value = message.mProperties.getValueForKey(key);
    return value && value->asInt() != 0;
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
    if (mSharing) {
        return;
    }
    switch (id) {
    case W_BACK:
        backKeyPressed();
        return;
    case W_SHARE_TWITTER:
        analytics("tristar_tweet");
        if (Widget* back = mWidgetManager->getWidget(W_BACK)) {
            back->setEnabled(false);
        }
        mSharing = true;
        mShareState = 1;
        return;
    case W_SHARE_FACEBOOK:
        analytics("tristar_facebook");
        mNetworkTestPending = true;
        _send(Vostrel::MID_TestNetworkConnection);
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

std::string Screen_LevelSelect::_shareText(bool withHandle) const {
    std::string pattern = Vostrel::TextManager::getString("TRI_STAR_PACK_SHARE");
    if (withHandle) {
        pattern = Screen_LevelSelect_Sandbox::kSharePrefix + pattern + Screen_LevelSelect_Sandbox::kShareSuffix;
    }
    PropertyList values;
    values["s"] = Vostrel::TextManager::getString(GameSettings::currentLevelPackName + "_TITLE");
    return Vostrel::StringHelper::formatString(pattern, values);
}

void Screen_LevelSelect::_updateShare(float dt) {
    if (!mSharing) {
        return;
    }
    if (mShareState == 1) {
        mShareFadeTime += dt;
        if (mShareFadeTime > 1.0f) {
            mShareFadeTime = 1.0f;
            mShareState = 3;
        }
    } else if (mShareState == 3) {
        PropertyList payload;
        payload["message"] = _shareText(true);
        payload["capture_screen"] = 1;
        _send(Vostrel::MID_PostToTwitter, payload);
        mShareState = 2;
    } else if (mShareState == 2) {
        mShareFadeTime -= dt;
        if (mShareFadeTime <= 0.0f) {
            mShareFadeTime = 0.0f;
            mShareState = 0;
            mSharing = false;
            if (Widget* back = mWidgetManager->getWidget(W_BACK)) {
                back->setEnabled(true);
            }
        }
    }
    float const f = mShareFadeTime / SCREENSHOT_FADE_TIME;
    Vostrel::Color const white(255, 255, 255, 255);
    Vostrel::Color const none(0, 0, 0, 0);
    for (int id : {int(W_SHARE_FACEBOOK), int(W_SHARE_TWITTER)}) {
        if (auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(mWidgetManager->getWidget(id))) {
            button->mNormalTint = white.lerp(none, f);
            button->mTextColor = mShareTextColor.lerp(none, f);
        }
    }
}

// ---- messages ----------------------------------------------------------------------------------

bool Screen_LevelSelect::messageRx(Vostrel::Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_NotifyDirectoryListing:
        return true;
    case Vostrel::MID_NotifyTwitterAvailability:
    case Vostrel::MID_NotifyFacebookAvailability: {
        bool const twitter = message.mID == Vostrel::MID_NotifyTwitterAvailability;
        if (Widget* button = mWidgetManager->getWidget(twitter ? W_SHARE_TWITTER : W_SHARE_FACEBOOK)) {
            button->setVisible(payloadFlag(message, "isAvailable"));
        }
        return !twitter;
    }
    case Vostrel::MID_NotifyNetworkConnection:
        if (!mNetworkTestPending) {
            return false;
        }
        mNetworkTestPending = false;
        if (payloadFlag(message, "IsConnected")) {
            _send(Vostrel::MID_FacebookLogin);
        } else {
            Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
            PropertyList properties;
            properties["DialogueType"] = 0;
            properties["Header"] = Vostrel::TextManager::getString("WHOOPS");
            properties["Body"] = Vostrel::TextManager::getString("ERROR_NETWORK");
            properties["ID"] = 6;
            ScreenSettings::goDialogue(properties);
        }
        return true;
    case Vostrel::MID_NotifyFacebookLoggedIn:
        if (payloadFlag(message, "isLoggedIn")) {
            PropertyList payload;
            payload["message"] = _shareText(false);
            payload["capture_screen"] = 1;
            _send(Vostrel::MID_PostToFacebook, payload);
        }
        return true;
    default:
        return false;
    }
}

} // namespace Tumbel
