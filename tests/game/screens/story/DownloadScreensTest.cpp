// The two download screens on the real screen stack with the built layouts and textures,
// recording screens for where they lead (dialogue, hub, menu backdrop, scroll group,
// challenge list, content switch, gameplay), and the messages a download service would send
// (none answers on this platform): the network test and the start, progress, failure and
// finish, the fly-in and fly-out and the gear, the logo's language, and every way out.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/story/Screen_WaterDemo.h"
#include "game/screens/story/Screen_ZelkDownload.h"
#include "tests/game/screens/story/NotificationTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::DownloadOfferScreen;
using Tumbel::GameSettings;
using Tumbel::Screen_WaterDemo;
using Tumbel::Screen_ZelkDownload;

namespace {

// The bonus screen with two widgets moved, before the fly-in is recorded, onto the places
// where the edge rule changes its mind.
class EdgeZelk : public Screen_ZelkDownload {
protected:
    void _widgetsLoaded() override {
        Screen_ZelkDownload::_widgetsLoaded();
        mWidgetManager->getWidget(3)->setLocalPosition2D(Vector2(640, 180));
        mWidgetManager->getWidget(9)->setLocalPosition2D(Vector2(640, 360));
    }
};

// Keeps, in order, the analytics events and the download requests.
class Order : public MessageReceiver {
public:
    Order() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        if (message.mID == MID_StartDemoContentDownload) {
            events.push_back("start " + message.mProperties["AssetName"].asString());
        }
        return false;
    }
    std::vector<std::string> events;
};

class DownloadScreensTest : public NotificationTest::NotificationGLTest {
protected:
    void SetUp() override {
        NotificationGLTest::SetUp();
        GameSettings::mAnalyticsSink = [this](char const* name, PropertyList const& p) {
            order.events.push_back(std::string(name) + " " + p["context"].asString() + " " +
                                   p["action"].asString());
        };
        Tumbel::downloading = false;
    }
    void TearDown() override {
        Tumbel::downloading = false;
        NotificationGLTest::TearDown();
    }

    // Opens the screens in order (the last one on top) and returns the top one.
    template <class T> T* open(std::vector<unsigned int> const& ids) {
        for (unsigned int id : ids) {
            ScreenManager::pushScreen(id);
        }
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<T*>(ScreenManager::peekTop());
    }
    static void network(int connected) {
        PropertyList p;
        p["IsConnected"] = connected;
        send(MID_NotifyNetworkConnection, p);
    }
    static void progress(int id, float value) {
        PropertyList p;
        p["downloadProgress"] = value;
        send(id, p);
    }
    // Steps the screen as the stack does while it is on top.
    static void frames(DownloadOfferScreen* s, int count, float dt = 0.125f) {
        for (int i = 0; i < count; ++i) {
            s->update(dt, true);
        }
    }
    static Widget* widget(DownloadOfferScreen* s, int id) { return s->getWidgetManager()->getWidget(id); }
    static bool shown(DownloadOfferScreen* s, int id) { return widget(s, id) && widget(s, id)->isVisible(); }
    static float barValue(DownloadOfferScreen* s) {
        return static_cast<Widget_ProgressBar*>(widget(s, 6))->getValue();
    }
    static bool allAtRest(DownloadOfferScreen* s) {
        for (auto const& entry : s->getWidgetAnimations()) {
            if (entry.second.remaining > 0.0f) {
                return false;
            }
        }
        return true;
    }

    Order order;
};

} // namespace

