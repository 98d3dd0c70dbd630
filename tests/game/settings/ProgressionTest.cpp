// Stars, unlocking the next level and level packs, the last level of a pack and the
// score of a finished level, against the fixture database (rows stored out of ID
// order, a pack and a level with quotes in their names).
#include "SettingsTestSupport.h"

#include "Vostrel/core/PlatformManager.h"

#include <sqlite3.h>

using Tumbel::GameSettings;
using namespace SettingsTest;

namespace {

class ProgressionTest : public GameDatabaseTest {};

TEST_F(ProgressionTest, StarsPerPackCountOnlyCountedLevels) {
    struct Case {
        char const* pack;
        int stars;
        int levels;
    };
    for (Case const& c :
         {Case{"LP_LEMONS", 6, 5}, Case{"LP_O'HARA", 5, 3}, Case{"LP_GARDEN", 0, 2}, Case{"LP_NONE", 0, 0}}) {
        SCOPED_TRACE(c.pack);
        EXPECT_EQ(GameSettings::getStarCountForChapter(c.pack), c.stars);
        EXPECT_EQ(GameSettings::getLevelCountForChapter(c.pack), c.levels);
        EXPECT_EQ(GameSettings::getTotalStarCountForChapter(c.pack), 3 * c.levels);
    }
    EXPECT_EQ(GameSettings::getBonusLevelStarCount(), 2);
    EXPECT_EQ(GameSettings::getTotalBonusLevelCount(), 1);
}

TEST_F(ProgressionTest, StoryStarsEarnedAndObtainableRunOverTheSamePacks) {
    // Storyline 1000 counts LP_LEMONS, LP_O'HARA and LP_GARDEN: not the pack with ID
    // 9999, not 13 on this device class, not the bonus pack, not the secret pack.
    ASSERT_EQ(Vostrel::PlatformManager::getInstancePtr()->mDeviceType, 8192);
    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL), 11);
    EXPECT_EQ(GameSettings::getTotalLevelCount(TumbelConstants::STORYLINE_TUMBEL, false), 10);
    EXPECT_EQ(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_TUMBEL), 30);
    EXPECT_EQ(GameSettings::getTotalLevelCount(TumbelConstants::STORYLINE_TUMBEL, true), 11);

    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_BRAMP), 1);
    EXPECT_EQ(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_BRAMP), 3);

    // A storyline without packs has nothing to earn, not every level of the database.
    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_ZELK), 0);
    EXPECT_EQ(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_ZELK), 0);

    // Earned never exceeds obtainable, whatever the excluded packs hold.
    exec("UPDATE LevelInfo SET Stars = 3");
    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL),
              GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_TUMBEL));

    // On another device class the pack with ID 13 counts.
    int& device = Vostrel::PlatformManager::getInstancePtr()->mDeviceType;
    device = 16384;
    EXPECT_EQ(GameSettings::getTotalLevelCount(TumbelConstants::STORYLINE_TUMBEL, false), 11);
    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL), 33);
    device = 8192;
}

TEST_F(ProgressionTest, UnlockingTheNextLevelFollowsIdOrder) {
    playing("LP_LEMONS", 0, 2); // LEMONS_3
    std::string path = "unchanged";
    EXPECT_TRUE(GameSettings::nextLevelUnlockable());
    GameSettings::getNextLevelPath(path);
    EXPECT_EQ(path, "lemons_4");
    int before = unlockedLevels();
    EXPECT_TRUE(GameSettings::unlockNextLevel());
    EXPECT_TRUE(levelUnlocked("LEMONS_4"));
    EXPECT_EQ(unlockedLevels(), before + 1);
    EXPECT_FALSE(GameSettings::onLastLevelInPack());

    // A level-of-the-week level (index -1) goes on to the pack's first level.
    playing("LP_LEMONS", 0, -1);
    GameSettings::getNextLevelPath(path);
    EXPECT_EQ(path, "lemons_1");
}

