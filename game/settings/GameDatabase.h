// Shorthands for writing the game's statements: the table names, the column indexes
// of the TumbelConstants name arrays, and small joiners. Only names go into SQL text;
// values are always bound through '?'.
#pragma once

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "game/settings/TumbelConstants.h"

#include <initializer_list>
#include <string>

namespace Tumbel {
namespace GameDatabase {

// The database key handed to iterators opened directly, as in countAchievement.
inline constexpr int kKey = Vostrel::DatabaseManager::kDatabaseKey;

inline constexpr char const* kLevelInfo = "LevelInfo";
inline constexpr char const* kLevelPackInfo = "LevelPackInfo";
inline constexpr char const* kSettings = "Settings";
inline constexpr char const* kLOWInfo = "LOWInfo";
inline constexpr char const* kZelkChallengeInfo = "ZelkChallengeInfo";
inline constexpr char const* kSnorleChallengeInfo = "SnorleChallengeInfo";
inline constexpr char const* kCollectibleInfo = "CollectibleInfo";
inline constexpr char const* kCollectionInfo = "CollectionInfo";
inline constexpr char const* kAchievements = "Achievements";
inline constexpr char const* kVoiceInfo = "VoiceInfo";
// Entry 0 of this name array is the table's own name, which is why PlayerDataColumn starts at 1.
inline std::string const& userDataTable() {
    return TumbelConstants::PlayerDataFieldNames[0];
}

// The values are positions in LevelInfoFieldNames, so they must follow that array. 15 and 16 have
// no name here; the explicit numbers keep the later entries right.
enum LevelInfoColumn {
    LI_ID = 0,
    LI_Name = 1,
    LI_Filename = 2,
    LI_PackName = 3,
    LI_Stars = 4,
    LI_Unlocked = 5,
    LI_TimesPlayed = 6,
    LI_TimesFinished = 7,
    LI_ParTime = 8,
    LI_BestScore = 9,
    LI_CollectibleFound = 10,
    LI_PlayTime = 11,
    LI_TimesRetried = 12,
    LI_IgnoreInStarCount = 13,
    LI_Type = 14,
    LI_Available = 17,
    LI_IsBonus = 18,
};

// Positions in LevelPackInfoFieldNames. 3 and 8 to 11 are not named, so a new entry needs its
// explicit number.
enum LevelPackInfoColumn {
    LP_ID = 0,
    LP_Storyline = 1,
    LP_PackName = 2,
    LP_Unlocked = 4,
    LP_StarsRequired = 5,
    LP_TitleText = 6,
    LP_SubtitleText = 7,
    LP_IsLevelPack = 12,
};

enum SettingsColumn { ST_Name = 0, ST_Value = 1 };

enum PlayerDataColumn { UD_ID = 1, UD_EventName = 2, UD_EventValue = 3, UD_EventStringValue = 4 };

// Positions in PlayerDataEventNames, a different array from the one PlayerDataColumn indexes;
// udEvent and ud keep the two apart by type.
enum PlayerDataEvent { UDE_StarSeedsKilled = 1, UDE_CloudSyncPrompted = 5, UDE_PreferredLanguage = 6 };

enum LOWInfoColumn {
    LOW_ID = 0,
    LOW_Storyline = 1,
    LOW_PackName = 2,
    LOW_LevelName = 4,
    LOW_levelStoryline = 9
};

enum ChallengeColumn {
    CH_ID = 0,
    CH_Available = 1,
    CH_Completed = 2,
    CH_LevelName = 3,
    CH_LevelRequirements = 4,
    CH_TimesPlayed = 5,
    CH_TimesCompleted = 6,
    CH_Desc = 7,
};

enum CollectibleInfoColumn { CI_Unlocked = 1, CI_HasViewed = 2, CI_BaseName = 3, CI_GroupTitle = 4, CI_RowID = 5 };

enum CollectionInfoColumn { CO_GroupTitle = 1, CO_RowID = 2, CO_LevelFile = 3 };

// Starts at 2, so the lower positions of AchievementsFieldNames cannot be asked for by name.
enum AchievementsColumn { ACH_ID = 2, ACH_Progress = 3, ACH_PercentComplete = 4 };

enum VoiceInfoColumn {
    VI_ID = 0,
    VI_Filename = 1,
    VI_Character = 2,
    VI_LineType = 3,
    VI_Location = 4,
    VI_Animation = 5,
    VI_NextLine = 6,
    VI_IsReply = 7,
    VI_AppearFromPack = 8,
    VI_NextLineDelay = 9,
};

// This and the helpers below return a reference into the name array without checking the range.
// The enum parameter is what keeps an index of one table from being used on another.
inline std::string const& li(LevelInfoColumn c) {
    return TumbelConstants::LevelInfoFieldNames[c];
}
inline std::string const& lp(LevelPackInfoColumn c) {
    return TumbelConstants::LevelPackInfoFieldNames[c];
}
inline std::string const& st(SettingsColumn c) {
    return TumbelConstants::SettingsFieldNames[c];
}
inline std::string const& ud(PlayerDataColumn c) {
    return TumbelConstants::PlayerDataFieldNames[c];
}
inline std::string const& udEvent(PlayerDataEvent e) {
    return TumbelConstants::PlayerDataEventNames[e];
}
inline std::string const& low(LOWInfoColumn c) {
    return TumbelConstants::LOWInfoFieldNames[c];
}
// The names come from the Zelk table's array. Using them with kSnorleChallengeInfo holds only as
// long as both tables name these columns alike.
inline std::string const& ch(ChallengeColumn c) {
    return TumbelConstants::ZelkChallengeInfoFieldNames[c];
}
inline std::string const& ci(CollectibleInfoColumn c) {
    return TumbelConstants::CollectibleInfoFieldNames[c];
}
inline std::string const& co(CollectionInfoColumn c) {
    return TumbelConstants::CollectionInfoFieldNames[c];
}
inline std::string const& ach(AchievementsColumn c) {
    return TumbelConstants::AchievementsFieldNames[c];
}
inline std::string const& vi(VoiceInfoColumn c) {
    return TumbelConstants::VoiceInfoFieldNames[c];
}

// "a, b, c"
inline std::string columns(std::initializer_list<std::string> names) {
    std::string joined;
    for (std::string const& name : names) {
        // The separator goes before each name but the first, so one name stands alone and an empty
        // list gives an empty text.
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += name;
    }
    return joined;
}

// "column = ?"
inline std::string eq(std::string const& column) {
    // Each call adds one question mark, so the bound values must come in the same order as the eq
    // pieces in the statement, those of the assignment before those of the condition.
    return column + " = ?";
}

// "a = ? AND b = ? ..."
inline std::string allEq(std::initializer_list<std::string> names) {
    // With "ID" and "Name" this gives "ID = ? AND Name = ?", and the values are bound in that
    // order. An empty list gives an empty condition.
    std::string joined;
    for (std::string const& name : names) {
        if (!joined.empty()) {
            joined += " AND ";
        }
        joined += eq(name);
    }
    return joined;
}

// Ascending by the ID column of any of the game's tables.
inline std::string byId() {
    return TumbelConstants::LevelInfoFieldNames[LI_ID] + " ASC";
}

// Runs an update and answers whether it changed a row: a statement that failed and
// one that matched nothing both count as not done.
inline bool updateRows(std::string const& table, std::string const& assignments, std::string const& condition,
                       Vostrel::SqlValues const& values) {
    // The count is asked only after the update succeeded; after a failure it could still belong to
    // an earlier statement. It must also be read before another statement runs.
    return Vostrel::DatabaseManager::updateEntry(table, assignments, condition, values) &&
           Vostrel::DatabaseManager::_changes() > 0;
}

// Adds one to the "Progress" of the achievement's row, reads it back and, when it is above
// the threshold, reports the achievement complete (with its notification, in the results'
// style when asked).
inline void countAchievement(char const* id, int threshold, bool resultsStyle = false) {
    using Vostrel::SqlValues;
    // Incremented before the read, so the value below already includes this call. When the
    // achievement has no row, nothing is raised, the iterator finds nothing and no report is made.
    Vostrel::DatabaseManager::incrementValue(kAchievements, ach(ACH_Progress), eq(ach(ACH_ID)), SqlValues{id});
    Vostrel::DatabaseIterator progress(kKey, ach(ACH_Progress), kAchievements, eq(ach(ACH_ID)), SqlValues{id});
    // Strictly above: a threshold of 9 reports on the tenth count. Progress goes on rising, so
    // each later call reports again.
    if (progress.next() && progress.getIntAtIndex(0) > threshold) {
        // 100 is the full percentage, as progress is only reported once complete.
        Vostrel::AchievementManager::getInstancePtr()->reportAchievement(id, 100.0f, true, resultsStyle);
    }
}

} // namespace GameDatabase
} // namespace Tumbel
