// The settings page through the game's factory on the real screen stack, with the built
// layout, texts, fonts and sound list, a scratch player database and the fake platform
// under the sound manager: the audio switches and their rows, the language switch, the
// platform answers, the back key, leaving with cloud sync on, and the drawn page.
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Screen_Settings.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageCounter.h"

#include <algorithm>
#include <map>
#include <string>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Settings;
using Tumbel::ScreenSettings;

namespace {

// Counts how often each screen id was asked of the loaders; makes none itself.
struct RequestCounter {
    // Bumps the tally for the requested screen id; operator[] starts an id at 0 on its first
    // request. The request itself is left unchanged, so this loader can sit beside the ones that
    // build screens.
    void screenFromName(void* data) { ++asked[static_cast<ScreenLoaderRequest*>(data)->name]; }
    std::map<unsigned int, int> asked;
};

// Fixture that opens the real settings page by the game's own navigation. Tests mostly call
// handleEvent or messageRx on the page directly, then compare widgets, sound manager, database
// rows and sent messages, so a result can be checked at each of these places.
class SettingsTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        // open() casts the top screen to Screen_Settings, so this id is taken out of the
        // recorder's set before a page is asked for.
        mRecorder.recorded.erase(Tumbel::SCREEN_SETTINGS);
        ScreenManager::addScreenLoader(mCounterLoader, 1);
        // The sound manager is a singleton that outlives a test. Tearing it down first gives each
        // test a new one, whose init runs against this fixture's fake platform.
        SoundManager::teardown();
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000));
        // The flag and the loaded fonts are global state that the language test changes, so both
        // are set again before each test.
        GameSettings::checkForTELDVO = false;
        GameSettings::reloadGameFonts();
    }
    void TearDown() override {
        // The callback points into mCounter, a member of this fixture, so it must leave the static
        // screen manager before the fixture is destroyed.
        ScreenManager::removeScreenLoader(mCounterLoader);
        MenuGLTest::TearDown();
        SoundManager::teardown();
        GameSettings::reloadGameFonts();
    }

    // The page as the main menu opens it: over the settings backdrop, under the fade.
    Screen_Settings* open() {
        // Navigation only queues the screen change; flush carries it out. The cast gives null when
        // another screen ended up on top, which is why callers assert the result before using it.
        ScreenSettings::goSettings(true, PropertyList());
        flush();
        return dynamic_cast<Screen_Settings*>(ScreenManager::peekTop());
    }
    static Widget* widget(Screen_Settings* page, int id) { return page->getWidgetManager()->getWidget(id); }
    // A widget that is missing from the layout counts as not shown, just like a hidden one.
    static bool shown(Screen_Settings* page, int id) {
        Widget* w = widget(page, id);
        return w && w->isVisible();
    }
    static Widget_Toggle* toggle(Screen_Settings* page, int id) {
        return dynamic_cast<Widget_Toggle*>(widget(page, id));
    }
    static Widget_Label* caption(Screen_Settings* page, int id) {
        return dynamic_cast<Widget_Label*>(widget(page, id));
    }
    // Reads the stored row and not the GameSettings member, so a test can tell a saved switch from
    // one changed in memory only.
    static int setting(char const* name) {
        return readInt(std::string("SELECT Value FROM Settings WHERE Name = '") + name + "'");
    }

    // As a member it exists before SetUp runs and until after TearDown, so it covers the sound
    // manager's whole life in a test.
    tvkit::testing::FakePlatform mFake;
    RequestCounter mCounter;
    // Must stay declared after mCounter: members are built in order, and the callback binds to
    // that object.
    SharedPtr<Callback> mCounterLoader = CreateMemberCallbackPtr(mCounter, &RequestCounter::screenFromName);
};

} // namespace

