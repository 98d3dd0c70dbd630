// The achievement shelves through the game's factory on the real screen stack, with the
// built layout, art, texts and template database (the shelf rows replaced where a case
// needs its own): shelves and places, darkened pictures and their dialogues, the jiggle,
// ignored ids, the back key, the hidden level, and the drawn cabinet.
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Screen_Achievements.h"
#include "tests/game/screens/MenuTestSupport.h"

#include <map>
#include <string>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Achievements;
using Tumbel::ScreenSettings;

namespace {

// A screen loader that only keeps count: it adds one under the requested screen's name and leaves
// the request as it is, so the other loaders still provide the screen. The cast relies on the
// screen manager passing a ScreenLoaderRequest. Names not asked for yet read as 0.
struct RequestCounter {
    void screenFromName(void* data) { ++asked[static_cast<ScreenLoaderRequest*>(data)->name]; }
    std::map<unsigned int, int> asked;
};

// Opens the shelves through ScreenSettings and presses pictures by widget id. A picture's button
// id is 399 plus its Rowid, so Rowid 1 is button 400 and Rowid 101 is button 500. Rows must be in
// the Achievements table before open(), because the shelves are filled from it then.
class AchievementShelvesTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        ScreenManager::addScreenLoader(mCounterLoader, 1);
        GameSettings::reloadGameFonts();
    }
    // The loader calls into mCounter, which ends with the fixture, so it has to be taken out of
    // the screen manager here.
    void TearDown() override {
        ScreenManager::removeScreenLoader(mCounterLoader);
        MenuGLTest::TearDown();
    }

    // Seven achievements: the first earned, the fourth at 99.9 percent.
    static void sevenRows() {
        sql("DELETE FROM Achievements;");
        for (int row = 1; row <= 7; ++row) {
            // Five rows share one ID, which works because buttons go by Rowid. The inner quotes
            // are part of the SQL text.
            std::string const id = row == 1 ? "'ACH_LP_LEMONS'" : row == 4 ? "'ACH_CONFIDENCE'" : "'ACH_SANDBOX'";
            // 99.9 checks that a nearly complete achievement is not rounded up to earned.
            std::string const percent = row == 1 ? "100" : row == 4 ? "99.9" : "0";
            // The description and image columns stay empty: the dialogue's header, body and
            // picture path are expected to come from the ID alone.
            sql("INSERT INTO Achievements (Rowid, ID, PercentComplete, PreEarnedDescription, EarnedDescription, "
                "Image, SortingGroup, FacebookDescription) VALUES (" +
                std::to_string(row) + ", " + id + ", " + percent + ", '', '', '', 0, '');");
        }
    }

    // Gives null when another screen ended up on top, so callers assert the result before using
    // it.
    Screen_Achievements* open() {
        ScreenSettings::goAchievements(3);
        flush();
        return dynamic_cast<Screen_Achievements*>(ScreenManager::peekTop());
    }
    static Widget* widget(Screen_Achievements* screen, int id) { return screen->getWidgetManager()->getWidget(id); }
    static Widget_PushButton* button(Screen_Achievements* screen, int id) {
        return dynamic_cast<Widget_PushButton*>(widget(screen, id));
    }
    // Hands the event straight to the screen without a touch, so a picture can be pressed even
    // while a dialogue lies over the shelves.
    static void press(Screen_Achievements* screen, int id) {
        screen->handleEvent(id, Widget::WidgetActionRet(), widget(screen, id));
    }

    // Declared before mCounterLoader, whose initialiser binds to it; members are initialised in
    // the order of declaration.
    RequestCounter mCounter;
    SharedPtr<Callback> mCounterLoader = CreateMemberCallbackPtr(mCounter, &RequestCounter::screenFromName);
};

