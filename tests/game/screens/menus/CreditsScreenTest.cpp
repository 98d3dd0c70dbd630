// The credits page through the game's factory on the real screen stack, with the built
// layout, star object and texts, and a recording loader for the settings page and the two
// legal texts: the opening fall and the later ones (fixed seed), a new fall only once all
// three stars have landed, the version line, the legal buttons, the back key, and the two
// actions that move and turn the stars.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/objects/StarSeed.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/Action_MoveInteractiveObject.h"
#include "game/screens/menus/Action_RotateInteractiveObject.h"
#include "game/screens/menus/Screen_Credits.h"
#include "tests/game/screens/MenuTestSupport.h"
#include "tests/support/MessageCounter.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace Vostrel;
using Tumbel::Screen_Credits;
using Tumbel::StarSeed;

namespace {

float const kDt = 1.0f / 64.0f;
float const kW = 1280.0f;
float const kH = 720.0f;

class CreditsTest : public MenuTest::MenuGLTest {
protected:
    void SetUp() override {
        MenuGLTest::SetUp();
        mRecorder.recorded.insert(Tumbel::SCREEN_TERMS_OF_SERVICE);
        mRecorder.recorded.insert(Tumbel::SCREEN_PRIVACY);
        for (char const* atlas : {"objects", "credits"}) {
            TextureManager::getManager()->loadTextureAtlas(std::string("/Tumbel/Textures/") + atlas + ".imagelist",
                                                           SharedPtr<Callback>());
        }
        Tumbel::GameSettings::reloadGameFonts();
    }

    // The page pushed with a plain commit: entered, no time run.
    Screen_Credits* open() {
        ScreenManager::pushScreen(Tumbel::SCREEN_CREDITS);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return dynamic_cast<Screen_Credits*>(ScreenManager::peekTop());
    }
    static Vector2 at(Screen_Credits* page, int i) { return page->getStars()[size_t(i)]->getLocalPosition2D(); }
    static std::string label(Screen_Credits* page, int id) {
        auto* w = dynamic_cast<Widget_Label*>(page->getWidgetManager()->getWidget(id));
        return w ? w->getText() : "<none>";
    }
    static void version(std::string const& text) {
        PropertyList payload;
        payload["version"] = text;
        BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_NotifyVersion, payload));
    }
};

} // namespace

TEST_F(CreditsTest, TheOpeningFallStartsThreeHappyStarsAboveTheTopAfterAQuarterSecond) {
    TestSupport::MessageCounter messages;
    Screen_Credits* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(messages.seen[MID_CreditsEntered], 1);
    EXPECT_EQ(messages.seen[MID_RequestVersion], 1);
    ASSERT_EQ(page->getStars().size(), 3u);
    float const xs[] = {0.29f, 0.5f, 0.71f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        StarSeed* star = page->getStars()[size_t(i)];
        EXPECT_NEAR(at(page, i).x, xs[i] * kW, 0.01f);
        EXPECT_NEAR(at(page, i).y, -0.3f * kH, 0.01f);
        EXPECT_NEAR(star->getLocalScale2D().x, 0.01f * kH, 1e-4f);
        EXPECT_NEAR(star->getLocalScale2D().y, -0.01f * kH, 1e-4f);
        EXPECT_TRUE(star->mIgnoreNearbyFluid);
        EXPECT_FALSE(page->getSpinning()[size_t(i)]);
    }
    // The curtains lie on widget layer 10.
    ASSERT_NE(page->getWidgetManager()->getWidget(1000), nullptr);
    EXPECT_EQ(page->getWidgetManager()->getWidget(1000)->getLayer(), 10);
    EXPECT_EQ(page->getWidgetManager()->getWidget(1001)->getLayer(), 10);

    for (int f = 0; f < 15; ++f) { // 0.234 s: still waiting
        ScreenManager::update(kDt);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(at(page, i).y, -0.3f * kH, 0.01f) << i;
    }
    // Happy: the first emotion sprite plays the happy mood.
    Sprite* mood = page->getStars()[0]->mMainSprites[StarSeed::kEmotionSpriteA].mSprite;
    ASSERT_TRUE(mood && mood->getCurrentAnimation());
    EXPECT_EQ(mood->getCurrentAnimation()->getName(), "Collecting (transition from Water Nearby)");
    for (int f = 0; f < 4; ++f) {
        ScreenManager::update(kDt);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(at(page, i).y, -0.3f * kH + 0.01f) << i;
        EXPECT_NEAR(at(page, i).x, xs[i] * kW, 0.01f) << i;
    }
    EXPECT_EQ(page->getFallCount(), 1);
}

