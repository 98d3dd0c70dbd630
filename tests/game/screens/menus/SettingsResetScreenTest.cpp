// The progress reset page through the game's factory on the real screen stack, with the
// built layout, star object, texts and sounds, the real dialogue, the fake platform under
// the sound manager and a scratch player database that a test receiver replaces by the
// template when the reset is asked for: the tap orders and their sounds, declining,
// accepting (farewell, reset, notice, leaving), the stars, and the scale action.
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/StarSeed.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Action_ScaleInteractiveObject.h"
#include "game/screens/menus/Screen_SettingsReset.h"
#include "game/screens/story/Screen_Dialogue.h"
#include "game/screens/tools/Screen_DebugMenu.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MessageCounter.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Dialogue;
using Tumbel::Screen_SettingsReset;
using Tumbel::StarSeed;

namespace {

float const kDt = 1.0f / 64.0f;

// Does what the port does with the reset: the player database becomes a fresh copy of the
// template, inside the broadcast.
class TemplateSwap : public MessageReceiver {
public:
    TemplateSwap(std::string database, std::string templ)
        : MessageReceiver(MC_Game), mDatabase(std::move(database)), mTemplate(std::move(templ)) {}
    bool messageRx(Message const& message) override {
        if (message.mID != MID_ResetProgress) {
            return false;
        }
        ++resets;
        if (fails) {
            // As the port when no copy could be made: the old file stays, the message is not taken.
            return false;
        }
        DatabaseManager::closeDatabase();
        std::filesystem::copy_file(mTemplate, mDatabase, std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(DatabaseManager::openDatabase(mDatabase));
        return true;
    }
    int resets = 0;
    bool fails = false;

private:
    std::string mDatabase;
    std::string mTemplate;
};

class SettingsResetTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        mRecorder.recorded.erase(Tumbel::SCREEN_DIALOGUE);
        for (char const* atlas : {"objects", "stars"}) {
            TextureManager::getManager()->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas + ".imagelist",
                                                           SharedPtr<Callback>());
        }
        Tumbel::GameSettings::reloadGameFonts();
        SoundManager::teardown();
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000));
        SoundManager::getInstancePtr()->setSoundVolume(1.0f);
        AchievementManager::getInstancePtr()->_clear();
        AchievementManager::getInstancePtr()->loadAchievements("Achievements");
    }
    void TearDown() override {
        MenuGLTest::TearDown();
        SoundManager::teardown();
        AchievementManager::getInstancePtr()->_clear();
    }

    Screen_SettingsReset* open() {
        Tumbel::ScreenSettings::goSettingsReset(true);
        flush();
        return dynamic_cast<Screen_SettingsReset*>(ScreenManager::peekTop());
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            ScreenManager::update(kDt);
        }
    }
    static void tap(Screen_SettingsReset* page, int index) {
        page->handleEvent(110 + index, Widget::WidgetActionRet(), nullptr);
    }
    static Screen_Dialogue* dialogue() {
        return dynamic_cast<Screen_Dialogue*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_DIALOGUE));
    }
    // Presses a button of the open dialogue and lets it close and pop.
    static void answer(int button) {
        Screen_Dialogue* d = dialogue();
        ASSERT_NE(d, nullptr);
        frames(32);
        d->handleEvent(button, Widget::WidgetActionRet(), nullptr);
        frames(33);
        ASSERT_EQ(dialogue(), nullptr);
    }
    // How many sounds of that file went to the platform since the last clear.
    int played(char const* file) {
        std::uintmax_t const bytes =
            std::filesystem::file_size(MenuTest::builtContent() + "/Tumbel/Audio/level/" + file);
        std::string const tail = ", " + std::to_string(bytes) + " bytes)";
        int n = 0;
        for (std::string const& call : mFake.callLog()) {
            n += call.rfind("TVKIT_MEDIA_PlayBuffer", 0) == 0 && call.size() > tail.size() &&
                 call.compare(call.size() - tail.size(), tail.size(), tail) == 0;
        }
        return n;
    }
    // Progress a reset must take away.
    void seedProgress() {
        sql("UPDATE LevelInfo SET Stars = 3, Unlocked = 1;"
            "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';");
        AchievementManager::getInstancePtr()->reportAchievement("ACH_DAILY_DOSE", 100.0f, false, false);
    }
    int starsInLevels() { return readInt("SELECT SUM(Stars) FROM LevelInfo"); }

    tvkit::testing::FakePlatform mFake;
};

} // namespace

