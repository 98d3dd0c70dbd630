// The pause menu over the real gameplay screen on lemons_01 (with its results screen, and
// without one): what pausing holds and resuming lets go, the page for each kind of level,
// the title, the challenge and bonus columns, the skip button's three ways, the switches,
// leaving for the calendar and the main menu, the buttons whose screens are not built yet,
// and the drawn page.
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/Screen_MenuOverlay.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/simulation/FluidSimulation.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace GameplayTest;
using Tumbel::GameSettings;
using Tumbel::Screen_MenuOverlay;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::SoundManager;
using Vostrel::TextManager;
using Vostrel::Widget;

namespace {

// Runs the pause menu against a played level and checks what it holds, shows, stores and opens.
// The tests reach the menu in two ways: pause() sends the gameplay screen its own pause event, so
// the whole hand-over is exercised, while openAlone() pushes the menu with hand-made flags for
// tests that need no level beneath it. Presses go straight to the menu's event handler, and the
// resulting screen changes wait in ScreenManager until they are flushed, so the stack is read
// after a flush. GameSettings, the sound manager, the screen stack and the database are shared
// state, which is why SetUp puts settings back and the loops that open screens empty the stack
// first.
class PauseMenuTest : public GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        // The level select's sandbox level is recorded, not played.
        mRecorder.recorded.insert(Tumbel::SCREEN_GAME_SANDBOX);
        // Dropping the old manager before asking for the instance gives the test a newly
        // initialised one, with no music or volume left from an earlier test.
        SoundManager::teardown();
        SoundManager* sound = SoundManager::getInstancePtr();
        ASSERT_TRUE(sound->init("/Tumbel/Audio/sounds.xml", 16000));
        // Half volume rather than full, so that the switch test can tell a restored volume (0.5)
        // from one merely set to the maximum.
        sound->setMusicVolume(0.5f);
        sound->setSoundVolume(1.0f);
        GameSettings::musicOn = true;
        GameSettings::soundOn = true;
        GameSettings::currentLevelPackName = "";
        // This is static, and one test sets it to the achievements screen. Left like that, the
        // main menu button would lead there in later tests.
        GameSettings::mHiddenLevelPreviousScreen = -1;
    }
    void TearDown() override {
        // The base goes down first, the reverse of SetUp, so the sound manager still exists while
        // the base is being torn down.
        GameplayGLTest::TearDown();
        SoundManager::teardown();
        GameSettings::musicOn = false;
    }

    // Checks of isMusicPaused mean little unless something is playing, so this proves that it is.
    // A fatal assertion here leaves only this helper: the calling test is marked as failed but
    // runs on.
    static void playMusic() {
        SoundManager* sound = SoundManager::getInstancePtr();
        ASSERT_FALSE(sound->getMusicGroups().empty());
        ASSERT_TRUE(sound->playMusicFromGroup(int(sound->getMusicGroups().begin()->first), true));
        ASSERT_TRUE(sound->isMusicPlaying());
    }

    // The level's pause button, as a finger lets go of it.
    static Screen_MenuOverlay* pause(OpenGame* game) {
        Widget::WidgetActionRet released;
        released.valInt1 = 1;
        // The event names widget 200 as its source and skips hit testing, so no touch coordinates
        // are needed.
        game->handleEvent(Tumbel::Screen_Game::W_PAUSE, released, game->mWidgetManager->getWidget(200));
        flush();
        // The cast gives null when another screen is on top, so callers assert the result before
        // using it.
        return dynamic_cast<Screen_MenuOverlay*>(ScreenManager::peekTop());
    }

    // The menu alone on the stack, with the flags the gameplay screen would hand it.
    static Screen_MenuOverlay* openAlone(int isBonus = 0) {
        PropertyList properties;
        properties["IsBonus"] = isBonus;
        properties["IsSecret"] = 0;
        // A push is only a request until it is committed, so peekTop() would not show the menu
        // without the next two steps.
        ScreenManager::pushScreen(Tumbel::SCREEN_MENU_OVERLAY, properties);
        ScreenManager::commitScreenChanges();
        flush();
        return dynamic_cast<Screen_MenuOverlay*>(ScreenManager::peekTop());
    }

    // Calls the handler directly, without a touch or a visibility check on the way. A press that
    // works therefore does not prove that the button can be seen; tests check isVisible() for
    // that.
    static void press(Screen_MenuOverlay* menu, int id) {
        menu->handleEvent(id, Widget::WidgetActionRet(), menu->getWidgetManager()->getWidget(id));
    }
    static Widget* widget(Screen_MenuOverlay* menu, int id) { return menu->getWidgetManager()->getWidget(id); }
    static std::string buttonText(Screen_MenuOverlay* menu, int id) {
        auto* button = dynamic_cast<Vostrel::Widget_PushButton*>(widget(menu, id));
        return button ? button->getDisplayText() : "<none>";
    }
    static std::string labelText(Screen_MenuOverlay* menu, int id) {
        auto* label = dynamic_cast<Vostrel::Widget_Label*>(widget(menu, id));
        return label ? label->getText() : "<none>";
    }
    // Reads the stored row, not the static in GameSettings, so it shows that a switch was really
    // saved. The name is pasted into the SQL as it is and must not contain a quote.
    static int setting(char const* name) {
        return readInt(std::string("SELECT Value FROM Settings WHERE Name = '") + name + "'");
    }
    // Screen pointers obtained before this call must not be used after it.
    static void popAll() {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        flush();
    }
};

} // namespace

