// The scroll-group transition and the bonus character's challenge list through the game's
// factory on the real screen stack, with the built layouts, art, texts and template
// database: the frame opening over a gameplay and a results screen (held while the list is
// open), the hand-over frame, both screens closing together on back, the arrows and the
// fade; then the panels, their unlocks, the scroll back, the special level and the limit.
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/menus/Screen_Challenges.h"
#include "game/screens/menus/Screen_ScrollGroup.h"
#include "tests/game/screens/MenuTestSupport.h"

#include <string>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Challenges;
using Tumbel::Screen_ScrollGroup;
using Tumbel::ScreenSettings;

namespace {

float const kFrame = 1.0f / 60.0f;

// A gameplay screen that stands on the stack without a level.
class IdleGame : public Tumbel::Screen_Game {
public:
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    // Keeps what the level start passes on, so that startedLevel() can read the level name without
    // a level being loaded.
    void loadPropertyList(PropertyList const& p) override { properties = p; }
    PropertyList properties;
};

struct GameMaker {
    void screenFromName(void* data) {
        auto* request = static_cast<ScreenLoaderRequest*>(data);
        if (request->name == Tumbel::SCREEN_GAME) {
            request->screen = new IdleGame();
        }
    }
};

// Runs the real frame and list over a gameplay screen that does nothing. The list reads the
// ZelkChallengeInfo table, the storyline and the last attempt when it is built, so a test sets
// these first and opens the list afterwards; a change made later shows only in a new list.
class ChallengeListTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        ScreenManager::addScreenLoader(mGameLoader, 1);
        mRecorder.recorded.insert(Tumbel::SCREEN_RESULTS_PORTAL);
        GameSettings::reloadGameFonts();
        // Only this storyline has challenge panels; under another one the list comes up empty.
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_ZELK;
        // -1 stands for no earlier attempt, so the list opens at its top and does not scroll to a
        // button.
        GameSettings::lastChallengeAttempt = -1;
    }
    void TearDown() override {
        // The loader's callback points at mGames in this fixture and must be gone before the
        // fixture is.
        ScreenManager::removeScreenLoader(mGameLoader);
        MenuGLTest::TearDown();
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
        GameSettings::lastChallengeAttempt = -1;
        AchievementManager::getInstancePtr()->_clear();
    }

    // n challenge rows on the first story levels; the ids in completed are done.
    static void challenges(int n, std::set<int> const& completed = {}) {
        // Old rows go first, so each call sets the whole table. The level number is 1 + id % 9 and
        // stays a single digit: id 1 gives lemons_02, id 8 gives lemons_09 and id 9 gives
        // lemons_01.
        sql("DELETE FROM ZelkChallengeInfo;");
        for (int id = 1; id <= n; ++id) {
            sql("INSERT INTO ZelkChallengeInfo (ID, Available, Completed, LevelName, Desc) VALUES (" +
                std::to_string(id) + ", 1, " + (completed.count(id) ? "1" : "0") +
                ", 'lemons_0" + std::to_string(1 + id % 9) + "', 'ZELK_CHALLENGE_DESC_1');");
        }
    }

    // The gameplay and the results screen, the pressed button 77 on the results screen.
    void gameAndResults() {
        ScreenManager::pushScreen(Tumbel::SCREEN_GAME);
        ScreenManager::pushScreen(Tumbel::SCREEN_RESULTS_PORTAL);
        ScreenManager::commitScreenChanges();
        // The update brings both screens in; only then is the top screen the results screen that
        // the button is added to.
        ScreenManager::update(0.0f);
        mPressed = new Widget_PushButton(77, Vector2(300, 500), Vector2(200, 80));
        ScreenManager::peekTop()->getWidgetManager()->addWidget(mPressed, 1);
    }
    static Screen_ScrollGroup* transition() {
        return dynamic_cast<Screen_ScrollGroup*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_SCROLL_GROUP));
    }
    static Screen_Challenges* list() {
        return dynamic_cast<Screen_Challenges*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_CHALLENGES));
    }
    static IdleGame* game() { return dynamic_cast<IdleGame*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME)); }
    static GameScreen* results() { return ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL); }
    // Opens the transition and runs it until the list stands on top.
    void openList() {
        ScreenSettings::goChallenges(77);
        ScreenManager::update(0.0f);
        // Waits for the list for at most 60 frames, one second, so a list that never comes leads
        // to a failed check in the test and not to an endless loop.
        for (int i = 0; i < 60 && !list(); ++i) {
            ScreenManager::update(kFrame);
        }
        ScreenManager::update(0.0f);
    }
    // The list alone, pushed straight.
    Screen_Challenges* listAlone() {
        // Removing the old stack first means the list returned is built anew from the present
        // table and settings. Pointers to a list from an earlier call must not be used after this.
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(Tumbel::SCREEN_CHALLENGES);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return list();
    }
    static Widget* widget(GameScreen* screen, int id) { return screen->getWidgetManager()->getWidget(id); }
    static Widget_PushButton* button(GameScreen* screen, int id) {
        return dynamic_cast<Widget_PushButton*>(widget(screen, id));
    }
    static Widget_Label* label(GameScreen* screen, int id) { return dynamic_cast<Widget_Label*>(widget(screen, id)); }
    static std::string textureOf(Widget* w) {
        SharedPtr<Texture> texture;
        if (auto* b = dynamic_cast<Widget_PushButton*>(w)) {
            texture = b->getTexture();
        } else if (w) {
            texture = w->getTexture(0);
        }
        return texture ? texture->getFileName() : "<none>";
    }
    // The level the gameplay screen on top was given.
    static std::string startedLevel() {
        auto* started = dynamic_cast<IdleGame*>(ScreenManager::peekTop());
        Property const* level = started ? started->properties.getValueForKey("Level") : nullptr;
        return level ? level->asString() : "<none>";
    }

    GameMaker mGames;
    SharedPtr<Callback> mGameLoader = CreateMemberCallbackPtr(mGames, &GameMaker::screenFromName);
    Widget_PushButton* mPressed = nullptr;
};

