// The first-generation main menu: its start-up steps behind the loading view, the slides,
// the menu's entry (settings, language, the Christmas event), its buttons and its answers.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/screens/story/NotificationSingleton.h"
#include "tests/game/screens/legacy/LegacyTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using LegacyTest::OpenHub;
using LegacyTest::OpenMainMenu;
using Tumbel::GameSettings;
using Tumbel::Screen_MainMenu;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::TextManager;
using Vostrel::Vector2;

namespace {

// Gives each test a texture cache without the start-up atlases and clears the shared notification
// and screen manager state afterwards. The tests drive the menu by hand: firstLoad or open puts it
// on the stack, ScreenManager::update moves it on one step at a time, and messages, widgets and
// pixels are then compared. The database rows a case needs must be written before the menu opens,
// since the menu reads them on entry or during its first steps.
class FirstMainMenuTest : public LegacyTest::LegacyGLTest {
protected:
    void SetUp() override {
        LegacyGLTest::SetUp();
        Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
        // A fresh cache for the start-up's own atlases.
        for (int i = 0; i < Screen_MainMenu::mAtlasesToLoadCount; ++i) {
            // Without this an atlas left by an earlier test would count as loaded, and the checks
            // with isAtlasLoaded would pass without the menu loading a thing.
            textures->unloadTextureAtlas(Screen_MainMenu::mAtlasesToLoad[i].first);
        }
        // Unloaded by its own path because one test expects it to be absent as long as the
        // promotion suffix is empty.
        textures->unloadTextureAtlas("/Tumbel/Textures/collectibles_promo.imagelist");
    }
    // The notification centre and the three callbacks are static and outlive a test, so they are
    // dropped here, before the base class takes down the rest.
    void TearDown() override {
        Tumbel::NotificationSingleton::_destroyInstance();
        Vostrel::ScreenManager::setPostUpdateCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        Vostrel::ScreenManager::setPostDrawCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        Vostrel::ScreenManager::setTouchFirstResponderCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        Vostrel::SoundManager::getInstancePtr()->stopAllSoundChannels();
        LegacyGLTest::TearDown();
    }

    // FirstLoad makes the menu come up in its loading view with mLoadingDone still false; opened
    // without it, the menu is ready at once. The opening update has already made the first
    // start-up call when this returns.
    OpenMainMenu* firstLoad() {
        PropertyList properties;
        properties["FirstLoad"] = 1;
        return open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU, properties);
    }
    // Updates until the start-up steps are over; the calls each step took.
    std::vector<int> runStartUp(OpenMainMenu* menu, std::vector<int>* progressAfterCall = nullptr) {
        // One slot for each of the steps 0 to 7. The step number is used as the index, so a
        // further start-up step needs a longer vector here.
        std::vector<int> calls(8, 0);
        // A whole start-up takes about 30 calls, so 100 is only a stop for a menu that never
        // finishes. Reaching it is no failure in itself; the caller's checks have to notice.
        for (int call = 0; call < 100 && !menu->mLoadingDone; ++call) {
            // Read before the update, because the last call of a step moves mCurrentLoadStep on
            // and would otherwise be counted for the next step.
            int const step = menu->mCurrentLoadStep;
            ScreenManager::update(ToolsTest::kDt);
            ++calls[step];
            if (progressAfterCall) {
                progressAfterCall->push_back(menu->mLoadProgress);
            }
        }
        return calls;
    }
    Vostrel::Widget* w(Vostrel::GameScreen* screen, int id) { return widget(screen, id); }
    // Makes an event that starts and ends in the very second the clock is held at, so it is only
    // on if both limits are counted in. The clock stays held until setClock is called again.
    void christmasNow() {
        long const now = 1766620800; // a fixed second
        Vostrel::DateTime::setClock([now] { return now; });
        // Needs the clock set above. SQLite writes a Unix time as UTC text, so passing in local
        // seconds makes the stored text read as local time.
        long const local = Vostrel::DateTime::getCurrentUnixLocalTime();
        sql("DELETE FROM TimebasedEventInfo;");
        sql("INSERT INTO TimebasedEventInfo (ID, EventName, StartDate, EndDate) VALUES (1, 'Christmas', "
            "datetime(" + std::to_string(local) + ", 'unixepoch'), datetime(" + std::to_string(local) +
            ", 'unixepoch'));");
    }
};

