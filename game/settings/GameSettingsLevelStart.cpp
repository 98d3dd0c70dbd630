// Starting a level: the database look-up of a level file, the speed-run rows, analytics and
// the hand-over to the screens' navigation through GameSettings::hooks().
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/screens/ScreenManager.h"


namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::PropertyList;
using Vostrel::SqlValues;

namespace {

char const* const kTag = "GameSettings";

// The gameplay screen's id (the story and the sandbox gameplay screens both carry it).
unsigned int const kGameplayScreen = 516;

// Names of rows in the user data table. The previous pack is read as a number from UD_EventValue;
// the other two are written as text to UD_EventStringValue.
std::string const kPreviousLevelPack = "SpeedDemon_PreviousLevelPack";
std::string const kTimeStamp = "SpeedDemon_TimeStamp";
std::string const kLevelsCompleted = "SpeedDemon_LevelsCompleted";

// Passes its first argument straight back and logs when it is true, so a caller can test a hook
// and report it in one condition. The hook itself may be called only when this returns false.
bool hookMissing(bool empty, char const* name) {
    if (empty) {
        Vostrel::Logger::printf(kTag, 4, "GameSettings - no navigation for [%s]; nothing opened\n", name);
    }
    return empty;
}

// The values follow the order of the placeholders: first the new text, then the event name that
// selects the row.
void setSpeedRunText(std::string const& eventName, std::string const& value) {
    Vostrel::DatabaseManager::updateEntry(userDataTable(), eq(ud(UD_EventStringValue)), eq(ud(UD_EventName)),
                                          SqlValues{value, eventName});
}

} // namespace

// One shared set, built on the first call, so it is ready even if another file's static
// initialisation asks for it. The hooks start out empty, which is why they are tested before each
// call.
GameSettings::Hooks& GameSettings::hooks() {
    static Hooks sHooks;
    return sHooks;
}

// Goes from the file to its pack, from the pack to its storyline, and then to the positions of
// both, each query using what the one before it found. An early return leaves the remaining
// outputs untouched, so the caller has to preset them.
void GameSettings::packAndLevelInfoFromLevelFilename(std::string const& fileName, std::string& packName,
                                                     int& packIndex, std::string& packPublishingName,
                                                     std::string& levelName, int& levelIndex, int& storyline,
                                                     bool& bonus, bool& secret, bool& unlocked) {
    {
        DatabaseIterator it(kKey, columns({li(LI_PackName), li(LI_Unlocked), li(LI_IsBonus)}), kLevelInfo,
                            eq(li(LI_Filename)), byId(), SqlValues{fileName});
        if (!it.next()) {
            return;
        }
        packName = it.getStringAtIndex(0);
        unlocked = it.getBoolAtIndex(1);
        bonus = it.getBoolAtIndex(2);
        // Decided by the pack's name alone; no column is read for it.
        secret = packName == "LP_SECRET" || packName == "LP_SECRET_BRAMP";
    }
    {
        DatabaseIterator it(kKey, columns({lp(LP_Storyline), TumbelConstants::LevelPackInfoFieldNames[13]}),
                            kLevelPackInfo, eq(lp(LP_PackName)), byId(), SqlValues{packName});
        if (!it.next()) {
            return;
        }
        storyline = it.getIntAtIndex(0);
        packPublishingName = it.getStringAtIndex(1);
    }
    {
        // The position in ID order among the storyline's level packs. For packs with IDs 0, 2 and
        // 5, the one with ID 5 gets 2. A pack with a negative ID is filtered out and ends at -1.
        packIndex = 0;
        bool found = false;
        DatabaseIterator it(kKey, lp(LP_PackName), kLevelPackInfo,
                            allEq({lp(LP_Storyline), lp(LP_IsLevelPack)}) + " AND " + lp(LP_ID) + " >= 0", byId(),
                            SqlValues{storyline, 1});
        while (it.next()) {
            if (it.getStringAtIndex(0) == packName) {
                found = true;
                break;
            }
            ++packIndex;
        }
        // Needed because the count alone can't tell: after an unsuccessful search it equals the
        // number of rows, one past the last index.
        if (!found) {
            packIndex = -1;
        }
    }
    // Likewise a position in ID order, within the pack: the third level gets 2, whatever its ID.
    levelIndex = 0;
    DatabaseIterator it(kKey, columns({li(LI_Filename), li(LI_Name)}), kLevelInfo, eq(li(LI_PackName)), byId(),
                        SqlValues{packName});
    while (it.next()) {
        if (it.getStringAtIndex(0) == fileName) {
            levelName = it.getStringAtIndex(1);
            return;
        }
        ++levelIndex;
    }
}