TEST_F(ChallengeListTest, TheFrameHandsOverInTheFrameAfterPhaseBEndsAndHoldsTheScreensBelowWhileOpen) {
    challenges(3);
    gameAndResults();
    ScreenSettings::goChallenges(77);
    ScreenManager::update(0.0f);
    Screen_ScrollGroup* frame = transition();
    ASSERT_TRUE(frame);
    EXPECT_FLOAT_EQ(Screen_ScrollGroup::TRANSITION_LENGTH, frame->getTransitionTime());
    EXPECT_EQ(mPressed, frame->getPressedWidget());
    EXPECT_FALSE(mPressed->isVisible());
    EXPECT_EQ(Color(0, 95, 99, 255), frame->getBackgroundColour());
    // 23 steps of 1/60 s take the time below 0.125 s with nothing pushed; the 24th pushes.
    for (int i = 0; i < 23; ++i) {
        ScreenManager::update(kFrame);
    }
    EXPECT_NEAR(0.5f - 23.0f * kFrame, frame->getTransitionTime(), 1e-4f);
    EXPECT_FALSE(results()->isPaused());
    ScreenManager::update(kFrame);
    EXPECT_EQ(0.0f, frame->getTransitionTime());
    EXPECT_TRUE(results()->isPaused());
    EXPECT_TRUE(game()->isDrawPause());
    // The list was only asked for in the 24th frame; this update of zero length puts it on the
    // stack.
    ScreenManager::update(0.0f);
    ASSERT_TRUE(list());
    EXPECT_EQ(list(), ScreenManager::peekTop());
    // The frame's widgets are drawn over the list, all but its backdrop.
    EXPECT_FALSE(list()->getBorrowedWidgets().empty());
    for (Widget* borrowed : list()->getBorrowedWidgets()) {
        EXPECT_NE(30, borrowed->getWidgetNameAsInt());
    }
    // Ten frames are about 0.167 s, long enough for the fade-in to finish, so the text colour
    // below can be checked at full alpha.
    for (int i = 0; i < 10; ++i) {
        ScreenManager::update(kFrame);
    }
    drawStack("challenge-list.png");
    // A challenge text has no picture: its background stays clear, its text faded in.
    Widget_Label* text = label(list(), 8300);
    ASSERT_TRUE(text);
    EXPECT_EQ(Color(0, 0, 0, 0), text->mBackgroundColor);
    EXPECT_EQ(Color(40, 30, 70, 255), text->mTextColor);
    // One panel fits with room to spare: no arrows.
    EXPECT_FALSE(widget(list(), 801)->isVisible());
    EXPECT_FALSE(widget(list(), 851)->isVisible());
}

