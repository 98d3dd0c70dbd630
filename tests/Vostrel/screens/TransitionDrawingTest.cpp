// A red screen swapped for a blue one under each engine transition, drawn on the headless
// GL context: frames at a quarter, half and three quarters of the transition are saved as
// PNGs and checked at a few pixels.

#include "ScreenSwapDrawing.h"

#include "Vostrel/screens/Transition_Slide.h"
#include "tests/Vostrel/graphics/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;
using namespace TestScreens;
using TestSupport::GLTestContext;

namespace {

// One of the iris blades: an opaque grey.
bool isBlade(Color const& c) {
    return c.r == c.g && c.g == c.b && c.r >= 120;
}

class TransitionDrawingTest : public ScreenSwapDrawingTest {
protected:
    void check(std::string const& name, std::vector<Probe> const& probes) {
        ScreenSwapDrawingTest::check("transition-" + name, probes);
    }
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
        resetScreenManager(loaderCallback);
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