TEST_F(PauseMenuTest, PausingHoldsTheLevelResultsRefractionAndMusicAndResumingOnceLetsThemGo) {
    SoundManager* sound = SoundManager::getInstancePtr();
    for (bool withResults : {true, false}) {
        SCOPED_TRACE(withResults);
        popAll();
        OpenGame* game = play("lemons_01");
        ASSERT_TRUE(game);
        if (!withResults) {
            // Makes sure that the pop below takes the results screen and not the game.
            ASSERT_EQ(ScreenManager::peekTop()->getName(), unsigned(Tumbel::SCREEN_RESULTS_PORTAL));
            ScreenManager::popScreen(false);
            ScreenManager::commitScreenChanges();
            flush();
        }
        auto* results = dynamic_cast<Tumbel::Screen_ResultsPortal*>(
            ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL));
        // In the second round results is null, and the later checks written as "!results ||" then
        // pass without touching it.
        ASSERT_EQ(results != nullptr, withResults);
        // Taken before pausing, so that comparing with it after resuming shows that exactly the
        // menu has gone.
        std::vector<unsigned int> const below = stackNames();
        Tumbel::FluidSimulation* fluid = game->getFluidSimulation();
        ASSERT_TRUE(fluid);
        frames(10);
        playMusic();

        Screen_MenuOverlay* menu = pause(game);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->getLoadedLayout(), Screen_MenuOverlay::kLayoutLite);
        EXPECT_TRUE(game->isPaused());
        EXPECT_TRUE(!results || results->isPaused());
        EXPECT_TRUE(fluid->isRefractionFrozen());
        EXPECT_TRUE(sound->isMusicPaused());
        EXPECT_EQ(labelText(menu, Screen_MenuOverlay::W_TITLE),
                  GameSettings::levelShorthand(false) + ": " + TextManager::getString(GameSettings::currentLevelName));
        // The level stands still, and music that something resumes is held again each frame.
        float const time = game->getLevelTime();
        sound->resumeMusic();
        // Proves that the music really was running again, so the pause seen after the frames is
        // the menu's doing and not a leftover.
        ASSERT_FALSE(sound->isMusicPaused());
        frames(20);
        EXPECT_TRUE(sound->isMusicPaused());
        // Exact equality is intended: even one step of the level during the 20 frames would change
        // the time.
        EXPECT_EQ(game->getLevelTime(), time);

        // Resume pressed twice before the stack changes: one pop.
        press(menu, Screen_MenuOverlay::W_RESUME);
        press(menu, Screen_MenuOverlay::W_RESUME);
        flush();
        // A second pop would have taken the results screen as well, or the game itself in the
        // round without one.
        EXPECT_EQ(stackNames(), below);
        EXPECT_FALSE(game->isPaused());
        EXPECT_TRUE(!results || !results->isPaused());
        EXPECT_FALSE(fluid->isRefractionFrozen());
        EXPECT_FALSE(sound->isMusicPaused());
        frames(20);
        EXPECT_GT(game->getLevelTime(), time);
    }
}

