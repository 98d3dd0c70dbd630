// A whole world frame drawn into the headless pbuffer and read back: a hand-made level
// (rock frame, dirt band, ice patch, algae and coal patches, open space) with flat-coloured
// textures, so every spot check knows the colour it expects. Also the dots on the batch,
// the frame after a lost context, and every shipped level drawn whole with no pixel of the
// error texture. Pictures go to build/test-artefacts/world-*.png.
#include "TerrainArt.h"
#include "tests/game/world/WorldFrameSupport.h"
#include "tests/support/GLTestContext.h"

#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidRefraction.h"
#include "game/simulation/FluidSimulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace Tumbel;
using Vostrel::Color;
using Vostrel::SharedPtr;
using Vostrel::Texture;
using Vostrel::Vector2;
namespace TC = TumbelConstants;
namespace fs = std::filesystem;

namespace {

constexpr int kW = TestSupport::GLTestContext::kWidth;
constexpr int kH = TestSupport::GLTestContext::kHeight;

const Color kDirt(180, 110, 40);
const Color kRock(90, 90, 110);
const Color kIce(120, 200, 250);
const Color kDirtOutline(250, 240, 20);
const Color kRockOutline(255, 0, 0);
const Color kIceOutline(0, 0, 255);
const Color kBackground(200, 60, 160);
const Color kAlgae(0, 255, 0);
const Color kCoal(30, 30, 30);

SharedPtr<Texture> solid(std::string const& name, Color const& c) {
    return Vostrel::createProgrammaticSolidColorTexture2D(name, 8, 8, c, Vostrel::TIMC_RGBA8888);
}

bool near(uint32_t pixel, Color const& c, int tolerance = 6) {
    int const r = int(pixel & 255u), g = int((pixel >> 8) & 255u), b = int((pixel >> 16) & 255u);
    return std::abs(r - c.r) <= tolerance && std::abs(g - c.g) <= tolerance && std::abs(b - c.b) <= tolerance;
}

std::string hex(uint32_t pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", pixel);
    return text;
}

// 96 x 36 cells of 0.8: a two-cell rock frame, a dirt band against its left side, an ice
// patch, a patch of algae and one of coal in open space.
std::string levelArt(bool rock) {
    std::string art;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 96; ++x) {
            char c = '.';
            if (rock && (x < 2 || x >= 94 || y < 2 || y >= 34)) {
                c = 'R';
            } else if (y >= 10 && y <= 17 && x >= 2 && x <= 60) {
                c = '#';
            } else if (y >= 20 && y <= 29 && x >= 70 && x <= 85) {
                c = 'I';
            } else if (y >= 22 && y <= 26 && x >= 10 && x <= 14) {
                c = 'A';
            } else if (y >= 22 && y <= 26 && x >= 30 && x <= 34) {
                c = 'C';
            }
            art += c;
        }
        art += '\n';
    }
    return art;
}

