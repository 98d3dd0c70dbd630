// The drawing kinds on the headless GL context: colour picker, progress bars, circle
// segments, timed button, slide wheel, clipped icon list and pager dots. Each frame is saved
// under build/test-artefacts/ and checked at pixels.
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/CircleHelper.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_IconList.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_ScrollableCamera.h"
#include "Vostrel/widgets/Widget_SlideWheel.h"
#include "Vostrel/widgets/Widget_TimedButton.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Vostrel;
using TestSupport::rgba;

namespace {

class WidgetsRender2 : public GraphicsTest::Screen2DTest {
protected:
    SharedPtr<Texture> solid(char const* name, Color color) {
        return SharedPtr<Texture>(createProgrammaticSolidColorTexture2D(name, 8, 8, color, TIMC_RGBA8888));
    }
    bool near(uint32_t expected, int x, int y, int tolerance = 4) {
        uint32_t const got = at(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((got >> shift) & 255u) - int((expected >> shift) & 255u)) > tolerance) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                              << expected;
                return false;
            }
        }
        return true;
    }
    // Pixels in the rectangle whose red channel exceeds 100.
    int reddish(int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += (at(x, y) & 255u) > 100 ? 1 : 0;
            }
        }
        return count;
    }
    static int greenOf(uint32_t p) { return int((p >> 8) & 255u); }
    static int blueOf(uint32_t p) { return int((p >> 16) & 255u); }
};

} // namespace

TEST_F(WidgetsRender2, PickerBarsSegmentsDialsAndIconList) {
    if (!gl) {
        return;
    }
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);

    // 3 x 3 picker, swatches 50 wide centred at 100, 150, 200 on each axis; cyan selected.
    Widget_ColorPicker picker(1, Vector2(150, 150), Vector2(150, 150), 3, 3, 1.0f);
    picker.setSelection(Color(0, 255, 255), false);
    picker.draw(&batch);

    // Progress bars 200 wide from x = 400, in the three modes at 0.25 and 0.5.
    SharedPtr<Texture> green = solid("bar-green", Color::Green);
    std::vector<std::unique_ptr<Widget_ProgressBar>> bars;
    float const values[] = {0.25f, 0.5f};
    for (int mode = 0; mode < 3; ++mode) {
        for (int v = 0; v < 2; ++v) {
            bars.emplace_back(new Widget_ProgressBar(10 + mode * 2 + v, Vector2(500, 60.0f + 40.0f * float(mode * 2 + v)),
                                                     Vector2(200, 20), SharedPtr<Texture>(), green, 0, 0, 0, 0,
                                                     Widget_ProgressBar::FillMode(mode)));
            bars.back()->updateValue(values[v]);
            bars.back()->draw(&batch);
        }
    }

    // Slide wheel of strips, 100 x 160 at (150, 450).
    Widget_SlideWheel wheel(20, Vector2(150, 450), Vector2(100, 160), solid("wheel-blue", Color::Blue));
    wheel.draw(&batch);

    // Icon list 150 x 120 at (500, 500), scrolled so that rows 0 and 2 are cut by the view.
    SharedPtr<Texture> yellow = solid("icon-yellow", Color::Yellow);
    Widget_IconList icons(30, Vector2(500, 500), Vector2(40, 40), 3, 120, 5, 10);
    for (int i = 0; i < 7; ++i) {
        icons.addIcon(yellow, 300 + i);
    }
    icons.mScroll = -25.0f;
    icons.draw(&batch);

    // Timed button, half its time left: elapsed half darkened, remaining ring around it.
    Widget_TimedButton button(40, Vector2(1000, 150), Vector2(80, 80), solid("timer-blue", Color::Blue),
                              solid("timer-grey", Color(128, 128, 128)), 10.0f);
    button.setTimeRemaining(5.0f);
    button.draw(&batch);
    batch.flush();

    // Segments of 90, 360 and 0 degrees, radius 50.
    CircleHelper::drawFilledCircleSegment(Vector2(800, 450), 0.0f, 50.0f, 90.0f, false, Color::Red);
    CircleHelper::drawFilledCircleSegment(Vector2(950, 450), 0.0f, 50.0f, 360.0f, false, Color::Red);
    CircleHelper::drawFilledCircleSegment(Vector2(1100, 450), 0.0f, 50.0f, 0.0f, false, Color::Red);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/widgets-dials.png");

    // Picker: white top row, red / cyan / grey middle row, black bottom row, white frame
    // around the selected cyan swatch.
    EXPECT_TRUE(near(rgba(255, 255, 255), 100, 100));
    EXPECT_TRUE(near(rgba(255, 255, 255), 200, 100));
    EXPECT_TRUE(near(rgba(255, 0, 0), 100, 150));
    EXPECT_TRUE(near(rgba(0, 255, 255), 150, 150));
    EXPECT_TRUE(near(rgba(128, 128, 128), 200, 150, 6));
    EXPECT_TRUE(near(rgba(0, 0, 0), 100, 200));
    EXPECT_TRUE(near(rgba(255, 255, 255), 176, 150));
    EXPECT_TRUE(near(rgba(255, 255, 255), 150, 124));

    // Bars: every fill starts at the left end and is value x 200 wide.
    for (int i = 0; i < 6; ++i) {
        int const y = 60 + 40 * i;
        int const end = 400 + int(200.0f * values[i % 2]);
        EXPECT_TRUE(near(rgba(0, 255, 0), 403, y)) << "bar " << i;
        EXPECT_TRUE(near(rgba(0, 255, 0), end - 3, y)) << "bar " << i;
        EXPECT_LT(greenOf(at(end + 3, y)), 100) << "bar " << i;
    }

    // Segments: a quarter of the disc, all of it, nothing.
    float const disc = float(M_PI) * 50.0f * 50.0f;
    EXPECT_NEAR(reddish(745, 395, 855, 505), disc / 4.0f, disc * 0.02f);
    EXPECT_NEAR(reddish(895, 395, 1005, 505), disc, disc * 0.02f);
    EXPECT_EQ(reddish(1045, 395, 1155, 505), 0);

    // Timed button: one half of the face darkened by the elapsed part, the ring beyond the face.
    int const left = blueOf(at(980, 150));
    int const right = blueOf(at(1020, 150));
    EXPECT_EQ(std::max(left, right), 255);
    EXPECT_NEAR(std::min(left, right), 102, 6);
    // The remaining ring shows beyond the face (radius 44 around a face of half-width 40).
    int ring = 0;
    for (Vector2 p : {Vector2(958, 150), Vector2(1042, 150), Vector2(1000, 108), Vector2(1000, 192)}) {
        ring = std::max(ring, int(at(int(p.x), int(p.y)) & 255u));
    }
    EXPECT_GT(ring, 75); // the background alone is 51

    // Slide wheel: its strips cover the padded height.
    EXPECT_TRUE(near(rgba(0, 0, 255), 150, 373));
    EXPECT_TRUE(near(rgba(0, 0, 255), 150, 450));
    EXPECT_TRUE(near(rgba(0, 0, 255), 150, 527));

    // Icon list: icons are cut at the view box (55 from the centre), not at the widget's box.
    EXPECT_TRUE(near(rgba(255, 255, 0), 450, 450));
    EXPECT_FALSE((at(450, 443) & 0xffffffu) == (rgba(255, 255, 0) & 0xffffffu));
    EXPECT_TRUE(near(rgba(255, 255, 0), 450, 550));
    EXPECT_FALSE((at(450, 557) & 0xffffffu) == (rgba(255, 255, 0) & 0xffffffu));
}

