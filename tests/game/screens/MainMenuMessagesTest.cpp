// The main menu's level-of-the-week countdowns (with a receiver answering the time
// request), the daily-visit counter over a set clock, the rating prompt and the messages
// it consumes.
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "tests/game/screens/MenuTestSupport.h"

#include <algorithm>
#include <ctime>

using namespace Vostrel;
using MenuTest::OpenMenu;

namespace {

// Answers the menu's time request with the interval it holds, during the broadcast.
class LotwTimeService : public MessageReceiver {
public:
    // MC_Game is the channel the menu's request and the answer below both travel on.
    LotwTimeService() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        // The id check also keeps the service from answering its own reply, which goes out on the
        // same channel with another id.
        if (message.mID == MID_RequestLevelOfTheWeekTime) {
            asked.push_back(message.mProperties["grubelTime"].asString());
            PropertyList answer;
            answer["timeInterval"] = seconds;
            Message reply(MC_Game, MID_NotifyLevelOfTheWeekTime, answer);
            // The reply is sent before this call returns, so the test can read the label right
            // after _rebuildTextLabelForStoryLine, with no frame or flush between.
            BroadcastManager::getInstancePtr()->messageTx(reply);
        }
        return false;
    }
    // Set this before each rebuild, because it is read while the menu is still asking.
    int seconds = 0;
    // The dates the menu sent, oldest first: back() is the latest request, and an unchanged size
    // proves that no request was made.
    std::vector<std::string> asked;
};

// Records the id of every message it receives and returns false for each, so a test can count what
// the menu broadcasts. It counts only from its construction on.
class Sent : public MessageReceiver {
public:
    Sent() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        ids.push_back(message.mID);
        return false;
    }
    int count(int id) const { return int(std::count(ids.begin(), ids.end(), id)); }
    std::vector<int> ids;
};

class MainMenuMessagesTest : public MenuTest::MenuGLTest {
protected:
    // A countdown label for level-of-the-week storyline s, as a layout would give it.
    Widget_Label* addCountdownLabel(OpenMenu* menu, int s) {
        // The id ties the label to its storyline: 3402 for storyline 0, 3404 for storyline 2. The
        // label goes to the menu's widget manager and is not deleted here.
        auto* label = new Widget_Label(3402 + s, Vector2(100, 100), Vector2(400, 60));
        menu->getWidgetManager()->addWidget(label, 1);
        return label;
    }
    // Seconds since 1970 of a UTC calendar day (the tests run with TZ=UTC).
    static long at(int year, int month, int day) {
        // Value initialisation leaves minutes and seconds at zero. tm_year counts from 1900 and
        // tm_mon from 0, hence the two subtractions below.
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        // Noon leaves twelve hours on either side before the calendar day would change.
        t.tm_hour = 12;
        return long(timegm(&t));
    }
};

} // namespace