TEST_F(DownloadScreensTest, TwoPressesAskTwiceStartOnceAndAFailureGoesBackToTheOffer) {
    Screen_ZelkDownload* z =
        open<Screen_ZelkDownload>({Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_ZELK_DOWNLOAD});
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(shown(z, 4));
    EXPECT_FALSE(shown(z, 6) || shown(z, 8) || shown(z, 9));
    z->handleEvent(4, Widget::WidgetActionRet(), nullptr);
    z->handleEvent(4, Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(mMessages.seen[MID_TestNetworkConnection], 2);
    network(1);
    network(1);
    EXPECT_EQ(mMessages.seen[MID_StartBonusContentDownload], 1);
    EXPECT_TRUE(z->isDownloadStarted() && z->isGearTurning());
    EXPECT_FALSE(shown(z, 4));
    EXPECT_TRUE(shown(z, 6) && shown(z, 8) && shown(z, 9));

    // Progress moves the bar, limited to full; only the finish message finishes.
    progress(MID_NotifyBonusContentDownloadProgress, 1.2f);
    EXPECT_FLOAT_EQ(barValue(z), 1.0f);
    progress(MID_NotifyBonusContentDownloadProgress, 1.0f);
    frames(z, 10);
    ScreenManager::update(0.0f);
    EXPECT_EQ(ScreenManager::peekTop(), z);
    EXPECT_FALSE(z->isClosing());

    send(MID_NotifyBonusContentDownloadFailed);
    EXPECT_TRUE(shown(z, 4));
    EXPECT_FALSE(shown(z, 6) || shown(z, 8) || shown(z, 9));
    EXPECT_FLOAT_EQ(barValue(z), 0.0f);
    EXPECT_FALSE(z->isDownloadStarted() || z->isGearTurning());
    network(1);
    EXPECT_EQ(mMessages.seen[MID_StartBonusContentDownload], 2) << "the player may press again";

    // No connection: the error sound and the dialogue over the offer.
    network(0);
    ScreenManager::update(0.0f);
    ASSERT_EQ(stackNames().back(), static_cast<unsigned int>(Tumbel::SCREEN_DIALOGUE));
    PropertyList const& dialogue = recordedTop()->properties;
    EXPECT_EQ(dialogue["DialogueType"].asInt(), 0);
    EXPECT_EQ(dialogue["Header"].asString(), "Whoops!");
    EXPECT_EQ(dialogue["Body"].asString(), "There is no network connection.");
}

TEST_F(DownloadScreensTest, WidgetsFlyFromTheNearestEdgeInFourStepsOfAnEighthAndTheGearTurnsTwoDegrees) {
    {
        EdgeZelk edges;
        edges.enter();
        auto const& animations = edges.getWidgetAnimations();
        auto offOf = [&](int id) { return animations.at(widget(&edges, id)).offPos; };
        Vector2 const logo = widget(&edges, 3)->getSize();
        Vector2 const line = widget(&edges, 9)->getSize();
        EXPECT_EQ(offOf(3), Vector2(640, -logo.y)) << "at 0.5 W and 0.25 H: from above";
        EXPECT_EQ(offOf(9), Vector2(640, 720 + line.y)) << "at 0.5 W and 0.5 H: from below";
        EXPECT_EQ(offOf(5), Vector2(1280 + widget(&edges, 5)->getSize().x, 150)) << "right of 0.55 W";
        EXPECT_EQ(offOf(1).y, -widget(&edges, 1)->getSize().y);
        for (int id : {0, 2, 7}) {
            auto const& info = animations.at(widget(&edges, id));
            EXPECT_EQ(info.types.front(), DownloadOfferScreen::TT_FADE) << id;
            EXPECT_EQ(info.types.size(), id == 7 ? 2u : 1u) << id;
        }
        EXPECT_EQ(animations.at(widget(&edges, 2)).secondColor, Color::White) << "the text's own colour";
    }

    Screen_ZelkDownload* z =
        open<Screen_ZelkDownload>({Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_ZELK_DOWNLOAD});
    Widget* logoWidget = widget(z, 1);
    Vector2 const rest = z->getWidgetAnimations().at(logoWidget).restPos;
    frames(z, 3);
    EXPECT_FALSE(allAtRest(z));
    EXPECT_LT(logoWidget->getLocalPosition2D().y, rest.y);
    frames(z, 1);
    EXPECT_TRUE(allAtRest(z)) << "the fourth step ends the fly-in";
    EXPECT_EQ(logoWidget->getLocalPosition2D(), rest);
    EXPECT_EQ(widget(z, 7)->getLocalScale2D(), Vector2(1, 1));

    network(1);
    Widget* gear = widget(z, 8);
    float const before = gear->getLocalAngleZ();
    frames(z, 1, 0.125f);
    frames(z, 1, 0.5f);
    EXPECT_NEAR(gear->getLocalAngleZ() - before, 2 * DownloadOfferScreen::GEAR_ROTATION_SPEED, 1e-5f);

    // The finish flies out: four steps, and the fifth removes the screen.
    send(MID_NotifyBonusContentDownloadFinished);
    EXPECT_TRUE(z->isClosing());
    frames(z, 4);
    ScreenManager::update(0.0f);
    ASSERT_EQ(ScreenManager::peekTop(), z);
    frames(z, 1);
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MENU_BACKGROUND});
}

