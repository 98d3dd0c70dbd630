// The two dormant screens, driven as their later pushers will: the content-switch screen
// (540) on the real stack and the texture reload screen (518) in the screen manager's
// restore slot, over the built content.
#include "Vostrel/animation/CharacterManager.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_GameTransition.h"
#include "game/screens/menus/Screen_GraphicsContextRestore.h"
#include "game/settings/GameSettings.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/content/ContentGLTest.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/MessageCounter.h"

#include <gtest/gtest.h>

#include <map>

using namespace Vostrel;
using Tumbel::Screen_GameTransition;
using Tumbel::Screen_GraphicsContextRestore;

namespace {

using TestSupport::MessageCounter;

// Loaded by loadLevelContent and expected to go at the content switch's third update when
// unloading was asked for.
char const* const kLevelAtlases[] = {"/Tumbel/Textures/objects.imagelist", "/Tumbel/Textures/particles.imagelist",
                                     "/Tumbel/Textures/stars.imagelist"};
// Has to stay loaded through every content switch; the reload test also loads it before taking its
// button texture.
char const* const kUiAtlas = "/Tumbel/Textures/ui_atlas.imagelist";

// Pixels brighter than black in a box of the framebuffer (y from the top).
size_t litPixels(int x, int y, int w, int h) {
    // Four bytes per pixel, red first; alpha is read but not counted.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    // GL counts rows from the bottom, so a box at y 480 and 30 high starts at row 720 - 480 - 30 =
    // 210. The rows arrive bottom up, which makes no difference to a count.
    glReadPixels(x, 720 - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // The channels are ORed, not compared one by one: 10 | 5 = 15 stays dark, while 16 | 1 =
        // 17 counts as lit.
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) > 16 ? 1 : 0;
    }
    return lit;
}

void clearScreen() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

class ContentScreensTest : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        if (!setUpContent()) {
            return;
        }
        mountTextureArchive();
        // The same 1280 x 720 that litPixels and the probe boxes below are written for.
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        ScreenManager::addScreenLoader(mFactory, 50);
    }
    void TearDown() override {
        if (!gl) {
            return;
        }
        // The restore slot is separate from the stack, so popAllScreens alone is not relied on to
        // empty it.
        ScreenManager::popGraphicsContextRestoreScreen();
        ScreenManager::popAllScreens();
        // Pops are only queued until a commit and an update apply them; both run here while the
        // factory is still registered.
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ScreenManager::removeScreenLoader(mFactory);
        SoundManager::teardown();
        // The id that loadLevelContent adds; the character manager is shared, so an actor left
        // there would reach the next test.
        CharacterManager::getInstancePtr()->removeSkeletonActorWithID(1000);
        ContentGLTest::TearDown();
    }

    // Pushes 540 alone, as its pushers do, and lets the plain commit apply: that update of
    // the stack is also the screen's first.
    Screen_GameTransition* pushTransition(PropertyList const& properties) {
        // Clears the screen left by the previous pass of a loop, so the lookup below can only find
        // the new one.
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(Tumbel::SCREEN_GAME_TRANSITION, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        // Null when the screen is missing or of another type, so callers assert on it first.
        return dynamic_cast<Screen_GameTransition*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME_TRANSITION));
    }

    // Sets up everything the switch can unload, plus the UI atlas it must spare. Each pass calls
    // it again, because an unloading pass leaves nothing behind to check.
    void loadLevelContent() {
        for (char const* atlas : kLevelAtlases) {
            TextureManager::getManager()->loadTextureAtlas(atlas, SharedPtr<Callback>());
        }
        TextureManager::getManager()->loadTextureAtlas(kUiAtlas, SharedPtr<Callback>());
        CharacterManager::getInstancePtr()->addSkeletonActor(1000, new SkeletonActor());
        // Called only so that the sound manager exists, which gives hasInstance something to lose.
        SoundManager::getInstancePtr();
    }

    tvkit::testing::FakePlatform mFake;
    Tumbel::ScreenLoader mLoader;
    // Bound to mLoader, which must stay declared above it so that it is constructed first.
    // TearDown has to pass this same pointer to unregister the loader.
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace

