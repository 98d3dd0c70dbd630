/*
 * Runs the settings page. enter() starts the layout load, and the load callback sets the switches
 * and captions from the live settings. Later taps arrive in handleEvent, which changes the setting
 * and refreshes the widgets it affects. For sound and music the SoundManager volumes decide:
 * toggles, GameSettings flags and database rows are all set to match them. Cloud and Facebook
 * state comes back as messages, so those requests go out once the widgets are loaded. A language
 * change replaces the whole screen instead of relabelling it. The static methods work on whichever
 * widget manager they are given.
 */
#include "game/screens/menus/Screen_Settings.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/SideCurtains.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::PropertyList;
using Vostrel::SoundManager;
using Vostrel::TextManager;
using Vostrel::Widget;
using Vostrel::Widget_Label;
using Vostrel::Widget_Toggle;

namespace {

char const* const kTag = "Screen_Settings";
// The language icon of the game fonts, then a blank.
char const* const kLanguageIcon = "\xE2\x9C\x88 ";
float const kLanguageFade = 0.325f;

// Sends a message with no payload in MC_Game, the same message class this screen registers for in
// its constructor.
void send(int id) {
    Vostrel::Message const message(Vostrel::MC_Game, id);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

void settingsAction(std::string const& type) {
    PropertyList properties;
    properties["context"] = "settings";
    properties["action"] = "change";
    properties["type"] = type;
    GameSettings::sendAnalyticsEvent("game_action", properties);
}

// Looks up a toggle by id and checks its type before the cast, because static_cast itself checks
// nothing. A null manager, an unknown id or a widget of another type gives null, so callers test
// the result.
Widget_Toggle* toggle(Vostrel::WidgetManager* manager, int id) {
    Widget* widget = manager ? manager->getWidget(id) : nullptr;
    return widget && widget->getType() == Vostrel::WT_TOGGLE ? static_cast<Widget_Toggle*>(widget) : nullptr;
}

// An id that the layout lacks is skipped. Unlike toggle(), this needs a manager that is not null.
void setVisible(Vostrel::WidgetManager* manager, int id, bool visible) {
    if (Widget* widget = manager->getWidget(id)) {
        widget->setVisible(visible);
    }
}

// A missing key gives the fallback, so messageRx can treat an answer without its flag like a 0.
int intOr(PropertyList const& list, char const* key, int fallback) {
    Vostrel::Property const* value = list.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

void storeSwitch(char const* row, bool on) {
    // The values follow the order of the two conditions: first the new Value (1 or 0), then the
    // Name of the row to change. Swapping them would look for a row named after the number.
    Vostrel::DatabaseManager::updateEntry(kSettings, eq(st(ST_Value)), eq(st(ST_Name)),
                                          Vostrel::SqlValues{on ? 1 : 0, row});
}

} // namespace

char const* const Screen_Settings::kLayout = "/Tumbel/Data/SN_Settings.xml";

Screen_Settings::Screen_Settings()
    : TQScreen(SCREEN_SETTINGS), Vostrel::MessageReceiver(Vostrel::MC_Game),
      mLanguageOnEnter(TextManager::mCurrentLanguage) {}

Screen_Settings::~Screen_Settings() {}

void Screen_Settings::loadPropertyList(PropertyList const& properties) {
    // Only the presence of the key counts. _switchLanguage sets it for the page that replaces this
    // one, so opening the page without it skips the font reload.
    if (properties.keyExists("ReloadFonts")) {
        GameSettings::reloadGameFonts();
    }
}

void Screen_Settings::enter() {
    PropertyList view;
    view["location"] = "screen_settings";
    GameSettings::sendAnalyticsEvent("page_view", view);
    _buildUI();
    SoundManager::getInstancePtr()->mRequestedMusicGroup = kMusicGroup;
}

void Screen_Settings::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager, Vostrel::CreateMemberCallbackPtr(*this, &Screen_Settings::_finishedLoadingWidgets));
}

