// The earlier chapter select on the real stack, pushed by its id through the factory over a
// scratch copy of the template database whose storyline 1000 holds: pack 10 open and played,
// 11 needing 6 stars, 12 needing 12, a pack that is no level pack, a hidden pack, and a pack
// of storyline 1002; the player has earned 8 stars.
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"
#include "game/screens/legacy/Screen_WorldSelect.h"
#include "game/screens/story/NotificationSingleton.h"
#include "tests/game/screens/legacy/LegacyMenuTestSupport.h"

#include <cmath>

using Tumbel::GameSettings;
using Tumbel::Screen_WorldSelect;
using Vostrel::ScreenManager;

namespace {

// Levels 1 and 2 give 3 stars each and level 3 gives 2, which makes the 8. Pack 11 needs 6, so it
// is stored as locked but unlocks at the first opening; pack 12 stays 4 short. All rows with an ID
// from 0 up are deleted first, so the script can be run again within a test.
constexpr char const* kPacks =
    "DELETE FROM LevelPackInfo WHERE ID >= 0;"
    "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Hidden, Unlocked, StarsRequired, TitleText, SubtitleText,"
    " LockedText, MainTexture, FrameTexture, LockedTexture, IsLevelPack, FB_AlbumName) VALUES"
    " (10, 1000, 'LP_LEMONS', 0, 1, 0, 'LP_LEMONS_TITLE', 'LP_LEMONS_SUBTITLE', 'LP_LEMONS_LOCKED',"
    "  'LP_LEMONS_main.png', 'pack_frame.png', 'pack_locked.png', 1, 'Lemons'),"
    " (11, 1000, 'LP_GARDEN', 0, 0, 6, 'LP_GARDEN_TITLE', 'LP_GARDEN_SUBTITLE', 'LP_GARDEN_LOCKED',"
    "  'LP_GARDEN_main.png', 'pack_frame.png', 'pack_locked.png', 1, 'Garden'),"
    " (12, 1000, 'LP_SPRINGS', 0, 0, 12, 'LP_SPRINGS_TITLE', 'LP_SPRINGS_SUBTITLE', 'LP_SPRINGS_LOCKED',"
    "  'LP_SPRINGS_main.png', 'pack_frame.png', 'pack_locked.png', 1, 'Springs'),"
    " (13, 1000, 'LP_EXTRA', 0, 1, 0, 'COLLECTION', '', '', 'LP_LEMONS_main.png', 'pack_frame.png',"
    "  'pack_locked.png', 0, ''),"
    " (14, 1000, 'LP_SECRET', 1, 0, 0, 'LP_LEMONS_TITLE', '', '', 'LP_LEMONS_main.png', 'pack_frame.png',"
    "  'pack_locked.png', 1, ''),"
    " (30, 1002, 'LP_ZELK_TOUR', 0, 0, 5, 'LP_BONUS_ZELK', '', 'LP_LEMONS_LOCKED', 'LP_SPRINGS_main.png',"
    "  'pack_frame.png', 'pack_locked.png', 1, '');"
    "UPDATE LevelPackInfo SET Sandbox_Level = 'lemons_sandbox' WHERE ID = 10;"
    "UPDATE LevelInfo SET Stars = 0, TimesPlayed = 0;"
    "UPDATE LevelInfo SET Stars = 3, TimesPlayed = 1 WHERE ID IN (1, 2);"
    "UPDATE LevelInfo SET Stars = 2 WHERE ID = 3;";

class ChapterSelectTest : public LegacyTest::LegacyMenuTest {
protected:
    // The rows go in after the base setup, and before any test opens the screen, which reads them
    // while it is built.
    void SetUp() override {
        LegacyMenuTest::SetUp();
        sql(kPacks);
    }
    Screen_WorldSelect* openChapters(Vostrel::PropertyList const& properties = Vostrel::PropertyList()) {
        return open<Screen_WorldSelect>(Tumbel::SCREEN_WORLD_SELECT, properties);
    }
    static Vostrel::Widget* widget(Screen_WorldSelect* screen, int id) {
        return screen->getWidgetManager()->getWidget(id);
    }
    static std::string text(Screen_WorldSelect* screen, int id) {
        auto* label = dynamic_cast<Vostrel::Widget_Label*>(widget(screen, id));
        return label ? label->mText : "<none>";
    }
    // Lets the expected pairs be written in braces inside the check macros, which cannot take a
    // bare braced list with commas.
    static std::vector<std::pair<int, int>> list(std::initializer_list<std::pair<int, int>> l) { return l; }
    // The pack whose tile stands at the middle of the row.
    static int centredPack(Screen_WorldSelect* screen) {
        int best = -1;
        float distance = 1e9f;
        for (auto const& entry : screen->getPackTable()) {
            Vostrel::Widget* tile = widget(screen, 11000 + entry.first);
            float const d = tile ? std::fabs(tile->getWorldPosition2D().x - 640.0f) : 1e9f;
            if (d < distance) {
                distance = d;
                best = entry.first;
            }
        }
        return distance < 10.0f ? best : -1;
    }
    // Mean green less blue of the bottom of the picture of the tile at the middle of the
    // screen: night sky in the locked picture, flower beds in the garden's.
    int tileGreen() const {
        int sum = 0;
        int n = 0;
        for (int y = 402; y < 436; y += 4) {
            for (int x = 450; x < 830; x += 8) {
                Vostrel::Color const c = pixelAt(x, y);
                sum += c.g - c.b;
                ++n;
            }
        }
        return sum / n;
    }
};

} // namespace