class WorldDrawGL : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (gl) {
            Vostrel::GLExtensions::fetchOESFunctions();
        }
    }

    // The level meshed through GL with flat textures, its dots and its render target.
    TerrainArt::ArtWorld makeLevel(bool rock = true) {
        TerrainArt::ArtWorld t = TerrainArt::make(levelArt(rock), 0, 0, true, true);
        World& w = *t.world;
        w.mMaterialTextures = {solid("t_dirt", kDirt), solid("t_rock", kRock), solid("t_ice", kIce)};
        w.mOutlineTextures[1] = solid("t_outline_dirt", kDirtOutline);
        w.mOutlineTextures[2] = solid("t_outline_rock", kRockOutline);
        w.mOutlineTextures[3] = solid("t_outline_ice", kIceOutline);
        w.setBGTexture(solid("t_bg", kBackground), solid("t_bg_bright", Color(255, 255, 255)));
        w.mDraw.mWaterBGScale = 1.0f / (37.0f * 0.8f);
        w.mAlgaeTextures.assign(5, solid("t_algae", kAlgae));
        w.mCoalTextures.assign(5, solid("t_coal", kCoal));
        w.mEffectTextures.assign(83, SharedPtr<Texture>());
        w.mEffectTextures[World::kCoalGlowEffectIndex] = solid("t_glow", Color(255, 255, 255));
        std::srand(7);
        for (int y = 0; y < w.mMaterialGrid->height; ++y) {
            for (int x = 0; x < w.mMaterialGrid->width; ++x) {
                int const m = t.material(x, y);
                if (m == TC::MATERIAL_ALGAE) {
                    w._addAlgaeDot(GridCell(x, y));
                } else if (m == TC::MATERIAL_COAL) {
                    w._addCoalDot(GridCell(x, y));
                }
            }
        }
        w._setupRenderTextureBuffer();
        w.rebuildPolygonsForGrid();
        return t;
    }

    // Clears colour and depth, draws one frame with the camera over the rectangle and
    // leaves the picture in the framebuffer.
    void drawFrame(World& w, Vector2 const& centre, Vector2 const& size, int parts) {
        mCentre = centre;
        mSize = size;
        Vostrel::GraphicsGL::setViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Vostrel::SpriteBatch::setCameraProjectionMatrix(centre, size);
        w.draw(&mBatch, centre, Vector2::Zero, size, parts);
        mBatch.flush();
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    }

    uint32_t at(Vector2 const& p) const {
        int const x = int((p.x - (mCentre.x - mSize.x * 0.5f)) / mSize.x * float(kW));
        int const y = int((p.y - (mCentre.y - mSize.y * 0.5f)) / mSize.y * float(kH));
        return gl->pixel(x, y);
    }
    uint32_t atCell(World& w, int x, int y, Vector2 const& offset = Vector2::Zero) const {
        return at(w.mGrid->getCellPos(GridCell(x, y)) + offset);
    }

    // The whole level in view (96 x 36 cells of 0.8 in 16:9).
    static Vector2 wholeSize() { return Vector2(76.8f, 43.2f); }

    Vostrel::SpriteBatch mBatch;
    Vector2 mCentre;
    Vector2 mSize;
};

TEST_F(WorldDrawGL, HandMadeLevelShowsEveryMaterialInItsPlace) {
    if (!gl) {
        return;
    }
    TerrainArt::ArtWorld t = makeLevel();
    World& w = *t.world;
    ASSERT_TRUE(w._rockTargetUsable());
    EXPECT_TRUE(w.mRockRTTDirty);
    drawFrame(w, Vector2::Zero, wholeSize(), 7);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/world-handmade.png");
    EXPECT_FALSE(w.mRockRTTDirty);
    EXPECT_TRUE(w.mDraw.mFillDrawn);

    EXPECT_TRUE(near(atCell(w, 40, 13), kDirt)) << "dirt away from rock " << hex(atCell(w, 40, 13));
    EXPECT_TRUE(near(atCell(w, 50, 0), kRock)) << "rock " << hex(atCell(w, 50, 0));
    EXPECT_TRUE(near(atCell(w, 78, 25), kIce)) << "ice " << hex(atCell(w, 78, 25));
    EXPECT_TRUE(near(atCell(w, 50, 24), kBackground)) << "background " << hex(atCell(w, 50, 24));
    EXPECT_TRUE(near(atCell(w, 12, 24), kAlgae)) << "algae dot " << hex(atCell(w, 12, 24));

    // Walking down from open space into the top of the dirt band: background, then the
    // outline (neither), then dirt.
    Vector2 const above = w.mGrid->getCellPos(GridCell(40, 6));
    Vector2 const inside = w.mGrid->getCellPos(GridCell(40, 13));
    bool outline = false;
    for (float y = above.y; y > inside.y; y -= 0.05f) {
        outline = outline || near(at(Vector2(above.x, y)), kDirtOutline, 10);
    }
    EXPECT_TRUE(outline) << "no dirt outline between open space and dirt";

    // Dirt under the rock frame's edge is darkened by the render target: (0.55 + 1 - 1) x dirt.
    Color const shadowed(int(kDirt.r * 0.55f), int(kDirt.g * 0.55f), int(kDirt.b * 0.55f));
    bool darkened = false;
    for (float x = -0.3f; x < 3.0f; x += 0.05f) {
        darkened = darkened || near(atCell(w, 2, 13, Vector2(x, 0.0f)), shadowed, 8);
    }
    EXPECT_TRUE(darkened) << "no shaded dirt beside the rock frame";

    // The same picture again after a lost context.
    std::vector<uint8_t> const before = gl->readPixels(0, 0, kW, kH);
    w.recreateGraphicsContext();
    EXPECT_TRUE(w.mRockRTTDirty);
    drawFrame(w, Vector2::Zero, wholeSize(), 7);
    std::vector<uint8_t> const after = gl->readPixels(0, 0, kW, kH);
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        differing += before[i] != after[i];
    }
    EXPECT_EQ(0u, differing);
}