void Screen_Settings::_finishedLoadingWidgets(void* data) {
    send(Vostrel::MID_RequestAccountLoginState);
    // The callback receives a pointer to the load result. A null pointer is handled like a failed
    // load, and everything below that relies on the widgets is skipped.
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Settings - layout [%s] did not load; only back works\n", kLayout);
        return;
    }
    _updateAudioButtons(mWidgetManager);
    Widget* language = mWidgetManager->getWidget(WN_Language);
    if (language && language->getType() == Vostrel::WT_PUSH_BUTTON) {
        // The icon and the language's own name go in before the text scaling below, so the scaling
        // works on the final text.
        static_cast<Vostrel::Widget_PushButton*>(language)->setDisplayText(std::string(kLanguageIcon) +
                                                                            TextManager::getString("LANGUAGE_NAME"));
    }
    // Sent after the layout is loaded, because the handler in messageRx looks up the cloud toggle
    // and sets it; an answer that came earlier would find no widget to update.
    send(Vostrel::MID_RequestCloudAvailability);
    ScreenSettings::setTextToSmallestScale(mWidgetManager, 0, mWidgetManager->getHighestWidgetId(), 1);
    // Later compared with the new language in _switchLanguage, to tell whether the player really
    // moved away from the language this page was showing.
    mLanguageOnEnter = TextManager::mCurrentLanguage;
    send(Vostrel::MID_RequestFacebookLoginState);
    Vostrel::WidgetHelper::pullTowardsCenter(mWidgetManager->getWidget(WN_Back));
    _addSideCurtains(mWidgetManager);
}

void Screen_Settings::_addSideCurtains(Vostrel::WidgetManager* manager, int layer) {
    if (manager) {
        SideCurtains::add(*manager, 7, layer, false);
    }
}

// ---- switches -----------------------------------------------------------------------------

void Screen_Settings::_updateToggleLabel(Vostrel::WidgetManager* manager, Widget_Toggle* toggle, int labelId) {
    // The parameter hides the helper function of the same name here. A null manager, a null toggle
    // or a missing label ends the call without changing anything.
    Widget* widget = manager && toggle ? manager->getWidget(labelId) : nullptr;
    if (!widget || widget->getType() != Vostrel::WT_LABEL) {
        return;
    }
    Widget_Label* caption = static_cast<Widget_Label*>(widget);
    caption->setText(TextManager::getString(toggle->mState ? "ON" : "OFF"));
    // A plain field assignment moves nothing by itself, so _setTextTopLeft has to follow once both
    // the text and the alignment are set.
    caption->mHAlign = toggle->mState ? Widget_Label::HALIGN_RIGHT : Widget_Label::HALIGN_LEFT;
    caption->_setTextTopLeft();
}

// Copies the volumes into the toggles, never the other way round, so it can be called at any time
// to bring the display back in line. A layout with only one of the two toggles still gets that one
// refreshed.
void Screen_Settings::_updateAudioButtons(Vostrel::WidgetManager* manager) {
    SoundManager* sound = SoundManager::getInstancePtr();
    if (Widget_Toggle* effects = toggle(manager, WN_SoundToggle)) {
        effects->mState = sound->getSoundVolume() > 0.0f;
        _updateToggleLabel(manager, effects, WN_SoundCaption);
    }
    if (Widget_Toggle* music = toggle(manager, WN_MusicToggle)) {
        music->mState = sound->getMusicVolume() > 0.0f;
        _updateToggleLabel(manager, music, WN_MusicCaption);
    }
}

