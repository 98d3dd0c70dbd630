// The earlier level grid on the real stack, pushed by its id through the factory over a
// scratch copy of the template database at a fixed clock: LP_LEMONS with stars, a found item
// and calendar levels (one opening in a second, one whose start has passed, one expired, one
// open without an end).
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/objects/Widget_ToolTip.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/legacy/Screen_LevelSelect.h"
#include "game/screens/story/NotificationSingleton.h"
#include "tests/game/screens/legacy/LegacyMenuTestSupport.h"

using Tumbel::GameSettings;
using Tumbel::Screen_LevelSelect;
using Vostrel::ScreenManager;
using Vostrel::Vector2;

namespace {

// 2026-06-15 12:00:00 UTC.
long const kNow = 1781524800;

// Drives the grid through presses, touches and messages, then reads the outcome from its widgets,
// the database, the screen stack, sent messages and drawn pixels. SetUp fixes the clock and the
// pack's rows first, because the grid reads both as it opens; a test that changes a row or a
// global setting therefore does so before openGrid. Time moves only through frames, so each wait
// is a frame count times the step, mostly 0.05 s. Opening the grid also writes to the database,
// which later grids in the same test then see.
class LevelGridTest : public LegacyTest::LegacyMenuTest {
protected:
    void SetUp() override {
        LegacyMenuTest::SetUp();
        // The clock must be fixed before mNow is read, and mNow read before the rows are written,
        // as their dates are offsets from it.
        Vostrel::DateTime::setClock([] { return kNow; });
        mNow = Vostrel::DateTime::getCurrentUnixLocalTime();
        GameSettings::currentLevelPackName = "LP_LEMONS";
        // A fixed seed makes whatever draws on std::rand repeat from run to run.
        std::srand(7);
        // The first statement levels all of the pack's rows, so that each later one states only
        // how its row differs. Row ID n is button index n - 1 and widget 299 + n: ID 5, which
        // opens in one second, is index 4 and widget 304.
        sql("UPDATE LevelInfo SET Unlocked = 0, Stars = 0, Type = 0, StartDate = NULL, EndDate = NULL,"
            " CollectibleFound = '' WHERE PackName = 'LP_LEMONS';"
            "UPDATE LevelInfo SET Unlocked = 1, Stars = 3, CollectibleFound = 'col_lemon' WHERE ID = 1;"
            "UPDATE LevelInfo SET Unlocked = 1, Stars = 1, CollectibleFound = '0' WHERE ID = 2;"
            "UPDATE LevelInfo SET Unlocked = 1, Stars = 2 WHERE ID IN (3, 4);"
            "UPDATE LevelInfo SET Type = 2, StartDate = " + date(mNow + 1) + " WHERE ID = 5;"
            "UPDATE LevelInfo SET Type = 2, StartDate = " + date(mNow - 3600) + " WHERE ID = 6;"
            "UPDATE LevelInfo SET Type = 2, Unlocked = 1, StartDate = " + date(mNow - 7200) +
            ", EndDate = " + date(mNow - 60) + " WHERE ID = 7;"
            "UPDATE LevelInfo SET Type = 2, Unlocked = 1, StartDate = " + date(mNow - 7200) + " WHERE ID = 8;");
    }