// layoutPath() takes bonus and secret as arguments but reads the storyline and the challenge flag
// from GameSettings, so the loop sets those two before each call.
TEST_F(PauseMenuTest, ThePageFollowsTheLevelsKindAndTheFlagsNeedTheValueOne) {
    struct Case {
        bool bonus, secret, challenge;
        int storyline;
        char const* layout;
    };
    // The rows fix the order of precedence. Bonus wins over everything, but only in storyline
    // 1000; then comes secret, then challenge, and the lite page is what remains. For example,
    // bonus with challenge in storyline 1001 gives the challenge page, because bonus does not
    // count there.
    Case const cases[] = {
        {false, false, false, 1000, Screen_MenuOverlay::kLayoutLite},
        {true, false, false, 1000, Screen_MenuOverlay::kLayoutBonus},
        {true, true, true, 1000, Screen_MenuOverlay::kLayoutBonus},
        {true, false, false, 1001, Screen_MenuOverlay::kLayoutLite},
        {true, true, false, 1001, Screen_MenuOverlay::kLayoutSecret},
        {false, true, true, 1000, Screen_MenuOverlay::kLayoutSecret},
        {false, false, true, 1000, Screen_MenuOverlay::kLayoutChallenges},
        {true, false, true, 1001, Screen_MenuOverlay::kLayoutChallenges},
    };
    for (Case const& c : cases) {
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelIsChallenge = c.challenge;
        EXPECT_EQ(Screen_MenuOverlay::layoutPath(c.bonus, c.secret), c.layout)
            << c.bonus << c.secret << c.challenge << c.storyline;
    }
    // The last row leaves this true, and being static it would outlast the loop.
    GameSettings::currentLevelIsChallenge = false;

    struct Flags {
        PropertyList properties;
        bool bonus, secret;
    };
    PropertyList one, two, truth;
    one["IsBonus"] = 1;
    one["IsSecret"] = 1;
    two["IsBonus"] = 2;
    truth["IsSecret"] = true;
    // With no properties both flags are false, and the integer 1 or a boolean true sets a flag.
    // The integer 2 does not, although it is nonzero, so a plain conversion to bool in the menu
    // would break the third case.
    for (Flags const& f : {Flags{PropertyList(), false, false}, Flags{one, true, true}, Flags{two, false, false},
                           Flags{truth, false, true}}) {
        Screen_MenuOverlay menu;
        menu.loadPropertyList(f.properties);
        EXPECT_EQ(menu.isBonus(), f.bonus);
        EXPECT_EQ(menu.isSecret(), f.secret);
    }
}

TEST_F(PauseMenuTest, TheTitleIsTheShorthandAndTheNameSpacedTheFrenchWay) {
    selectLevel("lemons_01");
    std::string const shorthand = GameSettings::levelShorthand(false);
    ASSERT_FALSE(shorthand.empty());
    std::string const name = TextManager::getString(GameSettings::currentLevelName);
    EXPECT_EQ(Screen_MenuOverlay::titleText(), shorthand + ": " + name);
    TextManager::mCurrentLanguage = Vostrel::FRENCH_PAL;
    // The shorthand and the name are fetched again after the language change, because the strings
    // saved above belong to English.
    EXPECT_EQ(Screen_MenuOverlay::titleText(), GameSettings::levelShorthand(false) + " : " +
                                                   TextManager::getString(GameSettings::currentLevelName));
    TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
    // A level without a name shows its file name.
    GameSettings::currentLevelName = "NULL";
    // Index 1 picks the second entry, so a title that used the first one would show "first". The
    // folder and the extension are dropped: "/Tumbel/Levels/lemons_01.png" becomes "lemons_01".
    GameSettings::mLevelList = {"/Tumbel/Levels/first.png", "/Tumbel/Levels/lemons_01.png"};
    GameSettings::currentLevelIndex = 1;
    EXPECT_EQ(Screen_MenuOverlay::titleText(), GameSettings::levelShorthand(false) + ": lemons_01");
}

