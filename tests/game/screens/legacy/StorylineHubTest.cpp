// The first-generation storyline hub: the tiles its builder makes from the HubInfo rows,
// the presses, the dialogue answers, the rate prompt and leaving.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "tests/game/screens/legacy/LegacyTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using LegacyTest::OpenHub;
using Tumbel::GameSettings;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::TextManager;

namespace {

// Runs the hub on a real database and screen stack: SetUp swaps the HubInfo rows for kRows, hub()
// opens the screen that builds its tiles from them, and the cases then press widgets or hand
// messages to the screen. Widget ids are a family base plus the row's ID, so row 2 has its tile at
// 1002, its play button at 2002 and its lock at 2402. Screen changes are read from the stack after
// flush(), while settings, database values and sent messages can be checked straight after the
// press.
class StorylineHubTest : public LegacyTest::LegacyGLTest {
protected:
    // 1: storyline 1000 with both lines, a star counter and a news note; 2: storyline 1001
    // with a star and an item counter and no first line; 3: storyline 1002 without a title,
    // whose items come to 3 (none once the bonus three are taken off) and whose stars come
    // from a statement; 5: the gift; 80: the demo; 6: a star statement that writes; 150: no
    // tile number.
    static constexpr char const* kRows =
        "DELETE FROM HubInfo;"
        "INSERT INTO HubInfo (ID, Storyline, TitleTexture, MainTexture, FrameTexture, TextColor, TextLine1,"
        " TextLine2, StarCharacter, ItemCharacter, StarSQL1, StarSQL2, ItemSQL1, ItemSQL2, TextButton, AlertText)"
        " VALUES"
        " (1, 1000, 'Title_Tumbel.png', 'LP_LEMONS_main.png', 'world_select_pack_frame.png', '255 244 214',"
        "  'HUB_TUMBEL_LINE1', 'HUB_TUMBEL_LINE2', '\xE2\x98\x86', '', '', '', '', '', 'HUB_PLAY', 'WHATS_NEW'),"
        " (2, 1001, 'Title_Tumbel.png', 'LP_GARDEN_main.png', 'world_select_pack_frame.png', '200 255 200',"
        "  '', 'HUB_TUMBEL_LINE2', '\xE2\x98\x86', '\xE2\x98\x98', '', '', 'SELECT 4', 'SELECT 9', 'HUB_PLAY', ''),"
        " (3, 1002, '', 'LP_SPRINGS_main.png', '', '', 'HUB_TUMBEL_LINE1', '', '\xE2\x98\x86', '\xE2\x98\x98',"
        "  'SELECT ''7''', '', 'SELECT 3', 'SELECT 9', '', ''),"
        " (5, -1, '', 'LP_LEMONS_main.png', '', '', '', '', '', '', '', '', '', '', 'GIFT', ''),"
        " (80, -1, '', 'LP_GARDEN_main.png', '', '', '', '', '', '', '', '', '', '', 'HUB_PLAY', ''),"
        " (6, 1000, '', 'LP_LEMONS_main.png', '', '', '', '', '\xE2\x98\x86', '', 'DELETE FROM LevelInfo',"
        "  'SELECT 12', '', '', '', ''),"
        " (150, 1000, '', '', '', '', '', '', '', '', '', '', '', '', '', '');";

