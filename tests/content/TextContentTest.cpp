// The text tables, the version text and the pointer as built.
#include "ContentTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using ContentTest::contentPath;
using ContentTest::readFile;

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
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        EXPECT_EQ(columns, size_t(std::count(line.begin(), line.end(), '\t'))) << name << ":" << number;
        EXPECT_EQ('\t', line.back()) << name << ":" << number;
    }
}

TEST(TextTables, StringTableHasEnglishAndRussianForEveryKey) {
    const std::string bytes = read("/Tumbel/Script/TQ.txt");
    const ContentTest::TextTable table = ContentTest::parseTextTable(bytes);
    ASSERT_EQ((std::vector<std::string>{"TEXT_ID", "english", "russian"}), table.headings);
    expectWellFormedLines(bytes, table.headings.size(), "TQ.txt");
    EXPECT_EQ("\n", table.trailing);
    std::set<std::string> keys;
    for (const auto& row : table.rows) {
        ASSERT_EQ(3u, row.size());
        EXPECT_TRUE(keys.insert(row[0]).second) << "key twice: " << row[0];
        EXPECT_FALSE(row[1].empty()) << row[0];
        EXPECT_FALSE(row[2].empty()) << row[0];
        std::vector<uint32_t> codes;
        EXPECT_TRUE(ContentTest::decodeUTF8(row[1] + row[2], codes)) << row[0];
    }
    EXPECT_GT(keys.size(), 100u);
}

TEST(TextTables, SubtitleTableHasASpeakerColumnBeforeTheLanguages) {
    const std::string bytes = read("/Tumbel/Script/VO.txt");
    const ContentTest::TextTable table = ContentTest::parseTextTable(bytes);
    ASSERT_EQ((std::vector<std::string>{"SOUND_FILE_REFERENCE", "character_name", "english", "russian"}),
              table.headings);
    expectWellFormedLines(bytes, table.headings.size(), "VO.txt");
}

TEST(ContentFiles, VersionTextIsAShortDottedVersion) {
    const std::string version = read("/Tumbel/Script/version.txt");
    EXPECT_GE(version.size(), 1u);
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
