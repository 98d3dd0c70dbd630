/*
 * Follows achievements from their database table into the manager and back out as stored values,
 * broadcasts and on-screen notices. The fixture loads three rows into the AchievementManager
 * singleton and sets up the texts a notice needs. Recorder listens for the broadcasts and onNotice
 * collects the notices, so one report can be checked at each place it reaches. The singleton, the
 * texts and the connection outlive a test, so they are cleared around each one.
 */
#include "DatabaseTestSupport.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/Message_AchievementUnlocked.h"
#include "Vostrel/core/TextManager.h"

#include <gtest/gtest.h>

using namespace Vostrel;

namespace {

// The rows are inserted in the order 3, 1, 2 of SortingGroup, so sorted loading shows. One id
// contains a quote, doubled here as SQL requires, and the percentages 100, 0 and 25 cover
// complete, untouched and partial.
char const* const kAchievements = R"SQL(
CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT, EarnedDescription TEXT,
    Image TEXT, Points INTEGER, PercentComplete REAL, SortingGroup INTEGER, FacebookDescription TEXT,
    Progress INTEGER);
INSERT INTO Achievements VALUES ('ACH_C', 0, 'pre c', 'earned c', 'c.png', 30, 100, 3, 'share c', 0);
INSERT INTO Achievements VALUES ('ACH_A', 1, 'pre a', 'earned a', 'a.png', 10, 0, 1, 'share a', 0);
INSERT INTO Achievements VALUES ('ACH_O''NEIL', 0, 'pre b', 'earned b', 'b.png', 20, 25, 2, 'share b', 0);
)SQL";

// Creating a Recorder is enough for it to hear messages of the MC_Game category.
struct Recorder : public MessageReceiver {
    Recorder() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        if (message.mID == MID_AchievementUnlocked) {
            ids.push_back(
                message.mProperties[Message_AchievementUnlocked::kPropAchievementIdentifier].asString());
            percents.push_back(
                message.mProperties[Message_AchievementUnlocked::kPropAchievementPercent].asFloat());
        }
        // Returning false leaves the message unconsumed; recording must not change what the sender
        // sees.
        return false;
    }
    std::vector<std::string> ids;
    std::vector<float> percents;
};

// The callback is a plain function without an object, so its notices are kept in a global that
// SetUp empties.
std::vector<AchievementManager::AchievementNotice> gNotices;
void onNotice(void* data) {
    // Copies the notice, so the checks don't depend on how long the sender keeps its own.
    gNotices.push_back(*static_cast<AchievementManager::AchievementNotice*>(data));
}

class AchievementManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DbTest::makeDatabase("game.db", kAchievements);
        ASSERT_TRUE(DatabaseManager::openDatabase("game.db"));
        mManager = AchievementManager::getInstancePtr();
        // The manager may still hold the list of an earlier test, and loading on top of a filled
        // list is refused.
        mManager->_clear();
        // Set before loading, so that the image names from the table come out as full paths:
        // "a.png" becomes "/Tumbel/Textures/Achievements/a.png".
        mManager->setImageBasePath("/Tumbel/Textures/Achievements/");
        mManager->loadAchievements("Achievements");
        gNotices.clear();
        TextManager::clearAllLanguageStrings();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        // A tab-separated table with a header row. The prefix and the text for ACH_A together make
        // up the notice "Unlocked: First steps".
        std::string table =
            "TEXT_ID\tEnglish\t\nACHIEVEMENT_UNLOCKED_PREFIX\tUnlocked:\t\nACH_A\tFirst steps\t\n";
        TextManager::_parseTable(table.data(), table.size(), false);
    }
    void TearDown() override {
        mManager->_clear();
        DatabaseManager::closeDatabase();
        TextManager::clearAllLanguageStrings();
    }

    // Reads the percentage from the table, not from the manager's memory. A missing row gives
    // -100, which can't be confused with a real percentage.
    float stored(std::string const& id) {
        DatabaseIterator it("PercentComplete", "Achievements", "ID = ?", SqlValues{id});
        return it.next() ? it.getFloatAtIndex(0) : -100.0f;
    }

    DbTest::ScratchFolder mFolder;
    AchievementManager* mManager = nullptr;
};

} // namespace