TEST_F(SettingsResetTest, TapOrdersByTheTableWithTheirSounds) {
    struct Row {
        std::vector<int> taps;
        int tapSounds;   // group 10
        int wrongSounds; // group 11, sound 1
        bool confirmation;
        bool debugMenu;
        int mode;
        int count;
    };
    Row const rows[] = {
        {{2, 3, 1, 3}, 4, 0, true, false, 0, 0},
        // A break that is the order's first entry starts it again; the rest completes it.
        {{2, 3, 2, 3, 1, 3}, 5, 1, true, false, 0, 0},
        // A break that is the version order's first entry starts that one.
        {{2, 1}, 1, 1, false, false, 2, 1},
        {{1, 2, 2}, 3, 0, false, true, 0, 0},
        {{0}, 1, 0, false, false, 0, 0},
        {{3, 0}, 2, 0, false, false, 0, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << "taps of " << row.taps.size() << " starting " << row.taps[0]);
        // A fresh sound manager: the fake platform never ends a sound, so channels fill up.
        SoundManager::teardown();
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000));
        SoundManager::getInstancePtr()->setSoundVolume(1.0f);
        Screen_SettingsReset* page = open();
        ASSERT_NE(page, nullptr);
        mFake.clearCalls();
        TestSupport::LogCapture log;
        for (int i : row.taps) {
            tap(page, i);
        }
        EXPECT_EQ(played("star_fill_a.wav"), row.tapSounds);
        EXPECT_EQ(played("star_die_a_2.wav"), row.wrongSounds);
        EXPECT_EQ(page->getSequenceMode(), row.mode);
        EXPECT_EQ(page->getTapCount(), row.count);
        EXPECT_EQ(page->isDialogueOpen(), row.confirmation);
        ScreenManager::update(0.0f);
        Screen_Dialogue* d = dialogue();
        EXPECT_EQ(d != nullptr, row.confirmation);
        if (d) {
            EXPECT_EQ(d->getID(), 0);
            EXPECT_EQ(d->getDialogueType(), 2);
        }
        // The version order opens the debug menu in its version mode.
        auto* debugMenu =
            dynamic_cast<Tumbel::Screen_DebugMenu*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_DEBUG_MENU));
        EXPECT_EQ(debugMenu != nullptr, row.debugMenu);
        EXPECT_TRUE(!debugMenu || debugMenu->isShowingVersion());
        for (std::string const& line : log.lines) {
            EXPECT_EQ(line.find("cannot be made yet"), std::string::npos) << line;
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(SettingsResetTest, DecliningKeepsTheProgressAndAllowsANewAttempt) {
    seedProgress();
    int const stars = starsInLevels();
    TemplateSwap swap(mFolder.path() + "/game.db", MenuTest::builtContent() + "/Tumbel/Data/tobbs.db");
    Screen_SettingsReset* page = open();
    ASSERT_NE(page, nullptr);
    for (int i : {2, 3, 1, 3}) {
        tap(page, i);
    }
    ScreenManager::update(0.0f);
    // The back key waits for the answer.
    page->backKeyPressed();
    answer(310);
    EXPECT_FALSE(page->isDialogueOpen());
    EXPECT_FALSE(page->isResetStarted());
    frames(60);
    EXPECT_EQ(swap.resets, 0);
    EXPECT_EQ(starsInLevels(), stars);
    EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'CloudSync'"), 1);
    EXPECT_EQ(ScreenManager::peekTop(), page);
    for (int i : {2, 3, 1, 3}) {
        tap(page, i);
    }
    EXPECT_TRUE(page->isDialogueOpen());
}

TEST_F(SettingsResetTest, AcceptingPlaysTheFarewellResetsAndReturnsToTheSettings) {
    seedProgress();
    ASSERT_GT(starsInLevels(), 0);
    TextManager::mCurrentLanguage = GERMAN;
    SoundManager::getInstancePtr()->setMusicVolume(0.0f);
    TemplateSwap swap(mFolder.path() + "/game.db", MenuTest::builtContent() + "/Tumbel/Data/tobbs.db");
    TestSupport::MessageCounter messages;
    Screen_SettingsReset* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getStars().size(), 3u);
    for (int i : {2, 3, 1, 3}) {
        tap(page, i);
    }
    ScreenManager::update(0.0f);
    answer(300);
    ASSERT_TRUE(page->isResetStarted());
    EXPECT_EQ(messages.seen[MID_DialogueAccepted], 1);
    // A second acceptance is not this page's any more.
    PropertyList zero;
    zero["ID"] = 0;
    EXPECT_FALSE(page->messageRx(Message(MC_Game, MID_DialogueAccepted, zero)));

    // The farewell: the stars grow and fade; taps and the back key change nothing.
    // The answer's frame already ran the farewell's first step.
    Vector2 const rest = page->getStarScales()[0];
    frames(8);
    tap(page, 2);
    page->backKeyPressed();
    frames(8);
    EXPECT_NEAR(page->getStars()[0]->getLocalScale2D().x, 10.0f * rest.x, 0.01f * rest.x);
    EXPECT_EQ(page->getStarColorFactor(), 0.0f);
    EXPECT_LT(page->getStars()[0]->mColor.a, 100);
    EXPECT_EQ(swap.resets, 0);
    // 0.25 s of growth, then 0.35 s to the reset (a sequence starts its next step one frame on).
    frames(21);
    EXPECT_EQ(swap.resets, 0);
    frames(4);
    ASSERT_EQ(swap.resets, 1);

    // The fresh database: the template's levels, no achievement, cloud sync off, and the
    // player's switches.
    EXPECT_EQ(starsInLevels(), 0);
    EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'CloudSync'"), 0);
    EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'AudioOn'"), 1);
    EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), 0);
    for (Achievement const& a : AchievementManager::getInstancePtr()->getAchievements()) {
        EXPECT_EQ(a.mPercentComplete, 0.0f) << a.mID;
    }
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM Achievements WHERE PercentComplete <> 0"), 0);

    // The notice; closing it stores the language and leaves on the third frame.
    ScreenManager::update(0.0f);
    Screen_Dialogue* notice = dialogue();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getID(), 1);
    EXPECT_EQ(notice->getDialogueType(), 0);
    answer(320);
    EXPECT_EQ(readText("SELECT EventStringValue FROM UserData WHERE EventName = 'PreferredLanguage'"), "GERMAN");
    EXPECT_EQ(page->getLeaveCountdown(), 2);
    page->backKeyPressed();
    frames(1);
    EXPECT_EQ(page->getLeaveCountdown(), 1);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_SETTINGS), nullptr);
    frames(1);
    EXPECT_EQ(page->getLeaveCountdown(), -1);
    flush();
    EXPECT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_SETTINGS}));
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
}

