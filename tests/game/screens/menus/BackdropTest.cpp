// The menu and settings backdrops with the built content on the shared GL fixture: the
// scroll speed table, animate requests before and after the layout, the back key, the
// music request, the level start's scroll, and what each draws in which layer pass.
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/menus/BackdropDrawing.h"
#include "game/screens/menus/Screen_MenuBackground.h"
#include "game/screens/menus/Screen_SettingsBackground.h"
#include "game/settings/GameSettings.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_MenuBackground;
using Tumbel::Screen_SettingsBackground;
using Tumbel::ScreenSettings;

namespace {

float const kPi = 3.14159265358979f;

// Without TUMBEL_BINARY_DIR in the environment the content is looked for under the working
// directory, as "./content".
std::string contentDir() {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/content";
}

// The built content as the game sees it: the folder, then the texture archive over it, and
// the per-texture settings (the tiled layers repeat).
void mountContent() {
    // The handlers go into the FileManager singleton and no TearDown takes them out again, so they
    // outlast the fixture. The flag makes the SetUp of each later test skip the mounting;
    // otherwise the same folder and archive would be added once per test.
    static bool mounted = false;
    if (mounted) {
        return;
    }
    mounted = true;
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(contentDir(), 1);
    auto* archive =
        new FileManager::FH_ZipFileSystem(contentDir() + "/Tumbel/vostex.bin", "/Tumbel/Textures/");
    FileManager::getInstancePtr()->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, archive);
    TextureManager::getManager()->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
}

// A screen above the backdrops that paints one opaque rectangle in the layer-1 pass.
unsigned int const kCoverScreen = 9100;
// With the size below this covers x 800 to 1000 and y 150 to 250 from the top. The rows read
// elsewhere in the same test (300, 450, 705 and 712) stay clear of it, so moving or growing it can
// spoil those checks.
Vector2 const kCoverCentre(900.0f, 200.0f);
Vector2 const kCoverSize(200.0f, 100.0f);
Color const kCoverColor(250, 20, 200, 255);

// The menu backdrop draws in pass 0 and this screen in pass 1, so its colour has to win at its
// centre. The empty overrides leave the draw as its only effect on a test.
class CoverScreen : public GameScreen {
public:
    CoverScreen() : GameScreen(kCoverScreen) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int layer) override {
        if (layer != 1) {
            return;
        }
        Tumbel::BackdropDrawing::begin(mBatch);
        mBatch.drawQuadColored(kCoverCentre, 0.0f, kCoverSize, kCoverColor);
        mBatch.flush();
    }
    SpriteBatch mBatch;
};

// The callback gets a ScreenLoaderRequest behind a void pointer and answers by filling in its
// screen. For another name it leaves the request as it is, so the game's factory, registered
// beside it, can answer instead.
struct CoverLoader {
    void screenFromName(void* data) {
        auto* request = static_cast<ScreenLoaderRequest*>(data);
        if (request->name == kCoverScreen) {
            request->screen = new CoverScreen();
        }
    }
};