    // The rows go in after the base set-up and before a case calls hub(), because the tiles are
    // made when the screen opens. kRows starts with a DELETE, so a case can run it again to get
    // the full set back.
    void SetUp() override {
        LegacyGLTest::SetUp();
        sql(kRows);
        // The atlases both start-ups load that the tiles draw from.
        for (char const* atlas : {"world_select_atlas", "achievements", "stars"}) {
            Vostrel::TextureManager::getManager()->loadTextureAtlas(
                std::string("/Tumbel/Textures/") + atlas + ".imagelist", Vostrel::SharedPtr<Vostrel::Callback>());
        }
        // Listing these ids lets a case read the properties the hub passed on through
        // recordedTop(), as the demo case does with "UnloadCharacters".
        for (unsigned int id : {Tumbel::SCREEN_WATER_DEMO, Tumbel::SCREEN_GAME_TRANSITION}) {
            mRecorder.recorded.insert(id);
        }
    }
    OpenHub* hub() { return open<OpenHub>(Tumbel::SCREEN_HUB); }
    // Looks on whatever screen is on top at the time of the call, not on a hub pointer kept
    // earlier. A null result is how the cases tell that the builder left a part out.
    Vostrel::Widget* w(int id) { return widget(ScreenManager::peekTop(), id); }
    // The widget must exist, as the result of w() is used without a check.
    float y(int id) { return w(id)->getWorldPosition2D().y; }
    std::string text(int id) {
        auto* l = label(ScreenManager::peekTop(), id);
        return l ? l->getText() : "<none>";
    }
    void send(int id, PropertyList const& payload = PropertyList()) {
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(message(id, payload));
    }
};

TEST_F(StorylineHubTest, EveryRowBecomesATileFromTheTemplates) {
    // Has to exist before hub() runs, since the message about the skipped row is written while the
    // tiles are built.
    TestSupport::LogCapture log;
    OpenHub* screen = hub();
    ASSERT_NE(screen, nullptr);
    std::set<int> tiles;
    for (auto const& entry : screen->mButtonInfo) {
        tiles.insert(entry.first);
    }
    // With bases 100 apart, row 150 would put its first line at 1200 + 150 = 1350, inside the 1300
    // family of second lines.
    EXPECT_EQ(tiles, (std::set<int>{1, 2, 3, 5, 6, 80})) << "150 would take the next family's ids";
    EXPECT_EQ(screen->mButtonInfo[1].alertText, "WHATS_NEW");
    EXPECT_EQ(screen->mButtonInfo[5].storyline, -1);
    // Rows 5 and 80 both have storyline -1, so this also checks that the demo row is not taken for
    // the gift.
    EXPECT_EQ(screen->mGiftButtonID, 5);
    EXPECT_FALSE(w(70)->isVisible());
    EXPECT_FALSE(w(1000)->isVisible()) << "templates hidden";

    // One tile step per row, in the database's order: the title-to-play distance plus half
    // their heights, and 5 % more.
    EXPECT_NEAR(y(1002) - y(1001), (180.0f + 80.0f) * 1.05f, 0.01f);
    // Each gap is 260 * 1.05 = 273. Row 3 has no title and still takes the full step, so the
    // distance does not depend on which parts a row has.
    EXPECT_NEAR(y(1003) - y(1002), (180.0f + 80.0f) * 1.05f, 0.01f);

    // Locks and disabled play buttons on the other storylines while 1000 has no star.
    for (int n : {2, 3}) {
        // Rows 2 and 3 belong to storylines 1001 and 1002. Below, rows 1 and 6 belong to 1000 and
        // rows 5 and 80 to no storyline (-1), and those four stay open.
        EXPECT_NE(w(2400 + n), nullptr) << n;
        EXPECT_FALSE(w(2000 + n)->isEnabled()) << n;
    }
    for (int n : {1, 5, 6, 80}) {
        EXPECT_EQ(w(2400 + n), nullptr) << n;
        EXPECT_TRUE(w(2000 + n)->isEnabled()) << n;
    }
    // The note follows AlertText: row 1 has 'WHATS_NEW' there, row 2 an empty text.
    EXPECT_NE(w(2301), nullptr) << "a news note";
    EXPECT_EQ(w(2302), nullptr);
    EXPECT_EQ(w(1903), nullptr) << "no title without a texture";

    // Lines: "%d" is the storyline's level count.
    std::string const count = std::to_string(GameSettings::getTotalLevelCount(TumbelConstants::STORYLINE_TUMBEL, false));
    // Position 0 means the text starts with the number, which took the place of "%d".
    EXPECT_EQ(text(1201).find(count), 0u) << text(1201);
    EXPECT_EQ(text(1201).find("%d"), std::string::npos);
    auto* first = label(screen, 1201);
    auto* second = label(screen, 1301);
    EXPECT_FLOAT_EQ(first->mTextScale, second->mTextScale) << "the smaller scale for both";
    // Green is the middle number of '255 244 214', so this shows the colour text is split in red,
    // green, blue order.
    EXPECT_EQ(first->mTextColor.g, 244);

    // Counters: computed, from statements, and an item count of none.
    std::string const total1000 =
        std::to_string(GameSettings::getTotalStarCount(TumbelConstants::STORYLINE_TUMBEL));
    // Row 1 has no star statements, so both halves are computed; the first is 0 because no star
    // has been earned yet.
    EXPECT_EQ(text(1401), "0/" + total1000);
    EXPECT_EQ(text(1501), "\xE2\x98\x86");
    // Row 2 gets its halves from 'SELECT 4' and 'SELECT 9'. Its 4 is shown as it is; the bonus
    // three come off in row 3 below.
    EXPECT_EQ(text(1602), "4/9");
    // StarSQL1 of row 3 returns the text '7' and not a number, and the counter has to take that
    // too. Only the part up to the slash is fixed here, since StarSQL2 is empty.
    EXPECT_EQ(text(1403).find("7/"), 0u);
    EXPECT_EQ(w(1603), nullptr) << "3 - 3 items: no counter";
    EXPECT_EQ(w(1703), nullptr);
    // The refused DELETE leaves its half empty while the second statement still runs and gives 12.
    // The row count below confirms that LevelInfo was not emptied.
    EXPECT_EQ(text(1406), "/12") << "the writing statement is refused";
    EXPECT_GT(readInt("SELECT COUNT(*) FROM LevelInfo"), 0);

    // Placement: a row with both counters keeps them, one alone moves halfway down; a second
    // line without a first moves up to the first line's place.
    float const counterRow = 240.0f - 270.0f;
    // Offsets are measured from the tile's own position, so neither the row order nor scrolling
    // changes them. The counters sit at 240 - 270 = -30 in row 2, which has both, and at -30 + 26
    // = -4 in rows 1 and 3, which have stars alone. Larger y is further down.
    EXPECT_NEAR(y(1402) - y(1002), counterRow, 0.01f);
    EXPECT_NEAR(y(1401) - y(1001), counterRow + 26.0f, 0.01f);
    EXPECT_NEAR(y(1403) - y(1003), counterRow + 26.0f, 0.01f);
    // The second line normally sits at 292 - 270 = 22, as in row 1. Row 2 has no first line, so it
    // goes up by 26 to -4.
    EXPECT_NEAR(y(1302) - y(1002), 292.0f - 270.0f - 26.0f, 0.01f) << "halfway up to the first line";
    EXPECT_NEAR(y(1301) - y(1001), 292.0f - 270.0f, 0.01f) << "unchanged with a first line and stars";

    auto* scroll = dynamic_cast<Vostrel::Widget_ScrollableGroup*>(w(101));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isEnabled()) << "more than two rows scroll";
    bool skippedTold = false;
    for (std::string const& line : log.lines) {
        skippedTold = skippedTold || line.find("HubInfo row 150") != std::string::npos;
    }
    EXPECT_TRUE(skippedTold);