    Screen_LevelSelect* openGrid() { return open<Screen_LevelSelect>(Tumbel::SCREEN_LEVEL_SELECT); }
    // The index counts from 0. The result is null when the widget is absent or is not a push
    // button.
    static Vostrel::Widget_PushButton* level(Screen_LevelSelect* grid, int i) {
        return dynamic_cast<Vostrel::Widget_PushButton*>(grid->getWidgetManager()->getWidget(300 + i));
    }
    // The placeholder text lets a comparison fail with a readable message where there is no button
    // or no texture.
    static std::string face(Vostrel::Widget_PushButton* button) {
        return button && button->getTexture() ? button->getTexture()->getFileName() : "<none>";
    }
    // Gives an SQL expression, not a value, so it has to be joined into the statement without
    // quotes for SQLite to evaluate it.
    static std::string date(long seconds) { return "datetime(" + std::to_string(seconds) + ", 'unixepoch')"; }
    // Touches take fractions of the screen, while widgets stand in pixels of a 1280 by 720 view: x
    // = 640 becomes 0.5.
    static Vector2 relative(Vostrel::Widget* widget) {
        Vector2 const p = widget->getWorldPosition2D();
        return Vector2(p.x / 1280.0f, p.y / 720.0f);
    }
    // Pixels of the rectangle around the point whose colour passes the test.
    template <class Test>
    int around(Vector2 const& at, int half, Test test) const {
        // Looks at (2 * half) squared positions, so half = 40 gives 6400. Clamping keeps reads on
        // the screen, but near a border it counts the edge pixels more than once.
        int n = 0;
        for (int y = int(at.y) - half; y < int(at.y) + half; ++y) {
            for (int x = int(at.x) - half; x < int(at.x) + half; ++x) {
                n += test(pixelAt(std::clamp(x, 0, 1279), std::clamp(y, 0, 719))) ? 1 : 0;
            }
        }
        return n;
    }
    static int liveParticles(Screen_LevelSelect* grid) {
        int n = 0;
        for (Vostrel::Particle const& p : grid->getParticles()->mParticles) {
            // The alive flag is counted rather than the container's size, since an entry can be
            // there without being alive.
            n += p.mAlive ? 1 : 0;
        }
        return n;
    }

    long mNow = 0;
};

} // namespace

