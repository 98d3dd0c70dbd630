// The notification centre with the three panels the loading screen registers, on the
// shared GL fixture with the real screen stack: the queue's priorities, the content offer
// and the messages an answer to it would bring, the subtitle line (its time, fades, banner
// lift and speaker colours), the busy spinner, the rebuild after a download, the touch
// first responder and the drawing over the screens.
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "tests/game/screens/story/NotificationTestSupport.h"

#include <cmath>
#include <memory>

using namespace Vostrel;
using NotificationTest::kDt;
using Tumbel::Notification;
using Tumbel::NotificationSingleton;

namespace {

class NotificationCentreTest : public NotificationTest::NotificationGLTest {
protected:
    void SetUp() override {
        NotificationGLTest::SetUp();
        centre = centreWithPanels();
    }

    static void achievement(std::string const& text, bool results) {
        AchievementManager::AchievementNotice notice{text, 3.0f, results};
        NotificationSingleton::getInstancePtr()->notifyAchievement(&notice);
    }
    static void offer(int available = 1) {
        PropertyList p;
        p["isDownloadAvailable"] = available;
        p["downloadSize"] = std::string("42.25");
        send(MID_NotifyContentUpdateAvailable, p);
    }
    void pushScreens(std::vector<unsigned int> const& ids) {
        for (unsigned int id : ids) {
            ScreenManager::pushScreen(id);
        }
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    Widget_Label* subtitle() const { return centre->getSubtitleLabel(); }

    NotificationSingleton* centre = nullptr;
};

} // namespace

TEST_F(NotificationCentreTest, ALargerNumberRunsFirstEqualOnesWaitAndASmallerOneEndsTheRunningNote) {
    EXPECT_EQ(centre->getNotificationCount(), 3u);
    EXPECT_EQ(centre->getCurrentPriority(), NotificationSingleton::kNoPriority);
    std::unique_ptr<Notification> second(new Notification());
    EXPECT_FALSE(centre->addNotification("standard", second.get())) << "a second panel of a kind is not taken";

    // Two achievements: the second waits for the first, which runs to its end.
    achievement("First", false);
    achievement("Second", true);
    step(centre, 1);
    ASSERT_EQ(centre->getCurrentKind(), "standard");
    EXPECT_EQ(centre->getCurrentPriority(), 0);
    EXPECT_EQ(centre->getCurrentNotification()->getTextLabel()->getText(), "First");
    EXPECT_EQ(centre->getQueuedCount(), 1u);
    int const frames = stepUntilIdle(centre);
    EXPECT_NEAR(frames * kDt, 0.5f + 1.5f + 0.5f, 4 * kDt) << "entry, 3 s shown at rate 2, leave";
    // The next note starts in the frame the first one ends.
    ASSERT_EQ(centre->getCurrentKind(), "results");
    stepUntilIdle(centre);

    // The offer runs until an achievement comes: that ends it, and it does not come back.
    offer();
    step(centre, 1);
    ASSERT_EQ(centre->getCurrentKind(), "hd_assets");
    EXPECT_EQ(centre->getCurrentPriority(), 1);
    step(centre, 64 * 5);
    EXPECT_EQ(centre->getCurrentNotification()->getState(), Notification::NS_SHOWN);
    achievement("Third", false);
    EXPECT_EQ(centre->getCurrentNotification()->getState(), Notification::NS_LEAVING);
    stepUntilIdle(centre);
    EXPECT_EQ(centre->getCurrentKind(), "standard");
    stepUntilIdle(centre);
    EXPECT_EQ(centre->getCurrentPriority(), NotificationSingleton::kNoPriority);
    step(centre, 64);
    EXPECT_EQ(centre->getCurrentNotification(), nullptr);
    EXPECT_EQ(centre->getQueuedCount(), 0u);

    // An offer queued together with an achievement goes first; a kind without a panel is dropped.
    achievement("Fourth", false);
    offer();
    centre->notify("Nobody shows this", "nowhere", 1.0f, 5);
    step(centre, 1);
    EXPECT_EQ(centre->getCurrentNotification(), nullptr);
    step(centre, 1);
    EXPECT_EQ(centre->getCurrentKind(), "hd_assets");

    centre->clearNotifications();
    EXPECT_EQ(centre->getNotificationCount(), 0u);
    EXPECT_EQ(centre->getQueuedCount(), 0u);
    EXPECT_EQ(centre->getCurrentNotification(), nullptr);
    EXPECT_EQ(centre->getCurrentKind(), "");
}

TEST_F(NotificationCentreTest, TheOfferWaitsWhileALevelIsOnTheStackAndRunsOnce) {
    sql("UPDATE UserData SET EventValue = 777 WHERE EventName = 'DateOfNextTELDCheck';");
    pushScreens({Tumbel::SCREEN_GAME});
    offer();
    EXPECT_EQ(mMessages.seen[MID_NotifyContentUpdateAvailable], 1);
    EXPECT_EQ(readInt("SELECT EventValue FROM UserData WHERE EventName = 'DateOfNextTELDCheck'"), 0);
    EXPECT_EQ(centre->getDownloadSizeText(), "42.25");
    step(centre, 2);
    EXPECT_EQ(centre->getCurrentNotification(), nullptr);
    EXPECT_EQ(centre->getQueuedCount(), 0u);

    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    offer(0);
    EXPECT_EQ(centre->getQueuedCount(), 0u) << "nothing to download";
    offer();
    step(centre, 1);
    ASSERT_EQ(centre->getCurrentKind(), "hd_assets");
    offer();
    EXPECT_EQ(centre->getQueuedCount(), 0u) << "no second offer while one runs";
    auto* hd = static_cast<Tumbel::HDAssetsNotification*>(centre->getCurrentNotification());
    EXPECT_EQ(label(hd, 1)->getText(), "New content is available.");
    EXPECT_EQ(label(hd, 9)->getText(), "Download size: 42.2 MB");
}

TEST_F(NotificationCentreTest, SubtitlesLastTheirLineFadeInAndOutAndTakeTheSpeakersColour) {
    struct Row {
        float seconds;
        float shown;
    };
    for (Row const& row : {Row{1.2f, 1.5f}, Row{10.0f, 9.5f}}) {
        SoundManager::SubtitleDisplayParameters line{"VO_INTRO_LEMONS_01", row.seconds};
        centre->subtitleCallback(&line);
        EXPECT_FLOAT_EQ(centre->getSubtitleTimeLeft(), row.shown) << row.seconds;
    }
    EXPECT_EQ(centre->getSubtitleText(), "Lemons first. Dig a path and let the water through.");
    EXPECT_EQ(centre->getSubtitleColor(), Color(6, 125, 84));
    EXPECT_TRUE(subtitle()->isVisible());
    EXPECT_EQ(subtitle()->getText().find("Lemons first."), 0u);

    // Within a quarter of a second: the backdrop at 0.4, the text full.
    step(centre, 16);
    EXPECT_FLOAT_EQ(centre->getSubtitleBackgroundAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(centre->getSubtitleTextAlpha(), 1.0f);
    EXPECT_EQ(subtitle()->mTextColor, Color(6, 125, 84, 255));
    EXPECT_EQ(subtitle()->mBackgroundColor.a, 102);
    // The last quarter: both down to 0, then the line hides.
    step(centre, static_cast<int>(std::lround((9.5f - 0.25f - 0.25f) / kDt)));
    EXPECT_FLOAT_EQ(centre->getSubtitleTextAlpha(), 1.0f);
    step(centre, 8);
    EXPECT_LT(centre->getSubtitleTextAlpha(), 0.6f);
    step(centre, 8);
    EXPECT_EQ(centre->getSubtitleTextAlpha(), 0.0f);
    EXPECT_EQ(centre->getSubtitleBackgroundAlpha(), 0.0f);
    EXPECT_TRUE(centre->isSubtitleHidden());
    EXPECT_FALSE(subtitle()->isVisible());

    // hideSubtitle lets a line fade within 0.1 s.
    centre->showSubtitle("Short", 5.0f, Color::White);
    centre->hideSubtitle();
    step(centre, 7);
    EXPECT_TRUE(centre->isSubtitleHidden());

    // The speakers with a colour of their own; anyone else is white.
    struct Speaker {
        char const* name;
        Color color;
    };
    Speaker const speakers[] = {{"Wendelhaus", Color(116, 34, 179)},
                                {"Major Pardek", Color(6, 125, 84)},
                                {"Jorr", Color(40, 98, 119)},
                                {"Gorv", Color(58, 93, 128)},
                                {"Pirella", Color(131, 40, 85)},
                                {"Pardek", Color::White},
                                {"", Color::White}};
    for (Speaker const& s : speakers) {
        EXPECT_EQ(centre->speakerColor(s.name), s.color) << s.name;
    }

    // No line while subtitles are off or a panel runs.
    Tumbel::GameSettings::subtitlesOn = false;
    centre->showSubtitle("Off", 5.0f, Color::White);
    EXPECT_TRUE(centre->isSubtitleHidden());
    Tumbel::GameSettings::subtitlesOn = true;
    achievement("A panel runs", false);
    step(centre, 1);
    centre->showSubtitle("Dropped", 5.0f, Color::White);
    EXPECT_TRUE(centre->isSubtitleHidden());
}

TEST_F(NotificationCentreTest, TheBannerLiftsTheLineAndIsAskedForUntilTheFirstLineHasGone) {
    // From the start the line counts as not hidden: every update asks for the banner.
    step(centre, 3);
    EXPECT_EQ(mMessages.seen[MID_RequestBannerHeight], 3);
    centre->showSubtitle("At the bottom", 2.0f, Color::White);
    float const bottom = subtitle()->getLocalPosition2D().y;
    float const height = subtitle()->getBaseSize().y;
    EXPECT_FLOAT_EQ(bottom, 720.0f - height / 2.0f);

    PropertyList banner;
    banner["height"] = 60;
    send(MID_NotifyBannerHeight, banner);
    EXPECT_EQ(centre->getBannerHeight(), 60);
    centre->showSubtitle("At the bottom", 2.0f, Color::White);
    EXPECT_FLOAT_EQ(subtitle()->getLocalPosition2D().y, bottom - 60.0f);
    send(MID_NotifyBannerHeight, PropertyList());
    EXPECT_EQ(centre->getBannerHeight(), 60) << "no height, no change";

    step(centre, 64 * 3);
    ASSERT_TRUE(centre->isSubtitleHidden());
    int const asked = mMessages.seen[MID_RequestBannerHeight];
    step(centre, 10);
    EXPECT_EQ(mMessages.seen[MID_RequestBannerHeight], asked) << "a hidden line asks nothing";

    // The voice-over language names its language on the download bar's caption.
    send(MID_VoiceOverLanguageChanged);
    EXPECT_EQ(centre->getVOLabel()->getText(), "Downloading voices: English");
}

TEST_F(NotificationCentreTest, TheSpinnerStopsAfterAMinuteAndAlongFrameCountsAsAtMostAStep) {
    EXPECT_EQ(centre->getBusySize(), Vector2(64.0f, 64.0f));
    EXPECT_EQ(centre->getBusyOnPos(), Vector2(1280.0f - 37.0f, 37.0f));
    EXPECT_EQ(centre->getBusyOffPos(), Vector2(1280.0f - 37.0f + 128.0f, 37.0f));
    centre->setBusy(true);
    EXPECT_EQ(centre->getBusyTimer(), 0.0f);
    step(centre, 25, 0.05f);
    EXPECT_NEAR(centre->getBusyPos().x, centre->getBusyOnPos().x, 0.5f);
    // One turn a second: 1.25 turns leave it a quarter turn on.
    EXPECT_NEAR(centre->getBusyAngle(), 0.5f * 3.14159265f, 1e-3f);
    // A 5 s frame counts as 0.05 s towards the minute; a frame that is no number as nothing.
    step(centre, 1, 5.0f);
    step(centre, 1, std::nanf(""));
    EXPECT_NEAR(centre->getBusyTimer(), 26 * 0.05f, 1e-4f);
    step(centre, 1200 - 26 - 2, 0.05f);
    EXPECT_TRUE(centre->isBusy());
    step(centre, 4, 0.05f);
    EXPECT_FALSE(centre->isBusy());
    EXPECT_LT(centre->getBusyTimer(), 0.1f);
    step(centre, 40, 0.05f);
    EXPECT_NEAR(centre->getBusyPos().x, centre->getBusyOffPos().x, 1.0f) << "it slides away once idle";
}

TEST_F(NotificationCentreTest, AFinishedDownloadRebuildsOnlyTheScreensThatCanBeBuiltAgain) {
    struct Row {
        unsigned int top;
        bool rebuilt;
        bool stillPending;
    };
    Row const rows[] = {{Tumbel::SCREEN_SETTINGS, false, false},
                        {Tumbel::SCREEN_GAME, false, true},
                        {Tumbel::SCREEN_WORLD_SELECT_V2, false, true},
                        {Tumbel::SCREEN_ACHIEVEMENTS, true, false},
                        {Tumbel::SCREEN_MAIN_MENU, true, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.top);
        pushScreens({Tumbel::SCREEN_MENU_BACKGROUND, row.top});
        GameScreen* before = ScreenManager::peekTop();
        send(MID_NotifyContentDownloadFinished);
        EXPECT_TRUE(centre->mReloadPending) << "the offer was not even shown";
        centre->draw(nullptr);
        ScreenManager::update(0.0f);
        EXPECT_EQ(centre->mReloadPending, row.stillPending);
        if (row.rebuilt) {
            EXPECT_EQ(stackNames(), std::vector<unsigned int>{row.top});
            EXPECT_NE(ScreenManager::peekTop(), before);
        } else {
            EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_MENU_BACKGROUND, row.top}));
        }
        centre->mReloadPending = false;
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(NotificationCentreTest, ATouchDownOnTheRunningPanelIsTakenOthersPassOn) {
    TouchFirstResponderEvent down{TouchFirstResponderEvent::TouchDown, Vector2(640, 92), Vector2(), 0, false};
    centre->touchFirstResponder(&down);
    EXPECT_FALSE(down.consumed) << "no panel runs";

    offer();
    step(centre, 40);
    AABB const box = centre->getCurrentNotification()->getAABB();
    ASSERT_TRUE(box.contains(Vector2(640, 230)));
    struct Row {
        int event;
        Vector2 at;
        bool consumed;
    };
    Row const rows[] = {{TouchFirstResponderEvent::TouchDown, Vector2(640, 230), true},
                        {TouchFirstResponderEvent::TouchDown, Vector2(640, 680), false},
                        {TouchFirstResponderEvent::TouchMoved, Vector2(640, 230), false},
                        {TouchFirstResponderEvent::TouchUp, Vector2(640, 230), false}};
    for (Row const& row : rows) {
        TouchFirstResponderEvent touch{row.event, row.at, row.at, 0, false};
        centre->touchFirstResponder(&touch);
        EXPECT_EQ(touch.consumed, row.consumed) << row.event << " at " << row.at.y;
    }

    // Through the screen stack: the panel's "not now" button, pressed where it shows.
    ScreenManager::setTouchFirstResponderCallback(
        CreateMemberCallbackPtr(*centre, &NotificationSingleton::touchFirstResponder));
    Widget* notNow = centre->getCurrentNotification()->getWidgetManager()->getWidget(4);
    Vector2 const at = notNow->getWorldPosition2D();
    ScreenManager::touchDown(0, Vector2(at.x / 1280.0f, at.y / 720.0f));
    step(centre, 1);
    ScreenManager::touchUp(0, Vector2(at.x / 1280.0f, at.y / 720.0f));
    step(centre, 1);
    EXPECT_EQ(centre->getCurrentNotification()->getState(), Notification::NS_LEAVING);
}

TEST_F(NotificationCentreTest, ItDrawsThePanelTheSubtitleAndTheSpinnerOverTheScreens) {
    // The line first: it is dropped while a panel runs.
    centre->showSubtitle("Lemons first.", 3.0f, Color(6, 125, 84));
    achievement("Achievement unlocked: Lemon Squeezer", true);
    centre->setBusy(true);
    step(centre, 40);
    ScreenManager::setPostDrawCallback(CreateMemberCallbackPtr(*centre, &NotificationSingleton::draw));
    drawStack("notification-centre.png", Color(255, 255, 255));
    // The results plate (dark red-brown) under the text's right end, the spinner's top drop,
    // the subtitle's dim band at the bottom.
    Color const plate = pixelAt(1000, 120);
    EXPECT_GT(plate.r, 100);
    EXPECT_LT(plate.g, 80);
    Color const spinner = pixelAt(1243, 12);
    EXPECT_GT(spinner.b, 200);
    Color const band = pixelAt(20, 715);
    EXPECT_LT(band.r, 200);
    EXPECT_EQ(band.r, band.g);
}
