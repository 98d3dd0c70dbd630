// The fixture of the developer screen tests: the menus' GL fixture (built content, texts,
// the real screen stack with the game's factory behind a recording loader) with the
// player database at its own name, so the game object can reset it from the built
// template, one level in the pack "LP_BONUS", the achievements loaded from it, the game's
// fonts, and a game object that answers the memory and frame-rate queries as told.
#pragma once

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelGame.h"
#include "tests/game/screens/MenuTestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ToolsTest {

constexpr float kDt = 1.0f / 64.0f;

// The platform game object of these tests: every platform hook does nothing; memory and
// frame rate answer what the test sets (the frame rate from the smoothed frame time, as
// the port's does).
class TestGame : public Tumbel::TumbelGame {
public:
    void initialize() override {}
    void onRelaunch() override {}
    void onActivated() override {}
    void loadingThreadFunction(Vostrel::GameScreen*, Vostrel::PropertyList&) override {}
    void sendAnalyticsEvent(char const*, Vostrel::PropertyList) override {}
    void launchReferralStore() override {}
    void authenticatePlayerWithPlatform() override {}
    void showPlatformAchievementsView() override {}
    void sendAchievementToServer(Vostrel::PropertyList const&) override {}
    void showAds(int) override {}
    void hideAds(int) override {}
    void hideAds() override {}
    long getFreeMemory() override { return freeMemory; }
    long getMemoryUsedByGame() override { return usedMemory; }
    int getFPS() override {
        float const t = Tumbel::GameSettings::frameTime;
        return t > 0.0f ? static_cast<int>(1.0f / t) : 0;
    }
    void openURL(std::string const&) override {}

    long freeMemory = 0;
    long usedMemory = 0;
};

// The achievement notices as the manager hands them out.
struct NoticeRecorder {
    void notice(void* data) { notices.push_back(*static_cast<Vostrel::AchievementManager::AchievementNotice*>(data)); }
    std::vector<Vostrel::AchievementManager::AchievementNotice> notices;
};

class ToolsGLTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        Vostrel::DatabaseManager::closeDatabase();
        std::filesystem::copy_file(MenuTest::builtContent() + "/Tumbel/Data/tobbs.db", mFolder.path() + "/tobbs.db");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(mFolder.path() + "/tobbs.db"));
        sql("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Stars, Unlocked, TimesPlayed, TimesFinished)"
            " VALUES (9001, 'BONUS_01', 'bonus_01', 'LP_BONUS', 0, 0, 0, 0);");
        mGame.reset(new TestGame());
        // The game reads the bundle as the port does, relative to the working folder.
        std::string const bundle =
            std::filesystem::relative(MenuTest::builtContent() + "/Tumbel", std::filesystem::current_path()).string();
        mGame->setDatabasePaths(mFolder.path() + "/", bundle + "/", "Data/", MenuTest::builtContent() + "/");
        Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
        achievements->_clear();
        achievements->loadAchievements("Achievements");
        achievements->setAchievementNotificationEvent(
            Vostrel::CreateMemberCallbackPtr(mNotices, &NoticeRecorder::notice));
        Tumbel::GameSettings::reloadGameFonts();
        Tumbel::GameSettings::currentStoryline = 1000;
        Tumbel::GameSettings::showDebugInfoOverlay = false;
        Tumbel::GameSettings::showFingerTexture = false;
    }
    void TearDown() override {
        Vostrel::ScreenManager::destroyDebugInfoOverlay();
        MenuGLTest::TearDown();
        mGame.reset();
        Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
        achievements->setAchievementNotificationEvent(Vostrel::SharedPtr<Vostrel::Callback>());
        achievements->mNoticeDuration = 3.0f;
        achievements->_clear();
        Tumbel::GameSettings::showDebugInfoOverlay = false;
        Tumbel::GameSettings::showFingerTexture = false;
        Tumbel::GameSettings::currentStoryline = 1000;
    }

    static void frames(int count, float dt = kDt) {
        for (int i = 0; i < count; ++i) {
            Vostrel::ScreenManager::update(dt);
        }
    }
    template <class T> static T* top() { return dynamic_cast<T*>(Vostrel::ScreenManager::peekTop()); }
    static Vostrel::Widget* widget(Vostrel::GameScreen* screen, int id) {
        return screen->getWidgetManager()->getWidget(id);
    }
    static Vostrel::Widget_Label* label(Vostrel::GameScreen* screen, int id) {
        return dynamic_cast<Vostrel::Widget_Label*>(widget(screen, id));
    }
    static Vostrel::Widget_Toggle* toggle(Vostrel::GameScreen* screen, int id) {
        return dynamic_cast<Vostrel::Widget_Toggle*>(widget(screen, id));
    }
    static void press(Vostrel::GameScreen* screen, int id) {
        static_cast<Tumbel::TQScreen*>(screen)->handleEvent(id, Vostrel::Widget::WidgetActionRet(), nullptr);
    }

    std::unique_ptr<TestGame> mGame;
    NoticeRecorder mNotices;
};

} // namespace ToolsTest