TEST_F(ChapterSelectTest, PacksBecomeTilesInQueryOrderWithTheirLockedLooksAndStars) {
    // The capture starts before the screen opens and is checked after it has closed, so severe
    // messages from building and from leaving both fail the test.
    LegacyTest::Log log;
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    EXPECT_EQ(text(chapters, 300), "8/" + std::to_string(GameSettings::getTotalStarCount(
                                              TumbelConstants::STORYLINE_TUMBEL)));
    // Pages in query order; the hidden pack and the other storyline's have none.
    auto const& table = chapters->getPackTable();
    // Six rows are in the table: 14 is hidden and 30 belongs to another storyline, which leaves
    // four.
    ASSERT_EQ(table.size(), 4u);
    int index = 0;
    for (int id : {10, 11, 12, 13}) {
        ASSERT_TRUE(table.count(id)) << id;
        EXPECT_EQ(table.at(id).index, index++) << id;
    }
    // Pack 13 gets a page like the others, although it is marked as no level pack.
    EXPECT_FALSE(table.at(13).isLevelPack);
    // Starts far to the left, so the first tile passes; after that each tile has to lie to the
    // right of the one before.
    float previous = -1e9f;
    for (int id : {10, 11, 12, 13}) {
        Vostrel::Widget* tile = widget(chapters, 11000 + id);
        ASSERT_TRUE(tile) << id;
        EXPECT_GT(tile->getWorldPosition2D().x, previous) << id;
        previous = tile->getWorldPosition2D().x;
    }
    // Open pack: its picture and titles, no locked look. Locked pack: locked picture (tiled
    // and scrolling), locked text, the stars it still needs, the turning cog, the tap area.
    EXPECT_TRUE(widget(chapters, 1010) && widget(chapters, 2010) && widget(chapters, 3010));
    EXPECT_FALSE(widget(chapters, 12010) || widget(chapters, 10010));
    auto* lockedPicture = dynamic_cast<Vostrel::Widget_PushButton*>(widget(chapters, 10012));
    ASSERT_TRUE(lockedPicture && lockedPicture->getTexture());
    EXPECT_EQ(lockedPicture->getTexture()->getFileName(), "/Tumbel/Textures/pack_locked.png");
    EXPECT_EQ(lockedPicture->mTileAnimation, Vostrel::Vector2(0.0f, 0.001f));
    // Pack 12 needs 12 and the player has 8.
    EXPECT_EQ(text(chapters, 5012), "4 more stars");
    for (int id : {12012, 4012, 6012, 7012, 8012, 9012}) {
        EXPECT_TRUE(widget(chapters, id)) << id;
    }
    // A pack that stays locked does not get the open picture and title at all, unlike one that is
    // about to unlock.
    EXPECT_FALSE(widget(chapters, 1012) || widget(chapters, 2012));
    // Templates are hidden; with four rows the slider too.
    for (int id : {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 14000, 220, 110}) {
        ASSERT_TRUE(widget(chapters, id)) << id;
        EXPECT_FALSE(widget(chapters, id)->isVisible()) << id;
    }
    for (int id : {1010, 9010, 10012, 9012, 7012}) {
        EXPECT_FALSE(LegacyTest::showsMissingTexture(widget(chapters, id))) << id;
    }
    leaveAll();
    EXPECT_TRUE(log.severe.empty());
}

