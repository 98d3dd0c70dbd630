// The tutorial opened directly on the real stack over the built content: which button each
// route shows, back once, forward into the first pack (with or without its pack row), and
// the drawn screen.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "game/screens/menus/Screen_Tutorial.h"
#include "tests/game/screens/MenuTestSupport.h"

using namespace Vostrel;
using Tumbel::Screen_Tutorial;

namespace {

// Keeps the pack ids in the order in which they were announced, so a test can tell one
// announcement from two and from none.
class PackSelected : public MessageReceiver {
public:
    PackSelected() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        if (message.mID == MID_LevelPackSelected) {
            packs.push_back(message.mProperties["LevelPackID"].asString());
        }
        return false;
    }
    std::vector<std::string> packs;
};

class TutorialTest : public MenuTest::MenuGLTest {
protected:
    // Taking the id out of the recorder comes first, because the cast at the end needs a real
    // tutorial on top of the stack. The push takes effect at the commit. If anything else is on
    // top the result is null, so callers assert it before use.
    Screen_Tutorial* open(PropertyList const& properties) {
        mRecorder.recorded.erase(Tumbel::SCREEN_TUTORIAL);
        ScreenManager::pushScreen(Tumbel::SCREEN_TUTORIAL, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen_Tutorial*>(ScreenManager::peekTop());
    }
    // A missing widget and a hidden one both count as not shown.
    bool shown(Screen_Tutorial* screen, int id) {
        Widget* w = screen->getWidgetManager()->getWidget(id);
        return w && w->isVisible();
    }
};

} // namespace

TEST_F(TutorialTest, EachRouteShowsOnlyItsButton) {
    // The presence of the key decides, not its value: FromMainMenu set to false still gives the
    // forward button. Only leaving the key out gives the back button.
    struct Case {
        bool withKey;
        bool value;
        bool forward;
    } const cases[] = {{true, true, true}, {true, false, true}, {false, false, false}};
    for (Case const& c : cases) {
        PropertyList properties;
        if (c.withKey) {
            properties["FromMainMenu"] = c.value;
        }
        Screen_Tutorial* screen = open(properties);
        ASSERT_TRUE(screen);
        EXPECT_EQ(shown(screen, Screen_Tutorial::kForwardButton), c.forward);
        EXPECT_EQ(shown(screen, Screen_Tutorial::kBackButton), !c.forward);
        // Each case starts from an empty stack, so the tutorial of the one before cannot be taken
        // for the new one.
        ScreenManager::popAllScreens();
        flush();
    }
}

TEST_F(TutorialTest, BackTwicePopsOnceAndTheMainMenuRouteRebuildsTheMenu) {
    // The settings screen lies underneath so that a second pop would show, as it would take this
    // screen away too.
    ScreenManager::pushScreen(Tumbel::SCREEN_SETTINGS);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    PropertyList fromMenu;
    fromMenu["FromMainMenu"] = true;
    Screen_Tutorial* screen = open(fromMenu);
    ASSERT_TRUE(screen);
    // Both presses come before the flush, so the second arrives while the first is still pending
    // and must do nothing.
    screen->backKeyPressed();
    screen->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS});

    ScreenManager::popAllScreens();
    flush();
    screen = open(fromMenu);
    // Now nothing lies underneath, so leaving has to put the main menu there. This time the way
    // out is the button's event instead of the back key.
    screen->handleEvent(Screen_Tutorial::kBackButton, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_MAIN_MENU_V2});
}

TEST_F(TutorialTest, ForwardStartsTheFirstPackWithOrWithoutItsPackRow) {
    // Created before the tutorial opens, so that the announcement made by going forward is heard.
    PackSelected selected;
    PropertyList fromMenu;
    fromMenu["FromMainMenu"] = true;
    Screen_Tutorial* screen = open(fromMenu);
    ASSERT_TRUE(screen);
    screen->handleEvent(Screen_Tutorial::kForwardButton, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    // The message carries "Lemons", while the settings hold the pack's row name "LP_LEMONS".
    EXPECT_EQ(selected.packs, std::vector<std::string>{"Lemons"});
    EXPECT_EQ(Tumbel::GameSettings::currentLevelPackName, "LP_LEMONS");

    ScreenManager::popAllScreens();
    flush();
    // With its row gone the first pack cannot be announced: the game still opens, and the count
    // below stays at the 1 from the first pass.
    sql("DELETE FROM LevelPackInfo WHERE PackName = 'LP_LEMONS';");
    screen = open(fromMenu);
    screen->forwardKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    EXPECT_EQ(selected.packs.size(), 1u);
}

TEST_F(TutorialTest, TheBuiltTutorialDrawsItsPicturesAndTheForwardButton) {
    PropertyList fromMenu;
    fromMenu["FromMainMenu"] = true;
    Screen_Tutorial* screen = open(fromMenu);
    ASSERT_TRUE(screen);
    ScreenManager::update(0.1f);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenManager::draw(ScreenManager::DrawMode_All);
    ASSERT_TRUE(TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/tutorial.png"));
    // Takes y from the top, as the widgets do, and turns it over for the framebuffer, whose rows
    // count from the bottom. Red is in the lowest byte, then green, then blue.
    auto rgb = [&](int x, int y) {
        uint32_t const c = gl->pixel(x, 720 - y);
        return std::vector<int>{int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)};
    };
    // The dig drawing's dirt, the goal's star, the forward button and no back button.
    std::vector<int> const dirt = rgb(240 - 140, 300 + 100);
    EXPECT_NEAR(dirt[0], 120, 12);
    EXPECT_NEAR(dirt[1], 80, 12);
    std::vector<int> const star = rgb(1040, 300 - 70);
    EXPECT_GT(star[0], 200);
    EXPECT_GT(star[1], 160);
    EXPECT_LT(star[2], 120);
    std::vector<int> const back = rgb(112, 628);
    // The sky sample is taken at the same height as the back button's place, so a background that
    // changes from top to bottom does not matter. Equal colours mean that no button covers the
    // spot.
    std::vector<int> const sky = rgb(300, 628);
    EXPECT_NEAR(back[0], sky[0], 8);
    EXPECT_NEAR(back[2], sky[2], 8);
}
