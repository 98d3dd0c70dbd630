// Level names and pack titles: the short display form of a level, the pack name sent
// with analytics and the localised titles of a level pack.
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::SqlValues;
using Vostrel::StringHelper;
using Vostrel::TextManager;

namespace {

char const* const kExtraLargePack = "LP_XL";

// Text made up of blanks alone, or empty text, has no last other character and becomes empty. In
// "AB  " that character is at 1, so everything from 2 on is erased.
std::string trimTrailingBlanks(std::string text) {
    size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Position of the row whose first column equals match, counting the rows before it;
// the number of rows when none matches.
int positionOf(DatabaseIterator& it, std::string const& match) {
    int position = 0;
    while (it.next()) {
        if (it.getStringAtIndex(0) == match) {
            break;
        }
        ++position;
    }
    return position;
}

} // namespace

// Builds the short form from positions that count from 0. The extra-large form depends on
// currentLevelPackName rather than on an argument, so the current pack influences the result.
std::string GameSettings::levelShorthand(int packIndex, int levelIndex, int storyline, bool bonus,
                                         bool withWord) {
    bool extraLarge = currentLevelPackName == kExtraLargePack;
    // Without a place in the usual order there is nothing to number, so the result is empty, even
    // with withWord set.
    if (packIndex == -1 || levelIndex == -1) {
        return std::string();
    }
    std::string packNumber = StringHelper::intToStr(packIndex + 1);
    std::string levelNumber = StringHelper::intToStr(levelIndex + 1);

    std::string prefix;
    if (extraLarge) {
        prefix = TextManager::getString("XL");
    } else if (storyline == TumbelConstants::STORYLINE_TUMBEL) {
        prefix = TextManager::getString("CHARACTER_TUMBEL");
    } else if (storyline == TumbelConstants::STORYLINE_BRAMP) {
        prefix = TextManager::getString("CHARACTER_BRAMP");
    }

    std::string body;
    if (bonus) {
        // The trim leaves exactly one blank before the number, whether or not the translation ends
        // in one. This case comes before the extra-large one and shows no pack number.
        body = trimTrailingBlanks(TextManager::getString("BONUS_LEVEL_ABR")) + " " + levelNumber;
    } else if (extraLarge) {
        body = prefix + " " + levelNumber;
    } else {
        // Pack index 1 and level index 4 give the character's name, a blank, 2, the translated
        // dash and 5.
        body = prefix + " " + packNumber + TextManager::getString("DASH") + levelNumber;
    }
    if (withWord) {
        return TextManager::getString("LEVEL") + " " + body;
    }
    return body;
}

// Works out the positions of any level from its file name and leaves the formatting to the
// overload above. A file or pack that is not listed gives "ERR".
std::string GameSettings::levelShorthand(std::string const& levelFileName, bool withWord) {
    std::string packName;
    {
        DatabaseIterator it(kKey, li(LI_PackName), kLevelInfo, eq(li(LI_Filename)), byId(),
                            SqlValues{levelFileName});
        if (!it.next()) {
            return "ERR";
        }
        packName = it.getStringAtIndex(0);
    }
    int storyline = 0;
    int packId = 0;
    {
        DatabaseIterator it(kKey, columns({lp(LP_Storyline), lp(LP_ID)}), kLevelPackInfo, eq(lp(LP_PackName)),
                            byId(), SqlValues{packName});
        if (!it.next()) {
            return "ERR";
        }
        storyline = it.getIntAtIndex(0);
        packId = it.getIntAtIndex(1);
    }
    DatabaseIterator packs(kKey, lp(LP_PackName), kLevelPackInfo,
                           allEq({lp(LP_Storyline), lp(LP_IsLevelPack)}) + " AND " + lp(LP_ID) + " >= 0",
                           byId(), SqlValues{storyline, 1});
    // A bonus pack's negative ID keeps it out of this list, so the result is the number of packs,
    // say 5, and not -1. That gets it past the empty-string check, and the bonus form does not use
    // the pack number.
    int packPosition = positionOf(packs, packName);
    DatabaseIterator levels(kKey, li(LI_Filename), kLevelInfo, eq(li(LI_PackName)), byId(),
                            SqlValues{packName});
    int levelPosition = positionOf(levels, levelFileName);
    return levelShorthand(packPosition, levelPosition, storyline, packId < 0, withWord);
}

// The current level's form, empty while either index is -1, as it is for the level of the week.
std::string GameSettings::levelShorthand(bool withWord) {
    return levelShorthand(currentLevelPackIndex, currentLevelIndex, currentStoryline, currentLevelIsBonus,
                          withWord);
}

// Bonus is tested before the index, so a bonus pack at -1 is reported as "Bonus" and not "Secret".
// These names are fixed text, not translated, so they are the same in each language.
std::string GameSettings::levelPackNameForAnalytics(int groupIndex, int packIndex, int storyline,
                                                    bool bonus) {
    if (bonus) {
        return "Bonus";
    }
    if (packIndex == -1) {
        return "Secret";
    }
    std::string name;
    if (storyline == TumbelConstants::STORYLINE_TUMBEL) {
        name = "Tumbel";
    } else if (storyline == TumbelConstants::STORYLINE_BRAMP) {
        name = "Bramp";
    }
    // Both numbers count from 1. The overload below passes a group of -1, so pack index 2 in the
    // first storyline gives "Tumbel0_Episode3".
    return name + StringHelper::intToStr(groupIndex + 1) + "_Episode" + StringHelper::intToStr(packIndex + 1);
}

std::string GameSettings::levelPackNameForAnalytics() {
    return levelPackNameForAnalytics(-1, currentLevelPackIndex, currentStoryline, currentLevelIsBonus);
}

std::string GameSettings::getChapterTitle(std::string const& packName) {
    DatabaseIterator it(kKey, columns({lp(LP_TitleText), lp(LP_SubtitleText)}), kLevelPackInfo,
                        eq(lp(LP_PackName)), byId(), SqlValues{packName});
    if (!it.next()) {
        return std::string();
    }
    // French sets a blank before the colon.
    std::string separator = TextManager::mCurrentLanguage == Vostrel::FRENCH_PAL ? " : " : ": ";
    // The columns hold text keys, not titles; both are translated here, in the language current at
    // the time of the call.
    return TextManager::getString(it.getStringAtIndex(0)) + separator +
           TextManager::getString(it.getStringAtIndex(1));
}

// n counts the packs with an ID of 0 or more in ID order, across storylines and whether or not
// they are level packs. It is therefore not interchangeable with currentLevelPackIndex, which
// counts within one storyline.
std::string GameSettings::getChapterTitle(int n) {
    if (n >= 0) {
        DatabaseIterator it(kKey, lp(LP_PackName), kLevelPackInfo, lp(LP_ID) + " >= 0", byId());
        int position = 0;
        while (it.next()) {
            if (position == n) {
                return getChapterTitle(it.getStringAtIndex(0));
            }
            ++position;
        }
    }
    // Reached for a negative n and for one past the last pack.
    return "BAD INDEX!";
}

std::string GameSettings::getChapterTitleShort(std::string const& packName) {
    DatabaseIterator it(kKey, columns({lp(LP_TitleText), lp(LP_SubtitleText)}), kLevelPackInfo,
                        eq(lp(LP_PackName)), byId(), SqlValues{packName});
    if (!it.next()) {
        return std::string();
    }
    // Column 1 is the subtitle; the title in column 0 is left out of the short form.
    return TextManager::getString(it.getStringAtIndex(1));
}

} // namespace Tumbel
