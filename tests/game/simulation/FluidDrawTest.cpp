// The fluids drawn on the headless GL context: first with a plain white texture and
// checked at pixels, then with the content textures and the effects. Saved as
// build/test-artefacts/fluid-*.png.
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/simulation/FluidTestWorld.h"
#include "tests/support/GLTestContext.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/simulation/Cloud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using Tumbel::FluidParticle;
using Tumbel::FluidSimulation;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// World units 0..128 x 0..72 on the 1280 x 720 screen, 10 pixels a unit.
constexpr float kScale = 10.0f;

// Sets up the screen, the camera and a common scene. Without a GL context gl is null and SetUp
// returns early, which does not stop the test body, so each test has to check gl again.
class FluidDraw : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (!gl) {
            return;
        }
        ContentTest::mountContentFolder();
        ContentTest::mountTextureArchive();
        for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
            // The descriptions are a global table and the tests swap its textures, so the old ones
            // are kept for TearDown.
            saved[k] = TC::FluidDescriptions[k].texture1;
        }
        Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
        Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::SpriteBatch::setCameraProjectionMatrix(camera, cameraSize);
        glTranslatef(0.0f, 0.0f, -0.5f);
    }
    void TearDown() override {
        // Without a context SetUp saved nothing, and writing back the empty pointers would wipe
        // the table.
        if (gl) {
            for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
                TC::FluidDescriptions[k].texture1 = saved[k];
            }
        }
    }
    void useTexture(Vostrel::SharedPtr<Vostrel::Texture> texture) {
        for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
            TC::FluidDescriptions[k].texture1 = texture;
        }
    }
    static FluidParticle* add(FluidSimulation& sim, int kind, Vector2 p, float size) {
        return TestSupport::addResting(sim, kind, p, size);
    }
    // The scene: a pool of water, a lone water drop, steam and a cloud holding water.
    void fillScene(FluidSimulation& sim, Tumbel::Cloud& cloud) {
        // Two rows of six drops, x = 60 to 70 at y = 10 and y = 12. The division i / 6 is meant to
        // be whole, giving 0 for the first row and 1 for the second.
        for (int i = 0; i < 12; ++i) {
            add(sim, TC::FLUID_WATER, Vector2(60.0f + 2.0f * static_cast<float>(i % 6), 10.0f + 2.0f * (i / 6)), 4.0f);
        }
        // Stands far from the other shapes, so a pixel near it shows this drop or the background
        // and no overlap.
        add(sim, TC::FLUID_WATER, lone, 4.0f);
        for (int i = 0; i < 5; ++i) {
            add(sim, TC::FLUID_STEAM, Vector2(100.0f + 2.5f * static_cast<float>(i), 20.0f), 5.0f);
        }
        for (int i = 0; i < 8; ++i) {
            FluidParticle* c = add(sim, TC::FLUID_CLOUD, Vector2(60.0f + 3.0f * static_cast<float>(i), 55.0f), 6.0f);
            // No tracker runs here, so the membership is set by hand in both directions: the cloud
            // lists the particle and the particle points to the cloud. This comes before the water
            // is added, as the room of the cloud depends on its particles.
            cloud.mParticles.push_back(c);
            c->mCloud = &cloud;
        }
        // Seven waters for eight cloud particles leave the cloud 7 / 8 full, which the tint check
        // relies on.
        for (int i = 0; i < 7; ++i) {
            cloud.addWaterToCloud(
                add(sim, TC::FLUID_CLOUDWATER, Vector2(62.0f + 3.0f * static_cast<float>(i), 54.0f), 2.0f));
        }
    }
    uint32_t atWorld(Vector2 p) {
        // World units to pixels at 10 to 1: the lone drop at (20, 40) is read at pixel (200, 400).
        return gl->pixel(static_cast<int>(p.x * kScale), static_cast<int>(p.y * kScale));
    }
    // Takes red from the lowest byte, then green and blue, and lets each differ by up to 4 for
    // blending and rounding. Alpha is not compared.
    static bool near(uint32_t got, Vostrel::Color expected) {
        int const e[3] = {expected.r, expected.g, expected.b};
        for (int c = 0; c < 3; ++c) {
            if (std::abs(static_cast<int>((got >> (8 * c)) & 255u) - e[c]) > 4) {
                return false;
            }
        }
        return true;
    }

    // The camera is centred on half its size, so the view starts at world (0, 0) and fits the
    // factor kScale.
    Vector2 const camera{64.0f, 36.0f};
    Vector2 const cameraSize{128.0f, 72.0f};
    Vector2 const lone{20.0f, 40.0f};
    Vostrel::SharedPtr<Vostrel::Texture> saved[TC::NUM_FLUID_TYPES];
    TestSupport::FluidTestWorld world;
};

