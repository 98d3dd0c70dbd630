// The calendar level select over its pack's sandbox level, on the real stack with the
// game's factory, the built content and a scratch copy of the template database: the
// sandbox's life, the days from the database at a fixed clock, the gifts, the tool tip,
// taps, the restart, sharing and the back key.
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_Game_Sandbox.h"
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/LogCapture.h"

#include <algorithm>

using Tumbel::GameSettings;
using Tumbel::Screen_LevelSelect_Sandbox;
using Vostrel::ScreenManager;
using Vostrel::Vector2;

namespace {

using Sent = MenuTest::SentMessages;

// Today at noon, 2026-06-15 12:00:00 UTC.
long const kNow = 1781524800;

class LevelSelectSandboxTest : public GameplayTest::GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        Vostrel::DateTime::setClock([] { return kNow; });
        for (char const* atlas : {"collectibles", "world_select_atlas"}) {
            Vostrel::TextureManager::getManager()->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas +
                                                                        ".imagelist",
                                                                    Vostrel::SharedPtr<Vostrel::Callback>());
        }
        mNow = Vostrel::DateTime::getCurrentUnixLocalTime();
    }

    // The pack's sandbox and calendar, as the episode select opens them.
    Screen_LevelSelect_Sandbox* openCalendar(char const* pack = "LP_LEMONS") {
        GameSettings::currentLevelPackName = pack;
        GameSettings::currentStoryline = 1000;
        Tumbel::ScreenSettings::goLevelSelect(true);
        TestScreens::flushScreenChanges();
        frames(2);
        return dynamic_cast<Screen_LevelSelect_Sandbox*>(ScreenManager::peekTop());
    }
    static Tumbel::Screen_Game_Sandbox* sandbox() {
        return dynamic_cast<Tumbel::Screen_Game_Sandbox*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME));
    }
    static Vostrel::Widget_PushButton* day(Screen_LevelSelect_Sandbox* calendar, int d) {
        return dynamic_cast<Vostrel::Widget_PushButton*>(calendar->getWidgetManager()->getWidget(300 + d));
    }
    static std::string face(Vostrel::Widget_PushButton* button) {
        return button && button->getTexture() ? button->getTexture()->getFileName() : "<none>";
    }
    // Seconds as the database's date text.
    static std::string date(long seconds) { return "datetime(" + std::to_string(seconds) + ", 'unixepoch')"; }
    // A finger down and up at a widget's centre, a frame apart.
    static void tap(Vostrel::Widget* widget, float hold = 0.0f) {
        Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
        Vector2 const p = widget->getWorldPosition2D();
        Vector2 const at(p.x / screen.x, p.y / screen.y);
        ScreenManager::touchDown(0, at);
        frames(1);
        frames(int(hold / GameplayTest::kFrame));
        ScreenManager::touchUp(0, at);
        frames(1);
    }

    // Pixels of the tip's white text in the band above the point its arrow names (the
    // calendar's own whites are warmer).
    int whiteTextAbove(Vector2 const& arrow) {
        int count = 0;
        for (int y = int(arrow.y) - 50; y < int(arrow.y) - 4; ++y) {
            for (int x = int(arrow.x) - 110; x < int(arrow.x) + 110; ++x) {
                Vostrel::Color const c = pixelAt(std::clamp(x, 0, 1279), std::clamp(y, 0, 719));
                count += c.r > 245 && c.g > 245 && c.b > 245 ? 1 : 0;
            }
        }
        return count;
    }

    long mNow = 0;
};

} // namespace

