/*
 * Tests loading translated texts and subtitles from tab-separated tables and looking them up by
 * key and language. A test writes a table to disk or passes its bytes straight to the parser, then
 * reads the entries back; a failed lookup returns a marked text instead of an error. Tables,
 * pending language list and current language are static in the manager, so the fixture resets them
 * around each test. Captured log output shows whether a malformed table is reported with its file
 * and line.
 */
#include "DatabaseTestSupport.h"

#include "Vostrel/core/TextManager.h"

#include <gtest/gtest.h>

using namespace Vostrel;

namespace {

std::string const kBOM = "\xEF\xBB\xBF";
// Header: key, English, French; every cell followed by a TAB, rows separated by CR LF.
std::string const kTable = "TEXT_ID\tEnglish\tFrench\t\r\n"
                           "HELLO\tHello\tBonjour\t\r\n"
                           "BYE\tBye\tAu revoir\t\r\n"
                           "MULTI\t\"Line one\r\nline two\"\tDeux\t\r\n";

class TextManagerTest : public ::testing::Test {
protected:
    // All of this state outlives a test. The pending list needs clearing too, because a failed
    // load leaves it filled, and a load can switch the current language.
    void SetUp() override {
        TextManager::clearAllLanguageStrings();
        TextManager::clearAllSubtitleStrings();
        TextManager::mLanguagesToLoad.clear();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
    }
    // Resets again so that tests outside this fixture do not find leftover tables.
    void TearDown() override { SetUp(); }

    DbTest::ScratchFolder mFolder;
};

} // namespace

TEST_F(TextManagerTest, LoadsTheCurrentLanguageFromATableWithBOMAndCRLF) {
    DbTest::writeFile("Tumbel/Script/TQ.txt", kBOM + kTable);
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
    // The braces hold the languages to load. With French alone requested, the load also makes
    // French the current language and empties the pending list. The file is written without a
    // leading slash and loaded with one; both name the same file.
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {FRENCH_NTSC});
    EXPECT_EQ(TextManager::mCurrentLanguage, FRENCH_NTSC);
    EXPECT_TRUE(TextManager::mLanguagesToLoad.empty());
    EXPECT_EQ(TextManager::getString("BYE"), "Au revoir");
    EXPECT_EQ(TextManager::getString("HELLO", FRENCH_NTSC), "Bonjour");
    // Only the requested column was stored.
    EXPECT_EQ(TextManager::getString("HELLO", ENGLISH_NTSC), "HELLO*L*");
    EXPECT_EQ(TextManager::getString("NOPE"), "NOPE*S*");
    EXPECT_EQ(TextManager::getString(""), "");
    EXPECT_TRUE(TextManager::stringExists("BYE"));
    EXPECT_FALSE(TextManager::stringExists("NOPE"));

    // The same file without its mark and without a filter loads every column alike.
    TextManager::clearAllLanguageStrings();
    DbTest::writeFile("Tumbel/Script/TQ.txt", kTable);
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
    EXPECT_EQ(TextManager::getString("HELLO", ENGLISH_NTSC), "Hello");
    EXPECT_EQ(TextManager::getString("BYE", FRENCH_NTSC), "Au revoir");
    // A CR LF inside a cell is kept as one LF.
    EXPECT_EQ(TextManager::getString("MULTI", ENGLISH_NTSC), "\"Line one\nline two\"");
    std::vector<Language> languages;
    TextManager::getAvailableLanguages(languages);
    EXPECT_EQ(languages, (std::vector<Language>{ENGLISH_NTSC, FRENCH_NTSC}));
}

