// The collectibles gallery through the game's factory on the real screen stack, with the
// built layout, art, texts and template database: complete and incomplete rows and their
// hidden levels (unlocked once, read back), the dialogues, the star total, the scroll back
// to a hidden level, the back key, the dialogue latch and a title with a quote.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Screen_Collection.h"
#include "tests/game/screens/MenuTestSupport.h"

#include <string>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Collection;
using Tumbel::ScreenSettings;

namespace {

// Drives the gallery page by widget ID and checks the result in its widgets, the database and the
// screens it pushes. A test first writes its rows with sql(), then calls open(), which queues the
// page and flushes the stack so that the new page is on top. press() feeds the page's event
// handler, and a further flush() is needed before a screen it asked for can be inspected through
// recordedTop() or stackNames(). In the IDs used here, 0 is back, 1 the star total, 2000 upwards
// the items and 3000 upwards the hidden levels.
class CollectionGalleryTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        GameSettings::reloadGameFonts();
        // These two are static and outlive a page. Left set by an earlier test, they would make
        // the gallery open scrolled to a hidden level instead of at its top.
        GameSettings::currentLevelIsBonus = false;
        GameSettings::currentLevelIndex = 0;
    }
    void TearDown() override {
        GameSettings::currentLevelIsBonus = false;
        MenuGLTest::TearDown();
    }

    // With popAll false the page goes on top of the present stack; with true it replaces it. The
    // cast gives null if another screen ended up on top, so callers assert the result first.
    Screen_Collection* open(bool popAll = true) {
        ScreenSettings::goCollectibles(2, popAll);
        flush();
        return dynamic_cast<Screen_Collection*>(ScreenManager::peekTop());
    }
    static Widget* widget(Screen_Collection* screen, int id) { return screen->getWidgetManager()->getWidget(id); }
    static Widget_PushButton* button(Screen_Collection* screen, int id) {
        return dynamic_cast<Widget_PushButton*>(widget(screen, id));
    }
    // Calls the handler directly, without touch input or hit testing, so a press reaches the page
    // even while a dialogue lies above it.
    static void press(Screen_Collection* screen, int id) {
        screen->handleEvent(id, Widget::WidgetActionRet(), widget(screen, id));
    }
    static std::string textureName(Widget_PushButton* b) {
        return b && b->getTexture() ? b->getTexture()->getFileName() : "<none>";
    }
};

