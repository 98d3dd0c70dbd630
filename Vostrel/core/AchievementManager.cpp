/*
 * Keeps achievements in a list filled from one database table, with a map from ID to pointers into
 * that list. A progress report updates memory first, then the table, then broadcasts and
 * optionally shows a notice. mReported also points into the list, so the list must not grow or
 * shrink after loading unless map and reports are emptied with it, as _clear does. The image base
 * path must be set before loadAchievements, which builds the image paths.
 */
#include "Vostrel/core/AchievementManager.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message_AchievementUnlocked.h"
#include "Vostrel/core/TextManager.h"

namespace Vostrel {

// Indexed by AchievementDBField, so the order must match that enum.
char const* const AchievementManager::AchievementDBFieldNames[ADB_Count] = {
    "ID",     "Hidden",          "PreEarnedDescription", "EarnedDescription",   "Image",
    "Points", "PercentComplete", "SortingGroup",         "FacebookDescription",
};

AchievementManager* AchievementManager::getInstancePtr() {
    static AchievementManager instance;
    return &instance;
}

void AchievementManager::loadAchievements(std::string const& table) {
    // Tests the list itself, so a table that gave no rows does not block a later load.
    if (!mAchievements.empty()) {
        Logger::printf("Vostrel", 4, "achievements are already loaded; %s not loaded again\n", table.c_str());
        return;
    }
    mTableName = table;
    // The loop below reads columns by position, so both must change together. This order is not
    // the enum's: the sharing text is index 4 here but last in the enum.
    std::string columns =
        std::string(AchievementDBFieldNames[ADB_ID]) + ", " + AchievementDBFieldNames[ADB_Hidden] + ", " +
        AchievementDBFieldNames[ADB_PreEarnedDescription] + ", " +
        AchievementDBFieldNames[ADB_EarnedDescription] + ", " +
        AchievementDBFieldNames[ADB_FacebookDescription] + ", " + AchievementDBFieldNames[ADB_Image] + ", " +
        AchievementDBFieldNames[ADB_Points] + ", " + AchievementDBFieldNames[ADB_PercentComplete];
    DatabaseIterator it(DatabaseManager::kDatabaseKey, columns, table, std::string(),
                        std::string(AchievementDBFieldNames[ADB_SortingGroup]) + " ASC");
    while (it.next()) {
        Achievement a;
        a.mID = it.getStringAtIndex(0);
        a.mHidden = it.getBoolAtIndex(1);
        a.mPreEarnedDescription = it.getStringAtIndex(2);
        a.mEarnedDescription = it.getStringAtIndex(3);
        a.mSharingDescription = it.getStringAtIndex(4);
        a.mImage = mImageBasePath + it.getStringAtIndex(5);
        a.mPoints = it.getIntAtIndex(6);
        a.mPercentComplete = it.getFloatAtIndex(7);
        mAchievements.push_back(a);
    }
    // Only now: the list no longer moves.
    for (auto& a : mAchievements) {
        // If two rows share an ID, the later one takes the map entry while both stay in the list.
        mAchievementsByID[a.mID] = &a;
    }
}

Achievement const* AchievementManager::getAchievement(std::string const& id) const {
    auto it = mAchievementsByID.find(id);
    return it == mAchievementsByID.end() ? nullptr : it->second;
}

bool AchievementManager::reportAchievement(std::string const& id, float percent, bool showNotice,
                                           bool resultsStyle) {
    auto it = mAchievementsByID.find(id);
    // Any different percent is accepted, a lower one included.
    if (it == mAchievementsByID.end() || it->second->mPercentComplete == percent) {
        return false;
    }
    Achievement* achievement = it->second;
    achievement->mPercentComplete = percent;
    _setDBPercentComplete(id, percent);
    _broadcast(*achievement);
    if (mNotificationEvent && showNotice) {
        AchievementNotice notice;
        notice.mText =
            TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + " " + TextManager::getString(id);
        notice.mDuration = mNoticeDuration;
        notice.mResultsStyle = resultsStyle;
        // The notice is a local object, so a receiver must copy whatever it needs after invoke
        // returns.
        mNotificationEvent->invoke(&notice);
    }
    // One entry for each accepted report: going to 50 and then to 100 lists the achievement twice.
    mReported.push_back(achievement);
    return true;
}

// Sends no broadcast and leaves the list of reported achievements as it is.
void AchievementManager::resetAchievementProgress() {
    for (auto& a : mAchievements) {
        a.mPercentComplete = 0.0f;
        _setDBPercentComplete(a.mID, 0.0f);
    }
}

void AchievementManager::sendAchievementsToPlatform() {
    // Walks the map, so messages go out in ID order, not in the sorting group order of the list.
    for (auto const& entry : mAchievementsByID) {
        if (entry.second->mPercentComplete > 0.0f) {
            _broadcast(*entry.second);
        }
    }
}

void AchievementManager::_broadcast(Achievement const& achievement) {
    Message_AchievementUnlocked message(achievement.mID, achievement.mPercentComplete);
    BroadcastManager::getInstancePtr()->messageTx(message);
}

bool AchievementManager::_setDBPercentComplete(std::string const& id, float percent) {
    if (mTableName.empty()) {
        return false;
    }
    // The values fill the two '?' in order: the percent first, then the ID.
    return DatabaseManager::updateEntry(
        mTableName, std::string(AchievementDBFieldNames[ADB_PercentComplete]) + " = ?",
        std::string(AchievementDBFieldNames[ADB_ID]) + " = ?", SqlValues{SqlValue(percent), SqlValue(id)});
}

void AchievementManager::_clear() {
    mAchievementsByID.clear();
    mAchievements.clear();
    mReported.clear();
    mTableName.clear();
    mImageBasePath.clear();
    mNotificationEvent.reset();
    mNoticeDuration = 3.0f;
}

} // namespace Vostrel
