// The developer menu through the game's factory on the real stack, with its built layouts,
// over a recorded screen: what apply writes into the player database for each switch and
// storyline, the switches, the rebuild of the screens below, the language rebuild, the
// slide and the back key, and the build information.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/tools/Screen_DebugInfoOverlay.h"
#include "game/screens/tools/Screen_DebugMenu.h"
#include "tests/game/screens/tools/ToolsTestSupport.h"
#include "tests/support/LogCapture.h"

#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_DebugMenu;

namespace {

// Sets switches on the menu, presses apply and compares the player database, the game settings and
// the screen stack before and after. open() brings the menu to rest over a recorded settings page;
// switchOn() sets toggle states without any event, so they take effect when apply reads them. The
// apply() helper presses the button and flushes the stack, since the screens are rebuilt there; a
// menu pointer from before must not be used after it. The slide tests open the menu by hand,
// because they need it while it still moves.
class DebugMenuTest : public ToolsTest::ToolsGLTest {
protected:
    // The menu over a recorded settings page, at rest.
    Screen_DebugMenu* open(bool version) {
        // The page below is committed and stepped first, so the menu arrives over a settled stack.
        ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        Tumbel::ScreenSettings::goDebugMenu(version);
        ScreenManager::update(0.0f);
        Screen_DebugMenu* menu = top<Screen_DebugMenu>();
        EXPECT_NE(menu, nullptr);
        // 20 frames of 1/64 s are 0.3125 s, longer than the slide-in, so the timer has run down to
        // 0.
        frames(20);
        // The -1 makes a missing menu fail this check instead of being dereferenced. ASSERT macros
        // cannot be used here, since they return without a value.
        EXPECT_EQ(menu ? menu->getSlideTimer() : -1.0f, 0.0f);
        return menu;
    }
    static void switchOn(Screen_DebugMenu* menu, std::vector<int> const& ids) {
        for (int id : ids) {
            // A failed ASSERT returns from this helper alone; the calling test goes on.
            ASSERT_NE(toggle(menu, id), nullptr) << id;
            toggle(menu, id)->mState = true;
        }
    }
    // Everything apply may write, as one text.
    std::string progress() {
        // The ids are joined with the values, so a change shows in the row it belongs to and two
        // changes cannot cancel out as they could in a sum.
        return readText("SELECT group_concat(ID || ':' || Stars || Unlocked || TimesPlayed || TimesFinished) "
                        "FROM LevelInfo") +
               "|" + readText("SELECT group_concat(ID || ':' || Unlocked) FROM LevelPackInfo") + "|" +
               readText("SELECT group_concat(Unlocked) FROM CollectibleInfo") + "|" +
               readText("SELECT group_concat(Completed) FROM ZelkChallengeInfo") + "|" +
               readText("SELECT group_concat(EventName || '=' || EventValue) FROM UserData") + "|" +
               readText("SELECT group_concat(PercentComplete) FROM Achievements");
    }
    // Applies and lets the rebuild run; the screens on the stack afterwards.
    void apply(Screen_DebugMenu* menu) {
        press(menu, Screen_DebugMenu::kApplyButton);
        flush();
    }
};

} // namespace

TEST_F(DebugMenuTest, ApplyWithNothingOnWritesOnlyTheSwitchesAndRebuildsTheScreensBelow) {
    Screen_DebugMenu* menu = open(false);
    ASSERT_NE(menu, nullptr);
    // Taken once the menu is open, so the comparison covers what apply writes and nothing that
    // opening might.
    std::string const before = progress();
    toggle(menu, Screen_DebugMenu::kFingerDotToggle)->mState = true;
    apply(menu);
    EXPECT_EQ(progress(), before);
    EXPECT_TRUE(GameSettings::showFingerTexture);
    EXPECT_FALSE(GameSettings::showDebugInfoOverlay);
    EXPECT_EQ(ScreenManager::getDebugInfoOverlay(), nullptr);
    // The page below is made again, without a font reload; the menu does not come back.
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS});
    ASSERT_NE(recordedTop(), nullptr);
    EXPECT_FALSE(recordedTop()->properties.keyExists("ReloadFonts"));
}