// Channel 0 is the lowest byte, which is red, then come green and blue. The teal of the settings
// borders, rgba(20, 90, 100), so gives 20 for c = 0, 90 for c = 1 and 100 for c = 2.
int channel(uint32_t pixel, int c) {
    return static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

// The mean of each colour channel along a row (y from the top).
struct Mean {
    int r, g, b;
};

// SetUp gives the static ScreenManager two loaders, one for the cover and one for the game's own
// screens, and TearDown empties the stack before it takes them away. Tests either push screens
// through the manager or build one on the C++ stack and call enter, update and draw on it
// directly; the second way leaves the manager out of it.
class BackdropTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        GLExtensions::fetchOESFunctions();
        // The pixel coordinates in the tests are written for this size, such as the bottom band at
        // y 712 and the sampling up to x 1280.
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        mountContent();
        SoundManager::teardown();
        // These settings are static and would carry over from one test to the next. Tests that
        // need another storyline set it before they make their screen.
        GameSettings::currentStoryline = 1000;
        GameSettings::challenge2game = false;
        GameSettings::changeStoryline = false;
        // Two passes are enough here: pass 0 for the menu backdrop, pass 1 for the settings
        // backdrop and the cover.
        ScreenManager::setLayerCount(2);
        ScreenManager::addScreenLoader(mCoverLoader, 10);
        ScreenManager::addScreenLoader(mFactory, 50);
    }
    void TearDown() override {
        // A running transition holds widgets of the screens it slides: let it end first.
        for (int i = 0; i < 100 && ScreenManager::isTransitioning(); ++i) {
            // At most 100 steps of 0.1 s, so a transition that never ends costs 10 simulated
            // seconds and does not hang the run.
            ScreenManager::update(0.1f);
        }
        ScreenManager::update(0.0f);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        // Popping and committing need not empty the stack at once, so updates go on until no
        // screen is left, again with a limit of 100. The loaders and the sound manager go only
        // after this, when the screens no longer need them.
        for (int i = 0; i < 100 && (ScreenManager::isTransitioning() || ScreenManager::getScreenCount() > 0);
             ++i) {
            ScreenManager::update(0.1f);
        }
        // Removal needs the same callback objects that were added. They point at members of this
        // fixture, so leaving them registered would let the next test call into a destroyed
        // object.
        ScreenManager::removeScreenLoader(mCoverLoader);
        ScreenManager::removeScreenLoader(mFactory);
        SoundManager::teardown();
        MediaChannelTable::reset();
        GameSettings::currentStoryline = 0;
    }

    // The ids go from the bottom of the stack to the top. The commit and the update of zero length
    // bring the screens in without using up any scroll time, so a test can read the starting
    // offsets afterwards.
    void push(std::vector<unsigned int> const& ids) {
        for (unsigned int id : ids) {
            ScreenManager::pushScreen(id);
        }
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    template <class T> T* live(unsigned int id) { return ScreenManager::getSpecificScreenWithName<T>(id); }

    // The cast is unchecked: id must name a widget that exists in the screen's layout and is a
    // label.
    static Widget_Label* label(GameScreen* screen, int id) {
        return static_cast<Widget_Label*>(screen->getWidgetManager()->getWidget(id));
    }
    // Scrolling moves the texture inside the label and not the label itself, so the position of
    // the texture rectangle is what tells how far a layer has gone.
    static Vector2 offset(GameScreen* screen, int id) { return label(screen, id)->mTextureRect.mPosition; }

    // A cleared frame with the premultiplied blending the frame before leaves behind (the
    // backdrops keep the blending they find for their first pass).
    void clear() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Pixel rows are GL order; y here is measured from the top of the screen.
    uint32_t at(int x, int yFromTop) {
        return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - yFromTop);
    }
    // Takes one pixel in eight, 160 samples for a row of 1280, and cuts the averages down to whole
    // numbers. A mean over the row tells the colour of a layer without depending on what the art
    // shows at one pixel.
    Mean rowMean(int yFromTop) {
        long sum[3] = {0, 0, 0};
        int n = 0;
        for (int x = 0; x < TestSupport::GLTestContext::kWidth; x += 8, ++n) {
            uint32_t p = at(x, yFromTop);
            for (int c = 0; c < 3; ++c) {
                sum[c] += static_cast<long>((p >> (8 * c)) & 0xFF);
            }
        }
        return Mean{static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
    }
    void savePNG(std::string const& name) {
        EXPECT_TRUE(TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + name));
    }

    tvkit::testing::FakePlatform mFake;
    CoverLoader mCovers;
    Tumbel::ScreenLoader mLoader;
    // The callbacks point into mCovers and mLoader. Members are built in the order of declaration
    // and destroyed in reverse, so these two have to stay below the objects they call.
    SharedPtr<Callback> mCoverLoader = CreateMemberCallbackPtr(mCovers, &CoverLoader::screenFromName);
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
};

} // namespace

