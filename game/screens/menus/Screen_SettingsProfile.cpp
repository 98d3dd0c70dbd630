/*
 * Runs a page of stacked account rows in which a single float per row is both its state and its
 * animation clock. Once the layout has loaded, the callback fills mRows, places the rows and then
 * sends four requests; the answers reach messageRx, which turns hidden rows into shown ones.
 * Presses arrive in handleEvent, which sends a logout or stores a setting and may start a row's
 * timer. update advances the timers and restacks the rows, so a row's size and place are derived
 * from mRows rather than set where the event happens.
 */
#include "game/screens/menus/Screen_SettingsProfile.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/Screen_Settings.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_SettingsProfile";
float const kPi = 3.14159265358979f;
// The gap above and below each row, a fraction of the screen height.
float const kRowGap = 0.01f;

void send(int id) {
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(Vostrel::Message(Vostrel::MC_Game, id));
}

// An absent key yields the fallback, so an answer without its flag reads as not logged in or not
// available.
int intOr(PropertyList const& list, char const* key, int fallback) {
    Vostrel::Property const* value = list.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

// The type is checked before the cast, so an id the layout lacks, or gives to another kind of
// widget, yields null.
Vostrel::Widget_Toggle* toggle(Vostrel::WidgetManager* manager, int id) {
    Widget* widget = manager->getWidget(id);
    return widget && widget->getType() == Vostrel::WT_TOGGLE ? static_cast<Vostrel::Widget_Toggle*>(widget)
                                                             : nullptr;
}

} // namespace

// The timers are compared with these values by ==, so they must stay distinct and exact as floats.
// A value above 0 means that the row is leaving; the resting states must therefore be 0 or below.
const float Screen_SettingsProfile::VISIBLE_TIME = 0.0f;
const float Screen_SettingsProfile::INVISIBLE_TIME = -1.0f;
const float Screen_SettingsProfile::FADE_OUT_TIME = 1.0f;
const float Screen_SettingsProfile::LEFT_TIME = -2.0f;
char const* const Screen_SettingsProfile::kLayout = "/Tumbel/Data/SN_SettingsProfile.xml";

Screen_SettingsProfile::Screen_SettingsProfile()
    : TQScreen(SCREEN_SETTINGS_PROFILE), Vostrel::MessageReceiver(Vostrel::MC_Game) {}

Screen_SettingsProfile::~Screen_SettingsProfile() {}

void Screen_SettingsProfile::enter() {
    _buildUI();
}

void Screen_SettingsProfile::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_SettingsProfile::_finishedLoadingWidgets));
}

void Screen_SettingsProfile::_finishedLoadingWidgets(void* data) {
    // The loader passes a pointer to its result code. On null or a failure mRows is left as it was
    // and no request goes out; with no rows _updateWidgetsUsingTimer returns at once.
    int32_t const* result = static_cast<int32_t const*>(data);
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_SettingsProfile - layout [%s] did not load; only back works\n",
                                kLayout);
        return;
    }
    float const wrap = Vostrel::TextManager::mCurrentLanguage == Vostrel::RUSSIAN ? 0.7f : 1.0f;
    for (int id : {WN_CloudText, WN_PostingText}) {
        Widget* text = mWidgetManager->getWidget(id);
        if (text && text->getType() == Vostrel::WT_LABEL) {
            ScreenSettings::wrapTextInLabel(static_cast<Vostrel::Widget_Label*>(text), wrap);
        }
    }
    // Puts a row's parts into its group, since mRows holds the group and not the parts. The ids
    // must follow the group's own: 129 takes 130 to 133, 139 takes 140 to 143, and an id the
    // layout does not have is passed over.
    for (int group : {WN_CloudGroup, WN_PostingGroup}) {
        Widget* widget = mWidgetManager->getWidget(group);
        if (!widget || widget->getType() != Vostrel::WT_GROUP) {
            continue;
        }
        for (int member = group + 1; member <= group + 4; ++member) {
            if (Widget* w = mWidgetManager->getWidget(member)) {
                static_cast<Vostrel::Widget_Group*>(widget)->addWidget(w);
            }
        }
    }
    // A second load must not leave the earlier widget pointers in the stack.
    mRows.clear();
    // The order here is the order down the page. The first row found is also the anchor from which
    // the others are placed.
    std::pair<int, float> const rows[] = {{WN_Reset, VISIBLE_TIME},
                                          {WN_FacebookLogout, INVISIBLE_TIME},
                                          {WN_TwitterLogout, INVISIBLE_TIME},
                                          {WN_CloudGroup, INVISIBLE_TIME},
                                          {WN_PostingGroup, INVISIBLE_TIME}};
    for (auto const& row : rows) {
        // A row the layout lacks takes no place.
        if (Widget* widget = mWidgetManager->getWidget(row.first)) {
            mRows.emplace_back(widget, row.second);
        }
    }
    // A step of 0 advances no timer but hides and stacks the rows, so the page has its resting
    // look before the requests go out.
    _updateWidgetsUsingTimer(0.0f);
    // These two are not rows and have no timer; their visibility is set directly.
    for (int id : {WN_ProfileButton, WN_AccountButton}) {
        if (Widget* widget = mWidgetManager->getWidget(id)) {
            widget->setVisible(false);
        }
    }
    // The requests come last: _showRow looks a row up in mRows, and an answer arriving before the
    // list is filled would be lost.
    send(Vostrel::MID_RequestCloudAvailability);
    send(Vostrel::MID_RequestAccountLoginState);
    send(Vostrel::MID_RequestFacebookLoginState);
    send(Vostrel::MID_RequestTwitterLoginState);
}