TEST_F(ChallengeListTest, BackClosesTheListAfterAnEighthAndTheFrameAfterHalfASecondInTheSameFrames) {
    challenges(3);
    gameAndResults();
    openList();
    Screen_Challenges* open = list();
    Screen_ScrollGroup* frame = transition();
    ASSERT_TRUE(open && frame);
    open->backKeyPressed();
    // The back key goes to the list, but the frame has to close along with it, and both must count
    // down from the same time to stay in step.
    EXPECT_TRUE(frame->isClosing());
    float const both = frame->getTransitionTime();
    EXPECT_EQ(both, open->getTransitionTime());
    // A second back changes nothing, nor does a challenge tapped while the list closes.
    open->backKeyPressed();
    frame->backKeyPressed();
    EXPECT_EQ(both, frame->getTransitionTime());
    open->handleEvent(8600, Widget::WidgetActionRet(), widget(open, 8600));
    EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
    int frames = 0;
    // list() is asked before open is used in each round: once the list has left the stack, the
    // pointer may no longer be followed.
    while (list() && frames < 60) {
        EXPECT_EQ(open->getTransitionTime(), frame->getTransitionTime()) << frames;
        ScreenManager::update(kFrame);
        ++frames;
    }
    float const listLeft = frames * kFrame;
    // An eighth of a second is 7.5 frames, so the list can go after 8 at the earliest. The upper
    // limit allows up to 10, for the frames that the removal itself takes.
    EXPECT_GE(listLeft, 0.125f);
    EXPECT_LE(listLeft, 0.125f + 3.0f * kFrame);
    // The screens below run again as soon as the list is gone, while the frame is still closing
    // over them.
    EXPECT_FALSE(results()->isPaused());
    EXPECT_FALSE(game()->isDrawPause());
    while (transition() && frames < 120) {
        ScreenManager::update(kFrame);
        ++frames;
    }
    // The count goes on from the loop above, so this is the time since the back key: 30 frames,
    // give or take two.
    EXPECT_NEAR(0.5f, frames * kFrame, 2.0f * kFrame);
    EXPECT_EQ((std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESULTS_PORTAL}), stackNames());
    EXPECT_TRUE(mPressed->isVisible());
}

TEST_F(ChallengeListTest, AFrameLeftAloneOpensTheEpisodeSelectAndANextScreenWithoutAClassStays) {
    ScreenManager::popAllScreens();
    PropertyList properties;
    // No screen class answers to this number, so the push at the end of the opening brings nothing
    // and the frame stays alone on the stack.
    properties["NextScreen"] = 503;
    ScreenManager::pushScreen(Tumbel::SCREEN_SCROLL_GROUP, properties);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    // 40 frames are 0.667 s, more than the 0.5 s that the transition takes.
    for (int i = 0; i < 40; ++i) {
        ScreenManager::update(kFrame);
    }
    Screen_ScrollGroup* frame = transition();
    ASSERT_TRUE(frame);
    EXPECT_EQ(0.0f, frame->getTransitionTime());
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_SCROLL_GROUP}, stackNames());
    frame->backKeyPressed();
    for (int i = 0; i < 40; ++i) {
        ScreenManager::update(kFrame);
    }
    flush();
    EXPECT_EQ(std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}, stackNames());
}