TEST_F(ProgressionTest, NextLevelThatPlayMayNotUnlock) {
    struct Case {
        int type;
        int available;
        int alreadyUnlocked;
        bool unlockable;
        bool unlocks;
    };
    for (Case const& c :
         {Case{2, 1, 0, false, false}, Case{2, 1, 1, true, false}, Case{1, 0, 0, false, false},
          Case{1, 1, 0, true, true}, Case{0, 0, 0, true, true}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " available " << c.available << " unlocked "
                                        << c.alreadyUnlocked);
        exec("UPDATE LevelInfo SET Type = " + std::to_string(c.type) +
             ", Available = " + std::to_string(c.available) +
             ", Unlocked = " + std::to_string(c.alreadyUnlocked) + " WHERE Name = 'LEMONS_4'");
        playing("LP_LEMONS", 0, 2);
        EXPECT_EQ(GameSettings::nextLevelUnlockable(), c.unlockable);
        std::string path = "unchanged";
        GameSettings::getNextLevelPath(path);
        EXPECT_EQ(path, c.type == 2 || (c.type == 1 && !c.available) ? "unchanged" : "lemons_4");
        EXPECT_EQ(GameSettings::unlockNextLevel(), c.unlocks);
        EXPECT_EQ(levelUnlocked("LEMONS_4"), c.unlocks || c.alreadyUnlocked);
    }
}

// Another program holding the file when a level is won: the pack cannot be read, so the next
// level's unlock is written by its place in the pack and kept until the file is free; the
// rule of levels play never opens still holds.
TEST_F(ProgressionTest, TheNextLevelsUnlockLandsOnceAnotherProgramLetsGoOfTheFile) {
    struct Case {
        int type;
        int available;
        int index;
        char const* level;
        bool unlocks;
    };
    for (Case const& c : {Case{0, 1, 2, "LEMONS_4", true}, Case{2, 1, 2, "LEMONS_4", false},
                          Case{1, 0, 2, "LEMONS_4", false}, Case{0, 1, 4, "LEMONS_4", false}}) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " available " << c.available << " index " << c.index);
        exec("UPDATE LevelInfo SET Unlocked = 0, Type = " + std::to_string(c.type) +
             ", Available = " + std::to_string(c.available) + " WHERE Name = 'LEMONS_4'");
        int const before = unlockedLevels();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((mFolder.path() + "/game.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        playing("LP_LEMONS", 0, c.index);
        GameSettings::unlockNextLevel();
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(Vostrel::DatabaseManager::flushPendingWrites());
        EXPECT_EQ(levelUnlocked(c.level), c.unlocks);
        EXPECT_EQ(unlockedLevels(), before + (c.unlocks ? 1 : 0));
    }
}

TEST_F(ProgressionTest, LastLevelOfAPack) {
    playing("LP_LEMONS", 0, 4);
    int before = unlockedLevels();
    EXPECT_TRUE(GameSettings::nextLevelUnlockable());
    EXPECT_TRUE(GameSettings::unlockNextLevel());
    EXPECT_EQ(unlockedLevels(), before);
    std::string path = "unchanged";
    GameSettings::getNextLevelPath(path);
    EXPECT_EQ(path, "");
    EXPECT_TRUE(GameSettings::onLastLevelInPack());

    // Beyond the pack, or without a pack, there is no next level.
    playing("LP_LEMONS", 0, 5);
    EXPECT_FALSE(GameSettings::nextLevelUnlockable());
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    playing("", 0, 0);
    EXPECT_FALSE(GameSettings::onLastLevelInPack());
    EXPECT_FALSE(GameSettings::nextLevelUnlockable());
    // A level the table does not list (a hidden level) stands at index -1 of no pack.
    playing("", 0, -1);
    EXPECT_FALSE(GameSettings::nextLevelUnlockable());
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    path = "unchanged";
    GameSettings::getNextLevelPath(path);
    EXPECT_EQ(path, "unchanged");
}

TEST_F(ProgressionTest, BonusAndChallengeLevelsUnlockNothing) {
    playing("LP_LEMONS", 0, 2);
    GameSettings::currentLevelIsBonus = true;
    std::string path = "unchanged";
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    EXPECT_FALSE(GameSettings::nextLevelUnlockable());
    GameSettings::getNextLevelPath(path);
    EXPECT_EQ(path, "unchanged");

    playing("LP_LEMONS", 0, 2);
    GameSettings::currentLevelIsChallenge = true;
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    EXPECT_TRUE(GameSettings::nextLevelUnlockable());
    EXPECT_FALSE(levelUnlocked("LEMONS_4"));
}

