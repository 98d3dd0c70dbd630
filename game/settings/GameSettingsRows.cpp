// Player preferences kept in the game database: single rows of the Settings table
// (a name and a value) and of the UserData table (player events). Each operation runs
// one statement and never inserts: a row missing from the database stays missing.
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/TextManager.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::SqlValues;

namespace {

char const* const kTag = "KPTumbel";
char const* const kCloudSync = "CloudSync";
char const* const kAllowFacebookPublishing = "AllowFacebookPublishing";

// The value of a Settings row, or fallback without the row.
int settingValue(char const* name, int fallback) {
    DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), SqlValues{name});
    return it.next() ? it.getIntAtIndex(0) : fallback;
}

bool setSettingValue(char const* name, int value) {
    if (updateRows(kSettings, eq(st(ST_Value)), eq(st(ST_Name)), SqlValues{value, name})) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 4, "GameSettings - the Settings row [%s] was not updated\n", name);
    return false;
}

} // namespace

bool GameSettings::getCloudSyncSetting() {
    return settingValue(kCloudSync, 0) != 0;
}

bool GameSettings::setCloudSyncSetting(bool on) {
    return setSettingValue(kCloudSync, on ? 1 : 0);
}

int GameSettings::getAllowFacebookPublishing() {
    return settingValue(kAllowFacebookPublishing, -1);
}

bool GameSettings::setAllowFacebookPublishing(int value) {
    return setSettingValue(kAllowFacebookPublishing, value);
}

bool GameSettings::hasPromptedForCloudSync() {
    DatabaseIterator it(kKey, ud(UD_EventValue), userDataTable(), eq(ud(UD_EventName)),
                        SqlValues{udEvent(UDE_CloudSyncPrompted)});
    return it.next() && it.getIntAtIndex(0) != 0;
}

bool GameSettings::setPromptedForCloudSync(bool on) {
    if (updateRows(userDataTable(), eq(ud(UD_EventValue)), eq(ud(UD_EventName)),
                   SqlValues{on ? 1 : 0, udEvent(UDE_CloudSyncPrompted)})) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 4, "GameSettings - the event [%s] was not updated\n",
                            udEvent(UDE_CloudSyncPrompted).c_str());
    return false;
}

bool GameSettings::setLanguageInDB() {
    std::string language = Vostrel::TextManager::languageToString(Vostrel::TextManager::mCurrentLanguage);
    if (updateRows(userDataTable(), eq(ud(UD_EventValue)) + ", " + eq(ud(UD_EventStringValue)),
                   eq(ud(UD_EventName)), SqlValues{0, language, udEvent(UDE_PreferredLanguage)})) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 4, "GameSettings - the event [%s] was not updated\n",
                            udEvent(UDE_PreferredLanguage).c_str());
    return false;
}

} // namespace Tumbel
