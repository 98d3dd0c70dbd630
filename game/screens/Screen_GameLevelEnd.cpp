// The end of a level and what it records: the win and loss decision and handlers, the
// results a won level hands over, the rows written to the player database (level counts,
// stars, best score, collectibles, the speed run, challenges), the achievements and the
// messages and analytics events of a level's end. Every value a statement uses is bound.
#include "game/screens/Screen_Game.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/Generator.h"
#include "game/objects/StarSeed.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::DatabaseManager;
using Vostrel::PropertyList;
using Vostrel::SqlValues;
using Vostrel::Vector2;

namespace {

char const* const kTag = "KPTumbel";
char const* const kSpeedRunLevels = "SpeedDemon_LevelsCompleted";
char const* const kSpeedRunStamp = "SpeedDemon_TimeStamp";
// The distinct levels a speed run needs, within an hour of its start.
size_t const kSpeedRunLevelCount = 20;
long const kSpeedRunSeconds = 3600;
// Tile texts are at most this many bytes, never cut inside a character.
size_t const kTileTextLimit = 255;

// Completes the achievement in one call at 100 percent. The speed run passes false for
// resultsStyle; the other achievements reported through here pass true.
void report(std::string const& id, bool resultsStyle) {
    Vostrel::AchievementManager::getInstancePtr()->reportAchievement(id, 100.0f, true, resultsStyle);
}

// Every collectible of the group's row is unlocked. A row without collectibles is no
// completed row: a group with one row only would otherwise count as complete at the first
// treasure found anywhere.
bool rowUnlocked(std::string const& group, int row) {
    // The bound values follow the order of the columns in allEq: the group first, then the row.
    DatabaseIterator it(kKey, ci(CI_Unlocked), kCollectibleInfo, allEq({ci(CI_GroupTitle), ci(CI_RowID)}),
                        SqlValues{group, row});
    bool any = false;
    while (it.next()) {
        if (it.getIntAtIndex(0) != 1) {
            // One locked collectible settles the answer, so the rest of the row is not read.
            return false;
        }
        any = true;
    }
    return any;
}

} // namespace

Screen_Game::ResultsScreen* Screen_Game::_resultsScreen() const {
    // The cast gives null when no screen of that name exists or when it is of another type.
    // Callers test the result and treat null as no results screen.
    return dynamic_cast<ResultsScreen*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL));
}

bool Screen_Game::_canOpen(unsigned int id, char const* what) {
    return ScreenLoader::canOpen(id, "Screen_Game", what);
}

std::string Screen_Game::_levelRowName() const {
    // Rows of the level table are found by the path without its extension. nextLevel goes the
    // other way and appends ".png" to the stored file name.
    return Vostrel::StringHelper::removeExtension(mLevelPath);
}

// Tells a missing row from a failed read: a found row gives its par time, a query that worked but
// found nothing gives 0, and a failed query gives whenUnread. At the win the caller passes the
// current mParTime, so a failure then keeps the value read at load.
int Screen_Game::_readParTime(int whenUnread) const {
    DatabaseIterator it(kKey, li(LI_ParTime), kLevelInfo, eq(li(LI_Filename)), SqlValues{_levelRowName()});
    if (it.next()) {
        return it.getIntAtIndex(0);
    }
    return it.failed() ? whenUnread : 0;
}

void Screen_Game::_sendLevelAnalytics(char const* action, Vostrel::Property const& type) {
    PropertyList event;
    event["context"] = GameSettings::levelPackNameForAnalytics();
    event["action"] = action;
    event["type"] = type;
    // The index counts from 0 and the event from 1, so index 0 is sent as level 1.
    event["level"] = GameSettings::currentLevelIndex + 1;
    GameSettings::sendAnalyticsEvent("game_action", event);
}

void Screen_Game::_checkWinLoseCondition() {
    if (mIsPlaying != 1 || !mWorld) {
        return;
    }
    // A loss in the same frame as a win wins over it.
    if (mWorld->mGameState && mWorld->mGameState->isGameOver()) {
        // The game-over state can last over several calls; mLevelEnded, which the handlers set
        // first, lets the loss be handled once.
        if (!mLevelEnded) {
            _gameLost();
        }
        // Returns even when the level has already ended, so a world in game over does not reach
        // the win test below.
        return;
    }
    if (mWorld->isGameWon() && !mLevelEnded) {
        _gameWon();
    }
}