TEST_F(FluidDraw, PlainWhiteFillRimAndBackground) {
    if (!gl) {
        return;
    }
    // With plain white as the texture the pixels show the colours of the shapes themselves and can
    // be compared with the description table.
    auto white = Vostrel::createProgrammaticSolidColorTexture2D("fluid-white", 8, 8, Vostrel::Color::White,
                                                                Vostrel::TIMC_RGBA8888);
    useTexture(Vostrel::SharedPtr<Vostrel::Texture>(white));
    Vostrel::AABB const bounds(Vector2(0.0f, 0.0f), Vector2(128.0f, 72.0f));
    FluidSimulation sim(400, bounds, bounds, &world);
    Tumbel::Cloud cloud;
    fillScene(sim, cloud);
    Vostrel::SpriteBatch batch;
    sim.draw(batch, camera, cameraSize);
    sim.drawClouds(batch, camera, cameraSize);
    // The debug drawing comes before the error check and the pixel reads, so it too must leave GL
    // without an error and the checked pixels as they are.
    sim.drawDebug(batch, camera, cameraSize);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/fluid-plain.png");

    TC::FluidDescription const& water = TC::FluidDescriptions[TC::FLUID_WATER];
    // Three points on a line through the drop of size 4: the centre has the fill colour, 2.25
    // units out lies the rim in the second colour, and 3 units out is the black background.
    EXPECT_TRUE(near(atWorld(lone), water.color)) << std::hex << atWorld(lone);
    EXPECT_TRUE(near(atWorld(lone + Vector2(2.25f, 0.0f)), water.secondColor)) << std::hex
                                                                              << atWorld(lone + Vector2(2.25f, 0.0f));
    EXPECT_TRUE(near(atWorld(lone + Vector2(3.0f, 0.0f)), Vostrel::Color(0, 0, 0)));
    // The cloud (7 of 8 full, 87.5 %) is tinted part of the way.
    uint32_t const cloudPixel = atWorld(Vector2(69.0f, 57.5f));
    // White has red at 255. A lower value shows that the held water tints the cloud, and a value
    // above 1 that the tint is not complete.
    EXPECT_LT(static_cast<int>(cloudPixel & 255u), 255);
    EXPECT_GT(static_cast<int>(cloudPixel & 255u), 1);
    // Each shape takes 10 vertices in the strip: 12 pool drops and the lone one for water, 8
    // particles for the cloud.
    EXPECT_EQ(sim.getVertexCount(TC::FLUID_WATER), 13 * 10);
    EXPECT_EQ(sim.getVertexCount(TC::FLUID_CLOUD), 8 * 10);
}