TEST_F(ChapterSelectTest, PackWhoseStarsNowSufficeUnlocksInFrontOfThePlayerOnce) {
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    // Stored at once; shown locked with the open look waiting, invisible, over it.
    EXPECT_EQ(readInt("SELECT Unlocked FROM LevelPackInfo WHERE ID = 11"), 1);
    // Each entry is the page index followed by the pack ID: pack 11 is on the second page, index
    // 1.
    EXPECT_EQ(chapters->getUnlockList(), list({{1, 11}}));
    EXPECT_FALSE(chapters->getPackTable().at(11).unlocked);
    ASSERT_TRUE(widget(chapters, 12011) && widget(chapters, 13011) && widget(chapters, 1011));
    EXPECT_TRUE(chapters->isInputBlocked());
    EXPECT_NEAR(chapters->getSlideTimer(), 3.0f, 1e-4f);
    EXPECT_EQ(centredPack(chapters), 10);

    // Taps go nowhere during the sequence.
    press(chapters, 1010);
    EXPECT_EQ(ScreenManager::peekTop(), chapters);

    // 2.9 s have passed, just short of the 3 s wait, so this picture shows the locked look alone.
    frames(29, 0.1f);
    EXPECT_EQ(chapters->getUnlockFadeTimer(), 0.0f);
    drawStack("chapter-select-locked-tile.png");
    int const locked = tileGreen();
    // 3.1 s: the fade has begun. Its timer counts down, so a value still above 1.2 means that it
    // started only just now.
    frames(2, 0.1f);
    EXPECT_GT(chapters->getUnlockFadeTimer(), 1.2f) << "the fade starts 3 s after the build";
    frames(2, 0.1f);
    EXPECT_EQ(centredPack(chapters), 11) << "scrolled there as the fade starts";
    frames(4, 0.1f);
    drawStack("chapter-select-mid-fade.png");
    int const midway = tileGreen();
    // 4.6 s in all. By now the fade is over, input is free again and the table has caught up with
    // the database.
    frames(9, 0.1f);
    EXPECT_FALSE(chapters->isInputBlocked());
    EXPECT_TRUE(chapters->getPackTable().at(11).unlocked);
    // The locked look is hidden at the end but stays in the manager until the screen is built
    // again.
    EXPECT_FALSE(widget(chapters, 12011)->isVisible());
    drawStack("chapter-select-open-tile.png");
    int const open = tileGreen();
    // The night-sky locked picture gives way to the evening garden through a blend of both.
    EXPECT_LT(locked, -20);
    EXPECT_GT(open, 40);
    EXPECT_LT(locked + 10, midway);
    EXPECT_LT(midway + 10, open);

    // The next visit shows it open, with no sequence.
    leaveAll();
    chapters = openChapters();
    ASSERT_TRUE(chapters);
    EXPECT_TRUE(chapters->getUnlockList().empty());
    EXPECT_FALSE(chapters->isInputBlocked());
    EXPECT_FALSE(widget(chapters, 12011) || widget(chapters, 13011));
    EXPECT_TRUE(widget(chapters, 1011));
    // No current pack: the row shows the last played one.
    EXPECT_EQ(centredPack(chapters), 10);
}

