/*
 * Shares a calendar result as a tweet or a Facebook post. The tweet is a small state machine
 * driven by step: state 1 fades the two share buttons out, 3 posts, 2 fades them back in and 0 is
 * rest. The Facebook path is driven by messages given to answer: a network test, then a login,
 * then the post, or an error dialogue when there is no connection.
 */
#include "game/screens/menus/CalendarShare.h"

#include "Vostrel/core/Message.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/MenuActions.h"

namespace Tumbel {

using Vostrel::PropertyList;

float const CalendarShare::kFadeTime = 0.6f;
// The spaces belong to the strings, as text joins handle, pattern and tag without any separator.
char const* const CalendarShare::kHandle = "@TumbelGame ";
char const* const CalendarShare::kTag = " #Tumbel";

namespace {

bool flag(Vostrel::Message const& message, char const* key) {
    // A message without the property counts as false.
    Vostrel::Property const* value = message.mProperties.getValueForKey(key);
    return value && value->asBool();
}

void post(int id, std::string const& message) {
    PropertyList payload;
    payload["message"] = message;
    payload["capture_screen"] = 1;
    MenuActions::send(id, payload);
}

void setEnabled(Vostrel::WidgetManager* manager, int id, bool enabled) {
    if (Vostrel::Widget* widget = manager ? manager->getWidget(id) : nullptr) {
        widget->setEnabled(enabled);
    }
}

} // namespace

std::string CalendarShare::text(std::string const& title, bool withHandle) {
    std::string pattern = Vostrel::TextManager::getString("TRI_STAR_PACK_SHARE");
    if (withHandle) {
        // Joined before formatting, so the whole line passes through formatString once and the
        // title is filled in for "s".
        pattern = kHandle + pattern + kTag;
    }
    PropertyList values;
    values["s"] = title;
    return Vostrel::StringHelper::formatString(pattern, values);
}

void CalendarShare::startTweet(Vostrel::WidgetManager* manager) {
    // The back button stays disabled for the whole tweet; step enables it again when state 0 is
    // reached.
    setEnabled(manager, kBackButton, false);
    mState = 1;
}

void CalendarShare::startFacebook() {
    // Set before the send, so that a reply delivered during the send is already expected.
    mNetworkTestPending = true;
    MenuActions::send(Vostrel::MID_TestNetworkConnection, PropertyList());
}

bool CalendarShare::step(float dt, Vostrel::WidgetManager* manager, std::string const& message) {
    if (mState == 0) {
        return false;
    }
    bool ended = false;
    if (mState == 1) {
        mFadeTime += dt;
        // The time is held at exactly 1 second, so fading back starts from the same point whatever
        // the frame length was.
        if (mFadeTime > 1.0f) {
            mFadeTime = 1.0f;
            mState = 3;
        }
    } else if (mState == 3) {
        // Posting takes a step of its own after the fade has ended, so the buttons already have
        // their faded colours when the post asks for a screen capture.
        post(Vostrel::MID_PostToTwitter, message);
        mState = 2;
    } else if (mState == 2) {
        mFadeTime -= dt;
        if (mFadeTime <= 0.0f) {
            mFadeTime = 0.0f;
            mState = 0;
            ended = true;
            setEnabled(manager, kBackButton, true);
        }
    }
    // Also on the step that ends it: the buttons come back whole.
    float const f = mFadeTime / kFadeTime;
    // f is 0.5 at 0.3 s and 1 at 0.6 s. The time runs on to 1 s, so f goes up to about 1.67 before
    // it comes back.
    Vostrel::Color const white(255, 255, 255, 255);
    Vostrel::Color const none(0, 0, 0, 0);
    for (int id : {kFacebookButton, kTwitterButton}) {
        if (auto* button = manager ? dynamic_cast<Vostrel::Widget_PushButton*>(manager->getWidget(id)) : nullptr) {
            button->mNormalTint = white.lerp(none, f);
            button->mTextColor = mTextColor.lerp(none, f);
        }
    }
    return ended;
}

bool CalendarShare::answer(Vostrel::Message const& message, Vostrel::WidgetManager* manager,
                           std::string const& facebookText) {
    switch (message.mID) {
    case Vostrel::MID_NotifyTwitterAvailability:
    case Vostrel::MID_NotifyFacebookAvailability: {
        bool const twitter = message.mID == Vostrel::MID_NotifyTwitterAvailability;
        if (Vostrel::Widget* button = manager ? manager->getWidget(twitter ? kTwitterButton : kFacebookButton)
                                              : nullptr) {
            button->setVisible(flag(message, "isAvailable"));
        }
        // Both notices are applied, but only the Facebook one answers true, so false does not mean
        // that the message had no effect.
        return !twitter;
    }
    case Vostrel::MID_NotifyNetworkConnection:
        // A connection notice that startFacebook did not ask for is left to others. Clearing the
        // flag below makes one request take one reply.
        if (!mNetworkTestPending) {
            return false;
        }
        mNetworkTestPending = false;
        if (flag(message, "IsConnected")) {
            MenuActions::send(Vostrel::MID_FacebookLogin, PropertyList());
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
        if (flag(message, "isLoggedIn")) {
            post(Vostrel::MID_PostToFacebook, facebookText);
        }
        return true;
    default:
        return false;
    }
}

} // namespace Tumbel