// A camera over part of the scene: the shapes wholly outside it are left out of the strips,
// and the picture is the one drawn with every shape (a cull rectangle far larger than the
// projection keeps them all).
TEST_F(FluidDraw, ShapesOutsideTheCameraAreLeftOutWithTheSamePicture) {
    if (!gl) {
        return;
    }
    auto white = Vostrel::createProgrammaticSolidColorTexture2D("fluid-white-cull", 8, 8, Vostrel::Color::White,
                                                                Vostrel::TIMC_RGBA8888);
    useTexture(Vostrel::SharedPtr<Vostrel::Texture>(white));
    Vostrel::AABB const bounds(Vector2(0.0f, 0.0f), Vector2(128.0f, 72.0f));
    FluidSimulation sim(400, bounds, bounds, &world);
    Tumbel::Cloud cloud;
    fillScene(sim, cloud);
    // The pool's lower row lies across the camera's lower edge; the lone drop, the steam
    // and the cloud lie outside it.
    Vector2 const partCentre(64.0f, 20.0f);
    // The view covers x = 48 to 80 and y = 11 to 29. The lower row of the pool has its centres at
    // y = 10, outside, but drops of size 4 reach into the view and must be kept.
    Vector2 const partSize(32.0f, 18.0f);
    Vostrel::SpriteBatch batch;
    std::vector<uint8_t> pictures[2];
    int water[2] = {0, 0};
    int clouds[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Both passes use the same projection; just the cull rectangle changes. Any difference
        // between the pictures would therefore come from a shape that was wrongly left out.
        Vostrel::SpriteBatch::setCameraProjectionMatrix(partCentre, partSize);
        glTranslatef(0.0f, 0.0f, -0.5f);
        // Eight times the size is 256 by 144 units around the same centre, x = -64 to 192 and y =
        // -52 to 92, which takes in the whole scene.
        Vector2 const cull = pass == 0 ? partSize : partSize * 8.0f;
        sim.draw(batch, partCentre, cull);
        sim.drawClouds(batch, partCentre, cull);
        // The counts and the picture are taken within the pass, because the next one draws over
        // both.
        water[pass] = sim.getVertexCount(TC::FLUID_WATER);
        clouds[pass] = sim.getVertexCount(TC::FLUID_CLOUD);
        pictures[pass] = gl->readPixels(0, 0, 1280, 720);
    }
    // The culled pass drops the lone drop and keeps both pool rows; the wide pass has all 13. The
    // cloud is left out entirely in the first pass.
    EXPECT_EQ(water[0], 12 * 10);
    EXPECT_EQ(water[1], 13 * 10);
    EXPECT_EQ(clouds[0], 0);
    EXPECT_EQ(clouds[1], 8 * 10);
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The shapes drawn as their faces (a region within 16-bit indices) and as one strip (a
// region past them) give the same picture: moving drops in teardrops, rims and fills over
// one another, every kind, the content texture's edges.
TEST_F(FluidDraw, FacesAndStripGiveTheSamePicture) {
    if (!gl) {
        return;
    }
    Vostrel::TextureManager* manager = Vostrel::TextureManager::getManager();
    ASSERT_NE(manager, nullptr);
    useTexture(manager->getTexture("/Tumbel/Textures/water_cloud.webp"));
    Vostrel::AABB const bounds(Vector2(0.0f, 0.0f), Vector2(128.0f, 72.0f));
    // At 10 vertices a shape, 400 particles need up to 4000 vertices for a fluid, which 16-bit
    // indices can address. 7000 need 70000, past the limit of 65536, and so bring the other way of
    // drawing.
    int const perFluid[2] = {400, 7000};
    std::vector<uint8_t> pictures[2];
    for (int pass = 0; pass < 2; ++pass) {
        std::srand(7); // the particles' starting jitter
        // A fresh simulation and scene for each pass, built after the same seed, so the way of
        // drawing is the one thing that differs.
        FluidSimulation sim(perFluid[pass], bounds, bounds, &world);
        Tumbel::Cloud cloud;
        fillScene(sim, cloud);
        // Drops falling at angles, each trail a little longer than the one before.
        for (int i = 0; i < 9; ++i) {
            Vector2 const head(30.0f + 3.3f * static_cast<float>(i), 30.0f + 0.7f * static_cast<float>(i));
            // Every third drop is acid water, so two kinds with different colours lie over one
            // another.
            FluidParticle* drop = add(sim, i % 3 == 0 ? TC::FLUID_ACIDWATER : TC::FLUID_WATER, head, 3.0f);
            for (int t = 0; t < FluidParticle::TRAIL_LENGTH; ++t) {
                // Entry 0 is the head itself, and the later ones lie ever higher behind it. The
                // slant goes from left to right with i, and drop 4 is straight. For drop 8 the
                // step is (0.52, 0.9) * 1.8, about (0.94, 1.62).
                drop->mTrail[t] = head + Vector2(0.13f * static_cast<float>(i - 4), 0.9f) *
                                             (0.2f * static_cast<float>(t * (i + 1)));
            }
        }
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::SpriteBatch batch;
        sim.draw(batch, camera, cameraSize);
        sim.drawClouds(batch, camera, cameraSize);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        pictures[pass] = gl->readPixels(0, 0, 1280, 720);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    // Two black pictures would be equal too. The lone drop, still in the framebuffer from the
    // second pass, shows that something was drawn.
    EXPECT_FALSE(near(atWorld(lone), Vostrel::Color(0, 0, 0)));
}

TEST_F(FluidDraw, ContentTexturesAndEffects) {
    if (!gl) {
        return;
    }
    Vostrel::TextureManager* manager = Vostrel::TextureManager::getManager();
    ASSERT_NE(manager, nullptr);
    Vostrel::SharedPtr<Vostrel::Texture> const cloudTexture = manager->getTexture("/Tumbel/Textures/water_cloud.webp");
    useTexture(cloudTexture);
    // Fixes the random part of the scene, so the saved picture can be compared from run to run.
    std::srand(99);
    Vostrel::AABB const bounds(Vector2(0.0f, 0.0f), Vector2(128.0f, 72.0f));
    FluidSimulation sim(400, bounds, bounds, &world);
    Tumbel::Cloud cloud;
    fillScene(sim, cloud);
    for (int i = 0; i < 5; ++i) {
        // A row of acid drops at x = 30 to 46, apart from the pool, so that this kind is seen in
        // the picture as well.
        add(sim, TC::FLUID_ACIDWATER, Vector2(30.0f + 4.0f * static_cast<float>(i), 15.0f), 4.0f);
    }
    // A few splashes and a little mist rising.
    for (int i = 0; i < 10; ++i) {
        // Receives the index of the new particle. It is not needed here, but the call takes it by
        // reference.
        int index = -1;
        sim.getMistSet()->addParticle(1.0f, Vector2(62.0f + 2.0f * static_cast<float>(i), 16.0f),
                                      Vector2(62.0f + 2.0f * static_cast<float>(i), 16.0f), 0.0f, Vector2(2.0f, -2.0f),
                                      Vector2::Zero, Vector2::Zero, 3.0f, 0.0f, i % 3, index);
    }
    sim.updateCloudSuspendedParticles(0.0f, true);
    Vostrel::SpriteBatch batch;
    sim.draw(batch, camera, cameraSize);
    sim.drawClouds(batch, camera, cameraSize);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/fluid-content.png");

    ASSERT_EQ(sim.getEffectTextures().size(), static_cast<size_t>(FluidSimulation::NUM_EFFECT_TEXTURES));
    for (size_t i = 0; i < sim.getEffectTextures().size(); ++i) {
        Vostrel::SharedPtr<Vostrel::Texture> const& t = sim.getEffectTextures()[i];
        ASSERT_TRUE(t) << i;
        // A texture that fails to load is replaced by the error texture, so a pointer that is not
        // null would not prove that the content was found.
        EXPECT_NE(t.get(), manager->getErrorTexture().get()) << i;
        EXPECT_TRUE(t->getWidth() == 32 || t->getWidth() == 64) << i << " " << t->getWidth();
    }
    EXPECT_NE(cloudTexture.get(), manager->getErrorTexture().get());
    EXPECT_FALSE(near(atWorld(lone), Vostrel::Color(0, 0, 0)));

    // After a context loss the buffers are made again and drawing goes on.
    sim.recreateGraphicsContext();
    // Uses the same simulation and batch as before the loss, so the particles must survive while
    // the GL objects are replaced.
    sim.draw(batch, camera, cameraSize);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