// Makes the level current, then ends in one of three places: the chapter selection for a locked
// level, the intro for a pack's first level, or the game. The force argument passes the lock, a
// negative challengeID means no challenge, and showIntro matters only for the first level.
void GameSettings::goPlayLevel(std::string const& fileName, bool force, int challengeID, bool showIntro) {
    if (fileName.empty()) {
        Vostrel::Logger::printf(kTag, 4, "GameSettings::goPlayLevel - no level file given; nothing started\n");
        return;
    }
    // These defaults stand for a file that is not listed: it counts as unlocked, in storyline 0,
    // and so gets past the lock check below.
    bool unlocked = true;
    int storyline = 0;
    {
        // A file the database does not list still starts, but must not leave the previous
        // pack and level current: their win would unlock or record the wrong level, and a
        // bonus level's rules (no results portal, its replay) would carry over to this one.
        DatabaseIterator it(kKey, li(LI_ID), kLevelInfo, eq(li(LI_Filename)), SqlValues{fileName});
        if (!it.next()) {
            Vostrel::Logger::printf(kTag, 4, "GameSettings::goPlayLevel - level [%s] is not listed\n",
                                    fileName.c_str());
            currentLevelPackName.clear();
            currentLevelPackFacebookName.clear();
            currentLevelName.clear();
            currentLevelPackIndex = -1;
            currentLevelIndex = -1;
            currentLevelIsBonus = false;
            currentLevelIsSecret = false;
        }
    }
    // The members are passed as the outputs, so the look-up writes the current level directly.
    packAndLevelInfoFromLevelFilename(fileName, currentLevelPackName, currentLevelPackIndex,
                                      currentLevelPackFacebookName, currentLevelName, currentLevelIndex, storyline,
                                      currentLevelIsBonus, currentLevelIsSecret, unlocked);
    currentStoryline = storyline;
    currentLevelChallengeID = challengeID;
    // Only the challenge list starts a challenge, with its id: any other start is the level
    // itself, whatever was played last (a challenge left by its home or back key would
    // otherwise keep a story level's win from being recorded).
    if (challengeID < 0) {
        currentLevelIsChallenge = false;
    }
    // A secret level skips the lock and has no place among the packs. The index of -1 also makes
    // levelPackNameForAnalytics() report "Secret".
    if (currentLevelIsSecret) {
        unlocked = true;
        currentLevelPackIndex = -1;
        force = true;
    }
    if (!unlocked && !force) {
        if (!hookMissing(!hooks().goChapterSelect, "goChapterSelect")) {
            hooks().goChapterSelect(PropertyList());
        }
        return;
    }
    // Index 0 is the pack's first level by ID. Calling again for the same file with showIntro
    // still true would come back here, so the start after the intro has to pass false.
    if (showIntro && currentLevelIndex == 0) {
        // Set before the movie check: without a movie it starts the level at once and
        // clears them again.
        mAtPreoff = true;
        mLevelAfterPreoff = fileName;
        if (!hookMissing(!hooks().goPreoff, "goPreoff")) {
            hooks().goPreoff(currentLevelPackIndex, fileName);
        }
        return;
    }

    int previousPack = 0;
    {
        DatabaseIterator it(kKey, ud(UD_EventValue), userDataTable(), eq(ud(UD_EventName)),
                            SqlValues{kPreviousLevelPack});
        if (it.next()) {
            previousPack = it.getIntAtIndex(0);
        }
    }
    // A different pack restarts the speed run with a new time stamp and an empty list of completed
    // levels. Going from pack 2 to pack 2 keeps the run; from 2 to 3 restarts it. The separate
    // test for -1 is needed because two starts at index -1 would otherwise count as the same pack.
    if (previousPack == -1 || previousPack != currentLevelPackIndex) {
        setSpeedRunText(kTimeStamp, Vostrel::StringHelper::longToStr(Vostrel::DateTime::now()));
        setSpeedRunText(kLevelsCompleted, std::string());
    }

    PropertyList analytics;
    analytics["context"] = levelPackNameForAnalytics();
    analytics["action"] = "game_start";
    // Reported from 1, so index 0 is sent as 1 and an unlisted level, at -1, as 0.
    analytics["level"] = currentLevelIndex + 1;
    sendAnalyticsEvent("game_action", analytics);

    PropertyList properties;
    properties["Level"] = fileName + ".png";
    properties["CameraSize"] = Vostrel::Vector2(64.0f, 96.0f);
    properties["CameraPos"] = Vostrel::Vector2(0.0f, 0.0f);
    getChallengeAvailability(-1, fileName);
    // Both are needed: a positive id and the challenge flag, which this method clears for a
    // negative id but does not set.
    if (currentLevelChallengeID > 0 && currentLevelIsChallenge) {
        properties["LevelRequirements"] = getChallengeRequirements(-1, fileName);
    }
    if (hookMissing(!hooks().goGame, "goGame")) {
        return;
    }
    hooks().goGame(properties);
    // A gameplay screen already live (the reveal stopped at it) makes way for a fresh one.
    if (Vostrel::ScreenManager::getScreenWithName(kGameplayScreen)) {
        Vostrel::ScreenManager::popScreen(false);
        Vostrel::ScreenManager::pushScreen(kGameplayScreen, properties);
    }
}

