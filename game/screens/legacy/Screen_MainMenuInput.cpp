// The first-generation main menu's input and messages: its buttons, the back key, the
// focus sounds, the platform's answers and the way to the hub.
#include "game/screens/legacy/Screen_MainMenu.h"

#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/MenuActions.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::SqlValues;
using Vostrel::TextManager;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPX";

// Reports a press under the fixed origin "screen_main_menu". The store and the two social buttons
// go through here, so their reports differ in the button name alone.
void navigationEvent(char const* button) {
    PropertyList properties;
    properties["button_pressed"] = button;
    properties["from_location"] = "screen_main_menu";
    GameSettings::sendAnalyticsEvent("navigation_action", properties);
}

// Commits the changes already queued on the ScreenManager, so the caller has to push its screen
// first. The pause length travels in the property list, while the fade length is a direct
// argument.
void fadeCommit() {
    PropertyList list;
    list[Vostrel::Transition::tk_pauseLength] = TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH;
    ScreenManager::commitScreenChanges(1u, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, list);
}

} // namespace

// ---- leaving ------------------------------------------------------------------------------

void Screen_MainMenu::_prepareTransitionToNextScreen() {
    Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup = 0;
    ScreenSettings::goHub(true, PropertyList());
    _broadcast(Vostrel::MID_LeavingMainMenu);
}

// Expects a pointer to an AnimationEventRecord and ignores null. The two tests are independent:
// "main_elevator_can" with bits 48 (16 + 32) and marker 14 first leaves for the hub and then stops
// the menu sound, while bits 32 alone just stops the sound.
void Screen_MainMenu::_animationEventCallback(void* record) {
    auto* event = static_cast<AnimationEventRecord*>(record);
    if (!event) {
        return;
    }
    std::string const& name = event->animationName;
    bool const leaves = name == "main_jump_in_can" || name == "main_elevator_can" || name == "main_jump_in_can_christmas";
    if (leaves && (event->eventBits & 16u)) {
        _prepareTransitionToNextScreen();
    }
    if (name == "main_elevator_can" && (event->eventBits & 32u) && event->markerIndex == 14 && mMenuSound) {
        mMenuSound->stop();
    }
}

// ---- input --------------------------------------------------------------------------------

void Screen_MainMenu::handleEvent(int id, Widget::WidgetActionRet const&, Widget*) {
    switch (id) {
    case W_PLAY:
        // Play leaves at once and does not wait for an animation event. The sound is stopped here
        // because this path never reaches the marker test in _animationEventCallback.
        _stopMenuSound();
        _prepareTransitionToNextScreen();
        return;
    case W_STORE:
        navigationEvent("referral_store");
        // Set before the broadcast, so that even an answer arriving during the call finds the
        // request marked. The store itself opens later, in the MID_NotifyNetworkConnection case of
        // messageRx.
        mStorePending = true;
        _broadcast(Vostrel::MID_TestNetworkConnection);
        return;
    case W_SETTINGS:
        ScreenSettings::goSettings(true, PropertyList());
        // The two values bind in the order of the placeholders: 0 goes to the assignment, the
        // event name to the condition. Swapping them would look for a row named 0.
        Vostrel::DatabaseManager::updateEntry(userDataTable(), ud(UD_EventValue) + " = ?", eq(ud(UD_EventName)),
                                              SqlValues{0, "DateOfNextTELDCheck"});
        _broadcast(Vostrel::MID_CheckForContentUpdate);
        _broadcast(Vostrel::MID_SettingsOpened);
        return;
    case W_FACEBOOK:
    case W_TWITTER: {
        navigationEvent(id == W_FACEBOOK ? "facebook" : "twitter");
        PropertyList url;
        // The address is chosen by number, 0 for Facebook and 1 for Twitter, and the receiver of
        // MID_OpenURL has to use the same numbering.
        url["URLName"] = id == W_FACEBOOK ? 0 : 1;
        _broadcast(Vostrel::MID_OpenURL, url);
        return;
    }
    case W_ANIMATION_VIEWER:
        // Asked first, as every leaving screen does: a missing viewer must not empty the stack.
        if (!ScreenLoader::canOpen(SCREEN_ANIMATION_TEST, "Screen_MainMenu", "the animation viewer")) {
            return;
        }
        MenuActions::openAnimationTest(true);
        return;
    case W_ACHIEVEMENTS_TEST:
        if (!ScreenLoader::canOpen(SCREEN_ACHIEVEMENTS_TEST, "Screen_MainMenu", "the achievements test")) {
            return;
        }
        ScreenManager::pushScreen(SCREEN_ACHIEVEMENTS_TEST, PropertyList());
        fadeCommit();
        return;
    default:
        return;
    }
}

void Screen_MainMenu::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    if (!widget) {
        return;
    }
    // The listed IDs return before the base class sees the focus event, so whatever TQScreen does
    // on focus does not happen for them. A new widget that should stay out of it needs its ID
    // here.
    switch (widget->getWidgetNameAsInt()) {
    case 300:
    case 310:
    case W_SILENT:
    case 330:
    case 410:
        return;
    default:
        TQScreen::handleFocus(widget, event);
    }
}

