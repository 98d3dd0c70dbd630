// A screen of widgets built in code, drawn on the headless GL context, saved as
// build/test-artefacts/widgets-core.png and checked at pixels.
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"
#include "tests/Vostrel/graphics/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace Vostrel;

namespace {

// Builds one screen of labels, buttons, toggles and a hidden group, presses one button, then
// updates and draws everything once. The checks read the framebuffer back, first at single points
// and then over small rectangles where text has to be found. Widget positions are centres, so the
// sampled points follow from centre and half size. A counting widget placed off the screen shows
// which calls the manager still makes for it.
class WidgetsRender : public GraphicsTest::Screen2DTest {
protected:
    SharedPtr<Texture> solid(char const* name, Color color) {
        return SharedPtr<Texture>(createProgrammaticSolidColorTexture2D(name, 8, 8, color, TIMC_RGBA8888));
    }
    // Each channel within 3 of the expected colour.
    ::testing::AssertionResult near(uint32_t expected, int x, int y) {
        uint32_t const got = at(x, y);
        // Shifts 0, 8 and 16 cover red, green and blue; the alpha byte is not compared.
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((got >> shift) & 255u) - int((expected >> shift) & 255u)) > 3) {
                char text[96];
                std::snprintf(text, sizeof(text), "pixel (%d, %d) is %08x, expected %08x", x, y, got, expected);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// Counts what the manager asks of it.
class Counter : public Widget {
public:
    Counter(int id, Vector2 pos) : Widget(id, WT_LABEL, pos, Vector2(100, 100), PortraitUp, 1) {}
    using Widget::draw;
    // This override would hide the base class's other draw overloads, so the using line above
    // keeps them callable.
    void draw(SpriteBatch*) override { ++draws; }
    bool update(float, WidgetActionRet&) override {
        ++updates;
        return false;
    }
    int draws = 0;
    int updates = 0;
};

} // namespace

TEST_F(WidgetsRender, CodeBuiltScreen) {
    // Without a GL context the test returns early and passes with nothing checked.
    if (!gl) {
        return;
    }
    BitmapFont* font = TestFont::normal();
    ASSERT_TRUE(font && font->isLoaded());
    GraphicsTest::setUpScreen2D(GL_ONE); // the font page is premultiplied

    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget_Label* coloured = new Widget_Label(1, Vector2(160, 80), Vector2(240, 60), SharedPtr<Texture>(), "Colour",
                                              "normal", 0.1f, Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_CENTER);
    coloured->mBackgroundColor = Color::Blue;
    coloured->mTextColor = Color::White;
    Widget_Label* tiled = new Widget_Label(2, Vector2(160, 180), Vector2(240, 60), solid("w-cyan", Color::Cyan));
    tiled->setTile(Vector2(3, 1));
    Widget_Label* disabled = new Widget_Label(3, Vector2(160, 280), Vector2(240, 60), SharedPtr<Texture>(), "WWWW",
                                              "normal", 0.05f, Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_CENTER);
    disabled->mBackgroundColor = Color::Yellow;
    disabled->mTextColor = Color::Red;
    disabled->setEnabled(false);

    SharedPtr<Texture> red = solid("w-red", Color::Red);
    Widget_PushButton* normal = new Widget_PushButton(4, Vector2(500, 80), Vector2(200, 60), red, false, "OK", "normal");
    Widget_PushButton* pressed =
        new Widget_PushButton(5, Vector2(500, 180), Vector2(200, 60), red, false, "Pressed", "normal");
    Widget_PushButton* off = new Widget_PushButton(6, Vector2(500, 280), Vector2(200, 60), red, false, "Off", "normal");
    off->setEnabled(false);

    SharedPtr<Texture> green = solid("w-green", Color::Green);
    Widget_Toggle* on = new Widget_Toggle(7, Vector2(800, 80), Vector2(100, 50), green, red, "On", "Off", "normal", 0, -1);
    // The state is set directly, with no touch, so this toggle draws its green texture while its
    // twin below keeps the default state and draws red.
    on->mState = true;
    on->mTextColor = Color::White;
    Widget_Toggle* offToggle =
        new Widget_Toggle(8, Vector2(800, 180), Vector2(100, 50), green, red, "On", "Off", "normal", 0, -1);

    // The group is only 10 x 10 and its members lie outside that box, so hiding them cannot depend
    // on the group's area.
    Widget_Group* group = new Widget_Group(9, Vector2(1000, 450), Vector2(10, 10));
    Widget_Label* grouped = new Widget_Label(10, Vector2(1000, 400), Vector2(200, 80));
    grouped->mBackgroundColor = Color::Magenta;
    Widget_PushButton* groupedButton = new Widget_PushButton(11, Vector2(1000, 520), Vector2(200, 60), green, false);
    // Centred at x = -300 and 100 wide, it spans -350 to -250, wholly left of the screen.
    Counter* offScreen = new Counter(12, Vector2(-300, 100));

    // The group's members are also handed to the manager directly. They must still vanish when the
    // group is hidden, which the black pixels at (1000, 400) and (1000, 520) confirm.
    for (Widget* w : std::initializer_list<Widget*>{coloured, tiled, disabled, normal, pressed, off, on, offToggle, group,
                                                    grouped, groupedButton, offScreen}) {
        manager.addWidget(w, 0);
    }
    group->addWidget(grouped);
    group->addWidget(groupedButton);
    group->setVisible(false);

    // No touchUp follows, so the button is still held when the frame is drawn and shows its
    // pressed tint.
    manager.touchDown(0, Vector2(500, 180));
    manager.update(1.0f / 60.0f);
    ASSERT_TRUE(pressed->isPressed());

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    manager.drawAll(batch);
    manager.drawAllFrames(batch);
    // The batch has to be flushed before the image is saved and pixels are read, or queued sprites
    // could be missing from both.
    batch.flush();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/widgets-core.png");

    using TestSupport::rgba;
    EXPECT_TRUE(near(rgba(0, 0, 255), 60, 80)) << "colour background";
    // The label is 240 x 60 around (160, 80), so its top edge is at 80 - 30 = 50 and its left edge
    // at 160 - 120 = 40.
    EXPECT_TRUE(near(rgba(255, 0, 0), 60, 50)) << "red frame edge";
    EXPECT_TRUE(near(rgba(255, 0, 0), 40, 80)) << "red frame edge";
    EXPECT_TRUE(near(rgba(0, 255, 255), 60, 180)) << "tiled background";
    EXPECT_TRUE(near(rgba(255, 255, 0), 50, 280)) << "disabled label's background";
    EXPECT_TRUE(near(rgba(255, 0, 0), 420, 80)) << "normal button";
    // Pressed and disabled buttons both halve the red texture: 255 becomes 127.
    EXPECT_TRUE(near(rgba(127, 0, 0), 420, 180)) << "pressed tint";
    EXPECT_TRUE(near(rgba(127, 0, 0), 420, 280)) << "disabled tint";
    EXPECT_TRUE(near(rgba(0, 255, 0), 770, 80)) << "toggle on";
    EXPECT_TRUE(near(rgba(255, 0, 0), 770, 180)) << "toggle off";
    EXPECT_TRUE(near(rgba(0, 0, 0), 1000, 400)) << "hidden group's label";
    EXPECT_TRUE(near(rgba(0, 0, 0), 1000, 520)) << "hidden group's button";
    EXPECT_TRUE(near(rgba(0, 0, 0), 950, 400)) << "no frames for hidden widgets";

    // Calls f with every pixel of the screen rectangle [x0, x1) x [y0, y1).
    auto scan = [&](int x0, int y0, int x1, int y1, std::function<void(int, int, uint32_t)> const& f) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                f(x, y, at(x, y));
            }
        }
    };
    // Red sits in the lowest byte of a pixel and green in the next one.
    auto redOf = [](uint32_t p) { return int(p & 255u); };
    auto greenOf = [](uint32_t p) { return int((p >> 8) & 255u); };

    // The disabled label's text is translucent black over yellow, whatever its text colour.
    int darkest = 255;
    int reddest = 0;
    scan(100, 260, 220, 300, [&](int x, int y, uint32_t p) {
        if (std::abs(x - 160) > 6 || std::abs(y - 280) > 6) { // not the frame's centre mark
            darkest = std::min(darkest, redOf(p));
            // Yellow and black both have equal red and green, so this difference stays near zero
            // unless the label's own red text colour shows through.
            reddest = std::max(reddest, redOf(p) - greenOf(p));
        }
    });
    // Black over yellow at about 38% opacity leaves 255 x 0.624, roughly 159, in the red channel.
    EXPECT_NEAR(159, darkest, 12);
    EXPECT_LE(reddest, 3);

    // The white caption of the coloured label is there.
    int brightest = 0;
    // Green is measured because the blue background and the red frame have none, so only the white
    // caption can raise it.
    scan(110, 65, 210, 95, [&](int, int, uint32_t p) { brightest = std::max(brightest, greenOf(p)); });
    EXPECT_GT(brightest, 200);

    // The stacked captions right of the switch: "On" at the top, "Off" at the bottom.
    auto inkIn = [&](int x0, int y0, int x1, int y1) {
        int ink = 0;
        scan(x0, y0, x1, y1, [&](int, int, uint32_t p) { ink += redOf(p) > 128 ? 1 : 0; });
        return ink;
    };
    // The toggle's box ends at x = 850 and spans y = 55 to 105. Splitting that height at 80 gives
    // each caption its own half, and more than 10 bright pixels count as text.
    EXPECT_GT(inkIn(851, 55, 900, 80), 10);
    EXPECT_GT(inkIn(851, 80, 900, 105), 10);

    // Being off the screen spares a widget the draw call but not the update.
    EXPECT_EQ(0, offScreen->draws);
    EXPECT_EQ(1, offScreen->updates);
}