TEST_F(AchievementShelvesTest, SevenAchievementsStandOnThreeShelvesTheLockedOnesDarkened) {
    sevenRows();
    Screen_Achievements* screen = open();
    ASSERT_TRUE(screen);
    // Three places to a shelf: seven pictures fill two shelves and put one on a third.
    EXPECT_EQ(3, screen->getShelfCount());
    ASSERT_EQ(7u, screen->getButtons().size());
    // The height of widget 98 is the distance from one shelf to the next.
    float const pitch = widget(screen, 98)->getSize().y;
    Widget_PushButton* left = button(screen, 400);
    // Rowid 7 is alone on the third shelf, in the left place.
    Widget_PushButton* seventh = button(screen, 406);
    ASSERT_TRUE(left && seventh);
    EXPECT_NEAR(seventh->getWorldPosition2D().x, left->getWorldPosition2D().x, 0.5f);
    EXPECT_NEAR(seventh->getWorldPosition2D().y - left->getWorldPosition2D().y, 2.0f * pitch, 0.5f);
    // Counting from 0, button 405 is picture 5: 5 / 3 = 1 gives the second shelf and 5 % 3 = 2 the
    // right place, straight below button 402.
    EXPECT_NEAR(button(screen, 405)->getWorldPosition2D().x, button(screen, 402)->getWorldPosition2D().x, 0.5f);
    EXPECT_GT(button(screen, 402)->getWorldPosition2D().x, button(screen, 401)->getWorldPosition2D().x);
    EXPECT_FALSE(button(screen, 397)->isVisible());
    EXPECT_FALSE(widget(screen, 9)->isVisible());

    Color const dark(0.1f, 0.1f, 0.1f, 1.0f);
    // Row 4 stands at 99.9 percent and is dark in both states, so pressing it does not light it
    // up.
    EXPECT_EQ(dark, button(screen, 403)->mNormalTint);
    EXPECT_EQ(dark, button(screen, 403)->mPressedTint);
    EXPECT_NE(dark, button(screen, 400)->mNormalTint);
    EXPECT_TRUE(screen->getButtons().at(400).earned);
    EXPECT_FALSE(screen->getButtons().at(403).earned);
}

TEST_F(AchievementShelvesTest, APressedPictureJigglesAndOpensItsDialogueLockedOnesWithTheLockedImage) {
    sevenRows();
    Screen_Achievements* screen = open();
    ASSERT_TRUE(screen);
    press(screen, 403);
    flush();
    auto* dialogue = recordedTop();
    ASSERT_TRUE(dialogue);
    EXPECT_EQ(unsigned(Tumbel::SCREEN_DIALOGUE), dialogue->getName());
    PropertyList const& locked = dialogue->properties;
    EXPECT_EQ(1, locked.getValueForKey("DialogueType")->asInt());
    EXPECT_EQ(TextManager::getString("ACH_CONFIDENCE"), locked.getValueForKey("Header")->asString());
    EXPECT_EQ(TextManager::getString("ACH_CONFIDENCE_HOWTO"), locked.getValueForKey("Body")->asString());
    EXPECT_EQ("/Tumbel/Textures/ACH_CONFIDENCE.png", locked.getValueForKey("Image")->asString());
    EXPECT_EQ("/Tumbel/Data/SN_Dialogue_Achievements.xml", locked.getValueForKey("Layout")->asString());
    EXPECT_EQ(1, locked.getValueForKey("WrapWord")->asInt());
    // Asserted first, because the next line uses the value's pointer without a check.
    ASSERT_TRUE(locked.keyExists("LockedImage"));
    EXPECT_EQ(1, locked.getValueForKey("LockedImage")->asInt());

    // The jiggle runs on the shelves below the dialogue; a second press within its time
    // starts it again from the full length.
    float const left = screen->getButtons().at(403).jiggleTime;
    screen->update(0.05f, false);
    EXPECT_NEAR(left - 0.05f, screen->getButtons().at(403).jiggleTime, 1e-5f);
    EXPECT_NE(1.0f, button(screen, 403)->getLocalScale2D().x);
    press(screen, 403);
    EXPECT_FLOAT_EQ(TumbelConstants::JIGGLE_DURATION, screen->getButtons().at(403).jiggleTime);
    // 30 steps of 1/60 make half a second, enough for the whole jiggle. The exact 0 below means
    // the time stops there and does not run into the negative.
    for (int i = 0; i < 30; ++i) {
        screen->update(1.0f / 60.0f, false);
    }
    EXPECT_EQ(0.0f, screen->getButtons().at(403).jiggleTime);

    press(screen, 400);
    flush();
    PropertyList const& earned = recordedTop()->properties;
    // For an earned picture the key is left out altogether, not set to 0.
    EXPECT_FALSE(earned.keyExists("LockedImage"));
    EXPECT_EQ(TextManager::getString("ACH_LP_LEMONS_HOWTO"), earned.getValueForKey("Body")->asString());
}