TEST_F(DebugMenuTest, ResetThenUnlockLeavesAFreshDatabaseWithEveryLevelOpen) {
    // Leaves traces a reset has to remove: stars, an odd event value of 7 and a finished
    // achievement.
    sql("UPDATE LevelInfo SET Stars = 2; UPDATE UserData SET EventValue = 7 WHERE EventName = 'RateMePromptEligible';");
    AchievementManager::getInstancePtr()->reportAchievement("ACH_DAILY_DOSE", 100.0f, false, false);
    Screen_DebugMenu* menu = open(false);
    ASSERT_NE(menu, nullptr);
    // With both switches on the reset has to run first; the other way round it would wipe out the
    // unlock, and the Unlocked and TimesPlayed checks would fail.
    switchOn(menu, {Screen_DebugMenu::kResetToggle, Screen_DebugMenu::kUnlockLevelsToggle});
    apply(menu);
    // The bonus row is in the database the test starts from but not in the template, so its
    // absence shows that the rows were replaced and not just cleared.
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_BONUS'"), 0) << "the template's rows";
    EXPECT_EQ(readInt("SELECT SUM(Stars) FROM LevelInfo"), 0);
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked <> 1 OR TimesPlayed <> 1"), 0);
    // Packs with a negative id are left out of the check.
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM LevelPackInfo WHERE ID >= 0 AND Unlocked <> 1"), 0);
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptEligible'"), 1);
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM Achievements WHERE PercentComplete > 0"), 0);
    ASSERT_NE(recordedTop(), nullptr);
    // After a reset the rebuilt page is told to reload its fonts, unlike after an apply with only
    // the finger dot on.
    EXPECT_EQ(recordedTop()->properties["ReloadFonts"].asInt(), 1);
}

TEST_F(DebugMenuTest, UnlockAndTristarSpareTheBonusPackAndArmTheRatePrompt) {
    Screen_DebugMenu* menu = open(false);
    ASSERT_NE(menu, nullptr);
    switchOn(menu, {Screen_DebugMenu::kUnlockLevelsToggle, Screen_DebugMenu::kTristarToggle});
    apply(menu);
    // Unlocked 0, TimesPlayed 0, Stars 3: the unlock passes over the bonus pack, but the three
    // stars reach it as well.
    EXPECT_EQ(readText("SELECT Unlocked || TimesPlayed || Stars FROM LevelInfo WHERE PackName = 'LP_BONUS'"), "003");
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM LevelInfo WHERE PackName <> 'LP_BONUS' AND "
                      "(Unlocked <> 1 OR TimesPlayed <> 1 OR Stars <> 3)"),
              0);
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptEligible'"), 1);
    // Nothing finished yet: 0 - 1.
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'RateMePromptNumToPrompt'"), -1);
}

TEST_F(DebugMenuTest, StorylineShortcutsByStoryline) {
    struct Row {
        int storyline;
        // Expected text of label 443, which belongs to switch 423; switch 424 has its text in
        // label 444 in the same way.
        char const* text423;
        char const* text424;
        char const* collectibles; // CollectibleInfo.Unlocked after apply
        char const* challenges;   // ZelkChallengeInfo.Completed
        // -1 stands for all achievements in the manager's map, so the table need not know their
        // number.
        int achievementsAt100;
        int bonusFinished; // LP_BONUS rows finished
        bool evilLogged;
    };
    Row const rows[] = {
        {1000, "Unlock all collectibles.", "Unlock all achievements.", "1", "0", -1, 1, false},
        {1001, "", "", "0", "0", 0, 0, false},
        {1002, "Complete all challenges and unlock bonus levels.", "Unlock all evil objects.", "0", "1", 0, 0, true},
    };
    // Each pass starts from the same cleared rows, because the shortcuts of one storyline would
    // otherwise be counted for the next.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.storyline);
        // Two challenge rows are put in so that there is something to complete; group_concat over
        // an empty table would give no value to compare.
        sql("DELETE FROM ZelkChallengeInfo; INSERT INTO ZelkChallengeInfo (ID, Completed) VALUES (1, 0), (2, 0);"
            "UPDATE CollectibleInfo SET Unlocked = 0;"
            "UPDATE LevelInfo SET TimesFinished = 0, TimesPlayed = 0;");
        // Storyline 1000 leaves each achievement at 100, where the two rows after it expect 0.
        AchievementManager::getInstancePtr()->resetAchievementProgress();
        // Set before the menu opens, since its switch texts are checked right after opening.
        GameSettings::currentStoryline = row.storyline;
        Screen_DebugMenu* menu = open(false);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(label(menu, 443)->getText(), row.text423);
        EXPECT_EQ(label(menu, 444)->getText(), row.text424);
        // An empty text hides the switch with it.
        EXPECT_EQ(toggle(menu, 423)->isVisible(), *row.text423 != '\0');
        // Storyline 1001 has the switches on too, though their texts are empty: apply must go by
        // the storyline and write nothing for them.
        switchOn(menu, {423, 424, 426});
        // Starts after the menu is open, so the captured lines come from apply.
        TestSupport::LogCapture log;
        apply(menu);
        // DISTINCT folds equal rows into one: "1" means that each row is unlocked, while a mixed
        // table would give two values.
        EXPECT_EQ(readText("SELECT group_concat(DISTINCT Unlocked) FROM CollectibleInfo"), row.collectibles);
        EXPECT_EQ(readText("SELECT group_concat(DISTINCT Completed) FROM ZelkChallengeInfo"), row.challenges);
        int const all = int(AchievementManager::getInstancePtr()->getAchievementMap().size());
        EXPECT_EQ(readInt("SELECT COUNT(*) FROM Achievements WHERE PercentComplete = 100"),
                  row.achievementsAt100 < 0 ? all : row.achievementsAt100);
        EXPECT_EQ(readInt("SELECT TimesFinished FROM LevelInfo WHERE PackName = 'LP_BONUS'"), row.bonusFinished);
        bool logged = false;
        // The evil objects of storyline 1002 are checked through the log alone; no table is read
        // for them.
        for (std::string const& line : log.lines) {
            logged = logged || line.find("evil objects") != std::string::npos;
        }
        EXPECT_EQ(logged, row.evilLogged);
        // Empties the stack, so the next open() again has a single settings page below the menu.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        flush();
    }
    // Every achievement reported for storyline 1000 came with its notice.
    EXPECT_EQ(mNotices.notices.size(), AchievementManager::getInstancePtr()->getAchievementMap().size());
}

