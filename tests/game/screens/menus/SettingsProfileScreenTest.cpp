// The accounts page through the game's factory on the real screen stack with its built
// layout and a scratch player database: its first state while the platform stays silent,
// the rows the account answers show (in any order), the logout's fade and shrink with the
// rows below closing up, no motion under a transition, the switches and their rows, and
// leaving with cloud sync on.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/menus/Screen_SettingsProfile.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/MessageCounter.h"

#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_SettingsProfile;

namespace {

// Feeds the accounts page the platform's answers as broadcast messages and checks which rows stand
// where. Each entry of getRows() pairs a row's widget with its timer; an answer brings rows in,
// and logging out runs the timer down through a fade and a shrink. The helpers turn this into a
// list of visible row ids and a check of the gaps between them. Animation is stepped on the page
// itself, while opening and leaving go through ScreenManager. The posting and cloud settings
// outlive a page, so the tests that depend on them set them before opening one.
float const kGap = 0.02f * 720.0f;

class ProfileTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        Tumbel::GameSettings::reloadGameFonts();
    }
    // The update of zero seconds completes the push without advancing any row's timer. The result
    // is null if another kind of screen is on top.
    Screen_SettingsProfile* open() {
        ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS_PROFILE);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen_SettingsProfile*>(ScreenManager::peekTop());
    }
    static Widget* widget(Screen_SettingsProfile* page, int id) { return page->getWidgetManager()->getWidget(id); }
    // Sends a payload with a single entry. The tests read the page right after the call, so the
    // page has to act while the message is being delivered.
    static void answer(int id, char const* key, int value) {
        PropertyList payload;
        payload[key] = value;
        BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, id, payload));
    }
    // These take no arguments so that they can stand in a table of function pointers, which lets
    // one test send them in different orders.
    static void facebook() { answer(MID_NotifyFacebookLoggedIn, "isLoggedIn", 1); }
    static void cloud() { answer(MID_NotifyCloudAvailability, "iCloudAvailable", 1); }
    static void twitter() { answer(MID_NotifyTwitterLoginState, "isLoggedInTwitter", 1); }
    // The ids of the rows shown (scale above 0), top to bottom.
    static std::vector<int> shownRows(Screen_SettingsProfile* page) {
        std::vector<int> ids;
        for (auto const& row : page->getRows()) {
            // A row that has shrunk away has scale 0, so the visibility flag alone would not tell
            // that it is gone.
            if (row.first->isVisible() && row.first->getLocalScale2D().y > 0.0f) {
                ids.push_back(row.first->getWidgetNameAsInt());
            }
        }
        return ids;
    }
    // Each shown row 0.02 of the screen height under the one before, at scale 1.
    static void expectStacked(Screen_SettingsProfile* page, std::vector<int> const& ids) {
        for (size_t i = 1; i < ids.size(); ++i) {
            Widget* above = widget(page, ids[i - 1]);
            Widget* below = widget(page, ids[i]);
            // Top edge of the lower row minus bottom edge of the upper one, each half a height
            // from its centre. The expected gap is 0.02 * 720 = 14.4 pixels: a row at y 240 with a
            // height of 100 ends at 290, so the next begins at 304.4.
            float const gap = (below->getLocalPosition2D().y - 0.5f * below->getSize().y) -
                              (above->getLocalPosition2D().y + 0.5f * above->getSize().y);
            EXPECT_NEAR(gap, kGap, 0.01f) << ids[i - 1] << " -> " << ids[i];
        }
    }
    static void frames(Screen_SettingsProfile* page, float seconds) {
        // Steps of an eighth of a second: 0.25 makes two updates and 0.5 makes four. The small
        // margin prevents an extra step from rounding. Only the page is updated, so a running
        // screen transition does not advance here.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.125f) {
            page->update(0.125f, true);
        }
    }
};

} // namespace

TEST_F(ProfileTest, WithoutAnswersOnlyTheResetRowShowsAtItsLayoutPlace) {
    TestSupport::MessageCounter messages;
    Screen_SettingsProfile* page = open();
    ASSERT_NE(page, nullptr);
    std::vector<int> asked;
    for (auto const& m : messages.received) {
        asked.push_back(m.first);
    }
    // The whole list is compared, so the page must send these four requests in this order and
    // nothing else while opening.
    EXPECT_EQ(asked, (std::vector<int>{MID_RequestCloudAvailability, MID_RequestAccountLoginState,
                                       MID_RequestFacebookLoginState, MID_RequestTwitterLoginState}));
    // All five rows exist from the start; the answers only decide which of them are shown.
    ASSERT_EQ(page->getRows().size(), 5u);
    EXPECT_EQ(shownRows(page), std::vector<int>{110});
    EXPECT_EQ(widget(page, 110)->getLocalPosition2D(), Vector2(640.0f, 240.0f));
    for (int id : {120, 125, 129, 139, 1000, 1001}) {
        EXPECT_FALSE(widget(page, id)->isVisible()) << id;
    }
    // A value other than 1 changes nothing; the answers are consumed all the same.
    TestSupport::MessageCounter late;
    answer(MID_NotifyFacebookLoggedIn, "isLoggedIn", 0);
    answer(MID_NotifyTwitterLoginState, "isLoggedInTwitter", 0);
    // This counter was created after the page and still sees nothing, because the page consumes
    // the message before it gets that far.
    EXPECT_EQ(late.seen[MID_NotifyFacebookLoggedIn], 0);
    EXPECT_EQ(shownRows(page), std::vector<int>{110});
    answer(MID_NotifyAccountLoginState, "loggedIn", 1);
    // Until this answer neither 1000 nor 1001 was visible; a login shows 1001 and leaves 1000
    // hidden.
    EXPECT_TRUE(widget(page, 1001)->isVisible());
    EXPECT_FALSE(widget(page, 1000)->isVisible());
}