    // The stack has to be drawn before pixelAt() can read the two places compared below.
    drawStack("first_hub.png");
    // The lock over the second tile covers what the first tile shows at the same place.
    Vostrel::Vector2 const lock = w(2402)->getWorldPosition2D();
    // Takes the lock's offset from tile 2 and applies it to tile 1, which has no lock, so both
    // samples lie at the same spot within their tiles.
    Vostrel::Vector2 const open = w(1001)->getWorldPosition2D() + (lock - w(1002)->getWorldPosition2D());
    Vostrel::Color const a = pixelAt(int(lock.x), int(lock.y));
    Vostrel::Color const b = pixelAt(int(open.x), int(open.y));
    EXPECT_NE(a.r + a.g + a.b, b.r + b.g + b.b);
}

TEST_F(StorylineHubTest, TwoRowsStayStillAndAnotherStorylineOpensAtItsTile) {
    sql("DELETE FROM HubInfo WHERE ID NOT IN (1, 2);");
    OpenHub* screen = hub();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(w(101)->isEnabled());
    // With two rows nothing scrolls, so this is the resting height of the second tile. It serves
    // as the reference for the scrolled hub, where the tile has the same place in the list.
    float const atTop = w(1002)->getWorldPosition2D().y;
    // The hub has to be gone before the rows change, because only a newly opened screen builds
    // tiles from the new ones.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);

    sql(kRows);
    // Set before hub(), since the starting scroll position is chosen from the current storyline as
    // the screen opens.
    GameSettings::currentStoryline = 1001;
    hub();
    EXPECT_TRUE(w(101)->isEnabled());
    EXPECT_LT(w(1002)->getWorldPosition2D().y, atTop) << "scrolled to the 1001 tile";
}