TEST_F(LevelGridTest, LevelsTakeTheirLooksAndCalendarStatesFromTheDatabase) {
    // Capturing starts before the grid is opened, so the check at the end also covers severe
    // messages logged while it is built.
    LegacyTest::Log log;
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getLayoutPath(), "/Tumbel/Data/SN_LevelSelect_LP_LEMONS.xml");
    Vostrel::WidgetManager* wm = grid->getWidgetManager();
    auto text = [&](int id) { return dynamic_cast<Vostrel::Widget_Label*>(wm->getWidget(id))->mText; };
    // The 8 is the sum of the stars set up above: 3 + 1 + 2 + 2. The total comes from the game's
    // own count.
    EXPECT_EQ(text(100), "8/" + std::to_string(GameSettings::getTotalStarCountForChapter("LP_LEMONS")));
    EXPECT_EQ(text(110), GameSettings::getChapterTitle("LP_LEMONS"));
    EXPECT_EQ(text(111), GameSettings::getChapterTitleShort("LP_LEMONS"));
    EXPECT_EQ(Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup, 2);

    // Open levels: number and star look (even and odd sets); 2 stars at 2 and 3 take 602 and 606.
    struct Look {
        int index;
        char const* face;
        bool unlocked;
    };
    // The digit in the name is the star count, and odd indexes take the "odd" set: index 3 has 2
    // stars, so calendar_day_odd_2. Index 5 was stored locked, yet is expected unlocked, because
    // its start passed an hour ago. Indexes 4 and 6 get the clear face, unlike index 8, a plain
    // locked level.
    for (Look const look : {Look{0, "calendar_day_3", true}, Look{1, "calendar_day_odd_1", true},
                            Look{2, "calendar_day_2", true}, Look{3, "calendar_day_odd_2", true},
                            Look{4, "clear.webp", false}, Look{5, "calendar_day_odd_0", true},
                            Look{6, "clear.webp", false}, Look{7, "calendar_day_odd_0", true},
                            Look{8, "calendar_day_closed", false}}) {
        SCOPED_TRACE(look.index);
        // A look without a dot gets ".png" added; "clear.webp" already has its extension and stays
        // as it is.
        EXPECT_EQ(face(level(grid, look.index)), std::string("/Tumbel/Textures/") + look.face +
                                                     (std::string(look.face).find('.') == std::string::npos ? ".png" : ""));
        EXPECT_EQ(grid->getButtons().at(look.index).unlocked, look.unlocked);
    }
    EXPECT_EQ(level(grid, 0)->getDisplayText(), "1");
    // A locked level shows no number.
    EXPECT_EQ(level(grid, 8)->getDisplayText(), "");
    EXPECT_EQ(grid->getButtons().at(0).fileName, "lemons_01");
    // The gift's button waits at size 0; the teaser and the gift; ten rows, ten buttons.
    EXPECT_EQ(level(grid, 5)->getBaseSize(), Vector2(0.0f, 0.0f));
    // The teaser belongs to ID 5, whose start is still ahead, and the gift to ID 6, whose start
    // has passed while its row was locked. IDs 7 and 8 were already unlocked and add neither.
    EXPECT_EQ(grid->getBoard().getTeasers().size(), 1u);
    EXPECT_EQ(grid->getBoard().getGifts().size(), 1u);
    for (int i = 10; i < 20; ++i) {
        EXPECT_FALSE(level(grid, i)->isVisible()) << i;
    }
    // The passed start is stored open; the expired level keeps its row as it was.
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE ID = 6"), 1);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE ID = 7"), 1);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE ID = 5"), 0);
    // The found item's marker takes its picture; the template is hidden.
    Vostrel::Widget* marker = wm->getWidget(500);
    ASSERT_TRUE(marker && marker->getTexture(0));
    EXPECT_EQ(marker->getTexture(0)->getFileName(), "/Tumbel/Textures/col_lemon.png");
    EXPECT_FALSE(wm->getWidget(499)->isVisible());
    // The template's "none" ('0') names no item: no marker.
    EXPECT_FALSE(wm->getWidget(501));
    // The fit rule keeps scale 1 for a sprite or a button without a size.
    Vostrel::Sprite empty("empty", Vector2(0.0f, 0.0f), 0.0f, Vector2(3.0f, 3.0f), 0);
    // The sprite starts at scale 3, so reading 1 afterwards proves that fit set the scale and did
    // not just leave it alone.
    Tumbel::CalendarBoard::fit(&empty, level(grid, 0));
    EXPECT_EQ(empty.getLocalScale2D(), Vector2(1.0f, 1.0f));
    Vostrel::Sprite* teaser = grid->getBoard().getTeasers()[0];
    Vostrel::Widget_PushButton flat(1, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f));
    Tumbel::CalendarBoard::fit(teaser, &flat);
    EXPECT_EQ(teaser->getLocalScale2D(), Vector2(1.0f, 1.0f));
    // Fits the teaser to its own button again, because the call with the flat button reset its
    // scale and the pixel checks below need its real size.
    Tumbel::CalendarBoard::fit(teaser, level(grid, 4));
    for (int id : {300, 301, 302, 303, 304, 500}) {
        EXPECT_FALSE(LegacyTest::showsMissingTexture(wm->getWidget(id))) << id;
    }

    // At pixels: the teaser's gift over level 5, the marker's lemon, the numbers' looks.
    frames(3, 0.05f);
    // Only 0.15 s has run by now, less than the 0.25 s a gift waits, so the picture is taken
    // before any gift opens.
    drawStack("level-grid.png");
    auto blue = [](Vostrel::Color const& c) { return c.b > 180 && c.r < 120; };
    auto yellow = [](Vostrel::Color const& c) { return c.r > 200 && c.g > 170 && c.b < 120; };
    // The window holds 6400 pixels, so 300 asks for about 5 % of it; this leaves room for changes
    // in scale or filtering.
    EXPECT_GT(around(level(grid, 4)->getWorldPosition2D(), 40, blue), 300) << "the teaser's wrapping";
    EXPECT_EQ(around(level(grid, 6)->getWorldPosition2D(), 40, blue), 0) << "no icon over the expired level";
    EXPECT_GT(around(marker->getWorldPosition2D(), 18, yellow), 60) << "the lemon marker";
    EXPECT_TRUE(log.severe.empty());
}

