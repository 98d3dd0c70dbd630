// The text tables, the version text and the pointer as built.
#include "ContentTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using ContentTest::contentPath;
using ContentTest::readFile;

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function. A failed read is
// recorded against the test, which then goes on with whatever bytes there are.
std::string read(const std::string& logicalName) {
    std::string bytes;
    EXPECT_TRUE(readFile(contentPath(logicalName), bytes)) << logicalName;
    return bytes;
}

// Every line of a table (after the header) must hold exactly one TAB per column and end
// with one: a missing TAB would shift every later cell of the file by one column.
void expectWellFormedLines(const std::string& bytes, size_t columns, const std::string& name) {
    std::istringstream lines(bytes);
    std::string line;
    std::getline(lines, line);
    int number = 1;
    while (std::getline(lines, line)) {
        ++number;
        // getline splits at the line feed only, so a CRLF file leaves a carriage return that would
        // hide the closing TAB from the check on the last character.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines still count in the numbering, and skipping them keeps back() off an empty
        // string.
        if (line.empty()) {
            continue;
        }
        // With four headings a good row is "key TAB name TAB text TAB text TAB", four in all. The
        // count alone would accept text after the last TAB, hence the second check.
        EXPECT_EQ(columns, size_t(std::count(line.begin(), line.end(), '\t'))) << name << ":" << number;
        EXPECT_EQ('\t', line.back()) << name << ":" << number;
    }
}

// The eleven languages the language switch cycles through, in the table's column order.
const std::vector<std::string> kLanguageColumns = {
    "english", "russian", "french",        "italian",           "german",             "spanish",
    "japanese", "korean", "chinesesimple", "chinesetraditional", "brazilianportuguese"};

TEST(TextTables, StringTableHasATextInEveryLanguageForEveryKey) {
    const std::string bytes = read("/Tumbel/Script/TQ.txt");
    const ContentTest::TextTable table = ContentTest::parseTextTable(bytes);
    std::vector<std::string> headings{"TEXT_ID"};
    headings.insert(headings.end(), kLanguageColumns.begin(), kLanguageColumns.end());
    // Stops the test on a mismatch, since the messages below name a cell's language by its column
    // index in this list.
    ASSERT_EQ(headings, table.headings);
    expectWellFormedLines(bytes, table.headings.size(), "TQ.txt");
    EXPECT_EQ("\n", table.trailing);
    std::set<std::string> keys;
    for (const auto& row : table.rows) {
        ASSERT_EQ(headings.size(), row.size()) << row[0];
        EXPECT_TRUE(keys.insert(row[0]).second) << "key twice: " << row[0];
        // Column 0 is the key, already checked for duplicates by the set insert above.
        for (size_t column = 1; column < row.size(); ++column) {
            // tools/textcolumns/tqcolumns.py --check lists them all; --add fills them.
            EXPECT_FALSE(row[column].empty()) << row[0] << " has no " << headings[column] << " text";
            std::vector<uint32_t> codes;
            EXPECT_TRUE(ContentTest::decodeUTF8(row[column], codes)) << row[0] << " " << headings[column];
        }
    }
    // The loop passes on a table without rows, so this floor makes a nearly empty one fail.
    EXPECT_GT(keys.size(), 100u);
}

TEST(TextTables, EveryTextKeyALayoutNamesHasItsText) {
    const ContentTest::TextTable table = ContentTest::parseTextTable(read("/Tumbel/Script/TQ.txt"));
    std::set<std::string> keys;
    for (const auto& row : table.rows) {
        keys.insert(row[0]);
    }
    // Labels and buttons look their "text" up in the table ("textNT" is shown as it stands).
    const std::regex textAttribute("\\stext=\"([^\"]*)\"");
    int layouts = 0, named = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ContentTest::contentPath("/Tumbel/Data"))) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        std::string xml;
        ASSERT_TRUE(readFile(entry.path().string(), xml));
        if (xml.find("<Widgets") == std::string::npos) {
            continue;
        }
        ++layouts;
        // Group 1 is the key between the quotes. An empty text attribute matches too and is looked
        // up as an empty key.
        for (std::sregex_iterator it(xml.begin(), xml.end(), textAttribute), end; it != end; ++it) {
            ++named;
            EXPECT_TRUE(keys.count((*it)[1].str())) << entry.path().filename().string() << " names "
                                                    << (*it)[1].str();
        }
    }
    // Without these floors the test would pass when no layout is found or the pattern matches
    // nothing.
    EXPECT_GE(layouts, 5);
    EXPECT_GE(named, 5);
}

TEST(TextTables, SubtitleTableHasASpeakerColumnBeforeTheLanguages) {
    const std::string bytes = read("/Tumbel/Script/VO.txt");
    const ContentTest::TextTable table = ContentTest::parseTextTable(bytes);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    ASSERT_EQ((std::vector<std::string>{"SOUND_FILE_REFERENCE", "character_name", "english", "russian"}),
              table.headings);
    expectWellFormedLines(bytes, table.headings.size(), "VO.txt");
}

TEST(ContentFiles, VersionTextIsAShortDottedVersion) {
    const std::string version = read("/Tumbel/Script/version.txt");
    EXPECT_GE(version.size(), 1u);
    // "1.2.34" just fits with six characters, while "1.2.345" is too long.
    EXPECT_LE(version.size(), 6u);
    EXPECT_NE(std::string::npos, version.find('.'));
}

TEST(ContentFiles, CursorIsA36PixelSquarePNG) {
    int width = 0, height = 0;
    ASSERT_TRUE(ContentTest::pngSize(read("/Tumbel/Cursors/oskatvpg4blankcursor.png"), width, height));
    EXPECT_EQ(36, width);
    EXPECT_EQ(36, height);
}

} // namespace
