/*
 * Draws quads straight to the headless GL screen and reads back single pixels placed close to the
 * expected edges. The shared fixture gives each test a cleared black screen with y running down,
 * so a pixel that nothing covered reads as black.
 */
#include "Vostrel/graphics/QuadHelper.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

using namespace Vostrel;
using TestSupport::rgba;

namespace {

class QuadHelperGL : public GraphicsTest::Screen2DTest {};

} // namespace

TEST_F(QuadHelperGL, RotatesInDegreesAboutItsCentre) {
    // 200 x 100 turned by 90 degrees: x 590..690, y 260..460.
    QuadHelper::drawQuadColored(Vector2(640, 360), 90.0f, Vector2(200, 100), Color::Red);
    // Without the turn the quad would cover x 540..740, y 310..410. The two red points lie outside
    // that area and (720, 360) lies inside it, so a missing or wrong rotation fails.
    EXPECT_EQ(at(640, 270), rgba(255, 0, 0));
    EXPECT_EQ(at(595, 450), rgba(255, 0, 0));
    EXPECT_EQ(at(720, 360), rgba(0, 0, 0));
    EXPECT_EQ(at(640, 470), rgba(0, 0, 0));
}

TEST_F(QuadHelperGL, OutlineIsFourBarsAroundAnEmptyMiddle) {
    // 100 x 40, thickness 10: bars 90 x 10 at y 340 and 380, bars 10 x 50 at x 590 and 690.
    QuadHelper::drawQuadOutline(Vector2(640, 360), 0.0f, Vector2(100, 40), 10.0f, Color::Green);
    uint32_t const green = rgba(0, 255, 0), black = rgba(0, 0, 0);
    EXPECT_EQ(at(640, 360), black);
    EXPECT_EQ(at(640, 338), green);
    EXPECT_EQ(at(640, 382), green);
    EXPECT_EQ(at(588, 360), green);
    EXPECT_EQ(at(692, 360), green);
    // The side bar reaches 25 up and down from 360, to y 385, so 387 is just past its end and 383
    // just inside.
    EXPECT_EQ(at(588, 387), black) << "side bars end half a thickness beyond the edges";
    EXPECT_EQ(at(588, 383), green);
    EXPECT_EQ(at(600, 360), black);
    EXPECT_EQ(at(640, 390), black);
}

TEST_F(QuadHelperGL, TextureRectangleMapsPartOfTheTexture) {
    // Left half red, right half green.
    SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(16));
    for (int i = 0; i < 16; ++i) {
        (*pixels)[size_t(i)] = (i % 4) < 2 ? Color::Red : Color::Green;
    }
    SharedPtr<Texture> tex(createProgrammaticTexture2D("halves", 4, 4, TIMC_RGBA8888, pixels));
    // The rectangle is position and size: u runs from 0.5 to 0.5 + 0.5 = 1, which is the green
    // half.
    QuadHelper::drawQuad(tex->getTextureName(), Vector2(300, 300), 0.0f, Vector2(100, 100),
                         Rect(0.5f, 0.0f, 0.5f, 1.0f), Color::White);
    EXPECT_EQ(QuadHelper::mCustomTexCoords[0], Vector2(0.5f, 1.0f)) << "v = 1 at local y -0.5";
    EXPECT_EQ(QuadHelper::mCustomTexCoords[3], Vector2(1.0f, 0.0f));
    EXPECT_EQ(at(300, 300), rgba(0, 255, 0));
    EXPECT_EQ(at(320, 280), rgba(0, 255, 0));

    // Without a rectangle the whole texture is mapped again, so the earlier part does not carry
    // over.
    QuadHelper::drawQuad(tex->getTextureName(), Vector2(600, 300), 0.0f, Vector2(100, 100), Color::White);
    EXPECT_EQ(at(570, 300), rgba(255, 0, 0));
    EXPECT_EQ(at(630, 300), rgba(0, 255, 0));
}