TEST_F(CreditsTest, LaterFallsKeepTheirColumnsAndAboutOneStarInSixSpins) {
    Screen_Credits* page = open();
    ASSERT_NE(page, nullptr);
    std::srand(54);
    int spinning = 0;
    for (int fall = 0; fall < 200; ++fall) {
        page->_resetStars();
        EXPECT_NEAR(at(page, 0).x, 0.19f * kW, 0.01f);
        EXPECT_NEAR(at(page, 0).y, -1.4f * kH, 0.01f);
        for (int i = 1; i < 3; ++i) {
            float const step = at(page, i).x - at(page, i - 1).x;
            EXPECT_LE(at(page, i).x, 0.91f * kW + 0.01f);
            // 0.28 to 0.4 of the width right of the star before, unless held at 0.91.
            if (at(page, i).x < 0.91f * kW - 0.01f) {
                EXPECT_GE(step, 0.28f * kW - 0.5f);
                EXPECT_LE(step, 0.4f * kW + 0.5f);
            }
        }
        for (bool spin : page->getSpinning()) {
            spinning += spin;
        }
    }
    // 16 in 100 on average: 96 of 600.
    EXPECT_GE(spinning, 66);
    EXPECT_LE(spinning, 130);
}

TEST_F(CreditsTest, ANewFallStartsOnlyWhenAllThreeTracksAreEmpty) {
    Screen_Credits* page = open();
    ASSERT_NE(page, nullptr);
    std::srand(7);
    int const before = page->getFallCount();
    int falls = 0;
    // 60 s: the opening fall ends within 8.75 s, each later one within 14.5 s.
    for (int f = 0; f < 60 * 64; ++f) {
        int const count = page->getFallCount();
        ScreenManager::update(kDt);
        if (page->getFallCount() != count) {
            ++falls;
            // The tracks emptied at this step: each ended on its way's end below the screen.
            for (int i = 0; i < 3; ++i) {
                EXPECT_GT(page->getTimeline().getActionUnitsForTrack(i), 0);
            }
        }
        EXPECT_LE(page->getFallCount() - count, 1);
        // Between falls, a landed star waits below the screen for the others.
        if (page->getFallCount() == count && page->getTimeline().getActionUnitsForTrack(0) == 0) {
            EXPECT_NEAR(at(page, 0).y, 1.09f * kH, 0.5f);
        }
    }
    EXPECT_GE(falls, 4);
    EXPECT_EQ(page->getFallCount(), before + falls);
    // Ten seconds on, one frame skipped the widgets: the clock wrapped.
    EXPECT_LT(page->getElapsed(), 10.0f);
}

TEST_F(CreditsTest, TheVersionFillsItsLineOnceAndNeverAsAFormat) {
    Screen_Credits* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(label(page, 200), "Version %s");
    version("1.0");
    EXPECT_EQ(label(page, 200), "Version 1.0");
    // A legal screen above asks again: the filled line stays.
    version("2.0");
    EXPECT_EQ(label(page, 200), "Version 1.0");

    std::string accents;
    for (int i = 0; i < 150; ++i) {
        accents += "\xC3\xA9"; // two bytes each: 300 bytes
    }
    struct Row {
        std::string format, version, expected;
    } const rows[] = {
        {"Version %s", "1.0", "Version 1.0"},
        // Another directive is no placeholder of the line: its '%' goes, its letter stays.
        {"%d %s", "1.0", "d 1.0"},
        {"%s%n", "1.0", "1.0n"},
        {"no placeholder", "1.0", "no placeholder"},
        {"%s", std::string(300, 'v'), std::string(127, 'v')},
        // Cut before the character that would straddle byte 127.
        {"%s", accents, accents.substr(0, 126)},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(Screen_Credits::_versionLine(row.format, row.version), row.expected) << row.format;
    }

    // Without label 200 the answer is ignored.
    Screen_Credits* second = open();
    ASSERT_NE(second, nullptr);
    Widget* line = second->getWidgetManager()->getWidget(200);
    second->getWidgetManager()->removeWidget(line);
    delete line;
    version("3.0");
    EXPECT_EQ(second->getWidgetManager()->getWidget(200), nullptr);
    EXPECT_EQ(label(page, 200), "Version 1.0");
}