TEST_F(LevelSelectSandboxTest, TheSandboxRunsTheLevelUnderItsCalendarWithoutHudGoalOrResults) {
    EXPECT_FALSE(GameSettings::mIsSandbox);
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_LEVEL_SELECT_SANDBOX}));
    Tumbel::Screen_Game_Sandbox* game = sandbox();
    ASSERT_TRUE(game);
    EXPECT_TRUE(GameSettings::mIsSandbox);
    EXPECT_TRUE(GameSettings::currentLevelIsSandbox);
    EXPECT_TRUE(game->finishedLoading());
    ASSERT_TRUE(calendar->_world());
    EXPECT_EQ(calendar->_world(), game->getWorld());
    // The HUD stays hidden whatever the layout said (the title widgets are hidden again
    // before every pass: the title's own animation shows them).
    frames(30);
    drawStack("calendar-lemons.png");
    for (int id : {100, 101, 102, 105, 106, 110, 120, 130, 131, 200, 210, 211, 212, 230}) {
        Vostrel::Widget* w = game->getWidgetManager()->getWidget(id);
        EXPECT_TRUE(!w || !w->isVisible()) << id;
    }
    // Played on for a while: no level end, no results screen, no level row touched.
    int const before = readInt("SELECT SUM(TimesPlayed + TimesFinished + Stars + PlayTime) FROM LevelInfo");
    frames(240);
    EXPECT_FALSE(game->isLevelEnded());
    EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL), nullptr);
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    EXPECT_FALSE(GameSettings::mIsSandbox);
    EXPECT_EQ(readInt("SELECT SUM(TimesPlayed + TimesFinished + Stars + PlayTime) FROM LevelInfo"), before);

    // Rebuilding a resume stack pushes no calendar.
    Vostrel::PropertyList resume;
    resume["Level"] = "lemons_sandbox.png";
    resume["ResumeScreen"] = true;
    ScreenManager::pushScreen(Tumbel::SCREEN_GAME_SANDBOX, resume);
    ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    ASSERT_TRUE(sandbox());
    EXPECT_TRUE(sandbox()->isResumeScreen());
}

TEST_F(LevelSelectSandboxTest, DaysTakeTheirStateFromTheDatabaseAtTheClock) {
    // lemons_02: timed, its start now (opens on this visit); lemons_03: timed, in 2099
    // (wrapped); lemons_04: unlocked and timed, ending now (expired). lemons_01 holds 2 stars
    // and its treasure.
    sql("UPDATE LevelInfo SET Unlocked = 0, Stars = 2, CollectibleFound = 'col_lemon' WHERE Filename = 'lemons_01';"
        "UPDATE LevelInfo SET Type = 2, StartDate = " + date(mNow) + " WHERE Filename = 'lemons_02';"
        "UPDATE LevelInfo SET Type = 2, StartDate = '2099-12-31 00:00:00' WHERE Filename = 'lemons_03';"
        "UPDATE LevelInfo SET Type = 2, Unlocked = 1, Stars = 1, EndDate = " + date(mNow) +
        " WHERE Filename = 'lemons_04';");
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    // The first level is stored open on every entry; the day whose start came is stored too.
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_01'"), 1);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_02'"), 1);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_03'"), 0);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_04'"), 1);

    auto const& info = calendar->getButtonInfo();
    ASSERT_EQ(info.size(), 10u); // the pack's ten levels
    EXPECT_TRUE(info.at(0).unlocked);
    EXPECT_TRUE(info.at(1).unlocked);
    EXPECT_FALSE(info.at(2).unlocked);
    EXPECT_FALSE(info.at(3).unlocked);
    EXPECT_EQ(info.at(0).fileName, "lemons_01");
    // Even days take the 600 faces, odd ones the 604 faces, by stars; timed closed days the
    // clear face (a gift over the wrapped one, nothing over the expired one).
    EXPECT_EQ(face(day(calendar, 0)), "/Tumbel/Textures/calendar_day_2.png");
    EXPECT_EQ(day(calendar, 0)->getDisplayText(), "1");
    EXPECT_EQ(face(day(calendar, 1)), "/Tumbel/Textures/calendar_day_odd_0.png");
    EXPECT_EQ(face(day(calendar, 2)), "/Tumbel/Textures/clear.webp");
    EXPECT_EQ(face(day(calendar, 3)), "/Tumbel/Textures/clear.webp");
    EXPECT_EQ(calendar->getIdleSprites().size(), 1u);
    EXPECT_EQ(calendar->getUnlockSprites().size(), 1u);
    // Day 1 grows from nothing when its gift opens; the treasure marker of day 0.
    EXPECT_EQ(day(calendar, 1)->getBaseSize().x, 0.0f);
    Vostrel::Widget* marker = calendar->getWidgetManager()->getWidget(500);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->isVisible());
    EXPECT_FALSE(calendar->getWidgetManager()->getWidget(499)->isVisible());
}

TEST_F(LevelSelectSandboxTest, InJapaneseTheDayNumbersStandHigher) {
    Vostrel::TextManager::mCurrentLanguage = Vostrel::JAPANESE;
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    Vostrel::Widget_PushButton* first = day(calendar, 0);
    EXPECT_FLOAT_EQ(first->mTextOffset.y, -0.11f * first->getBaseSize().y);
    EXPECT_FLOAT_EQ(first->mTextHilightOffset.y, -0.11f * first->getBaseSize().y);
    // Closed days carry no number to move.
    EXPECT_FLOAT_EQ(day(calendar, 1)->mTextOffset.y, 0.0f);
}

