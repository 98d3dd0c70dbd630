// The main menu's database- and message-driven parts: level-of-the-week countdowns and
// notice, the daily-visit counter, the rating prompt and the answers to platform messages.
// Every request here is a broadcast that a platform receiver may answer; without an answer
// the menu keeps its defaults.
#include "game/screens/menus/Screen_MainMenu_v2.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/menus/MenuActions.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/s3eDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Logger;
using Vostrel::PropertyList;
using Vostrel::SqlValues;

namespace {

char const* const kTag = "Screen_MainMenu_v2";
int const kWeek = 604800;
int const kDay = 86400;
int const kHour = 3600;

// Without a second argument the broadcast carries an empty payload.
void send(int id, PropertyList const& payload = PropertyList()) {
    MenuActions::send(id, payload);
}

// The fallback applies only when the key is absent; a key that is present gives its own value,
// even when that is 0.
int intOr(PropertyList const& list, char const* key, int fallback) {
    Vostrel::Property const* value = list.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

// The reads and writes of the daily-visit row all use this one condition, so they address the same
// record.
std::string dailyDoseCondition() {
    return ud(UD_EventName) + "='" + TumbelConstants::PlayerDataEventNames[7] + "'";
}

// Leading '0' characters dropped, then the digits read as a number; text without a number
// reads 0 and huge numbers are held at a bound, so nothing here can throw or overflow.
long dayNumber(std::string const& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The bound is applied after each digit, so the intermediate result never passes 1000000 *
        // 10 + 9 = 10000009, which fits even a 32-bit long.
        value = std::min(value * 10 + (text[i] - '0'), 1000000L);
    }
    return value;
}

// Returns at least one part: empty text gives a single empty part, and neighbouring separators
// give empty parts between them. For example, "12/31/23:365" split at ':' gives "12/31/23" and
// "365".
std::vector<std::string> split(std::string const& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t const at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

// ---- level of the week ----------------------------------------------------------------------

std::string Screen_MainMenu_v2::_countdownText(int storyline, bool played, int seconds) {
    // Clamping comes first, so a negative time counts as 0 and the round-up additions below cannot
    // overflow.
    int const t = std::min(std::max(seconds, 0), kWeek);
    // An unplayed level is announced as new while five days (432000 s) or more remain; below that,
    // and for a played level at any time, the text counts down.
    if (!played && t >= 5 * kDay) {
        return Vostrel::TextManager::getString(storyline == 0 ? "NEW_FEATURED_LEVEL" : "NEW_LEVEL");
    }
    // Both divisions round up, so a started day or hour counts as a whole one: 90000 s gives
    // (90000 + 86399) / 86400 = 2 days, and 3601 s gives 2 hours.
    int const days = (t + kDay - 1) / kDay;
    int const hours = (t + kHour - 1) / kHour;
    char const* key;
    int count;
    // From half a day upwards the text speaks of days: 43200 s reads as 1 day, while 43199 s reads
    // as 12 hours. At 0 s the count is 0 hours, which takes the plural key.
    if (t >= kDay / 2) {
        key = played ? (days == 1 ? "NEW_LEVEL_IN_DAY" : "NEW_LEVEL_IN_DAYS")
                     : (days == 1 ? "DAY_LEFT_TO_PLAY" : "DAYS_LEFT_TO_PLAY");
        count = days;
    } else {
        key = played ? (hours == 1 ? "NEW_LEVEL_IN_HOUR" : "NEW_LEVEL_IN_HOURS")
                     : (hours == 1 ? "HOUR_LEFT_TO_PLAY" : "HOURS_LEFT_TO_PLAY");
        count = hours;
    }
    // The count goes in by name: a text is never a printf format, and nothing is cut.
    PropertyList values;
    values["d"] = count;
    return Vostrel::StringHelper::formatString(Vostrel::TextManager::getString(key), values);
}

void Screen_MainMenu_v2::_rebuildTextLabelForStoryLine(int storyline) {
    // The number indexes LOWInfoStorylineNameSQL and selects one of the labels 3402 to 3405.
    // messageRx passes it on straight from a payload, so it has to be checked here before either
    // use.
    if (storyline < 0 || storyline > 3) {
        Logger::printf(kTag, 3, "Screen_MainMenu_v2 - no level-of-the-week storyline [%d]\n", storyline);
        return;
    }
    std::string levelName;
    std::string downloadDate;
    std::string packName;
    {
        DatabaseIterator it(
            kKey,
            columns({low(LOW_LevelName), TumbelConstants::LOWInfoFieldNames[5], low(LOW_PackName),
                     TumbelConstants::LOWInfoFieldNames[7], low(LOW_levelStoryline)}),
            kLOWInfo, TumbelConstants::LOWInfoStorylineNameSQL[storyline]);
        // Without a row for this storyline there is no level to describe; the label keeps its text
        // and no time request goes out.
        if (!it.next()) {
            return;
        }
        levelName = it.getStringAtIndex(0);
        downloadDate = it.getStringAtIndex(1);
        packName = it.getStringAtIndex(2);
    }
    bool played = false;
    {
        DatabaseIterator it(kKey, columns({TumbelConstants::LevelInfoFieldNames[6], li(LI_Stars)}),
                            kLevelInfo, allEq({li(LI_Name), li(LI_PackName)}),
                            SqlValues{levelName, packName});
        // A level that has no row yet counts as not played.
        played = it.next() && it.getIntAtIndex(0) != 0;
    }
    PropertyList request;
    request["grubelTime"] = downloadDate;
    // The request goes out before the text is built. If a receiver answers during the send,
    // messageRx has already stored the new time in mSecondsToNextLOTW; otherwise the text uses the
    // value held so far.
    send(Vostrel::MID_RequestLevelOfTheWeekTime, request);

    std::string const text = _countdownText(storyline, played, mSecondsToNextLOTW);
    if (auto* label = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(3402 + storyline))) {
        label->setText(text);
        if (text.size() > 30) {
            label->mTextScale *= 1.1f;
            label->mMaxTextScale = label->mTextScale;
            label->_setTextTopLeft();
        }
    }
}

void Screen_MainMenu_v2::_updateLOTWNotification() {
    // Once the flag is cleared below, this returns early until the flag is set again, which
    // messageRx does when new level content is announced.
    if (!GameSettings::mShowLOTWNotification || !mScrollCamera) {
        return;
    }
    Vostrel::Widget* notice = mWidgetManager->getWidget(11);
    float const p = mScrollCamera->getCurrentIndexPercentage();
    // Scrolling to within half a page of index 0 counts as having seen the notice, so it is hidden
    // and the flag dropped.
    if (std::fabs(p) <= 0.5f) {
        GameSettings::mShowLOTWNotification = false;
        if (notice) {
            notice->setVisible(false);
        }
    } else if (mScrollCamera->mState != 3 && notice) {
        // The opacity follows the fractional part of the page index: at 1.0 the notice is opaque,
        // at 1.25 it has opacity 0.75, and just below 2.0 it is nearly gone. Using floor keeps the
        // fraction in the range 0 to 1 for negative indexes too.
        notice->mOpacityFactor = 1.0f - (p - std::floor(p));
    }
}

void Screen_MainMenu_v2::_playLOTWLevel(int id) {
    // Buttons 3502 to 3505 stand for storylines 0 to 3; any other id is logged and ignored before
    // it can be cast to a storyline type.
    int const s = id - 3502;
    if (s < 0 || s > 3) {
        Logger::printf(kTag, 3, "Screen_MainMenu_v2 - no level-of-the-week storyline for button [%d]\n", id);
        return;
    }
    // This check comes before the settings are touched, so a refused departure leaves the current
    // pack and level parameters as they were.
    if (!_canLeaveFor(SCREEN_GAME)) {
        return;
    }
    GameSettings::currentLevelPackFacebookName = "";
    GameSettings::updateLOTWParameters(TumbelConstants::LOWStorylineType(s));
    GameSettings::goPlayLOTWLevel(TumbelConstants::LOWStorylineType(s));
}

// ---- daily visits -----------------------------------------------------------------------------

void Screen_MainMenu_v2::_checkDailyDose() {
    // The date has the form month/day/two-digit year and the other text is the day of the year.
    // They are stored joined as "12/31/23:365", the form that is taken apart again below.
    char date[16];
    char day[16];
    Vostrel::DateTime::formatTimeString(date, sizeof date, "%D");
    Vostrel::DateTime::formatTimeString(day, sizeof day, "%j");
    int count = 0;
    std::string stored;
    {
        DatabaseIterator it(kKey, columns({ud(UD_EventValue), ud(UD_EventStringValue)}), userDataTable(),
                            dailyDoseCondition());
        // The row has to exist already: neither this method nor its two helpers inserts one.
        if (!it.next()) {
            return;
        }
        count = it.getIntAtIndex(0);
        stored = it.getStringAtIndex(1);
    }
    // From three visits on, each check adds one whatever the date. The count therefore moves past
    // 3, the single value that _reportDailyDose accepts.
    if (count >= 3) {
        _updateDailyDose(date, day);
        return;
    }
    // No stored date means that this is the first counted visit, so the count starts at 1.
    if (stored.empty()) {
        _setupDailyDose(date, day);
        return;
    }
    std::vector<std::string> const parts = split(stored, ':');
    // A stored text without a ':' has no day to compare with, so the row is left as it is.
    if (parts.size() < 2) {
        return;
    }
    // A difference of 1 continues the run, a larger one restarts it at 1, and 0 means a repeat
    // visit on the same day, which changes nothing.
    long const d = dayNumber(day) - dayNumber(parts[1]);
    if (d == 1) {
        _updateDailyDose(date, day);
    } else if (d > 1) {
        _setupDailyDose(date, day);
    } else if (d < 0) {
        // The day number went down, so either the year has turned or the date moved back. The full
        // dates decide which: only 12/31 followed by 01/01 of the next year continues the run.
        std::vector<std::string> const was = split(parts[0], '/');
        std::vector<std::string> const now = split(date, '/');
        if (was.size() < 3 || now.size() < 3) {
            return;
        }
        // With "12/31/23:365" stored and 01/01/24 today, the day difference is 1 - 365 = -364, yet
        // the months, days and 24 == 23 + 1 all match, so the visit counts as consecutive.
        bool const newYear = dayNumber(was[0]) == 12 && dayNumber(was[1]) == 31 && dayNumber(now[0]) == 1 &&
                             dayNumber(now[1]) == 1 && dayNumber(now[2]) == dayNumber(was[2]) + 1;
        if (newYear) {
            _updateDailyDose(date, day);
        } else {
            _setupDailyDose(date, day);
        }
    }
}

void Screen_MainMenu_v2::_updateDailyDose(std::string const& date, std::string const& day) {
    // The count and the date are written in two steps. Both are needed: without the new date, the
    // next check would compare against an old visit.
    Vostrel::DatabaseManager::incrementValue(userDataTable(), ud(UD_EventValue), dailyDoseCondition());
    Vostrel::DatabaseManager::updateEntry(userDataTable(), ud(UD_EventStringValue) + " = ?",
                                          dailyDoseCondition(), SqlValues{date + ":" + day});
}

void Screen_MainMenu_v2::_setupDailyDose(std::string const& date, std::string const& day) {
    // Starts a run: the count is set to 1, not 0, because today's visit is its first day. The date
    // text is bound as a parameter and not pasted into the SQL.
    Vostrel::DatabaseManager::updateEntry(userDataTable(),
                                          ud(UD_EventValue) + "=1, " + ud(UD_EventStringValue) + " = ?",
                                          dailyDoseCondition(), SqlValues{date + ":" + day});
}

void Screen_MainMenu_v2::_reportDailyDose() {
    // Reports on a count of exactly 3, so it has to run while the count stands there, before a
    // later check raises it.
    DatabaseIterator it(kKey, ud(UD_EventValue), userDataTable(), dailyDoseCondition());
    if (it.next() && it.getIntAtIndex(0) == 3) {
        if (Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr()) {
            achievements->reportAchievement("ACH_DAILY_DOSE", 100.0f, true, false);
        }
    }
}

// ---- network confirmation and the rating prompt ------------------------------------------------

void Screen_MainMenu_v2::_notifyNetworkConnectionTest(bool ok) {
    // The confirmation goes out on the first call whatever the result, and the flag keeps later
    // calls from repeating it.
    if (!mNetworkConfirmedSent) {
        send(Vostrel::MID_NetworkConnectionConfirmed);
        mNetworkConfirmedSent = true;
    }
    if (!ok) {
        return;
    }
    // A true answer has already moved the stored threshold on, so the dialogue must follow it
    // directly. Dialogue id 4 is the one whose answer messageRx handles as the rating reply.
    if (_ratePromptDue(true)) {
        _pushDialogue(4, 3, "RATE_TITLE", "RATE_PROMPT");
    }
}

bool Screen_MainMenu_v2::_ratePromptDue(bool needAppAvailable) {
    {
        DatabaseIterator eligible(kKey, ud(UD_EventValue), userDataTable(),
                                  ud(UD_EventName) + "='RateMePromptEligible'");
        // A missing row counts as not eligible. messageRx writes 0 here after either answer to the
        // prompt, which ends the asking.
        if (!eligible.next() || eligible.getIntAtIndex(0) == 0) {
            return false;
        }
        if (needAppAvailable) {
            DatabaseIterator available(kKey, st(ST_Value), kSettings, st(ST_Name) + "='RateAppAvailable'");
            if (!available.next() || available.getIntAtIndex(0) == 0) {
                return false;
            }
        }
    }
    int const finished = Vostrel::DatabaseManager::sumColAsInt(li(LI_TimesFinished), kLevelInfo, "");
    std::string const condition = ud(UD_EventName) + "='RateMePromptNumToPrompt'";
    int threshold = 0;
    {
        DatabaseIterator it(kKey, ud(UD_EventValue), userDataTable(), condition);
        if (!it.next()) {
            return false;
        }
        threshold = it.getIntAtIndex(0);
    }
    // The total must pass the threshold, not just reach it: with a threshold of 10, a total of 10
    // is not due and 11 is.
    if (threshold >= finished) {
        return false;
    }
    // Asking has a side effect: the next threshold is set from the current total, so the prompt
    // does not return until more levels have been finished. With a total of 11, the stored value
    // becomes 11 plus the increment.
    Vostrel::DatabaseManager::updateEntry(
        userDataTable(), ud(UD_EventValue) + " = ?", condition,
        SqlValues{finished + TumbelConstants::CompletionRatePromptIncrement});
    return true;
}

// ---- messages -------------------------------------------------------------------------------

bool Screen_MainMenu_v2::messageRx(Vostrel::Message const& message) {
    PropertyList const& payload = message.mProperties;
    // A payload without an ID reads as -1, which matches none of the dialogue ids tested below.
    int const id = intOr(payload, "ID", -1);
    switch (message.mID) {
    case Vostrel::MID_DialogueAccepted:
    case Vostrel::MID_DialogueDeclined:
        if (id == 4) {
            PropertyList properties;
            // The analytics value tells the two answers apart: 1 for accepted, the current pack
            // name for declined.
            if (message.mID == Vostrel::MID_DialogueAccepted) {
                properties["RatePrompt"] = 1;
            } else {
                properties["RatePrompt"] = GameSettings::currentLevelPackName;
            }
            GameSettings::sendAnalyticsEvent("MiscEvent", properties);
            Vostrel::DatabaseManager::updateEntry(userDataTable(), "EventValue=0",
                                                  ud(UD_EventName) + "='RateMePromptEligible'");
            if (message.mID == Vostrel::MID_DialogueAccepted) {
                PropertyList url;
                url["URLName"] = 3;
                send(Vostrel::MID_OpenURL, url);
            }
            return true;
        }
        if (id == 7 && message.mID == Vostrel::MID_DialogueAccepted) {
            _quitApp();
        }
        return false;
    case Vostrel::MID_AuthenticatePlayerWithPlatform:
        send(Vostrel::MID_RequestPlatformAuthentication);
        return true;
    case Vostrel::MID_NotifyPlatformAuthentication:
    case Vostrel::MID_NotifyDemoContentState:
        return true;
    case Vostrel::MID_NotifyNetworkConnection:
        // A missing IsConnected counts as offline, and new players never get from here to the
        // rating prompt.
        if (!mNewPlayer && intOr(payload, "IsConnected", 0) != 0) {
            _notifyNetworkConnectionTest(true);
        }
        return false;
    case Vostrel::MID_AwardNotifiedAchievement:
        if (Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr()) {
            achievements->reportAchievement("ACH_NOTIFIED", 100.0f, true, false);
        }
        return false;
    case Vostrel::MID_NotifyLevelOfTheWeekContent:
        if (Vostrel::Property const* storyline = payload.getValueForKey("AssetStoryLine")) {
            // The flag is set even on page 0, where the notice stays hidden;
            // _updateLOTWNotification works only while it is set.
            GameSettings::mShowLOTWNotification = true;
            if (mCurrentPage != 0) {
                if (Vostrel::Widget* notice = mWidgetManager->getWidget(11)) {
                    notice->setVisible(true);
                }
            }
            _rebuildTextLabelForStoryLine(storyline->asInt());
        }
        return true;
    case Vostrel::MID_NotifyLevelOfTheWeekDownloadFailed: {
        Vostrel::Property const* asset = payload.getValueForKey("assetName");
        PropertyList properties;
        properties["player_id"] = "NULL";
        properties["context"] = "teld_lotw";
        properties["action"] = "download_failure";
        // A payload without an asset name still sends the event, with an empty message text.
        properties["message"] = asset ? asset->asString() : std::string();
        GameSettings::sendAnalyticsEvent("game_action", properties);
        return true;
    }
    case Vostrel::MID_NotifyLevelOfTheWeekTime:
        // A message without a time keeps the earlier value. No label is redrawn here; the number
        // is read the next time a storyline label is rebuilt.
        mSecondsToNextLOTW = intOr(payload, "timeInterval", mSecondsToNextLOTW);
        return true;
    default:
        return false;
    }
}

} // namespace Tumbel
