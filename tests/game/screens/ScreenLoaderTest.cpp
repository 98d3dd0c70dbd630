// The screen factory's table on the real screen stack: ids without a class build nothing and
// leave the stack as it was.
#include "Vostrel/core/Callback.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/Screen_GameTransition.h"
#include "game/screens/Screen_Game_Sandbox.h"
#include "game/screens/Screen_Game_TumbelStory.h"
#include "game/screens/Screen_Loading.h"
#include "game/screens/Screen_MenuOverlay.h"
#include "game/screens/Screen_LoadingOverlay.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/screens/legacy/Screen_Hub.h"
#include "game/screens/legacy/Screen_MainMenu.h"
#include "game/screens/menus/Screen_Credits.h"
#include "game/screens/menus/Screen_Achievements.h"
#include "game/screens/menus/Screen_Challenges.h"
#include "game/screens/menus/Screen_Collection.h"
#include "game/screens/menus/Screen_GraphicsContextRestore.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"
#include "game/screens/menus/Screen_MenuBackground.h"
#include "game/screens/menus/Screen_Privacy.h"
#include "game/screens/menus/Screen_PuppetShow.h"
#include "game/screens/menus/Screen_Resume.h"
#include "game/screens/menus/Screen_ScrollGroup.h"
#include "game/screens/menus/Screen_SettingsBackground.h"
#include "game/screens/menus/Screen_Settings.h"
#include "game/screens/menus/Screen_SettingsProfile.h"
#include "game/screens/menus/Screen_SettingsReset.h"
#include "game/screens/menus/Screen_TermsOfService.h"
#include "game/screens/menus/Screen_Tutorial.h"
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"
#include "game/screens/menus/Screen_WorldSelect_v2.h"
#include "game/screens/legacy/Screen_LevelSelect.h"
#include "game/screens/legacy/Screen_WorldSelect.h"
#include "game/screens/story/Screen_Dialogue.h"
#include "game/screens/story/Screen_Video.h"
#include "game/screens/story/Screen_WaterDemo.h"
#include "game/screens/story/Screen_ZelkDownload.h"
#include "game/screens/tools/Screen_Editor.h"
#include "game/screens/tools/Screen_AchievementsTest.h"
#include "game/screens/tools/Screen_AnimationTest.h"
#include "game/screens/tools/Screen_DebugInfoOverlay.h"
#include "game/screens/tools/Screen_DebugMenu.h"
#include "game/screens/tools/Screen_PerformanceTest.h"
#include "game/screens/tools/Screen_EditorLevelSelect.h"
#include "game/screens/tools/Screen_EditorObjectEditor.h"
#include "game/screens/tools/Screen_EditorObjectSelect.h"
#include "tests/Vostrel/screens/RecordingScreens.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vostrel;