// Both switches go through the same steps: a volume of 0.3 shows on, the first tap gives 0 and a
// stored 0, the second gives the fixed volume and a stored 1.
TEST_F(SettingsTest, TheSwitchesFollowTheVolumesAndStoreTheirRows) {
    SoundManager* sound = SoundManager::getInstancePtr();
    struct Row {
        int toggle;
        int caption;
        char const* name;
        void (SoundManager::*set)(float);
        float (SoundManager::*get)() const;
        float on;
        bool* member;
    };
    // The pointers to members let one loop drive both switches. The fixed volumes differ: effects
    // return to 1.0, music to 0.5.
    Row const rows[] = {
        {110, 310, "AudioOn", &SoundManager::setSoundVolume, &SoundManager::getSoundVolume, 1.0f,
         &GameSettings::soundOn},
        {111, 311, "MusicOn", &SoundManager::setMusicVolume, &SoundManager::getMusicVolume, 0.5f,
         &GameSettings::musicOn},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Any volume above 0 shows the switch on.
        (sound->*row.set)(0.3f);
        // Opened only after the volume is set, because the page takes the switch's first state
        // from it.
        Screen_Settings* page = open();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(toggle(page, row.toggle));
        EXPECT_TRUE(toggle(page, row.toggle)->mState);
        EXPECT_EQ(caption(page, row.caption)->getText(), "On");
        EXPECT_EQ(caption(page, row.caption)->mHAlign, Widget_Label::HALIGN_RIGHT);

        // Emptied so that the exact comparison below sees only what this tap reports: a single
        // event.
        analytics.clear();
        // The event goes straight to the page, past the widget's own input handling. The changed
        // mState below is therefore the handler's work.
        page->handleEvent(row.toggle, Widget::WidgetActionRet(), widget(page, row.toggle));
        EXPECT_EQ((sound->*row.get)(), 0.0f);
        EXPECT_FALSE(*row.member);
        EXPECT_EQ(setting(row.name), 0);
        EXPECT_FALSE(toggle(page, row.toggle)->mState);
        EXPECT_EQ(caption(page, row.caption)->getText(), "Off");
        EXPECT_EQ(caption(page, row.caption)->mHAlign, Widget_Label::HALIGN_LEFT);
        EXPECT_EQ(analytics, std::vector<std::string>{"game_action"});

        // On again at the fixed volume, not the earlier one.
        page->handleEvent(row.toggle, Widget::WidgetActionRet(), widget(page, row.toggle));
        EXPECT_EQ((sound->*row.get)(), row.on);
        EXPECT_TRUE(*row.member);
        EXPECT_EQ(setting(row.name), 1);
        EXPECT_TRUE(toggle(page, row.toggle)->mState);
        // Takes the whole stack down, so the next row's page is built anew and reads the volume
        // set for that row. The update passes no time.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    // Other widgets are not the switches'.
    EXPECT_FALSE(Screen_Settings::_handleAudioToggles(112, Widget::WidgetActionRet(), nullptr, nullptr, true));
}

// Covers both forms of _handleAudioToggles: through the page, turning music on requests the group
// and resumes at once; with false as the last argument only the volume comes back.
TEST_F(SettingsTest, TurningTheMusicOnAsksForTheSettingsMusicAndResumesIt) {
    SoundManager* sound = SoundManager::getInstancePtr();
    sound->setMusicVolume(0.5f);
    Screen_Settings* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sound->mRequestedMusicGroup, Screen_Settings::kMusicGroup);
    // The page only requests a music group; the sound manager starts it in its update.
    sound->update(0.0f);
    ASSERT_TRUE(sound->isMusicPlaying());
    // Off: the sound manager pauses the music at its next update.
    page->handleEvent(111, Widget::WidgetActionRet(), nullptr);
    sound->update(0.0f);
    ASSERT_TRUE(sound->isMusicPaused());
    // Overwrites the request left from opening the page, so the 7 expected below can only come
    // from the next tap. Clearing the call log does the same for the resume call.
    sound->mRequestedMusicGroup = -1;
    mFake.clearCalls();
    page->handleEvent(111, Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(sound->mRequestedMusicGroup, 7);
    // No sound update has run since the tap, so the resume happened inside the handler.
    EXPECT_FALSE(sound->isMusicPaused());
    std::vector<std::string> const calls = mFake.callLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TVKIT_MEDIA_Resume(0)"), calls.end());

    // The pause menu's form leaves the music paused.
    page->handleEvent(111, Widget::WidgetActionRet(), nullptr);
    sound->update(0.0f);
    ASSERT_TRUE(sound->isMusicPaused());
    sound->mRequestedMusicGroup = -1;
    // The volume returns to 0.5, yet the music stays paused and the request stays at -1.
    EXPECT_TRUE(Screen_Settings::_handleAudioToggles(111, Widget::WidgetActionRet(), nullptr,
                                                     page->getWidgetManager(), false));
    EXPECT_EQ(sound->getMusicVolume(), 0.5f);
    EXPECT_TRUE(sound->isMusicPaused());
    EXPECT_EQ(sound->mRequestedMusicGroup, -1);
}

TEST_F(SettingsTest, LoadingAsksThePlatformAndHidesWhatItsSilenceLeavesOpen) {
    // Must exist before the page opens, since the three requests go out while it loads.
    TestSupport::MessageCounter messages;
    Screen_Settings* page = open();
    ASSERT_NE(page, nullptr);
    for (int id : {MID_RequestAccountLoginState, MID_RequestCloudAvailability, MID_RequestFacebookLoginState}) {
        EXPECT_EQ(messages.seen[id], 1) << id;
    }
    // The cloud switch with its caption and the three posting buttons stay hidden until the
    // platform answers; this test sends no answer.
    for (int id : {112, 312, 124, 125, 126}) {
        EXPECT_FALSE(shown(page, id)) << id;
    }
    for (int id : {100, 110, 111, 120, 121, 122, 127, 1000, 1001}) {
        EXPECT_TRUE(shown(page, id)) << id;
    }
    EXPECT_TRUE(widget(page, 1000)->_hasTexture(0));
    EXPECT_TRUE(widget(page, 1001)->_hasTexture(0));
    auto* language = dynamic_cast<Widget_PushButton*>(widget(page, 120));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->getDisplayText(), "\xE2\x9C\x88 English");
    // The back button is pulled towards the centre by the spacing scale.
    EXPECT_NEAR(widget(page, 100)->getLocalPosition2D().x, (112.0f - 640.0f) * 0.75f + 640.0f, 0.5f);
}

