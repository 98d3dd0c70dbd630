// The progress text: parsing, serialising, and merges that never lose or lower progress,
// over a small database built here.
#include "game/settings/PlayerDataSerializer.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"

#include <cmath>
#include <limits>

using Tumbel::PlayerDataSerializer;
using Vostrel::DatabaseIterator;
using Vostrel::DatabaseManager;
using Vostrel::SqlValues;
typedef PlayerDataSerializer PDS;

namespace {

// The rows cover the cases the tests need: level A has progress and B has none, one pack,
// collectible and challenge is further on than the other, and two achievements hold percentages
// outside 0..100. Many expected strings below spell out these values, so a change here has to be
// carried through to them.
char const* const kFixture = R"(
CREATE TABLE LevelInfo (
    ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Stars INTEGER NOT NULL DEFAULT 0,
    Unlocked INTEGER NOT NULL DEFAULT 0, TimesFinished INTEGER NOT NULL DEFAULT 0,
    BestScore INTEGER NOT NULL DEFAULT 0, CollectibleFound TEXT NOT NULL DEFAULT '0');
INSERT INTO LevelInfo (ID, Name, Stars, Unlocked, TimesFinished, BestScore) VALUES
    (1, 'A', 2, 1, 3, 1500), (2, 'B', 0, 0, 0, 0);
CREATE TABLE LevelPackInfo (ID INTEGER PRIMARY KEY, PackName TEXT NOT NULL, Unlocked INTEGER NOT NULL DEFAULT 0);
INSERT INTO LevelPackInfo VALUES (1, 'LP_A', 1), (2, 'LP_B', 0);
CREATE TABLE Achievements (
    Rowid INTEGER PRIMARY KEY, HasViewed INTEGER NOT NULL DEFAULT 0, ID TEXT NOT NULL,
    Progress INTEGER NOT NULL DEFAULT 0, PercentComplete REAL NOT NULL DEFAULT 0,
    Hidden INTEGER NOT NULL DEFAULT 0, PreEarnedDescription TEXT NOT NULL DEFAULT '',
    EarnedDescription TEXT NOT NULL DEFAULT '', Image TEXT NOT NULL DEFAULT '',
    Points INTEGER NOT NULL DEFAULT 10, SortingGroup INTEGER NOT NULL DEFAULT 0,
    FacebookDescription TEXT NOT NULL DEFAULT '');
INSERT INTO Achievements (Rowid, ID, PercentComplete) VALUES
    (1, 'ACH_FULL', 100), (2, 'ACH_HALF', 50), (3, 'ACH_OVER', 250), (4, 'ACH_BELOW', -10);
CREATE TABLE CollectibleInfo (
    ID INTEGER PRIMARY KEY, Unlocked INTEGER NOT NULL DEFAULT 0, HasViewed INTEGER NOT NULL DEFAULT 0,
    BaseName TEXT NOT NULL);
INSERT INTO CollectibleInfo VALUES (1, 0, 0, 'GEM'), (2, 1, 0, 'SHELL');
CREATE TABLE ZelkChallengeInfo (ID INTEGER PRIMARY KEY, Completed INTEGER NOT NULL DEFAULT 0);
INSERT INTO ZelkChallengeInfo VALUES (7, 1), (8, 0);
)";

