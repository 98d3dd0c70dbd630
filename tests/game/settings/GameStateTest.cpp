// The game state at start-up and the asset-name suffixes.
#include "game/settings/GameSettings.h"

#include "Vostrel/core/Language.h"

#include <vector>

#include <gtest/gtest.h>

using Tumbel::GameSettings;

namespace {

// Read during static initialisation of this test program, before any test has
// touched the state. The members read here are constant-initialised.
struct StartUp {
    int storyline = GameSettings::currentStoryline;
    int packIndex = GameSettings::currentLevelPackIndex;
    int levelIndex = GameSettings::currentLevelIndex;
    int challenge = GameSettings::currentLevelChallengeID;
    // One result stands for all four switches, so a single one that starts off turns this false
    // and fails the test.
    bool audio =
        GameSettings::musicOn && GameSettings::soundOn && GameSettings::voiceOn && GameSettings::subtitlesOn;
    // Any one mode flag set at start-up makes this true, and the test wants it false: play begins
    // in none of the four modes.
    bool modes = GameSettings::currentLevelIsBonus || GameSettings::currentLevelIsSecret ||
                 GameSettings::currentLevelIsChallenge || GameSettings::currentLevelIsLOTW;
    int targetFramerate = GameSettings::TargetFramerate;
    int orientation = GameSettings::CurrentDeviceOrientation;
    int hiddenLevelScreen = GameSettings::mHiddenLevelPreviousScreen;
} const kStartUp;

// Compares the snapshot, not the live members, so the result does not depend on which tests ran
// before and changed the state.
TEST(GameStateTest, StartUpValues) {
    EXPECT_EQ(kStartUp.storyline, 1000);
    EXPECT_EQ(kStartUp.packIndex, -1);
    EXPECT_EQ(kStartUp.levelIndex, 0);
    EXPECT_EQ(kStartUp.challenge, -1);
    EXPECT_TRUE(kStartUp.audio);
    EXPECT_FALSE(kStartUp.modes);
    EXPECT_EQ(kStartUp.targetFramerate, 1);
    EXPECT_EQ(kStartUp.orientation, 2);
    EXPECT_EQ(kStartUp.hiddenLevelScreen, -1);
}

TEST(GameStateTest, LanguageCyclingOrder) {
    using namespace Vostrel;
    std::vector<int> expected = {
        ENGLISH_NTSC,       FRENCH_NTSC,         ITALIAN, GERMAN, SPANISH_NTSC,        JAPANESE,
        CHINESE_SIMPLIFIED, CHINESE_TRADITIONAL, RUSSIAN, KOREAN, PORTUGUESE_BRAZILIAN};
    // Asserted first because the count serves as the end of the range below; a count larger than
    // the list would read past its end.
    ASSERT_EQ(GameSettings::mLanguageCount, 11);
    EXPECT_EQ(std::vector<int>(GameSettings::mLanguageList,
                               GameSettings::mLanguageList + GameSettings::mLanguageCount),
              expected);
}

TEST(GameStateTest, AssetNameSuffixes) {
    struct Case {
        // Pairs each static suffix with the function that reads it, so one loop holds all three to
        // the same rule.
        std::string* suffix;
        std::string (*append)(std::string);
    };
    for (Case const& c : {Case{&GameSettings::promotionSuffix, &GameSettings::appendPromotion},
                          Case{&GameSettings::themeSuffix, &GameSettings::appendTheme},
                          Case{&GameSettings::seedSuffix, &GameSettings::appendSeedSuffix}}) {
        // An empty suffix must leave the name as it is, without a trailing underscore.
        c.suffix->clear();
        EXPECT_EQ(c.append("Level_Bg"), "Level_Bg");
        *c.suffix = "Xmas ";
        // The underscore comes from the function and the suffix is used untrimmed: "Level_Bg" and
        // "Xmas " give "Level_Bg_Xmas " with its blank.
        EXPECT_EQ(c.append("Level_Bg"), "Level_Bg_Xmas ");
        // The suffixes are static and outlive this test, so they are emptied again for whatever
        // runs next.
        c.suffix->clear();
    }
}

} // namespace