// Runs the whole start-up twice, without and with database upgrades, and checks the calls per
// step, the progress count, the messages and what was loaded. The first step takes two calls plus
// one for each upgrade.
TEST_F(FirstMainMenuTest, TheStartUpStepsRunOnePerUpdateWithTheBarFullFromTen) {
    struct Row {
        int upgrades;
        int firstStepCalls;
    };
    for (Row const& row : {Row{0, 2}, Row{3, 5}}) {
        SCOPED_TRACE(row.upgrades);
        // The upgrade count is kept in a static. Clearing the flag makes the menu work it out
        // again, or the second row would go on with the count of the first.
        Screen_MainMenu::mGotNumUpdateSteps = false;
        // The current version is 6, so the row with 3 upgrades stores version 3 and the other
        // stores 6, which leaves nothing to upgrade.
        sql("UPDATE Settings SET Value = " + std::to_string(6 - row.upgrades) + " WHERE Name = 'DatabaseVersion';");
        GameSettings::promotionSuffix = row.upgrades ? "_promo" : "";
        // Made before the menu, so that messages sent during the opening update are counted as
        // well.
        MenuTest::SentMessages sent;
        OpenMainMenu* menu = firstLoad();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->mLoadProgressTotal, 10);
        EXPECT_FALSE(menu->mLoadingDone);
        // Starts with the progress after the opening call, so that entry i is the progress after
        // call i + 1. With 3 upgrades the first step ends with call 5, which is entry 4 and has to
        // hold 3.
        std::vector<int> progress{menu->mLoadProgress};
        std::vector<int> calls = runStartUp(menu, &progress);
        calls[0] += 1; // the update that entered the menu made the first call
        EXPECT_EQ(calls, (std::vector<int>{row.firstStepCalls, 11, 1, 1, 1, 1, 1, 9}));
        // The count runs past the bar's total of 10: 16 without upgrades and 19 with three. The
        // bar is therefore full well before the start-up ends.
        EXPECT_EQ(menu->mLoadProgress, 16 + row.upgrades);
        EXPECT_EQ(progress[row.firstStepCalls - 1], row.upgrades) << "one count per upgrade step";
        EXPECT_EQ(sent.count(Vostrel::MID_UserDatabaseReady), 1);
        EXPECT_EQ(sent.count(Vostrel::MID_DatabaseUpdateComplete), 1);
        EXPECT_EQ(sent.count(Vostrel::MID_MainMenuLoaded), 1);
        EXPECT_EQ(sent.count(Vostrel::MID_RequestVersion), 1) << "one menu-mode build";
        EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"), 6) << "upgraded and reopened";
        // The promotion suffix swaps the second collectibles load for the promotional atlas.
        Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
        EXPECT_EQ(textures->isAtlasLoaded("/Tumbel/Textures/collectibles_promo.imagelist"), row.upgrades != 0);
        EXPECT_TRUE(textures->isAtlasLoaded("/Tumbel/Textures/zelk_ui_atlas_in_game.imagelist"));
        // Only the standard and download panels.
        Tumbel::NotificationSingleton* centre = Tumbel::NotificationSingleton::getInstancePtr();
        EXPECT_EQ(centre->getNotificationCount(), 2u);
        EXPECT_EQ(centre->getNotification("results"), nullptr);
        auto* bar = dynamic_cast<Vostrel::Widget_ProgressBar*>(w(menu, 60));
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->getValue(), 1.0f) << "clamped past the total of 10";
        // Both rows run within one test, without SetUp and TearDown between them. The old menu has
        // to be off the stack before the next row opens its own, and the update of zero seconds
        // moves no time on.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        Vostrel::TextureManager::getManager()->unloadTextureAtlas("/Tumbel/Textures/collectibles_promo.imagelist");
    }
}