TEST_F(ProfileTest, AnswersInAnyOrderStackAllFiveRows) {
    // With the posting setting at 1 the Facebook answer brings in row 139 as well as the logout
    // row 120.
    GameSettings::setAllowFacebookPublishing(1);
    std::vector<std::vector<void (*)()>> const orders = {{facebook, cloud, twitter}, {twitter, cloud, facebook}};
    for (auto const& order : orders) {
        Screen_SettingsProfile* page = open();
        ASSERT_NE(page, nullptr);
        for (auto send : order) {
            send();
        }
        std::vector<int> const all{110, 120, 125, 129, 139};
        // The rows keep one fixed order from top to bottom, whichever answer came first.
        EXPECT_EQ(shownRows(page), all);
        EXPECT_EQ(widget(page, 110)->getLocalPosition2D().y, 240.0f);
        expectStacked(page, all);
        // The members follow their groups.
        EXPECT_NEAR(widget(page, 130)->getLocalPosition2D().y - widget(page, 129)->getLocalPosition2D().y, -15.0f,
                    0.01f);
        auto* posting = dynamic_cast<Widget_Toggle*>(widget(page, 140));
        ASSERT_NE(posting, nullptr);
        // The switch and its label take their state from the setting made before the page opened.
        EXPECT_TRUE(posting->mState);
        EXPECT_EQ(dynamic_cast<Widget_Label*>(widget(page, 142))->getText(), TextManager::getString("ON"));
        // The second order needs a new page, since this one has already received its answers.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(ProfileTest, LoggingOutFadesThenShrinksAndTheRowsBelowCloseUp) {
    GameSettings::setAllowFacebookPublishing(1);
    Screen_SettingsProfile* page = open();
    ASSERT_NE(page, nullptr);
    facebook();
    cloud();
    twitter();
    float const twitterBefore = widget(page, 125)->getLocalPosition2D().y;
    TestSupport::MessageCounter messages;
    page->handleEvent(120, Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(messages.seen[MID_FacebookLogout], 1);
    // Logging out also withdraws the posting setting: -1 is the value at which the posting row is
    // not offered at all.
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);

    // Nothing moves while a screen transition runs.
    ScreenManager::pushScreen(Tumbel::SCREEN_DIALOGUE);
    ScreenManager::commitScreenChanges(1u, 0.5f);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    frames(page, 0.5f);
    // Entry 1 is the logout row 120. Half a second would have used up the whole fade, so a timer
    // still at its full value shows that the page held it back during the transition.
    EXPECT_EQ(page->getRows()[1].second, Screen_SettingsProfile::FADE_OUT_TIME);
    // Lets the transition finish and then takes the dialogue off again, so that the page is back
    // on top and its timers may run.
    flush();
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ASSERT_EQ(ScreenManager::peekTop(), page);

    auto* logout = dynamic_cast<Widget_PushButton*>(widget(page, 120));
    ASSERT_NE(logout, nullptr);
    frames(page, 0.25f); // fading: half way, full size
    // The button is disabled as soon as the fade starts, which is why the fade is read from its
    // disabled tint. Fading takes the first half second and shrinking the second.
    EXPECT_FALSE(logout->isEnabled());
    EXPECT_NEAR(logout->mDisabledTint.a, 128, 2);
    EXPECT_EQ(logout->getLocalScale2D(), Vector2::One);
    // The posting row leaves together with the logout row, so it too keeps its full size during
    // the fade.
    EXPECT_EQ(widget(page, 139)->getLocalScale2D(), Vector2::One);
    frames(page, 0.25f); // faded out, not yet shrinking
    EXPECT_EQ(logout->mDisabledTint.a, 0);
    EXPECT_NEAR(logout->getLocalScale2D().y, 1.0f, 1e-4f);
    frames(page, 0.25f); // half shrunk: the rows below have moved up
    EXPECT_NEAR(logout->getLocalScale2D().y, 0.5f, 1e-4f);
    float const twitterMid = widget(page, 125)->getLocalPosition2D().y;
    // A smaller y is higher on the screen: the rows below follow the shrinking row step by step
    // instead of jumping once it is gone.
    EXPECT_LT(twitterMid, twitterBefore);
    frames(page, 0.25f);
    EXPECT_EQ(logout->getLocalScale2D().y, 0.0f);
    EXPECT_EQ(widget(page, 139)->getLocalScale2D().y, 0.0f);
    // Twitter closes up under the reset row, the cloud under Twitter.
    expectStacked(page, {110, 125, 129});
    EXPECT_LT(widget(page, 125)->getLocalPosition2D().y, twitterMid);
    // The row stays gone in the frames after (its timer never reads as shown), and a later
    // report does not bring it back.
    frames(page, 0.25f);
    facebook();
    frames(page, 0.25f);
    EXPECT_EQ(logout->getLocalScale2D().y, 0.0f);
    // The timer rests on a value of its own for a row that has left, and that keeps the second
    // Facebook report from showing it again.
    EXPECT_EQ(page->getRows()[1].second, Screen_SettingsProfile::LEFT_TIME);
}

TEST_F(ProfileTest, WithoutPostingSettingFacebookShowsOnlyItsLogout) {
    // Set to -1, the posting setting keeps row 139 away even when Facebook reports a login.
    GameSettings::setAllowFacebookPublishing(-1);
    Screen_SettingsProfile* page = open();
    ASSERT_NE(page, nullptr);
    facebook();
    EXPECT_EQ(shownRows(page), (std::vector<int>{110, 120}));
}

TEST_F(ProfileTest, TheSwitchesWriteThePlayersRowsAndLeavingWithCloudSyncAsksForASync) {
    // Begins at 0, posting switched off but still offered, so that the switch has something to
    // turn on.
    GameSettings::setAllowFacebookPublishing(0);
    GameSettings::setCloudSyncSetting(false);
    Screen_SettingsProfile* page = open();
    ASSERT_NE(page, nullptr);
    cloud();
    facebook();
    auto* cloudToggle = dynamic_cast<Widget_Toggle*>(widget(page, 130));
    ASSERT_NE(cloudToggle, nullptr);
    EXPECT_FALSE(cloudToggle->mState);
    // The event is sent by hand, so the test sets the switch's own state and the record's value as
    // a real press would leave them.
    cloudToggle->mState = true;
    Widget::WidgetActionRet on;
    on.valInt1 = 1;
    page->handleEvent(130, on, cloudToggle);
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    // Read straight from the database, to show that the value was stored and not just kept in
    // memory.
    EXPECT_EQ(readInt("SELECT Value FROM Settings WHERE Name = 'CloudSync'"), 1);
    EXPECT_EQ(dynamic_cast<Widget_Label*>(widget(page, 132))->getText(), TextManager::getString("ON"));

    page->handleEvent(140, Widget::WidgetActionRet(), widget(page, 140));
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 1);
    // Both events carry an empty record, so the new value cannot come from there: the setting is
    // flipped from 0 to 1 and back to 0.
    page->handleEvent(140, Widget::WidgetActionRet(), widget(page, 140));
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 0);

    // A page built again reads the switch back from the database.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    TestSupport::MessageCounter messages;
    // The counter was created after the commit, so the request for a sync counted here is sent
    // while this update completes the leaving.
    ScreenManager::update(0.0f);
    EXPECT_EQ(messages.seen[MID_SyncCloudProgress], 1);
    // The old page went with the stack, so the pointer is replaced before it is used again.
    page = open();
    ASSERT_NE(page, nullptr);
    cloud();
    EXPECT_TRUE(dynamic_cast<Widget_Toggle*>(widget(page, 130))->mState);

    // Back twice leaves once for the settings page.
    page->handleEvent(100, Widget::WidgetActionRet(), nullptr);
    // Button 100 and the back key both ask to leave before the flush. The total of 2 below leaves
    // room for just one more sync request, so the page must leave only once.
    page->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_SETTINGS}));
    EXPECT_EQ(messages.seen[MID_SyncCloudProgress], 2);
}

TEST_F(ProfileTest, ARowTheLayoutLacksIsSkipped) {
    Screen_SettingsProfile* page = open();
    ASSERT_NE(page, nullptr);
    Widget* gone = widget(page, 125);
    // The manager gives the widget up without destroying it, so the test deletes it once it is
    // detached.
    page->getWidgetManager()->removeWidget(gone);
    delete gone;
    int32_t ok = WidgetHelper::kLoadOK;
    // Runs the after-load step again so that the page builds its rows from what the layout now
    // holds.
    page->_finishedLoadingWidgets(&ok);
    // The absent row is left out of the list instead of being kept as an empty entry, so the loops
    // over the rows need no check for null.
    ASSERT_EQ(page->getRows().size(), 4u);
    // The answer for a row that does not exist must do no harm, and the cloud row then closes up
    // directly under the reset row.
    twitter();
    cloud();
    EXPECT_EQ(shownRows(page), (std::vector<int>{110, 129}));
    expectStacked(page, {110, 129});
}