TEST_F(StorylineHubTest, APressRecordsTheStorylineAndGoesOn) {
    OpenHub* screen = hub();
    ASSERT_NE(screen, nullptr);
    MenuTest::SentMessages sent;
    // Locked without a star in 1000.
    press(screen, 1002);
    // Without the flush a screen change would still be pending, and the unchanged stack below
    // would prove nothing.
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB});
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    // A new player's title tile starts the first level at once.
    press(screen, 2001);
    // Checked before flush(): pressing the tile itself clears the news text in the database, so
    // the note does not come back the next time the hub is built.
    EXPECT_EQ(readText("SELECT AlertText FROM HubInfo WHERE ID = 1"), "");
    ASSERT_EQ(sent.count(Vostrel::MID_LevelPackSelected), 1);
    EXPECT_EQ(GameSettings::currentLevelPackFacebookName, "Lemons");
    flush();
    EXPECT_EQ(stackNames().back(), unsigned(Tumbel::SCREEN_GAME));
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_LEMONS");
    // The storyline was already 1000, so nothing changed. The press on tile 2 further down goes
    // from 1000 to 1001 and sets the flag.
    EXPECT_FALSE(GameSettings::changeStoryline);

    // With a star every storyline opens the chapters.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // The star is given while no hub is open, so the next one is built with it and tile 2 comes
    // without its lock.
    giveStar();
    screen = hub();
    press(screen, 1002);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
    EXPECT_EQ(GameSettings::currentStoryline, 1001);
    EXPECT_TRUE(GameSettings::changeStoryline);
}