TEST_F(PauseMenuTest, AChallengeDescribesItselfAndTheBonusPackClosesTheSkipButtonsGap) {
    // Desc holds a text key, not the text itself: 'LEVELS' appears in the label as "Levels". The
    // ID 999 is what the challenge row of the table refers to.
    sql("INSERT INTO ZelkChallengeInfo (ID, LevelName, Desc, Available) VALUES (999, 'lemons_01', 'LEVELS', 1);");
    struct Case {
        bool challenge;
        int challengeId;
        char const* layout;
        char const* levelSelect;
        char const* mainMenu;
        float y[3]; // 500, 501, 502 after the arrangement
    };
    // Both rows start from the same layout positions, 335, 420 and 505, which are 85 apart. The
    // description adds 100 to each, giving 435, 520 and 605. Without a description each button
    // moves half a step, 42.5, giving 377.5, 462.5 and 547.5, so the three share the space left by
    // the hidden fourth.
    Case const cases[] = {
        // Moved down by the description's height (100).
        {true, 999, Screen_MenuOverlay::kLayoutChallenges, "Challenges", "Levels", {435.0f, 520.0f, 605.0f}},
        // Each halfway to the next button.
        {false, -1, Screen_MenuOverlay::kLayoutBonus, "Challenges", "Main menu", {377.5f, 462.5f, 547.5f}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.layout);
        popAll();
        // Selecting the level comes first, so that the settings assigned below are the ones in
        // force when the menu opens.
        selectLevel("lemons_01");
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelIsChallenge = c.challenge;
        GameSettings::currentLevelChallengeID = c.challengeId;
        GameSettings::currentLevelIsBonus = !c.challenge;
        GameSettings::currentLevelPackName = c.challenge ? "LP_LEMONS" : Screen_MenuOverlay::kBonusChallengePack;
        // The menu takes its bonus flag from the pushed properties, so it is passed here as well
        // as being set in GameSettings.
        Screen_MenuOverlay* menu = openAlone(c.challenge ? 0 : 1);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->getLoadedLayout(), c.layout);
        EXPECT_EQ(buttonText(menu, 501), c.levelSelect);
        EXPECT_EQ(buttonText(menu, 502), c.mainMenu);
        // The skip button has to stay in the page and merely be hidden, hence a check that it
        // exists before the one on visibility.
        ASSERT_TRUE(widget(menu, 503));
        EXPECT_FALSE(widget(menu, 503)->isVisible());
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(widget(menu, 500 + i)->getLocalPosition2D().y, c.y[i], 0.5f) << 500 + i;
        }
        Widget* description = widget(menu, Screen_MenuOverlay::W_CHALLENGE_TEXT);
        // A page without the description widget counts as not showing it, so null is as good as
        // hidden here.
        EXPECT_EQ(description && description->isVisible(), c.challenge);
        if (c.challenge) {
            EXPECT_EQ(labelText(menu, 505), TextManager::getString("ZELK_CHALLENGE") + "\nLevels");
        }
    }
}