TEST_F(AchievementManagerTest, LoadsInSortingOrder) {
    auto const& list = mManager->getAchievements();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].mID, "ACH_A");
    EXPECT_EQ(list[1].mID, "ACH_O'NEIL");
    EXPECT_EQ(list[2].mID, "ACH_C");
    EXPECT_TRUE(list[0].mHidden);
    EXPECT_EQ(list[0].mImage, "/Tumbel/Textures/Achievements/a.png");
    EXPECT_EQ(list[0].mSharingDescription, "share a");
    EXPECT_EQ(list[2].mPoints, 30);
    EXPECT_FLOAT_EQ(mManager->getAchievement("ACH_O'NEIL")->mPercentComplete, 25.0f);
    EXPECT_EQ(mManager->getAchievement("NOPE"), nullptr);
    // A second load would move the list under the id map: refused.
    mManager->loadAchievements("Achievements");
    // Still three entries: the refused load neither doubles nor empties the list.
    EXPECT_EQ(mManager->getAchievements().size(), 3u);
}

TEST_F(AchievementManagerTest, ReportStoresBroadcastsAndNotifiesOnce) {
    Recorder recorder;
    mManager->setAchievementNotificationEvent(CreateCallbackPtr(&onNotice));

    EXPECT_TRUE(mManager->reportAchievement("ACH_A", 100.0f, true, true));
    // The first report moved the value from 0 to 100. Sending 100 again changes nothing, so it
    // returns false and adds no second broadcast or notice.
    EXPECT_FALSE(mManager->reportAchievement("ACH_A", 100.0f, true, true)); // unchanged
    // An unknown id is refused too and reaches neither the recorder nor the notices.
    EXPECT_FALSE(mManager->reportAchievement("ACH_UNKNOWN", 100.0f, true, false));
    EXPECT_EQ(recorder.ids, (std::vector<std::string>{"ACH_A"}));
    EXPECT_FLOAT_EQ(recorder.percents[0], 100.0f);
    EXPECT_FLOAT_EQ(stored("ACH_A"), 100.0f);
    ASSERT_EQ(gNotices.size(), 1u);
    EXPECT_EQ(gNotices[0].mText, "Unlocked: First steps");
    EXPECT_FLOAT_EQ(gNotices[0].mDuration, 3.0f);
    EXPECT_TRUE(gNotices[0].mResultsStyle);

    // A lower value is stored and sent too; without the notice flag nothing is shown.
    EXPECT_TRUE(mManager->reportAchievement("ACH_C", 50.0f, false, false));
    EXPECT_FLOAT_EQ(stored("ACH_C"), 50.0f);
    EXPECT_EQ(gNotices.size(), 1u);
    // An id with a quote is written with a bound value.
    EXPECT_TRUE(mManager->reportAchievement("ACH_O'NEIL", 75.5f, false, false));
    EXPECT_FLOAT_EQ(stored("ACH_O'NEIL"), 75.5f);
    // The three accepted reports are listed, one for each id, including those at 50 and 75.5
    // percent; the refused ones left no entry.
    EXPECT_EQ(mManager->getReportedAchievements().size(), 3u);
    // Despite its name it empties the whole list, partly earned achievements included.
    mManager->clearCompletedAchievementsToPublishToFacebook();
    EXPECT_TRUE(mManager->getReportedAchievements().empty());
}

TEST_F(AchievementManagerTest, PlatformResendAndReset) {
    Recorder recorder;
    mManager->sendAchievementsToPlatform();
    // ACH_A is at 0 percent and isn't sent. The others don't follow the sorting groups, which
    // would put ACH_O'NEIL with 2 before ACH_C with 3.
    EXPECT_EQ(recorder.ids, (std::vector<std::string>{"ACH_C", "ACH_O'NEIL"}));

    recorder.ids.clear();
    // Sets the percentages to zero in both the table and the manager's memory, without
    // broadcasting the change.
    mManager->resetAchievementProgress();
    EXPECT_TRUE(recorder.ids.empty());
    EXPECT_FLOAT_EQ(stored("ACH_C"), 0.0f);
    EXPECT_FLOAT_EQ(stored("ACH_O'NEIL"), 0.0f);
    EXPECT_FLOAT_EQ(mManager->getAchievement("ACH_C")->mPercentComplete, 0.0f);
}