// Follows the first-generation menu from its loading view to its resting place: offsets at the
// start, a pause under another screen, half a bar, the slide, and the settings buttons that rise
// after it.
TEST_F(FirstMainMenuTest, TheLoadingViewSlidesIntoTheMenuAndPausesUnderAnotherScreen) {
    OpenMainMenu* menu = firstLoad();
    ASSERT_NE(menu, nullptr);
    ScreenManager::update(ToolsTest::kDt);
    Vostrel::Widget* title = w(menu, 10);
    Vostrel::Widget* settings = w(menu, 202);
    ASSERT_TRUE(title && settings);
    // The offsets are added to the base position and do not replace it. With a start offset of
    // -0.2355 * 600 = -141.3 the title stands 141.3 to the left of its base.
    float const base = menu->mWidgetBasePositions.at(title).x;
    EXPECT_FLOAT_EQ(menu->mSlideStartX, -0.2355f * 600.0f);
    EXPECT_FLOAT_EQ(title->getLocalPosition2D().x, base + menu->mSlideStartX);
    float const raisedY = menu->mSettingsButtonsTo.y;
    EXPECT_FLOAT_EQ(settings->getLocalPosition2D().y, 1.15f * raisedY) << "lowered for the loading view";

    // Paused under the achievements test: no step runs.
    ScreenManager::update(ToolsTest::kDt);
    // Both values are kept, because a step can take several calls and its number alone would not
    // show that work went on.
    int const step = menu->mCurrentLoadStep;
    int const progress = menu->mLoadProgress;
    ScreenManager::pushScreen(Tumbel::SCREEN_ACHIEVEMENTS_TEST);
    ScreenManager::commitScreenChanges();
    flush();
    for (int i = 0; i < 5; ++i) {
        ScreenManager::update(ToolsTest::kDt);
    }
    EXPECT_EQ(menu->mCurrentLoadStep, step);
    EXPECT_EQ(menu->mLoadProgress, progress);
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    flush();

    // Mid-way: half a bar.
    while (menu->mLoadProgress < 5) {
        ScreenManager::update(ToolsTest::kDt);
    }
    drawStack("first_main_menu_loading.png");
    EXPECT_FLOAT_EQ(dynamic_cast<Vostrel::Widget_ProgressBar*>(w(menu, 60))->getValue(), 0.5f);
    Vostrel::Vector2 const bar = w(menu, 60)->getWorldPosition2D();
    EXPECT_NEAR(bar.x, 640.0f, 1.0f) << "the loading view is centred";
    // The two samples lie 90 pixels to either side of the bar's middle. At half full the left one
    // is in the filled part and the right one is not, so the blue must differ clearly.
    Vostrel::Color const filled = pixelAt(int(bar.x) - 90, int(bar.y) + 10);
    Vostrel::Color const empty = pixelAt(int(bar.x) + 90, int(bar.y) + 10);
    EXPECT_GT(filled.b, empty.b + 60) << "half a bar filled";

    runStartUp(menu);
    // The end of loading only starts the slide. It has to be unfinished here and done within 40
    // updates.
    EXPECT_FALSE(menu->mSlideFinished);
    for (int i = 0; i < 40 && !menu->mSlideFinished; ++i) {
        ScreenManager::update(ToolsTest::kDt);
    }
    EXPECT_TRUE(menu->mSlideFinished);
    EXPECT_FLOAT_EQ(title->getLocalPosition2D().x, base + menu->mSlideEndX);
    // The settings buttons rise only after the slide has finished, so they need updates of their
    // own before their height is compared.
    for (int i = 0; i < 40; ++i) {
        ScreenManager::update(ToolsTest::kDt);
    }
    EXPECT_NEAR(settings->getLocalPosition2D().y, raisedY, 0.01f) << "risen after the slide";
    // The menu keeps the instance of its sound group (so that play, the store and the return
    // from it can stop and resume it); none is asked for at Christmas (below).
    EXPECT_TRUE(menu->mMenuSound);
    drawStack("first_main_menu.png");
    // The play button has come in from the right: its face shows where it stands now.
    Vostrel::Vector2 const play = w(menu, 200)->getWorldPosition2D();
    EXPECT_GT(play.x, 900.0f);
    EXPECT_LT(play.x, 1280.0f);
    // The face of the button is compared with the sky behind the title by the sum of the three
    // channels, which only has to differ. A button that was not drawn there would be likely to
    // show the background instead.
    Vostrel::Color const face = pixelAt(int(play.x) - 80, int(play.y) - 30);
    Vostrel::Color const sky = pixelAt(int(title->getWorldPosition2D().x), int(title->getWorldPosition2D().y) - 100);
    EXPECT_NE(face.r + face.g + face.b, sky.r + sky.g + sky.b);
    EXPECT_GT(sky.b, sky.r) << "the title's sky";
}

