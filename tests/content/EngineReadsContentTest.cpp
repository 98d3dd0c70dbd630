// The text tables and the tweakables read by the engine's own loaders, as at start-up.
#include "ContentTestHelpers.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/ValueTweaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vostrel;

// TextManager holds its tables and current language in static state, so what one test loads would
// still be there for the next. The fixture mounts the content folder before each test and empties
// that state after it.
class EngineReadsContent : public ::testing::Test {
protected:
    void SetUp() override { ContentTest::mountContentFolder(); }
    void TearDown() override {
        TextManager::clearAll();
        TextManager::clearAllSubtitleStrings();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
    }
};

TEST_F(EngineReadsContent, StringTableLoadsEveryLanguageWithTheSameKeys) {
    TextManager::clearAll();
    // An empty language list loads every column; a filled one, as further down, loads just the
    // columns it names.
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
    std::vector<Language> languages;
    TextManager::getAvailableLanguages(languages);
    // The vectors compare element by element, so the order counts too. A mismatch ends the test
    // because getLanguageMap gives null for a language that is not loaded, and the size checks
    // below dereference it.
    ASSERT_EQ((std::vector<Language>{ENGLISH_NTSC, FRENCH_NTSC, ITALIAN, GERMAN, SPANISH_NTSC, JAPANESE, KOREAN,
                                     CHINESE_SIMPLIFIED, CHINESE_TRADITIONAL, RUSSIAN, PORTUGUESE_BRAZILIAN}),
              languages);

    // The helper parses the same file separately, so the expected row count does not come from the
    // loader under test.
    std::string bytes;
    ASSERT_TRUE(ContentTest::readFile(ContentTest::contentPath("/Tumbel/Script/TQ.txt"), bytes));
    const size_t rows = ContentTest::parseTextTable(bytes).rows.size();
    EXPECT_EQ(rows, TextManager::getLanguageMap(ENGLISH_NTSC)->size());
    EXPECT_EQ(rows, TextManager::getLanguageMap(RUSSIAN)->size());
    EXPECT_EQ(rows, TextManager::getLanguageMap(PORTUGUESE_BRAZILIAN)->size());
    EXPECT_EQ("Loading...", TextManager::getString("LOADING", ENGLISH_NTSC));
    EXPECT_EQ("\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB0...",
              TextManager::getString("LOADING", RUSSIAN));
    EXPECT_EQ("%L: %N", TextManager::getString("CHALLENGE_TITLE", ENGLISH_NTSC));

    // Start-up loads the current language only; the Russian column on its own.
    TextManager::clearAll();
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {RUSSIAN});
    EXPECT_EQ(RUSSIAN, TextManager::mCurrentLanguage);
    EXPECT_EQ(nullptr, TextManager::getLanguageMap(ENGLISH_NTSC));
    EXPECT_EQ(rows, TextManager::getLanguageMap(RUSSIAN)->size());

    // The subtitle table reads without a complaint.
    TextManager::loadSubtitlesFromTSV("/Tumbel/Script/VO.txt", {ENGLISH_NTSC});
    // The load before this one left RUSSIAN here, so the check shows that loading subtitles
    // switches the language as well.
    EXPECT_EQ(ENGLISH_NTSC, TextManager::mCurrentLanguage);
}

TEST_F(EngineReadsContent, TweakablesBindWithTheirDefaults) {
    ValueTweaker::loadFromFile(ContentTest::contentPath("/Tumbel/Data/tweakables.csv"));
    EXPECT_EQ(Vector2(-10.0f, -10.0f), ValueTweaker::getTweakableValueVector2("GRAVITY"));
    EXPECT_FLOAT_EQ(2.25f, ValueTweaker::getTweakableValueFloat("COLLISION_DISTANCE"));
    EXPECT_FLOAT_EQ(0.0f, ValueTweaker::getTweakableValueFloat("PARTICLE_SIZE_DENSITY_MIN"));
    EXPECT_FLOAT_EQ(1.0f, ValueTweaker::getTweakableValueFloat("PARTICLE_SIZE_DENSITY_MAX"));
    EXPECT_FLOAT_EQ(1200.0f, ValueTweaker::getTweakableValueFloat("CURTAIN_GRAVITY"));
    EXPECT_FLOAT_EQ(0.9f, ValueTweaker::getTweakableValueFloat("CURTAIN_DAMPING"));
    EXPECT_EQ(3, ValueTweaker::getTweakableValueInt("CURTAIN_CONSTRAINT_ITERATIONS"));
    EXPECT_EQ(6, ValueTweaker::getTweakableValueInt("CURTAIN_ACCELERATIONS"));

    // A bound variable of the value's type takes the value at once.
    int owner = 0;
    // Starting at -1 shows that the 6 came from the table. The address of owner only marks the
    // mapping for its later removal.
    int passes = -1;
    ValueTweaker::mapTweakableValue("CURTAIN_ACCELERATIONS", &passes, &owner);
    EXPECT_EQ(6, passes);
    // Both variables live on the stack, so the mapping has to go before they do.
    ValueTweaker::removeMappingsForOwner(&owner);
}

} // namespace