TEST_F(SettingsTest, PlatformAnswersShowTheCloudAndPostingButtonsByTheirSettings) {
    Screen_Settings* page = open();
    ASSERT_NE(page, nullptr);
    struct Row {
        int loggedIn;
        int posting;
        bool off, on, logout; // 124, 125, 126
    };
    // A logged-in player gets the log out button. Posting 1 adds the button that turns it off, 0
    // the one that turns it on, and -1 (undecided) neither. Logged out, all three are hidden even
    // with posting at 1.
    Row const rows[] = {{1, -1, false, false, true}, {1, 1, true, false, true}, {1, 0, false, true, true},
                        {0, 1, false, false, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << row.loggedIn << " " << row.posting);
        // The row changes while the page is already open, so the page has to read it when the
        // answer arrives and not keep a value from loading.
        sql("UPDATE Settings SET Value = " + std::to_string(row.posting) + " WHERE Name = 'AllowFacebookPublishing';");
        PropertyList payload;
        payload["isLoggedIn"] = row.loggedIn;
        EXPECT_TRUE(page->messageRx(Message(MC_Game, MID_NotifyFacebookLoggedIn, payload)));
        EXPECT_EQ(shown(page, 124), row.off);
        EXPECT_EQ(shown(page, 125), row.on);
        EXPECT_EQ(shown(page, 126), row.logout);
    }
    // Log out: the setting becomes undecided and the three buttons go.
    TestSupport::MessageCounter messages;
    // The last row left the setting at 1, so the -1 read below is written by this tap.
    page->handleEvent(126, Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(messages.seen[MID_FacebookLogout], 1);
    EXPECT_EQ(setting("AllowFacebookPublishing"), -1);

    // Stored before the answer is sent, because the switch and its caption take their state from
    // this row when availability is reported.
    sql("UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';");
    PropertyList cloud;
    cloud["iCloudAvailable"] = 1;
    EXPECT_TRUE(page->messageRx(Message(MC_Game, MID_NotifyCloudAvailability, cloud)));
    EXPECT_TRUE(toggle(page, 112)->mState);
    EXPECT_EQ(caption(page, 312)->getText(), "On");
    EXPECT_FALSE(page->messageRx(Message(MC_Game, MID_DialogueAccepted)));
}

TEST_F(SettingsTest, TheLanguageSwitchSwapsThePageWhichLoadsTheNewFonts) {
    struct Row {
        Language from;
        Language to;
        bool check;
        char const* face;
        char const* name;
    };
    // The French name is split into two literals because a hex escape takes in every hex digit
    // that follows, and the "a" of "ais" is one. The check column is the flag's value after the
    // tap: false only for English.
    Row const rows[] = {
        {ENGLISH_NTSC, FRENCH_NTSC, true, "Headline", "Fran\xC3\xA7" "ais"},
        {SPANISH_NTSC, JAPANESE, true, "GothicJP", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {PORTUGUESE_BRAZILIAN, ENGLISH_NTSC, false, "Headline", "English"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(TextManager::languageToString(row.to));
        TextManager::mCurrentLanguage = row.from;
        GameSettings::reloadGameFonts();
        // Starts at the opposite of the expected value, so the check after the tap fails unless
        // the switch really sets it.
        GameSettings::checkForTELDVO = !row.check;
        Screen_Settings* page = open();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getLanguageOnEnter(), int(row.from));
        TestSupport::MessageCounter messages;
        // Taken after open(), which asks for the settings screen itself; the difference of 1 below
        // is then the swap alone.
        int const swapsBefore = mCounter.asked[Tumbel::SCREEN_SETTINGS];
        page->handleEvent(120, Widget::WidgetActionRet(), nullptr);
        EXPECT_EQ(TextManager::mCurrentLanguage, int(row.to));
        EXPECT_EQ(GameSettings::checkForTELDVO, row.check);
        EXPECT_EQ(messages.seen[MID_VoiceOverLanguageChanged], 1);
        EXPECT_EQ(readText("SELECT EventStringValue FROM UserData WHERE EventName = 'PreferredLanguage'"),
                  TextManager::languageToString(row.to));
        // Language, flag, message and stored row were all checked before this point: the tap does
        // them at once, and only the page swap waits for the screen change.
        flush();
        Screen_Settings* fresh = dynamic_cast<Screen_Settings*>(ScreenManager::peekTop());
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, page);
        EXPECT_EQ(mCounter.asked[Tumbel::SCREEN_SETTINGS], swapsBefore + 1);
        // The new page takes the old one's place over the same backdrop and is not stacked on top
        // of it.
        EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_SETTINGS}));
        BitmapFont* normal = FontManager::getInstancePtr()->getFont("normal");
        ASSERT_NE(normal, nullptr);
        EXPECT_EQ(normal->getName(), row.face);
        auto* language = dynamic_cast<Widget_PushButton*>(widget(fresh, 120));
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->getDisplayText(), std::string("\xE2\x9C\x88 ") + row.name);
        // Still 1: loading the new page does not announce the language a second time.
        EXPECT_EQ(messages.seen[MID_VoiceOverLanguageChanged], 1);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    // The language is static, so it is put back for the tests that follow.
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
}

