// Offering a level's results for publishing on the player's social network. The page does
// not talk to the network itself: it broadcasts requests and reacts to the answers the
// platform would send. Nothing on this platform answers them, so the page keeps its first
// state there.
#include "game/screens/Screen_ResultsPortal.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::Message;
using Vostrel::PropertyList;

namespace {

char const* const kShareTag = "Screen_ResultsPortal";

PropertyList publishAction(char const* action, char const* object, std::string const& id) {
    PropertyList list;
    list["ActionType"] = action;
    list["ObjectType"] = object;
    list["ObjectId"] = id;
    list["Locale"] = Vostrel::TextManager::getISOLanguageCountryCodeForCurrentLanguage();
    return list;
}

// A message without the key gives the fallback, so callers pass one that means no: 0 for the
// connection, login and permission answers, -1 for a dialogue's ID.
int intOf(Message const& message, char const* key, int fallback) {
    return message.mProperties.keyExists(key) ? message.mProperties[key].asInt() : fallback;
}

} // namespace

void Screen_ResultsPortal::_broadcast(int id, PropertyList const& payload) {
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(Message(Vostrel::MC_Game, id, payload));
}

// Checks the network before any login; the connection answer in messageRx decides how to go on.
// The flag is set before the broadcast because messageRx treats that answer differently without
// it.
void Screen_ResultsPortal::_doFacebookLogin() {
    mFacebookLoginRequested = true;
    _broadcast(Vostrel::MID_TestNetworkConnection);
}

// Fills the queue but publishes nothing itself: the actions go out once messageRx hears that the
// network is connected. Only a setting of 1 passes, so a refusal (0) and a player not yet asked
// (-1) both stop here.
void Screen_ResultsPortal::_publishLevelResultsToFacebook() {
    if (GameSettings::getAllowFacebookPublishing() != 1) {
        return;
    }
    if (!mCollectibleID.empty()) {
        mFacebookActions.push_back(publishAction("find", "collectible", "HEADER_" + mCollectibleID));
    }
    if (mStars >= 3.0f) {
        mFacebookActions.push_back(publishAction("tri_star", "level", GameSettings::currentLevelName));
    }
    Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
    if (achievements) {
        for (Vostrel::Achievement const* achievement : achievements->getReportedAchievements()) {
            if (achievement) {
                mFacebookActions.push_back(publishAction("earn", "achievement", achievement->mID));
            }
        }
        achievements->clearCompletedAchievementsToPublishToFacebook();
    }
    _broadcast(Vostrel::MID_TestNetworkConnection);
}

void Screen_ResultsPortal::_doFacebookActions() {
    if (mFacebookActions.empty()) {
        return;
    }
    // One before the first: the next step publishes the first.
    mFacebookActionIndex = unsigned(-1);
    _publishNextFacebookAction();
}

// Sends one action per call and moves on when messageRx hears that one was published. From
// unsigned(-1) the increment wraps to 0. With three actions, indices 0, 1 and 2 are sent; the
// third notice raises the index to 3 and empties the queue.
void Screen_ResultsPortal::_publishNextFacebookAction() {
    ++mFacebookActionIndex;
    if (mFacebookActionIndex < mFacebookActions.size()) {
        _broadcast(Vostrel::MID_PublishFacebookAction, mFacebookActions[mFacebookActionIndex]);
    } else {
        mFacebookActions.clear();
    }
}

// A first login passes through these answers in turn: connected, logged in, prompt accepted,
// permissions granted, then a second connection check that starts the queue.
// mFacebookLoginRequested tells the two connection answers apart, since the login answer clears it
// in between.
bool Screen_ResultsPortal::messageRx(Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_NotifyFacebookActionPublished:
        _publishNextFacebookAction();
        return false;
    case Vostrel::MID_DialogueAccepted:
        if (intOf(message, "ID", -1) != kPublishPromptId) {
            return false;
        }
        // Accepting only asks for the permissions; the queue is filled when their answer arrives.
        _broadcast(Vostrel::MID_RequestFacebookPublishPermissions);
        return true;
    case Vostrel::MID_DialogueDeclined:
        if (intOf(message, "ID", -1) != kPublishPromptId) {
            return false;
        }
        // The player refused: later pages publish nothing until the settings allow it.
        GameSettings::setAllowFacebookPublishing(0);
        if (_canLeaveFor(SCREEN_SETTINGS, "the sharing settings")) {
            ScreenSettings::goSettings(true, PropertyList());
        }
        return true;
    case Vostrel::MID_NotifyNetworkConnection: {
        bool const connected = intOf(message, "IsConnected", 0) == 1;
        if (mFacebookLoginRequested) {
            if (!connected) {
                mFacebookLoginRequested = false;
            } else if (mFacebookLoggedOut) {
                // The request flag stays set, so the login answer is taken as this page's own and
                // can lead to the prompt.
                _broadcast(Vostrel::MID_FacebookLogin);
            } else {
                _doFacebookActions();
            }
            return false;
        }
        if (mFacebookActions.empty()) {
            return false;
        }
        if (!connected) {
            // Without a connection the waiting actions are dropped, not kept for a later one.
            mFacebookActions.clear();
            return true;
        }
        if (mFacebookLoggedOut) {
            _broadcast(Vostrel::MID_FacebookLogin);
        } else {
            _doFacebookActions();
        }
        return false;
    }
    case Vostrel::MID_NotifyFacebookLoggedIn: {
        int const loggedIn = intOf(message, "isLoggedIn", 0);
        // Zero, a negative value and a missing key all count as logged out.
        mFacebookLoggedOut = loggedIn < 1;
        if (!mFacebookLoginRequested) {
            // A login answer this page did not ask for only shows or hides the share widget, which
            // is visible while the player is logged out.
            setWidgetVisible(W_SHARE, mFacebookLoggedOut);
            return false;
        }
        mFacebookLoginRequested = false;
        if (loggedIn < 1) {
            Vostrel::Logger::printf(kShareTag, 1, "MID_NotifyFacebookLoggedIn: Not logged in\n");
            return false;
        }
        int const allowed = GameSettings::getAllowFacebookPublishing();
        if (allowed == -1) {
            if (!_canLeaveFor(SCREEN_DIALOGUE, "the publish prompt")) {
                return false;
            }
            // Stored before the player answers, because _publishLevelResultsToFacebook lets only 1
            // through once the permissions are granted; declining sets it to 0. It follows the
            // _canLeaveFor check, so a prompt that cannot open leaves the setting at -1 and the
            // question can come up again.
            GameSettings::setAllowFacebookPublishing(1);
            PropertyList prompt;
            prompt["ID"] = kPublishPromptId;
            prompt["DialogueType"] = 5;
            prompt["Header"] = Vostrel::TextManager::getString("FB_POST_PROMPT_TITLE");
            prompt["Body"] = Vostrel::TextManager::getString("FB_POST_PROMPT_BODY");
            Vostrel::ScreenManager::pushScreen(SCREEN_DIALOGUE, prompt);
            Vostrel::ScreenManager::commitScreenChanges();
        } else if (allowed == 1) {
            _doFacebookActions();
        }
        return false;
    }
    case Vostrel::MID_NotifyFacebookPublishPermissions:
        if (intOf(message, "hasPublishPermissions", 0) > 0) {
            _publishLevelResultsToFacebook();
        } else {
            Vostrel::Logger::printf(kShareTag, 1,
                                    "MID_NotifyFacebookPublishPermissions: Did not get publish permissions from the user\n");
        }
        return false;
    default:
        return false;
    }
}

} // namespace Tumbel