TEST_F(DownloadScreensTest, TheLogoTakesTheLanguageWhereOneIsDrawn) {
    struct Row {
        Language language;
        char const* logo;
    };
    Row const rows[] = {{ENGLISH_NTSC, "/Tumbel/Textures/QRV_logo_en.webp"},
                        {RUSSIAN, "/Tumbel/Textures/QRV_logo_ru.webp"},
                        {GERMAN, "/Tumbel/Textures/QRV_logo_de.webp"},
                        {JAPANESE, "/Tumbel/Textures/QRV_logo_en.webp"}};
    for (Row const& row : rows) {
        TextManager::mCurrentLanguage = row.language;
        Screen_ZelkDownload z;
        z.enter();
        EXPECT_EQ(widget(&z, 1)->getTexture(0)->getFileName(), row.logo) << row.language;
    }
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
    // The demo screen keeps its layout's logo in every language.
    TextManager::mCurrentLanguage = RUSSIAN;
    Screen_WaterDemo w;
    w.enter();
    EXPECT_EQ(widget(&w, 1)->getTexture(0)->getFileName(), "/Tumbel/Textures/WATER_DEMO_logo.webp");
    TextManager::mCurrentLanguage = ENGLISH_NTSC;
}

TEST_F(DownloadScreensTest, TheBonusScreenLeadsToTheChallengeOnceAndPopsItselfOnce) {
    auto reset = [] {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        TestScreens::flushScreenChanges();
    };
    using Ids = std::vector<unsigned int>;
    unsigned const menu = Tumbel::SCREEN_MENU_BACKGROUND, scroll = Tumbel::SCREEN_SCROLL_GROUP,
                   game = Tumbel::SCREEN_GAME, list = Tumbel::SCREEN_CHALLENGES,
                   zelk = Tumbel::SCREEN_ZELK_DOWNLOAD;

    // Started from the challenge list: back to it, with the flag cleared.
    GameSettings::game2challenge = true;
    open<Screen_ZelkDownload>({menu, scroll, game, zelk});
    send(MID_NotifyBonusContentDownloadFinished);
    EXPECT_FALSE(GameSettings::game2challenge);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (Ids{menu, scroll, list}));
    reset();

    // Started in a level: back to it, and the challenge starts there.
    open<Screen_ZelkDownload>({menu, game, zelk});
    send(MID_NotifyBonusContentDownloadFinished);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (Ids{menu, game}));
    EXPECT_EQ(mMessages.seen[MID_StartBonusChallenge], 1);
    reset();

    // The list is below already: it takes over when the fly-out ends.
    DownloadOfferScreen* z = open<Screen_ZelkDownload>({menu, list, zelk});
    send(MID_NotifyBonusContentDownloadFinished);
    send(MID_NotifyBonusContentDownloadFinished);
    frames(z, 5);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (Ids{menu, list}));
    EXPECT_EQ(mMessages.seen[MID_StartBonusChallenge], 1);
    reset();

    // Closed: cancelled, one pop under the fade, and the fly-out's end pops nothing more.
    z = open<Screen_ZelkDownload>({menu, game, zelk});
    z->handleEvent(5, Widget::WidgetActionRet(), nullptr);
    z->backKeyPressed();
    EXPECT_EQ(mMessages.seen[MID_CancelBonusContentDownload], 1);
    EXPECT_TRUE(ScreenManager::isTransitioning());
    for (int i = 0; i < 8; ++i) {
        if (ScreenManager::peekTop() == z) {
            frames(z, 1);
        }
        ScreenManager::update(0.125f);
    }
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (Ids{menu, game}));
    reset();

    // Closed when started from the list: the reveal counts this screen once; the flag stays.
    GameSettings::game2challenge = true;
    z = open<Screen_ZelkDownload>({menu, scroll, game, zelk});
    z->handleEvent(5, Widget::WidgetActionRet(), nullptr);
    for (int i = 0; i < 8; ++i) {
        if (ScreenManager::peekTop() == z) {
            frames(z, 1);
        }
        ScreenManager::update(0.125f);
    }
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (Ids{menu, scroll, list}));
    EXPECT_TRUE(GameSettings::game2challenge);
}