TEST_F(TextManagerTest, OnlyALeadingByteOrderMarkIsRemoved) {
    // A mark inside the header is part of a heading, which then names no language.
    std::string text = "TEXT_ID\tEnglish\t" + kBOM + "French\t\nHELLO\tHello\tBonjour\t\n";
    TextManager::_parseTable(text.data(), text.size(), false);
    EXPECT_EQ(TextManager::getString("HELLO", ENGLISH_NTSC), "Hello");
    // The column is not dropped: its texts are stored under UNKNOWN_LANGUAGE, which then counts as
    // an available language.
    EXPECT_EQ(TextManager::getString("HELLO", UNKNOWN_LANGUAGE), "Bonjour");
    std::vector<std::string> names;
    TextManager::getAvailableLanguagesAsStrings(names);
    EXPECT_EQ(names, (std::vector<std::string>{"ENGLISH_NTSC", "UNKNOWN LANGUAGE"}));
}

TEST_F(TextManagerTest, RowShapesAndBrokenFiles) {
    // A row without its final TAB runs into the next row's key.
    std::string text = "TEXT_ID\tEnglish\t\nA\tAlpha\nB\tBeta\t\n";
    TextManager::_parseTable(text.data(), text.size(), false);
    // A cell ends only at a TAB, so the line break and the next key "B" become part of A's text,
    // and "B" never becomes a key.
    EXPECT_EQ(TextManager::getString("A", ENGLISH_NTSC), "Alpha\nB");
    EXPECT_FALSE(TextManager::stringExists("B", ENGLISH_NTSC));

    // Files without a data line, without language columns, or empty load nothing.
    TextManager::clearAllLanguageStrings();
    for (std::string broken : {std::string("TEXT_ID\tEnglish\tHello\t"), std::string("TEXT_ID\t\nA\tB\t\n"),
                               std::string(""), std::string("\n\t\t\t")}) {
        TextManager::_parseTable(broken.data(), broken.size(), false);
    }
    // A language without any loaded text has no map at all, rather than an empty one.
    EXPECT_EQ(TextManager::getLanguageMap(ENGLISH_NTSC), nullptr);

    // A missing file keeps the tables and the pending language list.
    TextManager::loadScriptFromTSV("/Tumbel/Script/none.txt", {GERMAN});
    EXPECT_EQ(TextManager::mLanguagesToLoad, (std::vector<Language>{GERMAN}));
    EXPECT_EQ(TextManager::getString("A", GERMAN), "A*L*");
}

TEST_F(TextManagerTest, ATableThatDoesNotParseIsReportedWithItsFileAndLine) {
    struct Case {
        char const* name;
        std::string text;
        char const* logged; // "" for a sound table
    } const cases[] = {
        {"sound", "TEXT_ID\tEnglish\t\nA\tAlpha\t\nB\tBeta\t\n", ""},
        {"a line without its last TAB", "TEXT_ID\tEnglish\t\nA\tAlpha\nB\tBeta\t\nC\tGamma\t\n",
         "text table Tumbel/Script/TQ.txt: line 3: a row starts in the middle of a line"},
        {"a line with a TAB too many", "TEXT_ID\tEnglish\t\r\nA\tAlpha\t\tB\tBeta\t\r\n",
         "text table Tumbel/Script/TQ.txt: line 2: a row starts in the middle of a line"},
        {"a last line without its TAB", "TEXT_ID\tEnglish\t\nA\tAlpha\t\nB\tBeta\n",
         "text table Tumbel/Script/TQ.txt: line 4: text after the last TAB is not read"},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "text table Tumbel/Script/TQ.txt: line 1: the header names no language column"},
        {"no column of the language", "TEXT_ID\tGerman\t\nA\tAlpha\t\n",
         "text table Tumbel/Script/TQ.txt: line 1: the header has no column for ENGLISH_NTSC"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DbTest::writeFile("Tumbel/Script/TQ.txt", c.text);
        // Created anew in each round and before the load, so a line from an earlier case cannot
        // satisfy this one.
        DbTest::LogCapture log;
        TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {ENGLISH_NTSC});
        // An empty expectation means the opposite check: no report about a text table, and the
        // last row has to be readable.
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines().back());
        } else {
            EXPECT_FALSE(log.contains("text table"));
            EXPECT_EQ(TextManager::getString("B"), "Beta");
        }
        // Without this, "Beta" from one case could still be found in the next.
        TextManager::clearAllLanguageStrings();
    }
}

