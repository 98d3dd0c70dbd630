// The episode select on the menus' GL fixture with the built content, over a pack table of
// packs 10 and 11 (storyline 1000), 12 (1001), a hidden 13 and 58 (beyond the card ids),
// with a recording loader for the screens it leaves for.
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "game/screens/menus/Screen_WorldSelect_v2.h"
#include "tests/game/screens/MenuTestSupport.h"

#include <algorithm>

using Tumbel::GameSettings;
using Tumbel::Screen_WorldSelect_v2;
using Vostrel::ScreenManager;
using Vostrel::Vector2;

namespace {

using Sent = MenuTest::SentMessages;

// The fixture builds the real episode select, and the tests drive it through widget ids made of a
// pack's ID plus a fixed offset: 592 the star counter, 692 the card, 892 its shadow, 942 the title
// bar, 992 the play button and 1892 the page. Pack 10 thus has counter 602, card 702, bar 952 and
// page 1902, and pack 58 has play button 1050. Pages are counted from zero over the shown packs,
// so pack 58 is on page 3.
class EpisodeSelectTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        // Taking the episode select out of the recorded set gets the real screen built, which the
        // cast in open() relies on. The sandbox is put in, so leaving for it can be checked by
        // name and properties without building it.
        mRecorder.recorded.erase(Tumbel::SCREEN_WORLD_SELECT_V2);
        mRecorder.recorded.insert(Tumbel::SCREEN_GAME_SANDBOX);
        Vostrel::TextureManager::getManager()->loadTextureAtlas("/Tumbel/Textures/world_select_atlas.imagelist",
                                                                Vostrel::SharedPtr<Vostrel::Callback>());
        // The built content's own rows go first, so the page counts depend on these five packs
        // alone. Packs 12, 13 and 58 borrow the subtitles, textures and sandbox levels of packs 10
        // and 11.
        sql("DELETE FROM LevelPackInfo;"
            "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, SubtitleText, MainTexture, Sandbox_Level)"
            " VALUES (10, 1000, 'LP_LEMONS', 0, 'LP_LEMONS_SUBTITLE', 'LP_LEMONS_main.png', 'lemons_sandbox'),"
            " (11, 1000, 'LP_GARDEN', 0, 'LP_GARDEN_SUBTITLE', 'LP_GARDEN_main.png', 'garden_sandbox'),"
            " (12, 1001, 'LP_BRAMP', 0, 'LP_GARDEN_SUBTITLE', 'LP_GARDEN_main.png', 'garden_sandbox'),"
            " (13, 1000, 'LP_HIDDEN', 1, 'LP_GARDEN_SUBTITLE', 'LP_GARDEN_main.png', 'garden_sandbox'),"
            " (58, 1000, 'LP_LATE', 0, 'LP_GARDEN_SUBTITLE', 'LP_LEMONS_main.png', 'lemons_sandbox');");
        // The stored index is static and picks the first page when no property does, so a value
        // left by an earlier test would open another page.
        GameSettings::currentLevelPackViewIndex = 0;
    }

    // Commits the push, runs one update of no length, then one real frame. An ASSERT macro cannot
    // be used in a function that returns a value, so a failed cast is only recorded here and
    // callers must assert the pointer before using it.
    Screen_WorldSelect_v2* open(Vostrel::PropertyList properties = Vostrel::PropertyList()) {
        ScreenManager::pushScreen(Tumbel::SCREEN_WORLD_SELECT_V2, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        auto* screen = dynamic_cast<Screen_WorldSelect_v2*>(ScreenManager::peekTop());
        EXPECT_TRUE(screen && screen->isLoaded());
        ScreenManager::update(1.0f / 60.0f);
        return screen;
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ScreenManager::update(1.0f / 60.0f);
        }
    }
    static Vostrel::Widget* widget(Screen_WorldSelect_v2* s, int id) { return s->getWidgetManager()->getWidget(id); }
    // Hands the event straight to the screen without a hit test, so a widget on a page out of view
    // can be chosen too.
    static void event(Screen_WorldSelect_v2* s, int id) {
        Vostrel::Widget::WidgetActionRet record;
        s->handleEvent(id, record, widget(s, id));
    }
};

} // namespace

