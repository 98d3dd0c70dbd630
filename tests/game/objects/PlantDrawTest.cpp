// The shipped plant and wind decay zone files, and a grown plant drawn on the GL fixture
// (build/test-artefacts/plant.png): stem, leaves, flowers and bud.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/objects/Plant.h"
#include "game/objects/WindDecayZone.h"
#include "game/simulation/RibbonSprite.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <memory>

using Tumbel::InteractiveObject;
using Tumbel::Plant;
using Vostrel::Vector2;

namespace {

// Loads a plant and a wind decay zone from their shipped files, checks the sprites and shapes they
// end up with, then renders a full-grown plant and reads pixels back. SetUp runs the base class
// first, then mounts the content folder and the texture archive that loading reads from, and seeds
// std::rand so that its draws repeat from run to run. shippedPlant gives both tests a plant that
// has finished loading, and at reads the framebuffer for the colour checks.
class PlantDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        ContentTest::mountContentFolder();
        ContentTest::mountTextureArchive();
        std::srand(3);
    }
    // A plant from the shipped file at the origin, loaded as the world loads it.
    std::unique_ptr<Plant> shippedPlant(int maxLength, int startLength) {
        auto plant = std::make_unique<Plant>(Vector2(0, 0), 0.0f, Vector2(1, 1), 1);
        ObjectTest::Completions done;
        plant->init("/Tumbel/Objects/plant.hs",
                    ObjectTest::props({{"MaxLength", maxLength}, {"StartLength", startLength}}),
                    done.callback());
        // Loading has to report back exactly once, with 1, before init returns; a second or a late
        // callback would fail here.
        EXPECT_EQ(done.results, std::vector<int>{1});
        return plant;
    }
    // Row 0 becomes kHeight - 1, because gl->pixel counts rows from the bottom.
    uint32_t at(int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); }
};

TEST_F(PlantDrawTest, ShippedFilesGiveThePlantItsSpritesAndTheZoneItsShapeOnly) {
    auto plant = shippedPlant(20, 20);
    ASSERT_GE(plant->mMainSprites.size(), 2u);
    Vostrel::Sprite* bud = plant->getMainSprite(Plant::PLANT_TOP_SPRITE_INDEX);
    for (char const* name : {"IDLE", "DEATH"}) {
        EXPECT_TRUE(bud->getAnimation(name)) << name;
        EXPECT_TRUE(plant->mRibbon->getAnimation(name)) << name;
    }
    ASSERT_EQ(plant->getLeaves().size(), 3u);
    for (Tumbel::LeafInfo const& leaf : plant->getLeaves()) {
        for (char const* name : {"IDLE", "WIND", "DEATH"}) {
            EXPECT_TRUE(leaf.mSprite->getAnimation(name)) << name;
        }
        EXPECT_NE(leaf.mSprite->getCurrentSize(), Vector2(0, 0));
    }
    // Flowers stand about 7.7 apart along the stem, so 31.5 units hold those at 7.7, 15.4, 23.1
    // and 30.8.
    ASSERT_EQ(plant->mFlowers.size(), 4u); // 1.5 + 30 tall
    EXPECT_TRUE(plant->mFlowers[0].mSprite->getAnimation("DEATH"));

    Tumbel::WindDecayZone zone(Vector2(0, 0), 0.0f, Vector2(1, 1));
    ObjectTest::Completions done;
    zone.init("/Tumbel/Objects/winddecayzone.hs", Vostrel::PropertyList(), done.callback());
    ASSERT_EQ(done.results, std::vector<int>{1});
    EXPECT_TRUE(zone.mWindCollision);
    EXPECT_TRUE(zone.mMainSprites.empty());
    EXPECT_TRUE(zone.mBackgroundSprites.empty());
    ASSERT_EQ(zone.mWorldShapes.size(), 1u);
    // Wound clockwise: the edge normal points out.
    auto const& shape = zone.mWorldShapes[0];
    // The middle of an edge is used because a corner would leave the nearest edge, and so its
    // normal, in doubt.
    Vector2 const mid = (shape[0] + shape[1]) * 0.5f;
    Vector2 q;
    Vector2 n;
    zone.getClosestPointOnShape(mid, 0, q, n);
    EXPECT_FALSE(zone.shapeContains(mid + n * 0.1f, 0));
    EXPECT_TRUE(zone.shapeContains(mid - n * 0.1f, 0));
}

TEST_F(PlantDrawTest, GrownPlantDrawsItsStemLeavesAndFlowers) {
    auto plant = shippedPlant(20, 20);
    for (int i = 0; i < 40; ++i) {
        plant->update(1.0f / 60.0f);
    }
    Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
    Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // 64 x 36 units around the middle of the stem: 20 pixels a unit.
    Vector2 const centre(0.0f, 12.0f);
    // The foot is at y = -3.6 and the top at -3.6 + 31.5 = 27.9, so a view from -6 to 30 holds the
    // whole stem.
    Vostrel::SpriteBatch::setCameraProjectionMatrix(centre, Vector2(64, 36));
    glTranslatef(0.0f, 0.0f, -0.5f);
    // GL_ONE for the source takes colours as already multiplied by their alpha.
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Vostrel::SpriteBatch batch;
    batch.start();
    for (int layer = 0; layer < 3; ++layer) {
        plant->drawBackground(&batch, layer);
    }
    for (int layer = 0; layer < 3; ++layer) {
        plant->draw(&batch, layer);
    }
    batch.flush();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/plant.png");

    // The view's centre lands on (640, 360) and y flips, as pixel rows run downwards. The stem
    // point below is at (0, -2.1), which gives about (640, 642).
    auto toPixel = [&](Vector2 w) {
        return std::make_pair(640 + static_cast<int>((w.x - centre.x) * 20.0f),
                              360 - static_cast<int>((w.y - centre.y) * 20.0f));
    };
    auto green = [](uint32_t c) {
        int const r = c & 0xff, g = (c >> 8) & 0xff, b = (c >> 16) & 0xff;
        return g > 60 && g > r && g > b;
    };
    // The stem just above its foot, below the first flower.
    auto const stem = toPixel(plant->mRibbonBase + plant->mGrowthDirection * 1.5f);
    EXPECT_TRUE(green(at(stem.first, stem.second))) << std::hex << at(stem.first, stem.second);
    int covered = 0;
    // One pixel in eight both ways makes 160 x 90 = 14400 samples, of which more than 200 must not
    // be black.
    for (int y = 0; y < 720; y += 8) {
        for (int x = 0; x < 1280; x += 8) {
            covered += at(x, y) != TestSupport::rgba(0, 0, 0);
        }
    }
    EXPECT_GT(covered, 200) << "stem, leaves and flowers cover a good part of the view";
    // Pixel (20, 20) is at about (-31, 29), over 30 units left of the stem.
    EXPECT_EQ(at(20, 20), TestSupport::rgba(0, 0, 0)) << "nothing far from the plant";
}

} // namespace