TEST_F(SettingsResetTest, AResetThePortCouldNotMakeKeepsEverythingAndSaysSo) {
    seedProgress();
    int const stars = starsInLevels();
    TemplateSwap swap(mFolder.path() + "/game.db", MenuTest::builtContent() + "/Tumbel/Data/tobbs.db");
    swap.fails = true;
    Screen_SettingsReset* page = open();
    ASSERT_NE(page, nullptr);
    for (int i : {2, 3, 1, 3}) {
        tap(page, i);
    }
    ScreenManager::update(0.0f);
    answer(300);
    frames(60);
    ASSERT_EQ(swap.resets, 1);
    // Nothing of the old progress is taken: levels, achievements, cloud sync.
    EXPECT_EQ(starsInLevels(), stars);
    EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'CloudSync'"), 1);
    EXPECT_EQ(readInt("SELECT COUNT(*) FROM Achievements WHERE ID = 'ACH_DAILY_DOSE' AND PercentComplete = 100"),
              1);
    // The notice says the reset failed.
    ScreenManager::update(0.0f);
    Screen_Dialogue* notice = dialogue();
    ASSERT_NE(notice, nullptr);
    auto* body = dynamic_cast<Widget_Label*>(notice->getWidgetManager()->getWidget(110));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getText(), TextManager::getString("RESET_FAILED"));
    EXPECT_NE(body->getText(), TextManager::getString("GAME_IS_RESET"));
}