TEST_F(ProgressionTest, LevelNamesWithQuotesKeepTheirProgress) {
    playing("LP_O'HARA", 1, 0); // OHARA_1; the next level is O'NEIL
    EXPECT_TRUE(GameSettings::nextLevelUnlockable());
    std::string path;
    GameSettings::getNextLevelPath(path);
    EXPECT_EQ(path, "o'neil");
    EXPECT_TRUE(GameSettings::unlockNextLevel());
    EXPECT_TRUE(levelUnlocked("O'NEIL"));

    playing("LP_O'HARA", 1, 3); // OHARA_EXTRA, the pack's last row
    EXPECT_TRUE(GameSettings::onLastLevelInPack());

    // The pack unlocks by stars like any other.
    int row = -1;
    playing("LP_LEMONS", 0, 0);
    EXPECT_TRUE(GameSettings::canUnlockNextLevelPack(row, 0));
    EXPECT_EQ(row, 1);
    EXPECT_TRUE(GameSettings::unlockNextLevelPack(row));
    EXPECT_TRUE(packUnlocked("LP_O'HARA"));
}

TEST_F(ProgressionTest, FailedUpdatesAreReportedAsFailures) {
    exec("CREATE TRIGGER refuse_level BEFORE UPDATE ON LevelInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
    exec("CREATE TRIGGER refuse_pack BEFORE UPDATE ON LevelPackInfo BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END");
    playing("LP_LEMONS", 0, 2);
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    EXPECT_FALSE(levelUnlocked("LEMONS_4"));
    int row = -1;
    EXPECT_FALSE(GameSettings::unlockNextLevelPack(row));
    EXPECT_EQ(row, -1);
}

TEST_F(ProgressionTest, ADatabaseThatCannotAnswerCountsNoStars) {
    exec("DROP TABLE LevelInfo");
    EXPECT_EQ(GameSettings::getStarCountForChapter("LP_LEMONS"), 0);
    EXPECT_EQ(GameSettings::getTotalStarCountForChapter("LP_LEMONS"), 0);
    EXPECT_EQ(GameSettings::getStarCount(TumbelConstants::STORYLINE_TUMBEL), 0);
    EXPECT_EQ(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_TUMBEL), 0);
    EXPECT_EQ(GameSettings::getBonusLevelStarCount(), 0);
    EXPECT_EQ(GameSettings::getTotalBonusLevelCount(), 0);
}

TEST_F(ProgressionTest, LevelPacksUnlockByStars) {
    // 11 stars: LP_O'HARA needs 4 and LP_GARDEN 11.
    playing("LP_LEMONS", 0, 0);
    int row = -1;
    EXPECT_TRUE(GameSettings::canUnlockNextLevelPack(row, 0));
    EXPECT_EQ(row, 1); // the first qualifying pack only
    EXPECT_FALSE(packUnlocked("LP_O'HARA"));

    row = -1;
    EXPECT_TRUE(GameSettings::unlockNextLevelPack(row));
    EXPECT_EQ(row, 2); // every qualifying pack; the index names the last
    EXPECT_TRUE(packUnlocked("LP_O'HARA"));
    EXPECT_TRUE(packUnlocked("LP_GARDEN"));

    // Nothing left to unlock: false, index unchanged.
    row = 7;
    EXPECT_FALSE(GameSettings::canUnlockNextLevelPack(row, 100));
    EXPECT_FALSE(GameSettings::unlockNextLevelPack(row));
    EXPECT_EQ(row, 7);

    // Extra stars make a pack reachable for the check only.
    playing("LP_BRAMP", 0, 0, 1001);
    exec("UPDATE LevelPackInfo SET StarsRequired = 3 WHERE PackName = 'LP_BRAMP_TWO'");
    EXPECT_FALSE(GameSettings::canUnlockNextLevelPack(row, 1));
    EXPECT_TRUE(GameSettings::canUnlockNextLevelPack(row, 2));
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(GameSettings::unlockNextLevelPack(row));
}

TEST(ScoreTest, CalculateScores) {
    struct Case {
        int play, par, stars, drops;
        std::vector<int> expected;
    };
    for (Case const& c :
         {Case{25, 30, 3, 4, {500, 3000, 400, 3900}}, Case{40, 30, 2, 15, {0, 2000, 1000, 3000}},
          Case{18, 30, 1, 0, {1000, 1000, 0, 2000}}, Case{30, 30, 0, -2, {0, 0, -200, -200}}}) {
        SCOPED_TRACE(testing::Message() << c.play << "/" << c.par << "/" << c.stars << "/" << c.drops);
        EXPECT_EQ(GameSettings::calculateScores(c.play, c.par, c.stars, c.drops), c.expected);
    }
}

} // namespace