TEST_F(FirstMainMenuTest, AMenuWithoutPropertiesStandsAtOnceAndAsksOnce) {
    MenuTest::SentMessages sent;
    OpenMainMenu* menu = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->mLoadingDone);
    Vostrel::Widget* title = w(menu, 10);
    ASSERT_NE(title, nullptr);
    // Without a first load there is no slide to wait for: the title already has its end offset
    // before any further update.
    EXPECT_FLOAT_EQ(title->getLocalPosition2D().x, menu->mWidgetBasePositions.at(title).x + menu->mSlideEndX);
    EXPECT_FALSE(w(menu, 220)->isVisible());
    EXPECT_FALSE(w(menu, 221)->isVisible());
    // Several updates, so that a menu asking for new content on each of them would be caught by
    // the count of 1.
    for (int i = 0; i < 3; ++i) {
        ScreenManager::update(ToolsTest::kDt);
    }
    EXPECT_EQ(sent.count(Vostrel::MID_CheckForContentUpdate), 1);
    // The platform's authentication request is the menu's own to answer.
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message(Vostrel::MID_AuthenticatePlayerWithPlatform));
    EXPECT_EQ(sent.count(Vostrel::MID_RequestPlatformAuthentication), 1);
    // True means that the menu keeps the message for itself, false that it is passed on to other
    // listeners. The banner height below is taken over and still answered with false.
    EXPECT_TRUE(menu->messageRx(message(Vostrel::MID_NotifyPlatformAuthentication)));
    EXPECT_FALSE(menu->messageRx(message(Vostrel::MID_DatabaseUpdateComplete))) << "others hear it too";
    EXPECT_FALSE(menu->messageRx(message(Vostrel::MID_NotifyVersion)));
    // A banner answer without its key changes nothing.
    menu->messageRx(message(Vostrel::MID_NotifyBannerHeight));
    EXPECT_EQ(menu->mBottomBannerHeight, 0);
    PropertyList height;
    height["height"] = 40;
    EXPECT_FALSE(menu->messageRx(message(Vostrel::MID_NotifyBannerHeight, height)));
    EXPECT_EQ(menu->mBottomBannerHeight, 40);
    // The hidden viewer button replaces the whole stack by the viewer.
    mRecorder.recorded.insert(Tumbel::SCREEN_ANIMATION_TEST);
    press(menu, 220);
    // Through a fade that holds the covered screen for its pause.
    float fadeTime = 0.0f;
    // Steps of 0.01 add up to the length of the fade, and 200 of them end the loop after two
    // seconds at the latest. The 0.03 allowed below is three such steps.
    for (int i = 0; i < 200 && ScreenManager::isTransitioning(); ++i) {
        ScreenManager::update(0.01f);
        fadeTime += 0.01f;
    }
    EXPECT_GT(fadeTime, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH +
                            TumbelConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH - 0.03f);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_ANIMATION_TEST});
    EXPECT_EQ(recordedTop()->properties["CameraSize"].asVector2().x, 64.0f);
}

// SetUp has unloaded the atlases in the table, so finding each of them loaded shows that
// ReloadAtlases brought them back by the time the menu opened.
TEST_F(FirstMainMenuTest, ReloadAtlasesBringsTheTableBackBeforeTheMenu) {
    PropertyList properties;
    properties["ReloadAtlases"] = 1;
    OpenMainMenu* menu = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU, properties);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->mLoadingDone);
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    for (int i = 0; i < Screen_MainMenu::mAtlasesToLoadCount; ++i) {
        EXPECT_TRUE(textures->isAtlasLoaded(Screen_MainMenu::mAtlasesToLoad[i].first))
            << Screen_MainMenu::mAtlasesToLoad[i].first;
    }
}

