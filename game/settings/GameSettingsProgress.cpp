// Stars earned and obtainable, unlocking the next level and level packs, and the
// score of a finished level.
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"

#include <algorithm>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::DatabaseManager;
using Vostrel::SqlValues;

namespace {

char const* const kTag = "KPTumbel";

// The database layer answers -1 for a count or sum it could not run; a menu shows no
// stars rather than "-1/-3" then.
int countOrNone(int answer) {
    return std::max(0, answer);
}

// Packs that star totals leave out: 9999 always, 13 on the device class of this
// platform.
const int kPackExcludedFromTotals = 9999;
const int kPackExcludedOnDevice = 13;
const int kDeviceClassExcluding13 = 8192;
char const* const kBonusPack = "LP_BONUS";

const int kTypeNeverUnlockedByPlay = 2;
const int kTypeUnlockedWhileAvailable = 1;

// The packs a storyline's totals run over, as a subquery on LevelPackInfo; its values
// are appended to values. Earned and obtainable totals share it, so the stars earned
// can never exceed the stars obtainable.
std::string storylinePacks(int storyline, bool includeNegativeIds, SqlValues& values) {
    std::string condition = eq(lp(LP_Storyline)) + " AND " + lp(LP_IsLevelPack) + " != 0";
    values.push_back(storyline);
    if (!includeNegativeIds) {
        condition += " AND " + lp(LP_ID) + " >= 0";
    }
    condition += " AND " + lp(LP_ID) + " != ?";
    values.push_back(kPackExcludedFromTotals);
    if (Vostrel::PlatformManager::getInstancePtr()->mDeviceType == kDeviceClassExcluding13) {
        condition += " AND " + lp(LP_ID) + " != ?";
        values.push_back(kPackExcludedOnDevice);
    }
    return "SELECT " + lp(LP_PackName) + " FROM " + kLevelPackInfo + " WHERE " + condition;
}

// Counted levels of the storyline's packs: "IgnoreInStarCount = ? AND PackName IN (...)".
std::string countedLevelsOfStoryline(int storyline, bool includeNegativeIds, SqlValues& values) {
    values.push_back(0);
    return eq(li(LI_IgnoreInStarCount)) + " AND " + li(LI_PackName) + " IN (" +
           storylinePacks(storyline, includeNegativeIds, values) + ")";
}

// The level after the current one, found by walking the current pack's levels in ID
// order and counting them.
struct NextLevel {
    bool exists = false; // currentLevelIndex is below the pack's level count
    bool found = false;  // a row sits at position currentLevelIndex + 1
    bool unread = false; // the pack's rows could not be read (the file held by another program)
    std::string name;
    std::string fileName;
    int type = 0;
    bool unlocked = false;
    bool available = true;