TEST_F(ChapterSelectTest, TwoPacksUnlockTogetherAndTheCurrentPackNeedsNoScroll) {
    // With 7 needed and 8 earned, pack 12 now unlocks together with pack 11.
    sql("UPDATE LevelPackInfo SET StarsRequired = 7 WHERE ID = 12;");
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    EXPECT_EQ(chapters->getUnlockList(), list({{1, 11}, {2, 12}}));
    // 3.3 s: the wait is over and the row has scrolled. With two packs to show it goes to the
    // later one.
    frames(33, 0.1f);
    EXPECT_EQ(centredPack(chapters), 12) << "the higher pack index";
    frames(4, 0.1f);
    auto* first = dynamic_cast<Vostrel::Widget_Group*>(widget(chapters, 13011));
    auto* second = dynamic_cast<Vostrel::Widget_Group*>(widget(chapters, 13012));
    ASSERT_TRUE(first && second);
    // One fade for both: the two titles fading in stand at the same colour, half way.
    auto* titleA = dynamic_cast<Vostrel::Widget_Label*>(widget(chapters, 2011));
    auto* titleB = dynamic_cast<Vostrel::Widget_Label*>(widget(chapters, 2012));
    ASSERT_TRUE(titleA && titleB);
    EXPECT_EQ(titleA->mTextColor, titleB->mTextColor);
    // Alpha well away from 0 and 255 shows that the picture is taken during the fade; equal
    // colours at either end would prove nothing.
    EXPECT_GT(titleA->mTextColor.a, 60);
    EXPECT_LT(titleA->mTextColor.a, 200);
    frames(8, 0.1f);
    EXPECT_FALSE(chapters->isInputBlocked());
    EXPECT_TRUE(chapters->getPackTable().at(11).unlocked && chapters->getPackTable().at(12).unlocked);
    leaveAll();

    // The unlocking pack is the current one: a 0.001-s scroll, the sequence after 0.0015 s.
    sql("UPDATE LevelPackInfo SET Unlocked = 0, StarsRequired = 50 WHERE ID = 12;"
        "UPDATE LevelPackInfo SET Unlocked = 0 WHERE ID = 11;");
    // Page 1 is pack 11, which is locked again but needs only 6 stars, while pack 12 now needs 50
    // and stays out. The index is set before opening because it decides where the row starts.
    GameSettings::currentLevelPackIndex = 1;
    chapters = openChapters();
    ASSERT_TRUE(chapters);
    EXPECT_EQ(chapters->getUnlockList(), list({{1, 11}}));
    EXPECT_NEAR(chapters->getSlideTimer(), 0.0015f, 1e-6f);
    // A single 0.01 s step is longer than the 0.0015 s wait, so the fade must already be running.
    frames(1, 0.01f);
    EXPECT_GT(chapters->getUnlockFadeTimer(), 1.4f);
}

TEST_F(ChapterSelectTest, TheSliderShowsFromSevenRows) {
    struct Row {
        int extraPacks;
        bool slider;
    };
    // Four packs come from the script, so 2 more make 6 rows without a slider and 3 more make 7
    // with one.
    for (Row const row : {Row{2, false}, Row{3, true}}) {
        // Puts the table back to its first state; otherwise the second round would insert IDs 40
        // and 41 on top of the first round's rows.
        sql(kPacks);
        for (int i = 0; i < row.extraPacks; ++i) {
            sql("INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked) VALUES (" + std::to_string(40 + i) +
                ", 1000, 'LP_MORE_" + std::to_string(i) + "', 1);");
        }
        Screen_WorldSelect* chapters = openChapters();
        ASSERT_TRUE(chapters);
        EXPECT_EQ(chapters->getPackTable().size(), size_t(4 + row.extraPacks));
        EXPECT_EQ(widget(chapters, 110)->isVisible(), row.slider) << row.extraPacks;
        leaveAll();
    }
}

