// The shipped star drawn on the GL fixture as it fills: empty, half, full, filled (state
// 4) and dead, one PNG each (build/test-artefacts/star_*.png). The fill covers nothing,
// the lower part, or the whole body; a dead star shows its background and fill only.
// The drawing leaves the state cache true: unit 0 active, unit 1 off, blending restored.
#include "game/objects/StarSeed.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Tumbel::StarSeed;
using Vostrel::Vector2;

constexpr float kCentreX = 640.0f;
constexpr float kCentreY = 360.0f;
constexpr float kPixelsPerUnit = 40.0f;
constexpr float kBodyUnits = 3.0f; // the body sprite's size in star.hs

struct Point {
    float x, y; // in the 64 x 64 body image, from its top left
};
// Inside the body, clear of the glint, the eyes and the mouth.
Point const kUpper[] = {{32, 14}, {14, 29}, {50, 29}};
Point const kLower[] = {{20.5f, 50}, {43.5f, 50}};
// The fixture's projection has y down the screen, so object units and image rows both
// run down the screen. The centre of the left pupil: the eyes sprite is at (0, 0.1),
// 1.2 x 0.6 units, the pupil at (10, 9) of its 32 x 16 image.
constexpr float kPupilX = kCentreX + (10.0f / 32.0f - 0.5f) * 1.2f * kPixelsPerUnit;
constexpr float kPupilY = kCentreY + (0.1f + (9.0f / 16.0f - 0.5f) * 0.6f) * kPixelsPerUnit;

class StarSeedDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        ContentTest::mountContentFolder();
        ContentTest::mountTextureArchive();
        Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
        Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
        Vostrel::SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f);
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    std::unique_ptr<StarSeed> load() {
        std::unique_ptr<StarSeed> star(
            new StarSeed(Vector2(kCentreX, kCentreY), 0.0f, Vector2(kPixelsPerUnit, kPixelsPerUnit), nullptr));
        ObjectTest::Completions done;
        star->init("/Tumbel/Objects/star.hs", Vostrel::PropertyList(), done.callback());
        EXPECT_EQ(done.results, std::vector<int>{1});
        return star;
    }

    // Enough frames for the displayed fill level to settle on its target.
    void drawFrames(StarSeed& star, int frames = 16) {
        Vostrel::SpriteBatch batch;
        for (int i = 0; i < frames; ++i) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            batch.start();
            for (int layer = 0; layer < 3; ++layer) {
                star.drawBackground(&batch, layer);
                star.draw(&batch, layer);
            }
            batch.flush();
        }
    }

    uint32_t atScreen(float x, float y) {
        return gl->pixel(static_cast<int>(x), TestSupport::GLTestContext::kHeight - 1 - static_cast<int>(y));
    }
    uint32_t atBody(Point p) {
        return atScreen(kCentreX + (p.x / 64.0f - 0.5f) * kBodyUnits * kPixelsPerUnit,
                        kCentreY + (p.y / 64.0f - 0.5f) * kBodyUnits * kPixelsPerUnit);
    }
    static int channel(uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }
    // The fill is deep blue; the body a pale, nearly grey white.
    static bool filled(uint32_t c) { return channel(c, 2) > channel(c, 0) + 60; }
    static bool pale(uint32_t c) {
        return channel(c, 0) > 170 && channel(c, 2) > 170 && std::abs(channel(c, 0) - channel(c, 2)) < 40;
    }
    static std::string hex(uint32_t c) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", c);
        return text;
    }
};

struct FillCase {
    char const* name;
    int state;
    int count;
    bool upperFilled;
    bool lowerFilled;
    bool face; // the overlay and the emotion sprites are drawn
};

TEST_F(StarSeedDrawTest, TheFillFollowsTheCountAndADeadStarShowsOnlyItsBackgroundAndFill) {
    std::vector<FillCase> const cases = {
        {"empty", StarSeed::SEED_IDLE, 0, false, false, true},
        {"half", StarSeed::SEED_IDLE, 2, false, true, true},
        {"full", StarSeed::SEED_IDLE, 4, true, true, true},
        {"filled_state4", StarSeed::SEED_FULL, 0, true, true, false},
        {"dead", StarSeed::SEED_DEAD, 2, false, true, false},
    };
    for (FillCase const& c : cases) {
        std::unique_ptr<StarSeed> star = load();
        ASSERT_EQ(star->mFillSpriteIndex, 2) << c.name;
        star->mHatchNumber = 4;
        star->mAbsorbedCount = c.count;
        star->mSeedState = c.state;
        drawFrames(*star);
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/star_" + c.name + ".png");
        for (Point p : kUpper) {
            uint32_t const pixel = atBody(p);
            EXPECT_TRUE(c.upperFilled ? filled(pixel) : pale(pixel))
                << c.name << " upper point " << p.x << "," << p.y << " " << hex(pixel);
        }
        for (Point p : kLower) {
            uint32_t const pixel = atBody(p);
            EXPECT_TRUE(c.lowerFilled ? filled(pixel) : pale(pixel))
                << c.name << " lower point " << p.x << "," << p.y << " " << hex(pixel);
        }
        uint32_t const pupil = atScreen(kPupilX, kPupilY);
        bool const dark = channel(pupil, 0) < 80 && channel(pupil, 1) < 80 && channel(pupil, 2) < 90;
        EXPECT_EQ(dark, c.face) << c.name << " eyes " << hex(pupil);
        EXPECT_NE(atScreen(kCentreX + 70, kCentreY), TestSupport::rgba(0, 0, 0)) << c.name << ": the glow behind";
    }
}

TEST_F(StarSeedDrawTest, DrawingLeavesUnitZeroActiveUnitOneOffAndTheBlendingAsItWas) {
    std::unique_ptr<StarSeed> star = load();
    star->mAbsorbedCount = 2;
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawFrames(*star, 1);
    bool enabled = false;
    unsigned src = 0;
    unsigned dst = 0;
    Vostrel::GraphicsGL::getAlphaBlending(enabled, src, dst);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(src, static_cast<unsigned>(GL_ONE));
    EXPECT_EQ(dst, static_cast<unsigned>(GL_ONE_MINUS_SRC_ALPHA));
    auto const& cache = Vostrel::GraphicsGL::getState();
    EXPECT_EQ(cache.activeTexture, 0);
    EXPECT_FALSE(cache.textures[1].enabled);
    EXPECT_FALSE(cache.textures[1].coordArrayEnabled);
    // What GL itself holds agrees with the cache.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
    glActiveTexture(GL_TEXTURE0);
    GLint srcRGB = 0;
    glGetIntegerv(GL_BLEND_SRC, &srcRGB);
    EXPECT_EQ(srcRGB, GL_ONE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StarSeedDrawTest, AnInvisibleStarDrawsNothing) {
    std::unique_ptr<StarSeed> star = load();
    star->mVisible = false;
    drawFrames(*star, 1);
    EXPECT_EQ(atScreen(kCentreX, kCentreY), TestSupport::rgba(0, 0, 0));
}

} // namespace