void Screen_Game::_createResultsPortal() {
    if (!_canOpen(SCREEN_RESULTS_PORTAL, "the level's results")) {
        return;
    }
    PropertyList properties;
    // The portal gets a bare pointer to the world this screen owns. loadLevel deletes that world
    // and hands the results screen the new one through setPortalWorld, so the pointer is good for
    // one load only.
    properties["World"] = static_cast<void const*>(mWorld);
    Vostrel::ScreenManager::pushScreen(SCREEN_RESULTS_PORTAL, properties);
    Vostrel::ScreenManager::commitScreenChanges();
}

// Adds the level to a comma-ended list kept in the user data table. When a new level brings that
// list to the needed length, the time since the stored stamp decides the achievement.
void Screen_Game::_recordSpeedRun() {
    if (!_recordsProgress()) {
        return;
    }
    std::string list;
    {
        // The braces end this query before the same table is written below.
        DatabaseIterator it(kKey, ud(UD_EventStringValue), userDataTable(), eq(ud(UD_EventName)),
                            SqlValues{kSpeedRunLevels});
        if (it.next()) {
            list = it.getStringAtIndex(0);
        }
    }
    std::vector<std::string> const done = Vostrel::StringHelper::split(list, ',');
    std::string const index = Vostrel::StringHelper::intToStr(GameSettings::currentLevelIndex);
    // A level already in the list changes nothing, so replaying one level cannot fill the run.
    if (std::find(done.begin(), done.end(), index) != done.end()) {
        return;
    }
    // The comma goes behind each index so that the next one can simply be appended: "3," becomes
    // "3,7,".
    list += index + ",";
    DatabaseManager::updateEntry(userDataTable(), eq(ud(UD_EventStringValue)), eq(ud(UD_EventName)),
                                 SqlValues{list, kSpeedRunLevels});
    // done was split before this level was appended, so 19 is the size to look for, not 20. The
    // test is for equality: a list that has grown past it is still saved but no longer checked
    // against the clock.
    if (done.size() != kSpeedRunLevelCount - 1) {
        return;
    }
    // Without a stamp row the value stays -1, which makes the difference below now + 1. That is no
    // less than 3600 for any clock reading from 3599 up, so a missing start earns nothing.
    long stamp = -1;
    {
        DatabaseIterator it(kKey, ud(UD_EventStringValue), userDataTable(), eq(ud(UD_EventName)),
                            SqlValues{kSpeedRunStamp});
        if (it.next()) {
            stamp = Vostrel::StringHelper::strToInt(it.getStringAtIndex(0));
        }
    }
    // The hour itself is outside the limit: a difference of 3599 seconds earns the achievement,
    // 3600 does not.
    if (Vostrel::DateTime::now() - stamp < kSpeedRunSeconds) {
        report("ACH_SPEED_DEMON", false);
    }
}

