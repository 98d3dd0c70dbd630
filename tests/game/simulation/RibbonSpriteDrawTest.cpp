// Wind ribbons drawn with the content's ribbon texture through a sprite batch on the
// headless GL context, checked at pixels and saved as build/test-artefacts/ribbon-wind.png.
#include "game/simulation/RibbonSprite.h"

#include "tests/content/ContentTestHelpers.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"
#include "tests/support/GLTestContext.h"

#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Tumbel::RibbonSprite;
using Vostrel::Vector2;

namespace {

// World units 0..128 x 0..72 on the 1280 x 720 screen, 10 pixels a unit, drawn with
// premultiplied blending as the game draws; the ribbon texture comes from the content's
// texture archive.
constexpr float kScale = 10.0f;

class RibbonDraw : public GraphicsTest::Screen2DTest {
protected:
    void SetUp() override {
        Screen2DTest::SetUp();
        if (gl) {
            ContentTest::mountContentFolder();
            ContentTest::mountTextureArchive();
            GraphicsTest::setUpScreen2D(GL_ONE);
            Vostrel::SpriteBatch::setCameraProjectionMatrix(Vector2(64.0f, 36.0f), Vector2(128.0f, 72.0f));
            glTranslatef(0.0f, 0.0f, -0.5f);
        }
    }
    // The red channel (the streak is white on black).
    int red(float x, float y) const {
        return static_cast<int>(gl->pixel(static_cast<int>(x * kScale), static_cast<int>(y * kScale)) & 255u);
    }
    // How many pixel rows of the column at x are lit within 7 units of the band's centre
    // line at y (the widest band reaches 6).
    int litRows(float x, float y) const {
        int count = 0;
        for (int row = static_cast<int>((y - 7.0f) * kScale); row < static_cast<int>((y + 7.0f) * kScale); ++row) {
            if ((gl->pixel(static_cast<int>(x * kScale), row) & 255u) > 24u) {
                ++count;
            }
        }
        return count;
    }
};

// 21 points every 5 units from x = 10 to x = 110: with equal segments point 6 (x = 40)
// lies at exactly 30 percent of the length, the peak.
std::vector<Vector2> straightLine(float y) {
    std::vector<Vector2> points;
    for (int i = 0; i <= 20; ++i) {
        points.push_back(Vector2(10.0f + 5.0f * static_cast<float>(i), y));
    }
    return points;
}

} // namespace

TEST_F(RibbonDraw, WindRibbonBandIsWidestAtItsPeakAndFadesAtBothEnds) {
    if (!gl) {
        return;
    }
    Vostrel::TextureManager* manager = Vostrel::TextureManager::getManager();
    ASSERT_NE(manager, nullptr);
    Vostrel::SharedPtr<Vostrel::Texture> const texture =
        manager->getTexture("/Tumbel/Textures/wind_ribbon_particle.png");
    ASSERT_TRUE(texture);
    ASSERT_NE(texture.get(), manager->getErrorTexture().get());

    RibbonSprite ribbon("WindRibbonSprite", 80, texture, 2.0f, 12.0f, 0.3f, "IDLE", 0);
    ribbon.setMinAlpha(0.2f);
    ribbon.setMaxAlpha(1.0f);
    std::vector<Vector2> const upper = straightLine(50.0f);
    std::vector<Vector2> const lower = straightLine(20.0f);
    // A curling trail drawn by a ribbon of the wind's own widths (0.3 to 1).
    RibbonSprite windRibbon("WindRibbonSprite", 80, texture, 0.3f, 1.0f, 0.3f, "IDLE", 0);
    std::vector<Vector2> curl;
    for (int i = 0; i < 40; ++i) {
        float const t = static_cast<float>(i) * 0.12f;
        float const r = 3.0f + 0.5f * t;
        curl.push_back(Vector2(64.0f + r * std::cos(t), 36.0f + r * std::sin(t)));
    }

    Vostrel::SpriteBatch batch;
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    ribbon.draw(&batch, upper.data(), static_cast<unsigned>(upper.size()));
    ribbon.drawWithForcedAlpha(&batch, lower.data(), static_cast<unsigned>(lower.size()), 0.5f);
    windRibbon.drawWithForcedAlpha(&batch, curl.data(), static_cast<unsigned>(curl.size()), 0.8f);
    batch.flush();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/ribbon-wind.png");

    // The band is there, on its centre line, and nothing lies beyond its half-width.
    int const peak = red(40.0f, 50.0f);
    EXPECT_GT(peak, 120);
    EXPECT_LT(red(40.0f, 57.0f), 8);
    EXPECT_LT(red(40.0f, 43.0f), 8);
    // Wider at the peak than near either end.
    int const atPeak = litRows(40.0f, 50.0f);
    EXPECT_GT(atPeak, 2 * litRows(100.0f, 50.0f));
    EXPECT_GT(atPeak, 2 * litRows(15.0f, 50.0f));
    // Faded at both ends: by the alpha profile and the texture's own soft ends.
    EXPECT_LT(red(11.0f, 50.0f), peak / 3);
    EXPECT_LT(red(109.0f, 50.0f), peak / 3);

    // The forced alpha replaces the profile: half as bright at the peak, brighter than the
    // profile's 0.31 near the end.
    EXPECT_NEAR(red(40.0f, 20.0f), peak / 2, 12);
    EXPECT_GT(red(100.0f, 20.0f), red(100.0f, 50.0f) + 15);
}
