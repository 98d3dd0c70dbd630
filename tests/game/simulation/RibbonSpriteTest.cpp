// The ribbon's width and alpha profiles and the strip it builds along a point list,
// without drawing (the drawn ribbon is in RibbonSpriteDrawTest.cpp).
#include "game/simulation/RibbonSprite.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Tumbel::RibbonSprite;
using Vostrel::Color;
using Vostrel::Rect;
using Vostrel::Vector2;

namespace {

constexpr float kHalfPi = 1.5707964f;
Rect const kUnitRect(0.0f, 0.0f, 1.0f, 1.0f);

// The wind's ribbon: widths 0.3 to 1.0, widest at 30 percent of its length.
RibbonSprite windRibbon(unsigned maxPoints = 8) {
    return RibbonSprite("WindRibbonSprite", maxPoints, 0.3f, 1.0f, 0.3f, 0);
}

// The band's width at point i of a built strip: the distance between its two vertices.
float bandWidth(RibbonSprite const& ribbon, unsigned i) {
    Vector2 const d = ribbon.getVertexPositions()[2 * i + 1] - ribbon.getVertexPositions()[2 * i + 2];
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// The scale fastNormalisedCopy gives a unit direction along v (not exactly 1).
float unitScale(Vector2 v) {
    Vector2 const n = v.fastNormalisedCopy();
    return std::sqrt(n.x * n.x + n.y * n.y);
}

} // namespace

TEST(RibbonSprite, WidthAndAlphaProfilesRiseToThePeakAndFallBack) {
    RibbonSprite ribbon = windRibbon();
    ribbon.setMinAlpha(0.2f);
    ribbon.setMaxAlpha(1.0f);
    float const sinQuarter = std::sin(kHalfPi * 0.5f);
    struct Case {
        float distance;
        float width;
        float alpha;
    };
    Case const cases[] = {
        {0.0f, 0.3f, 0.2f},
        {1.5f, 0.3f + 0.7f * sinQuarter, 0.6f},          // halfway up: sine, linear
        {3.0f, 1.0f, 1.0f},                              // the peak
        {6.5f, 1.0f - 0.7f * (1.0f - sinQuarter), 0.6f}, // halfway down: one minus cosine
        {10.0f, 0.3f, 0.2f},
    };
    for (Case const& c : cases) {
        EXPECT_NEAR(ribbon._getWidthForDistance(c.distance, 10.0f), c.width, 1e-5f) << c.distance;
        EXPECT_NEAR(ribbon._getAlphaForDistance(c.distance, 10.0f), c.alpha, 1e-5f) << c.distance;
    }
    EXPECT_NEAR(ribbon._getWidthForDistance(1.5f, 10.0f), 0.795f, 1e-3f);
    EXPECT_NEAR(ribbon._getWidthForDistance(6.5f, 10.0f), 0.795f, 1e-3f);
}

// A peak at either end leaves one half without length; a ribbon of no length has no
// scale at all. None of them may divide by zero.
TEST(RibbonSprite, ProfilesWithAnEmptyHalfOrNoLengthStayFinite) {
    RibbonSprite ribbon = windRibbon();
    ribbon.setMinAlpha(0.2f);
    struct Case {
        float peak;
        float distance;
        float length;
        float width;
        float alpha;
    };
    Case const cases[] = {
        {0.0f, 0.0f, 10.0f, 1.0f, 1.0f},                               // peak 0: widest at the start
        {0.0f, 5.0f, 10.0f, 1.0f - 0.7f * (1.0f - std::cos(kHalfPi * 0.5f)), 0.6f},
        {0.0f, 10.0f, 10.0f, 0.3f, 0.2f},
        {1.0f, 0.0f, 10.0f, 0.3f, 0.2f},                               // peak 1: rises all along
        {1.0f, 5.0f, 10.0f, 0.3f + 0.7f * std::sin(kHalfPi * 0.5f), 0.6f},
        {1.0f, 10.0f, 10.0f, 1.0f, 1.0f},
        {1.0f, 11.0f, 10.0f, 0.3f, 0.2f},                              // past the end of a peak-1 ribbon
        {0.3f, 0.0f, 0.0f, 0.3f, 0.2f},                                // no length
        {0.0f, 0.0f, 0.0f, 0.3f, 0.2f},
        {1.0f, 0.0f, 0.0f, 0.3f, 0.2f},
    };
    for (Case const& c : cases) {
        ribbon.setWidthPeakPercent(c.peak);
        float const w = ribbon._getWidthForDistance(c.distance, c.length);
        float const a = ribbon._getAlphaForDistance(c.distance, c.length);
        ASSERT_TRUE(std::isfinite(w) && std::isfinite(a)) << c.peak << " " << c.distance << " " << c.length;
        EXPECT_NEAR(w, c.width, 1e-5f) << c.peak << " " << c.distance << " " << c.length;
        EXPECT_NEAR(a, c.alpha, 1e-5f) << c.peak << " " << c.distance << " " << c.length;
    }
}

TEST(RibbonSprite, PeakPercentIsClampedAndAnEmptyOrReversedTextureRangeIsIgnored) {
    RibbonSprite ribbon = windRibbon();
    ribbon.setWidthPeakPercent(1.7f); // stored as 1: the last point is the widest
    EXPECT_FLOAT_EQ(ribbon._getWidthForDistance(10.0f, 10.0f), 1.0f);
    ribbon.setWidthPeakPercent(-0.2f); // stored as 0: the first point is the widest
    EXPECT_FLOAT_EQ(ribbon._getWidthForDistance(0.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(ribbon._getWidthForDistance(10.0f, 10.0f), 0.3f);

    Vector2 const points[] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {8.0f, 0.0f}};
    auto vRange = [&]() {
        EXPECT_TRUE(ribbon._updateRibbonDataForDraw(points, 3, kUnitRect));
        Vector2 const* uv = ribbon.getTextureCoordinates();
        return std::vector<float>{uv[1].y, uv[3].y, uv[5].y};
    };
    std::vector<float> const full{0.0f, 0.5f, 1.0f};
    ribbon.setUVStartAndEndPercentage(0.5f, 0.5f);
    EXPECT_EQ(vRange(), full);
    ribbon.setUVStartAndEndPercentage(0.8f, 0.2f);
    EXPECT_EQ(vRange(), full);
    ribbon.setUVStartAndEndPercentage(0.25f, 2.25f); // a texture repeated twice along the ribbon
    EXPECT_EQ(vRange(), (std::vector<float>{0.25f, 1.25f, 2.25f}));
}

TEST(RibbonSprite, PointListFillsToItsCapacityAndMovesItsLastPoint) {
    RibbonSprite ribbon = windRibbon(3);
    Vector2 first(1.0f, 1.0f);
    ribbon.setLastPointPosition(Vector2(9.0f, 9.0f)); // empty: nothing to move
    EXPECT_EQ(ribbon.getPointCount(), 0u);
    EXPECT_TRUE(ribbon.addPoint(first));
    std::vector<Vector2> more{{2.0f, 2.0f}, {3.0f, 3.0f}, {4.0f, 4.0f}};
    EXPECT_FALSE(ribbon.addPointsFromVector(more)); // the third does not fit
    EXPECT_FALSE(ribbon.addPoint(first));
    ribbon.setLastPointPosition(Vector2(5.0f, 6.0f));
    EXPECT_EQ(ribbon.getPointPositions(), (std::vector<Vector2>{{1.0f, 1.0f}, {2.0f, 2.0f}, {5.0f, 6.0f}}));
    ribbon.clearPointList();
    EXPECT_TRUE(ribbon.getPointPositions().empty());
    std::vector<Vector2> two{{0.0f, 0.0f}, {1.0f, 0.0f}};
    EXPECT_TRUE(ribbon.addPointsFromVector(two));
    EXPECT_EQ(ribbon.getPointCount(), 2u);
}

// Three points along x: eight vertices, the end ones repeated, the outline a closed
// polygon up one side and down the other.
TEST(RibbonSprite, ThreePointsBuildEightVerticesAndASixPointOutline) {
    RibbonSprite ribbon = windRibbon();
    Vector2 const points[] = {{0.0f, 0.0f}, {8.0f, 0.0f}, {16.0f, 0.0f}};
    ASSERT_TRUE(ribbon._updateRibbonDataForDraw(points, 3, kUnitRect));
    ASSERT_EQ(ribbon.getVertexCount(), 8u);
    Vector2 const* v = ribbon.getVertexPositions();
    EXPECT_EQ(v[0], v[1]);
    EXPECT_EQ(v[7], v[6]);
    EXPECT_EQ(ribbon.getTextureCoordinates()[0], ribbon.getTextureCoordinates()[1]);
    EXPECT_EQ(ribbon.getTextureCoordinates()[7], ribbon.getTextureCoordinates()[6]);
    // Lengths 8 and 16 are exact under the approximate length, so the middle point sits at
    // distance 8 of 16; the side vector points to -y for a ribbon running along +x.
    float const s = unitScale(Vector2(-8.0f, 0.0f));
    float const w0 = 0.3f * s;
    float const w1 = ribbon._getWidthForDistance(8.0f, 16.0f) * s;
    EXPECT_NEAR(v[1].y, -0.5f * w0, 1e-6f);
    EXPECT_NEAR(v[2].y, 0.5f * w0, 1e-6f);
    EXPECT_NEAR(v[3].y, -0.5f * w1, 1e-6f);
    EXPECT_NEAR(v[4].y, 0.5f * w1, 1e-6f);
    EXPECT_EQ(v[3].x, 8.0f);
    std::vector<Vector2> const outline = ribbon.getCollisionShape();
    EXPECT_EQ(outline, (std::vector<Vector2>{v[1], v[3], v[5], v[6], v[4], v[2]}));
    // The first (point count) vertex positions.
    EXPECT_EQ(ribbon.getVertPositions(), (std::vector<Vector2>{}));
    Vector2 p0(0.0f, 0.0f), p1(8.0f, 0.0f);
    ribbon.addPoint(p0);
    ribbon.addPoint(p1);
    EXPECT_EQ(ribbon.getVertPositions(), (std::vector<Vector2>{v[0], v[1]}));
}

// Distances along the ribbon are sums of approximate lengths (10 counts as 10.25), and
// the last point sits at exactly the total.
TEST(RibbonSprite, DistancesAlongTheRibbonUseTheApproximateLength) {
    EXPECT_FLOAT_EQ(Vector2(10.0f, 0.0f).fastLength(), 10.25f);
    RibbonSprite ribbon = windRibbon();
    ribbon.setWidthPeakPercent(1.0f);
    Vector2 const points[] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {42.0f, 0.0f}}; // 10.25 + 32
    ASSERT_TRUE(ribbon._updateRibbonDataForDraw(points, 3, kUnitRect));
    // Points 1 and 2 both take their direction from the last segment.
    float const s2 = unitScale(Vector2(-32.0f, 0.0f));
    float const approximate = ribbon._getWidthForDistance(10.25f, 42.25f);
    EXPECT_NEAR(bandWidth(ribbon, 1), approximate * s2, 1e-5f);
    EXPECT_GT(std::fabs(approximate - ribbon._getWidthForDistance(10.0f, 42.0f)), 1e-3f);
    EXPECT_NEAR(bandWidth(ribbon, 2), 1.0f * s2, 1e-5f);
}

TEST(RibbonSprite, TextureCoordinatesSpanTheFrameAcrossAndTheRangeAlong) {
    RibbonSprite ribbon = windRibbon();
    Vector2 const points[] = {{0.0f, 0.0f}, {0.0f, 4.0f}, {0.0f, 8.0f}};
    struct Case {
        Rect rect;
        float u0, u1;             // even (one side), odd (the other side)
        float v0, vMiddle, vLast; // at the first, middle and last point
    };
    Case const cases[] = {
        {kUnitRect, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f},
        // A frame packed in an atlas: the strip stays inside the frame's rectangle.
        {Rect(0.5f, 0.25f, 0.25f, 0.5f), 0.5f, 0.75f, 0.25f, 0.5f, 0.75f},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(ribbon._updateRibbonDataForDraw(points, 3, c.rect));
        Vector2 const* uv = ribbon.getTextureCoordinates();
        float const vs[] = {c.v0, c.vMiddle, c.vLast};
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(uv[2 * i + 1], Vector2(c.u1, vs[i])) << i;
            EXPECT_EQ(uv[2 * i + 2], Vector2(c.u0, vs[i])) << i;
        }
    }
}