TEST_F(PauseMenuTest, TheChallengeListTheAchievementsAndTheCollectionOpenFromTheirButtons) {
    struct Case {
        int button;
        bool challenge;
        int hiddenLevelFrom;
        unsigned int opened;
    };
    // The first row leaves a challenge for the challenge list. The second has a level entered from
    // the achievements, so the main menu button goes back there instead of to the main menu. The
    // third needs neither setting.
    Case const cases[] = {
        {Screen_MenuOverlay::W_LEVEL_SELECT, true, -1, Tumbel::SCREEN_SCROLL_GROUP},
        {Screen_MenuOverlay::W_MAIN_MENU, false, Tumbel::SCREEN_ACHIEVEMENTS, Tumbel::SCREEN_ACHIEVEMENTS},
        {Screen_MenuOverlay::W_COLLECTION, false, -1, Tumbel::SCREEN_COLLECTION},
    };
    // These screens are recorded instead of being played, so the test needs just the name of the
    // one that was opened.
    mRecorder.recorded.insert({Tumbel::SCREEN_SCROLL_GROUP, Tumbel::SCREEN_CHALLENGES, Tumbel::SCREEN_ACHIEVEMENTS,
                               Tumbel::SCREEN_COLLECTION});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.opened);
        popAll();
        GameSettings::currentLevelIsChallenge = c.challenge;
        GameSettings::currentLevelChallengeID = c.challenge ? 999 : -1;
        GameSettings::mHiddenLevelPreviousScreen = c.hiddenLevelFrom;
        Screen_MenuOverlay* menu = openAlone();
        ASSERT_TRUE(menu);
        press(menu, c.button);
        flush();
        ASSERT_TRUE(recordedTop());
        EXPECT_EQ(recordedTop()->getName(), c.opened);
    }
}

TEST_F(PauseMenuTest, SkipGoesToTheCalendarThePacksEndOrTheNextLevelOnce) {
    // No shipped challenge on the next level: it would become the current challenge.
    sql("DELETE FROM ZelkChallengeInfo;");
    enum Way { Locked, LastLevel, Next };
    for (Way way : {Locked, LastLevel, Next}) {
        SCOPED_TRACE(way);
        popAll();
        // Type 2 with Unlocked = 0 locks the next level. The later rounds set Type back to 0 but
        // leave Unlocked alone, so it is the type that makes the level open again.
        sql(way == Locked ? "UPDATE LevelInfo SET Type = 2, Unlocked = 0 WHERE Filename = 'lemons_02';"
                          : "UPDATE LevelInfo SET Type = 0 WHERE Filename = 'lemons_02';");
        Vostrel::PropertyList challenge;
        // Gives the level a requirement of its own, so that the empty requirements checked at the
        // end show that nothing was carried over.
        challenge["LevelRequirements"] = "touches:5";
        OpenGame* game = play("lemons_01", challenge);
        ASSERT_TRUE(game);
        auto* results = dynamic_cast<Tumbel::Screen_ResultsPortal*>(
            ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL));
        ASSERT_TRUE(results);
        // Kept from before the skip, because the last way is expected to point one pack further
        // than this.
        int const packIndex = GameSettings::currentLevelPackIndex;
        if (way == LastLevel) {
            // Level indices start at 0, so the last one is the count less one: a pack of 20 levels
            // ends at index 19.
            GameSettings::currentLevelIndex =
                readInt("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_LEMONS'") - 1;
        }
        // Set after play(), so that starting the level cannot overwrite them. The skip is expected
        // to clear both.
        GameSettings::currentLevelIsChallenge = true;
        GameSettings::currentLevelChallengeID = 3;
        for (int drop = 0; drop < 10; ++drop) {
            results->addFluidToMeter(true);
        }
        // The meter must hold something first, or finding it at zero after the skip would prove
        // nothing.
        ASSERT_GT(results->getPortal()->getWaterMeter().getTargetLevel(), 0.0f);
        Screen_MenuOverlay* menu = pause(game);
        ASSERT_TRUE(menu);
        press(menu, Screen_MenuOverlay::W_SKIP);
        EXPECT_FALSE(GameSettings::currentLevelIsChallenge);
        EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
        if (way == Next) {
            EXPECT_TRUE(results->getPortal()->getResetToWorld());
            // The index moves during the press itself, before any flush. Without the guard the
            // second press would carry it on to 2, which the later check for 1 would catch.
            EXPECT_EQ(GameSettings::currentLevelIndex, 1);
        }
        press(menu, Screen_MenuOverlay::W_SKIP); // the guard: nothing more
        flush();
        if (way == Locked) {
            ASSERT_TRUE(recordedTop());
            EXPECT_EQ(recordedTop()->properties["SandBox"].asInt(), 1);
            // The sandbox screen replaces the whole stack: neither the game nor its results screen
            // stays beneath it.
            EXPECT_EQ(ScreenManager::getScreenCount(), 1);
        } else if (way == LastLevel) {
            // No closing movie ships: the episode select, one pack further.
            ASSERT_TRUE(recordedTop());
            EXPECT_EQ(recordedTop()->getName(), unsigned(Tumbel::SCREEN_WORLD_SELECT_V2));
            EXPECT_EQ(recordedTop()->properties["DollyToPackIndex"].asInt(), packIndex + 1);
        } else {
            // Only the menu is popped. The same game screen loads the next level in place, so the
            // game and results pointers are still good for the checks below.
            EXPECT_EQ(stackNames(),
                      (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESULTS_PORTAL}));
            EXPECT_EQ(GameSettings::currentLevelIndex, 1);
            EXPECT_EQ(GameSettings::currentLevelName, readText("SELECT Name FROM LevelInfo WHERE Filename = 'lemons_02'"));
            EXPECT_FALSE(game->isPaused());
            // The next level starts with an empty meter and none of the challenge's requirements.
            EXPECT_EQ(results->getPortal()->getWaterMeter().getTargetLevel(), 0.0f);
            // The new world arrives through a transition that takes a number of frames. The loop
            // ends as soon as it is over, and the limit of 300 keeps a stuck one from hanging the
            // test.
            for (int i = 0; i < 300 && game->mReloadTransition; ++i) {
                frames(1);
            }
            ASSERT_TRUE(game->getWorld());
            EXPECT_EQ(game->getWorld()->mLevelRequirements, "");
        }
    }
}