TEST_F(WorldDrawGL, FillDrawnTellsWhetherDirtWasOnScreen) {
    if (!gl) {
        return;
    }
    TerrainArt::ArtWorld t = makeLevel();
    World& w = *t.world;
    drawFrame(w, Vector2::Zero, wholeSize(), 7);
    EXPECT_TRUE(w.mDraw.mFillDrawn);
    drawFrame(w, Vector2::Zero, wholeSize(), 6);
    EXPECT_FALSE(w.mDraw.mFillDrawn) << "terrain off";
    // Only the right-hand blocks (ice and rock) in view; the dirt lies to the left.
    drawFrame(w, Vector2(26.0f, 0.0f), Vector2(24.0f, 13.5f), 7);
    EXPECT_FALSE(w.mDraw.mFillDrawn) << "dirt out of view";
    EXPECT_TRUE(near(atCell(w, 78, 25), kIce));
}

TEST_F(WorldDrawGL, DirtIsItsPlainTextureWithoutRockOrWithoutTarget) {
    if (!gl) {
        return;
    }
    {
        // No rock: the render target is all black and dirt shows its texture, also at its edge.
        TerrainArt::ArtWorld t = makeLevel(false);
        World& w = *t.world;
        drawFrame(w, Vector2::Zero, wholeSize(), 7);
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/world-no-rock.png");
        for (int x : {3, 20, 40, 58}) {
            EXPECT_TRUE(near(atCell(w, x, 13), kDirt)) << x << " " << hex(atCell(w, x, 13));
        }
    }
    {
        // No render target at all: dirt and rock draw unshaded instead of binding nothing.
        TerrainArt::ArtWorld t = makeLevel();
        World& w = *t.world;
        w.mRockRTT = Vostrel::SharedPtr<Vostrel::RenderTexture2D>();
        drawFrame(w, Vector2::Zero, wholeSize(), 7);
        EXPECT_TRUE(w.mDraw.mFillDrawn);
        EXPECT_TRUE(near(atCell(w, 3, 13), kDirt)) << hex(atCell(w, 3, 13));
        EXPECT_TRUE(near(atCell(w, 40, 13), kDirt)) << hex(atCell(w, 40, 13));
        EXPECT_TRUE(near(atCell(w, 50, 0), kRock)) << hex(atCell(w, 50, 0));
    }
}