TEST_F(TextManagerTest, SubtitlesCarryTheirSpeaker) {
    // The speaker has a column of its own between the key and the languages, so there is one
    // speaker per row, whatever the language.
    DbTest::writeFile("Tumbel/Script/VO.txt", "SOUND_FILE_REFERENCE\tCharacter_Name\tEnglish\tGerman\t\r\n"
                                              "vo_01\tPip\tHi there\tHallo\t\r\n"
                                              "vo_02\tMoss\tBye now\tTschuess\t\r\n");
    TextManager::loadSubtitlesFromTSV("/Tumbel/Script/VO.txt", {});
    TextManager::SubtitleInfo info = TextManager::getSubtitle("vo_02", GERMAN);
    EXPECT_EQ(info.mText, "Tschuess");
    EXPECT_EQ(info.mSpeaker, "Moss");
    // No language is given, so the current one applies, which SetUp made ENGLISH_NTSC.
    EXPECT_EQ(TextManager::getSubtitle("vo_01").mSpeaker, "Pip");
    EXPECT_TRUE(TextManager::subtitleExists("vo_01"));
    // A miss marks both text and speaker, again with "*S*" for an unknown key and "*L*" for a
    // language without a table. An empty key gives empty text.
    EXPECT_EQ(TextManager::getSubtitle("vo_09").mText, "vo_09*S*");
    EXPECT_EQ(TextManager::getSubtitle("vo_09").mSpeaker, "ERR *S*");
    EXPECT_EQ(TextManager::getSubtitle("vo_01", JAPANESE).mSpeaker, "ERR *L*");
    EXPECT_EQ(TextManager::getSubtitle("").mText, "");
}

TEST(LanguageConversions, NamesCodesAndHeadings) {
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForLanguage(UNKNOWN_LANGUAGE), "en-US");
    // A number forced into the enum falls back to the same code as UNKNOWN_LANGUAGE.
    EXPECT_EQ(TextManager::getISOLanguageCountryCodeForLanguage(static_cast<Language>(40)), "en-US");
    EXPECT_EQ(TextManager::getISOCodeForLanguage(AMERICAN), "en");
    EXPECT_EQ(TextManager::getISOCodeForLanguage(CHINESE_TRADITIONAL), "zh-Hant");
    EXPECT_EQ(TextManager::languageToString(CHINESE_SIMPLIFIED), "CHINESE - SIMPLIFIED");
    // Codes match regardless of case, and an unknown code falls back to ENGLISH_NTSC.
    EXPECT_EQ(TextManager::CountryInfoToLanguage("ZH-HANS"), CHINESE_SIMPLIFIED);
    EXPECT_EQ(TextManager::CountryInfoToLanguage("xx"), ENGLISH_NTSC);

    Language out = GERMAN;
    EXPECT_TRUE(TextManager::stringToLanguage("PORTUGUESE_BRAZILIAN", out));
    EXPECT_EQ(out, PORTUGUESE_BRAZILIAN);
    // This column heading also counts as a name for English.
    EXPECT_TRUE(TextManager::stringToLanguage("Text_String", out));
    EXPECT_EQ(out, ENGLISH_NTSC);
    EXPECT_FALSE(TextManager::stringToLanguage("klingon", out));
    // A failed conversion overwrites the output too; it does not keep the English from the call
    // before.
    EXPECT_EQ(out, UNKNOWN_LANGUAGE);
    // Every name reads back as its own language.
    for (int i = 0; i < UNKNOWN_LANGUAGE; ++i) {
        // Starts as UNKNOWN_LANGUAGE so that a call which leaves it untouched fails. The loop
        // relies on the real languages being numbered from 0 without gaps up to UNKNOWN_LANGUAGE.
        Language back = UNKNOWN_LANGUAGE;
        EXPECT_TRUE(
            TextManager::stringToLanguage(TextManager::languageToString(static_cast<Language>(i)), back));
        EXPECT_EQ(back, i);
    }
}
