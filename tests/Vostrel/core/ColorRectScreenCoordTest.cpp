/*
 * Checks colour, rectangle and screen position arithmetic against exact results, so clamping and
 * truncation are part of what is expected. The colour and rectangle tests work on plain values.
 * The screen tests go through static sizes shared by the whole process, which the fixture saves
 * before each test and puts back after it.
 */
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/ScreenCoord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace Vostrel {
// Readable failures.
inline void PrintTo(Color const& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace Vostrel

using namespace Vostrel;

namespace {

TEST(ColorTest, Construction) {
    // A float channel is scaled by 255 and truncated: 0.5 gives 127.5, stored as 127.
    EXPECT_EQ(Color(255, 127, 0, 255), Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Color(255, 0, 128, 255), Color(300, -5, 128, 255));
    // NaN compares false with both ends of the range, so a plain clamp could let it through; here
    // it has to become 0.
    EXPECT_EQ(Color(0, 255, 0, 0), Color(-0.5f, 2.0f, NAN, 0.0f));
    EXPECT_EQ(Color(155, 0, 255, 255), Color::Purple);
    EXPECT_EQ(0xFF0096FFu, packColor(Color::Orange));
    // Red lands in the lowest byte and alpha in the highest, so 1, 2, 3, 4 reads backwards in hex.
    EXPECT_EQ(0x04030201u, packColor(Color(1, 2, 3, 4)));
}

TEST(ColorTest, Arithmetic) {
    Color c(200, 100, 50, 255);
    EXPECT_EQ(Color(255, 200, 100, 255), c * 2.0f);
    c *= 2.0f;
    EXPECT_EQ(Color(255, 200, 100, 255), c);
    EXPECT_EQ(Color(128, 128, 128, 255), Color::White * Color::Grey);
    EXPECT_TRUE(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
    EXPECT_FALSE(Color(1, 2, 3, 4) != Color(1, 2, 3, 4));
    EXPECT_EQ(Color::White, Color::Black.lerp(Color::White, 1.5f));
    EXPECT_EQ(Color(127, 127, 127, 255), Color::Black.lerp(Color::White, 0.5f));
    EXPECT_EQ(Color::White, Color::White.lerp(Color::Black, -1.0f));
}

TEST(ColorTest, FromHSV) {
    EXPECT_EQ(Color::White, Color::fromHSV(0, 0, 1));
    EXPECT_EQ(Color(0, 255, 0, 255), Color::fromHSV(120, 1, 1));
    EXPECT_EQ(Color(255, 0, 255, 255), Color::fromHSV(360, 1, 1));
    EXPECT_EQ(Color(255, 0, 0, 255), Color::fromHSV(0, 1, 1));
    EXPECT_EQ(Color(0, 0, 255, 255), Color::fromHSV(240, 1, 1));
    // Out-of-range hue falls to the last case rather than misbehaving.
    EXPECT_EQ(Color(255, 0, 255, 255), Color::fromHSV(-60, 1, 1));
}

TEST(ColorTest, ClosestColorAndCloseEnough) {
    Color palette[] = {Color::Black, Color(10, 10, 10, 0), Color::White};
    int index = -1;
    // Alpha plays no part in the distance: it differs by 255 from the second entry, yet that entry
    // wins over black, which is only 10 away in each colour channel.
    EXPECT_EQ(Color(10, 10, 10, 0), Color::getClosestColor(Color(10, 10, 10, 255), index, palette, 3));
    EXPECT_EQ(1, index);

    // Both entries differ from the probe by 10 in each colour channel, so an equal distance must
    // not replace the first one found.
    Color ties[] = {Color(0, 0, 20, 255), Color(20, 0, 0, 255)};
    index = -1;
    EXPECT_EQ(ties[0], Color::getClosestColor(Color(10, 10, 10, 255), index, ties, 2));
    EXPECT_EQ(0, index);

    // With a count of 0 the result is opaque black and the caller's index is not written.
    index = 7;
    EXPECT_EQ(Color(0, 0, 0, 255), Color::getClosestColor(Color::Red, index, palette, 0));
    EXPECT_EQ(7, index);

    // Differences of 5, 5, 5 are just too far, while 5, 5, 4 are near enough even with alpha 255
    // apart.
    EXPECT_FALSE(Color::isCloseEnough(Color(0, 0, 0, 255), Color(5, 5, 5, 255)));
    EXPECT_TRUE(Color::isCloseEnough(Color(0, 0, 0, 255), Color(5, 5, 4, 0)));
}

TEST(ColorTest, Parsing) {
    EXPECT_EQ(Color(1, 2, 3, 255), Color::parseColorFromString("1 2 3"));
    // The RGB form clamps to 0 to 255 and drops a fourth number, so alpha is 255 and not 7.
    EXPECT_EQ(Color(255, 0, 3, 255), Color::parseColorFromString("999 -4 3 7"));
    EXPECT_EQ(Color(1, 2, 3, 4), Color::parseColorFromStringRGBA("1 2 3 4"));
    EXPECT_EQ(Color(1, 2, 0, 255), Color::parseColorFromStringRGBA("1 2"));
    EXPECT_EQ(Color(0, 0, 0, 255), Color::parseColorFromString("garbage"));
}

TEST(RectTest, Basics) {
    Rect r(1, 2, 3, 4);
    EXPECT_EQ(Vector2(4, 6), r.getBottomRight());
    EXPECT_EQ(Rect(0, 0, 1, 1), Rect::UnitRect);
    EXPECT_EQ(Rect(), Rect(Vector2::Zero, Vector2::Zero));
    EXPECT_EQ(Rect(2, 4, 6, 8), r + r);
}

class ScreenCoordTest : public testing::Test {
protected:
    void SetUp() override {
        mSavedScreen = ScreenCoord::sScreenSize;
        mSavedDesign = ScreenCoord::sDesignRes;
        ScreenCoord::sScreenSize = Vector2(1280, 720);
    }
    void TearDown() override {
        ScreenCoord::sScreenSize = mSavedScreen;
        ScreenCoord::sDesignRes = mSavedDesign;
        ScreenCoord::sResConvert = Vector2::Zero;
    }
    Vector2 mSavedScreen, mSavedDesign;
};

TEST_F(ScreenCoordTest, ToScreenAndRectangle) {
    EXPECT_EQ(Vector2(630, 360), ScreenCoord(Vector2(0.5f, 0.5f), Vector2(-10, 0)).toScreen());
    EXPECT_EQ(Vector2(640, 0), ScreenCoord::toScreen(ScreenCoord(0.5f, 0)));
    // The left edge is 320 + 0.6 and the right edge 960, so the width is 639.4, cut to 639.
    // Truncating the edges before subtracting would give 640.
    Rect r = ScreenCoord::toRectangle(ScreenCoord(Vector2(0.25f, 0.25f), Vector2(0.6f, 0)),
                                      ScreenCoord(Vector2(0.75f, 0.75f), Vector2::Zero));
    EXPECT_EQ(Rect(320, 180, 639, 360), r);
}

TEST_F(ScreenCoordTest, DesignResolution) {
    ScreenCoord::setDesignResolution(Vector2(320, 480));
    EXPECT_EQ(Vector2(4, 1.5f), ScreenCoord::getResConvertFactor());
    EXPECT_EQ(Vector2(320, 480), ScreenCoord::getDesignResolution());
    EXPECT_EQ(Vector2(1280, 720), ScreenCoord::getScreenResolution());
    EXPECT_NEAR(0.6667f, ScreenCoord::getDesignAspectRatio(), 1e-4f);
    EXPECT_NEAR(1.7778f, ScreenCoord::getScreenAspectRatio(), 1e-4f);
    EXPECT_EQ(Vector2::Zero, ScreenCoord::screenSizeFromRealWorldSize(Vector2(10, 10)));

    // The factor follows the screen size at the time of the call.
    ScreenCoord::sScreenSize = Vector2(640, 480);
    ScreenCoord::setDesignResolution(Vector2(320, 480));
    EXPECT_EQ(Vector2(2, 1), ScreenCoord::getResConvertFactor());

    // The factor would be 640 / 0 here, so that division has to be avoided; the aspect ratio is
    // simply 0 / 480.
    ScreenCoord::setDesignResolution(Vector2(0, 480));
    EXPECT_FALSE(std::isinf(ScreenCoord::getResConvertFactor().x));
    EXPECT_EQ(0.0f, ScreenCoord::getDesignAspectRatio());
}

} // namespace
