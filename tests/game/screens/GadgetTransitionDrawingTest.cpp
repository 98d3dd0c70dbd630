// The gadget transition on the real screen stack with the built textures: a red screen
// swapped for a blue one under a commit naming transition 6, drawn frame by frame. The
// pieces frame the screen's top and bottom edges and the screens show undimmed between.

#include "game/screens/CustomTransitionLoader.h"
#include "game/screens/Transition_Gadget.h"

#include "tests/Vostrel/screens/ScreenSwapDrawing.h"
#include "tests/content/ContentTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vostrel;
using namespace TestScreens;

namespace {

// The drawings' solid colours (content/textures/ui_orb_*.png.tex).
Color const kIcon(150, 60, 200, 255);
Color const kOrbTop(235, 190, 40, 255);
Color const kOrbBottom(0, 175, 170, 255);
Color const kArmStripe(150, 155, 165, 255);
Color const kLongArmTop(60, 65, 90, 255);
Color const kLongArmBottom(120, 75, 35, 255);
Color const kMark(255, 255, 255, 255);

int const kTop = 36;     // 0.05 H
int const kBottom = 684; // 0.95 H
// The white mark lies at the outer end of each long arm: near the left edge on the left,
// and, mirrored, near the right edge on the right (the arm there is centred at 0.85 W).
int const kMarkLeft = 53;
int const kMarkRight = 1227;
int const kPlainLeft = 280;
int const kPlainRight = 1000;

class GadgetTransitionDrawingTest : public ScreenSwapDrawingTest {
protected:
    void SetUp() override {
        ScreenSwapDrawingTest::SetUp();
        if (!gl) {
            return;
        }
        ContentTest::mountContentFolder();
        ContentTest::mountTextureArchive();
        Tumbel::CustomTransitionLoader::init();
    }

    // The frame of pieces, with the given screen colour in the middle.
    static std::vector<Probe> framed(Color const& screen) {
        return {
            {640, 360, is(screen), "the screen, undimmed"},
            {200, 250, is(screen), "the screen, undimmed"},
            {640, kTop, is(kIcon, 8), "the icon over the orb"},
            {695, kTop, is(kOrbTop, 8), "the orb's upper half"},
            {640, kBottom, is(kOrbBottom, 8), "the orb's lower half"},
            {448, kTop, is(kArmStripe, 8), "a short arm"},
            {832, kBottom, is(kArmStripe, 8), "a short arm"},
            {kMarkLeft, kTop, is(kMark, 8), "the mark at the left arm's outer end"},
            {kPlainLeft, kTop, is(kLongArmTop, 8), "the upper long arm"},
            {kMarkRight, kTop, is(kMark, 8), "the mirrored mark at the right arm's outer end"},
            {kPlainRight, kTop, is(kLongArmTop, 8), "the mirrored upper long arm"},
            {kMarkLeft, kBottom, is(kMark, 8), "the mark at the left arm's outer end"},
            {kPlainLeft, kBottom, is(kLongArmBottom, 8), "the lower long arm"},
            {kMarkRight, kBottom, is(kMark, 8), "the mirrored mark at the right arm's outer end"},
            {kPlainRight, kBottom, is(kLongArmBottom, 8), "the mirrored lower long arm"},
            // Beside the pieces.
            {640, 150, is(screen), "the screen below the orb"},
            {1275, 360, is(screen), "the screen at the edge"},
        };
    }
};

} // namespace

TEST_F(GadgetTransitionDrawingTest, TheOrbFramesTheScreensWhileRedChangesToBlue) {
    startSwap(Tumbel::CustomTransitionLoader::kGadgetTransitionId, 1.0f, PropertyList());
    float const dt = 1.0f / 64.0f;
    int frames = 0;
    while (ScreenManager::isTransitioning() && frames < 200) {
        frame(dt);
        ++frames;
        if (frames == 16) {
            check("gadget-quarter", framed(kRed));
        } else if (frames == 48) {
            check("gadget-three-quarters", framed(kBlue));
        }
    }
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_GT(frames, 60);
    // Once finished no piece is left.
    frame(dt);
    check("gadget-end", {{640, kTop, is(kBlue), "blue"},
                         {640, kBottom, is(kBlue), "blue"},
                         {kMarkLeft, kTop, is(kBlue), "blue"},
                         {kMarkRight, kBottom, is(kBlue), "blue"},
                         {448, kTop, is(kBlue), "blue"},
                         {640, 360, is(kBlue), "blue"}});
}

TEST_F(GadgetTransitionDrawingTest, WithoutParametersNothingIsDrawn) {
    Tumbel::Transition_Gadget gadget;
    gadget.setup(1.0f);
    clearWindow();
    gadget.draw();
    glFinish();
    for (Probe const& probe : framed(kGreen)) {
        EXPECT_TRUE(near(at(probe.x, probe.y), kGreen)) << probe.x << ", " << probe.y;
    }
}
