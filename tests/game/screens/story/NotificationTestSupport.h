// The fixture of the notification tests: the menus' GL fixture (built content, texts,
// scratch database, the real screen stack with recording screens) plus the game's fonts,
// the subtitle table, a fresh notification centre per test and the three panels as the
// loading screen registers them.
#pragma once

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/story/HDAssetsNotification.h"
#include "game/screens/story/Notification.h"
#include "game/screens/story/NotificationSingleton.h"
#include "game/settings/GameSettings.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/MessageCounter.h"

namespace NotificationTest {

// 1/64 s steps add up exactly.
constexpr float kDt = 1.0f / 64.0f;

class NotificationGLTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        for (unsigned int id :
             {Tumbel::SCREEN_ACHIEVEMENTS, Tumbel::SCREEN_HUB, Tumbel::SCREEN_MENU_BACKGROUND,
              Tumbel::SCREEN_SCROLL_GROUP, Tumbel::SCREEN_CHALLENGES, Tumbel::SCREEN_GAME_TRANSITION,
              Tumbel::SCREEN_MAIN_MENU}) {
            mRecorder.recorded.insert(id);
        }
        Tumbel::GameSettings::reloadGameFonts();
        Vostrel::TextManager::loadSubtitlesFromTSV("/Tumbel/Script/VO.txt", {});
        Tumbel::GameSettings::subtitlesOn = true;
        Tumbel::GameSettings::game2challenge = false;
        resetCentre();
    }
    void TearDown() override {
        resetCentre();
        Vostrel::TextManager::clearAllSubtitleStrings();
        Tumbel::GameSettings::game2challenge = false;
        MenuGLTest::TearDown();
    }

    // Takes the centre's callbacks out of the stack and the achievements, and forgets it.
    static void resetCentre() {
        Vostrel::ScreenManager::setPostUpdateCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        Vostrel::ScreenManager::setPostDrawCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        Vostrel::ScreenManager::setTouchFirstResponderCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        Vostrel::AchievementManager::getInstancePtr()->setAchievementNotificationEvent(
            Vostrel::SharedPtr<Vostrel::Callback>());
        Tumbel::NotificationSingleton::_destroyInstance();
    }

    // The centre with the three panels the loading screen registers, through its hook.
    static Tumbel::NotificationSingleton* centreWithPanels() {
        Tumbel::ScreenSettings::hooks().installNotifications();
        return Tumbel::NotificationSingleton::getInstancePtr();
    }

    static void send(int id, Vostrel::PropertyList const& payload = Vostrel::PropertyList()) {
        Vostrel::Message const message(Vostrel::MC_Game, id, payload);
        Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    // Steps the centre as the stack's post-update does.
    static void step(Tumbel::NotificationSingleton* centre, int frames, float dt = kDt) {
        for (int i = 0; i < frames; ++i) {
            centre->update(&dt);
        }
    }

    // Steps until the panel running now has ended (at most the frames given); the frames
    // taken. The next note may have started in the last of them.
    static int stepUntilIdle(Tumbel::NotificationSingleton* centre, int most = 2000) {
        Tumbel::Notification* running = centre->getCurrentNotification();
        int frames = 0;
        while (running && centre->getCurrentNotification() == running && frames < most) {
            step(centre, 1);
            ++frames;
        }
        return frames;
    }

    static Vostrel::Widget_Label* label(Tumbel::Notification* panel, int id) {
        return dynamic_cast<Vostrel::Widget_Label*>(panel->getWidgetManager()->getWidget(id));
    }

    // Created before the centre, so it hears the messages the centre consumes too.
    TestSupport::MessageCounter mMessages;
};

} // namespace NotificationTest