    bool blocked() const {
        return type == kTypeNeverUnlockedByPlay || (type == kTypeUnlockedWhileAvailable && !available);
    }
};

NextLevel findNextLevel() {
    NextLevel next;
    DatabaseIterator it(
        kKey, columns({li(LI_Name), li(LI_Filename), li(LI_Type), li(LI_Unlocked), li(LI_Available)}),
        kLevelInfo, eq(li(LI_PackName)), byId(), SqlValues{GameSettings::currentLevelPackName});
    int count = 0;
    while (it.next()) {
        if (count == GameSettings::currentLevelIndex + 1) {
            next.found = true;
            next.name = it.getStringAtIndex(0);
            next.fileName = it.getStringAtIndex(1);
            next.type = it.getIntAtIndex(2);
            next.unlocked = it.getBoolAtIndex(3);
            next.available = it.getBoolAtIndex(4);
        }
        ++count;
    }
    // A level outside every pack (a hidden level the table does not list: index -1, no rows)
    // has no next level; without this its "next" was an empty level that could not end.
    next.exists = count > 0 && GameSettings::currentLevelIndex < count;
    next.unread = it.failed();
    return next;
}

// The next level's unlock written without reading the pack first: one statement that finds
// the row by its place in the pack and keeps the rule of levels play never opens, so that,
// when the file cannot be read just now, the write is kept and retried like any other.
bool unlockNextLevelUnread() {
    std::string const position = "(SELECT " + li(LI_ID) + " FROM " + kLevelInfo + " WHERE " +
                                 eq(li(LI_PackName)) + " ORDER BY " + byId() + " LIMIT 1 OFFSET ?)";
    std::string const condition = li(LI_ID) + " = " + position + " AND " + li(LI_Type) + " <> ? AND NOT (" +
                                  li(LI_Type) + " = ? AND " + li(LI_Available) + " = 0)";
    bool const written = DatabaseManager::updateEntry(
        kLevelInfo, eq(li(LI_Unlocked)), condition,
        SqlValues{1, GameSettings::currentLevelPackName, GameSettings::currentLevelIndex + 1,
                  kTypeNeverUnlockedByPlay, kTypeUnlockedWhileAvailable});
    Vostrel::Logger::printf(
        kTag, 4,
        "GameSettings::unlockNextLevel - the levels of pack [%s] could not be read; the next "
        "level is unlocked by its place in the pack\n",
        GameSettings::currentLevelPackName.c_str());
    return written;
}

struct PackRow {
    int position;
    int starsRequired;
    std::string name;
    bool unlocked;
};

// The current storyline's level packs with an ID of 0 or more, in ID order; position
// is the pack index the rest of the game uses.
std::vector<PackRow> levelPacksOfCurrentStoryline() {
    std::vector<PackRow> rows;
    DatabaseIterator it(kKey, columns({lp(LP_StarsRequired), lp(LP_PackName), lp(LP_Unlocked)}),
                        kLevelPackInfo,
                        eq(lp(LP_IsLevelPack)) + " AND " + lp(LP_ID) + " >= 0 AND " + eq(lp(LP_Storyline)),
                        byId(), SqlValues{1, GameSettings::currentStoryline});
    while (it.next()) {
        rows.push_back(PackRow{static_cast<int>(rows.size()), it.getIntAtIndex(0), it.getStringAtIndex(1),
                               it.getBoolAtIndex(2)});
    }
    return rows;
}

} // namespace

// ---- Star counts ---------------------------------------------------------------------

int GameSettings::getStarCountForChapter(std::string const& packName) {
    return countOrNone(DatabaseManager::sumColAsInt(li(LI_Stars), kLevelInfo,
                                                    allEq({li(LI_PackName), li(LI_IgnoreInStarCount)}),
                                                    SqlValues{packName, 0}));
}

int GameSettings::getLevelCountForChapter(std::string const& packName) {
    return countOrNone(DatabaseManager::numResults(
        li(LI_ID), kLevelInfo, allEq({li(LI_PackName), li(LI_IgnoreInStarCount)}), SqlValues{packName, 0}));
}

int GameSettings::getTotalStarCountForChapter(std::string const& packName) {
    return 3 * getLevelCountForChapter(packName);
}

int GameSettings::getStarCount(TumbelConstants::StorylineType storyline) {
    SqlValues values;
    std::string condition = countedLevelsOfStoryline(storyline, false, values);
    return countOrNone(DatabaseManager::sumColAsInt(li(LI_Stars), kLevelInfo, condition, values));
}

int GameSettings::getTotalLevelCount(TumbelConstants::StorylineType storyline, bool includeNegativeIds) {
    SqlValues values;
    std::string condition = countedLevelsOfStoryline(storyline, includeNegativeIds, values);
    return countOrNone(DatabaseManager::numResults(li(LI_ID), kLevelInfo, condition, values));
}

int GameSettings::getTotalStarCount(TumbelConstants::StorylineType storyline) {
    return 3 * getTotalLevelCount(storyline, false);
}

int GameSettings::getBonusLevelStarCount() {
    return countOrNone(DatabaseManager::sumColAsInt(li(LI_Stars), kLevelInfo,
                                                    allEq({li(LI_IgnoreInStarCount), li(LI_PackName)}),
                                                    SqlValues{0, kBonusPack}));
}

int GameSettings::getTotalBonusLevelCount() {
    return countOrNone(DatabaseManager::numResults(
        li(LI_ID), kLevelInfo, allEq({li(LI_IgnoreInStarCount), li(LI_PackName)}), SqlValues{0, kBonusPack}));
}