TEST_F(ChapterSelectTest, TapsOpenPacksAskForStarsBounceAndSideButtonsLeave) {
    Vostrel::PropertyList none;
    // Keeps pack 11 locked, so no unlock sequence runs and taps are accepted from the start.
    sql("UPDATE LevelPackInfo SET StarsRequired = 50 WHERE ID = 11;");
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    ASSERT_FALSE(chapters->isInputBlocked());

    // A locked pack tells how many stars are missing, and bounces.
    press(chapters, 6012);
    EXPECT_FLOAT_EQ(chapters->getJiggle(12), TumbelConstants::JIGGLE_DURATION);
    // Even a locked pack is noted as the selected one, with its page index 2.
    EXPECT_EQ(GameSettings::selectedLevelPackName, "LP_SPRINGS");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 2);
    TestScreens::flushScreenChanges();
    auto* dialogue = recordedTop();
    ASSERT_TRUE(dialogue);
    EXPECT_EQ(dialogue->getName(), unsigned(Tumbel::SCREEN_DIALOGUE));
    EXPECT_EQ(dialogue->properties.getString("Body"), "Earn 4 more stars to open this episode.");
    EXPECT_EQ(dialogue->properties.getString("Header"), "Episode locked");
    EXPECT_FALSE(dialogue->properties.keyExists("ID"));
    // The dialogue has to be off the stack before the next tap, which expects the chapter select
    // on top.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    TestScreens::flushScreenChanges();
    ASSERT_EQ(ScreenManager::peekTop(), chapters);

    // The pack that is no level pack only bounces: the tile squashes by the curve for 0.25 s.
    press(chapters, 1013);
    EXPECT_EQ(ScreenManager::peekTop(), chapters);
    EXPECT_FLOAT_EQ(chapters->getJiggle(13), TumbelConstants::JIGGLE_DURATION);
    Vostrel::Widget* tile = widget(chapters, 11013);
    bool squashed = false;
    // Ten steps of 0.025 s cover the 0.25 s of the bounce exactly, so its timer must be at 0 after
    // the loop.
    for (int i = 0; i < 10; ++i) {
        frames(1, 0.025f);
        Vostrel::Vector2 const s = tile->getLocalScale2D();
        EXPECT_NEAR(s.x - 1.0f, 1.0f - s.y, 1e-4f) << "x grows as much as y shrinks";
        // Remembers whether any step was clearly squashed, since the curve need not be away from 1
        // at every step.
        squashed = squashed || std::fabs(s.x - 1.0f) > 0.01f;
    }
    EXPECT_TRUE(squashed);
    EXPECT_EQ(chapters->getJiggle(13), 0.0f);

    // Side buttons clear the bounces and leave for their screens.
    struct Side {
        int id;
        unsigned int screen;
    };
    // Screen 0 marks a button for which only the clearing of the bounce is checked. The chapter
    // select is opened anew for each button, because the one before has left it.
    for (Side const side : {Side{211, Tumbel::SCREEN_ACHIEVEMENTS}, Side{213, Tumbel::SCREEN_SCROLL_GROUP},
                            Side{220, Tumbel::SCREEN_DEBUG_MENU}, Side{212, 0u}}) {
        leaveAll();
        chapters = openChapters();
        ASSERT_TRUE(chapters);
        // Starts a bounce first, so that the 0 checked below is the work of the side button.
        press(chapters, 1013);
        press(chapters, side.id);
        EXPECT_EQ(chapters->getJiggle(13), 0.0f) << side.id;
        TestScreens::flushScreenChanges();
        if (side.screen) {
            EXPECT_NE(ScreenManager::getScreenWithName(side.screen), nullptr)
                << side.id << testing::PrintToString(stackNames());
        }
    }
    leaveAll();
    chapters = openChapters();
    ASSERT_TRUE(chapters);

    // An open pack: its name, index and album, then the calendar of the pack.
    MenuTest::SentMessages sent;
    std::string album;
    press(chapters, 1010);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_LEMONS");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 0);
    EXPECT_EQ(GameSettings::currentLevelPackFacebookName, "Lemons");
    // One tap must announce the pack exactly once.
    EXPECT_EQ(sent.count(Vostrel::MID_LevelPackSelected), 1);
    EXPECT_NE(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME_SANDBOX), nullptr)
        << testing::PrintToString(stackNames());
}

