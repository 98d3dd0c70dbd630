// A red screen swapped for a blue one under each engine transition, drawn on the headless
// GL context: frames at a quarter, half and three quarters of the transition are saved as
// PNGs and checked at a few pixels.

#include "RecordingScreens.h"

#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/screens/Transition_Slide.h"
#include "tests/Vostrel/graphics/TestFont.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;
using TestSupport::GLTestContext;

namespace {

// A screen filled with one colour, drawn the way the game's screens draw.
class ColourScreen : public TestScreens::RecordingScreen {
public:
    ColourScreen(unsigned int name, Color colour) : RecordingScreen(name), mColour(colour) {}
    void draw(int) override {
        Vector2 const screen = ScreenCoord::getScreenResolution();
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.11f);
        mBatch.drawQuadColored(screen * 0.5f, 0.0f, screen, mColour);
        mBatch.flush();
    }

private:
    Color mColour;
    SpriteBatch mBatch;
};

Color const kRed(255, 0, 0, 255);
Color const kBlue(0, 0, 255, 255);
Color const kBlack(0, 0, 0, 255);
// What shows where nothing is drawn at all.
Color const kGreen(0, 255, 0, 255);

struct Probe {
    // Screen pixels, y down.
    int x, y;
    std::function<bool(Color const&)> accepts;
    char const* what;
};

bool near(Color const& a, Color const& b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::function<bool(Color const&)> is(Color const& expected, int tolerance = 6) {
    return [expected, tolerance](Color const& c) { return near(c, expected, tolerance); };
}

// One of the iris blades: an opaque grey.
bool isBlade(Color const& c) {
    return c.r == c.g && c.g == c.b && c.r >= 120;
}

std::string describe(Color const& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class TransitionDrawingTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (!gl) {
            return;
        }
        GLExtensions::fetchOESFunctions();
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        std::srand(11);
        loader.makers[TestScreens::SCREEN_A] = [] { return new ColourScreen(TestScreens::SCREEN_A, kRed); };
        loader.makers[TestScreens::SCREEN_B] = [] { return new ColourScreen(TestScreens::SCREEN_B, kBlue); };
        loaderCallback = CreateMemberCallbackPtr(loader, &TestScreens::TestScreenLoader::screenFromName);
        ScreenManager::addScreenLoader(loaderCallback, 50);
    }
    void TearDown() override {
        if (gl) {
            // A transition left running would hold the next test's screen changes.
            for (int i = 0; i < 1000 && ScreenManager::isTransitioning(); ++i) {
                ScreenManager::update(1.0f / 64.0f);
            }
            TestScreens::resetScreenManager(loaderCallback);
            FontManager::getInstancePtr()->removeAllFonts();
        }
    }

    // The red screen on the stack, then a swap to the blue one under the transition.
    void startSwap(unsigned int id, float duration, PropertyList const& parameters) {
        ScreenManager::pushScreen(TestScreens::SCREEN_A);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ScreenManager::swapScreen(TestScreens::SCREEN_B);
        ScreenManager::commitScreenChanges(id, duration, parameters);
        ASSERT_TRUE(ScreenManager::isTransitioning());
    }

    // One frame as the game runs it: update, then draw everything onto the window.
    void frame(float dt) {
        ScreenManager::update(dt);
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::setViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::draw(ScreenManager::DrawMode_All);
        glFinish();
    }

    Color at(int x, int y) const {
        uint32_t const p = gl->pixel(x, GLTestContext::kHeight - 1 - y);
        return Color(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24));
    }

    void check(std::string const& name, std::vector<Probe> const& probes) {
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/transition-" + name + ".png");
        for (Probe const& probe : probes) {
            Color const c = at(probe.x, probe.y);
            EXPECT_TRUE(probe.accepts(c)) << name << ": at (" << probe.x << ", " << probe.y << ") expected "
                                          << probe.what << ", found " << describe(c);
        }
    }

    TestScreens::TestScreenLoader loader;
    SharedPtr<Callback> loaderCallback;
};

struct KindCase {
    unsigned int id;
    char const* name;
    std::vector<Probe> quarter, half, threeQuarters;
};

} // namespace

