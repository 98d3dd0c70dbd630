/*
 * Checks a sprite batch from two sides. Between start and flush the tests read the collected draw
 * actions, with their vertices, layer, depth and blend sections, which needs no GL; after a flush
 * they read pixels and the number of draw calls. The mode given to start decides how shapes are
 * grouped into actions and in which order these are drawn. A flush draws the actions, empties the
 * batch and ends the mode, so the next frame needs a new start.
 */
#include "Vostrel/graphics/SpriteBatch.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "tests/Vostrel/graphics/Screen2DTest.h"
#include "tests/Vostrel/graphics/TestFont.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <cmath>
#include <set>
#include <vector>

using namespace Vostrel;
using TestSupport::rgba;

namespace {

typedef SpriteBatch::DrawAction DrawAction;

// The actions of the batch, layer by layer (or in call order for the depth mode).
std::vector<DrawAction const*> actionsOf(SpriteBatch const& batch) {
    // The pointers still belong to the batch, whose pool hands the same actions out again in later
    // frames, so their contents are to be read before a flush.
    std::vector<DrawAction const*> out;
    for (auto const& layer : batch.getLayers()) {
        for (DrawAction const* a : layer.second) {
            out.push_back(a);
        }
    }
    for (DrawAction const* a : batch.getDepthActions()) {
        out.push_back(a);
    }
    return out;
}

void expectVert(PositionTextureColorVert const& v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
}

// Adds up the vertices of the blend sections. The sum has to equal the size of verts, or some
// vertices would be drawn under no blend mode or under two.
unsigned sectionTotal(DrawAction const* a) {
    unsigned n = 0;
    for (auto const& s : a->blendSections) {
        n += s.count;
    }
    return n;
}

} // namespace

// ---- Vertices of the primitives (no GL needed until a flush) -----------------------

TEST(SpriteBatchPrimitives, QuadsAndLinesAreSixVertexStrips) {
    SpriteBatch batch;
    // This mode gives each call an action of its own, so the quad and the line can be looked up by
    // index.
    batch.start(SpriteBatch::BM_IMMEDIATE_BY_LAYER);
    batch.drawQuadColored(Vector2(10, 10), 0.0f, Vector2(4, 2), Color::Red);
    batch.drawLineColored(5, Vector2(0, 0), Vector2(10, 0), 2.0f, Color::Green);
    auto actions = actionsOf(batch);
    ASSERT_EQ(actions.size(), 2u);

    auto const& q = actions[0]->verts;
    ASSERT_EQ(q.size(), 6u);
    // The corners run (-x, +y), (+x, +y), (-x, -y), (+x, -y) around (10, 10), with half sizes 2
    // and 1. The first and last are repeated so that the next strip can be appended: the repeats
    // make triangles without area between the shapes.
    float const quad[6][2] = {{8, 11}, {8, 11}, {12, 11}, {8, 9}, {12, 9}, {12, 9}};
    for (int i = 0; i < 6; ++i) {
        expectVert(q[size_t(i)], quad[i][0], quad[i][1]);
        EXPECT_EQ(q[size_t(i)].color, packColor(Color::Red));
    }
    // Unit texture rectangle: v = 1 on the corners of local +y.
    EXPECT_FLOAT_EQ(q[0].u, 0.0f);
    EXPECT_FLOAT_EQ(q[0].v, 1.0f);
    EXPECT_FLOAT_EQ(q[4].u, 1.0f);
    EXPECT_FLOAT_EQ(q[4].v, 0.0f);
    // A missing texture is recorded as texture name 0.
    EXPECT_EQ(actions[0]->texture, 0u);

    // A 10 by 2 bar centred at (5, 0).
    auto const& l = actions[1]->verts;
    ASSERT_EQ(l.size(), 6u);
    float const line[6][2] = {{0, 1}, {0, 1}, {10, 1}, {0, -1}, {10, -1}, {10, -1}};
    for (int i = 0; i < 6; ++i) {
        expectVert(l[size_t(i)], line[i][0], line[i][1]);
    }
    EXPECT_EQ(actions[1]->layer, 5);
}

