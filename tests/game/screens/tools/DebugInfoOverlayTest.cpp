// The developer overlay as the screen stack keeps it: made through the game's factory,
// stepped after the screens, drawn over them; its refresh once a second from the game
// object's memory and frame-rate queries.
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "game/screens/tools/Screen_DebugInfoOverlay.h"
#include "tests/game/screens/tools/ToolsTestSupport.h"

#include <string>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_DebugInfoOverlay;

namespace {

class DebugInfoOverlayTest : public ToolsTest::ToolsGLTest {
protected:
    void SetUp() override {
        ToolsGLTest::SetUp();
        mFrameTime = GameSettings::frameTime;
    }
    void TearDown() override {
        GameSettings::frameTime = mFrameTime;
        ToolsGLTest::TearDown();
    }
    static Screen_DebugInfoOverlay* overlay() {
        ScreenManager::initDebugInfoOverlay(Tumbel::SCREEN_DEBUG_INFO_OVERLAY);
        return dynamic_cast<Screen_DebugInfoOverlay*>(ScreenManager::getDebugInfoOverlay());
    }
    static std::string lines(Screen_DebugInfoOverlay* o) {
        return label(o, 1400)->getText() + "|" + label(o, 1401)->getText() + "|" + label(o, 1402)->getText();
    }
    // Bright text pixels in the frame-rate line's place.
    int frameRateInk() {
        int ink = 0;
        for (int y = 82; y < 106; ++y) {
            for (int x = 20; x < 240; ++x) {
                Color const c = pixelAt(x, y);
                ink += c.r > 180 && c.g > 180;
            }
        }
        return ink;
    }

    float mFrameTime = 0.0f;
};

} // namespace

TEST_F(DebugInfoOverlayTest, RefreshesAtOnceThenAfterMoreThanASecond) {
    mGame->freeMemory = 3145728;
    mGame->usedMemory = 0;
    GameSettings::frameTime = 0.02f;
    Screen_DebugInfoOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(lines(o), "||");
    // The stack steps it even with no screen at all.
    ScreenManager::update(0.0f);
    EXPECT_EQ(lines(o), "Free: 3|Used: 0|FPS: 50");
    mGame->usedMemory = 1572864;
    GameSettings::frameTime = 0.03125f;
    ScreenManager::update(0.5f);
    ScreenManager::update(0.5f);
    EXPECT_FLOAT_EQ(o->getRefreshTimer(), 1.0f);
    EXPECT_EQ(lines(o), "Free: 3|Used: 0|FPS: 50") << "exactly one second does not refresh";
    ScreenManager::update(ToolsTest::kDt);
    EXPECT_EQ(lines(o), "Free: 3|Used: 1.5|FPS: 32");
    // A second request keeps the same overlay and its timer.
    ScreenManager::initDebugInfoOverlay(Tumbel::SCREEN_DEBUG_INFO_OVERLAY);
    EXPECT_EQ(ScreenManager::getDebugInfoOverlay(), o);
    EXPECT_FLOAT_EQ(o->getRefreshTimer(), 0.0f);
}

TEST_F(DebugInfoOverlayTest, ConsumesNoMessage) {
    Screen_DebugInfoOverlay* o = overlay();
    ASSERT_NE(o, nullptr);
    for (int id : {MID_NotifyBuildInfo, MID_ReloadLocalization, MID_AchievementUnlocked}) {
        EXPECT_FALSE(o->messageRx(Message(MC_Game, id)));
    }
}

TEST_F(DebugInfoOverlayTest, IsDrawnOverTheScreens) {
    GameSettings::frameTime = 1.0f / 60.0f;
    ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    drawStack("debug-overlay-off.png");
    EXPECT_EQ(frameRateInk(), 0);
    ASSERT_NE(overlay(), nullptr);
    ScreenManager::update(0.0f);
    drawStack("debug-overlay-on.png");
    EXPECT_GT(frameRateInk(), 20);
    ScreenManager::destroyDebugInfoOverlay();
    EXPECT_EQ(ScreenManager::getDebugInfoOverlay(), nullptr);
}
