// The terrain's block buffers through the real GL seam: a small level is meshed, one
// block's fill buffer is drawn flat-coloured and read back. Saved as
// build/test-artefacts/terrain-fill.png.
#include "TerrainArt.h"
#include "tests/support/GLTestContext.h"

#include "Vostrel/graphics/GraphicsGL.h"

#include <gtest/gtest.h>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

class WorldTerrainGL : public TestSupport::GLTest {};

} // namespace

TEST_F(WorldTerrainGL, BlockFillBufferPaintsDirtNotEmpty) {
    if (!gl) {
        return;
    }
    // 20 x 10 cells of 0.8: the level spans (-8, -4) to (8, 4).
    std::string const art = "....................\n"
                            "....................\n"
                            "...##########.......\n"
                            "...##########.......\n"
                            "...##########...RRR.\n"
                            "...##########...RRR.\n"
                            "...##########...RRR.\n"
                            "....................\n"
                            "....................\n"
                            "....................\n";
    TerrainArt::ArtWorld t = TerrainArt::make(art, 0, 0, true, true);
    World& w = *t.world;
    World::VBOData const& dirt = w.mFillVBOs->cells[0][TC::MATERIAL_DIRT];
    ASSERT_NE(0u, dirt.buffer);
    EXPECT_TRUE(glIsBuffer(dirt.buffer));
    w.rebuildPolygonsForGrid();
    ASSERT_GT(dirt.numVerts, 6);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    Vostrel::GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth, TestSupport::GLTestContext::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(-8.0f, 8.0f, -4.5f, 4.5f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Vostrel::GraphicsGL::setTextureEnabled(false);
    Vostrel::GraphicsGL::setBlending(false);

    World::VBOData record = dirt;
    record.vao.bind();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, record.numVerts);
    record.vao.unbind();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/terrain-fill.png");

    // World to pixel: 80 pixels a unit, the origin at the centre.
    auto pixelAt = [&](GridCell const& c) {
        Vector2 const p = w.mGrid->getCellPos(c);
        return gl->pixel(static_cast<int>((p.x + 8.0f) * 80.0f), static_cast<int>((p.y + 4.5f) * 80.0f));
    };
    uint32_t const dirtPixel = pixelAt(GridCell(8, 4));
    EXPECT_EQ(TestSupport::rgba(140, 140, 140), dirtPixel) << std::hex << dirtPixel;
    EXPECT_EQ(TestSupport::rgba(0, 0, 0), pixelAt(GridCell(8, 8)));
    // The rock has buffers of its own: the dirt buffer does not paint it.
    EXPECT_EQ(TestSupport::rgba(0, 0, 0), pixelAt(GridCell(17, 5)));
}