TEST_F(ChapterSelectTest, BackLeavesOnceForTheLiveMenuOnAPageItHas) {
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    // Five seconds let the unlock sequence of pack 11 run out, because input is blocked until
    // then.
    frames(50, 0.1f);
    // One live story page only: the stored page 1 becomes the pager's last page.
    sql("DELETE FROM HubInfo WHERE ID > 1;");
    // Two back keys and a side button all ask to leave before the change is carried out. Only the
    // first may count, or the stack would hold more than the one menu.
    chapters->backKeyPressed();
    chapters->backKeyPressed();
    press(chapters, 200);
    TestScreens::flushScreenChanges();
    // The stored index stays 1 although the menu no longer has that page; the menu itself settles
    // on its last one.
    EXPECT_EQ(GameSettings::currentScreenIndex, 1);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});
    auto* menu = dynamic_cast<MenuTest::OpenMenu*>(ScreenManager::peekTop());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->getPager());
    EXPECT_EQ(menu->mCurrentPage, menu->getPager()->getGroupCount() - 1);
}

TEST_F(ChapterSelectTest, UnlockTokensCountEveryStorylinesPacksAndTheLastOneClosesTheList) {
    // Rows of the every-storyline query: 10, 11, 12, 14, 15, 16, 30; tiles: 10, 11, 12, 13, 15, 16.
    sql("UPDATE LevelPackInfo SET StarsRequired = 50 WHERE ID = 11;"
        "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked) VALUES (15, 1000, 'LP_MORE_A', 1),"
        " (16, 1000, 'LP_MORE_B', 1);");
    // A "PackIndex" token counts rows of the every-storyline query from 0: token 2 is pack 12 and
    // token 5 is pack 16. The expected pairs hold the page index instead. The two agree here
    // because the query leaves out 13 but has the hidden 14.
    struct Row {
        char const* key;
        char const* tokens;
        std::vector<std::pair<int, int>> unlocks;
    };
    Row const rows[] = {
        {"UnlockPacksByPackIndex", "2 5 x", {{2, 12}, {5, 16}}},
        {"UnlockPacksByPackIndex", "2 5", {{2, 12}}},
        {"UnlockPacksByPackIndex", "a 5 x", {{5, 16}}},
        {"UnlockPacksByPackIndex", "2 2 99 x", {{2, 12}}},
        {"UnlockPacksByWidgetID", "16 12 end", {{2, 12}, {5, 16}}},
        // Pack 30 is a tile of storyline 1002 only: dropped here.
        {"UnlockPacksByWidgetID", "30 12 x", {{2, 12}}},
    };
    // The last token is not read as a pack: "2 5" unlocks only row 2, "2 5 x" both. Words, repeats
    // and rows beyond the end are dropped, and the list comes out in page order even when the
    // tokens are not, as with "16 12 end".
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.tokens);
        LegacyTest::Log log;
        Vostrel::PropertyList properties;
        properties[row.key] = row.tokens;
        Screen_WorldSelect* chapters = openChapters(properties);
        ASSERT_TRUE(chapters);
        EXPECT_EQ(chapters->getUnlockList(), row.unlocks);
        EXPECT_EQ(centredPack(chapters), 10);
        frames(33, 0.1f);
        // After 3.3 s the row has scrolled from pack 10 to the last entry of the list.
        EXPECT_EQ(centredPack(chapters), row.unlocks.back().second);
        // Unusable tokens are dropped without a severe message.
        EXPECT_TRUE(log.severe.empty());
        leaveAll();
    }
}

