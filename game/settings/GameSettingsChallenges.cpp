// Challenges: levels replayed under extra requirements, one row each in the challenge
// table, looked up by challenge ID or by level file name. When several rows name the
// same level, the one with the lowest ID counts.
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/TextManager.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::SqlValues;

namespace {

// The Settings row that lets the older challenge list show challenges that are not
// available yet.
char const* const kPresentUnavailableChallenges = "PresentUnavailableChallenges";

} // namespace

// The stored description is used as a key or text for TextManager, so the caller receives the
// result of that lookup, whereas "ERR" is returned as it stands.
std::string GameSettings::getChallengeDescription(int challengeID, bool& available) {
    // Set before the query so that the output has a value on the path without a row too.
    available = true;
    DatabaseIterator it(kKey, columns({ch(CH_Desc), ch(CH_Available)}), kZelkChallengeInfo, eq(ch(CH_ID)),
                        SqlValues{challengeID});
    if (!it.next()) {
        return "ERR";
    }
    // Column positions follow the order of the columns() list above, here description 0 and
    // availability 1; reordering that list means changing these indexes as well.
    available = it.getBoolAtIndex(1);
    return Vostrel::TextManager::getString(it.getStringAtIndex(0));
}

void GameSettings::getChallengeInfo(int challengeID, bool& available, std::string& levelName,
                                    std::string& requirements) {
    DatabaseIterator it(kKey, columns({ch(CH_Available), ch(CH_LevelName), ch(CH_LevelRequirements)}),
                        kZelkChallengeInfo, eq(ch(CH_ID)), SqlValues{challengeID});
    // Returning before any assignment keeps the caller's three values, so callers should
    // initialise them first.
    if (!it.next()) {
        return;
    }
    available = it.getBoolAtIndex(0);
    levelName = it.getStringAtIndex(1);
    requirements = it.getStringAtIndex(2);
}

// The condition and its bound value are chosen together, so whichever branch runs, the one
// statement below gets exactly one value for its one comparison.
std::string GameSettings::getChallengeRequirements(int challengeID, std::string levelName) {
    SqlValues values;
    std::string condition;
    if (challengeID == -1) {
        // An empty name ends here without a query and gives the same empty string as a missing
        // row.
        if (levelName.empty()) {
            return std::string();
        }
        condition = eq(ch(CH_LevelName));
        values.push_back(levelName);
    } else {
        condition = eq(ch(CH_ID));
        values.push_back(challengeID);
    }
    // Sorting by ID and reading just the first row settles duplicates: with rows 4 and 9 for one
    // level, the requirements of row 4 are returned.
    DatabaseIterator it(kKey, ch(CH_LevelRequirements), kZelkChallengeInfo, condition, byId(), values);
    if (!it.next()) {
        return std::string();
    }
    return it.getStringAtIndex(0);
}

// False can mean that the challenge is unavailable, that no row matched or that the name was
// empty; the result does not tell these apart.
bool GameSettings::getChallengeAvailability(int challengeID, std::string levelName) {
    if (challengeID == -1) {
        if (levelName.empty()) {
            return false;
        }
        DatabaseIterator it(kKey, columns({ch(CH_Available), ch(CH_ID)}), kZelkChallengeInfo,
                            eq(ch(CH_LevelName)), byId(), SqlValues{levelName});
        if (!it.next()) {
            return false;
        }
        // The ID is stored even when the row says the challenge is unavailable. A lookup that
        // finds nothing leaves the previous ID in place, so a false result does not mean it was
        // reset.
        currentLevelChallengeID = it.getIntAtIndex(1);
        return it.getBoolAtIndex(0);
    }
    DatabaseIterator it(kKey, ch(CH_Available), kZelkChallengeInfo, eq(ch(CH_ID)), SqlValues{challengeID});
    if (!it.next()) {
        return false;
    }
    return it.getBoolAtIndex(0);
}

int GameSettings::getChallengeForLevel(std::string const& levelName, bool& available, bool& shown) {
    // The braces end the settings iterator's life before the challenge query opens its own. A
    // missing row counts as off, because next() is tested before the value is read.
    bool presentUnavailable = false;
    {
        DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)),
                            SqlValues{kPresentUnavailableChallenges});
        presentUnavailable = it.next() && it.getIntAtIndex(0) != 0;
    }
    // Both outputs are cleared ahead of the query, so a result of -1 comes with false in each.
    available = false;
    shown = false;
    DatabaseIterator it(kKey, columns({ch(CH_Available), ch(CH_ID)}), kSnorleChallengeInfo,
                        eq(ch(CH_LevelName)), byId(), SqlValues{levelName});
    if (!it.next()) {
        return -1;
    }
    available = it.getBoolAtIndex(0);
    // An unavailable challenge with the setting at 1 gives available false and shown true; with
    // the setting at 0 both are false. The ID is returned in either case.
    shown = available || presentUnavailable;
    return it.getIntAtIndex(1);
}

} // namespace Tumbel
