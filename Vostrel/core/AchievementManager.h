#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {

struct Achievement {
    std::string mID;
    std::string mPreEarnedDescription;
    std::string mEarnedDescription;
    std::string mSharingDescription;
    std::string mImage;
    float mPercentComplete = 0.0f;
    int mPoints = 0;
    bool mHidden = false;
};

// The game's achievements, loaded once from a database table; progress reports
// are written back at once, broadcast as MID_AchievementUnlocked and announced
// through the notification event.
class AchievementManager {
public:
    enum AchievementDBField {
        ADB_ID,
        ADB_Hidden,
        ADB_PreEarnedDescription,
        ADB_EarnedDescription,
        ADB_Image,
        ADB_Points,
        ADB_PercentComplete,
        ADB_SortingGroup,
        ADB_FacebookDescription,
        ADB_Count
    };
    static char const* const AchievementDBFieldNames[ADB_Count];

    // What the notification event receives (invoke gets its address).
    struct AchievementNotice {
        std::string mText;
        float mDuration;
        bool mResultsStyle;
    };

    static AchievementManager* getInstancePtr();

    void setImageBasePath(std::string const& path) { mImageBasePath = path; }
    void setAchievementNotificationEvent(SharedPtr<Callback> event) { mNotificationEvent = event; }

    // Loads every row of the table, ordered by its sorting group. Only into an
    // empty manager: a second load is refused (the id map points into the list).
    void loadAchievements(std::string const& table);

    // Stores the percent (in memory and in the table), broadcasts it and shows
    // the unlock notice when asked. False, with nothing done, for an unknown id or
    // an unchanged percent.
    bool reportAchievement(std::string const& id, float percent, bool showNotice, bool resultsStyle);
    void resetAchievementProgress();
    void sendAchievementsToPlatform();
    void clearCompletedAchievementsToPublishToFacebook() { mReported.clear(); }

    std::vector<Achievement> const& getAchievements() const { return mAchievements; }
    std::map<std::string, Achievement*> const& getAchievementMap() const { return mAchievementsByID; }
    Achievement const* getAchievement(std::string const& id) const;
    std::vector<Achievement*> const& getReportedAchievements() const { return mReported; }
    std::string const& getTableName() const { return mTableName; }

    float mNoticeDuration = 3.0f;

    // Empties the manager (tests only; the program loads once per run).
    void _clear();
    bool _setDBPercentComplete(std::string const& id, float percent);

private:
    AchievementManager() {}
    AchievementManager(AchievementManager const&) = delete;
    AchievementManager& operator=(AchievementManager const&) = delete;

    void _broadcast(Achievement const& achievement);

    std::map<std::string, Achievement*> mAchievementsByID;
    std::vector<Achievement> mAchievements;
    std::string mImageBasePath;
    std::string mTableName;
    SharedPtr<Callback> mNotificationEvent;
    std::vector<Achievement*> mReported;
};

} // namespace Vostrel