TEST(SpriteBatchPrimitives, VertexStripsJoinWithRepeatedEnds) {
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_BY_LAYER);
    Vector2 const pos[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)};
    Vector2 const uvs[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)};
    // The flag asks for the repeated ends: four points become six vertices here and stay four in
    // the last call.
    batch.drawVerts(SharedPtr<Texture>(), 4, true, pos, uvs, nullptr);
    batch.drawTri(SharedPtr<Texture>(), pos, uvs, nullptr);
    batch.drawVerts(SharedPtr<Texture>(), 4, false, pos, uvs, nullptr);
    auto actions = actionsOf(batch);
    ASSERT_EQ(actions.size(), 3u);

    auto const& v = actions[0]->verts;
    ASSERT_EQ(v.size(), 6u);
    int const order[6] = {0, 0, 1, 2, 3, 3};
    for (int i = 0; i < 6; ++i) {
        expectVert(v[size_t(i)], pos[order[i]].x, pos[order[i]].y);
        EXPECT_EQ(v[size_t(i)].color, 0xFFFFFFFFu) << "no colours means opaque white";
    }
    // A triangle gets the repeated ends as well: 3 + 2.
    EXPECT_EQ(actions[1]->verts.size(), 5u);
    EXPECT_EQ(actions[2]->verts.size(), 4u);
    for (auto const* a : actions) {
        EXPECT_EQ(sectionTotal(a), a->verts.size());
    }
}

TEST(SpriteBatchPrimitives, TeardropIsAnOctagonUntilItsTailLeavesTheRadius) {
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_BY_LAYER);
    Color const body(10, 20, 30, 200);
    // The tail is 2 away, inside the radius of 8; in the second call it is 40 away.
    batch.drawTeardrop(0, SharedPtr<Texture>(), Vector2(100, 100), Vector2(102, 100), 8.0f, body,
                       VCBM_MODULATE, true);
    batch.drawTeardrop(1, SharedPtr<Texture>(), Vector2(100, 100), Vector2(100, 140), 8.0f, body,
                       VCBM_MODULATE, true);
    auto actions = actionsOf(batch);
    ASSERT_EQ(actions.size(), 2u);

    // Tail within the radius: the eight offsets around the position, unrotated.
    auto const& round = actions[0]->verts;
    ASSERT_EQ(round.size(), 10u);
    // Eight outline points in strip order, with the first and last repeated.
    int const index[10] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 7};
    for (int i = 0; i < 10; ++i) {
        Vector2 o = SpriteBatch::mTeardropOffsets[index[i]];
        expectVert(round[size_t(i)], 100 + o.x * 8, 100 + o.y * 8);
        EXPECT_EQ(round[size_t(i)].color, packColor(body));
        EXPECT_FLOAT_EQ(round[size_t(i)].u, SpriteBatch::mTeardropUVs[index[i]].x);
    }

    // Tail straight down (+y): offset (0, 1) already points at it, so the angle is 0;
    // the three tail-side vertices sit at 0.3 x radius around the tail, transparent.
    auto const& drop = actions[1]->verts;
    ASSERT_EQ(drop.size(), 10u);
    Color tail = body;
    tail.a = 0;
    for (int i = 0; i < 10; ++i) {
        Vector2 o = SpriteBatch::mTeardropOffsets[index[i]];
        // Points 0 to 2 form the tail side: 0.3 x 8 = 2.4 around (100, 140). The other five stay
        // on the full radius around the position.
        if (index[i] <= 2) {
            expectVert(drop[size_t(i)], 100 + o.x * 2.4f, 140 + o.y * 2.4f);
            EXPECT_EQ(drop[size_t(i)].color, packColor(tail));
        } else {
            expectVert(drop[size_t(i)], 100 + o.x * 8, 100 + o.y * 8);
            EXPECT_EQ(drop[size_t(i)].color, packColor(body));
        }
    }
    EXPECT_EQ(sectionTotal(actions[1]), 10u);
}

