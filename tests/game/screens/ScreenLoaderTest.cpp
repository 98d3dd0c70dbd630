// The screen factory's table on the real screen stack: ids without a class build nothing and
// leave the stack as it was.
#include "Vostrel/core/Callback.h"
#include "game/screens/ScreenLoader.h"
#include "tests/Vostrel/screens/RecordingScreens.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vostrel;

namespace {

bool logged(TestSupport::LogCapture const& log, std::string const& text) {
    for (std::string const& line : log.lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class ScreenLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenManager::addScreenLoader(mTestLoader, 10);
        ScreenManager::addScreenLoader(mFactory, 50);
        ScreenManager::pushScreen(TestScreens::SCREEN_A);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    }
    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ScreenManager::removeScreenLoader(mTestLoader);
        ScreenManager::removeScreenLoader(mFactory);
        TestScreens::takeLog();
    }

    TestScreens::TestScreenLoader mTestScreens;
    Tumbel::ScreenLoader mLoader;
    SharedPtr<Callback> mTestLoader = CreateMemberCallbackPtr(mTestScreens, &TestScreens::TestScreenLoader::screenFromName);
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace

TEST_F(ScreenLoaderTest, IdsWithoutAClassBuildNothingAndLeaveTheStackUnchanged) {
    GameScreen* bottom = ScreenManager::peekTop();
    // The ids whose screen classes exist; each screen carries its id.
    std::set<unsigned int> const built = {
        Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE, // 518
        Tumbel::SCREEN_GAME_TRANSITION,          // 540
        Tumbel::SCREEN_LOADING,                  // 544
    };
    // 503, 520, 535 and 536 never get a class; 499 and 549 lie outside the table; the rest
    // of 500..548 have none yet.
    for (unsigned int id = 499; id <= 549; ++id) {
        GameScreen* made = Tumbel::ScreenLoader::createScreen(id);
        if (built.count(id)) {
            ASSERT_NE(made, nullptr) << id;
            EXPECT_EQ(made->getName(), id);
        } else {
            EXPECT_EQ(made, nullptr) << id;
        }
        delete made;
    }
    for (unsigned int id : {499u, 503u, 520u, 535u, 536u, 549u, 525u}) {
        TestSupport::LogCapture log;
        ScreenManager::pushScreen(id);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        EXPECT_EQ(ScreenManager::getScreenCount(), 1) << id;
        EXPECT_EQ(ScreenManager::peekTop(), bottom) << id;
        EXPECT_TRUE(logged(log, "ERROR loading screen with name [" + std::to_string(id) + "], loader returned NULL."))
            << id;
        EXPECT_TRUE(logged(log, "[" + std::to_string(id) + "]")) << id;
    }
}

TEST_F(ScreenLoaderTest, ARequestWithoutRecordIsIgnored) {
    mLoader.screenFromName(nullptr);
    ScreenLoaderRequest request{Tumbel::SCREEN_PRIVACY, reinterpret_cast<GameScreen*>(1)};
    mLoader.screenFromName(&request);
    EXPECT_EQ(request.screen, nullptr);
}