TEST_F(CreditsTest, TermsThenPrivacyOpensOnlyTheTermsAndBackLeavesOnce) {
    Screen_Credits* page = open();
    ASSERT_NE(page, nullptr);
    TestSupport::MessageCounter messages;
    page->handleEvent(402, Widget::WidgetActionRet(), nullptr);
    EXPECT_EQ(messages.seen[MID_OpenURL], 1);
    EXPECT_EQ(messages.last(MID_OpenURL)["URLName"].asInt(), 6);

    page->handleEvent(300, Widget::WidgetActionRet(), nullptr);
    page->handleEvent(301, Widget::WidgetActionRet(), nullptr);
    page->handleEvent(50, Widget::WidgetActionRet(), nullptr);
    EXPECT_TRUE(page->isNavigating());
    flush();
    std::vector<unsigned int> const names = stackNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), unsigned(Tumbel::SCREEN_TERMS_OF_SERVICE));
    EXPECT_EQ(std::count(names.begin(), names.end(), unsigned(Tumbel::SCREEN_PRIVACY)), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), unsigned(Tumbel::SCREEN_SETTINGS)), 0);
    EXPECT_EQ(messages.seen[MID_OpenURL], 1);

    // A fresh page: back twice goes to the settings page once.
    ScreenManager::popAllScreens();
    Screen_Credits* fresh = open();
    ASSERT_NE(fresh, nullptr);
    fresh->backKeyPressed();
    fresh->handleEvent(50, Widget::WidgetActionRet(), nullptr);
    flush();
    EXPECT_EQ(stackNames(),
              (std::vector<unsigned int>{Tumbel::SCREEN_SETTINGS_BACKGROUND, Tumbel::SCREEN_SETTINGS}));
}

TEST(StarActions, MoveLinearOrEasedRotateLinearAndZeroDurationEndsAtTheTarget) {
    struct Row {
        bool eased;
        float half; // the part of the way at f 0.5
    };
    // The eased way follows Vector2::slerp, a cosine ease: half way at half time.
    Row const rows[] = {{false, 0.5f}, {true, 0.5f}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.eased);
        StarSeed star(Vector2(10.0f, 20.0f), 0.0f, Vector2::One, nullptr);
        Tumbel::Action_MoveInteractiveObject move(&star, Vector2(30.0f, 60.0f), 2.0f, row.eased);
        EXPECT_FALSE(move.performExecute(0.5f));
        float const quarter = row.eased ? 0.5f - 0.5f * std::cos(0.25f * 3.14159265f) : 0.25f;
        EXPECT_NEAR(star.getLocalPosition2D().x, 10.0f + 20.0f * quarter, 1e-4f);
        EXPECT_FALSE(move.performExecute(0.5f));
        EXPECT_NEAR(star.getLocalPosition2D().x, 10.0f + 20.0f * row.half, 1e-4f);
        EXPECT_NEAR(star.getLocalPosition2D().y, 20.0f + 40.0f * row.half, 1e-4f);
        EXPECT_TRUE(move.performExecute(5.0f));
        EXPECT_EQ(star.getLocalPosition2D(), Vector2(30.0f, 60.0f));
    }
    StarSeed star(Vector2::Zero, 1.0f, Vector2::One, nullptr);
    star.setLocalAngleZ(1.0f);
    Tumbel::Action_RotateInteractiveObject turn(&star, 9.0f, 4.0f);
    EXPECT_FALSE(turn.performExecute(1.0f));
    EXPECT_NEAR(star.getLocalAngleZ(), 3.0f, 1e-5f);
    EXPECT_FALSE(turn.performExecute(1.0f));
    EXPECT_NEAR(turn._interpolate(), 5.0f, 1e-5f);
    EXPECT_TRUE(turn.performExecute(3.0f));
    EXPECT_EQ(star.getLocalAngleZ(), 9.0f);

    for (float duration : {0.0f, -1.0f}) {
        Tumbel::Action_MoveInteractiveObject jump(&star, Vector2(3.0f, 5.0f), duration, true);
        EXPECT_TRUE(jump.performExecute(0.016f));
        EXPECT_EQ(star.getLocalPosition2D(), Vector2(3.0f, 5.0f));
        Tumbel::Action_RotateInteractiveObject snap(&star, -2.0f, duration);
        EXPECT_TRUE(snap.performExecute(0.016f));
        EXPECT_EQ(star.getLocalAngleZ(), -2.0f);
        EXPECT_FALSE(std::isnan(snap._interpolate()));
    }
}