TEST(RibbonSprite, VertexColoursFollowTheAlphaProfileTintedBySpriteColour) {
    RibbonSprite ribbon = windRibbon();
    ribbon.setWidthPeakPercent(0.5f);
    ribbon.setMinAlpha(0.25f);
    ribbon.setMaxAlpha(1.0f);
    ribbon.setTint(Color(255, 128, 0, 255));
    Vector2 const points[] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {8.0f, 0.0f}};
    ASSERT_TRUE(ribbon._updateRibbonDataForDraw(points, 3, kUnitRect));
    Color const* c = ribbon.getVertexColors();
    Color const faint = Color(255, 128, 0, 255) * Color(0.25f, 0.25f, 0.25f, 0.25f);
    EXPECT_NEAR(faint.a, 63, 1);
    EXPECT_NEAR(faint.g, 31, 1);
    EXPECT_EQ(c[1], faint);
    EXPECT_EQ(c[2], faint);
    EXPECT_EQ(c[3], Color(255, 128, 0, 255));
    EXPECT_EQ(c[4], Color(255, 128, 0, 255));
    EXPECT_EQ(c[5], faint);
    EXPECT_EQ(c[0], c[5]); // both end vertices take the last point's colour
    EXPECT_EQ(c[7], c[5]);

    // With the peak at 0 the first point is the widest and the most opaque.
    ribbon.setWidthPeakPercent(0.0f);
    ribbon.setTint(Color::White);
    ASSERT_TRUE(ribbon._updateRibbonDataForDraw(points, 3, kUnitRect));
    EXPECT_EQ(ribbon.getVertexColors()[1], Color::White);
    EXPECT_NEAR(bandWidth(ribbon, 0), 1.0f * unitScale(Vector2(-4.0f, 0.0f)), 1e-5f);
}