// The expected values fit direction * sin(pi * timeLeft / duration) for the full curve and
// direction * sin(pi / 2 * timeLeft / duration) for ease-out only. With 0.75 of 1 s left the first
// gives sin(135 degrees) = 0.7071; with 1 of 2 s left the second gives sin(45 degrees), the same
// number.
TEST(MenuBackgroundSpeed, EasesInOverTheFirstHalfAndOutOverTheSecond) {
    Vector2 const right(1.0f, 0.0f);
    // Unit length, since 0.36 + 0.64 = 1, so the expected speeds need no further scaling.
    Vector2 const slanted(0.6f, 0.8f);
    float const s45 = std::sin(kPi / 4.0f);
    struct Case {
        Vector2 direction;
        float duration, timeLeft;
        bool easeOutOnly;
        Vector2 speed;
    } const cases[] = {
        // Duration 1: rest, full speed at half time, rest again.
        {right, 1.0f, 1.0f, false, {0.0f, 0.0f}},
        {right, 1.0f, 0.75f, false, {s45, 0.0f}},
        {right, 1.0f, 0.5f, false, {1.0f, 0.0f}},
        {right, 1.0f, 0.25f, false, {s45, 0.0f}},
        {right, 1.0f, 0.0f, false, {0.0f, 0.0f}},
        // Ease-out only over 2 s: full speed at once, falling to rest over the whole time.
        {slanted, 2.0f, 2.0f, true, slanted},
        {slanted, 2.0f, 1.0f, true, slanted * s45},
        {slanted, 2.0f, 0.0f, true, {0.0f, 0.0f}},
        // No duration: no speed, and no NaN.
        {right, 0.0f, 0.0f, false, {0.0f, 0.0f}},
        {right, -1.0f, 0.5f, true, {0.0f, 0.0f}},
    };
    for (Case const& c : cases) {
        Vector2 v = Tumbel::menuBackgroundScrollSpeed(c.direction, c.duration, c.timeLeft, c.easeOutOnly);
        EXPECT_NEAR(v.x, c.speed.x, 1e-5f) << c.duration << " " << c.timeLeft;
        EXPECT_NEAR(v.y, c.speed.y, 1e-5f) << c.duration << " " << c.timeLeft;
    }
}

TEST_F(BackdropTest, AnAnimateBeforeTheLayoutRunsOnceTheLayoutIsBuilt) {
    Screen_MenuBackground screen;
    Vector2 const first(0.0f, -2.0f);
    Vector2 const last(3.0f, 4.0f);
    // No layout exists yet, so both requests can only be kept. The second takes the place of the
    // first, which the 2 s found after enter() proves: the first asked for 5 s.
    screen.animate(first, 5.0f, false);
    screen.animate(last, 2.0f, true);
    EXPECT_TRUE(screen.isAnimatePending());
    // A pushed request does not replace the waiting one.
    PropertyList p;
    p["AnimateDirection"] = Vector2(1.0f, 0.0f);
    p["AnimateDuration"] = 9.0f;
    screen.loadPropertyList(p);
    screen.enter();
    EXPECT_FALSE(screen.isAnimatePending());
    ASSERT_EQ(screen.getAnimationInfo().size(), 3u);
    for (auto const& entry : screen.getAnimationInfo()) {
        int id = entry.first->getWidgetNameAsInt();
        EXPECT_FLOAT_EQ(entry.second.timeLeft, 2.0f) << id;
        // The three entries are the background layers 10 and 11 and the highlight 20. From id 20
        // on a widget counts as a highlight with factor 0.5; the background layers have factor 2.
        EXPECT_EQ(entry.second.isHilight, id >= 20 ? 1 : 0) << id;
        EXPECT_FLOAT_EQ(entry.second.speedFactor, id >= 20 ? 0.5f : 2.0f) << id;
    }
    // The last request: along (0.6, 0.8), at full speed from the start.
    Vector2 before = offset(&screen, 10);
    screen.update(0.1f, true);
    Vector2 moved = offset(&screen, 10) - before;
    // The time is counted down before the speed is taken, so the first frame of 0.1 s uses 1.9 s
    // left: sin(1.9 / 2 * pi / 2) = 0.9969, times 0.1 s and the factor 2 gives 0.1994. Along (0.6,
    // 0.8) that is 0.1196 in x and 0.1595 in y.
    float const expected = std::sin(1.9f / 2.0f * kPi / 2.0f) * 0.1f * 2.0f;
    EXPECT_NEAR(moved.x, 0.6f * expected, 1e-5f);
    EXPECT_NEAR(moved.y, 0.8f * expected, 1e-5f);

    // A widget below the first background id is no layer of the backdrop: it keeps still.
    auto* extra =
        new Widget_Label(5, Vector2(100, 100), Vector2(64, 64),
                         TextureManager::getManager()->getTexture("/Tumbel/Textures/menu_bg_far.png"));
    screen.getWidgetManager()->addWidget(extra, 0);
    int32_t ok = WidgetHelper::kLoadOK;
    // Calling the load callback by hand with a good result rebuilds the animation entries from the
    // widgets now in the manager, which is how the added label gets one without a new layout.
    screen._finishedLoadingWidgets(&ok);
    ASSERT_EQ(screen.getAnimationInfo().size(), 4u);
    // Id 5 is marked in the same way as a highlight, and highlights do not scroll.
    EXPECT_EQ(screen.getAnimationInfo().at(extra).isHilight, 1);
    screen.animate(Vector2(1.0f, 0.0f), 1.0f, true);
    Vector2 const still = extra->mTextureRect.mPosition;
    Vector2 const farBefore = offset(&screen, 10);
    screen.update(0.1f, true);
    EXPECT_EQ(extra->mTextureRect.mPosition, still);
    EXPECT_GT(offset(&screen, 10).x, farBefore.x);

    // A failed rebuild leaves no entries (none naming destroyed widgets); a request waits.
    int32_t failed = WidgetHelper::kLoadUnreadable;
    screen._finishedLoadingWidgets(&failed);
    EXPECT_TRUE(screen.getAnimationInfo().empty());
    screen.animate(Vector2(1.0f, 0.0f), 1.0f, true);
    EXPECT_TRUE(screen.isAnimatePending());
}