TEST_F(ContentScreensTest, TheContentSwitchShowsItsLayoutForThreeUpdatesAndUnloadsOnlyWhenAsked) {
    if (!gl) {
        return;
    }
    // 0 leaves the property out, 2 is set but is not the value that unloads, and 1 is the only one
    // that does.
    for (int asked : {0, 2, 1}) {
        SCOPED_TRACE(asked);
        loadLevelContent();
        int cleared = 0;
        Tumbel::ScreenSettings::hooks().clearNotifications = [&cleared] { ++cleared; };
        MessageCounter messages;
        PropertyList properties;
        if (asked) {
            properties["UnloadCharacters"] = asked;
        }
        Screen_GameTransition* screen = pushTransition(properties);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(cleared, 1);
        // The hook captures a local of this pass by reference, so it must be dropped before that
        // local goes out of scope.
        Tumbel::ScreenSettings::hooks().clearNotifications = nullptr;

        bool const unloads = asked == 1;
        for (int update = 1; update <= 5; ++update) {
            // Update 1 already ran inside pushTransition; calling it again here would put the
            // count one ahead.
            if (update > 1) {
                screen->update(0.016f, true);
            }
            // The count runs 1, 2, 3, 3, 3: it stops at three however many updates follow.
            EXPECT_EQ(screen->getFrameCount(), std::min(update, 3)) << update;
            bool const gone = unloads && update >= 3;
            EXPECT_EQ(CharacterManager::getInstancePtr()->getSkeletonActor(1000) == nullptr, gone) << update;
            EXPECT_EQ(SoundManager::hasInstance(), !gone) << update;
            for (char const* atlas : kLevelAtlases) {
                EXPECT_EQ(TextureManager::getManager()->isAtlasLoaded(atlas), !gone) << atlas << " " << update;
            }
            EXPECT_TRUE(TextureManager::getManager()->isAtlasLoaded(kUiAtlas));
            // Drawn while showing, nothing once finished.
            clearScreen();
            screen->draw(1);
            EXPECT_EQ(litPixels(0, 0, 1280, 720) > 10000u, update < 3) << update;
        }
        // Five updates ran, so a count of one also shows that the finished screen does not send
        // the message again.
        EXPECT_EQ(messages.seen[MID_ContentUnloaded], unloads ? 1 : 0);
        // Passes that do not unload still hold actor 1000, and the next pass adds a new one under
        // the same id.
        CharacterManager::getInstancePtr()->removeSkeletonActorWithID(1000);
    }
}

TEST_F(ContentScreensTest, UpdatesDuringACoveringTransitionCountNothing) {
    if (!gl) {
        return;
    }
    loadLevelContent();
    PropertyList properties;
    // Unloading is asked for so that wrongly counted updates would show: the third would take the
    // atlases away.
    properties["UnloadCharacters"] = 1;
    ScreenManager::pushScreen(Tumbel::SCREEN_GAME_TRANSITION, properties);
    ScreenManager::commitScreenChanges(0u, 0.5f);
    int transitionUpdates = 0;
    // Half a second in steps of 0.05 is about ten rounds; the limit of 200 only stops a transition
    // that never ends.
    for (int i = 0; i < 200 && ScreenManager::isTransitioning(); ++i) {
        if (auto* screen = dynamic_cast<Screen_GameTransition*>(
                ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME_TRANSITION))) {
            screen->update(0.05f, true);
            EXPECT_EQ(screen->getFrameCount(), 0);
            ++transitionUpdates;
        }
        ScreenManager::update(0.05f);
    }
    // Without this the test could pass with the check inside the loop never reached.
    EXPECT_GT(transitionUpdates, 0);
    auto* screen = dynamic_cast<Screen_GameTransition*>(ScreenManager::getScreenWithName(Tumbel::SCREEN_GAME_TRANSITION));
    ASSERT_NE(screen, nullptr);
    // The request is still pending: the transition used up none of the three updates that lead to
    // the unload.
    EXPECT_TRUE(screen->willUnload());
    EXPECT_TRUE(TextureManager::getManager()->isAtlasLoaded(kLevelAtlases[0]));
}