// Gives each test a fresh database file and empty progress maps. The maps start empty, not filled
// from the rows, so a test that needs both to agree must run a local merge first.
class PlayerDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbTest::makeDatabase(mFolder.path() + "/progress.db", kFixture);
        ASSERT_TRUE(DatabaseManager::openDatabase(mFolder.path() + "/progress.db"));
        // The maps and the achievement manager are shared by the whole program, so they are
        // cleared before and after each test.
        PDS::_clearForTests();
        Vostrel::AchievementManager::getInstancePtr()->_clear();
    }
    void TearDown() override {
        // Closed here because mFolder, which holds the file, is destroyed only after TearDown has
        // run.
        DatabaseManager::closeDatabase();
        PDS::_clearForTests();
        Vostrel::AchievementManager::getInstancePtr()->_clear();
    }

    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // runs on.
    static void exec(std::string const& sql) { ASSERT_TRUE(DatabaseManager::queryDatabase(sql)); }
    // Rows changed on the connection so far: a merge that "writes nothing" leaves it alone.
    static int writes() { return sqlite3_total_changes(DatabaseManager::Database); }
    // Joins the five columns in the order of the progress text, with the unlocked flag as 0 or 1,
    // so a whole row is compared in one step. The name is bound as a value, which lets names with
    // a quote such as O'HARA work.
    static std::string levelRow(std::string const& name) {
        DatabaseIterator it(
            "SELECT Stars, Unlocked, TimesFinished, BestScore, CollectibleFound FROM LevelInfo "
            "WHERE Name = ?",
            SqlValues{name});
        if (!it.next()) {
            return "<no row>";
        }
        return std::to_string(it.getIntAtIndex(0)) + "," + std::to_string(it.getIntAtIndex(1)) + "," +
               std::to_string(it.getIntAtIndex(2)) + "," + std::to_string(it.getIntAtIndex(3)) + "," +
               it.getStringAtIndex(4);
    }
    // Gives -1 when the query finds no row. The flags and counts read through it are 0 or more, so
    // a missing row cannot pass for a real value.
    static int readInt(std::string const& sql, SqlValues const& values = SqlValues()) {
        DatabaseIterator it(sql, values);
        return it.next() ? it.getIntAtIndex(0) : -1;
    }
    static float percentOf(std::string const& id) {
        DatabaseIterator it("SELECT PercentComplete FROM Achievements WHERE ID = ?", SqlValues{id});
        return it.next() ? it.getFloatAtIndex(0) : -1.0f;
    }

    DbTest::ScratchFolder mFolder;
};

// Writes the unlocked flag as U or u, so the parsed records can be compared with a table written
// almost like the progress text itself.
std::string levelText(PDS::LevelInfo const& l) {
    return std::to_string(unsigned(l.stars)) + (l.unlocked ? ",U," : ",u,") +
           std::to_string(l.timesFinished) + "," + std::to_string(l.bestScore) + "," + l.collectibleFound;
}

} // namespace

// ---- parse steps ----------------------------------------------------------------------