TEST_F(WorldDrawGL, BlockWithoutVerticesDrawsNothing) {
    if (!gl) {
        return;
    }
    TerrainArt::ArtWorld t = makeLevel();
    World& w = *t.world;
    // The dirt of block (0, 0) keeps its buffers but reports no vertices.
    w.mFillVBOs->cells[0][TC::MATERIAL_DIRT].numVerts = 0;
    w.mEdgeVBOs->cells[0][TC::MATERIAL_DIRT].numVerts = 0;
    drawFrame(w, Vector2::Zero, wholeSize(), 7);
    EXPECT_TRUE(near(atCell(w, 20, 13), kBackground)) << hex(atCell(w, 20, 13));
    EXPECT_TRUE(near(atCell(w, 40, 13), kDirt)) << "block (1, 0) still draws";
}

TEST_F(WorldDrawGL, DotsOnTheBatch) {
    if (!gl) {
        return;
    }
    TerrainArt::ArtWorld t = makeLevel();
    World& w = *t.world;
    // Coal dots in creation order: the 1st, 4th, 7th ... glow.
    w.mCoalDots.clear();
    std::vector<GridCell> order;
    for (int i = 0; i < 7; ++i) {
        order.push_back(GridCell(40 - i, 30));
        w._addCoalDot(order.back());
    }
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(i % 3 == 0, w.mCoalDots[order[i]].glow) << i;
    }
    // An algae dot whose texture is not loaded is skipped.
    ASSERT_FALSE(w.mAlgaeDots.empty());
    size_t const algae = w.mAlgaeDots.size();
    w.mAlgaeDots.begin()->second.textureIndex = 9;

    auto vertsByTexture = [&](std::vector<SharedPtr<Texture>> const& effects) {
        w.mEffectTextures = effects;
        std::map<unsigned, size_t> verts;
        mBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        w._drawGridSprites(&mBatch);
        for (auto const& layer : mBatch.getLayers()) {
            EXPECT_EQ(TC::WORLD_LAYER_TOP_PARTICLES, layer.first);
            for (Vostrel::SpriteBatch::DrawAction const* action : layer.second) {
                verts[action->texture] += action->verts.size();
            }
        }
        mBatch.flush();
        return verts;
    };
    SharedPtr<Texture> const glowTexture = w.mEffectTextures[World::kCoalGlowEffectIndex];
    std::map<unsigned, size_t> verts = vertsByTexture(w.mEffectTextures);
    size_t const coal = verts[w.mCoalTextures[0]->getTextureName()];
    size_t const glow = verts[glowTexture->getTextureName()];
    size_t const algaeVerts = verts[w.mAlgaeTextures[0]->getTextureName()];
    ASSERT_GT(coal, 0u);
    EXPECT_EQ(coal * 3, glow * 7) << "three of seven coal dots glow";
    EXPECT_EQ(coal / 7 * (algae - 1), algaeVerts) << "one algae dot skipped";

    // Without the glow texture in the list the glow is left out.
    std::vector<SharedPtr<Texture>> shorter(80);
    verts = vertsByTexture(shorter);
    EXPECT_EQ(0u, verts[glowTexture->getTextureName()]);
    EXPECT_EQ(coal, verts[w.mCoalTextures[0]->getTextureName()]);
}

TEST_F(WorldDrawGL, WaterBackgroundScrollsAtSevenTenthsOfTheCamera) {
    if (!gl) {
        return;
    }
    TerrainArt::ArtWorld t = makeLevel();
    World& w = *t.world;
    SharedPtr<Texture> const bright = w.mDraw.mBGTextureBright;
    // The texture-rectangle centre of the bright quad drawn for a camera at c.
    auto uvCentre = [&](Vector2 const& c) {
        World::DrawBackgroundParameters record;
        record.batch = &mBatch;
        record.centre = c;
        record.size = wholeSize();
        mBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        w._drawWaterBG(&record);
        Vector2 sum;
        size_t count = 0;
        for (auto const& layer : mBatch.getLayers()) {
            EXPECT_EQ(TC::WORLD_LAYER_BG, layer.first);
            for (Vostrel::SpriteBatch::DrawAction const* action : layer.second) {
                EXPECT_EQ(bright->getTextureName(), action->texture);
                for (Vostrel::PositionTextureColorVert const& v : action->verts) {
                    sum += Vector2(v.u, v.v);
                    ++count;
                }
            }
        }
        mBatch.flush();
        return count ? sum * (1.0f / float(count)) : Vector2(-1.0f, -1.0f);
    };
    Vector2 const still = uvCentre(Vector2::Zero);
    EXPECT_NEAR(0.5f, still.x, 1e-4f);
    EXPECT_NEAR(0.5f, still.y, 1e-4f);
    Vector2 const moved = uvCentre(Vector2(10.0f, 4.0f));
    EXPECT_NEAR(10.0f * 0.7f * w.mDraw.mWaterBGScale, moved.x - still.x, 1e-4f);
    EXPECT_NEAR(-4.0f * 0.7f * w.mDraw.mWaterBGScale, moved.y - still.y, 1e-4f);
}