TEST_F(FirstMainMenuTest, TheSettingsRowsSetTheSwitches) {
    struct Row {
        char const* value; // null: no row
        bool on;
    };
    for (Row const& row : {Row{"1", true}, Row{"0", false}, Row{nullptr, true}}) {
        SCOPED_TRACE(row.value ? row.value : "none");
        for (char const* key : {"AudioOn", "MusicOn", "VoiceOn", "SubtitlesOn"}) {
            sql(std::string("DELETE FROM Settings WHERE Name = '") + key + "';");
            if (row.value) {
                sql(std::string("INSERT INTO Settings (Name, Value) VALUES ('") + key + "', " + row.value + ");");
            }
        }
        GameSettings::soundOn = true;
        // These three start at the opposite of what is expected, so they only pass if the menu
        // writes them; with no row they go from off to on. Sound starts on in each case, so only
        // the "0" row shows it being changed.
        GameSettings::musicOn = GameSettings::voiceOn = GameSettings::subtitlesOn = !row.on;
        open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
        EXPECT_EQ(GameSettings::soundOn, row.on);
        EXPECT_EQ(GameSettings::musicOn, row.on);
        EXPECT_EQ(GameSettings::voiceOn, row.on);
        EXPECT_EQ(GameSettings::subtitlesOn, row.on);
        Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
        // The volumes are compared only where a row was stored; for a missing row just the
        // switches are checked.
        if (row.value) {
            EXPECT_FLOAT_EQ(sound->getMusicVolume(), row.on ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ(sound->getVoiceVolume(), row.on ? 1.0f : 0.0f) << "limited to 1";
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(FirstMainMenuTest, TheLanguageDecidesBetweenTheNetworkTestAndTheDefaultNotice) {
    struct Row {
        Vostrel::Language language;
        int networkTests;
        int defaults;
    };
    // Language 0; a supported one; one the game has no texts for.
    for (Row const& row : {Row{Vostrel::ENGLISH_NTSC, 0, 1}, Row{Vostrel::RUSSIAN, 1, 0}, Row{Vostrel::ENGLISH_PAL, 0, 0}}) {
        SCOPED_TRACE(int(row.language));
        // Set before the menu opens, because the choice between the network test, the default
        // notice and neither is made on entry.
        TextManager::mCurrentLanguage = row.language;
        MenuTest::SentMessages sent;
        open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
        EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), row.networkTests);
        EXPECT_EQ(sent.count(Vostrel::MID_DefaultLanguageInUse), row.defaults);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(FirstMainMenuTest, TheStoredLanguageAppliesOnTheDatabaseAnswerAndTheLogoFollows) {
    sql("DELETE FROM UserData WHERE EventName = 'PreferredLanguage';");
    // EventValue is 0, which is the number of a different language. The test therefore only passes
    // if the name in EventStringValue decides.
    sql("INSERT INTO UserData (EventName, EventValue, EventStringValue) VALUES ('PreferredLanguage', 0, 'RUSSIAN');");
    MenuTest::SentMessages sent;
    OpenMainMenu* menu = firstLoad();
    ASSERT_NE(menu, nullptr);
    // The first step's second call announces the database; the menu's build follows.
    ScreenManager::update(ToolsTest::kDt);
    ScreenManager::update(ToolsTest::kDt);
    EXPECT_EQ(TextManager::mCurrentLanguage, Vostrel::RUSSIAN);
    EXPECT_EQ(sent.count(Vostrel::MID_ReloadLocalization), 1);
    // The localised logo replaced the layout's.
    Vostrel::SharedPtr<Vostrel::Texture> logo = w(menu, 100)->getTexture(0);
    ASSERT_TRUE(logo);
    // The name must begin right after the last slash: in "a/b/ui_logo_ru.x" the slash is at 3 and
    // the name at 4. Without any slash rfind gives npos, and adding 1 wraps to 0, so a bare file
    // name fits too.
    EXPECT_EQ(logo->getFileName().find("ui_logo_ru"), logo->getFileName().rfind('/') + 1) << logo->getFileName();
    runStartUp(menu);
    // Enough updates for the slide and for the rise of the settings buttons, so the picture shows
    // the menu at rest.
    for (int i = 0; i < 80; ++i) {
        ScreenManager::update(ToolsTest::kDt);
    }
    drawStack("first_main_menu_russian.png");
    Vostrel::Vector2 const p = w(menu, 100)->getWorldPosition2D();
    Vostrel::Color const plate = pixelAt(int(p.x) - 150, int(p.y));
    EXPECT_GT(plate.b, plate.r) << "the Russian logo's blue plate";
}

// The Christmas title fades in over the usual one while the progress goes from 0 to 10. With 10
// upgrades the first step alone uses up that range, so no fade is seen, yet the menu must end in
// the same state.
TEST_F(FirstMainMenuTest, ChristmasCrossfadesTheTitleAndTakesOverAtTen) {
    struct Row {
        int upgrades;
        bool crossfades;
    };
    for (Row const& row : {Row{0, true}, Row{10, false}}) {
        SCOPED_TRACE(row.upgrades);
        christmasNow();
        // With the flag set the menu takes the number below as it is, so the database itself need
        // not be made older.
        Screen_MainMenu::mGotNumUpdateSteps = true;
        Screen_MainMenu::mNumUpdateSteps = row.upgrades;
        OpenMainMenu* menu = firstLoad();
        ASSERT_NE(menu, nullptr);
        bool sawCrossfade = false;
        bool tookOverAtTen = false;
        for (int call = 0; call < 100 && !menu->mLoadingDone; ++call) {
            ScreenManager::update(ToolsTest::kDt);
            // Looked up again after each update, because the Christmas title does not exist at
            // first and the cast of a null pointer simply gives null.
            auto* christmas = dynamic_cast<Vostrel::Widget_Label*>(w(menu, 1000));
            // Only an alpha strictly between 0 and 255 counts as a crossfade. A title switched on
            // in one go would never be seen here.
            if (christmas && menu->mLoadProgress > 0 && menu->mLoadProgress < 10 &&
                christmas->mBackgroundColor.a > 0 && christmas->mBackgroundColor.a < 255) {
                sawCrossfade = true;
            }
            if (menu->mLoadProgress == 10 && christmas && !w(menu, 10)->isVisible()) {
                tookOverAtTen = true;
            }
        }
        EXPECT_TRUE(GameSettings::mChristmasTheme);
        EXPECT_EQ(sawCrossfade, row.crossfades);
        EXPECT_EQ(tookOverAtTen, row.crossfades);
        ScreenManager::update(ToolsTest::kDt);
        ASSERT_NE(w(menu, 1000), nullptr) << "made by the menu's first update at the latest";
        // The first update may only just have made the Christmas title, so the hiding of widgets
        // 10 and 11 is checked after one more.
        ScreenManager::update(ToolsTest::kDt);
        EXPECT_FALSE(w(menu, 10)->isVisible());
        EXPECT_FALSE(w(menu, 11)->isVisible());
        auto* bauble = dynamic_cast<Vostrel::Widget_PushButton*>(w(menu, 310));
        auto* art = dynamic_cast<Vostrel::Widget_PushButton*>(w(menu, 500));
        ASSERT_TRUE(bauble->getTexture() && art->getTexture());
        EXPECT_EQ(bauble->getTexture()->getFileName(), art->getTexture()->getFileName());
        EXPECT_FALSE(menu->mMenuSound) << "no menu sound at Christmas";
        if (row.crossfades) {
            for (int i = 0; i < 80; ++i) {
                ScreenManager::update(ToolsTest::kDt);
            }
            drawStack("first_main_menu_christmas.png");
            Vostrel::Vector2 const t = w(menu, 1000)->getWorldPosition2D();
            Vostrel::Color const night = pixelAt(int(t.x) - 250, int(t.y) - 100);
            EXPECT_LT(night.r + night.g, 2 * 130) << "the night sky of the Christmas title";
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // An empty clock ends the held time, and christmasNow sets it again for the next row. The
        // theme flag is static and is cleared so that the next menu has to turn it on itself.
        Vostrel::DateTime::setClock(Vostrel::DateTime::Clock());
        GameSettings::mChristmasTheme = false;
    }
}

TEST_F(FirstMainMenuTest, TimeBasedEventsCountTheirLimitsAndIgnoreUnreadableDates) {
    OpenMainMenu* menu = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    christmasNow();
    EXPECT_TRUE(menu->isTimebasedEvent("Christmas")) << "start = end = now";
    EXPECT_FALSE(menu->isTimebasedEvent("QorvelDay")) << "no row";
    // The end date is valid and far ahead, so only the start date that cannot be read can make the
    // answer false.
    sql("UPDATE TimebasedEventInfo SET StartDate = 'soon', EndDate = '2100-01-01';");
    EXPECT_FALSE(menu->isTimebasedEvent("Christmas")) << "an unreadable date";
    // Past 2038: counted in 64 bits.
    sql("UPDATE TimebasedEventInfo SET StartDate = '2000-01-01', EndDate = '2100-01-01';");
    EXPECT_TRUE(menu->isTimebasedEvent("Christmas"));
    // A name with a quote is a value, not SQL.
    EXPECT_FALSE(menu->isTimebasedEvent("x' OR '1'='1"));
}

// A press on the store button only asks for the network and remembers the wish; the answer decides
// whether the store or a dialogue opens.
TEST_F(FirstMainMenuTest, TheStoreWaitsForWifi) {
    OpenMainMenu* menu = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    MenuTest::SentMessages sent;
    press(menu, 201);
    EXPECT_EQ(sent.count(Vostrel::MID_TestNetworkConnection), 1);
    PropertyList wifi;
    wifi["IsConnectedToWifi"] = 1;
    EXPECT_TRUE(menu->messageRx(message(Vostrel::MID_NotifyNetworkConnection, wifi)));
    // Only the last two messages matter: first the confirmation, then the store. Both must have
    // been sent, or the range would start before the list.
    std::vector<int> const once(sent.ids.end() - 2, sent.ids.end());
    EXPECT_EQ(once, (std::vector<int>{Vostrel::MID_WifiConnectionConfirmed, Vostrel::MID_ShowReferralStore}));
    sent.ids.clear();
    // A second answer without a new press only confirms the connection, which shows that the first
    // one used up the pending wish.
    menu->messageRx(message(Vostrel::MID_NotifyNetworkConnection, wifi));
    EXPECT_EQ(sent.ids, std::vector<int>{Vostrel::MID_WifiConnectionConfirmed});
    // Without Wi-Fi (a missing key reads as none) the store says why.
    press(menu, 201);
    menu->messageRx(message(Vostrel::MID_NotifyNetworkConnection));
    flush();
    ASSERT_NE(recordedTop(), nullptr);
    EXPECT_EQ(recordedTop()->getName(), unsigned(Tumbel::SCREEN_DIALOGUE));
    EXPECT_EQ(recordedTop()->properties["ID"].asInt(), 16);
    EXPECT_EQ(recordedTop()->properties["Header"].asString(), TextManager::getString("WHOOPS"));
    // The wish is also cleared when there is no Wi-Fi, so a later connection does not open the
    // store unasked.
    EXPECT_FALSE(menu->mStorePending);
}

TEST_F(FirstMainMenuTest, BuildInfoAndTheDeviceModelAreAnsweredSafely) {
    OpenMainMenu* menu = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    PropertyList info;
    info["buildInfo"] = "Build %s %d";
    // The version opens the body with its own line, and the chapter count and the database version
    // follow. The header must show the percent signs unchanged, as the text is not a format.
    info["version"] = "1.0";
    EXPECT_TRUE(menu->messageRx(message(Vostrel::MID_NotifyBuildInfo, info)));
    flush();
    ASSERT_NE(recordedTop(), nullptr);
    EXPECT_EQ(recordedTop()->properties["Header"].asString(), "Build %s %d");
    std::string const body = recordedTop()->properties["Body"].asString();
    EXPECT_EQ(body.find("1.0\n"), 0u);
    EXPECT_NE(body.find(" Grubel Chapters\nDB Version: 6"), std::string::npos) << body;
    // A model name full of formats is only an argument of the log line.
    TestSupport::LogCapture log;
    PropertyList model;
    // As a format string this would read arguments that were never passed, and %n would write
    // through one. The message without any model name must be answered as well.
    model["modelName"] = "%s%s%n";
    EXPECT_TRUE(menu->messageRx(message(Vostrel::MID_NotifyDeviceModel, model)));
    EXPECT_TRUE(menu->messageRx(message(Vostrel::MID_NotifyDeviceModel)));
}

TEST_F(FirstMainMenuTest, TheBackKeyAsksOnlyInTheMenuAndAYesQuits) {
    OpenMainMenu* menu = firstLoad();
    ASSERT_NE(menu, nullptr);
    ScreenManager::update(ToolsTest::kDt);
    menu->backKeyPressed();
    flush();
    EXPECT_EQ(ScreenManager::peekTop(), menu) << "nothing while loading";
    runStartUp(menu);
    menu->backKeyPressed();
    ScreenManager::update(0.0f);
    ASSERT_NE(recordedTop(), nullptr);
    EXPECT_EQ(recordedTop()->properties["ID"].asInt(), 7);
    EXPECT_EQ(recordedTop()->properties["DialogueType"].asInt(), 2);
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    flush();
    // During a transition: nothing.
    ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
    // A transition of half a second of which only 0.01 has passed, so the key is pressed in the
    // middle of it. After the flush only the settings screen may have been added.
    ScreenManager::commitScreenChanges(1u, 0.5f);
    ScreenManager::update(0.01f);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    menu->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU, Tumbel::SCREEN_SETTINGS}));
    // The quit answer ends the program.
    GameSettings::mTerminatingApp = false;
    PropertyList yes;
    // The same number as the ID of the quit question above: it ties the answer to its question.
    yes["ID"] = 7;
    menu->messageRx(message(Vostrel::MID_DialogueAccepted, yes));
    EXPECT_TRUE(GameSettings::mTerminatingApp);
    // The flag is static, and left at true it would still be set for the tests that follow.
    GameSettings::mTerminatingApp = false;
}

TEST_F(FirstMainMenuTest, PlayLeavesForTheHubAndTheDeveloperButtonsAskFirst) {
    OpenMainMenu* menu = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    ScreenManager::update(ToolsTest::kDt);
    // The hidden achievements test lies above the menu.
    press(menu, 221);
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU, Tumbel::SCREEN_ACHIEVEMENTS_TEST}));
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    flush();
    // Widget 320 does nothing.
    press(menu, 320);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU});
    MenuTest::SentMessages sent;
    press(menu, 200);
    ASSERT_FALSE(sent.ids.empty());
    // Checked before the flush: the notice goes out with the press itself, while the change to the
    // hub is still to come.
    EXPECT_EQ(sent.ids.back(), Vostrel::MID_LeavingMainMenu);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_HUB});
    EXPECT_NE(dynamic_cast<OpenHub*>(ScreenManager::peekTop()), nullptr);
}