TEST_F(SettingsResetTest, ThreeDecorativeStarsSitOnTheirButtonsAtThePagesScale) {
    Screen_SettingsReset* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getStars().size(), 3u);
    WidgetManager* widgets = page->getWidgetManager();
    // The buttons are pulled towards the centre by the design over the screen aspect.
    float const pull = (320.0f / 480.0f) / (1280.0f / 720.0f);
    float const xs[] = {107.0f, 640.0f, 1173.0f};
    for (int i = 0; i < 3; ++i) {
        StarSeed* star = page->getStars()[size_t(i)];
        Widget* button = widgets->getWidget(110 + i);
        EXPECT_NEAR(button->getLocalPosition2D().x, (xs[i] - 640.0f) * pull + 640.0f, 0.5f);
        EXPECT_NEAR(star->getLocalPosition2D().x, button->getLocalPosition2D().x, 0.01f);
        EXPECT_TRUE(star->mIgnoreNearbyFluid);
        EXPECT_EQ(page->getStarScales()[size_t(i)].x, star->getLocalScale2D().x);
    }
    // 0.2 of the design width tall and wide on the 720-pixel screen: 96 pixels.
    StarSeed* star = page->getStars()[0];
    Vector2 const size = page->_calculateStarScale(Vector2(1.0f, 1.0f));
    EXPECT_NEAR(size.x, 0.2f * 320.0f * 1.5f, 0.01f);
    EXPECT_NEAR(size.y, 0.2f * 480.0f * (320.0f / 480.0f) * 1.5f, 0.01f);
    EXPECT_GT(star->getSpriteWorldSizeAt(0).x, 0.0f);
    {
        TestSupport::LogCapture log;
        EXPECT_EQ(page->_calculateStarScale(Vector2(0.0f, 0.0f)), Vector2(1.0f, 1.0f));
        EXPECT_FALSE(log.lines.empty());
    }
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_AFRAID);

    // A tap bounces its star to 1.2 times its size and back within 0.2 s.
    Vector2 const rest = star->getLocalScale2D();
    tap(page, 0);
    frames(7);
    EXPECT_GT(star->getLocalScale2D().x, 1.15f * rest.x);
    frames(8);
    EXPECT_NEAR(star->getLocalScale2D().x, rest.x, 0.001f * rest.x);

    // Drawn over their plates.
    drawStack("settings-reset.png");
    for (int i = 0; i < 3; ++i) {
        Vector2 const centre = widgets->getWidget(110 + i)->getLocalPosition2D();
        // The plate's middle is teal (red 45 at most); the star's body and rim are not.
        int inked = 0;
        for (int dy = -30; dy <= 30; dy += 3) {
            for (int dx = -30; dx <= 30; dx += 3) {
                inked += pixelAt(int(centre.x) + dx, int(centre.y) + dy).r > 100;
            }
        }
        EXPECT_GT(inked, 20) << "star " << i;
    }
}

TEST(ScaleInteractiveObjectAction, MovesLinearlyOrEasedAndAZeroDurationJumps) {
    struct Row {
        bool eased;
        float duration;
        float quarter; // the fraction of the way after a quarter of the duration
    };
    Row const rows[] = {{false, 1.0f, 0.25f}, {true, 1.0f, 0.5f - 0.5f * std::cos(0.25f * 3.14159265f)}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.eased);
        StarSeed star(Vector2(0, 0), 0.0f, Vector2(2.0f, 4.0f), nullptr);
        Tumbel::Action_ScaleInteractiveObject action(&star, Vector2(4.0f, 8.0f), row.duration, row.eased);
        EXPECT_FALSE(action.performExecute(0.25f));
        EXPECT_NEAR(star.getLocalScale2D().x, 2.0f + 2.0f * row.quarter, 1e-5f);
        EXPECT_NEAR(star.getLocalScale2D().y, 4.0f + 4.0f * row.quarter, 1e-5f);
        EXPECT_FALSE(action.performExecute(0.5f));
        EXPECT_NEAR(action._interpolate().x, 2.0f + 2.0f * (row.eased ? 0.5f + 0.5f * std::cos(0.25f * 3.14159265f)
                                                                         : 0.75f),
                    1e-5f);
        EXPECT_TRUE(action.performExecute(0.5f));
        EXPECT_EQ(star.getLocalScale2D(), Vector2(4.0f, 8.0f));
    }
    StarSeed star(Vector2(0, 0), 0.0f, Vector2(2.0f, 2.0f), nullptr);
    for (float duration : {0.0f, -1.0f}) {
        Tumbel::Action_ScaleInteractiveObject jump(&star, Vector2(3.0f, 5.0f), duration, true);
        EXPECT_TRUE(jump.performExecute(0.016f));
        EXPECT_EQ(star.getLocalScale2D(), Vector2(3.0f, 5.0f));
        EXPECT_FALSE(std::isnan(jump._interpolate().x));
    }
}