TEST(ProgressTextParse, LevelEntriesSplitAndLimitTheirFields) {
    struct Case {
        char const* text;
        char const* expected; // "key=stars,U|u,times,score,collectible;..."
        // Counts the entries dropped as malformed. The empty piece after a final semicolon is not
        // one of them, but an empty piece between two entries is.
        int skipped;
    };
    // Two parts are too few, so "A:3,U" loses even its three stars, while four are enough and
    // leave the collectible empty. In the sixth row "X" has no colon, "X:1:2" has two and the
    // piece between the semicolons is empty, which makes three skipped. An empty key, as in the
    // last row, is accepted.
    Case const cases[] = {
        {"A:2,U,3,1500,0;B:0,u,0,0,0;", "A=2,U,3,1500,0;B=0,u,0,0,0;", 0},
        {"A:3,U", "A=0,u,0,0,;", 0},                           // fewer than four parts: all zero
        {"A:9,U,1,1", "A=3,U,1,1,;", 0},                       // stars limited to 3, no collectible
        {"A:-2,Ux,-5,-7,GEM", "A=0,U,0,0,GEM;", 0},            // negative counts read 0
        {"A:1,u,99999999999,1,0", "A=1,u,2147483647,1,0;", 0}, // the integer conversion's limit
        {"X;X:1:2;;B:1,U,1,1,0", "B=1,U,1,1,0;", 3},
        {"", "", 0},
        {":1,U,1,1,0", "=1,U,1,1,0;", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        PDS::ParsedLevels parsed = PDS::parseLevelInfo(c.text);
        std::string got;
        for (auto const& e : parsed.entries) {
            got += e.first + "=" + levelText(e.second) + ";";
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(parsed.skipped, c.skipped);
        // Dropping single entries is not a refusal; that flag is kept for a text that is too long
        // as a whole.
        EXPECT_FALSE(parsed.refused);
    }
}

TEST(ProgressTextParse, PacksAchievementsCollectiblesAndChallenges) {
    // "Unlocked" counts just as "U" does, while "u" and an unknown letter both read as locked and
    // are still kept as entries.
    PDS::ParsedLevelPacks packs = PDS::parseLevelPackInfo("P:U;Q:u;R:Unlocked;S:x");
    // Asserted because the lines below index the entries directly.
    ASSERT_EQ(packs.entries.size(), 4u);
    EXPECT_TRUE(packs.entries[0].second.unlocked);
    EXPECT_FALSE(packs.entries[1].second.unlocked);
    EXPECT_TRUE(packs.entries[2].second.unlocked);
    EXPECT_FALSE(packs.entries[3].second.unlocked);

    // Kept in 0..255: 300 and 256 are full, not wrapped to 44 and 0.
    PDS::ParsedAchievements achievements = PDS::parseAchievementInfo("a:300;b:256;c:-4;d:17;e:x");
    std::vector<int> progress;
    for (auto const& e : achievements.entries) {
        progress.push_back(e.second.progress);
    }
    EXPECT_EQ(progress, (std::vector<int>{255, 255, 0, 17, 0}));

    // The two letters are read by position, the first for unlocked and the second for viewed. A
    // missing second letter means not viewed, and an unknown first one does not stop the V after
    // it from counting.
    PDS::ParsedCollectibles collectibles = PDS::parseCollectibleInfo("a:U;b:UV;c:uV;d:xv");
    std::string flags;
    for (auto const& e : collectibles.entries) {
        flags += std::string(e.second.unlocked ? "U" : "u") + (e.second.viewed ? "V" : "v") + " ";
    }
    EXPECT_EQ(flags, "Uv UV uV uv ");

    // "9" has no colon and is the one skipped entry; "x:C" is well formed and is kept under key 0.
    PDS::ParsedChallenges challenges = PDS::parseChallengeInfo("7:C;8:c;x:C;9");
    ASSERT_EQ(challenges.entries.size(), 3u);
    EXPECT_EQ(challenges.entries[0].first, 7u);
    EXPECT_TRUE(challenges.entries[0].second.completed);
    EXPECT_EQ(challenges.entries[1].first, 8u);
    EXPECT_FALSE(challenges.entries[1].second.completed);
    EXPECT_EQ(challenges.entries[2].first, 0u); // a key that is not a number reads 0
    EXPECT_EQ(challenges.skipped, 1);
}

TEST(ProgressTextParse, SizeLimitsOfTextAndKey) {
    // A key of exactly the limit is kept. The same key with one more byte drops only its own
    // entry, and the rest of the text still counts.
    std::string key256(PDS::kMaxKeyBytes, 'k');
    PDS::ParsedLevelPacks keys = PDS::parseLevelPackInfo(key256 + ":U;" + key256 + "k:U;");
    ASSERT_EQ(keys.entries.size(), 1u);
    EXPECT_EQ(keys.entries[0].first, key256);
    EXPECT_EQ(keys.skipped, 1);

    std::string atLimit(PDS::kMaxProgressTextBytes, ';');
    // Swaps four semicolons for four other characters, so the text keeps exactly the permitted
    // length and holds one real entry.
    atLimit.replace(0, 4, "P:U;");
    EXPECT_FALSE(PDS::parseLevelPackInfo(atLimit).refused);
    EXPECT_EQ(PDS::parseLevelPackInfo(atLimit).entries.size(), 1u);
    // Four bytes over the limit refuse the whole text: even the entry that was read a moment ago
    // is gone, instead of the text being cut at the limit.
    PDS::ParsedLevelPacks over = PDS::parseLevelPackInfo(atLimit + "Q:U;");
    EXPECT_TRUE(over.refused);
    EXPECT_TRUE(over.entries.empty());
}

TEST(ProgressTextParse, PercentScalingIsLimitedAndRoundTrips) {
    EXPECT_EQ(PDS::progressFromPercent(100.0), 255);
    // Half of 255 is 127.5 and the fraction is dropped, so 50 percent gives 127, not 128.
    EXPECT_EQ(PDS::progressFromPercent(50.0), 127);
    EXPECT_EQ(PDS::progressFromPercent(250.0), 255);
    EXPECT_EQ(PDS::progressFromPercent(-10.0), 0);
    // A value that is not a number passes no range comparison, and converting it or infinity to an
    // integer is undefined in C++, so both need a settled result before the conversion: none for
    // the first and full for the second.
    EXPECT_EQ(PDS::progressFromPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PDS::progressFromPercent(std::numeric_limits<double>::infinity()), 255);
    // What is written for a progress reads back as that progress, through a float column.
    for (int p = 0; p <= 255; ++p) {
        // All 256 values are tried because a float can land just below the exact percentage, and
        // dropping the fraction would then lose one step of progress at each save and load. The
        // counter is an int since a uint8_t would wrap from 255 to 0 and never end the loop.
        float stored = PDS::percentFromProgress(static_cast<uint8_t>(p));
        ASSERT_EQ(PDS::progressFromPercent(stored), p) << stored;
    }
}

// ---- serialising and local merges ------------------------------------------------------

TEST_F(PlayerDataTest, LocalMergeLoadsEveryTableAndSerialises) {
    // True because the maps were empty and every row is new to them.
    EXPECT_TRUE(PDS::initAndMergeLocalInfo());
    EXPECT_EQ(PDS::serializeLevelInfo(), "A:2,U,3,1500,0;B:0,u,0,0,0;");
    // Entries come out in key order, not row order, which is why ACH_BELOW, the last row inserted,
    // leads the achievements below.
    EXPECT_EQ(PDS::serializeLevelPackInfo(), "LP_A:U;LP_B:u;");
    // Percentages outside 0..100 are limited before scaling.
    EXPECT_EQ(PDS::serializeAchievementInfo(), "ACH_BELOW:0;ACH_FULL:255;ACH_HALF:127;ACH_OVER:255;");
    EXPECT_EQ(PDS::serializeCollectibleInfo(), "GEM:uv;SHELL:Uv;");
    EXPECT_EQ(PDS::serializeChallengeInfo(), "7:C;8:c;");
    EXPECT_FALSE(PDS::initAndMergeLocalInfo()); // nothing new the second time

    // One row moves ahead of the map and the other falls behind, so a single merge shows both
    // directions: B rises to 3 stars and A keeps its 2 and its U.
    exec("UPDATE LevelInfo SET Stars = 3 WHERE Name = 'B'");
    exec("UPDATE LevelInfo SET Stars = 0, Unlocked = 0 WHERE Name = 'A'");
    EXPECT_TRUE(PDS::initAndMergeLocalLevelInfo());
    EXPECT_EQ(PDS::serializeLevelInfo(), "A:2,U,3,1500,0;B:3,u,0,0,0;"); // never lowered
}

// ---- text merges ------------------------------------------------------------------------

TEST_F(PlayerDataTest, BehindOrEqualProgressChangesAndWritesNothing) {
    // Brings the maps level with the rows. Without it each key below would be new to its map and
    // the merges would report a change.
    ASSERT_TRUE(PDS::initAndMergeLocalInfo());
    // Taken after the local merge, so only writes made by the text merges count.
    int before = writes();
    EXPECT_FALSE(PDS::deserializeAndMergeLevelInfo("A:1,u,1,100,0;"));
    EXPECT_FALSE(PDS::deserializeAndMergeLevelInfo("A:3,U")); // reads as all zero
    EXPECT_FALSE(PDS::deserializeAndMergeLevelPackInfo("LP_A:u;LP_B:u;"));
    EXPECT_FALSE(PDS::deserializeAndMergeCollectibleInfo("SHELL:uv;"));
    // Equal counts as behind: 50 percent was loaded as 127, so 127 is no step forward. Writing it
    // anyway would turn the row's 50 into about 49.8.
    EXPECT_FALSE(PDS::deserializeAndMergeAchievementInfo("ACH_FULL:10;ACH_HALF:127;"));
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(PDS::serializeLevelInfo(), "A:2,U,3,1500,0;B:0,u,0,0,0;");
    EXPECT_EQ(PDS::mAchievementInfo["ACH_FULL"].progress, 255);
    EXPECT_FLOAT_EQ(percentOf("ACH_FULL"), 100.0f);
}

TEST_F(PlayerDataTest, ForwardProgressMovesMapAndRowButNeverLowersARow) {
    // The map knows less than the row (nothing merged locally): the row keeps its higher
    // values and takes only what is ahead of it.
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("A:1,u,1,1,0;"));
    // The merge reported a change because A was new to the map, yet each value in the text is at
    // or below the row's, so the row stays as it was.
    EXPECT_EQ(levelRow("A"), "2,1,3,1500,0");
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("A:3,U,2,1000,GEM;"));
    // Each column is decided by itself: the 3 stars and GEM are ahead and move in, while 2
    // finishes and a score of 1000 are behind the row's 3 and 1500.
    EXPECT_EQ(levelRow("A"), "3,1,3,1500,GEM");
    // The map holds what the texts brought, 2 finishes and 1000, and does not take over the row's
    // higher values; that would need a local merge.
    EXPECT_EQ(PDS::serializeLevelInfo(), "A:3,U,2,1000,GEM;");

    // Nine stars store three.
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("B:9,U,4,900,0;"));
    EXPECT_EQ(levelRow("B"), "3,1,4,900,0");

    // Writing the remembered record back moves nothing backwards either.
    exec("UPDATE LevelInfo SET TimesFinished = 50, BestScore = 5000 WHERE Name = 'B'");
    // The map still has 4 finishes and a score of 900 for B, so copying it straight over the row
    // would undo the 50 and 5000 set above.
    PDS::reUpdateLocalLevelInfo("B");
    EXPECT_EQ(levelRow("B"), "3,1,50,5000,0");
    // A name the map lacks must neither write nor leave an entry behind. Looking it up with
    // operator[] would create an all-zero one, which the count below would show.
    int before = writes();
    PDS::reUpdateLocalLevelInfo("NO_SUCH_LEVEL");
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(PDS::mLevelInfo.count("NO_SUCH_LEVEL"), 0u);
}