TEST_F(WidgetsRender2, PagerDotsSwitchTexture) {
    if (!gl) {
        return;
    }
    WidgetManager manager(nullptr, Vector2(1280, 720));
    auto* pager = new Widget_ScrollableCamera(1, Vector2(640, 360), Vector2(1280, 720));
    manager.addWidget(pager, 1);
    SharedPtr<Texture> const on = solid("dot-on", Color::White);
    SharedPtr<Texture> const off = solid("dot-off", Color::Blue);
    pager->mSliderOnTexture = on;
    pager->mSliderOffTexture = off;
    std::vector<std::unique_ptr<Widget_Group>> pages;
    for (int i = 0; i < 3; ++i) {
        // Pages one unit apart keep the dots (which follow the scroll) on screen.
        pages.emplace_back(new Widget_Group(10 + i, Vector2(float(i), 0), Vector2(1280, 720)));
        pager->addGroup(pages.back().get(), true);
    }
    pager->centerSliderAt(Vector2(0.5f, 0.5f));
    manager.update(0.1f);

    auto frame = [&](char const* name) {
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        manager.drawAll(batch);
        batch.flush();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/" + name);
    };
    // Three dots 32 wide, 48 apart, centred on x = 640.
    auto dotsX = [&]() {
        std::vector<int> xs;
        for (Widget_Label* dot : pager->mSliderIndices) {
            xs.push_back(int(dot->getWorldPosition2D().x));
        }
        return xs;
    };
    std::vector<int> xs = dotsX();
    ASSERT_EQ(xs.size(), 3u);
    frame("widgets-pager-0.png");
    EXPECT_TRUE(near(rgba(255, 255, 255), xs[0], 360));
    EXPECT_TRUE(near(rgba(0, 0, 255), xs[1], 360));
    pager->setIndex(1, 0.0f);
    manager.update(0.1f);
    ASSERT_EQ(pager->getCurrentIndex(), 1);
    xs = dotsX();
    frame("widgets-pager-1.png");
    EXPECT_TRUE(near(rgba(0, 0, 255), xs[0], 360));
    EXPECT_TRUE(near(rgba(255, 255, 255), xs[1], 360));
}