TEST_F(PauseMenuTest, TheSwitchesStoreTheirRowsAndMusicSwitchedOnStaysPausedUntilResume) {
    SoundManager* sound = SoundManager::getInstancePtr();
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    playMusic();
    Screen_MenuOverlay* menu = pause(game);
    ASSERT_TRUE(menu);
    auto* music = dynamic_cast<Vostrel::Widget_Toggle*>(widget(menu, Screen_MenuOverlay::W_MUSIC_TOGGLE));
    auto* effects = dynamic_cast<Vostrel::Widget_Toggle*>(widget(menu, Screen_MenuOverlay::W_SOUND_TOGGLE));
    ASSERT_TRUE(music && effects);
    // Both switches start on because SetUp turned both settings on before the menu opened.
    EXPECT_TRUE(music->mState);
    EXPECT_TRUE(effects->mState);
    EXPECT_EQ(labelText(menu, Screen_MenuOverlay::W_MUSIC_CAPTION), "On");

    press(menu, Screen_MenuOverlay::W_MUSIC_TOGGLE);
    EXPECT_FALSE(GameSettings::musicOn);
    EXPECT_EQ(setting("MusicOn"), 0);
    EXPECT_FALSE(music->mState);
    EXPECT_EQ(labelText(menu, Screen_MenuOverlay::W_MUSIC_CAPTION), "Off");
    press(menu, Screen_MenuOverlay::W_MUSIC_TOGGLE);
    EXPECT_TRUE(GameSettings::musicOn);
    EXPECT_EQ(setting("MusicOn"), 1);
    // Switching back on restores the volume from SetUp, yet the music stays paused, because the
    // menu still holds it.
    EXPECT_EQ(sound->getMusicVolume(), 0.5f);
    EXPECT_TRUE(music->mState);
    EXPECT_TRUE(sound->isMusicPaused());
    frames(3);
    EXPECT_TRUE(sound->isMusicPaused());

    press(menu, Screen_MenuOverlay::W_SOUND_TOGGLE);
    // Effects are silenced through their volume, and their stored row is called AudioOn, unlike
    // the setting soundOn.
    EXPECT_EQ(sound->getSoundVolume(), 0.0f);
    EXPECT_EQ(setting("AudioOn"), 0);
    EXPECT_FALSE(effects->mState);

    // The level's music comes back with the level.
    press(menu, Screen_MenuOverlay::W_RESUME);
    // Closing the menu is what releases the music, so this has to come before the check.
    flush();
    EXPECT_FALSE(sound->isMusicPaused());
}