TEST_F(BackdropTest, PushedWithADirectionTheBackgroundLayersScrollToRestAndHighlightsStayStill) {
    PropertyList p;
    // Length 5 on purpose: the request has to be brought to unit length, (0.6, 0.8), or the layers
    // would scroll five times too fast.
    p["AnimateDirection"] = Vector2(3.0f, 4.0f);
    p["AnimateDuration"] = 2.0f;
    ScreenManager::pushScreen(Tumbel::SCREEN_MENU_BACKGROUND, p);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    auto* screen = live<Screen_MenuBackground>(Tumbel::SCREEN_MENU_BACKGROUND);
    ASSERT_NE(screen, nullptr);
    Vector2 const far0 = offset(screen, 10), near0 = offset(screen, 11), hilight0 = offset(screen, 20);
    float lastStep = 1e9f;
    // 20 frames of 0.1 s use up the whole 2 s, so the last frame brings the layers to rest.
    for (int frame = 0; frame < 20; ++frame) {
        Vector2 before = offset(screen, 10);
        ScreenManager::update(0.1f);
        Vector2 step = offset(screen, 10) - before;
        // Always along (0.6, 0.8), and slower every frame: it started at full speed.
        EXPECT_NEAR(step.x * 0.8f, step.y * 0.6f, 1e-5f) << frame;
        EXPECT_LT(step.length(), lastStep) << frame;
        lastStep = step.length();
    }
    // With factor 2 the 20 eased steps add up to about 2.4, so a limit of 1 leaves ample room
    // while still ruling out a layer that hardly moved.
    EXPECT_GT((offset(screen, 10) - far0).length(), 1.0f);
    Vector2 const farMoved = offset(screen, 10) - far0, nearMoved = offset(screen, 11) - near0;
    EXPECT_NEAR(nearMoved.x, farMoved.x, 1e-4f);
    EXPECT_NEAR(nearMoved.y, farMoved.y, 1e-4f);
    EXPECT_EQ(offset(screen, 20), hilight0);
    // At rest after 2 s.
    Vector2 const rest = offset(screen, 10);
    ScreenManager::update(0.5f);
    EXPECT_EQ(offset(screen, 10), rest);
    for (auto const& entry : screen->getAnimationInfo()) {
        EXPECT_EQ(entry.second.timeLeft, 0.0f);
    }
}

TEST_F(BackdropTest, RequestsWithoutAHeadingOrADurationMoveNothing) {
    Screen_MenuBackground screen;
    screen.enter();
    // Taken once for all cases on the same screen, so a drift left by one request would also fail
    // the cases after it.
    Vector2 const start = offset(&screen, 10);
    // NaN compares false with any number, so a check such as "duration <= 0" would let it through.
    // Once added to an offset it would stay there for good.
    float const nan = std::nanf("");
    float const inf = INFINITY;
    struct Case {
        Vector2 direction;
        float duration;
    } const cases[] = {
        {{0.0f, 0.0f}, 1.0f}, {{nan, 1.0f}, 1.0f},   {{inf, 0.0f}, 1.0f},
        {{0.0f, 1.0f}, 0.0f}, {{0.0f, 1.0f}, -2.0f}, {{0.0f, 1.0f}, nan},
    };
    for (Case const& c : cases) {
        TestSupport::LogCapture log;
        screen.animate(c.direction, c.duration, false);
        EXPECT_FALSE(screen.isAnimatePending());
        for (int i = 0; i < 5; ++i) {
            screen.update(0.1f, true);
        }
        Vector2 now = offset(&screen, 10);
        EXPECT_EQ(now, start) << c.direction.x << "," << c.direction.y << " over " << c.duration;
    }
}

