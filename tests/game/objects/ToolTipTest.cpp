// The tool tip keeps its box on screen and its arrow inside the box.
#include "Vostrel/core/ScreenCoord.h"
#include "game/objects/Widget_ToolTip.h"

#include <gtest/gtest.h>

using Tumbel::Widget_ToolTip;
using Vostrel::Vector2;

namespace {

class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = Vostrel::ScreenCoord::sScreenSize;
        Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
    }
    void TearDown() override { Vostrel::ScreenCoord::sScreenSize = mSaved; }
    Vector2 mSaved;
};

} // namespace

TEST_F(ToolTipTest, TheBoxStaysInsideTheScreenAndTheArrowInsideTheBox) {
    struct Case {
        Vector2 text;   // the label's size
        Vector2 anchor;
        float boxX;     // the widget's x afterwards
        float arrowX;
        float width;    // the label's width afterwards
    } const cases[] = {
        {{200, 30}, {640, 300}, 640, 640, 200},     // room on both sides: centred on the anchor
        {{200, 30}, {1275, 300}, 1162, 1255, 200},  // pushed left to 10 inside the edge; arrow 15 inside the box
        {{200, 30}, {2, 300}, 118, 25, 200},        // the same on the left
        {{2000, 30}, {300, 300}, 640, 300, 1260},   // wider than the screen: centred and narrowed
    };
    for (Case const& c : cases) {
        Widget_ToolTip tip(609, "", Vostrel::Color(0, 0, 0, 255));
        tip.setBaseSize(c.text);
        tip.setArrowPosition(c.anchor);
        EXPECT_FLOAT_EQ(c.boxX, tip.getLocalPosition2D().x) << c.anchor.x;
        EXPECT_FLOAT_EQ(c.arrowX, tip.getArrowPoint().x) << c.anchor.x;
        EXPECT_FLOAT_EQ(c.width, tip.getSize().x) << c.anchor.x;
        // The arrow's tip 10 below the anchor, the box's lower edge on the arrow's base.
        EXPECT_FLOAT_EQ(c.anchor.y - 10.0f, tip.getArrowPoint().y);
        EXPECT_FLOAT_EQ(c.anchor.y - 10.0f - 17.5f - 10.0f, tip.getLocalPosition2D().y);
    }
}

TEST_F(ToolTipTest, AnOffsetCountsFromTheNextArrowPosition) {
    Widget_ToolTip tip(2003, "", Vostrel::Color(0, 0, 0, 255));
    tip.setBaseSize(Vector2(100, 20));
    tip.setArrowPosition(Vector2(400, 300));
    tip.setToolTipOffset(Vector2(30, -40));
    EXPECT_FLOAT_EQ(400.0f, tip.getArrowPoint().x);
    tip.setArrowPosition(Vector2(400, 300));
    EXPECT_FLOAT_EQ(430.0f, tip.getArrowPoint().x);
    EXPECT_FLOAT_EQ(250.0f, tip.getArrowPoint().y);
    Vostrel::Widget::WidgetActionRet record;
    EXPECT_FALSE(tip.update(0.1f, record));
}