// ---- rows -------------------------------------------------------------------------------------

void Screen_SettingsProfile::_updateWidgetsUsingTimer(float dt) {
    if (mRows.empty()) {
        return;
    }
    float const gap = Vostrel::ScreenCoord::getScreenResolution().y * kRowGap;
    // The first row is put back at the height read here, so the anchor does not drift from frame
    // to frame.
    Vector2 p = mRows.front().first->getLocalPosition2D();
    for (size_t i = 0; i < mRows.size(); ++i) {
        Widget* widget = mRows[i].first;
        float& t = mRows[i].second;
        if (t > 0.0f) {
            // Exactly 1 means that no time has been taken off yet, so the row is disabled as it
            // begins to leave. The fade below works on the disabled colours and relies on this.
            if (t == FADE_OUT_TIME) {
                widget->setEnabled(false);
            }
            t -= dt;
            // The colour fades while t falls from 1 to 0.5: t = 1 gives 1, t = 0.75 gives 0.5, and
            // from 0.5 down it stays 0.
            float const c = std::min(std::max((t - 0.5f) * 2.0f, 0.0f), 1.0f);
            if (widget->getType() == Vostrel::WT_PUSH_BUTTON) {
                auto* button = static_cast<Vostrel::Widget_PushButton*>(widget);
                Vostrel::Color const colour = Vostrel::Color(0, 0, 0, 0).lerp(Vostrel::Color(255, 255, 255, 255), c);
                button->mDisabledTint = colour;
                button->mDisabledTextColor = colour;
            }
            // The shrink takes the second half, eased by a sine: down to t = 0.5 the scale is 1,
            // at t = 0.25 the sine is 0 and the scale 0.5, at t = 0 the scale is 0. The clamp
            // keeps a step past 0 from growing the row again.
            float const s = 0.5f + 0.5f * std::sin(std::min(std::max(2.0f * t, 0.0f), 1.0f) * kPi - kPi / 2.0f);
            widget->setLocalScale2D(Vector2::Zero.lerp(Vector2::One, s));
            // The scale has already reached 0 in this step, and LEFT_TIME matches no branch here,
            // so the row keeps it.
            if (t <= 0.0f) {
                // Gone for good: a timer landing on 0 exactly would read as shown again.
                t = LEFT_TIME;
            }
        } else if (t == INVISIBLE_TIME) {
            widget->setLocalScale2D(Vector2::Zero);
            widget->setVisible(false);
        } else if (t == VISIBLE_TIME) {
            widget->setLocalScale2D(Vector2::One);
            widget->setVisible(true);
        }
        // The gap follows the row's scale, so a hidden or departed row adds none and a shrinking
        // one closes it gradually.
        float const rowGap = gap * widget->getLocalScale2D().y;
        float const half = 0.5f * widget->getSize().y;
        // p starts at the first row's own position, so the half height above counts from the
        // second row on. Two full-size rows 100 high with a gap of 7 lie 50 + 7 + 7 + 50 = 114
        // apart.
        if (i > 0) {
            p.y += half + rowGap;
        }
        widget->setLocalPosition2D(Vector2(widget->getLocalPosition2D().x, p.y));
        p.y += half + rowGap;
    }
}

void Screen_SettingsProfile::_showRow(int widgetId) {
    for (Row& row : mRows) {
        if (row.first->getWidgetNameAsInt() == widgetId && row.second == INVISIBLE_TIME) {
            row.second = VISIBLE_TIME;
            // Laid out at once, because update leaves the rows alone during a screen transition.
            // The step of 0 does not advance rows that are leaving.
            _updateWidgetsUsingTimer(0.0f);
            return;
        }
    }
}

void Screen_SettingsProfile::_hideRow(int widgetId) {
    for (Row& row : mRows) {
        if (row.first->getWidgetNameAsInt() == widgetId && row.second == VISIBLE_TIME) {
            // Just starts the clock; the next update that handles the rows disables and shrinks
            // this one.
            row.second = FADE_OUT_TIME;
            return;
        }
    }
}

void Screen_SettingsProfile::_updateCloudButton() {
    Screen_Settings::_updateToggleLabel(mWidgetManager, toggle(mWidgetManager, WN_CloudToggle), WN_CloudCaption);
}