TEST_F(EpisodeSelectTest, OnePageAPackInTableOrderWithItsCardBarCounterAndPlayButton) {
    Screen_WorldSelect_v2* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->getPager());
    EXPECT_EQ(screen->getPager()->mGroupCount, 4);
    int const ids[] = {10, 11, 12, 58};
    for (int k = 0; k < 4; ++k) {
        int const p = ids[k];
        Vostrel::Widget* page = widget(screen, p + 1892);
        ASSERT_TRUE(page) << p;
        // Page centres are 1440 units apart: 721 for page 0, 2161 for page 1, 3601 for page 2 and
        // 5041 for page 3.
        EXPECT_FLOAT_EQ(page->getLocalPosition2D().x, 1.0f + float(2 * k + 1) * 720.0f) << p;
        for (int offset : {592, 692, 892, 942, 992}) {
            EXPECT_TRUE(widget(screen, p + offset)) << p << " + " << offset;
        }
        EXPECT_EQ(screen->getButtonInfo().at(p + 992).pageIndex, k);
        // English shows no title bars.
        EXPECT_FALSE(widget(screen, p + 942)->isVisible());
    }
    EXPECT_FALSE(widget(screen, 13 + 1892));
    // The pack index skips the hidden pack as well: pack 58 is the fifth row, yet its index is 3.
    EXPECT_EQ(screen->getButtonInfo().at(1050).packIndex, 3);
    // The first pack's counter: ten levels of three stars.
    EXPECT_EQ(dynamic_cast<Vostrel::Widget_Label*>(widget(screen, 602))->getText(), "0/30");
    // By the offsets these ids fit no pack in the table: 701, for example, would be the card of a
    // pack 9. The widgets do exist on the screen and have to stay hidden.
    for (int id : {101, 701, 751, 601, 951, 901, 17}) {
        EXPECT_FALSE(widget(screen, id)->isVisible()) << id;
    }
    // Any other language shows them.
    ScreenManager::popAllScreens();
    // The first screen has to be gone before the language changes, so that the next open() builds
    // a new one in that language.
    ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    Vostrel::TextManager::mCurrentLanguage = Vostrel::Language(2);
    screen = open();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(widget(screen, 10 + 942)->isVisible());
    // White letters in their black outline, on the dark bar and on the sky.
    for (int id : {10 + 942, 10 + 592}) {
        auto* label = dynamic_cast<Vostrel::Widget_Label*>(widget(screen, id));
        ASSERT_TRUE(label) << id;
        EXPECT_EQ(label->mTextColor, Vostrel::Color(255, 255, 255, 255)) << id;
    }
}

TEST_F(EpisodeSelectTest, TheFirstPageIsChosenByStorylineByEpisodeOrByTheStoredIndexWithinThePages) {
    // Stored index 9 is beyond the four pages and is brought down to the last, 3, while 2 is taken
    // as it is. Storyline 1001 begins with pack 12 on page 2, and LP_GARDEN is pack 11 on page 1.
    // Both property cases store 0, so ignoring the property would show page 0 and fail.
    struct Case {
        char const* key;
        Vostrel::Property value;
        int stored;
        int page;
    } const cases[] = {
        {nullptr, Vostrel::Property(0), 9, 3},
        {nullptr, Vostrel::Property(0), 2, 2},
        {"StorylineToDisplay", Vostrel::Property(1001), 0, 2},
        {"EpisodeToDisplay", Vostrel::Property(std::string("LP_GARDEN")), 0, 1},
    };
    for (Case const& c : cases) {
        GameSettings::currentLevelPackViewIndex = c.stored;
        Vostrel::PropertyList properties;
        if (c.key) {
            properties[c.key] = c.value;
        }
        Screen_WorldSelect_v2* screen = open(properties);
        ASSERT_TRUE(screen);
        frames(2);
        EXPECT_EQ(screen->getCurrentPage(), c.page) << (c.key ? c.key : "stored") << " " << c.stored;
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        TestScreens::flushScreenChanges();
    }
}

TEST_F(EpisodeSelectTest, AnotherPagesCardOnlyDolliesThereASecondChoiceOpensTheSandbox) {
    Screen_WorldSelect_v2* screen = open();
    ASSERT_TRUE(screen);
    // Card 703 belongs to pack 11 on page 1 while page 0 is showing, so this first choice may only
    // start the turn.
    event(screen, 703);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
    // Twelve frames, a fifth of a second, are enough for a page turn; the other tests wait as long
    // after an arrow.
    frames(int(0.2f * 60));
    EXPECT_EQ(screen->getCurrentPage(), 1);
    event(screen, 703);
    TestScreens::flushScreenChanges();
    // The sandbox takes the episode select's place on the stack instead of lying over it.
    ASSERT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_GAME_SANDBOX});
    // The level is the pack's Sandbox_Level with ".png" added.
    EXPECT_EQ(recordedTop()->properties["Level"].asString(), "garden_sandbox.png");
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_GARDEN");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 1);
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    EXPECT_EQ(GameSettings::currentLevelPackViewIndex, 1);
}

TEST_F(EpisodeSelectTest, ArrowsTurnPagesDragsMoveNothingAndPack58OpensOnlyByItsPlayButton) {
    Screen_WorldSelect_v2* screen = open();
    ASSERT_TRUE(screen);
    // Widget 30 is the arrow back and 31 the arrow forward; each is hidden at the end where it has
    // no page to turn to.
    EXPECT_FALSE(widget(screen, 30)->isVisible());
    EXPECT_TRUE(widget(screen, 31)->isVisible());
    // A drag along the bottom, clear of the buttons.
    ScreenManager::touchDown(0, Vector2(0.95f, 0.9f));
    frames(1);
    // Ten moves of 0.033 carry the finger from 0.95 to 0.62, a third of the screen's width, each
    // move also passing the position before it.
    for (int i = 1; i <= 10; ++i) {
        ScreenManager::touchMoved(0, Vector2(0.95f - 0.033f * float(i), 0.9f),
                                  Vector2(0.95f - 0.033f * float(i - 1), 0.9f));
        frames(1);
    }
    ScreenManager::touchUp(0, Vector2(0.62f, 0.9f));
    // Half a second outlasts a page turn, so a turn started by the drag would show in the page
    // number.
    frames(30);
    EXPECT_EQ(screen->getCurrentPage(), 0);
    for (int i = 0; i < 3; ++i) {
        event(screen, 31);
        frames(12);
    }
    EXPECT_EQ(screen->getCurrentPage(), 3);
    EXPECT_TRUE(widget(screen, 30)->isVisible());
    EXPECT_FALSE(widget(screen, 31)->isVisible());
    // Pack 58's card answers nothing; its play button opens it.
    event(screen, 750);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
    event(screen, 1050);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_GAME_SANDBOX});
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_LATE");
}