TEST_F(PauseMenuTest, LevelsAndMainMenuLeaveTheLevelWithTheMusicStopped) {
    SoundManager* sound = SoundManager::getInstancePtr();
    for (int button : {int(Screen_MenuOverlay::W_LEVEL_SELECT), int(Screen_MenuOverlay::W_MAIN_MENU)}) {
        SCOPED_TRACE(button);
        popAll();
        OpenGame* game = play("lemons_01");
        ASSERT_TRUE(game);
        playMusic();
        Screen_MenuOverlay* menu = pause(game);
        ASSERT_TRUE(menu);
        // Cleared after pausing, so that front() below is the first event caused by the button and
        // not one from starting or pausing the level.
        analytics.clear();
        press(menu, button);
        flush();
        EXPECT_FALSE(sound->isMusicPlaying());
        EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_MENU_OVERLAY), nullptr);
        EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL), nullptr);
        EXPECT_EQ(analytics.front(), "navigation_action");
        if (button == Screen_MenuOverlay::W_LEVEL_SELECT) {
            // The pack's sandbox level, with its calendar.
            ASSERT_TRUE(recordedTop());
            // The database stores the sandbox level without an extension, while the screen is
            // handed a file name.
            EXPECT_EQ(recordedTop()->properties["Level"].asString(),
                      readText("SELECT Sandbox_Level FROM LevelPackInfo WHERE PackName = 'LP_LEMONS'") + ".png");
        } else {
            // The main menu is the only screen left, so the game has been removed too.
            EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});
        }
    }
}

TEST_F(PauseMenuTest, ThePageDrawsOverTheDimmedLevel) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(10);
    drawStack("pausemenu-level.png");
    // Saved before the menu is drawn, since the same point is read again from the second picture.
    Vostrel::Color const level = pixelAt(150, 400);
    ASSERT_TRUE(pause(game));
    drawStack("pausemenu-page.png");
    auto brightness = [](Vostrel::Color const& c) { return c.r + c.g + c.b; };
    // The level beside the panel is dimmed.
    EXPECT_LT(brightness(pixelAt(150, 400)), brightness(level) * 3 / 4 + 1);
    // The paper of the panel, an orange button of the column, the switches on (green).
    Vostrel::Color const paper = pixelAt(320, 420);
    EXPECT_NEAR(paper.r, 250, 12);
    EXPECT_NEAR(paper.g, 236, 12);
    EXPECT_NEAR(paper.b, 200, 12);
    Vostrel::Color const button = pixelAt(470, 420);
    EXPECT_NEAR(button.r, 245, 15);
    EXPECT_NEAR(button.g, 170, 15);
    EXPECT_LT(button.b, 80);
    Vostrel::Color const on = pixelAt(640 - 20, 170);
    EXPECT_NEAR(on.r, 70, 12);
    EXPECT_NEAR(on.g, 190, 12);
    // The title's brown letters on the ribbon.
    int ink = 0;
    for (int y = 50; y < 104; ++y) {
        for (int x = 380; x < 900; ++x) {
            Vostrel::Color const c = pixelAt(x, y);
            // A pixel counts as ink when all three channels are dark. The area scanned is 520 by
            // 54, or 28080 pixels, so asking for more than 100 shows that letters are there
            // without depending on their exact shapes.
            ink += c.r < 120 && c.g < 90 && c.b < 60 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 100);
}