TEST_F(LevelGridTest, GiftsOpenInTurnAfterTheTransitionAndTheirButtonsGrow) {
    // Adds a second gift at index 9 beside the one at index 5. The row has to be written before
    // the grid opens, since the gifts are found then.
    sql("UPDATE LevelInfo SET Type = 2, StartDate = " + date(mNow - 60) + " WHERE ID = 10;");
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->getBoard().getGifts().size(), 2u);
    Vostrel::Sprite* first = grid->getBoard().getGifts()[0];
    Vostrel::Sprite* second = grid->getBoard().getGifts()[1];
    // Entered without a transition (no phase 4 comes): the first update arms the wait, and
    // 0.25 s later the first gift opens with its burst; the second waits.
    EXPECT_EQ(level(grid, 5)->getBaseSize(), Vector2(0.0f, 0.0f));
    frames(4, 0.05f);
    // After 4 frames, 0.2 s, the wait still runs and the index is -1; 2 more make 0.3 s, which is
    // past 0.25 s.
    EXPECT_EQ(grid->getBoard().getCurrentGift(), -1);
    frames(2, 0.05f);
    EXPECT_EQ(grid->getBoard().getCurrentGift(), 0);
    ASSERT_TRUE(first->getCurrentAnimation() && second->getCurrentAnimation());
    EXPECT_EQ(first->getCurrentAnimation()->getName(), "open");
    EXPECT_NE(second->getCurrentAnimation()->getName(), "open");
    EXPECT_GE(liveParticles(grid), 6);
    EXPECT_LE(liveParticles(grid), 8);
    drawStack("level-grid-gift-opening.png");

    // Each gift fades over a second once its opening ends, growing its button back; both go
    // once the second has faded.
    Vector2 const full = level(grid, 0)->getBaseSize();
    bool grew = false;
    // The limit of 200 frames, 10 s, makes a gift that never finishes fail the checks below
    // instead of hanging the test.
    for (int i = 0; i < 200 && !grid->getBoard().getGifts().empty(); ++i) {
        frames(1, 0.05f);
        float const w = level(grid, 5)->getBaseSize().x;
        // Only a width strictly between 0 and full counts, so a button that jumps straight to its
        // full size would not pass.
        grew = grew || (w > 0.0f && w < full.x);
        if (grid->getBoard().getCurrentGift() == 1) {
            EXPECT_EQ(grid->getBoard().getGifts().size(), 2u) << "kept until the second has faded";
        }
    }
    EXPECT_TRUE(grew);
    EXPECT_TRUE(grid->getBoard().getGifts().empty());
    EXPECT_NEAR(level(grid, 5)->getBaseSize().x, full.x, 1.0f);
    EXPECT_NEAR(level(grid, 9)->getBaseSize().x, full.x, 1.0f);
}

TEST_F(LevelGridTest, PressesStartOpenLevelsAlertClosedCalendarDaysAndBounceLockedOnes) {
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    // A plain locked level bounces for 0.25 s.
    press(grid, 308);
    EXPECT_FLOAT_EQ(grid->getButtonJiggle(8), 0.25f);
    // After 0.1 s the bounce is still running, so the scale is off 1; 4 more frames bring the
    // total to 0.3 s, past its 0.25 s.
    frames(2, 0.05f);
    EXPECT_NE(level(grid, 8)->getLocalScale2D().x, 1.0f);
    frames(4, 0.05f);
    EXPECT_EQ(grid->getButtonJiggle(8), 0.0f);
    EXPECT_EQ(ScreenManager::peekTop(), grid);

    // The expired calendar level tells its release date; its row stays as it was.
    press(grid, 306);
    // The press only asks for the alert; this update puts it on the stack, where recordedTop can
    // find it.
    ScreenManager::update(0.0f);
    MenuTest::RecordedScreen* alert = recordedTop();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->getName(), unsigned(Tumbel::SCREEN_FULL_SCREEN_ALERT));
    EXPECT_EQ(alert->properties.getString("Text"), "Opens on June 15");
    // The row is flagged unlocked, so it is the passed EndDate that turns the press into an alert,
    // and the flag must survive that.
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE ID = 7"), 1);
    // Clears the alert and the grid together. Pointers into the old grid must not be used after
    // this, so the grid is opened and fetched anew.
    leaveAll();

    // The teaser's level alerts and squashes its icon.
    grid = openGrid();
    ASSERT_TRUE(grid);
    Vostrel::Sprite* teaser = grid->getBoard().getTeasers()[0];
    // The resting scale is taken before the press, since fit rarely leaves it at 1 and the squash
    // can only be seen against it.
    Vector2 const rest = teaser->getLocalScale2D();
    press(grid, 304);
    ScreenManager::update(0.0f);
    ASSERT_TRUE(recordedTop());
    EXPECT_EQ(recordedTop()->getName(), unsigned(Tumbel::SCREEN_FULL_SCREEN_ALERT));
    // The alert comes off first, so that the grid is on top again for the squash and the next
    // press.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    frames(2, 0.05f);
    EXPECT_NE(teaser->getLocalScale2D().x, rest.x);

    // An open level starts its file.
    press(grid, 301);
    TestScreens::flushScreenChanges();
    // Searches the whole stack, so the game screen need not be the top one. Index 1 is the second
    // level, hence the file name checked next.
    EXPECT_NE(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME), nullptr) << testing::PrintToString(stackNames());
    EXPECT_EQ(GameSettings::currentLevelName, "LEVEL_LEMONS_02");
}