TEST_F(EpisodeSelectTest, APressedCardMovesAndComesBackItsShadowStaysHidden) {
    Screen_WorldSelect_v2* screen = open();
    ASSERT_TRUE(screen);
    Vostrel::Widget* card = widget(screen, 702);
    Vostrel::Widget* bar = widget(screen, 952);
    Vector2 const home = card->getLocalPosition2D();
    Vector2 const barHome = bar->getLocalPosition2D();
    screen->handleFocus(card, Vostrel::FE_FINGER_DOWN);
    EXPECT_FALSE(widget(screen, 902)->isVisible());
    // The press shifts the card by 15.36 units across and 10.08 down, and the title bar moves
    // across with it.
    EXPECT_NEAR(card->getLocalPosition2D().x - home.x, 0.012f * 1280.0f, 0.01f);
    EXPECT_NEAR(card->getLocalPosition2D().y - home.y, 0.014f * 720.0f, 0.01f);
    EXPECT_NEAR(bar->getLocalPosition2D().x - barHome.x, 0.012f * 1280.0f, 0.01f);
    screen->handleFocus(card, Vostrel::FE_FINGER_UP);
    EXPECT_NEAR(card->getLocalPosition2D().x, home.x, 0.01f);
    EXPECT_NEAR(card->getLocalPosition2D().y, home.y, 0.01f);
    EXPECT_FALSE(widget(screen, 902)->isVisible());
}

TEST_F(EpisodeSelectTest, OneContentUpdateRequestBackLeavesOnceAndAContextLossRebuildsTheEntryPage) {
    // Has to exist before open(), or the request sent while the screen opens would not be counted.
    Sent sent;
    GameSettings::currentLevelPackViewIndex = 1;
    Screen_WorldSelect_v2* screen = open();
    ASSERT_TRUE(screen);
    frames(10);
    EXPECT_EQ(sent.count(Vostrel::MID_CheckForContentUpdate), 1);
    event(screen, 31);
    frames(12);
    EXPECT_EQ(screen->getCurrentPage(), 2);
    // The screen was entered on page 1 and turned to page 2. The rebuild goes back to page 1, and
    // the unchanged count below shows that it sends no second request.
    screen->recreateGraphicsContext();
    frames(2);
    EXPECT_TRUE(screen->isLoaded());
    EXPECT_EQ(screen->getCurrentPage(), 1);
    EXPECT_TRUE(widget(screen, 702));
    EXPECT_EQ(sent.count(Vostrel::MID_CheckForContentUpdate), 1);

    analytics.clear();
    // Both presses come before any update, so the screen itself has to ignore the second one while
    // its leaving is still pending.
    screen->backKeyPressed();
    screen->backKeyPressed();
    EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "navigation_action"), 1);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});
    // Left from page 1: the next episode select opens there.
    EXPECT_EQ(GameSettings::currentLevelPackViewIndex, 1);
}

// The hidden developer button lies on the pages' plane, so a tap reaches it where the first
// page shows it: the screen's lower right corner; on another page that corner is empty.
TEST_F(EpisodeSelectTest, TheHiddenButtonTakesATapInTheFirstPagesLowerRightCorner) {
    mRecorder.recorded.insert(Tumbel::SCREEN_ANIMATION_TEST);
    Vector2 const corner(1260.0f / 1280.0f, 700.0f / 720.0f);
    // The finger stays down for two frames, and the flush at the end lets a screen pushed by the
    // tap appear on the stack before it is checked.
    auto tap = [](Vector2 at) {
        ScreenManager::touchDown(0, at);
        frames(2);
        ScreenManager::touchUp(0, at);
        frames(2);
        TestScreens::flushScreenChanges();
    };
    Screen_WorldSelect_v2* screen = open();
    ASSERT_TRUE(screen);
    event(screen, 31);
    frames(12);
    ASSERT_EQ(screen->getCurrentPage(), 1);
    tap(corner);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});

    event(screen, 30);
    frames(12);
    ASSERT_EQ(screen->getCurrentPage(), 0);
    tap(corner);
    // Unlike the sandbox, this screen is pushed over the episode select, which stays beneath it.
    EXPECT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2, Tumbel::SCREEN_ANIMATION_TEST}));
}