// Each case sets the interval the service will answer with and whether the level was played,
// rebuilds the label and compares it with the text built from the same string table.
TEST_F(MainMenuMessagesTest, CountdownTextsFollowTheAnsweredTimeAndWhetherTheLevelWasPlayed) {
    // Rows must exist before a rebuild, since the menu sends the row's DownloadDate with its
    // request. Storyline number 3 is the row that index 2 reads further down.
    sql("INSERT INTO LOWInfo (Storyline, PackName, LevelName, DownloadDate) VALUES"
        " (0, 'LP_LOW', 'LOW_A', '2014-01-01'), (3, 'LP_LOW', 'LOW_C', '2014-02-02');");
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    Widget_Label* label = addCountdownLabel(menu, 0);
    LotwTimeService service;
    struct Case {
        // Counts round up: 43199 seconds is just under 12 hours and reads 12, while 90000 seconds
        // is 25 hours and reads 2 days. Days take over from hours at 43200 seconds. 900000 seconds
        // is over ten days but reads 7, and a negative interval reads as 0 hours.
        int seconds;
        bool played;
        std::string key;
        int count; // -1: a text without a count
    } const cases[] = {
        {0, false, "HOURS_LEFT_TO_PLAY", 0},       {0, true, "NEW_LEVEL_IN_HOURS", 0},
        {3600, false, "HOUR_LEFT_TO_PLAY", 1},     {43199, false, "HOURS_LEFT_TO_PLAY", 12},
        {43200, false, "DAY_LEFT_TO_PLAY", 1},     {43200, true, "NEW_LEVEL_IN_DAY", 1},
        {90000, true, "NEW_LEVEL_IN_DAYS", 2},     {900000, true, "NEW_LEVEL_IN_DAYS", 7},
        {432000, false, "NEW_FEATURED_LEVEL", -1}, {-50, false, "HOURS_LEFT_TO_PLAY", 0},
    };
    for (Case const& c : cases) {
        // Clears the row an earlier case may have added, so that a played case does not leak into
        // the next unplayed one.
        sql("DELETE FROM LevelInfo WHERE Name = 'LOW_A';");
        if (c.played) {
            sql("INSERT INTO LevelInfo (Name, Filename, PackName, TimesPlayed) VALUES ('LOW_A', 'low_a', "
                "'LP_LOW', 2);");
        }
        service.seconds = c.seconds;
        menu->_rebuildTextLabelForStoryLine(0);
        PropertyList count;
        // The strings take their number from the property "d". A count of -1 skips the formatting
        // and expects the string as it stands.
        count["d"] = c.count;
        std::string const expected = c.count < 0
                                         ? TextManager::getString(c.key)
                                         : StringHelper::formatString(TextManager::getString(c.key), count);
        EXPECT_EQ(label->getText(), expected) << c.seconds << (c.played ? " played" : "");
        // The menu keeps the raw answer, so the rounding, the cap at 7 and the floor at 0 apply to
        // the text alone: -50 is still -50 here.
        EXPECT_EQ(menu->getSecondsToNextLOTW(), c.seconds);
    }
    EXPECT_EQ(service.asked.back(), "2014-01-01");

    // Other storylines: their own stored number (2 is stored as 3) and "NEW_LEVEL".
    Widget_Label* third = addCountdownLabel(menu, 2);
    // Five days unplayed gave "NEW_FEATURED_LEVEL" for storyline 0, so the same interval shows
    // that the text depends on the storyline.
    service.seconds = 432000;
    menu->_rebuildTextLabelForStoryLine(2);
    EXPECT_EQ(third->getText(), TextManager::getString("NEW_LEVEL"));
    EXPECT_EQ(service.asked.back(), "2014-02-02");
    // The three calls that follow must return before they ask for a time, so the number of
    // requests may not move.
    size_t const asks = service.asked.size();
    menu->_rebuildTextLabelForStoryLine(1); // no row
    menu->_rebuildTextLabelForStoryLine(4); // no such storyline
    menu->_rebuildTextLabelForStoryLine(-1);
    EXPECT_EQ(service.asked.size(), asks);
}

// Messages are handed straight to messageRx, whose return value tells whether the menu consumed
// them.
TEST_F(MainMenuMessagesTest, LevelOfTheWeekMessagesAreConsumedAsTheMenuAnswersThem) {
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    // Made after the menu has opened, so nothing sent while opening is counted. The messages
    // passed directly to the menu are not broadcast, which leaves the menu's own sends to be
    // counted.
    Sent sent;
    // Without an "AssetStoryLine" property the message is still consumed but must not raise the
    // notification flag.
    Message noStoryline(MC_Game, MID_NotifyLevelOfTheWeekContent);
    EXPECT_TRUE(menu->messageRx(noStoryline));
    EXPECT_FALSE(Tumbel::GameSettings::mShowLOTWNotification);
    PropertyList storyline;
    storyline["AssetStoryLine"] = 9;
    Message content(MC_Game, MID_NotifyLevelOfTheWeekContent, storyline);
    EXPECT_TRUE(menu->messageRx(content));
    EXPECT_TRUE(Tumbel::GameSettings::mShowLOTWNotification);
    // The flag is static and would otherwise stay raised after this test.
    Tumbel::GameSettings::mShowLOTWNotification = false;

    Message auth(MC_Game, MID_AuthenticatePlayerWithPlatform);
    EXPECT_TRUE(menu->messageRx(auth));
    EXPECT_EQ(sent.count(MID_RequestPlatformAuthentication), 1);
    Message changed(MC_Game, MID_NotifyLevelOfTheWeekChanged);
    // This is the one message here that the menu leaves unconsumed.
    EXPECT_FALSE(menu->messageRx(changed));
    PropertyList interval;
    interval["timeInterval"] = 77;
    Message time(MC_Game, MID_NotifyLevelOfTheWeekTime, interval);
    EXPECT_TRUE(menu->messageRx(time));
    EXPECT_EQ(menu->getSecondsToNextLOTW(), 77);
}