// One scene drawn in both fluid modes: a pool of water in open space over a bright
// background of red and blue stripes. Without refraction the pool hides the stripes; with
// it they show through, bent where the water lies, and everything else is unchanged.
TEST_F(WorldDrawGL, RefractionShowsTheBackgroundBentUnderTheWater) {
    if (!gl) {
        return;
    }
    TerrainArt::ArtWorld t = makeLevel();
    World& w = *t.world;
    // 32 stripes across the view (the bright background spans it once at this scale).
    auto stripes = Vostrel::SharedPtr<std::vector<Color>>(new std::vector<Color>(256 * 8));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 256; ++x) {
            (*stripes)[size_t(y * 256 + x)] = (x / 8) % 2 ? Color(0, 0, 255) : Color(255, 0, 0);
        }
    }
    w.setBGTexture(solid("t_bg", kBackground),
                   Vostrel::createProgrammaticTexture2D("t_bg_stripes", 256, 8, Vostrel::TIMC_RGBA8888, stripes));
    w.mDraw.mWaterBGScale = 1.0f / wholeSize().x;
    // The fluids in plain white (particle and body-mask textures) and the graphics level,
    // given back at the end whatever happens.
    struct Saved {
        SharedPtr<Texture> textures[TC::NUM_FLUID_TYPES][2];
        int level = Vostrel::PlatformManager::getInstancePtr()->mGraphicsLevel;
        Saved() {
            for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
                textures[k][0] = TC::FluidDescriptions[k].texture1;
                textures[k][1] = TC::FluidDescriptions[k].texture3;
            }
        }
        ~Saved() {
            Vostrel::PlatformManager::getInstancePtr()->mGraphicsLevel = level;
            for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
                TC::FluidDescriptions[k].texture1 = textures[k][0];
                TC::FluidDescriptions[k].texture3 = textures[k][1];
            }
        }
    } saved;
    SharedPtr<Texture> const white = solid("t_fluid", Color(255, 255, 255));
    for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
        TC::FluidDescriptions[k].texture1 = white;
        TC::FluidDescriptions[k].texture3 = white;
    }
    // The level's fluid simulation and its draw handlers, as loading gives them.
    ASSERT_EQ(nullptr, w.mFluidSim);
    w.mFluidSim = new FluidSimulation(TC::NUM_PARTICLES, w.mFluidBounds, w.mWorldBounds, &w);
    w._installFluidDrawHandlers();
    // The pool: cells (42..60, 23..31), resting particles 0.6 apart.
    Vector2 const low = w.mGrid->getCellPos(GridCell(42, 31));
    Vector2 const high = w.mGrid->getCellPos(GridCell(60, 23));
    for (float y = low.y; y <= high.y; y += 0.6f) {
        for (float x = low.x; x <= high.x; x += 0.6f) {
            FluidParticle* p = w.mFluidSim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(x, y), 0.0f);
            ASSERT_NE(nullptr, p);
            p->mSize = p->mTargetSize = Vector2(1.6f, 1.6f);
            for (Vector2& trail : p->mTrail) {
                trail = p->mPosition;
            }
        }
    }
    int& level = Vostrel::PlatformManager::getInstancePtr()->mGraphicsLevel;
    auto frame = [&](int graphicsLevel) {
        level = graphicsLevel;
        drawFrame(w, Vector2::Zero, wholeSize(), 7);
        return gl->readPixels(0, 0, kW, kH);
    };
    auto red = [](std::vector<uint8_t> const& picture, int x, int y) { return int(picture[size_t(y * kW + x) * 4]); };

    std::vector<uint8_t> const plain = frame(64);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/world-fluids-plain.png");
    EXPECT_EQ(nullptr, w.mFluidSim->getRefraction());
    std::vector<uint8_t> const refracted = frame(128);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/world-fluids-refraction.png");
    FluidRefraction* refraction = w.mFluidSim->getRefraction();
    ASSERT_NE(nullptr, refraction);
    ASSERT_NE(nullptr, refraction->getBackgroundTarget());
    EXPECT_EQ(Vector2(float(kW / 2), float(kH / 2)), refraction->getBackgroundTarget()->getContentSize()) << "half size below 512";
    refraction->mShiftScale = 0.0f;
    std::vector<uint8_t> const unbent = frame(128);
    refraction->mShiftScale = 1.0f;

    // Inside the pool (pixel box well within it) and outside it (everything but a margin
    // around it).
    auto pixelOf = [&](Vector2 const& p) {
        return std::pair<int, int>(int((p.x + wholeSize().x * 0.5f) / wholeSize().x * kW),
                                   int((p.y + wholeSize().y * 0.5f) / wholeSize().y * kH));
    };
    std::pair<int, int> const in0 = pixelOf(low + Vector2(2.0f, 2.0f));
    std::pair<int, int> const in1 = pixelOf(high - Vector2(2.0f, 2.0f));
    std::pair<int, int> const out0 = pixelOf(low - Vector2(4.0f, 4.0f));
    std::pair<int, int> const out1 = pixelOf(high + Vector2(4.0f, 4.0f));
    int inside = 0, stripesPlain = 0, stripesUnbent = 0, bent = 0;
    size_t outsideDiffering = 0;
    for (int y = 0; y < kH; y += 2) {
        for (int x = 0; x < kW; ++x) {
            bool const isIn = x >= in0.first && x <= in1.first && y >= in0.second && y <= in1.second;
            bool const isOut = x < out0.first || x > out1.first || y < out0.second || y > out1.second;
            if (isIn) {
                ++inside;
                // A red stripe shows as red well above the water's own (0 red).
                stripesPlain += red(plain, x, y) > 60;
                stripesUnbent += red(unbent, x, y) > 60;
                bent += (red(refracted, x, y) > 60) != (red(unbent, x, y) > 60);
            } else if (isOut) {
                for (int c = 0; c < 3; ++c) {
                    size_t const i = size_t(y * kW + x) * 4 + size_t(c);
                    outsideDiffering += std::abs(int(refracted[i]) - int(plain[i])) > 2;
                }
            }
        }
    }
    ASSERT_GT(inside, 1000);
    EXPECT_EQ(0, stripesPlain) << "the plain pool hides the background";
    EXPECT_NEAR(0.5, double(stripesUnbent) / inside, 0.1) << "half the background under the pool is red";
    EXPECT_GT(double(bent) / inside, 0.05) << "the water bends the background";
    EXPECT_LT(double(bent) / inside, 0.5);
    EXPECT_EQ(0u, outsideDiffering) << "refraction changes nothing away from the water";

    // Frozen (the pause menu), the grid keeps its shape: the same picture again; thawed,
    // the ripple moves on.
    int const rebuilds = refraction->getRebuildCount();
    w.mFluidSim->mRefractionFreeze = true;
    std::vector<uint8_t> const frozen = frame(128);
    EXPECT_EQ(rebuilds, refraction->getRebuildCount());
    EXPECT_TRUE(frozen == frame(128));
    w.mFluidSim->mRefractionFreeze = false;
    std::vector<uint8_t> const thawed = frame(128);
    EXPECT_EQ(rebuilds + 1, refraction->getRebuildCount());
    EXPECT_FALSE(frozen == thawed);

    // Full-size targets from 512; a lost context makes them again.
    frame(512);
    EXPECT_EQ(Vector2(float(kW), float(kH)), refraction->getBackgroundTarget()->getContentSize());
    w.recreateGraphicsContext();
    EXPECT_EQ(nullptr, refraction->getBackgroundTarget());
    frame(512);
    ASSERT_NE(nullptr, refraction->getBackgroundTarget());
    EXPECT_TRUE(refraction->getBackgroundTarget()->hasGLTexture());
}