std::string Screen_Game::_levelCompleteTileText(std::string const& levelName, int stars, int starsNow,
                                                int starsTotal) {
    PropertyList values;
    values["N"] = levelName;
    values["S"] = stars;
    values["C"] = starsNow;
    values["T"] = starsTotal;
    std::string text = Vostrel::StringHelper::formatString(
        Vostrel::TextManager::getString(stars == 1 ? "TILE_LEVEL_COMPLETE_S" : "TILE_LEVEL_COMPLETE"),
        values);
    if (text.size() > kTileTextLimit) {
        size_t cut = kTileTextLimit;
        // text[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte (binary
        // 10xxxxxx) the cut would split a character, so it moves back. With a three-byte character
        // at bytes 254 to 256, cut goes from 255 to 254, the lead byte, and the whole character is
        // dropped.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

// Handles a win once. A bonus level only starts the delay after which _updateTransition opens and
// records the results; another level records here through updateLevelResultsScreen if no results
// screen exists.
void Screen_Game::_gameWon() {
    mLevelEnded = true;
    // The win is known but not yet written. Both ways of recording it, updateLevelResultsScreen
    // and _updateTransition, set this flag to true.
    mWinRecorded = false;
    mWinPending = true;
    Vostrel::Logger::printf(kTag, Vostrel::Logger::kInfoSeverity, "Screen_Game - level [%s] won with %d stars\n",
                            mLevelPath.c_str(), mStars);
    if (GameSettings::currentLevelIsBonus) {
        _focusOnCloud();
        // Three seconds for the view of the cloud. While this is above zero,
        // _updateDatabase(false) also knows that a bonus win is still unwritten.
        mResultsDelay = 3.0f;
    } else {
        if (Vostrel::Widget* pauseButton = mWidgetManager->getWidget(W_PAUSE)) {
            pauseButton->setEnabled(false);
        }
        _recordSpeedRun();
    }
    if (mWorld) {
        for (StarSeed* star : mWorld->mStars) {
            // Entries can be null, and seeds in a state other than idle are left alone.
            if (star && star->mSeedState == StarSeed::SEED_IDLE) {
                star->wasAbandoned();
            }
        }
    }
    auto const storyline = static_cast<TumbelConstants::StorylineType>(GameSettings::currentStoryline);
    PropertyList tile;
    tile["tiletext1"] = Vostrel::TextManager::getString("TILE_LC_TITLE");
    tile["tiletext2"] = _levelCompleteTileText(
        Vostrel::TextManager::getString(GameSettings::currentLevelName), mStars,
        GameSettings::getStarCount(storyline) + mStars, GameSettings::getTotalStarCount(storyline));
    Vostrel::Message message(Vostrel::MC_Game, Vostrel::MID_ShowAchievementTile, tile);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
    mHandFadeInTime = 0.2f;
    stopWorldSounds();
    // Until a results screen shows the results, the level records them itself.
    if (!GameSettings::currentLevelIsBonus && !_resultsScreen()) {
        updateLevelResultsScreen();
    }
}

// Handles a loss once: the results screen is told how the level ended, or the level is replayed
// from here when the screen is absent or the level is a bonus one.
void Screen_Game::_gameLost() {
    mLevelEnded = true;
    mWinPending = false;
    setEnabledPauseAndReset(false);
    // With no world or no game state the reason is 0, which stands in for an unknown loss.
    int const reason = mWorld && mWorld->mGameState ? mWorld->mGameState->getGameOverReason() : 0;
    Vostrel::Logger::printf(kTag, Vostrel::Logger::kInfoSeverity, "Screen_Game - level [%s] lost (reason %d)\n",
                            mLevelPath.c_str(), reason);
    ResultsScreen* results = _resultsScreen();
    if (!GameSettings::currentLevelIsBonus) {
        // Has to come before any replay, because it reads the reason from the game state of the
        // world that was lost.
        _checkSpecialAchievements();
        if (results) {
            switch (reason) {
            case GameState::REASON_GENERATOR_KILLED_TUMBEL:
                results->addFluidToMeter(false);
                results->gameEnded(2);
                break;
            case GameState::REASON_GENERATOR_KILLED_BRAMP:
                GameSettings::shouldShowBrampHint = true;
                results->gameEnded(2);
                break;
            default:
                // No fluid left, and any other loss (a challenge's requirements failed):
                // the failure payoff, which replays the level. Untold, the portal would
                // wait for ever with pause and restart disabled.
                results->gameEnded(1);
                break;
            }
        }
        mCameraSliderShown = false;
    }
    // A lost bonus level restarts at once; so does any lost level while no results screen
    // is there to replay it after its payoff.
    if ((GameSettings::currentLevelIsBonus || !results) && !mReloadTransition) {
        replayLevel(true);
        mChallengeSlideProgress = -1.0f;
    }
    mRestarts = 0;
    stopWorldSounds();
}

// Counts down the delay a bonus win has set and, once it has run out, opens the results and writes
// the win.
void Screen_Game::_updateTransition(float dt) {
    // Zero means that no bonus win is waiting, which is the usual case on a call.
    if (mResultsDelay <= 0.0f) {
        return;
    }
    mResultsDelay -= dt;
    if (mResultsDelay >= 0.0f) {
        return;
    }
    // Cleared before anything is written: a later _updateDatabase(false) that still found a delay
    // above zero would take the win for an unwritten one and count it again.
    mResultsDelay = 0.0f;
    if (_canOpen(SCREEN_RESULTS_PORTAL, "the bonus level's results")) {
        PropertyList properties;
        properties["IsBonus"] = 1;
        properties["Stars"] = mStars;
        // The time is cut to whole seconds, so 41.9 is shown as 41.
        properties["TimeUsed"] = int(mLevelTime);
        properties["TimeRequired"] = mWorld ? mWorld->getBonusTriStarTimeReq() : 0;
        ScreenSettings::goLevelResults(properties);
    }
    // A bonus win never reaches updateLevelResultsScreen, which counts the others: counted here,
    // or the level would never read as finished (the challenge list marks its buttons by it).
    ++mTimesCompleted;
    // Runs whether or not the results screen could be opened, so the win is kept in either case.
    // The count above must be raised first, as this call adds it to the row and then sets it to
    // zero.
    _updateDatabase(true);
    mWinRecorded = true;
}

// Writes a won level and then builds the results from what was written. The order matters: the
// database step sets mParTime and mNewBestScore for an ordinary level, and the achievements
// further down count rows that must already hold this win.
void Screen_Game::updateLevelResultsScreen() {
    mWinRecorded = true;
    ++mTimesCompleted;
    float const levelTime = mLevelTime;
    {
        // The level's row and the next level's unlock land together or not at all, even
        // when the program dies half-way through them.
        Vostrel::DatabaseTransaction transaction;
        if (GameSettings::currentLevelIsChallenge) {
            _updateDatabaseChallengeInfo();
        } else {
            _updateDatabase(true);
        }
        if (_recordsProgress()) {
            // Comes after the level's own row but before the commit, so no unlock is stored
            // without the win that earned it.
            GameSettings::unlockNextLevel();
        }
        transaction.commit();
    }

    int const overflow = mWorld && mWorld->mGameState ? mWorld->mGameState->getGoalOverflow() : 0;
    // The four entries are read by position: time, stars, overflow and total. _updateDatabase
    // takes the same total, entry 3, for the best score.
    std::vector<int> const scores = GameSettings::calculateScores(int(levelTime), mParTime, mStars, overflow);
    PropertyList results;
    results["ScoreTime"] = scores[0];
    results["ScoreStars"] = scores[1];
    results["ScoreOverflow"] = scores[2];
    results["ScoreTotal"] = scores[3];
    results["Stars"] = mStars;
    results["BonusTime"] =
        std::min(int(float(mParTime) - levelTime), TumbelConstants::MAX_SCORE_UNDER_PAR_TIME);
    results["OverflowDropCount"] = overflow;
    results["IsHighScore"] = mNewBestScore;
    results["IsBonus"] = isBonusLevel() ? 1 : 0;
    results["IsSecret"] = GameSettings::currentLevelIsSecret;
    results["LocationTag"] = mWorld ? mWorld->getWorldlocationTag() : std::string();
    if (GameSettings::currentLevelIsSecret || isBonusLevel()) {
        // The key is set only to forbid the attempt; for other levels it is absent rather than
        // true.
        results["AttemptPackUnlock"] = false;
    }
    if (!mCollectedID.empty()) {
        results["CollectibleID"] = mCollectedID;
        _sendLevelAnalytics("collectible", mCollectedID);
    }
    _sendLevelAnalytics("success", mStars);
    // Not a drop went over the goal. A level that records no progress does not earn it.
    if (overflow == 0 && _recordsProgress()) {
        report("ACH_WATER_WISE", true);
    }

    if (mCameFromEditor) {
        if (auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_TITLE))) {
            Vostrel::Widget_Group::setWidgetColor(title, Vostrel::Color::White);
            title->mBackgroundColor = Vostrel::Color::White;
            title->setVisible(true);
            // Shows the goal of 20 plus what ran over: an overflow of 3 reads (23/20).
            title->setText("LEVEL WON! (" + Vostrel::StringHelper::intToStr(overflow + 20) + "/20)");
        }
        // A level tried from the editor ends here, before the achievements and the results screen.
        return;
    }
    if (mWorld && !isBonusLevel()) {
        // This must follow the database write above, because it works from the finished counts and
        // stars in the pack's rows.
        _checkProgressAchievements();
        _checkOneTimeAchievements(levelTime);
        mWorld->checkOneTimeAchievements();
        _checkSpecialAchievements();
    }
    // Without a results screen the list built above is dropped; the win itself has already been
    // written.
    if (ResultsScreen* screen = _resultsScreen()) {
        screen->updateUI(results);
    }
}

