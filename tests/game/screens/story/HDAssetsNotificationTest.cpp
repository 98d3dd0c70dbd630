// The content download offer in the notification centre, driven by the messages a
// download service would send (none answers on this platform): its buttons, the phases of a
// download, progress, the finish that asks for a rebuild, an achievement arriving during the
// download, and the size disclaimer.
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "tests/game/screens/story/NotificationTestSupport.h"

#include <cmath>

using namespace Vostrel;
using NotificationTest::kDt;
using Tumbel::HDAssetsNotification;
using Tumbel::Notification;
using Tumbel::NotificationSingleton;

namespace {

// Fixture that works the offer panel from both sides. Service messages go in through send and
// reach the panel by way of the centre, while button presses go straight to the panel's handler.
// The tests then read the panel's state (entering, shown, leaving, idle) apart from its download
// phase, which runs from 0 to 5, because the two move independently.
class HDAssetsTest : public NotificationTest::NotificationGLTest {
protected:
    void SetUp() override {
        NotificationGLTest::SetUp();
        centre = centreWithPanels();
        hd = static_cast<HDAssetsNotification*>(centre->getNotification("hd_assets"));
    }

    // The offer shown and fully entered.
    void showOffer() {
        // The offer takes its normal way in, through the centre's queue, so it needs an idle
        // centre and no level on the stack. The 40 steps cover the entry. A failed ASSERT here
        // returns from this helper only, and the calling test runs on.
        PropertyList p;
        p["isDownloadAvailable"] = 1;
        p["downloadSize"] = std::string("8");
        send(MID_NotifyContentUpdateAvailable, p);
        step(centre, 40);
        ASSERT_EQ(centre->getCurrentNotification(), hd);
        ASSERT_EQ(hd->getState(), Notification::NS_SHOWN);
    }
    static void progress(float value) {
        PropertyList p;
        p["downloadProgress"] = value;
        send(MID_NotifyContentDownloadProgress, p);
    }
    Widget* widget(int id) const { return hd->getWidgetManager()->getWidget(id); }
    // Null when the widget is of another type, so a layout that renumbers its widgets breaks the
    // callers.
    Widget_PushButton* button(int id) const { return dynamic_cast<Widget_PushButton*>(widget(id)); }
    Widget_ProgressBar* bar() const { return dynamic_cast<Widget_ProgressBar*>(widget(5)); }
    // Calls the handler directly, without a touch, so neither the button's position nor its
    // visibility plays a part.
    void press(int id) { hd->handleEvent(id, Widget::WidgetActionRet(), widget(id)); }

    NotificationSingleton* centre = nullptr;
    HDAssetsNotification* hd = nullptr;
};

} // namespace

TEST_F(HDAssetsTest, TheButtonsAskForTheDownloadOrSendTheOfferAway) {
    showOffer();
    EXPECT_TRUE(widget(3)->isVisible() && widget(4)->isVisible() && widget(8)->isVisible());
    EXPECT_FALSE(widget(5)->isVisible() || widget(7)->isVisible());
    // Download: asked for, and the offer stays while nobody answers.
    press(3);
    EXPECT_EQ(mMessages.seen[MID_StartContentDownload], 1);
    // Many steps with no answer: the press alone must change neither state nor phase, as only the
    // service's started message begins the fades.
    step(centre, 64);
    EXPECT_EQ(hd->getState(), Notification::NS_SHOWN);
    EXPECT_EQ(hd->getPhase(), 0);
    // Not now: the offer leaves.
    press(4);
    EXPECT_EQ(hd->getState(), Notification::NS_LEAVING);
    stepUntilIdle(centre);
    EXPECT_EQ(centre->getCurrentNotification(), nullptr);

    // Cancel during a download tells the service and ends the offer.
    showOffer();
    send(MID_NotifyContentDownloadStarted);
    // Each of the two fades needs about 33 steps, so 70 steps leave the panel in phase 3 with the
    // cancel button fully there.
    step(centre, 70);
    press(7);
    EXPECT_EQ(mMessages.seen[MID_DeclineContentDownload], 1);
    EXPECT_EQ(hd->getState(), Notification::NS_LEAVING);

    // The advance message moves the panel on as a button would.
    stepUntilIdle(centre);
    showOffer();
    // Sent while the offer is still in phase 0, where moving on means leaving, as "not now" does.
    send(MID_AdvanceContentDownloadNotice);
    EXPECT_EQ(hd->getState(), Notification::NS_LEAVING);
}