// A date the database cannot read is bad content: the day does not open early for good and
// tells no date; a day without a date opens, as one whose start has come.
TEST_F(LevelSelectSandboxTest, AnUnreadableOpeningDateKeepsItsDayWrappedWithALogLine) {
    sql("UPDATE LevelInfo SET Type = 2, StartDate = '24/12/2026' WHERE Filename = 'lemons_02';"
        "UPDATE LevelInfo SET Type = 2, StartDate = NULL WHERE Filename = 'lemons_03';"
        "UPDATE LevelInfo SET Type = 2, Unlocked = 1, EndDate = 'soon' WHERE Filename = 'lemons_04';");
    TestSupport::LogCapture log;
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_02'"), 0);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_03'"), 1);
    EXPECT_TRUE(log.has("unreadable StartDate [24/12/2026]; the day stays wrapped"));
    EXPECT_TRUE(log.has("unreadable EndDate [soon]; it is taken as none"));
    auto const& info = calendar->getButtonInfo();
    EXPECT_FALSE(info.at(1).unlocked);
    EXPECT_TRUE(info.at(2).unlocked);
    EXPECT_TRUE(info.at(3).unlocked); // no readable end: it does not expire
    EXPECT_EQ(calendar->getIdleSprites().size(), 1u);
    EXPECT_EQ(calendar->getUnlockSprites().size(), 1u);
    // Tapping the wrapped day tells no 1970 date.
    frames(int(5.0f / GameplayTest::kFrame));
    tap(day(calendar, 1));
    TestScreens::flushScreenChanges();
    EXPECT_EQ(ScreenManager::peekTop(), calendar);
}

TEST_F(LevelSelectSandboxTest, GiftsIdleWithinTwoSecondsAndOpenOneAfterTheOther) {
    sql("UPDATE LevelInfo SET Type = 2, StartDate = " + date(mNow - 60) +
        " WHERE Filename IN ('lemons_02', 'lemons_03');"
        "UPDATE LevelInfo SET Type = 2, StartDate = '2099-12-31 00:00:00' WHERE Filename = 'lemons_04';");
    // Opened as the episode select opens it: the entry fade has ended when this returns.
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    ASSERT_EQ(calendar->getUnlockSprites().size(), 2u);
    ASSERT_EQ(calendar->getIdleSprites().size(), 1u);
    Vostrel::Sprite* wrapped = calendar->getIdleSprites()[0];
    Vostrel::Sprite* first = calendar->getUnlockSprites()[0];
    Vostrel::Sprite* second = calendar->getUnlockSprites()[1];
    float const delay = calendar->getIdleSpriteDelay(wrapped);
    EXPECT_GE(delay, 0.0f);
    EXPECT_LE(delay, 2.0f);
    // 0.25 s after the fade the first gift opens; the second waits for it.
    frames(int(0.3f / GameplayTest::kFrame));
    ASSERT_TRUE(first->getCurrentAnimation() && second->getCurrentAnimation());
    EXPECT_EQ(first->getCurrentAnimation()->getName(), "open");
    EXPECT_EQ(second->getCurrentAnimation()->getName(), "idle");
    EXPECT_EQ(day(calendar, 2)->getBaseSize().x, 0.0f);
    frames(int(1.8f / GameplayTest::kFrame));
    EXPECT_LT(calendar->getIdleSpriteDelay(wrapped), 0.0f);
    // Both have opened after their animations and fades; the days stand at full size.
    frames(int(3.0f / GameplayTest::kFrame));
    EXPECT_TRUE(calendar->getUnlockSprites().empty());
    EXPECT_NEAR(day(calendar, 1)->getBaseSize().x, day(calendar, 0)->getBaseSize().x, 1.0f);
    EXPECT_NEAR(day(calendar, 2)->getBaseSize().x, day(calendar, 0)->getBaseSize().x, 1.0f);
    EXPECT_EQ(calendar->getIdleSprites().size(), 1u);
}