TEST_F(PlayerDataTest, EntriesTheMapLacksAreInsertedAndReachTheirRows) {
    // Nothing was merged locally, so these keys are new to the maps; the entries have to be added
    // there and also carried on to the existing rows.
    EXPECT_TRUE(PDS::deserializeAndMergeLevelPackInfo("LP_B:U;"));
    EXPECT_TRUE(PDS::deserializeAndMergeCollectibleInfo("GEM:U;"));
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'LP_B'"), 1);
    // "U" alone: unlocked, not viewed.
    EXPECT_EQ(readInt("SELECT Unlocked FROM CollectibleInfo WHERE BaseName = 'GEM'"), 1);
    EXPECT_EQ(readInt("SELECT HasViewed FROM CollectibleInfo WHERE BaseName = 'GEM'"), 0);
    // The stored entry is already unlocked, so the V alone is the step forward, and it must reach
    // the row without another change to unlock.
    EXPECT_TRUE(PDS::deserializeAndMergeCollectibleInfo("GEM:UV;"));
    EXPECT_EQ(readInt("SELECT HasViewed FROM CollectibleInfo WHERE BaseName = 'GEM'"), 1);

    // A key without a row is remembered; no row appears.
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("ELSEWHERE:1,U,1,1,0;"));
    EXPECT_EQ(PDS::mLevelInfo.count("ELSEWHERE"), 1u);
    // The merge only updates rows and never adds one, so the table still has the two levels of the
    // fixture.
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM LevelInfo"), 2);
}