TEST(SpriteBatchPrimitives, CirclesStartAtTheTopAndCoverTheDisc) {
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE_BY_LAYER);
    // drawCircle reads this as centre and half extent, so the texture runs from 0.5 - 0.5 = 0 to
    // 0.5 + 0.5 = 1. The swept circle takes position and size instead, which is why the same area
    // is written (0, 0, 1, 1) there.
    Rect const uv(0.5f, 0.5f, 0.5f, 0.5f);
    batch.drawSweptCircle(SharedPtr<Texture>(), Vector2(0, 0), 10.0f, Rect(0, 0, 1, 1), Color::White, 4,
                          1.0f);
    batch.drawCircle(SharedPtr<Texture>(), Vector2(0, 0), 10.0f, uv, Color::White, 8);
    batch.drawCircle(SharedPtr<Texture>(), Vector2(0, 0), 10.0f, uv, Color::White, 5);
    auto actions = actionsOf(batch);
    ASSERT_EQ(actions.size(), 3u);

    // Swept: the centre, then the rim from the top turning towards +x, back to the top.
    auto const& fan = actions[0]->verts;
    EXPECT_EQ(actions[0]->drawMode, SpriteBatch::DM_TRIANGLE_FAN);
    // Four rim points, the centre and the repeated top that closes the disc.
    ASSERT_EQ(fan.size(), 6u);
    float const rim[6][2] = {{0, 0}, {0, -10}, {10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    for (int i = 0; i < 6; ++i) {
        expectVert(fan[size_t(i)], rim[i][0], rim[i][1]);
    }
    EXPECT_FLOAT_EQ(fan[0].u, 0.5f);
    EXPECT_FLOAT_EQ(fan[2].u, 1.0f);

    // Even count: pairs from the top point down to the bottom point.
    auto const& even = actions[1]->verts;
    // Eight points plus two repeats: the top, three pairs and the bottom.
    ASSERT_EQ(even.size(), 10u);
    expectVert(even.front(), 0, -10);
    expectVert(even[1], 0, -10);
    expectVert(even[8], 0, 10);
    expectVert(even.back(), 0, 10);
    EXPECT_NEAR(even[0].v, 0.0f, 1e-5f);
    EXPECT_NEAR(even.back().v, 1.0f, 1e-5f);
    // Odd count: ends on the two points beside the bottom, the last one repeated.
    auto const& odd = actions[2]->verts;
    ASSERT_EQ(odd.size(), 7u);
    EXPECT_NEAR(odd[4].y, odd[5].y, 1e-4f);
    // With five points the lowest pair sits 36 degrees from the bottom, at 10 x cos(36) = 8.09.
    EXPECT_GT(odd[5].y, 7.0f);
    EXPECT_EQ(odd[5].x, odd[6].x);
    for (auto const* a : actions) {
        EXPECT_EQ(sectionTotal(a), a->verts.size());
    }
}

// ---- Layers ----------------------------------------------------------------------------

TEST(SpriteBatchLayers, AutomaticLayersFollowCallOrderAndExplicitOnes) {
    SpriteBatch batch;
    batch.start();
    EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_OPTIMAL_BY_LAYER);
    batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
    batch.drawQuadColored(10, Vector2(), 0, Vector2(1, 1), Color::Red);
    batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
    batch.drawQuadColored(3, Vector2(), 0, Vector2(1, 1), Color::Red);
    batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
    std::vector<int> layers;
    for (auto const* a : actionsOf(batch)) {
        layers.push_back(a->layer);
    }
    // The actions come out sorted by layer, not by call. The automatic layer is one above the
    // highest used so far: 0, then 11 after the explicit 10, and then 12, since the explicit 3
    // does not lower it.
    EXPECT_EQ(layers, (std::vector<int>{0, 3, 10, 11, 12}));

    // Modes 1 and 4 keep everything on the current layer; a strip with depth moves it.
    for (auto mode : {SpriteBatch::BM_IMMEDIATE, SpriteBatch::BM_OPTIMAL}) {
        SpriteBatch b;
        b.start(mode);
        // The explicit 7 is ignored in these modes, so this quad and the next both land on layer
        // 0.
        b.drawQuadColored(7, Vector2(), 0, Vector2(1, 1), Color::Red);
        b.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
        EXPECT_EQ(b.getCurrentLayer(), 0);
        Vector3 const p[3] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
        // Outside the depth mode the depth of 1 does not sort anything; the layer of 4 is what
        // counts.
        b.drawVertsWithDepth(1.0f, 4, SharedPtr<Texture>(), 3, false, p, nullptr, nullptr);
        EXPECT_EQ(b.getCurrentLayer(), 4);
        // Moving the current layer leaves the automatic counter alone.
        EXPECT_EQ(b.getNextLayer(), 0);
        for (auto const* a : actionsOf(b)) {
            EXPECT_TRUE(a->layer == 0 || a->layer == 4);
        }
    }
}