TEST_F(LevelSelectSandboxTest, ATipNamesAHeldDayFollowsTheFingerATapUnderItIsIgnoredAndItIsDrawn) {
    sql("UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = 'lemons_02';");
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    Tumbel::Widget_ToolTip* tip = calendar->getToolTip();
    ASSERT_TRUE(tip);
    Vostrel::Widget* first = day(calendar, 0);
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vector2 const at(first->getWorldPosition2D().x / screen.x, first->getWorldPosition2D().y / screen.y);
    drawStack("calendar-no-tooltip.png");
    EXPECT_EQ(whiteTextAbove(first->getWorldPosition2D() + Vector2(0.0f, -0.3f * first->getBaseSize().y - 10.0f)), 0);
    ScreenManager::touchDown(0, at);
    frames(int(0.4f / GameplayTest::kFrame));
    EXPECT_FALSE(tip->isVisible());
    frames(int(0.2f / GameplayTest::kFrame));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getText(), Vostrel::TextManager::getString("LEVEL_LEMONS_01"));
    drawStack("calendar-tooltip.png");
    EXPECT_GT(whiteTextAbove(tip->getArrowPoint()), 50);
    // Sliding on to another open day moves the tip there.
    Vostrel::Widget* second = day(calendar, 1);
    ASSERT_TRUE(calendar->getButtonInfo().at(1).unlocked);
    Vector2 const to(second->getWorldPosition2D().x / screen.x, second->getWorldPosition2D().y / screen.y);
    ScreenManager::touchMoved(0, Vector2((at.x + to.x) / 2.0f, at.y), at);
    frames(1);
    ScreenManager::touchMoved(0, to, Vector2((at.x + to.x) / 2.0f, at.y));
    frames(2);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getText(), Vostrel::TextManager::getString("LEVEL_LEMONS_02"));
    EXPECT_NEAR(tip->getArrowPoint().x, second->getWorldPosition2D().x, 1.0f);
    // Lifting the finger under the tip starts nothing and hides the tip.
    ScreenManager::touchUp(0, to);
    frames(2);
    EXPECT_FALSE(calendar->isStartingLevel());
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(ScreenManager::peekTop(), calendar);
}

TEST_F(LevelSelectSandboxTest, AWrappedDaySaysWhenItOpensAndAnOpenDayStillStartsItsLevelAfterwards) {
    sql("UPDATE LevelInfo SET Type = 2, StartDate = '2099-12-31 00:00:00' WHERE Filename = 'lemons_04';");
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    tap(day(calendar, 3));
    TestScreens::flushScreenChanges();
    EXPECT_EQ(ScreenManager::peekTop()->getName(), Tumbel::SCREEN_FULL_SCREEN_ALERT);
    auto* alertText = dynamic_cast<Vostrel::Widget_Label*>(ScreenManager::peekTop()->getWidgetManager()->getWidget(100));
    ASSERT_TRUE(alertText);
    EXPECT_EQ(alertText->getText(), "Opens on December 31");
    // Closed (not timed): nothing.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    ASSERT_EQ(ScreenManager::peekTop(), calendar);
    tap(day(calendar, 1));
    TestScreens::flushScreenChanges();
    EXPECT_EQ(ScreenManager::peekTop(), calendar);
    // The first day starts its level by the pack's intro: its movie when the content has
    // one and the movie screen can be made, else the level at once.
    tap(day(calendar, 0));
    EXPECT_TRUE(calendar->isStartingLevel());
    TestScreens::flushScreenChanges();
    EXPECT_EQ(GameSettings::currentLevelName, "LEVEL_LEMONS_01");
    EXPECT_FALSE(GameSettings::mIsSandbox);
    // The movie alone, or the level (with the results portal's screen above it).
    ASSERT_GE(ScreenManager::getScreenCount(), 1);
    ASSERT_LE(ScreenManager::getScreenCount(), 2);
    unsigned int const top = ScreenManager::peekTop()->getName();
    EXPECT_TRUE(top == Tumbel::SCREEN_VIDEO ||
                dynamic_cast<GameplayTest::OpenGame*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME)))
        << top;
}

TEST_F(LevelSelectSandboxTest, AnOpenDayWithoutALevelFileIsIgnoredAndTheOthersStillStart) {
    // A damaged row: the day is open, but names no file to play.
    sql("UPDATE LevelInfo SET Filename = '' WHERE Filename = 'lemons_01';"
        "UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = 'lemons_02';");
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    tap(day(calendar, 0));
    TestScreens::flushScreenChanges();
    EXPECT_FALSE(calendar->isStartingLevel());
    ASSERT_EQ(ScreenManager::peekTop(), calendar);
    tap(day(calendar, 1));
    EXPECT_TRUE(calendar->isStartingLevel());
    TestScreens::flushScreenChanges();
    EXPECT_EQ(GameSettings::currentLevelName, "LEVEL_LEMONS_02");
}

