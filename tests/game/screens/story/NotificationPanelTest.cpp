// The notification panels as the loading screen builds them (the built layouts, curves and
// fonts on the shared GL fixture), each driven on its own: which label a layout gives, a
// note's timeline at the panels' time rate 2, a note kept until dismissed, leaving while
// entering, the text scale for the screen width and language, and a rebuild of the widgets.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "tests/game/screens/story/NotificationTestSupport.h"

#include <cmath>

using namespace Vostrel;
using NotificationTest::kDt;
using Tumbel::Notification;

namespace {

class NotificationPanelTest : public NotificationTest::NotificationGLTest {
protected:
    Notification* panel(char const* kind) { return centreWithPanels()->getNotification(kind); }

    // A new panel from a layout with the loading screen's entry transition and time rate.
    Notification* newPanel(std::string const& layout) {
        Notification* model = panel("standard");
        Notification* made = new Notification();
        made->buildUI(layout);
        made->setTransitionIn(model->getTransitionIn());
        made->mTimeRate = model->mTimeRate;
        return made;
    }

    // Frames until the panel's state differs from the one it has.
    static int framesIn(Notification* p, int most = 4000) {
        Notification::NotificationState const state = p->getState();
        int frames = 0;
        while (p->getState() == state && frames < most) {
            p->update(kDt);
            ++frames;
        }
        return frames;
    }
};

} // namespace

TEST_F(NotificationPanelTest, EachLayoutGivesItsTextLabelAndAMissingOneShowsNothing) {
    for (char const* kind : {"standard", "results"}) {
        // One widget: it is the label, found without an id.
        Notification* p = panel(kind);
        ASSERT_NE(p->getTextLabel(), nullptr) << kind;
        EXPECT_EQ(p->getTextLabel(), p->getWidgetManager()->getWidget(1)) << kind;
        EXPECT_EQ(p->getGroup(), nullptr) << kind;
    }
    // Several widgets: the loading screen names label 1 and group 10.
    Notification* hd = panel("hd_assets");
    EXPECT_EQ(hd->getTextLabel(), hd->getWidgetManager()->getWidget(1));
    EXPECT_EQ(hd->getGroup(), hd->getWidgetManager()->getWidget(10));
    std::unique_ptr<Notification> plain(newPanel("/Tumbel/Data/Notifications/HD_Assets_notification.xml"));
    EXPECT_EQ(plain->getTextLabel(), nullptr) << "a layout of several widgets names no label by itself";
    plain->setTextLabelWithWidgetID(77);
    plain->setTextLabelWithWidgetID(3);
    EXPECT_EQ(plain->getTextLabel(), nullptr) << "a missing id and a button are no text label";

    std::unique_ptr<Notification> missing(newPanel("/Tumbel/Data/Notifications/NoSuchPanel.xml"));
    EXPECT_EQ(missing->getTextLabel(), nullptr);
    EXPECT_FALSE(missing->getAABB().isValid());
    missing->goNotify("Nothing to show it in", 3.0f);
    EXPECT_EQ(missing->getState(), Notification::NS_IDLE);
    EXPECT_EQ(missing->getDuration(), 0.0f);
}