// Adds what has gathered since the last write to the level's row. finished says that the attempt
// was won, which also writes stars, best score and collectible; false closes the attempt and
// resets its clock.
void Screen_Game::_updateDatabase(bool finished) {
    // Taken before finished can be changed below: a bonus win written on leaving counts as a win,
    // yet its attempt is over and its clock must still be reset.
    bool const attemptOver = !finished;
    // A bonus win whose results had still to open when its attempt was left (the back key,
    // the pause menu's ways out) is written as the win it was.
    if (!finished && mResultsDelay > 0.0f) {
        // Stops _updateTransition from opening the results and counting the same win again.
        mResultsDelay = 0.0f;
        mWinRecorded = true;
        finished = true;
        ++mTimesCompleted;
    }
    mNewBestScore = false;
    // Without a path no row can be named. The counts are kept for a later write.
    if (mLevelPath.empty()) {
        return;
    }
    if (!_recordsProgress()) {
        // The counts are thrown away, or they would be added to the next level that does record
        // progress.
        mTimesPlayed = 0;
        mTimesCompleted = 0;
        mTimesRetried = 0;
        return;
    }
    std::string const condition = eq(li(LI_Filename));
    SqlValues const row{_levelRowName()};
    // One write: counts, stars, best score and collectible together.
    Vostrel::DatabaseTransaction transaction;
    auto add = [&](LevelInfoColumn column, int amount) {
        // A zero amount would change nothing, so the write is spared.
        if (amount != 0) {
            DatabaseManager::updateEntryViaAddition(kLevelInfo, li(column), amount, condition, row);
        }
    };
    add(LI_TimesPlayed, mTimesPlayed);
    add(LI_TimesFinished, mTimesCompleted);
    // A won level's time is written with its results; a later write adds only what came since.
    int const seconds = int(mLevelTime);
    // Only the seconds not yet written are added. A win at 40 seconds writes 40; if the player
    // stays until 47, the write on leaving adds 7 instead of another 47.
    add(LI_PlayTime, seconds - mPlayTimeRecorded);
    mPlayTimeRecorded = std::max(mPlayTimeRecorded, seconds);
    add(LI_TimesRetried, mTimesRetried);

    if (finished) {
        // A replay with fewer stars leaves the stored number as it is: 3 stars stay 3 after a win
        // with 1.
        DatabaseManager::updateEntryWithLargestValue(kLevelInfo, li(LI_Stars), mStars, condition, row);
        // The read at load may have failed, so the par time is read again before it goes into the
        // score. If this read fails too, the value at hand is kept.
        mParTime = _readParTime(mParTime);
        int const overflow = mWorld && mWorld->mGameState ? mWorld->mGameState->getGoalOverflow() : 0;
        std::vector<int> const scores = GameSettings::calculateScores(seconds, mParTime, mStars, overflow);
        mNewBestScore = DatabaseManager::updateEntryWithLargestValue(kLevelInfo, li(LI_BestScore), scores[3],
                                                                     condition, row);
        _checkCollectibleReceived();
    }
    transaction.commit();
    // Set to zero after the commit, so that the next call does not add the same plays and retries
    // again.
    mTimesPlayed = 0;
    mTimesCompleted = 0;
    mTimesRetried = 0;
    if (attemptOver) {
        mLevelTime = 0.0f;
        mPlayTimeRecorded = 0;
    }
}