TEST_F(BackdropTest, TheLevelStartScrollsTheLiveMenuBackdropAgainstTheSlide) {
    // The menu backdrop lies under the settings one here, so the level start has to find it by its
    // name on the stack and not as the top screen.
    push({Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_SETTINGS_BACKGROUND});
    auto* screen = live<Screen_MenuBackground>(Tumbel::SCREEN_MENU_BACKGROUND);
    ASSERT_NE(screen, nullptr);
    Vector2 const start = offset(screen, 10);
    ScreenSettings::goGame(PropertyList());
    EXPECT_TRUE(ScreenManager::isTransitioning());
    for (auto const& entry : screen->getAnimationInfo()) {
        EXPECT_FLOAT_EQ(entry.second.timeLeft, 1.0f);
    }
    // Eased in from rest: the first frame moves little, downwards only.
    ScreenManager::update(0.1f);
    Vector2 step = offset(screen, 10) - start;
    EXPECT_EQ(step.x, 0.0f);
    EXPECT_GT(step.y, 0.0f);
    // Full speed would move 0.1 s * 2 = 0.2 in a frame, and the limit is half of that. Eased in
    // over 1 s, the first frame has 0.9 s left and moves sin(0.9 pi) * 0.2, about 0.062.
    EXPECT_LT(step.y, 0.1f * 2.0f * 0.5f);
}