TEST_F(LevelGridTest, TheToolTipNamesAHeldLevelAndAPressUnderItIsIgnored) {
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    Tumbel::Widget_ToolTip* tip = grid->getToolTip();
    Vector2 const at = relative(level(grid, 2));
    ScreenManager::touchDown(0, at);
    // The hold is checked on both sides of its half second: 9 frames make 0.45 s, and 3 more make
    // 0.6 s.
    frames(9, 0.05f);
    EXPECT_FALSE(tip->isVisible());
    frames(3, 0.05f);
    EXPECT_TRUE(tip->isVisible()) << "shown after half a second";
    EXPECT_EQ(tip->getText(), Vostrel::TextManager::getString("LEVEL_LEMONS_03"));
    drawStack("level-grid-tool-tip.png");
    auto white = [](Vostrel::Color const& c) { return c.r > 245 && c.g > 245 && c.b > 245; };
    // The window is centred 60 pixels away from the button in y, where the tip is drawn, so white
    // on the button's own face counts less.
    EXPECT_GT(around(level(grid, 2)->getWorldPosition2D() - Vector2(0.0f, 60.0f), 40, white), 30);
    // A press while it stands starts nothing.
    press(grid, 301);
    EXPECT_EQ(ScreenManager::peekTop(), grid);
    // Lifting the finger hides it at once.
    ScreenManager::touchUp(0, at);
    frames(2, 0.05f);
    // The held level is an open one, so without the tip this release would have started it.
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(grid->getToolTipCount(), 0);
    EXPECT_EQ(ScreenManager::peekTop(), grid) << "the release under the tip starts nothing";

    // Leaving the button hides it 0.75 s later.
    ScreenManager::touchDown(0, at);
    frames(12, 0.05f);
    ASSERT_TRUE(tip->isVisible());
    // The finger moves to y = 0.95, which is pixel 684 of 720, without lifting. The tip must
    // outlast 13 frames, 0.65 s, and be gone after 17, 0.85 s.
    ScreenManager::touchMoved(0, Vector2(at.x, 0.95f), at);
    frames(13, 0.05f);
    EXPECT_TRUE(tip->isVisible());
    frames(4, 0.05f);
    EXPECT_FALSE(tip->isVisible());
    ScreenManager::touchUp(0, Vector2(at.x, 0.95f));
    frames(1);
}

TEST_F(LevelGridTest, BackLeavesOnceAndSharingHoldsEverythingUntilThePostIsOut) {
    MenuTest::SentMessages sent;
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    grid->getWidgetManager()->getWidget(211)->setVisible(true);
    // Twitter: the buttons fade out, the post with a capture after 1 s, then they come back.
    press(grid, 211);
    EXPECT_TRUE(grid->isSharing());
    EXPECT_FALSE(grid->getWidgetManager()->getWidget(200)->isEnabled());
    // press calls handleEvent directly and so passes by the disabled state of the widget; what is
    // tested is the grid's own refusal while it shares.
    press(grid, 200);
    press(grid, 301);
    EXPECT_EQ(ScreenManager::peekTop(), grid) << "events are ignored while sharing";
    // The post is due after 1 s: 19 frames make 0.95 s and must send nothing, 3 more make 1.1 s
    // and must send exactly one.
    frames(19, 0.05f);
    EXPECT_EQ(sent.count(Vostrel::MID_PostToTwitter), 0);
    frames(3, 0.05f);
    EXPECT_EQ(sent.count(Vostrel::MID_PostToTwitter), 1);
    // Waits at most 2 s more for the share to end, so a share that gets stuck fails the next
    // check.
    for (int i = 0; i < 40 && grid->isSharing(); ++i) {
        frames(1, 0.05f);
    }
    EXPECT_FALSE(grid->isSharing());
    EXPECT_TRUE(grid->getWidgetManager()->getWidget(200)->isEnabled());

    // The network answer passes on unless a Facebook share waits for it.
    Vostrel::PropertyList disconnected;
    disconnected["IsConnected"] = 0;
    // The same message is given twice. With no share waiting it returns false and stays open to
    // other receivers; after the press of 210 the grid consumes it and shows the network error.
    EXPECT_FALSE(grid->messageRx(message(Vostrel::MID_NotifyNetworkConnection, disconnected)));
    press(grid, 210);
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 1);
    EXPECT_TRUE(grid->messageRx(message(Vostrel::MID_NotifyNetworkConnection, disconnected)));
    TestScreens::flushScreenChanges();
    MenuTest::RecordedScreen* dialogue = recordedTop();
    ASSERT_TRUE(dialogue);
    EXPECT_EQ(dialogue->getName(), unsigned(Tumbel::SCREEN_DIALOGUE));
    EXPECT_EQ(dialogue->properties.getInt("ID", 0), 6);
    EXPECT_EQ(dialogue->properties.getString("Body"), Vostrel::TextManager::getString("ERROR_NETWORK"));
    // The dialogue has to go before the back key is tried, so that the grid is the top screen when
    // it leaves.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();

    // Back twice: one episode select.
    grid->backKeyPressed();
    // The second call comes before the changes are flushed, while the grid still exists. If it
    // were not ignored, the stack could end up with a second entry.
    grid->backKeyPressed();
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}));
}