// Marks the collectible of this attempt as found, then tests whether it completed its row and, if
// so, unlocks the level that belongs to the row. Running it twice stores the same values again.
void Screen_Game::_checkCollectibleReceived() {
    if (mCollectedID.empty()) {
        return;
    }
    int const storyline = GameSettings::currentStoryline;
    if (storyline == TumbelConstants::STORYLINE_TUMBEL || storyline == TumbelConstants::STORYLINE_BRAMP) {
        // The new value is bound first and the value of the condition second, in the order in
        // which they stand in the statement.
        DatabaseManager::updateEntry(kCollectibleInfo, eq(ci(CI_Unlocked)), eq(ci(CI_BaseName)),
                                     SqlValues{1, mCollectedID});
    }
    DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_CollectibleFound)), eq(li(LI_Filename)),
                                 SqlValues{mCollectedID, _levelRowName()});
    if (storyline == TumbelConstants::STORYLINE_ZELK) {
        GameSettings::lastCollectedObjName = mCollectedID;
    }
    std::string group;
    int row = 0;
    {
        DatabaseIterator it(kKey, columns({ci(CI_GroupTitle), ci(CI_RowID)}), kCollectibleInfo,
                            eq(ci(CI_BaseName)), SqlValues{mCollectedID});
        // A collectible unknown to the table belongs to no row, so no level can be opened by it.
        if (!it.next()) {
            return;
        }
        group = it.getStringAtIndex(0);
        row = it.getIntAtIndex(1);
    }
    // Reads back the unlock written above; tested earlier, the last missing piece would still
    // count as locked.
    if (!rowUnlocked(group, row)) {
        return;
    }
    // A completed row of collectibles opens its level.
    DatabaseIterator it(kKey, co(CO_LevelFile), kCollectionInfo, allEq({co(CO_GroupTitle), co(CO_RowID)}),
                        SqlValues{group, row});
    if (it.next()) {
        DatabaseManager::updateEntry(kLevelInfo, eq(li(LI_Unlocked)), eq(li(LI_Filename)),
                                     SqlValues{1, it.getStringAtIndex(0)});
    }
}