TEST_F(BackdropTest, TheBackKeyChangesNothingOnTheStack) {
    for (unsigned int id : {Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_SETTINGS_BACKGROUND}) {
        push({id});
        GameScreen* screen = ScreenManager::peekTop();
        ASSERT_NE(screen, nullptr) << id;
        // Two presses with an update after each, so a transition or a pop that only takes effect
        // in the next update would show as well.
        for (int i = 0; i < 2; ++i) {
            ScreenManager::backButtonOnRemotePressed();
            ScreenManager::update(0.1f);
        }
        EXPECT_FALSE(ScreenManager::isTransitioning()) << id;
        EXPECT_EQ(ScreenManager::getScreenCount(), 1) << id;
        EXPECT_EQ(ScreenManager::peekTop(), screen) << id;
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(BackdropTest, MenuMusicIsAskedForOnlyWhenNothingPlays) {
    struct Case {
        unsigned int screen;
        int storyline;
        bool musicPlaying;
        int requested;
    } const cases[] = {
        {Tumbel::SCREEN_MENU_BACKGROUND, 1000, false, 0},
        {Tumbel::SCREEN_MENU_BACKGROUND, 1002, false, 0},
        {Tumbel::SCREEN_MENU_BACKGROUND, 1001, false, -1},
        {Tumbel::SCREEN_MENU_BACKGROUND, 1000, true, 7},
        {Tumbel::SCREEN_SETTINGS_BACKGROUND, 1001, false, 0},
        {Tumbel::SCREEN_SETTINGS_BACKGROUND, 1000, true, 7},
    };
    // Expected 0 is the menu's music group, -1 means that nothing was asked for, and 7 means that
    // the request already there was left alone. The manager is torn down and set up again for each
    // case, so no request carries over to the next.
    for (Case const& c : cases) {
        SoundManager::teardown();
        SoundManager* sound = SoundManager::getInstancePtr();
        ASSERT_TRUE(sound->init("/Tumbel/Audio/sounds.xml", 16000));
        if (c.musicPlaying) {
            sound->mRequestedMusicGroup = 7;
            // The request alone is not enough: the update starts the music, and the screen pushed
            // below must find it playing.
            sound->update(0.0f);
            ASSERT_TRUE(sound->isMusicPlaying());
        }
        GameSettings::currentStoryline = c.storyline;
        push({c.screen});
        EXPECT_EQ(sound->mRequestedMusicGroup, c.requested) << c.screen << " storyline " << c.storyline;
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
}

TEST_F(BackdropTest, MenuBackdropDrawsInTheLayerZeroPassAndScrollsUnderItsStillHighlight) {
    push({Tumbel::SCREEN_MENU_BACKGROUND, kCoverScreen});
    auto* screen = live<Screen_MenuBackground>(Tumbel::SCREEN_MENU_BACKGROUND);
    ASSERT_NE(screen, nullptr);
    // Nothing in the layer-1 pass.
    clear();
    // Drawn directly and not through the manager, which would also paint the cover in this pass.
    screen->draw(1);
    EXPECT_EQ(at(640, 300), TestSupport::rgba(0, 0, 0));

    clear();
    ScreenManager::draw(ScreenManager::DrawMode_Screens);
    savePNG("menu-background-0.png");
    // The far layer is blue; the screen above covers it with its own colour; the highlight
    // band is opaque green at the bottom.
    Mean sky = rowMean(450);
    EXPECT_GT(sky.b, sky.r + 40);
    EXPECT_EQ(at(static_cast<int>(kCoverCentre.x), static_cast<int>(kCoverCentre.y)),
              TestSupport::rgba(kCoverColor.r, kCoverColor.g, kCoverColor.b));
    uint32_t band = at(640, 712);
    EXPECT_GT(channel(band, 1), channel(band, 0) + 40);
    EXPECT_GT(channel(band, 1), channel(band, 2) + 40);

    std::vector<uint32_t> skyRow, bandRow;
    // 64 samples per row, 20 pixels apart. The rows at 300 and 705 are read again at the same
    // places after the scroll.
    for (int x = 0; x < 1280; x += 20) {
        skyRow.push_back(at(x, 300));
        bandRow.push_back(at(x, 705));
    }
    screen->animate(Vector2(1.0f, 0.0f), 1.0f, false);
    // Five frames of 0.1 s reach the middle of the eased second, where the speed peaks. The offset
    // has then grown by about 0.73.
    for (int i = 0; i < 5; ++i) {
        ScreenManager::update(0.1f);
    }
    clear();
    ScreenManager::draw(ScreenManager::DrawMode_Screens);
    savePNG("menu-background-1.png");
    int changed = 0;
    for (size_t i = 0; i < skyRow.size(); ++i) {
        changed += skyRow[i] != at(static_cast<int>(i) * 20, 300) ? 1 : 0;
        EXPECT_EQ(bandRow[i], at(static_cast<int>(i) * 20, 705)) << i;
    }
    // More than half of the samples must differ and not the whole row, because a plain stretch of
    // sky can show the same colour before and after the scroll.
    EXPECT_GT(changed, static_cast<int>(skyRow.size()) / 2);
}

TEST_F(BackdropTest, TheBonusStorylineHasItsOwnBackdrop) {
    GameSettings::currentStoryline = 1002;
    Screen_MenuBackground screen;
    screen.enter();
    ASSERT_EQ(screen.getAnimationInfo().size(), 3u);
    clear();
    screen.draw(0);
    // Dusk purple instead of blue.
    Mean sky = rowMean(450);
    EXPECT_GT(sky.r, sky.g + 30);
    EXPECT_GT(sky.b, sky.g + 30);
}

TEST_F(BackdropTest, SettingsBackdropDrawsInTheLayerOnePassWithItsShadeDarkeningTheGround) {
    Screen_SettingsBackground screen;
    screen.enter();
    clear();
    screen.draw(0);
    EXPECT_EQ(at(640, 360), TestSupport::rgba(0, 0, 0));

    clear();
    screen.draw(1);
    savePNG("settings-background.png");
    std::vector<uint32_t> shaded;
    std::vector<int> const xs = {300, 500, 640, 777, 900};
    for (int x : xs) {
        shaded.push_back(at(x, 360));
    }
    // The borders lie over everything: teal at the top and the bottom.
    EXPECT_EQ(at(640, 10), TestSupport::rgba(20, 90, 100));
    EXPECT_EQ(at(640, 710), TestSupport::rgba(20, 90, 100));

    Widget* shade = screen.getWidgetManager()->getWidget(2);
    ASSERT_NE(shade, nullptr);
    // The second drawing without the shade gives the bare ground at the same pixels, so the
    // comparison depends on no colour of the art.
    shade->setVisible(false);
    clear();
    screen.draw(1);
    for (size_t i = 0; i < xs.size(); ++i) {
        uint32_t ground = at(xs[i], 360);
        for (int c = 0; c < 3; ++c) {
            // The shade leaves 160/255 of each channel: a ground value of 200 comes out as 125.
            // The tolerance of 2 covers the rounding of the blending.
            EXPECT_NEAR(channel(shaded[i], c), channel(ground, c) * 160 / 255, 2)
                << xs[i] << " channel " << c;
        }
    }
    // Outside the shade the ground is as it was.
    EXPECT_NE(at(640, 90), TestSupport::rgba(0, 0, 0));
}