void Screen_SettingsProfile::_updateFacebookPostsToggle() {
    Screen_Settings::_updateToggleLabel(mWidgetManager, toggle(mWidgetManager, WN_PostingToggle),
                                        WN_PostingCaption);
}

// ---- messages and actions ---------------------------------------------------------------------

bool Screen_SettingsProfile::messageRx(Vostrel::Message const& message) {
    PropertyList const& payload = message.mProperties;
    switch (message.mID) {
    case Vostrel::MID_NotifyFacebookLoggedIn:
        // An answer of 0 hides nothing: a shown row leaves when the player presses its logout.
        if (intOr(payload, "isLoggedIn", 0) == 1) {
            _showRow(WN_FacebookLogout);
            int const posting = GameSettings::getAllowFacebookPublishing();
            // The setting is 1 for on, 0 for off and negative after a logout, when there is no
            // switch to show.
            if (posting >= 0) {
                _showRow(WN_PostingGroup);
                if (Vostrel::Widget_Toggle* on = toggle(mWidgetManager, WN_PostingToggle)) {
                    // The state is written directly, so the caption has to be refreshed
                    // afterwards.
                    on->mState = posting == 1;
                }
                _updateFacebookPostsToggle();
            }
        }
        return true;
    case Vostrel::MID_NotifyCloudAvailability:
        if (intOr(payload, "iCloudAvailable", 0) == 1) {
            _showRow(WN_CloudGroup);
            if (Vostrel::Widget_Toggle* cloud = toggle(mWidgetManager, WN_CloudToggle)) {
                cloud->mState = GameSettings::getCloudSyncSetting();
            }
            _updateCloudButton();
        }
        return true;
    case Vostrel::MID_NotifyTwitterLoginState:
        if (intOr(payload, "isLoggedInTwitter", 0) == 1) {
            _showRow(WN_TwitterLogout);
        }
        return true;
    case Vostrel::MID_NotifyAccountLoginState:
        if (intOr(payload, "loggedIn", 0) == 1) {
            if (Widget* account = mWidgetManager->getWidget(WN_AccountButton)) {
                account->setVisible(true);
            }
        }
        return true;
    default:
        return false;
    }
}

void Screen_SettingsProfile::handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) {
    (void)widget;
    switch (widgetId) {
    case WN_Back:
        backKeyPressed();
        return;
    case WN_Reset:
        ScreenSettings::goSettingsReset(true);
        return;
    case WN_FacebookLogout:
        send(Vostrel::MID_FacebookLogout);
        // The -1 keeps the posting row hidden on later visits, until the setting is 0 or more
        // again. Both rows start to leave without waiting for an answer to the logout.
        GameSettings::setAllowFacebookPublishing(-1);
        _hideRow(WN_FacebookLogout);
        _hideRow(WN_PostingGroup);
        return;
    case WN_TwitterLogout:
        send(Vostrel::MID_TwitterLogout);
        _hideRow(WN_TwitterLogout);
        return;
    case WN_CloudToggle:
        // Takes the state the toggle reports, while the posting switch below flips the stored
        // setting.
        GameSettings::setCloudSyncSetting(record.valInt1 != 0);
        _updateCloudButton();
        return;
    case WN_PostingToggle:
        // A stored value other than 1 becomes 1, so -1 turns to on as well.
        GameSettings::setAllowFacebookPublishing(GameSettings::getAllowFacebookPublishing() == 1 ? 0 : 1);
        _updateFacebookPostsToggle();
        return;
    case WN_ProfileButton:
        send(Vostrel::MID_ProfileButtonAction);
        return;
    case WN_AccountButton:
        send(Vostrel::MID_AccountButtonAction);
        return;
    default:
        return;
    }
}

void Screen_SettingsProfile::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    TQScreen::handleFocus(widget, event);
    Screen_Settings::_playToggleFocusSound(widget, event);
}

// ---- life cycle -------------------------------------------------------------------------------

void Screen_SettingsProfile::update(float dt, bool isTop) {
    (void)isTop;
    mWidgetManager->update(dt);
    // The rows' clock stands still during a screen transition; a row told to leave meanwhile
    // begins its fade afterwards.
    if (!Vostrel::ScreenManager::isTransitioning()) {
        _updateWidgetsUsingTimer(dt);
    }
}

void Screen_SettingsProfile::draw(int layer) {
    _drawWidgetPass(layer);
}

void Screen_SettingsProfile::backKeyPressed() {
    // A second press on the way out would otherwise ask for the settings page again.
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    ScreenSettings::goSettings(false, PropertyList());
}

void Screen_SettingsProfile::exit() {
    // Reads the stored setting at the moment of leaving, so a switch changed on this visit counts.
    if (GameSettings::getCloudSyncSetting()) {
        send(Vostrel::MID_SyncCloudProgress);
    }
}

} // namespace Tumbel