TEST(RibbonSprite, RefreshBuildsFromOwnPointsWithAnEmptyTextureRectangle) {
    RibbonSprite ribbon("RibbonSprite", 10, 1.0f, 3.0f, 0.0f, 0);
    ribbon.setUVStartAndEndPercentage(0.0f, 4.0f);
    Vector2 base(0.0f, 0.0f), top(0.0f, 5.0f);
    ribbon.addPoint(base);
    ribbon.addPoint(top);
    ribbon.refreshRibbonData();
    ASSERT_EQ(ribbon.getVertexCount(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(ribbon.getTextureCoordinates()[i], Vector2(0.0f, 0.0f)) << i;
    }
    // Up the stem: the side vector points to +x.
    EXPECT_GT(ribbon.getVertexPositions()[1].x, 1.4f);
    EXPECT_EQ(ribbon.getCollisionShape().size(), 4u);
}

// Fewer than two points, a ribbon whose points coincide and more points than the arrays
// hold all leave the last strip as it was (and so draw nothing).
TEST(RibbonSprite, StripsWithoutLengthOrRoomAreNotBuilt) {
    RibbonSprite ribbon = windRibbon(3);
    Vector2 const good[] = {{0.0f, 0.0f}, {4.0f, 0.0f}};
    ASSERT_TRUE(ribbon._updateRibbonDataForDraw(good, 2, kUnitRect));
    std::vector<Vector2> const before(ribbon.getVertexPositions(), ribbon.getVertexPositions() + 6);
    std::vector<Vector2> const outline = ribbon.getCollisionShape();

    Vector2 const same[] = {{2.0f, 2.0f}, {2.0f, 2.0f}, {2.0f, 2.0f}};
    Vector2 const many[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}};
    TestSupport::LogCapture log;
    EXPECT_FALSE(ribbon._updateRibbonDataForDraw(same, 1, kUnitRect));
    EXPECT_FALSE(ribbon._updateRibbonDataForDraw(nullptr, 0, kUnitRect));
    EXPECT_FALSE(ribbon._updateRibbonDataForDraw(same, 3, kUnitRect));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(ribbon._updateRibbonDataForDraw(many, 4, kUnitRect));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(ribbon.getVertexCount(), 6u);
    EXPECT_EQ(std::vector<Vector2>(ribbon.getVertexPositions(), ribbon.getVertexPositions() + 6), before);
    EXPECT_EQ(ribbon.getCollisionShape(), outline);

    // Two equal consecutive points at the end: that segment has no direction, so the band
    // has no width at either of its points.
    Vector2 const pinched[] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 0.0f}};
    ASSERT_TRUE(ribbon._updateRibbonDataForDraw(pinched, 3, kUnitRect));
    EXPECT_GT(bandWidth(ribbon, 0), 0.0f);
    EXPECT_EQ(bandWidth(ribbon, 1), 0.0f);
    EXPECT_EQ(bandWidth(ribbon, 2), 0.0f);
}