namespace {

// Exercises the screen factory two ways: directly through its static calls, and through the global
// screen manager's push, commit and update sequence. The fixture registers a test loader and the
// factory as callbacks, then puts one known screen on the stack, so each test starts from a count
// of one. The tests compare the factory's answers with a local table of ids and class checks, and
// match captured log lines by substring with this helper. Manager state is static and outlives a
// test, so the fixture has to undo its registrations and empty the stack afterwards.
bool logged(TestSupport::LogCapture const& log, std::string const& text) {
    for (std::string const& line : log.lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Every test gets a new fixture object, while the ScreenManager it works on is reached through
// static calls. What SetUp adds there must therefore come out again in TearDown, before the
// members below are destroyed.
class ScreenLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both loaders go in before the first push, because SCREEN_A has to be built by one of
        // them when the push is carried out. They are registered under the separate values 10 and
        // 50.
        ScreenManager::addScreenLoader(mTestLoader, 10);
        ScreenManager::addScreenLoader(mFactory, 50);
        ScreenManager::pushScreen(TestScreens::SCREEN_A);
        // The count is read after both the commit and the update, the same sequence the tests use
        // for their own pushes, so a push still pending is not mistaken for a missing screen.
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // A fatal failure in SetUp makes googletest skip the test body but still run TearDown. The
        // tests can therefore rely on exactly one screen being on the stack.
        ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    }
    void TearDown() override {
        // The stack is emptied while both loaders are still registered. The commit and update that
        // follow carry the pop through before the callbacks and the objects behind them go away.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // Removal passes the same shared pointers that were added. It must happen before the
        // fixture dies, because the callbacks are bound to its loader members and would otherwise
        // point at destroyed objects.
        ScreenManager::removeScreenLoader(mTestLoader);
        ScreenManager::removeScreenLoader(mFactory);
        // The returned log is dropped on purpose; the call is made so that entries recorded by
        // this test's screens do not carry over into the next test.
        TestScreens::takeLog();
    }

    // The two loader objects are declared before the callbacks bound to them. Members are
    // destroyed in reverse order, so the fixture lets go of its callbacks first.
    TestScreens::TestScreenLoader mTestScreens;
    Tumbel::ScreenLoader mLoader;
    // Kept as a member, not created inline at registration, because TearDown needs the identical
    // pointer to remove it.
    SharedPtr<Callback> mTestLoader = CreateMemberCallbackPtr(mTestScreens, &TestScreens::TestScreenLoader::screenFromName);
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace

TEST_F(ScreenLoaderTest, IdsWithoutAClassBuildNothingAndLeaveTheStackUnchanged) {
    // Remembered so that the later checks can compare identity as well as count: a stack that
    // swapped its screen for another would still have a count of one.
    GameScreen* bottom = ScreenManager::peekTop();
    // The ids that have a class, each built as its own class carrying its id.
    struct Built {
        unsigned int id;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each check yields false for a screen of an unrelated class.
        bool (*isClass)(GameScreen*);
    };
    // Row order does not matter, since the lookup below scans the whole table. An id missing here
    // is expected to build nothing, so a new class in the factory needs a row here or an entry in
    // the set of ids tested elsewhere.
    Built const built[] = {
        {Tumbel::SCREEN_MENU_BACKGROUND,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_MenuBackground*>(s) != nullptr; }},
        {Tumbel::SCREEN_SETTINGS_BACKGROUND,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_SettingsBackground*>(s) != nullptr; }},
        {Tumbel::SCREEN_MAIN_MENU_V2,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_MainMenu_v2*>(s) != nullptr; }},
        {Tumbel::SCREEN_TUTORIAL, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Tutorial*>(s) != nullptr; }},
        {Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_GraphicsContextRestore*>(s) != nullptr; }},
        {Tumbel::SCREEN_GAME_TRANSITION,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_GameTransition*>(s) != nullptr; }},
        {Tumbel::SCREEN_LOADING, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Loading*>(s) != nullptr; }},
        {Tumbel::SCREEN_PUPPET_SHOW,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_PuppetShow*>(s) != nullptr; }},
        {Tumbel::SCREEN_VIDEO, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Video*>(s) != nullptr; }},
        {Tumbel::SCREEN_GAME,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Game_TumbelStory*>(s) != nullptr; }},
        {Tumbel::SCREEN_DIALOGUE, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Dialogue*>(s) != nullptr; }},
        {Tumbel::SCREEN_MENU_OVERLAY,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_MenuOverlay*>(s) != nullptr; }},
        {Tumbel::SCREEN_SETTINGS, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Settings*>(s) != nullptr; }},
        {Tumbel::SCREEN_SETTINGS_RESET,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_SettingsReset*>(s) != nullptr; }},
        {Tumbel::SCREEN_WORLD_SELECT_V2,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_WorldSelect_v2*>(s) != nullptr; }},
        {Tumbel::SCREEN_LEVEL_SELECT_SANDBOX,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_LevelSelect_Sandbox*>(s) != nullptr; }},
        {Tumbel::SCREEN_GAME_SANDBOX,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Game_Sandbox*>(s) != nullptr; }},
        {Tumbel::SCREEN_WATER_DEMO,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_WaterDemo*>(s) != nullptr; }},
        {Tumbel::SCREEN_ZELK_DOWNLOAD,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_ZelkDownload*>(s) != nullptr; }},
        {Tumbel::SCREEN_RESULTS_PORTAL,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_ResultsPortal*>(s) != nullptr; }},
        {Tumbel::SCREEN_EDITOR, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Editor*>(s) != nullptr; }},
        {Tumbel::SCREEN_CREDITS, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Credits*>(s) != nullptr; }},
        {Tumbel::SCREEN_LOADING_OVERLAY,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_LoadingOverlay*>(s) != nullptr; }},
        {Tumbel::SCREEN_SETTINGS_PROFILE,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_SettingsProfile*>(s) != nullptr; }},
        {Tumbel::SCREEN_RESUME, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Resume*>(s) != nullptr; }},
        {Tumbel::SCREEN_TERMS_OF_SERVICE,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_TermsOfService*>(s) != nullptr; }},
        {Tumbel::SCREEN_PRIVACY, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Privacy*>(s) != nullptr; }},
        {Tumbel::SCREEN_ACHIEVEMENTS,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Achievements*>(s) != nullptr; }},
        {Tumbel::SCREEN_COLLECTION,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Collection*>(s) != nullptr; }},
        {Tumbel::SCREEN_SCROLL_GROUP,
         [](GameScreen* s) {
             // dynamic_cast also succeeds for derived classes, so a match alone would not tell the
             // plain scroll group from Screen_Challenges; the last condition rules that out. The
             // null test comes first because isTransitionScreen is called through the cast
             // pointer.
             auto* group = dynamic_cast<Tumbel::Screen_ScrollGroup*>(s);
             return group && group->isTransitionScreen() && !dynamic_cast<Tumbel::Screen_Challenges*>(s);
         }},
        {Tumbel::SCREEN_CHALLENGES,
         [](GameScreen* s) {
             auto* list = dynamic_cast<Tumbel::Screen_Challenges*>(s);
             // The flag is expected to be the opposite of the scroll group's row: false here, true
             // there.
             return list && !list->isTransitionScreen();
         }},
        {Tumbel::SCREEN_ACHIEVEMENTS_TEST,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_AchievementsTest*>(s) != nullptr; }},
        {Tumbel::SCREEN_ANIMATION_TEST,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_AnimationTest*>(s) != nullptr; }},
        {Tumbel::SCREEN_DEBUG_MENU,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_DebugMenu*>(s) != nullptr; }},
        {Tumbel::SCREEN_DEBUG_INFO_OVERLAY,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_DebugInfoOverlay*>(s) != nullptr; }},
        {Tumbel::SCREEN_PERFORMANCE_TEST,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_PerformanceTest*>(s) != nullptr; }},
        {Tumbel::SCREEN_EDITOR_LEVEL_SELECT,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_EditorLevelSelect*>(s) != nullptr; }},
        {Tumbel::SCREEN_EDITOR_OBJECT_EDITOR,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_EditorObjectEditor*>(s) != nullptr; }},
        {Tumbel::SCREEN_EDITOR_OBJECT_SELECT,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_EditorObjectSelect*>(s) != nullptr; }},
        {Tumbel::SCREEN_HUB, [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_Hub*>(s) != nullptr; }},
        {Tumbel::SCREEN_MAIN_MENU,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_MainMenu*>(s) != nullptr; }},
        {Tumbel::SCREEN_WORLD_SELECT,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_WorldSelect*>(s) != nullptr; }},
        {Tumbel::SCREEN_LEVEL_SELECT,
         [](GameScreen* s) { return dynamic_cast<Tumbel::Screen_LevelSelect*>(s) != nullptr; }},
    };
    // 503, 520, 535 and 536 never get a class; 499 and 549 lie outside the table; the rest
    // of 500..548 have none yet, but for the ids whose own tests build them (on the GL
    // context some of them need).
    std::set<unsigned int> const testedElsewhere = {Tumbel::SCREEN_COMIC_STRIP, Tumbel::SCREEN_FULL_SCREEN_ALERT};
    for (unsigned int id = 499; id <= 549; ++id) {
        // The skip comes before createScreen, so these screens are never constructed here. Without
        // it they would have no row in the table, and a successful build would be reported as a
        // failure.
        if (testedElsewhere.count(id)) {
            continue;
        }
        GameScreen* made = Tumbel::ScreenLoader::createScreen(id);
        Built const* row = nullptr;
        for (Built const& b : built) {
            // Keeps the earlier match when the current row differs, so row ends as the matching
            // entry or stays null. For 499 no row matches, and the null branch below applies.
            row = b.id == id ? &b : row;
        }
        if (row) {
            // Fatal, unlike the checks after it, because getName is called through this pointer
            // and a null would crash the run.
            ASSERT_NE(made, nullptr) << id;
            EXPECT_TRUE(row->isClass(made)) << id;
            // The sandbox gameplay screen carries the gameplay screen's id.
            EXPECT_EQ(made->getName(), id == Tumbel::SCREEN_GAME_SANDBOX ? unsigned(Tumbel::SCREEN_GAME) : id);
        } else {
            EXPECT_EQ(made, nullptr) << id;
        }
        // createScreen hands the object to the caller here, not to the stack, so the loop must
        // free it. For ids without a class this deletes null, which does nothing.
        delete made;
    }
    // Repeats a sample of the classless ids through the manager, where a failed build must also
    // leave the existing stack alone and be reported.
    for (unsigned int id : {499u, 503u, 520u, 535u, 536u, 549u}) {
        // A new capture for each id keeps the messages of earlier rounds out of the search. For
        // 503 the expected text contains "name [503], loader returned NULL."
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

TEST_F(ScreenLoaderTest, CanBuildAsksTheTableThenTheOtherLoadersQuietly) {
    // Capturing starts before the first query, so the empty check at the end covers every canBuild
    // call in this test.
    TestSupport::LogCapture log;
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_MAIN_MENU_V2));
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_TUTORIAL));
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_GAME));
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_DIALOGUE));
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_WORLD_SELECT_V2));
    // The test loader makes its own screens; the factory's table names no class for these.
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(TestScreens::SCREEN_A));
    EXPECT_TRUE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_CREDITS));
    // Neither the table nor the registered test loader supplies these ids, so the query has to run
    // through both and still come back false.
    for (unsigned int id : {499u, 503u, 549u}) {
        EXPECT_FALSE(Tumbel::ScreenLoader::canBuild(id)) << id;
    }
    EXPECT_TRUE(log.lines.empty());
    // Asking must not push anything: the screen from SetUp is still the only one.
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    TestScreens::takeLog();
}

TEST_F(ScreenLoaderTest, ARequestWithoutRecordIsIgnored) {
    // There is no result to check; the call passes by returning without touching the null request.
    mLoader.screenFromName(nullptr);
    // The pointer starts as a non-null dummy so the check can tell a written null from an
    // untouched field. It is not a real object, so the loader must overwrite it without
    // dereferencing or deleting it.
    ScreenLoaderRequest request{520u, reinterpret_cast<GameScreen*>(1)};
    mLoader.screenFromName(&request);
    EXPECT_EQ(request.screen, nullptr);
}
