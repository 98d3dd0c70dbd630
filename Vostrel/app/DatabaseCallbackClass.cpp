/*
 * Turns the untyped results of a script run into a log entry, an analytics event and an error
 * count. VostrelGame::updateDatabase passes both callbacks to the run and then reads mErrorCount
 * to decide whether the stored version is put back.
 */
#include "Vostrel/app/DatabaseCallbackClass.h"

#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"

namespace Vostrel {

void DatabaseCallbackClass::databaseErrorCallback(void* data) {
    auto* error = static_cast<DatabaseManager::RunSqlScriptErrorCallbackParameters*>(data);
    if (!error) {
        return;
    }
    // Set before the early return below, so handled and reported errors alike let the script go
    // on.
    error->mContinue = true;
    // An upgrade met again after it was applied: the column or table exists.
    if (error->mCode == 1 && (StringHelper::stringContains(error->mQuery, "ALTER") ||
                              StringHelper::stringContains(error->mQuery, "CREATE"))) {
        // Both the code and the statement text must match; an ALTER that fails with another code
        // is still logged and reported.
        error->mHandled = true;
        return;
    }
    Logger::printf("KPX", 1, "Update Script Error -> code: [%i] -> query: [%s] -> desc: [%s] \n",
                   error->mCode, error->mQuery.c_str(), error->mDescription.c_str());
    PropertyList properties;
    properties.setValueForKey("context", Property("update_script"));
    properties.setValueForKey("action", Property("error"));
    properties.setValueForKey("message", Property(error->mDescription));
    mGame.sendAnalyticsEvent("game_action", properties);
}

void DatabaseCallbackClass::databaseCompletedCallback(void* data) {
    auto* done = static_cast<DatabaseManager::RunSqlScriptCompletedCallbackParameters*>(data);
    if (done) {
        // Without result data the earlier count stays, which is zero for a new object.
        mErrorCount = done->mErrorCount;
    }
}

} // namespace Vostrel