TEST_F(NotificationPanelTest, ANoteEntersStaysAndLeavesBackwardsAtTwiceTheSpeed) {
    Notification* p = panel("standard");
    Widget_Label* text = p->getTextLabel();
    ASSERT_NE(text, nullptr);
    float const length = p->getTransitionIn().transitionLength;
    ASSERT_FLOAT_EQ(length, 1.0f) << "the fade curve is the longest: one second";
    ASSERT_FLOAT_EQ(p->mTimeRate, 2.0f);

    p->goNotify("Achievement unlocked: Lemon Squeezer", 3.0f);
    // The first pose is the curves at time 0: nothing of the panel yet.
    EXPECT_EQ(p->getState(), Notification::NS_ENTERING);
    EXPECT_EQ(p->getTimer(), 0.0f);
    EXPECT_EQ(text->getLocalScale2D(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(text->mTextColor, Color(0, 0, 0, 0));

    // The entry: one second of curve at rate 2, plus the frame that notices its end.
    int const entering = framesIn(p);
    EXPECT_NEAR(entering, 33, 1);
    EXPECT_EQ(p->getState(), Notification::NS_SHOWN);
    EXPECT_EQ(text->getLocalScale2D(), Vector2(1.0f, 1.0f));
    EXPECT_EQ(text->mTextColor, Color::White);
    // Shown: a 3 s note for 1.5 s.
    int const shown = framesIn(p);
    EXPECT_NEAR(shown * kDt, 1.5f, 2 * kDt);
    ASSERT_EQ(p->getState(), Notification::NS_LEAVING);
    EXPECT_FLOAT_EQ(p->getTimer(), length) << "no exit transition: the entry runs backwards from its end";
    // Leaving: the entry backwards, fading all the way.
    int previousAlpha = 256;
    int leaving = 0;
    while (p->getState() == Notification::NS_LEAVING && leaving < 200) {
        p->update(kDt);
        ++leaving;
        EXPECT_LE(text->mTextColor.a, previousAlpha);
        previousAlpha = text->mTextColor.a;
    }
    EXPECT_NEAR(leaving, 33, 1);
    EXPECT_EQ(p->getState(), Notification::NS_IDLE);
    EXPECT_EQ(p->getTimer(), 0.0f);
    EXPECT_LT(previousAlpha, 20);
}

TEST_F(NotificationPanelTest, ANoteOfMinusOneStaysUntilItIsToldToLeave) {
    Notification* p = panel("results");
    p->goNotify("Shown until dismissed", -1.0f);
    framesIn(p);
    ASSERT_EQ(p->getState(), Notification::NS_SHOWN);
    for (int i = 0; i < 64 * 30; ++i) {
        p->update(kDt);
    }
    EXPECT_EQ(p->getState(), Notification::NS_SHOWN);
    p->goToNextState();
    EXPECT_EQ(p->getState(), Notification::NS_LEAVING);
    EXPECT_FLOAT_EQ(p->getTimer(), 1.0f);
}

TEST_F(NotificationPanelTest, LeavingWhileEnteringSnapsToTheEnteredPoseFirst) {
    Notification* p = panel("standard");
    Widget_Label* text = p->getTextLabel();
    p->goNotify("Interrupted", 3.0f);
    for (int i = 0; i < 4; ++i) {
        p->update(kDt);
    }
    EXPECT_LT(text->mTextColor.a, 100);
    p->setState(Notification::NS_LEAVING);
    EXPECT_FLOAT_EQ(p->getTimer(), 1.0f);
    p->update(kDt);
    EXPECT_EQ(text->getLocalScale2D(), Vector2(1.0f, 1.0f));
    EXPECT_EQ(text->mTextColor, Color::White);
    EXPECT_NEAR(framesIn(p), 32, 1);
    EXPECT_EQ(p->getState(), Notification::NS_IDLE);
}

TEST_F(NotificationPanelTest, TheTextScaleFollowsTheScreenWidthAndTheLanguage) {
    struct Row {
        float width;
        Language language;
        float scale;
    };
    // 42 / 42 on a wide screen (x 0.8 for Japanese); 21 / 42 x 0.8 (x 0.5) below 384.
    Row const rows[] = {{1280, ENGLISH_NTSC, 1.0f},
                        {1280, JAPANESE, 0.8f},
                        {320, ENGLISH_NTSC, 0.4f},
                        {320, JAPANESE, 0.25f}};
    ASSERT_FLOAT_EQ(panel("standard")->getTextLabel()->getFont()->getLineHeight(), 42.0f);
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " " << row.language);
        ScreenCoord::sScreenSize = Vector2(row.width, row.width * 0.5625f);
        TextManager::mCurrentLanguage = row.language;
        std::unique_ptr<Notification> p(newPanel("/Tumbel/Data/Notifications/Standard_Notification.xml"));
        p->goNotify("Hi", 3.0f);
        EXPECT_NEAR(p->getTextLabel()->mTextScale, row.scale, 1e-4f);
        EXPECT_EQ(p->getTextLabel()->getText(), "Hi");
    }
    ScreenCoord::sScreenSize = Vector2(1280, 720);
    TextManager::mCurrentLanguage = ENGLISH_NTSC;

    // A long text is wrapped and, when its lines do not fit, made smaller.
    Notification* p = panel("standard");
    p->goNotify("Achievement unlocked: a name far too long to stand on one line of this little panel", 3.0f);
    EXPECT_NE(p->getTextLabel()->getText().find('\n'), std::string::npos);
    EXPECT_LE(p->getTextLabel()->mTextScale, 1.0f);

    // Without a font the text goes in as it stands.
    std::unique_ptr<Notification> bare(newPanel("/Tumbel/Data/Notifications/Standard_Notification.xml"));
    bare->getTextLabel()->mFont = nullptr;
    bare->goNotify("As it stands, not wrapped at all however long it is", 3.0f);
    EXPECT_EQ(bare->getTextLabel()->getText(), "As it stands, not wrapped at all however long it is");
    EXPECT_EQ(bare->getState(), Notification::NS_ENTERING);
}

TEST_F(NotificationPanelTest, AfterARebuildTheLabelAndTheGroupAreFoundAgain) {
    for (char const* kind : {"standard", "hd_assets"}) {
        SCOPED_TRACE(kind);
        Notification* p = panel(kind);
        Widget* before = p->getTextLabel();
        p->reloadWidgets();
        ASSERT_NE(p->getTextLabel(), nullptr);
        EXPECT_EQ(p->getTextLabel(), p->getWidgetManager()->getWidget(1));
        if (std::string(kind) == "hd_assets") {
            EXPECT_EQ(p->getGroup(), p->getWidgetManager()->getWidget(10));
        }
        p->Notification::goNotify("Filled after the rebuild", 3.0f);
        EXPECT_EQ(p->getTextLabel()->getText(), "Filled after the rebuild");
        EXPECT_EQ(p->getState(), Notification::NS_ENTERING);
        (void)before;
    }
    // A panel without a layout path has nothing to rebuild.
    Notification empty;
    empty.reloadWidgets();
    EXPECT_EQ(empty.getTextLabel(), nullptr);
}

TEST_F(NotificationPanelTest, TheHDPanelScalesAsOneGroup) {
    Tumbel::NotificationSingleton* centre = centreWithPanels();
    auto* hd = static_cast<Tumbel::HDAssetsNotification*>(centre->getNotification("hd_assets"));
    hd->goNotify("New content is available.", -1.0f, "12");
    hd->update(kDt);
    // Early in the pop-in every widget of the panel is small and near the group's centre.
    Widget* accept = hd->getWidgetManager()->getWidget(3);
    Widget* group = hd->getGroup();
    EXPECT_LT(accept->getLocalScale2D().x, 0.5f);
    EXPECT_LT((accept->getLocalPosition2D() - group->getLocalPosition2D()).length(), 100.0f);
    framesIn(hd);
    EXPECT_EQ(accept->getLocalScale2D(), Vector2(1.0f, 1.0f));
    EXPECT_NEAR(accept->getLocalPosition2D().x, 505.0f, 0.01f);
    EXPECT_NEAR(accept->getLocalPosition2D().y, 330.0f, 0.01f);
}