TEST_F(HDAssetsTest, ADownloadFadesTheOfferIntoTheBarFollowsProgressAndEndsWithinSixTenths) {
    showOffer();
    Color const labelText = dynamic_cast<Widget_Label*>(widget(1))->mTextColor;
    send(MID_NotifyContentDownloadStarted);
    EXPECT_EQ(hd->getPhase(), 1);
    // 16 of the first fade's roughly 32 steps: a tint falling from 255 stands near 128, and the
    // tolerance of 8 allows for a step more or less.
    step(centre, 16);
    // Half way through the first fade.
    EXPECT_EQ(hd->getPhase(), 1);
    EXPECT_NEAR(button(3)->mNormalTint.a, 128, 8);
    EXPECT_EQ(label(hd, 8)->mTextColor, Color::White);
    // With the 16 before, 33 steps: the fade's end plus one step for the change of phase. Phase 2
    // swaps the widgets, hiding the offer's and showing the bar and the cancel button, which then
    // fade in.
    step(centre, 17);
    EXPECT_EQ(hd->getPhase(), 2);
    EXPECT_FALSE(widget(3)->isVisible() || widget(4)->isVisible() || widget(9)->isVisible());
    EXPECT_TRUE(widget(5)->isVisible() && widget(7)->isVisible());
    step(centre, 33);
    EXPECT_EQ(hd->getPhase(), 3);
    EXPECT_EQ(bar()->mColor, Color::White);
    EXPECT_EQ(button(7)->mNormalTint, Color::White);

    progress(0.5f);
    EXPECT_FLOAT_EQ(bar()->getValue(), 0.5f);
    EXPECT_TRUE(button(7)->isEnabled());
    // NaN fails every comparison, so an ordinary clamp can let it through to the bar.
    progress(std::nanf(""));
    EXPECT_FLOAT_EQ(bar()->getValue(), 0.0f) << "a progress that is no number counts as 0";
    progress(1.0f);
    EXPECT_FLOAT_EQ(bar()->getValue(), 1.0f);
    EXPECT_FALSE(button(7)->isEnabled()) << "nothing left to cancel";

    // The finish does three things at once: it sets phase 4, marks the rebuild as pending and
    // starts the leave. Phase 5 comes only when the leave has ended.
    send(MID_NotifyContentDownloadFinished);
    EXPECT_EQ(hd->getPhase(), 4);
    EXPECT_TRUE(centre->mReloadPending);
    EXPECT_EQ(hd->getState(), Notification::NS_LEAVING);
    int const frames = stepUntilIdle(centre);
    EXPECT_LE(frames * kDt, 0.6f + 2 * kDt);
    EXPECT_EQ(hd->getPhase(), 5);
    EXPECT_EQ(hd->getState(), Notification::NS_IDLE);
    EXPECT_EQ(label(hd, 8)->mOpacityFactor, 0.0f);
    (void)labelText;
}

TEST_F(HDAssetsTest, AnAchievementEndsThePanelButTheDownloadStillMovesItsPhase) {
    showOffer();
    send(MID_NotifyContentDownloadStarted);
    step(centre, 70);
    ASSERT_EQ(hd->getPhase(), 3);
    // The last field is false, so the notice goes to the "standard" panel and not to "results".
    AchievementManager::AchievementNotice notice{"Achievement unlocked", 3.0f, false};
    centre->notifyAchievement(&notice);
    stepUntilIdle(centre);
    EXPECT_EQ(centre->getCurrentKind(), "standard");
    EXPECT_EQ(hd->getState(), Notification::NS_IDLE);
    // The panel is idle and off the screen here, yet it still takes the service's messages. If it
    // stopped listening when it left, the finish would be lost and the screens never rebuilt.
    progress(0.75f);
    EXPECT_FLOAT_EQ(bar()->getValue(), 0.75f);
    send(MID_NotifyContentDownloadFinished);
    EXPECT_EQ(hd->getPhase(), 4);
    EXPECT_TRUE(centre->mReloadPending);
    EXPECT_EQ(centre->getCurrentKind(), "standard") << "the hidden panel does not take over";
}

TEST_F(HDAssetsTest, TheDisclaimerShowsTheSizeToOneDecimalAndStaysWithinItsBytes) {
    struct Row {
        char const* size;
        char const* shown;
    };
    // The size arrives as text and must be parsed. "nan" and "inf" are read as numbers by the
    // usual parsers, so they need a check for finiteness, and "%s%n" shows that the text is never
    // used as a format itself.
    Row const rows[] = {{"12.34", "Download size: 12.3 MB"}, {"7", "Download size: 7.0 MB"},
                        {"", "Download size: 0.0 MB"},       {"many", "Download size: 0.0 MB"},
                        {"nan", "Download size: 0.0 MB"},    {"inf", "Download size: 0.0 MB"},
                        {"%s%n", "Download size: 0.0 MB"}};
    for (Row const& row : rows) {
        EXPECT_EQ(HDAssetsNotification::disclaimerText(row.size), row.shown) << row.size;
    }
    // A long translation is cut at 511 bytes, never inside a character.
    std::string longText;
    for (int i = 0; i < 300; ++i) {
        longText += "\xD1\x8F"; // two bytes each
    }
    // 2 + 600 + 3 = 605 bytes, well over the limit. The two single-byte letters shift the two-byte
    // characters, so that the limit falls inside one of them.
    TextManager::mDictionary[TextManager::mCurrentLanguage]["DOWNLOAD_DISCLAIMER_MB"] =
        "xy" + longText + " %f";
    // "xy" and 254 whole characters make 2 + 508 = 510 bytes. The next character would fill bytes
    // 511 and 512, so it is dropped whole.
    std::string const cut = HDAssetsNotification::disclaimerText("3");
    EXPECT_EQ(cut.size(), 510u) << "byte 511 would split a character";
    EXPECT_EQ(cut, "xy" + longText.substr(0, 508));
    // The dictionary is static and outlives the test, so the script is loaded again to replace the
    // long text.
    TextManager::loadScriptFromTSV("/Tumbel/Script/TQ.txt", {});
}