TEST_F(TransitionDrawingTest, RedSwitchesToBlueUnderEveryEngineKind) {
    std::vector<KindCase> const cases = {
        // The cover comes up from below and leaves through the top.
        {0,
         "wipe",
         {{640, 100, is(kRed), "red above the cover"}, {640, 650, is(kBlack), "the cover"}},
         {{640, 360, is(kBlack), "the cover"},
          {5, 5, is(kBlack), "the cover"},
          {1275, 715, is(kBlack), "the cover"}},
         {{640, 100, is(kBlue), "blue"}, {640, 650, is(kBlue), "blue"}}},
        // Half-way dark red, black, half-way dark blue.
        {1,
         "fade",
         {{640, 360, is(Color(127, 0, 0, 255), 3), "dimmed red"},
          {10, 700, is(Color(127, 0, 0, 255), 3), "dimmed red"}},
         {{640, 360, is(kBlack), "black"}, {10, 10, is(kBlack), "black"}},
         {{640, 360, is(Color(0, 0, 127, 255), 3), "dimmed blue"}}},
        // Checked block by block below.
        {2, "block", {}, {{640, 360, is(kBlack), "a block"}, {64, 24, is(kBlack), "a block"}}, {}},
        // The image of the red screen is pushed up by a black mask; the blue one follows it.
        {3,
         "slide",
         {{640, 100, is(kRed), "the red image"}, {640, 650, is(kBlack), "the mask"}},
         {{640, 100, is(kBlack), "the mask"}, {640, 650, is(kBlack), "the mask"}},
         {{640, 100, is(kBlack), "the mask"}, {640, 650, is(kBlue), "the blue image"}}},
        // The blades close over the corners first and meet in the middle.
        {4,
         "iris",
         {{640, 360, is(kRed), "red in the opening"},
          {3, 3, isBlade, "a blade"},
          {1276, 716, isBlade, "a blade"}},
         {{640, 360, isBlade, "a blade"}, {300, 200, isBlade, "a blade"}, {1000, 600, isBlade, "a blade"}},
         {{640, 360, is(kBlue), "blue in the opening"}, {3, 716, isBlade, "a blade"}}},
        // Nothing covers the screens: they change at the covered phase.
        {5,
         "widget-slide",
         {{640, 360, is(kRed), "red"}},
         {{640, 360, is(kRed), "red (not yet swapped)"}},
         {{640, 360, is(kBlue), "blue"}}},
    };

    float const dt = 1.0f / 64.0f;
    for (KindCase const& c : cases) {
        SCOPED_TRACE(c.name);
        startSwap(c.id, 1.0f, PropertyList());
        int frames = 0;
        while (ScreenManager::isTransitioning() && frames < 200) {
            frame(dt);
            ++frames;
            if (frames == 16) {
                check(std::string(c.name) + "-1of4", c.quarter);
            } else if (frames == 32) {
                check(std::string(c.name) + "-2of4", c.half);
            } else if (frames == 48) {
                check(std::string(c.name) + "-3of4", c.threeQuarters);
            }
            if (c.id == 2 && (frames == 16 || frames == 48)) {
                // Half of the 10 by 15 blocks are up at either quarter.
                int black = 0;
                int other = 0;
                for (int row = 0; row < 15; ++row) {
                    for (int column = 0; column < 10; ++column) {
                        Color const p = at(column * 128 + 64, row * 48 + 24);
                        if (near(p, kBlack)) {
                            ++black;
                        } else if (near(p, frames == 16 ? kRed : kBlue)) {
                            ++other;
                        }
                    }
                }
                EXPECT_EQ(75, black) << "frame " << frames;
                EXPECT_EQ(75, other) << "frame " << frames;
            }
        }
        EXPECT_FALSE(ScreenManager::isTransitioning());
        EXPECT_GT(frames, 60);
        // Once finished nothing of the transition is left.
        frame(dt);
        check(std::string(c.name) + "-after",
              {{640, 360, is(kBlue), "blue"}, {2, 2, is(kBlue), "blue"}, {1277, 717, is(kBlue), "blue"}});
        TestScreens::resetScreenManager(loaderCallback);
        ScreenManager::addScreenLoader(loaderCallback, 50);
    }
}

TEST_F(TransitionDrawingTest, TheSlideRendersIntoAScreenSizedTarget) {
    std::unique_ptr<Transition_Slide> slide(new Transition_Slide());
    ASSERT_NE(0u, slide->getFramebuffer());
    ASSERT_NE(0u, slide->getTexture());
    EXPECT_EQ(1280, slide->getTargetWidth());
    EXPECT_EQ(720, slide->getTargetHeight());
    EXPECT_FLOAT_EQ(0.625f, slide->getU());
    EXPECT_FLOAT_EQ(0.703125f, slide->getV());
    // 4 bits per channel where the driver renders into them, 8 otherwise.
    EXPECT_TRUE(slide->getTargetPixelType() == GL_UNSIGNED_SHORT_4_4_4_4 ||
                slide->getTargetPixelType() == GL_UNSIGNED_BYTE);
    GraphicsGL::bindFramebuffer(int(slide->getFramebuffer()));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_OES), glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
    GraphicsGL::bindFramebuffer(0);
    EXPECT_EQ(0, GraphicsGL::getBoundFramebuffer());
    slide.reset();
    EXPECT_EQ(0, GraphicsGL::getBoundFramebuffer());
}

TEST_F(TransitionDrawingTest, ACaptionFadesInWhiteAtTheCentreOverTheCover) {
    ASSERT_NE(nullptr, TestFont::normal());
    PropertyList parameters;
    parameters.setValueForKey(Transition::tk_fontName, Property("normal"));
    parameters.setValueForKey(Transition::tk_fontText, Property("LOADING"));
    startSwap(1, 1.0f, parameters);
    for (int i = 0; i < 32; ++i) {
        frame(1.0f / 64.0f);
    }
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/transition-caption.png");

    // White text in a band around the centre, black cover elsewhere.
    int white = 0;
    int left = 1280;
    int right = 0;
    for (int y = 340; y < 380; y += 2) {
        for (int x = 500; x < 780; ++x) {
            if (near(at(x, y), Color::White, 40)) {
                ++white;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(white, 40);
    // Centred: the text's ends lie about as far from the centre on either side.
    EXPECT_NEAR(640.0f, (left + right) * 0.5f, 6.0f);
    EXPECT_TRUE(near(at(640, 100), kBlack));
    EXPECT_TRUE(near(at(640, 650), kBlack));
}