TEST_F(AchievementShelvesTest, RowsPastTheButtonBlockBackTwiceAndTheHiddenLevel) {
    sevenRows();
    sql("INSERT INTO Achievements (Rowid, ID, PreEarnedDescription, EarnedDescription, Image, SortingGroup, "
        "FacebookDescription) VALUES (101, 'ACH_NOTIFIED', '', '', '', 0, '');");
    Screen_Achievements* screen = open();
    ASSERT_TRUE(screen);
    // Rowid 101 becomes button 500, outside the handled block: nothing opens.
    ASSERT_TRUE(screen->getButtons().count(500));
    // Opening the shelves may already have been preceded by requests, so the count is compared
    // with this starting value and not with 0.
    int const dialogues = mCounter.asked[Tumbel::SCREEN_DIALOGUE];
    press(screen, 500);
    flush();
    EXPECT_EQ(dialogues, mCounter.asked[Tumbel::SCREEN_DIALOGUE]);
    EXPECT_EQ(screen, ScreenManager::peekTop());

    press(screen, 9999);
    // Set by the press itself, before the flush changes screens, so the hidden level knows where
    // it was entered from.
    EXPECT_EQ(int(Tumbel::SCREEN_ACHIEVEMENTS), GameSettings::mHiddenLevelPreviousScreen);
    flush();
    ASSERT_TRUE(recordedTop());
    EXPECT_EQ(unsigned(Tumbel::SCREEN_GAME), recordedTop()->getName());
    EXPECT_EQ("/Tumbel/Levels/coo_coo.png", recordedTop()->properties.getValueForKey("Level")->asString());

    Screen_Achievements* again = open();
    ASSERT_TRUE(again);
    int const selects = mCounter.asked[Tumbel::SCREEN_WORLD_SELECT_V2];
    // Both presses come before the flush, so the second meets a screen that is already leaving and
    // must not ask for the world select again.
    again->backKeyPressed();
    again->backKeyPressed();
    flush();
    EXPECT_EQ(selects + 1, mCounter.asked[Tumbel::SCREEN_WORLD_SELECT_V2]);
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}, stackNames());
}

TEST_F(AchievementShelvesTest, TheBuiltDatabaseFillsItsShelvesEarnedPicturesLitLockedOnesDark) {
    // The picture is looked for at button 400 below, so this achievement has to be Rowid 1 in the
    // built database.
    sql("UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_LP_LEMONS';");
    int const rows = readInt("SELECT COUNT(*) FROM Achievements");
    Screen_Achievements* screen = open();
    ASSERT_TRUE(screen);
    // Adding 2 before dividing rounds up: 9 rows give 11 / 3 = 3 shelves, 10 rows give 12 / 3 = 4.
    EXPECT_EQ((rows + 2) / 3, screen->getShelfCount());
    EXPECT_EQ(size_t(rows), screen->getButtons().size());
    for (int i = 0; i < 5; ++i) {
        ScreenManager::update(1.0f / 60.0f);
    }
    drawStack("achievement-shelves.png");
    // The earned picture (left place, first shelf) and the locked one beside it.
    Vector2 const lit = button(screen, 400)->getWorldPosition2D();
    Vector2 const dark = button(screen, 401)->getWorldPosition2D();
    auto brightness = [this](Vector2 p) {
        // Samples 30 pixels below the button's position; y grows downwards.
        Color const c = pixelAt(int(p.x), int(p.y) + 30);
        return int(c.r) + int(c.g) + int(c.b);
    };
    // White sums to 3 * 255 = 765. The locked tint of 0.1 brings even that down to about 76, so
    // the limit of 120 holds for any picture, while 300 needs an untinted one.
    EXPECT_GT(brightness(lit), 300) << "earned picture at " << lit.x << ", " << lit.y;
    EXPECT_LT(brightness(dark), 120) << "locked picture at " << dark.x << ", " << dark.y;
}

} // namespace