// Starts the pack's first level, or falls back to the level selection when packIndex is -1 or the
// pack has no level. wentToLevelSelect tells the caller which way it went.
void GameSettings::goPlayPack(std::string const& packName, int packIndex, bool& wentToLevelSelect) {
    currentLevelPackName = packName;
    currentLevelPackIndex = packIndex;
    wentToLevelSelect = true;
    if (packIndex != -1) {
        std::string first;
        {
            DatabaseIterator it(kKey, li(LI_Filename), kLevelInfo, eq(li(LI_PackName)), byId(), SqlValues{packName});
            if (it.next()) {
                first = it.getStringAtIndex(0);
            }
        }
        if (!first.empty()) {
            wentToLevelSelect = false;
            // Forced, so a locked first level still starts, and with the intro, since the first
            // file by ID has level index 0. The call also replaces the pack members set above with
            // what the database says.
            goPlayLevel(first, true, -1, true);
        }
    }
    if (wentToLevelSelect && !hookMissing(!hooks().goLevelSelect, "goLevelSelect")) {
        hooks().goLevelSelect(true);
    }
}

// Announces the current level, so it relies on the members filled in when the level was started.
// The level number is sent counting from 1.
void GameSettings::levelStarted() {
    PropertyList properties;
    properties["LevelID"] = currentLevelIndex + 1;
    properties["LevelPackID"] = currentLevelPackFacebookName;
    Vostrel::Message message(16, Vostrel::MID_LevelStarted, properties);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
}

int GameSettings::getCollectibleTextureIndex(std::string const& baseName) {
    DatabaseIterator it(kKey, TumbelConstants::CollectibleInfoFieldNames[0], kCollectibleInfo, eq(ci(CI_BaseName)),
                        byId(), SqlValues{baseName});
    if (!it.next()) {
        return -1;
    }
    // The stored numbers start at 1 and the texture index at 0: a row with 5 gives 4. An unknown
    // base name gives -1.
    return it.getIntAtIndex(0) - 1;
}

} // namespace Tumbel