TEST_F(MainMenuMessagesTest, DailyVisitsCountConsecutiveDaysByTheClockAndUnlockTheAchievementAtThree) {
    AchievementManager* achievements = AchievementManager::getInstancePtr();
    // Loads the achievements only when the shared manager holds none, so a list that is already
    // there is not loaded again.
    if (achievements->getAchievements().empty()) {
        achievements->loadAchievements("Achievements");
    }
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    struct Case {
        int value;
        // The stored text is the date and the day of the year, counted from 1: 10 March 2014 is 31
        // + 28 + 10, hence "03/10/14:069".
        char const* stored;
        long now;
        int expectedValue;
        char const* expectedText;
        // True only where the count arrives at three. The case that goes from 3 to 4 reports
        // nothing.
        bool reported;
    } const cases[] = {
        {0, "", at(2014, 3, 10), 1, "03/10/14:069", false},             // first visit
        {1, "03/10/14:069", at(2014, 3, 10), 1, "03/10/14:069", false}, // same day
        {1, "03/10/14:069", at(2014, 3, 11), 2, "03/11/14:070", false}, // next day
        {2, "03/10/14:069", at(2014, 3, 11), 3, "03/11/14:070", true},  // the third day
        {2, "03/08/14:067", at(2014, 3, 11), 1, "03/11/14:070", false}, // a gap
        {1, "12/31/13:365", at(2014, 1, 1), 2, "01/01/14:001", false},  // across the new year
        {1, "06/01/14:152", at(2014, 3, 11), 1, "03/11/14:070", false}, // another backwards jump
        {3, "03/10/14:069", at(2014, 3, 10), 4, "03/10/14:069", false}, // from 3 every load adds one
        {1, "garbage", at(2014, 3, 11), 1, "garbage", false},           // no day part: unchanged
        // A huge stored day reads bounded: a backwards jump with a date that does not split.
        {1, "x:99999999999999999999", at(2014, 3, 11), 1, "x:99999999999999999999", false},
    };
    for (Case const& c : cases) {
        // Both columns are overwritten, so no case builds on the one before. UPDATE adds no row,
        // so the DailyDose row has to exist already.
        sql("UPDATE UserData SET EventValue = " + std::to_string(c.value) + ", EventStringValue = '" +
            c.stored + "' WHERE EventName = 'DailyDose';");
        // Wipes the progress of the previous case, so that the size checked below is 0 or 1 for
        // this case alone.
        achievements->resetAchievementProgress();
        achievements->clearCompletedAchievementsToPublishToFacebook();
        long const now = c.now;
        // The lambda holds its own copy of the time, because the clock may be read after this
        // iteration's variables are gone.
        DateTime::setClock([now] { return now; });
        // The check comes first, as it brings the stored count up to date before the report.
        menu->_checkDailyDose();
        menu->_reportDailyDose();
        EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'DailyDose'"), c.expectedValue)
            << c.stored;
        EXPECT_EQ(readText("SELECT EventStringValue FROM UserData WHERE EventName = 'DailyDose'"),
                  c.expectedText)
            << c.stored;
        EXPECT_EQ(achievements->getReportedAchievements().size(), c.reported ? 1u : 0u) << c.stored;
    }
}

TEST_F(MainMenuMessagesTest, TheRatingPromptWaitsForTenMoreFinishedPlays) {
    // These settings, the threshold of 10 and the star are in place before the menu opens.
    sql("UPDATE Settings SET Value = 1 WHERE Name = 'RateAppAvailable';");
    sql("UPDATE UserData SET EventValue = 10 WHERE EventName = 'RateMePromptNumToPrompt';");
    giveStar();
    OpenMenu* menu = openMenu(false);
    ASSERT_TRUE(menu);
    Sent sent;
    // Zeroes every level and then gives one level all n plays, so the total over all levels is
    // exactly n.
    auto finishedPlays = [&](int n) {
        sql("UPDATE LevelInfo SET TimesFinished = 0;");
        sql("UPDATE LevelInfo SET TimesFinished = " + std::to_string(n) +
            " WHERE ID = (SELECT MIN(ID) FROM LevelInfo);");
    };
    // Tells the menu that the network is up, which is the moment it considers the prompt. The
    // flush lets a pushed dialogue reach the stack before its size is read.
    auto connect = [&] {
        PropertyList connected;
        connected["IsConnected"] = 1;
        Message message(MC_Game, MID_NotifyNetworkConnection, connected);
        EXPECT_FALSE(menu->messageRx(message));
        flush();
    };
    // 12 plays reach the threshold of 10, so the prompt opens and the next threshold becomes 12 +
    // 10 = 22.
    finishedPlays(12);
    connect();
    ASSERT_EQ(stackNames().size(), 2u);
    EXPECT_EQ(recordedTop()->properties["ID"].asInt(), 4);
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptNumToPrompt'"), 22);
    // Removes the prompt so that the stack sizes below start again from the menu alone.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    flush();
    // 21 is one short of 22, so no prompt opens. 23 passes it.
    finishedPlays(21);
    connect();
    EXPECT_EQ(stackNames().size(), 1u);
    finishedPlays(23);
    connect();
    EXPECT_EQ(stackNames().size(), 2u);
    // The connection was reported three times but is confirmed once.
    EXPECT_EQ(sent.count(MID_NetworkConnectionConfirmed), 1);

    // Declining clears the eligibility.
    PropertyList rating;
    // 4 is the id the prompt was opened with, and it tells the menu which question was declined.
    rating["ID"] = 4;
    Message declined(MC_Game, MID_DialogueDeclined, rating);
    EXPECT_TRUE(menu->messageRx(declined));
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptEligible'"), 0);
}