void Screen_Game::_collectibleCallback(void* parameters) {
    auto* found = static_cast<World::CollectibleReport*>(parameters);
    if (!found) {
        return;
    }
    Vostrel::Logger::printf("KPY", 1, "GOT COLLECTIBLE '%s' !!\n", found->id.c_str());
    mCollectedID = found->id;
    mCollectibleStartPos = _worldToScreen(found->position);
    mCollectibleStartSize = mGameCamera->worldSizeToScreenSize(found->size);
    mCollectibleStartSize.y = -mCollectibleStartSize.y;
    if (Vostrel::Widget* icon = mWidgetManager->getWidget(W_COLLECTIBLE_ICON)) {
        icon->setLocalPosition2D(mCollectibleStartPos);
        icon->setVisible(true);
        Vostrel::Widget_Group::setWidgetColor(icon, found->colour);
    }
    mCollectibleAnimTime = 2.0f;
    // A find after the win comes too late for the write made with the win, so it is stored at
    // once. An earlier find waits in mCollectedID until _updateDatabase writes a win.
    if (mWorld && mWorld->isGameWon()) {
        _checkCollectibleReceived();
    }
    if (ResultsScreen* results = _resultsScreen()) {
        results->gotCollectibleAfterLevelComplete(found->id);
    }
}

void Screen_Game::_checkProgressAchievements() {
    std::string const& pack = GameSettings::currentLevelPackName;
    int rows = 0;
    int finished = 0;
    int64_t stars = 0; // wide: a hand-edited row's huge value must not overflow the sum
    DatabaseIterator it(kKey, columns({li(LI_TimesFinished), li(LI_Stars)}), kLevelInfo, eq(li(LI_PackName)),
                        SqlValues{pack});
    while (it.next()) {
        ++rows;
        // Counts levels, not wins: a level finished five times still adds one.
        finished += it.getIntAtIndex(0) > 0 ? 1 : 0;
        stars += it.getIntAtIndex(1);
    }
    if (finished == rows) {
        report("ACH_" + pack, true);
    }
    // The sum must reach three stars a level, so a pack of 20 levels needs 60.
    if (stars >= 3 * int64_t(rows)) {
        report("ACH_TRISTAR_" + pack, true);
    }
}