TEST_F(DebugMenuTest, TheOverlaySwitchKeepsOneOverlayAndRemovesIt) {
    GameScreen* first = nullptr;
    // On makes the overlay, on again must keep the same object, and off removes it.
    for (bool on : {true, true, false}) {
        Screen_DebugMenu* menu = open(false);
        ASSERT_NE(menu, nullptr);
        // The switch shows the state it was left in.
        EXPECT_EQ(toggle(menu, Screen_DebugMenu::kOverlayToggle)->mState, GameSettings::showDebugInfoOverlay);
        toggle(menu, Screen_DebugMenu::kOverlayToggle)->mState = on;
        apply(menu);
        EXPECT_EQ(GameSettings::showDebugInfoOverlay, on);
        GameScreen* overlay = ScreenManager::getDebugInfoOverlay();
        EXPECT_EQ(overlay != nullptr, on);
        EXPECT_TRUE(!overlay || dynamic_cast<Tumbel::Screen_DebugInfoOverlay*>(overlay));
        if (on) {
            // Remembers the overlay of the first pass; the pointers are compared because a new
            // overlay of the same type would pass the cast above.
            first = first ? first : overlay;
            EXPECT_EQ(overlay, first);
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        flush();
    }
}

TEST_F(DebugMenuTest, TheLanguageButtonRebuildsEveryScreenTheMenuInNormalMode) {
    Screen_DebugMenu* menu = open(true);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isShowingVersion());
    Language const before = TextManager::mCurrentLanguage;
    press(menu, Screen_DebugMenu::kLanguageButton);
    flush();
    EXPECT_NE(TextManager::mCurrentLanguage, before);
    // Unlike after apply, the menu is back on top of the page; it was opened with the version
    // shown and returns without it.
    ASSERT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS, Tumbel::SCREEN_DEBUG_MENU}));
    Screen_DebugMenu* rebuilt = top<Screen_DebugMenu>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->isShowingVersion());
    // Index 0 is the bottom of the stack: the settings page made again, now asked to reload its
    // fonts for the new language.
    EXPECT_EQ(dynamic_cast<MenuTest::RecordedScreen*>(ScreenManager::getScreenAt(0))->properties["ReloadFonts"].asInt(),
              1);
}