TEST_F(CollectionGalleryTest, ACompleteRowNumbersItsHiddenLevelShowsItsStarsAndUnlocksItOnce) {
    // The first group's first row complete; its hidden level holds two stars.
    sql("UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName IN ('col_lemon', 'col_coconut', 'col_shell');"
        "UPDATE LevelInfo SET Stars = 2 WHERE Filename = 'lemons_hidden';");
    Screen_Collection* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ((std::list<std::string>{"LP_LEMONS", "LP_GARDEN", "LP_SPRINGS"}), screen->getGroupTitles());
    Widget_PushButton* hidden = button(screen, 3000);
    ASSERT_TRUE(hidden);
    // The number is 2 x group + row + 1, with both counted from 0: 2 x 0 + 0 + 1 = 1.
    EXPECT_EQ("1", hidden->getDisplayText());
    // The picture's suffix follows the star count set above: Stars = 2 gives col_hidden_2.
    EXPECT_EQ("/Tumbel/Textures/col_hidden_2.png", textureName(hidden));
    EXPECT_EQ("/Tumbel/Textures/col_hidden_hilight.png", hidden->getHilightTexture()->getFileName());
    // Nothing has been pressed yet, so it is opening the page that writes the unlock to the
    // database.
    EXPECT_EQ(1, readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'lemons_hidden'"));
    EXPECT_TRUE(screen->getButtons().at(3000).unlocked);
    EXPECT_EQ("lemons_hidden", screen->getButtons().at(3000).levelFile);
    // The found items show their own pictures, at full colour.
    EXPECT_EQ("/Tumbel/Textures/col_lemon.webp", textureName(button(screen, 2000)));
    EXPECT_EQ(Color::White, button(screen, 2000)->mNormalTint);
    for (int i = 0; i < 5; ++i) {
        ScreenManager::update(1.0f / 60.0f);
    }
    drawStack("collection-gallery.png");

    // A row with an item still hidden: an empty greyed button that jiggles when pressed.
    Widget_PushButton* garden = button(screen, 3001);
    ASSERT_TRUE(garden);
    EXPECT_EQ("", garden->getDisplayText());
    EXPECT_EQ(Color(150, 150, 150, 255), garden->mPressedTint);
    // Item buttons are numbered 2000 + ID - 1, so 2001 is the item with ID 2, which is not among
    // the three unlocked above.
    EXPECT_EQ(Color(0.1f, 0.1f, 0.1f, 1.0f), button(screen, 2001)->mNormalTint);
    EXPECT_EQ(0, readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'garden_hidden'"));
    press(screen, 3001);
    // No update runs between the press and this read, so the timer still holds its full duration.
    EXPECT_FLOAT_EQ(TumbelConstants::JIGGLE_DURATION, screen->getButtons().at(3001).jiggleTime);
    EXPECT_EQ(screen, ScreenManager::peekTop());

    // The unlocked hidden level starts from its button.
    press(screen, 3000);
    // The name is set during the press itself, before the queued screen change is flushed.
    EXPECT_EQ("lemons_hidden", GameSettings::mCurrentBonusFileName);
    flush();
    ASSERT_TRUE(recordedTop());
    EXPECT_EQ("lemons_hidden.png", recordedTop()->properties.getValueForKey("Level")->asString());
    EXPECT_EQ(1, readInt("SELECT COUNT(*) FROM LevelInfo WHERE Filename = 'lemons_hidden' AND Unlocked = 1"));
}

TEST_F(CollectionGalleryTest, FoundItemsOpenTheirDialogueOnlyTheCroissantLeadsOnAndTheLatchHoldsUntilItCloses) {
    sql("UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName IN ('col_lemon', 'col_croissant');");
    Screen_Collection* screen = open();
    ASSERT_TRUE(screen);
    press(screen, 2000 + 9); // col_croissant, ID 10
    EXPECT_TRUE(screen->isDialogueOpen());
    // Set as the dialogue is requested, so a hidden level started from it can tell which screen it
    // came from.
    EXPECT_EQ(int(Tumbel::SCREEN_COLLECTION), GameSettings::mHiddenLevelPreviousScreen);
    flush();
    ASSERT_TRUE(recordedTop());
    PropertyList const croissant = recordedTop()->properties;
    EXPECT_EQ("/Tumbel/Levels/croissant", croissant.getValueForKey("HasHiddenLevel")->asString());
    EXPECT_EQ("/Tumbel/Textures/col_croissant_full.png", croissant.getValueForKey("Image")->asString());
    EXPECT_EQ(TextManager::getString("HEADER_col_croissant"), croissant.getValueForKey("Header")->asString());
    EXPECT_EQ(TextManager::getString("BODY_col_croissant"), croissant.getValueForKey("Body")->asString());
    EXPECT_EQ("/Tumbel/Data/SN_Dialogue_Collection.xml", croissant.getValueForKey("Layout")->asString());
    EXPECT_TRUE(croissant.getValueForKey("ImageFrame")->asBool());

    // While the dialogue is open the page takes no press, not even back.
    int const screens = ScreenManager::getScreenCount();
    press(screen, 0);
    press(screen, 2000);
    flush();
    EXPECT_EQ(screens, ScreenManager::getScreenCount());
    // Accepting leaves the latch closed; only the alternate answer below releases it, and then the
    // same page takes presses again.
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_DialogueAccepted));
    EXPECT_TRUE(screen->isDialogueOpen());
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_DialogueAlternate));
    EXPECT_FALSE(screen->isDialogueOpen());

    press(screen, 2000); // col_lemon
    flush();
    // The key is left out altogether for an ordinary item, not set to an empty value.
    EXPECT_FALSE(recordedTop()->properties.keyExists("HasHiddenLevel"));
    EXPECT_EQ("/Tumbel/Textures/col_lemon_full.png", recordedTop()->properties.getValueForKey("Image")->asString());
}