void Screen_MainMenu::backKeyPressed() {
    Vostrel::GameScreen* top = ScreenManager::peekTop();
    // The question is raised only when this menu is the top screen, its loading is done and no
    // transition runs. Otherwise the key press is dropped, not remembered.
    if (!top || top->getName() != SCREEN_MAIN_MENU || !mLoadingDone || ScreenManager::isTransitioning()) {
        return;
    }
    PropertyList properties;
    // This ID comes back with MID_DialogueAccepted, where messageRx compares it with 7 before
    // quitting. Change both places together.
    properties["ID"] = 7;
    properties["DialogueType"] = 2;
    properties["Header"] = TextManager::getString("ARE_YOU_SURE_BASIC");
    properties["Body"] = TextManager::getString("QUIT_APP");
    ScreenSettings::goDialogue(properties);
}

// ---- messages -----------------------------------------------------------------------------

bool Screen_MainMenu::messageRx(Vostrel::Message const& message) {
    PropertyList const& payload = message.mProperties;
    switch (message.mID) {
    case Vostrel::MID_NotifyBuildInfo: {
        std::string const header = payload.getString("buildInfo");
        std::string body = payload.getString("version");
        // Counts rows that have a positive ID, are marked as level packs and belong to the Tumbel
        // storyline, so special entries and the other storyline's packs stay out of the number.
        int const chapters = Vostrel::DatabaseManager::numResults(
            lp(LP_ID), kLevelPackInfo, lp(LP_ID) + " > 0 AND " + lp(LP_IsLevelPack) + " = 1 AND " + eq(lp(LP_Storyline)),
            SqlValues{int(TumbelConstants::STORYLINE_TUMBEL)});
        body += "\n" + std::to_string(chapters) + " Grubel Chapters";
        // Stays -1, and is shown as such, when the settings table has no "DatabaseVersion" row.
        // The inner block ends the iterator's life before the dialogue is opened.
        int version = -1;
        {
            DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), "", SqlValues{"DatabaseVersion"});
            if (it.next()) {
                version = it.getIntAtIndex(0);
            }
        }
        body += "\nDB Version: " + std::to_string(version);
        PropertyList properties;
        properties["DialogueType"] = 0;
        properties["Header"] = header;
        properties["Body"] = body;
        ScreenSettings::goDialogue(properties);
        return true;
    }
    case Vostrel::MID_AuthenticatePlayerWithPlatform:
        _broadcast(Vostrel::MID_RequestPlatformAuthentication);
        return true;
    case Vostrel::MID_NotifyPlatformAuthentication:
        return true;
    case Vostrel::MID_NotifyDeviceModel: {
        std::string const model = payload.getString("modelName");
        Logger::printf(kTag, 4, "modelName='%s'\n", model.c_str());
        Widget* settings = mWidgetManager->getWidget(W_SETTINGS);
        // Applies to the first-load menu on this model, and only when the settings button exists,
        // because its height sets the distance. With a height of 80, d is 20 and a button at y 300
        // moves to 280. All three buttons move by the same d and keep their spacing.
        if (model == "Kindle Fire" && mIsFirstLoad && settings) {
            float const d = 0.25f * settings->getSize().y;
            for (int id : {int(W_SETTINGS), int(W_FACEBOOK), int(W_TWITTER)}) {
                if (Widget* widget = mWidgetManager->getWidget(id)) {
                    Vector2 const p = widget->getLocalPosition2D();
                    widget->setLocalPosition2D(Vector2(p.x, p.y - d));
                }
            }
        }
        return true;
    }
    case Vostrel::MID_NotifyNetworkConnection:
        // An answer without the key reads as 0 and is therefore treated as no Wi-Fi.
        if (payload.getInt("IsConnectedToWifi", 0) == 1) {
            _broadcast(Vostrel::MID_WifiConnectionConfirmed);
            if (mStorePending) {
                _broadcast(Vostrel::MID_ShowReferralStore);
                mResumeMenuSound = true;
                _stopMenuSound();
            }
        } else if (mStorePending) {
            // An offline answer is reported only if the store was asked for, so an unrequested
            // answer raises no dialogue. ID 16 keeps this dialogue apart from the quit question,
            // whose ID is 7.
            PropertyList properties;
            properties["DialogueType"] = 0;
            properties["Header"] = TextManager::getString("WHOOPS");
            properties["Body"] = TextManager::getString("ERROR_NETWORK");
            properties["ID"] = 16;
            ScreenManager::pushScreen(SCREEN_DIALOGUE, properties);
            ScreenManager::commitScreenChanges();
        }
        // Cleared after either answer, so one press of the store button leads to at most one store
        // or one error. A later answer finds nothing pending.
        mStorePending = false;
        return true;
    case Vostrel::MID_NotifyBannerHeight:
        // A message without a height leaves the last known banner height in place instead of
        // resetting it.
        if (payload.keyExists("height")) {
            mBottomBannerHeight = payload.getInt("height", mBottomBannerHeight);
        }
        return false;
    case Vostrel::MID_DatabaseUpdateComplete:
        // The preferred language is loaded at this point only for a menu entered as the first
        // load. Other menus let the message pass.
        if (mIsFirstLoad) {
            _loadPreferredLanguage();
        }
        return false;
    // Dialogues of other screens are accepted through the same message. A missing ID reads as -1,
    // which cannot match the quit question's 7.
    case Vostrel::MID_DialogueAccepted:
        // The quit question is answered as the live menu answers it: this menu asked it.
        if (payload.getInt("ID", -1) == 7) {
            Screen_MainMenu_v2::_quitApp();
        }
        return false;
    default:
        return false;
    }
}

} // namespace Tumbel
