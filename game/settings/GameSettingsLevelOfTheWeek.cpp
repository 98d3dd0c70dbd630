// The level of the week: one level offered from the main menu outside the usual pack
// order. Only level-of-the-week storyline 0 is served.
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/Color.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::PropertyList;
using Vostrel::SqlValues;

namespace {

// Both entry points below return at once for any other storyline and leave the current state as it
// was.
const int kServedStoryline = 0;
const unsigned int kScreenGame = 516; // the gameplay screen
const unsigned int kTransitionFade = 1;

} // namespace

// Finds the current entry's level name and level file and keeps them in members. goPlayLOTWLevel()
// starts from those members and does not look the entry up itself, so this has to run first.
void GameSettings::updateLOTWParameters(TumbelConstants::LOWStorylineType storyline) {
    if (storyline != kServedStoryline) {
        return;
    }
    std::string levelName;
    std::string packName;
    {
        // The entry with the lowest ID is the current one.
        DatabaseIterator it(kKey, columns({low(LOW_LevelName), low(LOW_PackName)}), kLOWInfo,
                            eq(low(LOW_Storyline)), byId(), SqlValues{static_cast<int>(storyline)});
        if (it.next()) {
            levelName = it.getStringAtIndex(0);
            packName = it.getStringAtIndex(1);
            mLOTWQuibLevelName = levelName;
        }
    }
    // Matches name and pack together, because a level name alone can occur in more than one pack.
    // The stored file name changes only when a row is found.
    DatabaseIterator it(kKey, li(LI_Filename), kLevelInfo, allEq({li(LI_Name), li(LI_PackName)}), byId(),
                        SqlValues{levelName, packName});
    if (it.next()) {
        mLOTWQuibFileName = it.getStringAtIndex(0);
    }
}

PropertyList GameSettings::_lotwGameProperties() {
    PropertyList properties;
    // The database holds the file name without its extension, so an entry "abc" is passed on as
    // "abc.png".
    properties.setValueForKey("Level", mLOTWQuibFileName + ".png");
    // The same camera size and position as goPlayLevel() passes for an ordinary level.
    properties.setValueForKey("CameraSize", Vostrel::Vector2(64.0f, 96.0f));
    properties.setValueForKey("CameraPos", Vostrel::Vector2(0.0f, 0.0f));
    properties.setValueForKey("ChallengeAvailable", -1);
    properties.setValueForKey("ChallengeMsytAvailable", -1);
    return properties;
}

PropertyList GameSettings::_lotwTransitionProperties() {
    PropertyList properties;
    properties.setValueForKey(Vostrel::Transition::tk_pauseLength,
                              TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    // One of the names reloadGameFonts() registers, so the loading text follows the font of the
    // current language.
    properties.setValueForKey(Vostrel::Transition::tk_fontName, "outlined");
    properties.setValueForKey(Vostrel::Transition::tk_fontColor, Vostrel::Color(255, 255, 255, 255));
    properties.setValueForKey(Vostrel::Transition::tk_fontText, Vostrel::TextManager::getString("LOADING"));
    properties.setValueForKey(Vostrel::Transition::tk_fontPos, Vostrel::Vector2(0.5f, 0.9f));
    properties.setValueForKey(Vostrel::Transition::tk_fontScale, 0.5f);
    return properties;
}

// Makes the level of the week the current level and opens the gameplay screen. It goes to the
// ScreenManager directly, without goPlayLevel() and its lock check, intro or hooks, so the
// current-level members have to be filled in here.
void GameSettings::goPlayLOTWLevel(TumbelConstants::LOWStorylineType storyline) {
    if (storyline != kServedStoryline) {
        return;
    }
    std::string levelName = mLOTWQuibLevelName;

    {
        DatabaseIterator it(kKey, low(LOW_levelStoryline), kLOWInfo, eq(low(LOW_LevelName)), byId(),
                            SqlValues{levelName});
        // The storyline the level is played under comes from its entry, not from the argument, and
        // falls back to 0. It is needed before the pack search below, which filters by it.
        currentStoryline = it.next() ? it.getIntAtIndex(0) : 0;
    }
    currentLevelIsLOTW = true;
    currentLevelChallengeID = -1;
    currentLevelIsBonus = false;
    currentLevelIsSecret = false;
    // The level has no place in the usual order. With -1 here, levelShorthand() for the current
    // level returns an empty string.
    currentLevelIndex = -1;
    currentLevelName = levelName;

    // The level's pack: the first pack holding a level of that name that belongs to the
    // storyline the level is played under.
    {
        DatabaseIterator levels(kKey, li(LI_PackName), kLevelInfo, eq(li(LI_Name)), byId(),
                                SqlValues{levelName});
        // Takes the candidates in ID order and checks each pack's storyline. If the name occurs in
        // pack A of storyline 1 and in pack B of storyline 0, and the current storyline is 0, A
        // finds no row and B is taken.
        while (levels.next()) {
            std::string packName = levels.getStringAtIndex(0);
            DatabaseIterator pack(kKey, lp(LP_PackName), kLevelPackInfo,
                                  allEq({lp(LP_Storyline), lp(LP_PackName)}),
                                  SqlValues{currentStoryline, packName});
            if (pack.next()) {
                currentLevelPackName = pack.getStringAtIndex(0);
                break;
            }
        }
    }

    // The pack's ID is kept apart; currentLevelPackIndex is its position among the
    // storyline's level packs, as for every other level (-1 when it is not one of them).
    {
        DatabaseIterator pack(kKey, columns({lp(LP_ID), lp(LP_Storyline)}), kLevelPackInfo,
                              eq(lp(LP_PackName)), byId(), SqlValues{currentLevelPackName});
        if (pack.next()) {
            mLOTWPackID = pack.getIntAtIndex(0);
            int packStoryline = pack.getIntAtIndex(1);
            // Counts only rows marked as level packs with an ID of 0 or more, in ID order. With
            // IDs 0, 3 and 7 in the storyline, the pack with ID 7 is at position 2, which is why
            // the ID can't serve as the index.
            DatabaseIterator packs(kKey, lp(LP_PackName), kLevelPackInfo,
                                   allEq({lp(LP_Storyline), lp(LP_IsLevelPack)}) + " AND " + lp(LP_ID) +
                                       " >= 0",
                                   byId(), SqlValues{packStoryline, 1});
            int position = 0;
            // Set before the loop so that running out of rows leaves -1; the running count would
            // otherwise look like a real index.
            currentLevelPackIndex = -1;
            while (packs.next()) {
                if (packs.getStringAtIndex(0) == currentLevelPackName) {
                    currentLevelPackIndex = position;
                    break;
                }
                ++position;
            }
        }
    }

    PropertyList analytics;
    analytics.setValueForKey("Level", levelName);
    sendAnalyticsEvent("LevelEvent", analytics);

    Vostrel::ScreenManager::popAllScreens();
    // The order counts: the old screens are popped first, so that the gameplay screen is the one
    // pushed afterwards, and the commit then supplies the fade with its loading text.
    Vostrel::ScreenManager::pushScreen(kScreenGame, _lotwGameProperties());
    Vostrel::ScreenManager::commitScreenChanges(
        kTransitionFade, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, _lotwTransitionProperties());
}

} // namespace Tumbel
