// Level shorthands in their three forms, the pack name for analytics and the pack
// titles.
#include "SettingsTestSupport.h"

using Tumbel::GameSettings;
using namespace SettingsTest;

namespace {

class LevelNamesTest : public GameDatabaseTest {};

TEST_F(LevelNamesTest, ShorthandFromPositions) {
    struct Case {
        int pack, level, storyline;
        bool bonus, word;
        char const* expected;
    };
    for (Case const& c : {
             Case{1, 4, 1000, false, false, "Tumbel 2-5"},
             Case{1, 4, 1000, false, true, "Level Tumbel 2-5"},
             Case{0, 0, 1001, false, false, "Bramp 1-1"},
             Case{1, 4, 1002, false, false, " 2-5"},
             Case{7, 2, 1000, true, false, "Bonus 3"}, // trailing blanks of the word trimmed
             Case{7, 2, 1000, true, true, "Level Bonus 3"},
             Case{-1, 2, 1000, true, true, ""},
             Case{1, -1, 1000, false, true, ""},
         }) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GameSettings::levelShorthand(c.pack, c.level, c.storyline, c.bonus, c.word), c.expected);
    }

    // While the current pack is the extra-large one, every level shows that form.
    GameSettings::currentLevelPackName = "LP_XL";
    EXPECT_EQ(GameSettings::levelShorthand(1, 4, 1001, false, false), "XL 5");
    EXPECT_EQ(GameSettings::levelShorthand(1, 4, 1001, true, false), "Bonus 5");

    // A word of blanks only becomes empty.
    Vostrel::TextManager::mDictionary[Vostrel::ENGLISH_NTSC]["BONUS_LEVEL_ABR"] = "   ";
    EXPECT_EQ(GameSettings::levelShorthand(0, 0, 1000, true, false), " 1");
}

TEST_F(LevelNamesTest, ShorthandFromFileNameAndCurrentLevel) {
    struct Case {
        char const* file;
        char const* expected;
    };
    for (Case const& c : {
             Case{"lemons_3", "Tumbel 1-3"}, Case{"o'neil", "Tumbel 2-2"}, Case{"garden_2", "Tumbel 3-2"},
             Case{"bramp_1", "Bramp 1-1"}, Case{"bonus_1", "Bonus 1"}, // a pack with a negative ID
             Case{"no_such_level", "ERR"}, Case{"gone_1", "ERR"},      // its pack is not in the pack table
         }) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(GameSettings::levelShorthand(c.file, false), c.expected);
    }

    playing("LP_O'HARA", 1, 1);
    EXPECT_EQ(GameSettings::levelShorthand(true), "Level Tumbel 2-2");
    GameSettings::currentLevelIndex = -1;
    EXPECT_EQ(GameSettings::levelShorthand(false), "");
}

TEST(LevelPackNameForAnalyticsTest, Forms) {
    EXPECT_EQ(GameSettings::levelPackNameForAnalytics(-1, 2, 1001, false), "Bramp0_Episode3");
    EXPECT_EQ(GameSettings::levelPackNameForAnalytics(1, 0, 1000, false), "Tumbel2_Episode1");
    EXPECT_EQ(GameSettings::levelPackNameForAnalytics(-1, 0, 1002, false), "0_Episode1");
    EXPECT_EQ(GameSettings::levelPackNameForAnalytics(-1, -1, 1000, false), "Secret");
    EXPECT_EQ(GameSettings::levelPackNameForAnalytics(-1, -1, 1000, true), "Bonus");
}

TEST_F(LevelNamesTest, ChapterTitles) {
    EXPECT_EQ(GameSettings::getChapterTitle("LP_LEMONS"), "Lemons: Sour Start");
    EXPECT_EQ(GameSettings::getChapterTitle("LP_O'HARA"), "O'Hara: Quoted");
    EXPECT_EQ(GameSettings::getChapterTitleShort("LP_O'HARA"), "Quoted");
    EXPECT_EQ(GameSettings::getChapterTitle("LP_NONE"), "");
    EXPECT_EQ(GameSettings::getChapterTitleShort("LP_NONE"), "");

    // The n-th pack with an ID of 0 or more, in ID order (LP_LEMONS has the lowest).
    EXPECT_EQ(GameSettings::getChapterTitle(0), "Lemons: Sour Start");
    EXPECT_EQ(GameSettings::getChapterTitle(1), "O'Hara: Quoted");
    EXPECT_EQ(GameSettings::getChapterTitle(-1), "BAD INDEX!");
    EXPECT_EQ(GameSettings::getChapterTitle(9), "BAD INDEX!");

    Vostrel::TextManager::mDictionary[Vostrel::FRENCH_PAL] = {{"T_LEMONS", "Citrons"}, {"S_LEMONS", "Acide"}};
    Vostrel::TextManager::mCurrentLanguage = Vostrel::FRENCH_PAL;
    EXPECT_EQ(GameSettings::getChapterTitle("LP_LEMONS"), "Citrons : Acide");
    Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
}

} // namespace