TEST_F(DownloadScreensTest, TheDemoScreenSwitchesContentOnlyAtOneAndAlwaysClosesToTheHub) {
    using Ids = std::vector<unsigned int>;
    Screen_WaterDemo* w = open<Screen_WaterDemo>({Tumbel::SCREEN_SETTINGS, Tumbel::SCREEN_WATER_DEMO});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(shown(w, 6) || shown(w, 8));
    w->handleEvent(4, Widget::WidgetActionRet(), nullptr);
    network(1);
    network(1);
    EXPECT_EQ(order.events, (std::vector<std::string>{"game_action water_demo download_assets",
                                                      "start Water-Demo-Content"}))
        << "the analytics event once, before the start";
    EXPECT_TRUE(Tumbel::downloading);
    EXPECT_TRUE(shown(w, 6) && shown(w, 8));

    send(MID_NotifyDemoContentDownloadFailed);
    EXPECT_FALSE(Tumbel::downloading || w->isDownloadStarted());
    EXPECT_TRUE(shown(w, 4));
    network(1);

    progress(MID_NotifyDemoContentDownloadProgress, 0.999f);
    progress(MID_NotifyDemoContentDownloadProgress, 1.2f);
    ScreenManager::update(0.0f);
    EXPECT_EQ(ScreenManager::peekTop(), w);
    EXPECT_FLOAT_EQ(barValue(w), 1.0f);
    progress(MID_NotifyDemoContentDownloadProgress, 1.0f);
    EXPECT_TRUE(w->isClosing());
    ScreenManager::update(0.0f);
    EXPECT_EQ(stackNames(), Ids{Tumbel::SCREEN_GAME_TRANSITION});
    EXPECT_EQ(recordedTop()->properties["UnloadCharacters"].asInt(), 1);

    // Closing leads to the hub over the menu backdrop, whatever lay below.
    w = open<Screen_WaterDemo>({Tumbel::SCREEN_WATER_DEMO});
    w->backKeyPressed();
    w->backKeyPressed();
    EXPECT_EQ(mMessages.seen[MID_CancelDemoContentDownload], 1);
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stackNames(), (Ids{Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_HUB}));
}

TEST_F(DownloadScreensTest, BothScreensDrawTheirPanelOverTheScreenBelow) {
    for (unsigned int id : {Tumbel::SCREEN_ZELK_DOWNLOAD, Tumbel::SCREEN_WATER_DEMO}) {
        SCOPED_TRACE(id);
        DownloadOfferScreen* s = open<DownloadOfferScreen>({Tumbel::SCREEN_MENU_BACKGROUND, id});
        ASSERT_NE(s, nullptr);
        frames(s, 4);
        drawStack("download-screen-" + std::to_string(id) + ".png", Color(255, 255, 255));
        // The panel's violet, the dim over the white below at the edge.
        Color const panel = pixelAt(1000, 600);
        EXPECT_NEAR(panel.r, 60, 12);
        EXPECT_NEAR(panel.b, 100, 12);
        Color const dim = pixelAt(20, 20);
        EXPECT_LT(dim.r, 160);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}