// ---- The level after the current one -------------------------------------------------

bool GameSettings::unlockNextLevel() {
    if (currentLevelIsBonus || currentLevelIsChallenge) {
        return false;
    }
    NextLevel next = findNextLevel();
    if (next.unread && GameSettings::currentLevelIndex >= 0) {
        return unlockNextLevelUnread();
    }
    if (!next.exists || next.blocked()) {
        return false;
    }
    if (!next.found) {
        // The last level of its pack: there is nothing after it to unlock.
        return true;
    }
    if (!updateRows(kLevelInfo, eq(li(LI_Unlocked)), allEq({li(LI_PackName), li(LI_Name)}),
                    SqlValues{1, currentLevelPackName, next.name})) {
        Vostrel::Logger::printf(kTag, 4,
                                "GameSettings::unlockNextLevel - level [%s] of pack [%s] not unlocked\n",
                                next.name.c_str(), currentLevelPackName.c_str());
        return false;
    }
    return true;
}

bool GameSettings::nextLevelUnlockable() {
    if (currentLevelIsBonus) {
        return false;
    }
    NextLevel next = findNextLevel();
    if (!next.exists) {
        return false;
    }
    if (next.unlocked) {
        return true;
    }
    return !next.blocked();
}

void GameSettings::getNextLevelPath(std::string& fileName) {
    if (currentLevelIsBonus) {
        return;
    }
    NextLevel next = findNextLevel();
    if (next.exists && !next.blocked()) {
        fileName = next.fileName;
    }
}

bool GameSettings::onLastLevelInPack() {
    int count = DatabaseManager::numResults(li(LI_PackName), kLevelInfo, eq(li(LI_PackName)),
                                            SqlValues{currentLevelPackName});
    return !currentLevelPackName.empty() && count == currentLevelIndex + 1;
}

// ---- Level packs unlocked by stars ----------------------------------------------------

bool GameSettings::canUnlockNextLevelPack(int& rowIndex, int extraStars) {
    int stars = getStarCount(static_cast<TumbelConstants::StorylineType>(currentStoryline));
    for (PackRow const& pack : levelPacksOfCurrentStoryline()) {
        if (!pack.unlocked && extraStars + stars >= pack.starsRequired) {
            rowIndex = pack.position;
            return true;
        }
    }
    return false;
}

bool GameSettings::unlockNextLevelPack(int& rowIndex) {
    int stars = getStarCount(static_cast<TumbelConstants::StorylineType>(currentStoryline));
    bool unlockedAny = false;
    // The rows are read in full before any of them is updated.
    for (PackRow const& pack : levelPacksOfCurrentStoryline()) {
        if (pack.unlocked || pack.starsRequired > stars) {
            continue;
        }
        if (updateRows(kLevelPackInfo, eq(lp(LP_Unlocked)), eq(lp(LP_PackName)), SqlValues{1, pack.name})) {
            rowIndex = pack.position;
            unlockedAny = true;
        } else {
            Vostrel::Logger::printf(kTag, 4, "GameSettings::unlockNextLevelPack - pack [%s] not unlocked\n",
                                    pack.name.c_str());
        }
    }
    return unlockedAny;
}

// ---- Score ---------------------------------------------------------------------------

std::vector<int> GameSettings::calculateScores(int playTime, int parTime, int stars, int overflowDrops) {
    int underPar = std::min(std::max(parTime - playTime, 0), TumbelConstants::MAX_SCORE_UNDER_PAR_TIME);
    int timeBonus =
        underPar * (TumbelConstants::MAX_SCORE_TIME_BONUS / TumbelConstants::MAX_SCORE_UNDER_PAR_TIME);
    int starScore = stars * 1000;
    int dropScore = std::min(overflowDrops, TumbelConstants::MAX_SCORE_OVERFLOW_DROPS) * 100;
    int total = timeBonus + dropScore + starScore;
    return std::vector<int>{timeBonus, starScore, dropScore, total};
}

} // namespace Tumbel