TEST_F(DebugMenuTest, ThePanelSlidesByItsHeightAndTheMenuPopsAfterTheSlideOut) {
    // open() is not used here, as it would run the slide-in to its end before the start position
    // could be read.
    ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
    Tumbel::ScreenSettings::goDebugMenu(false);
    ScreenManager::update(0.0f);
    Screen_DebugMenu* menu = top<Screen_DebugMenu>();
    ASSERT_NE(menu, nullptr);
    Widget* panel = widget(menu, Screen_DebugMenu::kPanelGroup);
    Widget* apply = widget(menu, Screen_DebugMenu::kApplyButton);
    ASSERT_TRUE(panel && apply);
    float const height = panel->getSize().y;
    EXPECT_FLOAT_EQ(height, 720.0f);
    float const start = apply->getLocalPosition2D().y;
    frames(20);
    // The button is checked as well as the panel, since it has to travel with it by the full 720.
    // The panel itself comes to rest with y at 360, half its height.
    EXPECT_NEAR(apply->getLocalPosition2D().y, start - height, 0.01f);
    EXPECT_NEAR(panel->getLocalPosition2D().y, 360.0f, 0.01f);
    menu->backKeyPressed();
    menu->backKeyPressed();
    // A negative timer means sliding out. With no frame in between, the second back has left the
    // timer at its full length and queued no second pop.
    EXPECT_FLOAT_EQ(menu->getSlideTimer(), -Screen_DebugMenu::DEBUG_LENGTH);
    frames(15); // 0.234 s: still sliding out
    EXPECT_EQ(top<Screen_DebugMenu>(), menu);
    // 17 frames make 0.266 s, just past the slide; the zero step after them lets the pop reach the
    // stack.
    frames(2);
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS});
}

TEST_F(DebugMenuTest, ABackDuringTheSlideInLeavesOnceThePanelRests) {
    ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
    Tumbel::ScreenSettings::goDebugMenu(false);
    ScreenManager::update(0.0f);
    Screen_DebugMenu* menu = top<Screen_DebugMenu>();
    ASSERT_NE(menu, nullptr);
    // 4 frames are 0.0625 s, so the panel is still coming in and the back can be noted but not yet
    // acted on.
    frames(4);
    menu->backKeyPressed();
    EXPECT_TRUE(menu->isClosing());
    EXPECT_GT(menu->getSlideTimer(), 0.0f);
    // A later back changes nothing; the slide-in ends, the slide-out follows.
    press(menu, Screen_DebugMenu::kBackButton);
    // 40 frames are 0.625 s, enough for the rest of the slide-in and the whole slide-out after it.
    frames(40);
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS});
}

TEST_F(DebugMenuTest, ApplyAndLanguageAreIgnoredOnceTheMenuLeaves) {
    for (int button : {Screen_DebugMenu::kApplyButton, Screen_DebugMenu::kLanguageButton}) {
        SCOPED_TRACE(button);
        Screen_DebugMenu* menu = open(false);
        ASSERT_NE(menu, nullptr);
        Language const language = TextManager::mCurrentLanguage;
        menu->backKeyPressed();
        // Two frames into the slide-out the buttons are still there to be pressed, but the menu
        // has already decided to leave.
        frames(2);
        press(menu, button);
        frames(20);
        flush();
        EXPECT_EQ(TextManager::mCurrentLanguage, language);
        // A language change that got through would have brought the menu back on top of the page.
        EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS});
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(DebugMenuTest, TheBuildInformationShowsTheDatabaseVersion) {
    sql("UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';");
    // Has to exist before the menu is opened, because the request for the build information goes
    // out during open().
    MenuTest::SentMessages sent;
    Screen_DebugMenu* menu = open(true);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(sent.count(MID_RequestBuildInfo), 1);
    std::string const layoutText = label(menu, Screen_DebugMenu::kBuildInfoLabel)->getText();
    EXPECT_FALSE(layoutText.empty());
    struct Row {
        bool withBuild;
        bool withVersion;
        char const* shown;
    };
    // The %d must come through as it stands, so the text is not used as a format. A missing part
    // leaves its line empty, which keeps the database version on the third line.
    Row const rows[] = {
        {true, true, "build 7 %d\nv1.2\nDB Version: 2"},
        {false, true, "\nv1.2\nDB Version: 2"},
        {true, false, "build 7 %d\n\nDB Version: 2"},
    };
    for (Row const& row : rows) {
        PropertyList answer;
        if (row.withBuild) {
            answer["buildInfo"] = "build 7 %d";
        }
        if (row.withVersion) {
            answer["version"] = "v1.2";
        }
        Message const message(MC_Game, MID_NotifyBuildInfo, answer);
        // The answer is consumed; the request, which the menu sends itself, is passed over in the
        // last check.
        EXPECT_TRUE(menu->messageRx(message));
        EXPECT_EQ(label(menu, Screen_DebugMenu::kBuildInfoLabel)->getText(), row.shown);
    }
    EXPECT_FALSE(menu->messageRx(Message(MC_Game, MID_RequestBuildInfo)));
}