void Screen_Game::_checkOneTimeAchievements(float levelTime) {
    if (GameSettings::currentLevelPackIndex == TumbelConstants::QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX &&
        GameSettings::currentLevelIndex == TumbelConstants::QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX &&
        GameSettings::currentStoryline == TumbelConstants::QUICKFINISH_ACHIEVEMENT_STORYLINE &&
        levelTime <= TumbelConstants::QUICKFINISH_ACHIEVEMENT_TIME) {
        report("ACH_QUICK_FINISH", true);
    }
    // Counts the unlocked collectibles of all groups. Ten or more earn both achievements below,
    // one to nine only the second.
    int const unlocked =
        DatabaseManager::numResults(ci(CI_Unlocked), kCollectibleInfo, eq(ci(CI_Unlocked)), SqlValues{1});
    if (unlocked >= 10) {
        report("ACH_TREASURE_HUNTER", true);
    }
    if (unlocked >= 1) {
        report("ACH_HOWD_THAT_GET_THERE", true);
    }
    if (!mCollectedID.empty()) {
        std::vector<std::string> groups;
        {
            // DISTINCT is put in front of the column so that a group with several rows comes once.
            // The names are gathered first, so this query has ended before rowUnlocked starts its
            // own.
            DatabaseIterator it(kKey, " DISTINCT " + co(CO_GroupTitle), kCollectionInfo, "");
            while (it.next()) {
                groups.push_back(it.getStringAtIndex(0));
            }
        }
        for (std::string const& group : groups) {
            if (rowUnlocked(group, 0) || rowUnlocked(group, 1)) {
                report("ACH_BONUS_TIME", true);
            }
        }
    }
    // Two ways lead to this: enough restarts since mRestarts was last zeroed, or enough plays
    // stored for the level. The table is read only if the first one fails.
    bool quitter = mRestarts >= TumbelConstants::RETRY_ACHIEVEMENT_PRESSED_COUNT;
    if (!quitter) {
        DatabaseIterator it(kKey, li(LI_TimesPlayed), kLevelInfo, eq(li(LI_Name)),
                            SqlValues{GameSettings::currentLevelName});
        quitter = it.next() && it.getIntAtIndex(0) >= TumbelConstants::RETRY_ACHIEVEMENT_PRESSED_COUNT;
    }
    if (quitter) {
        report("ACH_NOT_A_QUITTER", true);
    }
    // Zeroed after its use above; the loss handler zeroes it too.
    mRestarts = 0;
    if (mWorld && mWorld->mHasDirt && !mWorld->mDraw.mFillDrawn) {
        report("ACH_CLEANLINESS", true);
    }
}

// Called for wins and losses alike. The game-over reason picks the counter, and a reason other
// than the two below counts nothing.
void Screen_Game::_checkSpecialAchievements() {
    if (!mWorld || !mWorld->mGameState) {
        return;
    }
    switch (mWorld->mGameState->getGameOverReason()) {
    case GameState::REASON_GENERATOR_KILLED_TUMBEL:
        countAchievement("ACH_ACID_WASH", 19, true);
        break;
    case GameState::REASON_GENERATOR_KILLED_BRAMP:
        countAchievement("ACH_WATER_U_DOING", 19, true);
        break;
    default:
        break;
    }
}

void Screen_Game::_showChallengeDialog() {
    if (!_canOpen(SCREEN_DIALOGUE, "the challenge question")) {
        return;
    }
    bool available = true;
    std::string const body =
        GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, available);
    PropertyList properties;
    properties["DialogueType"] = 2;
    properties["Header"] = Vostrel::TextManager::getString("CHALLENGE_AVAILABLE");
    properties["Body"] = body;
    properties["NoText"] = Vostrel::TextManager::getString("LITE_UPSELL_MAYBELATER");
    properties["ZelkUI"] = true;
    // One flag picks both the ID and the button text: 11 goes with TRY_NOW and 13 with DOWNLOAD.
    // The two lines have to agree, or the button would promise something other than what its ID
    // stands for.
    properties["ID"] = available ? 11 : 13;
    properties["YesText"] = Vostrel::TextManager::getString(available ? "TRY_NOW" : "DOWNLOAD");
    Vostrel::ScreenManager::pushScreen(SCREEN_DIALOGUE, properties);
    Vostrel::ScreenManager::commitScreenChanges();
}

// The challenge counterpart of _updateDatabase, with the row found by the challenge's ID instead
// of the file name. loadLevel calls it for a new attempt and updateLevelResultsScreen for a win.
void Screen_Game::_updateDatabaseChallengeInfo() {
    if (!_recordsProgress()) {
        mTimesPlayed = 0;
        mTimesCompleted = 0;
        return;
    }
    SqlValues const row{GameSettings::currentLevelChallengeID};
    std::string const condition = eq(ch(CH_ID));
    DatabaseManager::updateEntryViaAddition(kZelkChallengeInfo, ch(CH_TimesPlayed), mTimesPlayed, condition,
                                            row);
    DatabaseManager::updateEntryViaAddition(kZelkChallengeInfo, ch(CH_TimesCompleted), mTimesCompleted,
                                            condition, row);
    // Set on a win and not cleared on other calls, so a completed challenge stays completed
    // through later losses.
    if (mTimesCompleted > 0) {
        DatabaseManager::updateEntry(kZelkChallengeInfo, eq(ch(CH_Completed)), condition,
                                     SqlValues{1, GameSettings::currentLevelChallengeID});
    }
    mTimesPlayed = 0;
    mTimesCompleted = 0;
}

} // namespace Tumbel