TEST(SpriteBatchLayers, CallsOutsideTheirModesAddNothing) {
    SpriteBatch batch;
    // Not started, or started in a mode that does not exist: nothing at all.
    batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
    EXPECT_TRUE(actionsOf(batch).empty());
    batch.start(99);
    batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
    EXPECT_TRUE(actionsOf(batch).empty());

    // The depth mode takes single-colour quads and strips with a depth. Quads with a colour per
    // corner, plain strips, circles and text are refused.
    batch.start(SpriteBatch::BM_DEPTH);
    Color const colors[4] = {Color::Red, Color::Red, Color::Red, Color::Red};
    batch.drawQuad(SharedPtr<Texture>(), Vector2(), 0, Vector2(1, 1), Rect::UnitRect, colors);
    Vector2 const p[3] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)};
    batch.drawVerts(SharedPtr<Texture>(), 3, false, p, nullptr, nullptr);
    batch.drawCircleColored(Vector2(), 5.0f, Color::Red);
    batch.drawString(nullptr, "text", Vector2(), 0, 1, Color::White, SpriteBatch::JUSTIFY_LEFT);
    EXPECT_TRUE(actionsOf(batch).empty());
    EXPECT_EQ(batch.getNextLayer(), 0) << "a refused call takes no layer";
    batch.drawQuadColored(Vector2(), 0, Vector2(1, 1), Color::Red);
    ASSERT_EQ(actionsOf(batch).size(), 1u);
    // A quad has no depth argument and is filed under 100, which places it among strips that name
    // their depth.
    EXPECT_FLOAT_EQ(actionsOf(batch)[0]->depth, 100.0f);
}

// ---- Flush on the headless GL fixture ----------------------------------------------------

class SpriteBatchGL : public GraphicsTest::Screen2DTest {
protected:
    // Textures need a live context, so nothing is created when the base set-up finds no GL. The
    // four are made together on the first test and kept for the later ones, so checking one of
    // them is enough.
    void SetUp() override {
        GraphicsTest::Screen2DTest::SetUp();
        if (!gl) {
            return;
        }
        if (!sRed) {
            sRed = solid("red", Color(255, 0, 0, 255));
            sGreen = solid("green", Color(0, 255, 0, 255));
            sBlue = solid("blue", Color(0, 0, 255, 255));
            sDark = solid("dark", Color(100, 0, 0, 255));
        }
    }

    // The returned pointer takes over the new texture and deletes it with its last owner.
    static SharedPtr<Texture> solid(char const* name, Color c) {
        return SharedPtr<Texture>(createProgrammaticSolidColorTexture2D(name, 4, 4, c, TIMC_RGBA8888));
    }

    static SharedPtr<Texture> sRed, sGreen, sBlue, sDark;
};

SharedPtr<Texture> SpriteBatchGL::sRed, SpriteBatchGL::sGreen, SpriteBatchGL::sBlue, SpriteBatchGL::sDark;

TEST_F(SpriteBatchGL, EachModeGroupsTexturesIntoItsDrawCalls) {
    struct Case {
        SpriteBatch::BatchMode mode;
        char const* textures; // 'A' red, 'B' green, all drawn over one spot
        unsigned drawCalls;
        uint32_t top;
    };
    // Immediate modes merge only neighbours with the same texture: AABA becomes AA, B, A. In the
    // optimal layer mode each quad gets its own layer, which keeps equal textures apart. Plain
    // optimal gathers by texture across the whole batch, so ABA is drawn as AA, B and green ends
    // on top although red was called last: fewer calls at the price of the order.
    Case const cases[] = {
        {SpriteBatch::BM_IMMEDIATE, "ABA", 3, rgba(255, 0, 0)},
        {SpriteBatch::BM_IMMEDIATE, "AABA", 3, rgba(255, 0, 0)},
        {SpriteBatch::BM_IMMEDIATE_BY_LAYER, "ABA", 3, rgba(255, 0, 0)},
        {SpriteBatch::BM_OPTIMAL_BY_LAYER, "ABA", 3, rgba(255, 0, 0)},
        {SpriteBatch::BM_OPTIMAL, "ABA", 2, rgba(0, 255, 0)},
        {SpriteBatch::BM_OPTIMAL, "AABBA", 2, rgba(0, 255, 0)},
        {SpriteBatch::BM_DEPTH, "ABA", 3, rgba(255, 0, 0)},
    };
    SpriteBatch batch;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.textures);
        // The cases share one spot on the screen, so a leftover from the case before could pass
        // for this one's result.
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(c.mode);
        for (char const* t = c.textures; *t; ++t) {
            batch.drawQuad(*t == 'A' ? sRed : sGreen, Vector2(200, 200), 0.0f, Vector2(50, 50), Color::White);
        }
        batch.flush();
        EXPECT_EQ(batch.getLastFlushStats().drawCalls, c.drawCalls);
        EXPECT_EQ(at(200, 200), c.top);
        // The quad ends at x 225, so this point has to stay black.
        EXPECT_EQ(at(240, 200), rgba(0, 0, 0));
        EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_NONE);
    }
}