TEST_F(CollectionGalleryTest, TheStarTotalCountsTheHiddenLevelsAndReadsNoughtWithoutAny) {
    sql("UPDATE LevelInfo SET Stars = 3 WHERE Filename = 'garden_hidden';");
    Screen_Collection* screen = open();
    ASSERT_TRUE(screen);
    // Read from the database so that the expected total follows the built data: with 4 bonus
    // levels the label would read 3/12.
    int const bonus = readInt("SELECT COUNT(*) FROM LevelInfo WHERE IsBonus = 1");
    auto* stars = dynamic_cast<Widget_Label*>(widget(screen, 1));
    ASSERT_TRUE(stars);
    EXPECT_EQ("3/" + std::to_string(3 * bonus), stars->getText());

    // With no bonus level left, garden_hidden's 3 stars drop out of the earned sum as well as out
    // of the maximum.
    sql("UPDATE LevelInfo SET IsBonus = 0;");
    screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ("0/0", dynamic_cast<Widget_Label*>(widget(screen, 1))->getText());
}

TEST_F(CollectionGalleryTest, BackFromAHiddenLevelScrollsToItsButtonAndATitleWithAQuoteWorks) {
    // Three more groups, the last with a quote in its title; six hidden levels in all.
    sql("INSERT INTO CollectibleInfo (ID, Unlocked, BaseName, GroupTitle, RowID) VALUES"
        " (20, 1, 'col_pear', 'G4', 0), (21, 1, 'col_kettle', 'G5', 0), (22, 1, 'col_shell', 'O''Brien''s', 0);"
        "INSERT INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES"
        " (4, 'G4', 0, 'zelk_bonus_01'), (5, 'G5', 0, 'zelk_bonus_02'), (6, 'O''Brien''s', 0, 'springs_hidden');");
    Screen_Collection* top = open();
    ASSERT_TRUE(top);
    ASSERT_TRUE(button(top, 3005));
    // The doubled quotes in the SQL stand for one quote each, so the title comes back with single
    // ones.
    EXPECT_EQ("O'Brien's", top->getGroupTitles().back());
    EXPECT_TRUE(button(top, 2021));
    // Group 5 (from 0), row 0: 2 x 5 + 0 + 1.
    EXPECT_EQ("11", button(top, 3005)->getDisplayText());
    // World y grows downwards and the screen is 720 high, so without a level to return to the
    // button starts below the visible part.
    EXPECT_GT(button(top, 3005)->getWorldPosition2D().y, 720.0f);

    GameSettings::currentLevelIsBonus = true;
    // Index 5 belongs to button 3000 + 5, the same one that was out of sight above.
    GameSettings::currentLevelIndex = 5;
    Screen_Collection* back = open();
    ASSERT_TRUE(back);
    float const y = button(back, 3005)->getWorldPosition2D().y;
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, 720.0f);
    back->backKeyPressed();
    // Leaving clears the flag, otherwise the next visit would scroll to this level again.
    EXPECT_FALSE(GameSettings::currentLevelIsBonus);
}

TEST_F(CollectionGalleryTest, BackTwiceInOneFramePopsOnceAndAloneItOpensTheEpisodeSelect) {
    ScreenManager::pushScreen(Tumbel::SCREEN_WORLD_SELECT_V2);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    Screen_Collection* screen = open(false);
    ASSERT_TRUE(screen);
    EXPECT_EQ((std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2, Tumbel::SCREEN_COLLECTION}), stackNames());
    // Both calls come before the flush, while the first pop is still pending. A second pop would
    // take the episode select away too.
    screen->backKeyPressed();
    screen->backKeyPressed();
    flush();
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}, stackNames());

    // Over the results screen, the gallery's back switches its updating on again.
    mRecorder.recorded.insert(Tumbel::SCREEN_RESULTS_PORTAL);
    ScreenManager::pushScreen(Tumbel::SCREEN_RESULTS_PORTAL);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    GameScreen* results = ScreenManager::peekTop();
    // Paused by hand, as it would be under the gallery, so that the check below can see back
    // resume it.
    results->pause(true);
    Screen_Collection* over = open(false);
    ASSERT_TRUE(over);
    over->backKeyPressed();
    flush();
    EXPECT_EQ(results, ScreenManager::peekTop());
    EXPECT_FALSE(results->isPaused());

    // popAll leaves the gallery with nothing beneath it, so back has to push the episode select
    // instead of popping to it.
    Screen_Collection* alone = open();
    ASSERT_TRUE(alone);
    alone->backKeyPressed();
    flush();
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}, stackNames());
}

} // namespace
