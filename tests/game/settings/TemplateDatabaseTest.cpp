// The rules against a copy of the template database the content build makes.
#include "SettingsTestSupport.h"

#include <filesystem>

using Tumbel::GameSettings;
using namespace SettingsTest;

namespace {

// Opens a scratch copy of the built database, so the unlocks and settings these tests write never
// reach the build's own file.
class TemplateDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        char const* binary = std::getenv("TUMBEL_BINARY_DIR");
        std::string source = std::string(binary ? binary : ".") + "/content/Tumbel/Data/tobbs.db";
        // A skip here returns from SetUp and keeps the test body from running, but GoogleTest
        // still calls TearDown, so closeDatabase also runs when nothing was opened.
        if (!std::filesystem::exists(source)) {
            GTEST_SKIP() << "the template database " << source << " is not built";
        }
        std::filesystem::copy_file(source, mFolder.path() + "/tobbs.db");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(mFolder.path() + "/tobbs.db"));
        resetCurrentLevel();
        useEnglishTexts();
    }
    void TearDown() override { Vostrel::DatabaseManager::closeDatabase(); }

    static int readInt(std::string const& sql) {
        Vostrel::DatabaseIterator it(sql);
        return it.next() ? it.getIntAtIndex(0) : -1;
    }

    DbTest::ScratchFolder mFolder;
};

TEST_F(TemplateDatabaseTest, ProgressFromAFreshStart) {
    // Every level of the first pack has three stars to earn, none earned yet.
    int lemons = GameSettings::getLevelCountForChapter("LP_LEMONS");
    // The steps below need a second level to unlock; the comparison also rules out a pack that is
    // missing or empty.
    EXPECT_GT(lemons, 1);
    EXPECT_EQ(GameSettings::getStarCountForChapter("LP_LEMONS"), 0);
    EXPECT_EQ(GameSettings::getTotalStarCountForChapter("LP_LEMONS"), 3 * lemons);
    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL), 0);
    // At least, not equal: the storyline total covers this pack together with any others that
    // count.
    EXPECT_GE(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_TUMBEL), 3 * lemons);

    // Finishing the first level unlocks the second.
    playing("LP_LEMONS", 0, 0);
    EXPECT_TRUE(GameSettings::nextLevelUnlockable());
    EXPECT_TRUE(GameSettings::unlockNextLevel());
    // OFFSET 1 in ID order picks the pack's second row, the one after index 0. Without such a row
    // readInt gives -1 and the check fails.
    EXPECT_EQ(
        readInt("SELECT Unlocked FROM LevelInfo WHERE PackName = 'LP_LEMONS' ORDER BY ID LIMIT 1 OFFSET 1"),
        1);
    // Both positions are stored from zero and shown from one, so pack 0, level 0 reads 1-1.
    // Unlocking the next level has not moved the current one.
    EXPECT_EQ(GameSettings::levelShorthand(false), "Tumbel 1-1");

    // The last level of the pack.
    playing("LP_LEMONS", 0, lemons - 1);
    // Indexes start at zero, so the last level is the count less one. The path is then emptied,
    // not left as it was.
    EXPECT_TRUE(GameSettings::onLastLevelInPack());
    std::string next = "unchanged";
    GameSettings::getNextLevelPath(next);
    EXPECT_EQ(next, "");

    // Stars earned in the first pack open the packs that need no more.
    int needed =
        readInt("SELECT MIN(StarsRequired) FROM LevelPackInfo WHERE Unlocked = 0 AND Storyline = 1000");
    // If a locked pack needed no stars, the next call would open it with none earned and the
    // expected false would not hold.
    ASSERT_GT(needed, 0);
    int row = -1;
    EXPECT_FALSE(GameSettings::unlockNextLevelPack(row));
    Vostrel::DatabaseManager::queryDatabase("UPDATE LevelInfo SET Stars = 3 WHERE PackName = 'LP_LEMONS'");
    // The pack's size and the star limits come from the content, so the unlock is checked only if
    // this pack can pay for it: 10 levels give 30 stars, enough for a limit of 25 but not 40.
    if (3 * lemons >= needed) {
        EXPECT_TRUE(GameSettings::unlockNextLevelPack(row));
        EXPECT_GT(row, 0);
        // One call must open every pack within reach, not just the first, so no locked pack at or
        // below the earned stars may remain.
        EXPECT_EQ(readInt("SELECT COUNT(*) FROM LevelPackInfo WHERE Unlocked = 0 AND StarsRequired <= " +
                          std::to_string(3 * lemons) + " AND Storyline = 1000"),
                  0);
    }
}

TEST_F(TemplateDatabaseTest, SettingsRowsAndEmptyTables) {
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    EXPECT_TRUE(GameSettings::setCloudSyncSetting(true));
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 0);
    EXPECT_TRUE(GameSettings::setPromptedForCloudSync(true));
    EXPECT_TRUE(GameSettings::hasPromptedForCloudSync());
    EXPECT_TRUE(GameSettings::setLanguageInDB());

    int settings = readInt("SELECT COUNT(*) FROM Settings");
    bool available = false;
    bool shown = true;
    EXPECT_EQ(GameSettings::getChallengeForLevel("lemons_01", available, shown), -1);
    // The same count before and after shows that looking up a level without a challenge adds no
    // settings row.
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM Settings"), settings);

    bool unused = false;
    // The template's challenges stop at the second panel.
    EXPECT_EQ(GameSettings::getChallengeDescription(999, unused), "ERR");
    GameSettings::updateLOTWParameters(TumbelConstants::LOWSTORYLINE_0);
    // resetCurrentLevel had already cleared this name, so the update must have found nothing to
    // put there.
    EXPECT_EQ(GameSettings::mLOTWQuibLevelName, "");
}

} // namespace