TEST_F(PlayerDataTest, MalformedEntriesAreSkippedOnceLoggedAndTheRestMerges) {
    // Has to exist before the merge, as it can only hold what is logged during its lifetime.
    DbTest::LogCapture log;
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("X;X:1:2;B:1,U,1,10,0;"));
    EXPECT_EQ(PDS::serializeLevelInfo(), "B:1,U,1,10,0;");
    EXPECT_EQ(levelRow("B"), "1,1,1,10,0");
    // Counts the lines instead of only looking for one, because two entries are malformed and the
    // merge has to report them together in a single line.
    int complaints = 0;
    for (std::string const& line : log.lines()) {
        complaints += line.find("malformed") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(complaints, 1);
}

TEST_F(PlayerDataTest, ATextOverTheLimitChangesNothing) {
    ASSERT_TRUE(PDS::initAndMergeLocalInfo());
    std::string big;
    // Each entry is well formed and ahead of B's stored progress, so the size alone can be the
    // reason that nothing changes. If even the first part of the text were merged, B would show 3
    // stars.
    while (big.size() < 2 * 1024 * 1024) {
        big += "B:3,U,9,9999,GEM;";
    }
    DbTest::LogCapture log;
    int before = writes();
    EXPECT_FALSE(PDS::deserializeAndMergeLevelInfo(big));
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(PDS::serializeLevelInfo(), "A:2,U,3,1500,0;B:0,u,0,0,0;");
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(PlayerDataTest, ChallengesAlwaysWriteTheStoredFlag) {
    // Only the challenges are loaded; the map now knows 7 as completed, which is the state the row
    // is meant to return to.
    ASSERT_TRUE(PDS::initAndMergeLocalChallengeInfo());
    // The row fell behind the map: "7:c" changes nothing in the map yet puts the stored
    // completion back into the row.
    exec("UPDATE ZelkChallengeInfo SET Completed = 0 WHERE ID = 7");
    // False tells only that the map did not change; the row is written all the same, with the
    // map's flag and not the text's "c".
    EXPECT_FALSE(PDS::deserializeAndMergeChallengeInfo("7:c;"));
    EXPECT_TRUE(PDS::mChallengeInfo[7].completed);
    EXPECT_EQ(readInt("SELECT Completed FROM ZelkChallengeInfo WHERE ID = 7"), 1);

    EXPECT_TRUE(PDS::deserializeAndMergeChallengeInfo("8:C;99:C;"));
    // Challenge 99 has no row, so it is remembered in the map alone and shows up only in the text
    // below.
    EXPECT_EQ(readInt("SELECT Completed FROM ZelkChallengeInfo WHERE ID = 8"), 1);
    // The keys are numbers and sort as such, so 99 comes last; sorted as text, 10 would come
    // before 7.
    EXPECT_EQ(PDS::serializeChallengeInfo(), "7:C;8:C;99:C;");
}

TEST_F(PlayerDataTest, AchievementProgressIsLimitedWrittenAndReportedOnce) {
    auto* achievements = Vostrel::AchievementManager::getInstancePtr();
    // The manager was cleared in SetUp and has to know the achievements before one of them can be
    // reported through it.
    achievements->loadAchievements("Achievements");
    ASSERT_TRUE(PDS::initAndMergeLocalAchievementInfo());

    // 300 is limited to 255, which is written to the row as 100 percent and so completes the
    // achievement.
    EXPECT_TRUE(PDS::deserializeAndMergeAchievementInfo("ACH_HALF:300;"));
    EXPECT_EQ(PDS::mAchievementInfo["ACH_HALF"].progress, 255);
    EXPECT_FLOAT_EQ(percentOf("ACH_HALF"), 100.0f);
    // Asserted because the next line reads the first element.
    ASSERT_EQ(achievements->getReportedAchievements().size(), 1u);
    EXPECT_EQ(achievements->getReportedAchievements()[0]->mID, "ACH_HALF");

    // The limited value equals the stored 255, so the second merge is no step forward and must not
    // report the achievement again.
    EXPECT_FALSE(PDS::deserializeAndMergeAchievementInfo("ACH_HALF:300;"));
    EXPECT_EQ(achievements->getReportedAchievements().size(), 1u);

    // Progress written as a percentage and read back by a local merge stays where it was.
    EXPECT_TRUE(PDS::deserializeAndMergeAchievementInfo("ACH_BELOW:221;"));
    // Without this the map would still hold 221 and the local merge could hide a loss. Now the
    // value has to come back from the row, where 221 of 255 is stored as about 86.67 percent.
    PDS::_clearForTests();
    PDS::initAndMergeLocalAchievementInfo();
    EXPECT_EQ(PDS::mAchievementInfo["ACH_BELOW"].progress, 221);
    int before = writes();
    // Had the percentage read back as 220, the same text would be a step forward again and would
    // write at every merge.
    EXPECT_FALSE(PDS::deserializeAndMergeAchievementInfo("ACH_BELOW:221;"));
    EXPECT_EQ(writes(), before);
}

TEST_F(PlayerDataTest, KeysReachTheDatabaseOnlyAsValues) {
    // The doubled quote is how SQL writes one quote inside a literal, so the stored name is
    // O'HARA, the same as the key in the text below.
    exec("INSERT INTO LevelInfo (ID, Name) VALUES (3, 'O''HARA')");
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("O'HARA:1,U,1,10,0;"));
    EXPECT_EQ(levelRow("O'HARA"), "1,1,1,10,0");
    EXPECT_EQ(PDS::serializeLevelInfo(), "O'HARA:1,U,1,10,0;");

    // A key written as SQL matches no row and changes none.
    int before = writes();
    // True because the key, the whole text before the colon, is new to the map. Pasted into a
    // statement it would make the condition hold for every row and give A 3 stars and 9 finishes;
    // bound as a value it is just a name no level has.
    EXPECT_TRUE(PDS::deserializeAndMergeLevelInfo("A' OR '1'='1:3,U,9,9,0;"));
    EXPECT_TRUE(PDS::deserializeAndMergeLevelPackInfo("x' OR 1=1 --:U;"));
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(levelRow("A"), "2,1,3,1500,0");
    // The pack key would have unlocked every pack in the same way, so LP_B staying locked shows
    // that it matched nothing.
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'LP_B'"), 0);
}