TEST_F(LevelSelectSandboxTest, RestartRebuildsTheSandboxWorldAndTheCalendarAsksForTheNewOne) {
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    Tumbel::World* before = calendar->_world();
    ASSERT_TRUE(before);
    Vostrel::Widget* restart = calendar->getWidgetManager()->getWidget(230);
    ASSERT_TRUE(restart && restart->isVisible());
    tap(restart);
    frames(int(2.0f / GameplayTest::kFrame));
    ASSERT_EQ(ScreenManager::peekTop(), calendar);
    Tumbel::World* after = calendar->_world();
    ASSERT_TRUE(after);
    EXPECT_TRUE(sandbox()->finishedLoading());
    // The new world is stepped and the calendar reports on it (under ASan: no use of the old one).
    after->mPlayerInteracted = true;
    frames(2);
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "game_action"), 1);
}

TEST_F(LevelSelectSandboxTest, SharingHoldsTheBackButtonForTwoSecondsAndNoNetworkAsksTheDialogue) {
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    Sent sent;
    Vostrel::Widget::WidgetActionRet record;
    calendar->handleEvent(211, record, nullptr);
    EXPECT_TRUE(calendar->isTakingScreenshot());
    Vostrel::Widget* back = calendar->getWidgetManager()->getWidget(200);
    EXPECT_FALSE(back->isEnabled());
    calendar->backKeyPressed();
    calendar->handleEvent(210, record, nullptr);
    frames(int(1.9f / GameplayTest::kFrame));
    EXPECT_TRUE(calendar->isTakingScreenshot());
    EXPECT_EQ(sent.count(Vostrel::MID_PostToTwitter), 1);
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 0);
    frames(int(0.2f / GameplayTest::kFrame));
    EXPECT_FALSE(calendar->isTakingScreenshot());
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(ScreenManager::peekTop(), calendar);

    // The Facebook share with no network: the dialogue says so.
    calendar->handleEvent(210, record, nullptr);
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 1);
    Vostrel::PropertyList answer;
    answer["IsConnected"] = false;
    EXPECT_TRUE(calendar->messageRx(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_NotifyNetworkConnection, answer)));
    EXPECT_FALSE(calendar->messageRx(Vostrel::Message(Vostrel::MC_Game, Vostrel::MID_NotifyNetworkConnection, answer)));
    TestScreens::flushScreenChanges();
    ASSERT_EQ(ScreenManager::peekTop()->getName(), Tumbel::SCREEN_DIALOGUE);
}

TEST_F(LevelSelectSandboxTest, BackTwiceLeavesOnceForTheEpisodeSelect) {
    mRecorder.recorded.insert(Tumbel::SCREEN_WORLD_SELECT_V2);
    Screen_LevelSelect_Sandbox* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    calendar->backKeyPressed();
    calendar->backKeyPressed();
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "navigation_action"), 1);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
}

TEST_F(LevelSelectSandboxTest, ThePackLayoutIsAPlainFileNameOrTheDefault) {
    struct Case {
        char const* value;
        char const* layout;
    } const cases[] = {
        {"", "/Tumbel/Data/SN_LevelSelect_Sandbox.xml"},
        {"SN_LevelSelect_Sandbox_LP_GARDEN.xml", "/Tumbel/Data/SN_LevelSelect_Sandbox_LP_GARDEN.xml"},
        {"/", "/Tumbel/Data/SN_LevelSelect_Sandbox.xml"},
        {"..", "/Tumbel/Data/SN_LevelSelect_Sandbox.xml"},
        {"../Script/TQ.txt", "/Tumbel/Data/SN_LevelSelect_Sandbox.xml"},
        {"/etc/passwd", "/Tumbel/Data/SN_LevelSelect_Sandbox.xml"},
    };
    for (Case const& c : cases) {
        Vostrel::DatabaseManager::updateEntry("LevelPackInfo", "SandboxLevelSelectXML = ?", "PackName = ?",
                                              Vostrel::SqlValues{c.value, "LP_LEMONS"});
        EXPECT_EQ(Screen_LevelSelect_Sandbox::layoutForPack("LP_LEMONS"), c.layout) << c.value;
    }
    EXPECT_EQ(Screen_LevelSelect_Sandbox::layoutForPack("LP_NONE"), "/Tumbel/Data/SN_LevelSelect_Sandbox.xml");
}