TEST_F(ContentScreensTest, TheReloadScreenBringsBackOneTexturePerFrameAndRemovesItself) {
    if (!gl) {
        return;
    }
    TextureManager* textures = TextureManager::getManager();
    textures->loadTextureAtlas(kUiAtlas, SharedPtr<Callback>());
    SharedPtr<Texture> logo = textures->getTexture("/Tumbel/Textures/loading_logo.png");
    SharedPtr<Texture> button = textures->getTexture("/Tumbel/Textures/btn_back.png");
    ASSERT_TRUE(button && button->hasGLTexture());

    // The context is lost: every GL name we know of is deleted, the manager forgets them all.
    for (SharedPtr<Texture> const& texture : {logo, button}) {
        GLuint name = texture->getTextureName();
        glDeleteTextures(1, &name);
    }
    // The texture objects live on through the shared pointers; only their GL side is gone, so the
    // same button can be checked and drawn after the reload.
    textures->invalidateTextures();
    ASSERT_FALSE(button->hasGLTexture());

    ScreenManager::pushGraphicsContextRestoreScreen(Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE, PropertyList());
    auto* first = dynamic_cast<Screen_GraphicsContextRestore*>(
        ScreenManager::getScreenWithName(Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE));
    ASSERT_NE(first, nullptr);
    // Kept in a local because the screen no longer exists when the total is compared after the
    // loop.
    unsigned int const n = first->getTexturesToLoad();
    EXPECT_GT(n, 0u);
    EXPECT_EQ(int(n), textures->countInvalidateTextures());

    unsigned int frames = 0;
    bool wroteArtefact = false;
    // Looked up every frame: the last update deletes the screen.
    while (auto* screen = dynamic_cast<Screen_GraphicsContextRestore*>(
               ScreenManager::getScreenWithName(Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE))) {
        // With n = 4, frames 1 to 4 load a texture each and frame 5 removes the screen; finding it
        // again with frames at 5 fails here.
        ASSERT_LE(frames, n) << "the screen must be gone after n + 1 frames";
        auto* bar = dynamic_cast<Widget_ProgressBar*>(screen->getWidgetManager()->getWidget(1));
        ASSERT_NE(bar, nullptr);
        unsigned int const before = screen->getTexturesLoaded();
        screen->update(0.016f, true);
        ++frames;
        // On frame n + 1 the update has deleted the screen and its bar, so neither pointer may be
        // touched outside this branch.
        if (frames <= n) {
            EXPECT_EQ(before + 1, screen->getTexturesLoaded());
            // The bar shows the share done: 3 of 4 textures gives 0.75.
            EXPECT_FLOAT_EQ(bar->getValue(), float(frames) / float(n));
            // Integer division: n = 5 takes the picture at frame 2, and n = 1 at the first frame.
            if (!wroteArtefact && frames >= n / 2) {
                clearScreen();
                screen->draw(0);
                screen->draw(1);
                EXPECT_GT(litPixels(500, 470, 280, 50), 1000u) << "the bar shows";
                EXPECT_TRUE(TestSupport::writeFramebufferPNG(TestSupport::artefactDir() +
                                                             "/graphics_context_restore_midway.png"));
                wroteArtefact = true;
            }
        }
    }
    EXPECT_EQ(frames, n + 1);
    EXPECT_TRUE(wroteArtefact);
    EXPECT_FALSE(ScreenManager::isRestoreScreenPresent());
    EXPECT_EQ(textures->countInvalidateTextures(), 0);

    // An atlas image draws again from its reloaded page.
    ASSERT_TRUE(button->hasGLTexture());
    clearScreen();
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    // Bottom is 720 and top 0, so y runs downwards in pixels as it does in litPixels.
    glOrthof(0, 1280, 720, 0, -1, 1);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    // Centred on (640, 360) at 200 x 200, the quad covers x 540 to 740 and y 260 to 460, the box
    // counted below.
    batch.drawQuad(0, button, Vector2(640, 360), 0.0f, Vector2(200, 200), button->getTextureRect(), Color::White,
                   VCBM_MODULATE);
    // The count reads the framebuffer, so the batched quad has to be drawn out first.
    batch.flush();
    EXPECT_GT(litPixels(540, 260, 200, 200), 4000u);
}

TEST_F(ContentScreensTest, CaptionOnlyDrawsTheBlackScreenAndTheCaptionWithoutBackdropOrBar) {
    if (!gl) {
        return;
    }
    // The caption label is made only if its font exists, so the fonts must be loaded before the
    // screen is pushed.
    Tumbel::GameSettings::reloadGameFonts();
    ASSERT_NE(FontManager::getInstancePtr()->getFont("outlined"), nullptr);
    TextManager::mDictionary[ENGLISH_NTSC]["LOADING"] = "LOADING";
    for (int captionOnly : {0, 1}) {
        SCOPED_TRACE(captionOnly);
        PropertyList properties;
        properties["kDoNotshowLoadingScreen"] = captionOnly;
        ScreenManager::pushGraphicsContextRestoreScreen(Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE, properties);
        auto* screen = dynamic_cast<Screen_GraphicsContextRestore*>(
            ScreenManager::getScreenWithName(Tumbel::SCREEN_GRAPHICS_CONTEXT_RESTORE));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->isCaptionOnly(), captionOnly == 1);
        EXPECT_NE(screen->getWidgetManager()->getWidget(2), nullptr) << "the caption label exists with the font";

        clearScreen();
        screen->draw(0);
        EXPECT_EQ(litPixels(0, 0, 1280, 720), 0u) << "pass 0 draws nothing";
        clearScreen();
        screen->draw(1);
        // The backdrop's corner and the bar's middle: lit only with the widgets.
        EXPECT_EQ(litPixels(0, 0, 100, 100) > 5000u, captionOnly == 0);
        // The box holds 160 x 30 = 4800 pixels, so more than 2000 lit means a good part of the bar
        // is there.
        EXPECT_EQ(litPixels(560, 480, 160, 30) > 2000u, captionOnly == 0);
        // The caption at 0.8 of the height.
        EXPECT_GT(litPixels(540, 560, 200, 40), captionOnly ? 100u : 0u);
        // Empties the slot so that the next pass looks up its own screen and not this one.
        ScreenManager::popGraphicsContextRestoreScreen();
    }
    // The dictionary is static, so the entry added above would outlast the test.
    TextManager::clearAllLanguageStrings();
}
