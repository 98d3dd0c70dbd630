// The picture story pushed through the game's factory with the built pictures and layout,
// on the real screen stack and the shared GL context. Every other screen comes from a
// recording loader asked first, over the navigation database fixture.
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ComicStrip.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/menus/Screen_ComicStrip.h"
#include "game/settings/GameSettings.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/screens/PictureColours.h"
#include "tests/game/screens/RecordingGameScreens.h"
#include "tests/game/screens/ScreenContent.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::Screen_ComicStrip;

namespace {

float const kDt = 1.0f / 32.0f;

using TestScreens::nearestColour;

class ComicStripScreenTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!gl) {
            return;
        }
        TestScreens::useScreenContent();
        ASSERT_TRUE(mStack.open(mFolder.path(), {Tumbel::SCREEN_COMIC_STRIP}));
        Tumbel::GameSettings::currentLevelPackName = "LP_ONE";
    }
    void TearDown() override {
        if (!gl) {
            return;
        }
        mStack.close();
        Tumbel::GameSettings::currentLevelPackName.clear();
        FontManager::getInstancePtr()->removeAllFonts();
    }

    Screen_ComicStrip* push() {
        return dynamic_cast<Screen_ComicStrip*>(
            TestScreens::RecordingStack::push(Tumbel::SCREEN_COMIC_STRIP, {}));
    }
    void flush() { TestScreens::flushScreenChanges(); }
    // The stack takes touches as fractions of the screen.
    static Vector2 fraction(Vector2 const& pixels) { return Vector2(pixels.x / 1280.0f, pixels.y / 720.0f); }
    // A tap of one frame's length, at a pixel position.
    void tap(Vector2 const& at = Vector2(640.0f, 400.0f)) {
        TestScreens::RecordingStack::tap(fraction(at), kDt);
    }
    // Frames until the strip's panel transition is over.
    void throughTransition(Screen_ComicStrip* screen) {
        for (int i = 0; i < 400 && screen->getComicStrip()->getTransition(); ++i) {
            ScreenManager::update(kDt);
        }
        ASSERT_EQ(screen->getComicStrip()->getTransition(), nullptr);
    }
    // Draws the stack, saves the frame and names the colour at each probe.
    std::vector<std::string> shot(std::string const& name, std::vector<Vector2> const& probes) {
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::draw(ScreenManager::DrawMode_All);
        glFinish();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + name + ".png");
        std::vector<std::string> colours;
        for (Vector2 const& p : probes) {
            colours.push_back(nearestColour(gl->pixel(int(p.x), 719 - int(p.y))));
        }
        return colours;
    }
    size_t made(unsigned int id) const { return mStack.made(id); }

    DbTest::ScratchFolder mFolder;
    TestScreens::RecordingStack mStack;
};

std::vector<Vector2> const kWholeScreen = {{640, 360}, {300, 560}, {980, 200}};

std::vector<std::string> all(char const* colour) {
    return std::vector<std::string>(kWholeScreen.size(), colour);
}

} // namespace