TEST_F(SettingsTest, BackTwiceNavigatesOnceAndLeavingWithCloudSyncAsksForASync) {
    sql("UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';");
    Screen_Settings* page = open();
    ASSERT_NE(page, nullptr);
    {
        // The credits open over the settings backdrop.
        page->handleEvent(122, Widget::WidgetActionRet(), nullptr);
        flush();
        EXPECT_EQ(stackNames(),
                  (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_CREDITS}));
        // The credits took the settings page's place on the stack, so the old pointer must not be
        // used again.
        page = open();
        ASSERT_NE(page, nullptr);
    }
    // Created after the detour to the credits, so only messages from the real departure are
    // counted.
    TestSupport::MessageCounter messages;
    int const menusBefore = mCounter.asked[Tumbel::SCREEN_MAIN_MENU_V2];
    // Three requests to leave come in before the change is carried out: back key, back button,
    // back key again. Only the first may ask for the main menu, and only one sync may be sent.
    ScreenManager::backButtonOnRemotePressed();
    ScreenManager::update(0.01f);
    page->handleEvent(100, Widget::WidgetActionRet(), nullptr);
    ScreenManager::backButtonOnRemotePressed();
    flush();
    EXPECT_EQ(mCounter.asked[Tumbel::SCREEN_MAIN_MENU_V2], menusBefore + 1);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});
    EXPECT_EQ(messages.seen[MID_SyncCloudProgress], 1);

    // Without cloud sync nothing is asked.
    sql("UPDATE Settings SET Value = 0 WHERE Name = 'CloudSync';");
    ASSERT_NE(open(), nullptr);
    ScreenManager::backButtonOnRemotePressed();
    flush();
    // The same counter is still in use, so 1 means that this second departure added nothing.
    EXPECT_EQ(messages.seen[MID_SyncCloudProgress], 1);
}

TEST_F(SettingsTest, ThePageDrawsItsSwitchesOffAndOnOverTheBackdrop) {
    SoundManager* sound = SoundManager::getInstancePtr();
    // Set before the page opens so that one picture holds a switch in each state.
    sound->setSoundVolume(0.0f);
    sound->setMusicVolume(0.5f);
    ASSERT_NE(open(), nullptr);
    drawStack("settings-page.png");
    auto at = [this](int x, int y) { return pixelAt(x, y); };
    // The effects switch is off (grey track), the music switch on (green track).
    Color const off = at(720 + 20, 250);
    EXPECT_NEAR(off.r, 140, 12);
    EXPECT_NEAR(off.g, 140, 12);
    Color const on = at(720 - 20, 330);
    EXPECT_NEAR(on.r, 70, 12);
    EXPECT_NEAR(on.g, 190, 12);
    // The curtains at the edges (the gameplay screen's red ones).
    Color const curtain = at(70, 360);
    EXPECT_GT(curtain.r, 100);
    EXPECT_LT(curtain.b, 60);
}