// One merged strip of turned, see-through quads, a triangle (an odd count, so the quads
// after it start on the other parity) and a strip joined without repeated ends is drawn
// without its joins; the same shapes after 11000 quads off the screen (past 16-bit indices)
// are drawn as the plain strip. The pictures are the same.
TEST_F(SpriteBatchGL, StripJoinsLeftOutKeepThePicture) {
    // The colours are see-through, so a triangle that is missing, drawn twice or drawn out of
    // order changes the blended picture.
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Vector2 const tri[3] = {Vector2(420, 120), Vector2(640, 180), Vector2(450, 330)};
    Vector2 const strip[4] = {Vector2(500, 300), Vector2(620, 310), Vector2(510, 420), Vector2(630, 400)};
    Vector2 const uvs[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)};
    SpriteBatch batch;
    std::vector<uint8_t> pictures[2];
    for (int pass = 0; pass < 2; ++pass) {
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(SpriteBatch::BM_OPTIMAL);
        // Six vertices each make 66000, more than the 65536 that 16-bit indices can reach. They
        // lie off the screen and leave no mark on the picture.
        for (int i = 0; pass == 1 && i < 11000; ++i) {
            batch.drawQuad(sRed, Vector2(-500, -500), 0.0f, Vector2(5, 5), Color::White);
        }
        for (int i = 0; i < 6; ++i) {
            // Alpha runs from 90 to 215 and the colour changes with each quad, so swapping two
            // overlapping ones would show.
            Color const c(uint8_t(40 * i), uint8_t(255 - 30 * i), 200, uint8_t(90 + 25 * i));
            batch.drawQuad(sRed, Vector2(300.0f + 37.0f * float(i), 200.0f + 11.0f * float(i)), 0.3f * float(i),
                           Vector2(150, 90), c);
            // Three quads are 18 vertices and the triangle adds 5, so the next quad starts at the
            // odd place 23, where the winding of a strip's triangles flips.
            if (i == 2) {
                batch.drawTri(sRed, tri, uvs, nullptr);
            }
        }
        batch.drawVerts(sRed, 4, false, strip, uvs, nullptr);
        batch.flush();
        // Everything uses one texture and blend mode, so even the long second pass stays a single
        // call.
        EXPECT_EQ(batch.getLastFlushStats().drawCalls, 1u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        pictures[pass] = gl->readPixels(0, 0, TestSupport::GLTestContext::kWidth, TestSupport::GLTestContext::kHeight);
    }
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two whole frames of bytes.
    EXPECT_TRUE(pictures[0] == pictures[1]);
    // Two black pictures would be equal as well; these probes make sure that the shapes were
    // drawn.
    EXPECT_NE(at(300, 200), rgba(0, 0, 0));
    EXPECT_NE(at(560, 360), rgba(0, 0, 0)) << "the strip without repeated ends";
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(SpriteBatchGL, DepthModeDrawsByDepthThenLayer) {
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_DEPTH);
    // Three overlapping shapes in call order 150 (blue), 100 (green quad), 50 (red).
    Vector3 const far[4] = {Vector3(100, 100, 0), Vector3(200, 100, 0), Vector3(100, 200, 0),
                            Vector3(200, 200, 0)};
    Vector3 const near[4] = {Vector3(150, 150, 0), Vector3(300, 150, 0), Vector3(150, 300, 0),
                             Vector3(300, 300, 0)};
    Vector2 const uvs[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)};
    // The calls run from the highest depth to the lowest, the reverse of the drawing order, so
    // drawing in call order would fail. The areas are 100..200 for blue, 140..260 for green and
    // 150..300 for red on both axes.
    batch.drawVertsWithDepth(150.0f, 0, sBlue, 4, true, far, uvs, nullptr);
    batch.drawQuad(sGreen, Vector2(200, 200), 0.0f, Vector2(120, 120), Color::White);
    batch.drawVertsWithDepth(50.0f, 0, sRed, 4, true, near, uvs, nullptr);
    // Same depth: layer 3 called first, layer 1 drawn first.
    batch.drawQuad(3, sRed, Vector2(600, 200), 0.0f, Vector2(40, 40), Color::White);
    batch.drawQuad(1, sGreen, Vector2(600, 200), 0.0f, Vector2(40, 40), Color::White);
    batch.flush();

    EXPECT_EQ(at(180, 180), rgba(0, 0, 255)) << "150 drawn last";
    EXPECT_EQ(at(250, 250), rgba(0, 255, 0)) << "100 over 50";
    EXPECT_EQ(at(290, 290), rgba(255, 0, 0)) << "only 50 there";
    EXPECT_EQ(at(600, 200), rgba(255, 0, 0)) << "layer 3 over layer 1";
}