TEST_F(ChapterSelectTest, TheBonusStorylineHasItsOwnLayoutAndBadgeText) {
    // Set before opening, since the storyline decides which packs and which layout are loaded.
    GameSettings::currentStoryline = 1002;
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    ASSERT_EQ(chapters->getPackTable().size(), 1u);
    // Pack 30 needs 5 and the text asks for all 5, so the 8 stars do not count towards it.
    EXPECT_EQ(text(chapters, 5030), "5 more badges");
    Vostrel::Widget* backdrop = widget(chapters, 10);
    ASSERT_TRUE(backdrop && backdrop->getTexture(0));
    EXPECT_EQ(backdrop->getTexture(0)->getFileName(), "/Tumbel/Textures/calendar_board_garden.png");
    // Storyline 1002 leaves the live menu's page as it was.
    GameSettings::currentScreenIndex = 0;
    chapters->backKeyPressed();
    TestScreens::flushScreenChanges();
    EXPECT_EQ(GameSettings::currentScreenIndex, 0);
}

TEST_F(ChapterSelectTest, PackIdsOutsideOneToNineNineNineGetNoTile) {
    // Widget ids are a thousands base plus the pack ID, so ID 0 would give 1000 and ID 1000 would
    // give 2000, both already taken by templates. Such packs are logged and left out.
    sql("INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked) VALUES (0, 1000, 'LP_ZERO', 1),"
        " (1000, 1000, 'LP_THOUSAND', 1);");
    LegacyTest::Log log;
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    EXPECT_EQ(chapters->getPackTable().size(), 4u);
    EXPECT_TRUE(log.has("pack [LP_ZERO] has ID 0"));
    EXPECT_TRUE(log.has("pack [LP_THOUSAND] has ID 1000"));
    // The cog turns 20 degrees a second.
    frames(50, 0.1f);
    Vostrel::Widget* cog = widget(chapters, 7012);
    ASSERT_TRUE(cog);
    float const before = cog->getLocalAngleZ();
    // Half a second at 20 degrees a second is 10 degrees, about 0.1745 in the radians the angle is
    // given in. In the 5.5 s of the test the cog turns far less than once round, so the difference
    // cannot wrap.
    frames(5, 0.1f);
    EXPECT_NEAR(cog->getLocalAngleZ() - before, 10.0f * 3.14159265f / 180.0f, 1e-3f);
}

TEST_F(ChapterSelectTest, TheNotificationCentresRebuildMakesANewChapterSelect) {
    Screen_WorldSelect* chapters = openChapters();
    ASSERT_TRUE(chapters);
    // The first build must have a pack to unlock, or the empty list after the rebuild would show
    // nothing.
    ASSERT_FALSE(chapters->getUnlockList().empty());
    Tumbel::NotificationSingleton* centre = Tumbel::NotificationSingleton::getInstancePtr();
    centre->mReloadPending = true;
    // The pending reload is carried out from the notification centre's draw, and the update then
    // completes the change. The old pointer is not used after this; the new screen is taken from
    // the stack.
    centre->draw(nullptr);
    ScreenManager::update(0.0f);
    EXPECT_FALSE(centre->mReloadPending);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT});
    // Built again: the pack that unlocked on the first build now simply shows open.
    auto* rebuilt = dynamic_cast<Screen_WorldSelect*>(ScreenManager::peekTop());
    ASSERT_TRUE(rebuilt);
    // The first build stored pack 11 as unlocked, so the second reads it as open and has no
    // sequence to play.
    EXPECT_TRUE(rebuilt->getUnlockList().empty());
    EXPECT_TRUE(rebuilt->getPackTable().at(11).unlocked);
}