TEST_F(LevelGridTest, TheShareTextNamesThePackThroughNamedValues) {
    // Listens beside the game's own receivers, because only the values inside the message show how
    // the text was put together. The grid is opened after it, so it is in place when the post goes
    // out.
    struct Catch : Vostrel::MessageReceiver {
        Catch() : MessageReceiver(Vostrel::MC_Game) {}
        bool messageRx(Vostrel::Message const& m) override {
            if (m.mID == Vostrel::MID_PostToTwitter) {
                text = m.mProperties.getString("message");
                capture = m.mProperties.getInt("capture_screen", 0);
            }
            // Returning false leaves the message unconsumed, so the listener does not change what
            // the others receive.
            return false;
        }
        std::string text;
        int capture = 0;
    } caught;
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    press(grid, 211);
    // 25 frames make 1.25 s, past the 1 s after which the post is sent.
    frames(25, 0.05f);
    EXPECT_EQ(caught.capture, 1);
    EXPECT_EQ(caught.text, std::string(Tumbel::CalendarShare::kHandle) + "I earned every star in " +
                               Vostrel::TextManager::getString("LP_LEMONS_TITLE") + "!" +
                               Tumbel::CalendarShare::kTag);
}

TEST_F(LevelGridTest, StorylineMusicLanguagesAndPacksWithoutLevelsOrWithTooMany) {
    // Storyline 1001 asks for music 3.
    GameSettings::currentStoryline = 1001;
    // The music is requested as the grid opens, so the storyline must be set before this call.
    ASSERT_TRUE(openGrid());
    EXPECT_EQ(Vostrel::SoundManager::getInstancePtr()->mRequestedMusicGroup, 3);
    leaveAll();
    GameSettings::currentStoryline = 1000;

    // In the Chinese languages the numbers use the reduced text area.
    for (int language : {10, 11, 0}) {
        // Each language needs a new grid, because the padding is compared on buttons freshly built
        // under it.
        Vostrel::TextManager::mCurrentLanguage = static_cast<Vostrel::Language>(language);
        Screen_LevelSelect* grid = openGrid();
        ASSERT_TRUE(grid);
        Vostrel::Widget_PushButton* b = level(grid, 0);
        if (language == 0) {
            EXPECT_LT(b->mVerticalTextPadding, 0.5f * b->getBaseSize().y);
        } else {
            // The padding follows the button's height: a button 100 high gets 65, leaving 35 for
            // the number.
            EXPECT_FLOAT_EQ(b->mVerticalTextPadding, 0.65f * b->getBaseSize().y) << language;
        }
        leaveAll();
    }
    // The language is a static that outlives the grid, so it is set back before the remaining
    // cases.
    Vostrel::TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;

    // No pack: the listing is asked for and every button keeps its layout look.
    {
        MenuTest::SentMessages sent;
        GameSettings::currentLevelPackName.clear();
        Screen_LevelSelect* grid = openGrid();
        ASSERT_TRUE(grid);
        // Counting starts before the grid opens, as the request is sent during its entry.
        EXPECT_EQ(sent.count(Vostrel::MID_RequestDirectoryListing), 1);
        EXPECT_TRUE(grid->getButtons().empty());
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(level(grid, i)->isVisible()) << i;
            EXPECT_EQ(face(level(grid, i)), "/Tumbel/Textures/calendar_day_closed.png");
        }
        EXPECT_TRUE(grid->messageRx(message(Vostrel::MID_NotifyDirectoryListing)));
        leaveAll();
        GameSettings::currentLevelPackName = "LP_LEMONS";
    }

    // Twenty-one rows: twenty buttons; the last row gets no button and no write.
    LegacyTest::Log log;
    for (int i = 0; i < 11; ++i) {
        // These 11 rows join the pack's 10. Each is a calendar level whose start has passed, so
        // each one the grid handles is stored as unlocked. That makes the cut visible: ID 909 is
        // row 20 and turns to 1, ID 910 is row 21 and stays 0.
        sql("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Type, StartDate) VALUES (" +
            std::to_string(900 + i) + ", 'LEVEL_EXTRA_" + std::to_string(i) + "', 'extra_" + std::to_string(i) +
            "', 'LP_LEMONS', 0, 2, " + date(mNow - 60) + ");");
    }
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getButtons().size(), 20u);
    EXPECT_EQ(grid->getLevelNames().size(), 20u);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE ID = 909"), 1);
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelInfo WHERE ID = 910"), 0);
    EXPECT_TRUE(log.has("has 21 levels; the grid shows the first 20"));
}