TEST_F(SpriteBatchGL, AdditiveSectionsBlendBySourceAlphaAndRestoreTheState) {
    // Blend factors that differ from those of an additive section, so the checks at the end can
    // tell whether the flush put them back.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SpriteBatch batch;
    batch.start();
    // The texture is (100, 0, 0): adding the vertex colour gives (100, 100, 0), where multiplying
    // would give black. The modulated quad after it shows that the additive mode does not leak
    // into the next section.
    batch.drawQuad(sDark, Vector2(100, 100), 0.0f, Vector2(40, 40), Color(0, 100, 0, 255), VCBM_ADD);
    batch.drawQuad(sDark, Vector2(200, 100), 0.0f, Vector2(40, 40), Color(255, 255, 255, 255), VCBM_MODULATE);
    batch.flush();
    EXPECT_EQ(at(100, 100), rgba(100, 100, 0)) << "texture plus vertex colour";
    EXPECT_EQ(at(200, 100), rgba(100, 0, 0)) << "texture times vertex colour";
    bool enabled = false;
    unsigned src = 0, dst = 0;
    GraphicsGL::getAlphaBlending(enabled, src, dst);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(src, unsigned(GL_ONE));
    EXPECT_EQ(dst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    // The texture environment has to return to modulate too, or later drawing would keep adding.
    EXPECT_EQ(GraphicsGL::getState().textures[0].envMode, VCBM_MODULATE);
}

TEST_F(SpriteBatchGL, AnEmptyFlushDrawsNothingAndNeedsANewStart) {
    SpriteBatch batch;
    batch.start();
    batch.flush();
    EXPECT_EQ(batch.getLastFlushStats().drawCalls, 0u);
    EXPECT_EQ(batch.getBatchMode(), SpriteBatch::BM_NONE);
    // The empty flush has ended the mode, so this quad is refused, and the second flush finds
    // nothing to draw.
    batch.drawQuad(sRed, Vector2(100, 100), 0.0f, Vector2(40, 40), Color::White);
    batch.flush();
    EXPECT_EQ(at(100, 100), rgba(0, 0, 0));
    EXPECT_TRUE(actionsOf(batch).empty());
}

TEST_F(SpriteBatchGL, FansSharingAnActionAreDrawnApart) {
    SpriteBatch batch;
    // This mode gathers by texture, so both discs end up in a single action.
    batch.start(SpriteBatch::BM_OPTIMAL);
    batch.drawSweptCircle(sRed, Vector2(100, 300), 30.0f, Rect::UnitRect, Color::White, 16, 1.0f);
    batch.drawSweptCircle(sRed, Vector2(300, 300), 30.0f, Rect::UnitRect, Color::White, 16, 1.0f);
    ASSERT_EQ(actionsOf(batch).size(), 1u);
    batch.flush();
    // The triangles of a fan all start at its first vertex, so two fans cannot be joined by
    // repeated vertices as strips are; each needs a draw call of its own.
    EXPECT_EQ(batch.getLastFlushStats().drawCalls, 2u);
    EXPECT_EQ(at(100, 300), rgba(255, 0, 0));
    EXPECT_EQ(at(300, 300), rgba(255, 0, 0));
    EXPECT_EQ(at(200, 290), rgba(0, 0, 0)) << "no triangle between the two discs";
}

TEST_F(SpriteBatchGL, PoolReusesActionsAcrossFrames) {
    SpriteBatch batch;
    std::vector<DrawAction const*> first;
    for (int frame = 0; frame < 2; ++frame) {
        batch.start();
        batch.drawQuad(sRed, Vector2(100, 100), 0.0f, Vector2(10, 10), Color::White);
        batch.drawQuad(sGreen, Vector2(120, 100), 0.0f, Vector2(10, 10), Color::White);
        auto now = actionsOf(batch);
        if (frame == 0) {
            first = now;
        } else {
            // Compared as sets, since the pool may hand the actions out in another order. Only the
            // addresses are compared; the contents belong to the new frame by now.
            EXPECT_EQ(std::set<DrawAction const*>(now.begin(), now.end()),
                      std::set<DrawAction const*>(first.begin(), first.end()));
        }
        batch.flush();
    }
}

// ---- Text ------------------------------------------------------------------------------------

TEST_F(SpriteBatchGL, HelloWorldIsReadable) {
    BitmapFont* font = TestFont::normal();
    ASSERT_TRUE(font && font->isLoaded());
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // the page is premultiplied
    SpriteBatch batch;
    batch.start();
    std::string const text = "Hello, World!";
    Vector2 const origin(100, 100);
    batch.drawString(font, text, origin, 0.0f, 2.0f, Color::White, SpriteBatch::JUSTIFY_LEFT);
    batch.flush();
    EXPECT_EQ(batch.getLastFlushStats().drawCalls, 1u) << "one page, one strip";
    // A picture for people to look at; no check depends on it.
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/SpriteBatch-HelloWorld.png");

    // Ink only inside the measured box; enough of it to be text.
    Vector2 size = font->measureString(text, 2.0f);
    int inside = 0, outside = 0;
    // GL counts rows from the bottom, so the top 300 rows of the 720 high screen start at 420.
    auto px = gl->readPixels(0, 720 - 300, 600, 300); // screen rows 0..299, bottom first
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 600; ++x) {
            // Flips the row back, four bytes per pixel. The text is white, so the red channel
            // alone tells ink from background.
            uint8_t r = px[(size_t(299 - y) * 600 + size_t(x)) * 4];
            // Dim pixels at the soft edges of the glyphs count neither as inside nor as outside.
            if (r < 128) {
                continue;
            }
            bool in = x >= origin.x && x < origin.x + size.x && y >= origin.y && y < origin.y + size.y;
            (in ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);

    // The 'H': two stems joined by a bar, open above and below the bar.
    BitmapFont::GlyphInfo const* h = font->findGlyph('H');
    ASSERT_NE(h, nullptr);
    // Glyph offsets and sizes are in font pixels, and the text is drawn at scale 2.
    int left = int(origin.x + 2 * h->xOffset), top = int(origin.y + 2 * h->yOffset);
    int w = int(2 * h->width), hh = int(2 * h->height);
    // One channel is enough for white text on black.
    auto bright = [&](int x, int y) { return (at(x, y) & 0xFF) > 200; };
    // Probes a quarter of the way down the glyph, clear of the bar, and 3 pixels in from its edge
    // so as to hit the stem and not its soft border.
    EXPECT_TRUE(bright(left + 3, top + hh / 4)) << "left stem";
    EXPECT_TRUE(bright(left + w - 4, top + hh / 4)) << "right stem";
    EXPECT_FALSE(bright(left + w / 2, top + hh / 4)) << "open above the bar";
    EXPECT_FALSE(bright(left + w / 2, top + 3 * hh / 4)) << "open below the bar";
    // Walks down the middle column and counts the bright pixels. Only the bar crosses it, and even
    // a bar one font pixel thick is 2 high at this scale.
    int bar = 0;
    for (int y = top; y < top + hh; ++y) {
        bar += bright(left + w / 2, y);
    }
    EXPECT_GE(bar, 2) << "the bar";
}

TEST_F(SpriteBatchGL, TextLayoutFollowsJustification) {
    BitmapFont* font = TestFont::normal();
    ASSERT_TRUE(font && font->isLoaded());
    // Lays the text out in a fresh batch and copies the vertices, since the actions go away with
    // the batch at the end of the call.
    auto firstVert = [&](SpriteBatch::Justification j, std::string const& text) {
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_IMMEDIATE);
        batch.drawString(font, text, Vector2(300, 100), 0.0f, 1.0f, Color::White, j);
        std::vector<PositionTextureColorVert> verts;
        for (auto const* a : actionsOf(batch)) {
            verts.insert(verts.end(), a->verts.begin(), a->verts.end());
        }
        return verts;
    };
    auto left = firstVert(SpriteBatch::JUSTIFY_LEFT, "ab");
    // A value outside the enumeration is laid out like left.
    auto seven = firstVert(SpriteBatch::Justification(7), "ab");
    ASSERT_EQ(left.size(), 12u);
    ASSERT_EQ(seven.size(), left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(seven[i].x, left[i].x);
    }
    auto right = firstVert(SpriteBatch::JUSTIFY_RIGHT, "ab");
    // Right-justified text ends at x instead of starting there, so it moves left by its full
    // width: 12 for 'a' plus 13 for 'b'.
    EXPECT_FLOAT_EQ(right[0].x, left[0].x - 25.0f);

    // Two centred lines: each centred on x, the second lower by the first's height.
    auto centred = firstVert(SpriteBatch::JUSTIFY_CENTER, "aa\nb");
    // Three glyphs of six vertices; the line break adds none.
    ASSERT_EQ(centred.size(), 18u);
    BitmapFont::GlyphInfo const* a = font->findGlyph('a');
    BitmapFont::GlyphInfo const* b = font->findGlyph('b');
    // "aa" is 24 wide and starts 12 left of x. The second line holds only 'b', 13 wide, and starts
    // 6.5 left of it, so each line is centred by its own width.
    EXPECT_FLOAT_EQ(centred[0].x, 300 - 12 + a->xOffset);
    EXPECT_FLOAT_EQ(centred[12].x, 300 - 6.5f + b->xOffset);
    // Vertex 12 is the first of the third glyph, a bottom corner, so the glyph's height is added
    // to its top; 23 is the height of the first line.
    EXPECT_FLOAT_EQ(centred[12].y, 100 + 23 + b->yOffset + b->height);

    // Text in the depth mode draws nothing.
    SpriteBatch depth;
    depth.start(SpriteBatch::BM_DEPTH);
    depth.drawString(font, "ab", Vector2(), 0, 1, Color::White, SpriteBatch::JUSTIFY_LEFT);
    EXPECT_TRUE(actionsOf(depth).empty());
}