bool Screen_Settings::_handleAudioToggles(int widgetId, Widget::WidgetActionRet const& ret, Widget* widget,
                                          Vostrel::WidgetManager* manager, bool resumeMusic) {
    (void)ret;
    (void)widget;
    SoundManager* sound = SoundManager::getInstancePtr();
    // The switch follows the volume, not the state the toggle reports: the toggle is set
    // from the volume again below.
    if (widgetId == WN_SoundToggle) {
        // A volume of 0 means off, so this tap switches on. For example, at volume 0 the effects
        // go to SFX_VOL, soundOn becomes true and the AudioOn row is written as 1; at a higher
        // volume they go to 0, false and 0.
        bool const on = sound->getSoundVolume() == 0.0f;
        sound->setSoundVolume(on ? TumbelConstants::SFX_VOL : 0.0f);
        GameSettings::soundOn = on;
        settingsAction(on ? "audio_on" : "audio_off");
        storeSwitch("AudioOn", on);
    } else if (widgetId == WN_MusicToggle) {
        bool const on = sound->getMusicVolume() == 0.0f;
        sound->setMusicVolume(on ? TumbelConstants::MUSIC_VOL : 0.0f);
        GameSettings::musicOn = on;
        settingsAction(on ? "music_on" : "music_off");
        storeSwitch("MusicOn", on);
        // Without resumeMusic only the volume returns and the requested music group stays as it
        // was, so a caller with its own music keeps it.
        if (on && resumeMusic) {
            sound->mRequestedMusicGroup = kMusicGroup;
            sound->resumeMusic();
        }
    } else {
        return false;
    }
    // Has to come after the volume change, since it reads the volumes back. The early return above
    // keeps taps on other widgets from reaching it.
    _updateAudioButtons(manager);
    return true;
}

void Screen_Settings::_storeAudioSwitches() {
    SoundManager* sound = SoundManager::getInstancePtr();
    storeSwitch("AudioOn", sound->getSoundVolume() > 0.0f);
    storeSwitch("MusicOn", sound->getMusicVolume() > 0.0f);
}

// ---- actions ------------------------------------------------------------------------------

void Screen_Settings::handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) {
    switch (widgetId) {
    case WN_Back:
        backKeyPressed();
        return;
    case WN_CloudToggle:
        // Unlike the audio switches, this one takes its new state from the event record, where any
        // value but 0 means on.
        GameSettings::setCloudSyncSetting(record.valInt1 != 0);
        settingsAction("unknown_widget_name");
        _updateToggleLabel(mWidgetManager, toggle(mWidgetManager, WN_CloudToggle), WN_CloudCaption);
        return;
    case WN_Language:
        _switchLanguage();
        settingsAction("language");
        return;
    case WN_Reset:
        ScreenSettings::goSettingsReset(true);
        settingsAction("reset");
        return;
    case WN_Credits:
        ScreenSettings::goCredits(true);
        settingsAction("credits");
        return;
    case WN_FacebookPostingOff:
        // Posting is stored as 0 and the two buttons trade places, so the visible one offers the
        // opposite of the current choice.
        GameSettings::setAllowFacebookPublishing(0);
        setVisible(mWidgetManager, WN_FacebookPostingOff, false);
        setVisible(mWidgetManager, WN_FacebookPostingOn, true);
        return;
    case WN_FacebookPostingOn:
        GameSettings::setAllowFacebookPublishing(1);
        setVisible(mWidgetManager, WN_FacebookPostingOn, false);
        setVisible(mWidgetManager, WN_FacebookPostingOff, true);
        return;
    case WN_FacebookLogout:
        send(Vostrel::MID_FacebookLogout);
        // -1 is neither on nor off: messageRx shows no posting button for it. The three buttons
        // are hidden at once, without waiting for a login message.
        GameSettings::setAllowFacebookPublishing(-1);
        for (int id : {WN_FacebookLogout, WN_FacebookPostingOff, WN_FacebookPostingOn}) {
            setVisible(mWidgetManager, id, false);
        }
        return;
    case WN_Tutorial:
        ScreenSettings::goTutorial(PropertyList());
        settingsAction("tutorial");
        return;
    default:
        // Ids that are not audio toggles return false there and are ignored.
        _handleAudioToggles(widgetId, record, widget, mWidgetManager, true);
        return;
    }
}

