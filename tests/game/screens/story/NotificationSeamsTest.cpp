// The seams the lower layers leave for the notification centre, filled once by the screen
// factory at start-up: the loading screen's set-up (stack callbacks, achievement notice,
// panels), the subtitle display, the fade commit's and the voice controller's hiding, the
// content switch's clearing and the font reload.
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/VoiceController.h"
#include "tests/game/screens/story/NotificationTestSupport.h"

using namespace Vostrel;
using Tumbel::NotificationSingleton;

namespace {

class NotificationSeamsTest : public NotificationTest::NotificationGLTest {};

} // namespace

TEST_F(NotificationSeamsTest, EverySeamIsFilledByTheFactoryAndReachesTheCentre) {
    Tumbel::ScreenSettings::Hooks const& screens = Tumbel::ScreenSettings::hooks();
    ASSERT_TRUE(screens.installNotifications && screens.registerForSubtitles && screens.clearNotifications &&
                screens.hideSubtitle);
    ASSERT_TRUE(Tumbel::GameSettings::hooks().reloadFont);
    ASSERT_TRUE(Tumbel::VoiceController::hooks().hideSubtitle);

    // The loading screen's step: the centre runs in the stack and hears the achievements.
    AchievementManager* achievements = AchievementManager::getInstancePtr();
    achievements->_clear();
    achievements->loadAchievements("Achievements");
    screens.installNotifications();
    NotificationSingleton* centre = NotificationSingleton::getInstancePtr();
    EXPECT_EQ(centre->getNotificationCount(), 3u);
    ASSERT_TRUE(achievements->reportAchievement("ACH_LP_LEMONS", 100.0f, true, true));
    ScreenManager::update(NotificationTest::kDt);
    ASSERT_EQ(centre->getCurrentKind(), "results");
    EXPECT_EQ(centre->getCurrentNotification()->getTextLabel()->getText().find("Achievement unlocked:"), 0u);
    achievements->_clear();

    // The sound manager shows its voice lines' subtitles through the centre.
    screens.registerForSubtitles();
    centre->clearNotifications();
    SoundManager::getInstancePtr()->subtitlePlayed("VO_WIN_REPLY_01", 2.0f);
    EXPECT_EQ(centre->getSubtitleText(), "Not bad. Not bad at all.");
    EXPECT_EQ(centre->getSubtitleColor(), Color(40, 98, 119));
    SoundManager::getInstancePtr()->setSubtitleDisplayCallback(SharedPtr<Callback>());

    // A fading commit and the voice controller's stop let the line fade.
    Tumbel::ScreenSettings::_fadeCommitScreen(false);
    EXPECT_FLOAT_EQ(centre->getSubtitleTimeLeft(), 0.1f);
    centre->showSubtitle("Again", 4.0f, Color::White);
    Tumbel::VoiceController::hooks().hideSubtitle();
    EXPECT_FLOAT_EQ(centre->getSubtitleTimeLeft(), 0.1f);
    TestScreens::flushScreenChanges();

    // The font reload reaches the panels: their labels hold the font now registered.
    TextManager::mCurrentLanguage = RUSSIAN;
    Tumbel::GameSettings::reloadGameFonts();
    screens.installNotifications();
    Tumbel::GameSettings::reloadGameFonts();
    Widget_Label* text = centre->getNotification("standard")->getTextLabel();
    EXPECT_EQ(text->getFont(), FontManager::getInstancePtr()->getFont("normal"));
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
    Tumbel::GameSettings::reloadGameFonts();
    EXPECT_EQ(text->getFont(), FontManager::getInstancePtr()->getFont("normal"));

    // The content switch clears every panel and note.
    mRecorder.recorded.erase(Tumbel::SCREEN_GAME_TRANSITION);
    centre->notify("Waiting", "standard", 3.0f, 0);
    ScreenManager::pushScreen(Tumbel::SCREEN_GAME_TRANSITION);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    EXPECT_EQ(centre->getNotificationCount(), 0u);
    EXPECT_EQ(centre->getQueuedCount(), 0u);
}