TEST_F(StorylineHubTest, TheNoteTheGiftAndTheDemoOpenTheirOffers) {
    struct Row {
        int widget;
        int dialogueId;
        char const* header;
    };
    // The note's header is the text whose key stands in the row's AlertText; the gift uses the
    // fixed key GIFT_APP. The dialogue ids matter because the answers come back with the same
    // "ID", and the hub sorts them by it.
    for (Row const& row : {Row{2301, 15, "WHATS_NEW"}, Row{1005, 5, "GIFT_APP"}}) {
        SCOPED_TRACE(row.widget);
        OpenHub* screen = hub();
        press(screen, row.widget);
        flush();
        ASSERT_NE(recordedTop(), nullptr);
        EXPECT_EQ(recordedTop()->properties["ID"].asInt(), row.dialogueId);
        EXPECT_EQ(recordedTop()->properties["Header"].asString(), TextManager::getString(row.header));
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    struct Answer {
        int exists; // -1: no key
        unsigned int screen;
    };
    // The hub asks for the demo content's state and moves on only when the answer arrives. An
    // answer without the key counts as 0, so both lead to the water demo and only 1 leads to the
    // transition screen.
    for (Answer const& answer : {Answer{1, Tumbel::SCREEN_GAME_TRANSITION}, Answer{0, Tumbel::SCREEN_WATER_DEMO},
                                 Answer{-1, Tumbel::SCREEN_WATER_DEMO}}) {
        SCOPED_TRACE(answer.exists);
        OpenHub* screen = hub();
        // Made anew in each pass, so the count of 1 below is for this press alone.
        MenuTest::SentMessages sent;
        press(screen, 2080);
        EXPECT_EQ(sent.count(Vostrel::MID_RequestDemoContentState), 1);
        PropertyList state;
        if (answer.exists >= 0) {
            state["exists"] = answer.exists;
        }
        // The test plays the answering side itself by handing the reply straight to the screen.
        EXPECT_TRUE(screen->messageRx(message(Vostrel::MID_NotifyDemoContentState, state)));
        flush();
        EXPECT_EQ(stackNames(), std::vector<unsigned int>{answer.screen});
        if (answer.exists == 1) {
            EXPECT_EQ(recordedTop()->properties["UnloadCharacters"].asInt(), 1);
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(StorylineHubTest, DialogueAnswersAreTakenOnlyForTheHubsQuestions) {
    OpenHub* screen = hub();
    sql("UPDATE UserData SET EventValue = 1 WHERE EventName = 'RateMePromptEligible';");
    struct Row {
        int message;
        int id; // -1: no "ID"
        bool consumed;
        int urls;
        int eligibleAfter;
    };
    // The eligible flag is set once before the loop, so the order of the rows matters. It stays 1
    // through the alternate answer to the rate prompt (4), drops to 0 when that prompt is
    // declined, and is therefore still 0 in the last row. Dialogue 15 and an answer without an ID
    // are not the hub's questions, so they are passed on unconsumed.
    Row const rows[] = {
        {Vostrel::MID_DialogueAccepted, 5, true, 1, 1},  {Vostrel::MID_DialogueDeclined, 5, true, 0, 1},
        {Vostrel::MID_DialogueAccepted, 15, false, 0, 1}, {Vostrel::MID_DialogueAlternate, 4, true, 0, 1},
        {Vostrel::MID_DialogueAlternate, -1, false, 0, 1}, {Vostrel::MID_DialogueDeclined, 4, true, 0, 0},
        {Vostrel::MID_DialogueAccepted, 4, true, 1, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.message << " " << row.id);
        // Counts start from zero for each row, so urls is what this one answer opened.
        MenuTest::SentMessages sent;
        PropertyList payload;
        if (row.id >= 0) {
            payload["ID"] = row.id;
        }
        EXPECT_EQ(screen->messageRx(message(row.message, payload)), row.consumed);
        EXPECT_EQ(sent.count(Vostrel::MID_OpenURL), row.urls);
        EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptEligible'"),
                  row.eligibleAfter);
    }
}

TEST_F(StorylineHubTest, TheRatePromptComesAfterMoreCompletionsThanTheThreshold) {
    OpenHub* screen = hub();
    sql("UPDATE UserData SET EventValue = 1 WHERE EventName = 'RateMePromptEligible';");
    sql("UPDATE UserData SET EventValue = 5 WHERE EventName = 'RateMePromptNumToPrompt';");
    sql("UPDATE LevelInfo SET TimesFinished = 0;");
    // One level carries all the completions, as the others were just set to 0. MIN(ID) picks it
    // without relying on particular ids in the database.
    sql("UPDATE LevelInfo SET TimesFinished = 5 WHERE ID = (SELECT MIN(ID) FROM LevelInfo);");
    PropertyList connected;
    connected["IsConnected"] = 1;
    EXPECT_TRUE(screen->messageRx(message(Vostrel::MID_NotifyNetworkConnection, connected)));
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB}) << "5 of 5: not yet";
    sql("UPDATE LevelInfo SET TimesFinished = 6 WHERE ID = (SELECT MIN(ID) FROM LevelInfo);");
    // A message without "IsConnected" is still consumed but counts as offline, so the prompt waits
    // although 6 is now above the threshold of 5.
    EXPECT_TRUE(screen->messageRx(message(Vostrel::MID_NotifyNetworkConnection)));
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB}) << "not connected";
    screen->messageRx(message(Vostrel::MID_NotifyNetworkConnection, connected));
    flush();
    ASSERT_NE(recordedTop(), nullptr);
    EXPECT_EQ(recordedTop()->properties["ID"].asInt(), 4);
    EXPECT_EQ(recordedTop()->properties["DialogueType"].asInt(), 3);
    // Showing the prompt raises the threshold from 5 to 16, ten above the 6 completions, so the
    // next connection message does not bring it up again at once.
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptNumToPrompt'"), 16);
}

TEST_F(StorylineHubTest, OneNetworkTestPerHubAndOneWayBack) {
    // Starts listening before the hub opens, so a test sent during opening is counted as well.
    MenuTest::SentMessages sent;
    OpenHub* screen = hub();
    ScreenManager::pushScreen(Tumbel::SCREEN_DIALOGUE);
    ScreenManager::commitScreenChanges();
    // Several updates run because a hub that sent the test on each one would give 4 instead of 1.
    for (int i = 0; i < 4; ++i) {
        ScreenManager::update(ToolsTest::kDt);
    }
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 1) << "even below the dialogue";
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    flush();
    // Both ways back are used before the flush, while the hub is still there. The first sets
    // mLeaving and the second must add nothing, which leaves exactly one main menu on the stack.
    screen->backKeyPressed();
    press(screen, 50);
    EXPECT_TRUE(screen->mLeaving);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});
}

} // namespace