void Screen_Settings::_switchLanguage() {
    // The hook is optional and is tested before the call, since an empty one cannot be called.
    if (ScreenSettings::hooks().hideSubtitle) {
        ScreenSettings::hooks().hideSubtitle();
    }
    // The language must change before the swap, because the new page takes its texts and its
    // mLanguageOnEnter from the current language.
    GameSettings::nextLanguage();
    PropertyList properties;
    properties["ReloadFonts"] = 1;
    Vostrel::ScreenManager::swapScreen(SCREEN_SETTINGS, properties);
    Vostrel::ScreenManager::commitScreenChanges(1u, kLanguageFade, PropertyList());
    int const language = TextManager::mCurrentLanguage;
    // True only when the new language is neither ENGLISH_NTSC nor the one this page loaded with.
    // Going from English to another language gives true, and coming back to English gives false.
    GameSettings::checkForTELDVO = !(language == Vostrel::ENGLISH_NTSC || language == mLanguageOnEnter);
    send(Vostrel::MID_VoiceOverLanguageChanged);
}

bool Screen_Settings::messageRx(Vostrel::Message const& message) {
    PropertyList const& payload = message.mProperties;
    switch (message.mID) {
    case Vostrel::MID_NotifyCloudAvailability:
        // An answer of 0 or without the key leaves the toggle untouched, yet the message still
        // counts as handled.
        if (intOr(payload, "iCloudAvailable", 0) == 1) {
            if (Widget_Toggle* cloud = toggle(mWidgetManager, WN_CloudToggle)) {
                cloud->mState = GameSettings::getCloudSyncSetting();
                _updateToggleLabel(mWidgetManager, cloud, WN_CloudCaption);
            }
        }
        return true;
    case Vostrel::MID_NotifyFacebookLoggedIn:
        if (intOr(payload, "isLoggedIn", 0) == 1) {
            setVisible(mWidgetManager, WN_FacebookLogout, true);
            int const posting = GameSettings::getAllowFacebookPublishing();
            // Posting 1 shows the off button, 0 shows the on button, and -1 shows neither.
            setVisible(mWidgetManager, WN_FacebookPostingOff, posting == 1);
            setVisible(mWidgetManager, WN_FacebookPostingOn, posting >= 0 && posting != 1);
        } else {
            for (int id : {WN_FacebookPostingOff, WN_FacebookPostingOn, WN_FacebookLogout}) {
                setVisible(mWidgetManager, id, false);
            }
        }
        return true;
    default:
        return false;
    }
}

void Screen_Settings::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    TQScreen::handleFocus(widget, event);
    _playToggleFocusSound(widget, event);
}

void Screen_Settings::_playToggleFocusSound(Widget* widget, Vostrel::FocusEvent event) {
    if (!widget || widget->getType() != Vostrel::WT_TOGGLE || !widget->isEnabled()) {
        return;
    }
    // A finger sliding off the toggle sounds the same as a release, so the down sound gets its
    // counterpart either way.
    if (event == Vostrel::FE_FINGER_DOWN) {
        SoundManager::getInstancePtr()->playSoundFromGroup(kButtonDownSoundGroup, 1.0f, 1.0f);
    } else if (event == Vostrel::FE_FINGER_LEFT || event == Vostrel::FE_FINGER_UP) {
        SoundManager::getInstancePtr()->playSoundFromGroup(kButtonUpSoundGroup, 1.0f, 1.0f);
    }
}

// ---- life cycle ---------------------------------------------------------------------------

void Screen_Settings::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
}

void Screen_Settings::draw(int layer) {
    _drawWidgetPass(layer);
}

void Screen_Settings::backKeyPressed() {
    // The flag lets only the first press through; the back button and the back key both end up
    // here, and a second one would ask for the main menu again.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goMainMenu_v2(false);
}

void Screen_Settings::exit() {
    if (GameSettings::getCloudSyncSetting()) {
        send(Vostrel::MID_SyncCloudProgress);
    }
}

} // namespace Tumbel