TEST_F(ChallengeListTest, SevenRowsMakeTwoPanelsTheLockedOneShowsLockedTheCompleteOneOpensTheSecondLevel) {
    // Three rows fill a panel, so 7 rows make two panels and the seventh gets no button. Rows 1 to
    // 3 are open and leave the first panel locked; rows 4 to 6 are done and complete the second.
    // Ids count from 0: row 4 has button 8603, and the second panel has 8401, 8701 and 9201.
    challenges(7, {4, 5, 6});
    Screen_Challenges* screen = listAlone();
    ASSERT_TRUE(screen);
    EXPECT_EQ(2, screen->getPanelCount());
    EXPECT_EQ(6u, screen->getChallengeButtons().size());
    EXPECT_FALSE(widget(screen, 8606));
    EXPECT_EQ(TextManager::getString("BONUS_LEVEL_LOCKED"), label(screen, 8400)->getText());
    EXPECT_EQ("", button(screen, 8700)->getDisplayText());
    EXPECT_EQ("/Tumbel/Textures/zelk_badge_challenge_locked.png", textureOf(widget(screen, 9200)));
    EXPECT_EQ(0, readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'zelk_bonus_01'"));
    // The panel title takes its number by name.
    EXPECT_NE(std::string::npos, label(screen, 8201)->getText().find("2"));

    EXPECT_EQ(TextManager::getString("CHALLENGE_COMPLETE"), label(screen, 8401)->getText());
    EXPECT_EQ("2", button(screen, 8701)->getDisplayText());
    EXPECT_EQ("/Tumbel/Textures/zelk_badge_challenge_unlocked.png", textureOf(widget(screen, 9201)));
    EXPECT_EQ("/Tumbel/Textures/zelk_ui_lev_icon_0_ballony.png", textureOf(button(screen, 8701)));
    EXPECT_EQ("/Tumbel/Textures/zelk_challenge_done.png", textureOf(button(screen, 8603)));
    EXPECT_EQ("/Tumbel/Textures/zelk_challenge_panel.png", textureOf(widget(screen, 8101)));
    // Building the list has already unlocked the level in the database; no button was pressed for
    // it.
    EXPECT_EQ(1, readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'zelk_bonus_02'"));
    EXPECT_EQ(0, readInt("SELECT Unlocked FROM LevelInfo WHERE Filename = 'zelk_bonus_01'"));

    // Once finished, the level's button shows the second icon; it starts that level.
    sql("UPDATE LevelInfo SET TimesFinished = 1 WHERE Filename = 'zelk_bonus_02';");
    // The list is built again because the icon is chosen from TimesFinished during the building.
    screen = listAlone();
    ASSERT_TRUE(screen);
    EXPECT_EQ("/Tumbel/Textures/zelk_ui_lev_icon_1_ballony.png", textureOf(button(screen, 8701)));
    GameSettings::mCurrentBonusFileName = "lemons_hidden"; // a bonus level played before
    screen->handleEvent(8701, Widget::WidgetActionRet(), widget(screen, 8701));
    // Its results page replays the bonus level by this name.
    EXPECT_EQ("zelk_bonus_02", GameSettings::mCurrentBonusFileName);
    EXPECT_EQ(8701, GameSettings::lastChallengeAttempt);
    EXPECT_TRUE(GameSettings::challenge2game);
    EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
    flush();
    EXPECT_EQ("zelk_bonus_02.png", startedLevel());
}

TEST_F(ChallengeListTest, ReturningScrollsToAButtonOfALaterPanelOnly) {
    challenges(9);
    // The height of widget 8011 on the page shows how far the list was scrolled: a smaller y means
    // that the content has moved up.
    auto contentY = [this](int lastAttempt) {
        GameSettings::lastChallengeAttempt = lastAttempt;
        Screen_Challenges* screen = listAlone();
        return screen ? widget(screen, 8011)->getWorldPosition2D().y : -1.0f;
    };
    float const top = contentY(-1);
    EXPECT_EQ(top, contentY(8600));
    EXPECT_EQ(top, contentY(8700));
    // Button 8607 has index 7, and 7 / 3 = 2 puts it in the third panel. Buttons 8600 and 8700
    // belong to the first, which is in view without scrolling.
    EXPECT_LT(contentY(8607), top);
}

TEST_F(ChallengeListTest, OtherStorylinesShowNoPanelsAndEightyRowsStopAtTwentyFivePanels) {
    challenges(80);
    GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
    Screen_Challenges* screen = listAlone();
    ASSERT_TRUE(screen);
    EXPECT_EQ(0, screen->getPanelCount());
    EXPECT_TRUE(screen->getChallengeButtons().empty());

    GameSettings::currentStoryline = TumbelConstants::STORYLINE_ZELK;
    screen = listAlone();
    ASSERT_TRUE(screen);
    // 80 rows would fill 26 panels, but the list stops at 25, which makes 25 * 3 = 75 buttons.
    EXPECT_EQ(25, screen->getPanelCount());
    EXPECT_EQ(75u, screen->getChallengeButtons().size());
    EXPECT_TRUE(widget(screen, 8599));
    for (int i = 0; i < 10; ++i) {
        ScreenManager::update(kFrame);
    }
    // Far more than fits: the arrow below shows.
    EXPECT_TRUE(widget(screen, 851)->isVisible());
}

TEST_F(ChallengeListTest, AChallengeStartsItsLevelAndTheSpecialButtonAwardsItsAchievement) {
    challenges(3);
    // Clears the achievements held in memory before they are loaded again, so an award from an
    // earlier test does not count here.
    AchievementManager::getInstancePtr()->_clear();
    AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    Screen_Challenges* screen = listAlone();
    ASSERT_TRUE(screen);
    Widget* first = widget(screen, 8600);
    screen->handleEvent(8600, Widget::WidgetActionRet(), first);
    EXPECT_TRUE(GameSettings::currentLevelIsChallenge);
    EXPECT_EQ(8600, GameSettings::lastChallengeAttempt);
    flush();
    // The first row has id 1, and 1 + 1 % 9 = 2 gives lemons_02.
    EXPECT_EQ("lemons_02.png", startedLevel());

    screen = listAlone();
    ASSERT_TRUE(screen);
    screen->handleEvent(8011, Widget::WidgetActionRet(), widget(screen, 8011));
    // Read before flush(): the award is in the database as soon as the button is handled, before
    // the level's screen comes up.
    EXPECT_EQ(100, readInt("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_MINING_LASER'"));
    flush();
    EXPECT_EQ("/Tumbel/Levels/mining_lazer.png", startedLevel());
}

} // namespace
