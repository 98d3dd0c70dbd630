// The developer's achievement pager through the game's factory on the real stack with
// its built layout and the template's achievements: paging in id order both ways, the
// unlock on the spot with its longer notice, the progress reset on leaving, and an empty
// achievement list.
#include "Vostrel/core/TextManager.h"
#include "game/screens/tools/Screen_AchievementsTest.h"
#include "tests/game/screens/tools/ToolsTestSupport.h"

#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::Screen_AchievementsTest;

namespace {

// Drives the pager by widget id and checks what it leaves behind. open() puts it over the settings
// page and steps the stack once, so the screen is live before the first press. Button 0 pages
// forward, 1 backward, 3 unlocks the shown achievement, and 2 leaves as the back key does.
// Outcomes are read from the screen's labels, from the shared AchievementManager, from the
// Achievements table and from the recorded notices, so a test must set the manager up with open()
// in mind.
class AchievementsTestScreenTest : public ToolsTest::ToolsGLTest {
protected:
    Screen_AchievementsTest* open() {
        ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
        ScreenManager::pushScreen(Tumbel::SCREEN_ACHIEVEMENTS_TEST);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return top<Screen_AchievementsTest>();
    }
    static AchievementManager* achievements() { return AchievementManager::getInstancePtr(); }
    // Reads the table rather than the manager's map, so a reset that stayed in memory would still
    // be counted here.
    int percentAbove0() { return readInt("SELECT COUNT(*) FROM Achievements WHERE PercentComplete > 0"); }
};

} // namespace

TEST_F(AchievementsTestScreenTest, PagesInIdOrderAndWrapsBothWays) {
    Screen_AchievementsTest* screen = open();
    ASSERT_NE(screen, nullptr);
    auto const& map = achievements()->getAchievementMap();
    // Three entries are the least that keep first, second and last apart; with two, a step forward
    // and a wrap backward would show the same id.
    ASSERT_GT(map.size(), 2u);
    std::string const first = map.begin()->first;
    std::string const second = std::next(map.begin())->first;
    std::string const last = map.rbegin()->first;
    EXPECT_EQ(screen->getCurrentId(), first);
    EXPECT_EQ(label(screen, 4)->getText(), TextManager::getString(first));
    EXPECT_EQ(label(screen, 4)->getText().find("*S*"), std::string::npos) << "every achievement has its title";
    EXPECT_FALSE(label(screen, 6)->getText().empty());
    EXPECT_FLOAT_EQ(label(screen, 7)->mTextScale, Screen_AchievementsTest::kDescriptionScale);
    Texture* picture = widget(screen, 5)->getTexture(0).get();
    ASSERT_NE(picture, nullptr);
    // A non-null picture is not enough, since the texture manager also has an error texture that
    // could stand in for it.
    EXPECT_NE(picture, TextureManager::getManager()->getErrorTexture().get()) << "every achievement has its picture";
    struct Step {
        int button;
        std::string shown;
    };
    // From the first entry: back wraps to the last, forward wraps to the first, forward again
    // reaches the second, then two steps back pass the first and wrap once more. The last two
    // steps repeat both wraps.
    std::vector<Step> const steps = {{1, last}, {0, first}, {0, second}, {1, first}, {1, last},
                                     {0, first}, {1, last}};
    for (Step const& step : steps) {
        press(screen, step.button);
        EXPECT_EQ(screen->getCurrentId(), step.shown) << step.button;
        EXPECT_EQ(label(screen, 4)->getText(), TextManager::getString(step.shown));
    }
}

TEST_F(AchievementsTestScreenTest, UnlockShowsALongNoticeAndLeavesNoProgress) {
    // One stands at 100 percent already: the unlock reports nothing new for it, then the
    // reset that follows lets a second press unlock it.
    std::string const first = achievements()->getAchievementMap().begin()->first;
    achievements()->reportAchievement(first, 100.0f, false, false);
    Screen_AchievementsTest* screen = open();
    ASSERT_NE(screen, nullptr);
    // The notice length lives on the shared manager, so the pager has to put it back when it
    // leaves; the leaving test finds 3 there.
    EXPECT_FLOAT_EQ(achievements()->mNoticeDuration, 10.0f);
    press(screen, 3);
    EXPECT_TRUE(mNotices.notices.empty());
    EXPECT_EQ(percentAbove0(), 0);
    press(screen, 3);
    ASSERT_EQ(mNotices.notices.size(), 1u);
    EXPECT_FLOAT_EQ(mNotices.notices[0].mDuration, 10.0f);
    EXPECT_FALSE(mNotices.notices[0].mResultsStyle);
    EXPECT_EQ(percentAbove0(), 0);
    // The count above covers the table; this covers the manager's own copy.
    EXPECT_FLOAT_EQ(achievements()->getAchievement(first)->mPercentComplete, 0.0f);
}

TEST_F(AchievementsTestScreenTest, LeavingOncePopsItAndResetsEveryAchievement) {
    Screen_AchievementsTest* screen = open();
    ASSERT_NE(screen, nullptr);
    // Reported after opening, so the zero count at the end can come from the leaving alone.
    achievements()->reportAchievement("ACH_DAILY_DOSE", 50.0f, false, false);
    ASSERT_EQ(percentAbove0(), 1);
    // Two requests to leave before the stack is stepped must pop one screen; a second pop would
    // take the settings page as well.
    screen->backKeyPressed();
    press(screen, 2);
    ScreenManager::update(0.0f);
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS});
    EXPECT_EQ(percentAbove0(), 0);
    EXPECT_FLOAT_EQ(achievements()->mNoticeDuration, 3.0f);
}

TEST_F(AchievementsTestScreenTest, AnEmptyListShowsNothingAndPagingIsInert) {
    // Emptied before the pager is made, so its very first page already has no entry to show.
    achievements()->_clear();
    Screen_AchievementsTest* screen = open();
    ASSERT_NE(screen, nullptr);
    // The unlock sits between the paging presses, so it too runs without a current id and must
    // send no notice.
    for (int button : {0, 1, 3, 1, 0}) {
        press(screen, button);
    }
    EXPECT_EQ(screen->getCurrentId(), "");
    EXPECT_EQ(label(screen, 4)->getText(), "");
    EXPECT_TRUE(mNotices.notices.empty());
}