TEST_F(LevelGridTest, ThePacksLayoutIsAPlainFileNameOrTheDefault) {
    struct Row {
        char const* column;
        char const* path;
        bool logged;
    };
    // The last two rows end at the same default layout, but only the path that climbs out of the
    // folder is logged; an empty column is an ordinary case.
    for (Row const row : {Row{"SN_LevelSelect_LP_GARDEN.xml", "/Tumbel/Data/SN_LevelSelect_LP_GARDEN.xml", false},
                          Row{"", "/Tumbel/Data/SN_LevelSelect.xml", false},
                          Row{"../x.xml", "/Tumbel/Data/SN_LevelSelect.xml", true}}) {
        SCOPED_TRACE(row.column);
        // A new capture for each row keeps one row's message from counting for another.
        LegacyTest::Log log;
        sql(std::string("UPDATE LevelPackInfo SET LevelSelectXML = '") + row.column + "' WHERE PackName = 'LP_LEMONS';");
        Screen_LevelSelect* grid = openGrid();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->getLayoutPath(), row.path);
        EXPECT_EQ(log.has("not a plain file name"), row.logged);
        // The choice of layout does not touch the level rows, so all ten buttons are there in each
        // case.
        EXPECT_EQ(grid->getButtons().size(), 10u);
        leaveAll();
    }
}

TEST_F(LevelGridTest, TheRebuildMakesANewGridAndScreensGoneMidGiftLeaveNothing) {
    Screen_LevelSelect* grid = openGrid();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->getBoard().getGifts().size(), 1u);
    Tumbel::NotificationSingleton* centre = Tumbel::NotificationSingleton::getInstancePtr();
    centre->mReloadPending = true;
    // The pending reload is acted on in draw, and the update that follows applies the change of
    // screens.
    centre->draw(nullptr);
    ScreenManager::update(0.0f);
    EXPECT_FALSE(centre->mReloadPending);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_LEVEL_SELECT});
    // The rebuilt grid finds the gift's level already stored open: no gift this time.
    grid = dynamic_cast<Screen_LevelSelect*>(ScreenManager::peekTop());
    // The rebuild replaced the screen, so the old pointer is dead and the new grid is fetched from
    // the stack.
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->getBoard().getGifts().empty());
    leaveAll();

    // Gone mid-gift (the sanitiser build checks that nothing leaks), and never entered.
    sql("UPDATE LevelInfo SET Unlocked = 0 WHERE ID = 6;");
    // The first grid stored this level as unlocked, so the row was locked again to bring its gift
    // back.
    grid = openGrid();
    ASSERT_TRUE(grid);
    // 8 frames make 0.4 s: the gift has begun to open after 0.25 s but has not yet faded, so the
    // screen goes with the animation running.
    frames(8, 0.05f);
    ASSERT_EQ(grid->getBoard().getCurrentGift(), 0);
    leaveAll();
    // A screen that was never pushed belongs to the caller, and its destructor has to cope with
    // members that entry never filled.
    delete Tumbel::ScreenLoader::createScreen(Tumbel::SCREEN_LEVEL_SELECT);
}