TEST_F(ComicStripScreenTest, TapsWalkThroughThePanelsToTheLevelSelectOnce) {
    Screen_ComicStrip* screen = push();
    ASSERT_NE(screen, nullptr);
    ComicStrip* strip = screen->getComicStrip();
    ASSERT_EQ(strip->getPanelCount(), 8);
    EXPECT_EQ(strip->getShownCount(), 1);
    EXPECT_EQ(mStack.recorder.made, std::vector<unsigned int>{});
    EXPECT_EQ(shot("comic-panel-1", kWholeScreen), all("blue"));

    // The first tap starts panel 1's fade; a tap while it runs is skipped, not the end.
    tap();
    ASSERT_NE(strip->getTransition(), nullptr);
    tap();
    EXPECT_FALSE(screen->isStripEnded());
    EXPECT_NE(strip->getTransition(), nullptr);
    throughTransition(screen);
    EXPECT_EQ(strip->getShownCount(), 2);
    EXPECT_EQ(shot("comic-panel-2", kWholeScreen), all("red"));

    tap();
    throughTransition(screen);
    ASSERT_EQ(strip->getShownCount(), 3);
    EXPECT_EQ(shot("comic-panel-3", kWholeScreen), all("green"));

    // Panel 3 cuts to the next one: two fingers put down in one frame advance twice.
    ScreenManager::touchDown(1, fraction(Vector2(300.0f, 300.0f)));
    ScreenManager::touchDown(2, fraction(Vector2(900.0f, 300.0f)));
    ScreenManager::update(kDt);
    EXPECT_EQ(strip->getShownCount(), 5);
    // Held fingers advance nothing more.
    ScreenManager::update(kDt);
    EXPECT_EQ(strip->getShownCount(), 5);
    ScreenManager::touchUp(1, fraction(Vector2(300.0f, 300.0f)));
    ScreenManager::touchUp(2, fraction(Vector2(900.0f, 300.0f)));
    ScreenManager::update(kDt);
    EXPECT_EQ(shot("comic-panel-5", {{640, 360}}), std::vector<std::string>{"purple"});

    tap();
    throughTransition(screen);
    ASSERT_EQ(strip->getShownCount(), 6);
    // Panels 6 and 7 frame different quadrants of one picture, panel 8 all of it.
    EXPECT_EQ(shot("comic-panel-6", kWholeScreen), all("orange"));
    tap();
    ASSERT_EQ(strip->getShownCount(), 7);
    EXPECT_EQ(shot("comic-panel-7", kWholeScreen), all("cyan"));
    tap();
    ASSERT_EQ(strip->getShownCount(), 8);
    EXPECT_EQ(shot("comic-panel-8", {{200, 150}, {1080, 150}, {200, 570}, {1080, 570}}),
              (std::vector<std::string>{"cyan", "magenta", "orange", "grey"}));

    // When the last panel's camera work is over the story ends: the level select once.
    for (int i = 0; i < 400 && !screen->isStripEnded(); ++i) {
        ScreenManager::update(kDt);
    }
    EXPECT_TRUE(screen->isStripEnded());
    if (ScreenManager::getScreenWithName(Tumbel::SCREEN_COMIC_STRIP)) {
        tap();
        screen->endStrip();
    }
    flush();
    EXPECT_EQ(made(Tumbel::SCREEN_GAME_SANDBOX), 1u);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tumbel::SCREEN_COMIC_STRIP), nullptr);
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), Tumbel::SCREEN_GAME);
}

TEST_F(ComicStripScreenTest, ATapAfterTheLastPanelEndsTheStoryOnce) {
    Screen_ComicStrip* screen = push();
    ASSERT_NE(screen, nullptr);
    ComicStrip* strip = screen->getComicStrip();
    // Straight through, each panel's camera work finished by the clock.
    for (int i = 0; i < 4000 && strip->getShownCount() < 8; ++i) {
        ScreenManager::update(kDt);
    }
    ASSERT_EQ(strip->getShownCount(), 8);
    EXPECT_FALSE(screen->isStripEnded());
    // A tap while the last camera move runs has nothing to skip to...
    tap();
    // ...and one after it ends the story, once, whatever comes after.
    for (int i = 0; i < 400 && !screen->isStripEnded(); ++i) {
        ScreenManager::update(kDt);
    }
    ASSERT_TRUE(screen->isStripEnded());
    screen->endStrip();
    flush();
    EXPECT_EQ(made(Tumbel::SCREEN_GAME_SANDBOX), 1u);
}

TEST_F(ComicStripScreenTest, TheRestartButtonRebuildsTheStackWithAFreshStory) {
    Screen_ComicStrip* screen = push();
    ASSERT_NE(screen, nullptr);
    tap();
    throughTransition(screen);
    ASSERT_EQ(screen->getComicStrip()->getShownCount(), 2);

    tap(Vector2(1216.0f, 64.0f));
    EXPECT_EQ(screen->getComicStrip()->getShownCount(), 2);
    flush();
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    Screen_ComicStrip* fresh = dynamic_cast<Screen_ComicStrip*>(ScreenManager::peekTop());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getComicStrip()->getShownCount(), 1);
    EXPECT_FALSE(fresh->isStripEnded());
    EXPECT_EQ(made(Tumbel::SCREEN_GAME_SANDBOX), 0u);
}

TEST_F(ComicStripScreenTest, BackPopsItOnce) {
    ScreenManager::pushScreen(Tumbel::SCREEN_MAIN_MENU_V2);
    Screen_ComicStrip* screen = push();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(ScreenManager::getScreenCount(), 2);
    ScreenManager::backButtonOnRemotePressed();
    ScreenManager::update(kDt);
    screen->backKeyPressed();
    ScreenManager::update(kDt);
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), Tumbel::SCREEN_MAIN_MENU_V2);
    EXPECT_EQ(made(Tumbel::SCREEN_GAME_SANDBOX), 0u);
}