TEST_F(SpriteBatchGL, ClippedTextKeepsTheVisiblePartOfEachGlyph) {
    BitmapFont* font = TestFont::normal();
    ASSERT_TRUE(font && font->isLoaded());
    BitmapFont::GlyphInfo const* l = font->findGlyph('l'); // 3 x 15 at offset (1, 4)
    ASSERT_NE(l, nullptr);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_IMMEDIATE);
    // The glyph spans y 104..119; the clip starts at 110, so 9 of 15 rows show.
    Rect const clip(0, 110, 1000, 1000);
    batch.drawStringClipped(font, "l", Vector2(100, 100), clip, 0.0f, 1.0f, Color::White,
                            SpriteBatch::JUSTIFY_LEFT);
    // A glyph wholly above the clip is not drawn.
    batch.drawStringClipped(font, "l", Vector2(100, 50), clip, 0.0f, 1.0f, Color::White,
                            SpriteBatch::JUSTIFY_LEFT);
    auto actions = actionsOf(batch);
    // The second glyph spans y 54..69, above the clip at 110, so it leaves no action behind.
    ASSERT_EQ(actions.size(), 1u);
    auto const& v = actions[0]->verts;
    ASSERT_EQ(v.size(), 6u);
    // Corners 2 and 3 (indices 3, 4) are the top edge, 0 and 1 the bottom.
    EXPECT_FLOAT_EQ(v[3].y, 110.0f);
    EXPECT_FLOAT_EQ(v[0].y, 119.0f);
    Rect const& r = l->textureRect;
    // Six of the 15 rows are cut off, so the texture's top edge moves down by the same share.
    // Moving only the vertices would squeeze the whole glyph into the 9 rows that are left.
    EXPECT_FLOAT_EQ(v[3].v, r.mPosition.y + r.mSize.y * 6.0f / 15.0f);
    EXPECT_FLOAT_EQ(v[0].v, r.mPosition.y + r.mSize.y);
    // The clip is wide enough in x, so both sides keep their place: 100 + 1 and 3 further on.
    EXPECT_FLOAT_EQ(v[3].x, 101.0f);
    EXPECT_FLOAT_EQ(v[4].x, 104.0f);
}

TEST_F(SpriteBatchGL, MissingFontsDrawNothingAndLogOnce) {
    int lines = 0;
    // Counts only the message about text that is not shown, so other log lines do not disturb the
    // result.
    Logger::setSink([&](char const*, Logger::Severity, std::string const& message) {
        if (message.find("not shown") != std::string::npos) {
            ++lines;
        }
    });
    BitmapFont unloaded;
    SpriteBatch batch;
    for (int frame = 0; frame < 3; ++frame) {
        batch.start();
        batch.drawString(nullptr, "abc", Vector2(), 0, 1, Color::White, SpriteBatch::JUSTIFY_LEFT);
        batch.drawString(&unloaded, "abc", Vector2(), 0, 1, Color::White, SpriteBatch::JUSTIFY_CENTER);
        EXPECT_TRUE(actionsOf(batch).empty());
        batch.flush();
    }
    // The sink refers to the local counter, so it has to be replaced before the test returns.
    Logger::setSink(Logger::Sink());
    // Six refused calls over three frames give two lines: one for the null font and one for the
    // font that was not loaded. Without this limit a missing font would fill the log frame by
    // frame.
    EXPECT_EQ(lines, 2);
}