TEST_F(PlayerDataTest, RemoteMergeRunsAllFiveEvenPastAMalformedText) {
    ASSERT_TRUE(PDS::initAndMergeLocalInfo());
    // One byte over the limit, so the first of the five merges is refused while the other four
    // texts are well formed.
    std::string refused(PDS::kMaxProgressTextBytes + 1, ';');
    // The result is true as soon as one merge changed something, but the five may not be joined by
    // a short-circuiting "or": the level text already gives true, and the three after it would
    // then never run. The checks below look at each of them.
    EXPECT_TRUE(PDS::mergeRemoteInfo(refused, "B:1,U,1,1,0;", "ACH_HALF:200;", "GEM:UV;", "8:C;"));
    EXPECT_EQ(levelRow("B"), "1,1,1,1,0");
    EXPECT_EQ(PDS::mAchievementInfo["ACH_HALF"].progress, 200);
    EXPECT_EQ(readInt("SELECT HasViewed FROM CollectibleInfo WHERE BaseName = 'GEM'"), 1);
    EXPECT_EQ(readInt("SELECT Completed FROM ZelkChallengeInfo WHERE ID = 8"), 1);
    // An empty text has no entries, so five of them change nothing and the result is false.
    EXPECT_FALSE(PDS::mergeRemoteInfo("", "", "", "", ""));
}