// Every shipped level drawn whole, framed as the gameplay screen frames it (its full
// height in view, 16:9), with the textures the screen hands a new world: no pixel shows
// the error texture. Pictures go to world-<level>.png.
TEST_F(WorldDrawGL, EveryShippedLevelDrawsWithItsTexturesAndNoErrorTexture) {
    if (!gl) {
        return;
    }
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    ASSERT_NE(nullptr, binary);
    fs::path const content = fs::path(binary) / "content";
    ASSERT_TRUE(fs::exists(content / "Tumbel" / "Levels" / "lemons_01.png")) << content;
    fs::path const previous = fs::current_path();
    fs::current_path(content);
    auto* archive = WorldFrameSupport::mountTextureArchive(content);
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    textures->loadTextureSettings("/Tumbel/Data/textureSettings.xml");
    // The names the gameplay screen hands the world decode (the ice as PNG data).
    for (char const* name : {"/Tumbel/Textures/materials_ice.pvr", "/Tumbel/Textures/BackgroundPlate_Beach.png"}) {
        SharedPtr<Texture> const texture = textures->getTexture(name);
        EXPECT_TRUE(texture && texture->hasGLTexture() &&
                    texture->getTextureName() != textures->getErrorTexture()->getTextureName())
            << name;
    }
    std::vector<std::string> const levels = WorldFrameSupport::shippedLevelNames();
    ASSERT_GE(levels.size(), 9u);
    for (std::string const& name : levels) {
        SCOPED_TRACE(name);
        World world(0.8f, 80);
        world.setupLevelTextures();
        world.loadLevel("/Tumbel/Levels/" + name + ".png", Vostrel::SharedPtr<Vostrel::Callback>());
        ASSERT_FALSE(world.levelLoadFailed());
        Vector2 const bounds = world.mWorldBounds.mMax - world.mWorldBounds.mMin;
        Vector2 const size(bounds.y * float(kW) / float(kH), bounds.y);
        drawFrame(world, (world.mWorldBounds.mMin + world.mWorldBounds.mMax) * 0.5f, size, 7);
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/world-" + name + ".png");
        EXPECT_TRUE(world.mDraw.mFillDrawn);
        EXPECT_EQ(0u, TestSupport::countErrorTexturePixels(gl->readPixels(0, 0, kW, kH), 4));

        // The passes draw at most 2000 fill and 1200 outline vertices of a block: every
        // block fits, so none loses terrain to the limit.
        for (int i = 0; i < world.mFillVBOs->count; ++i) {
            for (auto const& entry : world.mFillVBOs->cells[i]) {
                EXPECT_LE(entry.second.numVerts, World::kFillDrawLimit) << "block " << i;
            }
            for (auto const& entry : world.mEdgeVBOs->cells[i]) {
                EXPECT_LE(entry.second.numVerts, World::kOutlineDrawLimit) << "block " << i;
            }
        }
    }
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(archive);
    delete archive;
    fs::current_path(previous);
}

} // namespace