TEST_F(FirstMainMenuTest, TheMenuRebuildsOverItselfAfterADownloadAndTheFactoryMakesBoth) {
    // With both flags off the screens are only known as GameScreen and are compared by name. The
    // menu's flag is turned on again below, because the rest needs access to OpenMainMenu.
    mLegacy.openMenu = false;
    mLegacy.openHub = false;
    for (unsigned int id : {Tumbel::SCREEN_MAIN_MENU, Tumbel::SCREEN_HUB}) {
        Vostrel::GameScreen* made = open<Vostrel::GameScreen>(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getName(), id);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    mLegacy.openMenu = true;
    OpenMainMenu* before = open<OpenMainMenu>(Tumbel::SCREEN_MAIN_MENU);
    ASSERT_NE(before, nullptr);
    before->mBottomBannerHeight = 77; // marks the first menu (a new one may take its address)
    Tumbel::NotificationSingleton* centre = Tumbel::NotificationSingleton::getInstancePtr();
    // As the download notice leaves it once new content is in.
    centre->mReloadPending = true;
    // The notification centre acts on the pending reload while drawing, and the updates after it
    // carry out the change of screens. The first menu may be gone by then, so its pointer is not
    // used again.
    centre->draw(nullptr);
    ScreenManager::update(0.0f);
    ScreenManager::update(0.0f);
    // A single entry shows that the new menu took the place of the old one and was not laid on top
    // of it.
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU});
    auto* rebuilt = dynamic_cast<OpenMainMenu*>(ScreenManager::peekTop());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->mBottomBannerHeight, 0) << "a new menu";
    EXPECT_FALSE(centre->mReloadPending);
}

} // namespace
