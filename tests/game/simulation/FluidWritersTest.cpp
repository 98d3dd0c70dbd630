// The vertex writers of the fluid drawing, without GL.
#include "tests/game/simulation/FluidTestWorld.h"

#include "game/simulation/Cloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Tumbel::FluidParticle;
using Tumbel::FluidParticleSet;
using Tumbel::FluidSimulation;
using Vostrel::PositionTextureColorVert2D;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

Vostrel::AABB box40() { return Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f)); }

struct Writers : ::testing::Test {
    Writers() : sim(400, box40(), box40(), &world), verts(4000) {}
    FluidParticle* add(int kind, Vector2 p, float size) {
        return TestSupport::addResting(sim, kind, p, size);
    }
    FluidParticleSet& set(int kind) { return *sim.getParticlesForFluid(kind); }
    static float distance(PositionTextureColorVert2D const& v, Vector2 c) {
        return std::sqrt((v.position - c).squaredLength());
    }

    TestSupport::FluidTestWorld world;
    FluidSimulation sim;
    std::vector<PositionTextureColorVert2D> verts;
};

TEST_F(Writers, ARestingParticleIsAnOctagonInFillAndRim) {
    Vector2 const c(10.0f, 12.0f);
    add(TC::FLUID_WATER, c, 4.0f);
    TC::FluidDescription const& d = TC::FluidDescriptions[TC::FLUID_WATER];
    struct Pass {
        float extra;
        float radius;
        Vostrel::Color color;
    };
    for (Pass const& pass : {Pass{0.0f, 2.0f, d.color}, Pass{0.5f, 2.5f, d.secondColor}}) {
        ASSERT_EQ(set(TC::FLUID_WATER).drawIntoVertBuffer(verts.data(), 0, 4000, pass.extra, 7), 10);
        for (int i = 0; i < 10; ++i) {
            EXPECT_NEAR(distance(verts[static_cast<size_t>(i)], c), pass.radius, 1e-4f) << i;
            EXPECT_EQ(verts[static_cast<size_t>(i)].color, pass.color);
        }
        // Strip joins: the first and the last vertex are doubled.
        EXPECT_EQ(verts[0].position, verts[1].position);
        EXPECT_EQ(verts[8].position, verts[9].position);
        // The eight distinct corners are 45 degrees apart around the centre.
        std::vector<float> angles;
        for (int i = 1; i <= 8; ++i) {
            Vector2 const o = verts[static_cast<size_t>(i)].position - c;
            angles.push_back(std::atan2(o.y, o.x));
        }
        std::sort(angles.begin(), angles.end());
        for (size_t i = 1; i < angles.size(); ++i) {
            EXPECT_NEAR(angles[i] - angles[i - 1], 0.78539816f, 1e-3f);
        }
        EXPECT_NEAR(verts[1].texCoord.x, 0.5f, 1e-6f);
    }
}

TEST_F(Writers, AFastParticleIsATeardropTowardsItsTrail) {
    Vector2 const head(20.0f, 20.0f);
    FluidParticle* p = add(TC::FLUID_WATER, head, 6.0f);
    for (int i = 1; i < FluidParticle::TRAIL_LENGTH; ++i) {
        p->mTrail[i] = head - Vector2(0.0f, 9.0f);
    }
    ASSERT_EQ(set(TC::FLUID_WATER).drawIntoVertBuffer(verts.data(), 0, 4000, 0.0f, 7), 10);
    Vector2 const tail = head - Vector2(0.0f, 9.0f);
    EXPECT_NEAR(distance(verts[0], tail), 0.9f, 1e-4f);
    EXPECT_NEAR(distance(verts[2], tail), 1.5f, 1e-4f);
    EXPECT_NEAR(distance(verts[3], tail), 1.5f, 1e-4f);
    for (int i = 4; i < 10; ++i) {
        EXPECT_NEAR(distance(verts[static_cast<size_t>(i)], head), 3.0f, 1e-4f) << i;
    }
    // The tail point lies straight behind the head.
    EXPECT_NEAR(verts[0].position.x, 20.0f, 1e-4f);
    EXPECT_LT(verts[0].position.y, 12.0f);
}

TEST_F(Writers, ANearlyFullCloudIsTintedInItsFillPass) {
    FluidParticle* p = add(TC::FLUID_CLOUD, Vector2(10.0f, 30.0f), 4.0f);
    Tumbel::Cloud cloud;
    cloud.mParticles.assign(10, p);
    cloud.mContainedFluids.assign(9, p);
    p->mCloud = &cloud;
    p->mBounceScale = 1.5f;
    Vostrel::Color const white(255, 255, 255);
    ASSERT_EQ(set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(verts.data(), 0, 4000, white, 0.0f), 10);
    Vostrel::Color const half = verts[5].color;
    EXPECT_NEAR(half.r, 128, 1);
    EXPECT_NEAR(half.g, 188, 1);
    EXPECT_NEAR(half.b, 199, 1);
    EXPECT_NEAR(distance(verts[5], p->mPosition), 2.0f, 1e-4f);
    // The rim keeps the pass colour and follows the bounce.
    ASSERT_EQ(set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(verts.data(), 0, 4000, Vostrel::Color(0, 0, 0), 0.7f),
              10);
    EXPECT_EQ(verts[5].color, Vostrel::Color(0, 0, 0));
    EXPECT_NEAR(distance(verts[5], p->mPosition), 2.0f * 1.5f + 0.7f, 1e-4f);
    // Below 80 % no tint.
    cloud.mContainedFluids.assign(7, p);
    set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(verts.data(), 0, 4000, white, 0.0f);
    EXPECT_EQ(verts[5].color, white);
}

TEST_F(Writers, MarkedAndBurningParticlesAreSkippedByTeardropsOnly) {
    for (int kind : {TC::FLUID_WATER, TC::FLUID_CLOUD}) {
        add(kind, Vector2(5.0f, 5.0f), 2.0f)->mMarkedForDeletion = true;
        add(kind, Vector2(9.0f, 5.0f), 2.0f)->mBurning = true;
        add(kind, Vector2(13.0f, 5.0f), 2.0f);
    }
    EXPECT_EQ(set(TC::FLUID_WATER).drawIntoVertBuffer(verts.data(), 0, 4000, 0.0f, 7), 10);
    EXPECT_EQ(set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(verts.data(), 0, 4000, Vostrel::Color(1, 2, 3), 0.0f),
              30);
    // A region never overflows: writing stops at its capacity.
    EXPECT_EQ(set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(verts.data(), 100, 25, Vostrel::Color(1, 2, 3), 0.0f),
              20);
}

// With a view, the strip is the one written without it less the ten vertices of each shape
// wholly outside the view: the same triangles in the same order.
TEST_F(Writers, AViewLeavesOutOnlyTheShapesWhollyOutsideIt) {
    Vostrel::AABB const view(Vector2(10.0f, 10.0f), Vector2(30.0f, 30.0f));
    // Radius 2 each; extra 0.6 widens the rim pass and the bounce the cloud rim.
    struct Shape {
        Vector2 at;
        Vector2 tail;  // where the trail lies (a teardrop towards it; a disc has none)
        bool fill;     // kept in the fill pass
        bool rim;      // kept in the rim pass
        bool disc;     // kept as a disc where kept as a teardrop
    };
    Shape const shapes[] = {
        {{20.0f, 20.0f}, {20.0f, 20.0f}, true, true, true},     // inside
        {{9.0f, 20.0f}, {9.0f, 20.0f}, true, true, true},       // over the left edge
        {{7.3f, 20.0f}, {7.3f, 20.0f}, false, false, true},     // just left of it
        {{7.5f, 20.0f}, {7.5f, 20.0f}, false, true, true},      // reached by the rim alone
        {{20.0f, 33.0f}, {20.0f, 27.0f}, true, true, false},    // head above, tail inside
        {{40.0f, 5.0f}, {40.0f, 5.0f}, false, false, true},     // beyond a corner
        {{20.0f, 31.9f}, {20.0f, 31.9f}, true, true, true},     // over the top edge
    };
    for (Shape const& shape : shapes) {
        FluidParticle* p = add(TC::FLUID_WATER, shape.at, 4.0f);
        for (Vector2& t : p->mTrail) {
            t = shape.tail;
        }
        add(TC::FLUID_CLOUD, shape.at, 4.0f);
    }
    std::vector<PositionTextureColorVert2D> all(4000);
    Vostrel::Color const white(255, 255, 255);
    for (bool const rim : {false, true}) {
        float const extra = rim ? 0.6f : 0.0f;
        int const teardrops = set(TC::FLUID_WATER).drawIntoVertBuffer(all.data(), 0, 4000, extra, 7);
        ASSERT_EQ(teardrops, 70);
        int const kept = set(TC::FLUID_WATER).drawIntoVertBuffer(verts.data(), 0, 4000, extra, 7, view);
        int const discs = set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(all.data(), 70, 4000, white, extra);
        ASSERT_EQ(discs, 70);
        int const keptDiscs =
            set(TC::FLUID_CLOUD).drawIntoVertBufferNoTearDrop(verts.data(), 70, 4000, white, extra, view);
        int written[2] = {0, 0};
        for (int const base : {0, 70}) {
            int& w = written[base / 70];
            for (size_t s = 0; s < sizeof(shapes) / sizeof(shapes[0]); ++s) {
                if (!(rim ? shapes[s].rim : shapes[s].fill) || (base != 0 && !shapes[s].disc)) {
                    continue;
                }
                for (int i = 0; i < 10; ++i) {
                    PositionTextureColorVert2D const& want = all[size_t(base) + s * 10 + size_t(i)];
                    PositionTextureColorVert2D const& got = verts[size_t(base + w + i)];
                    EXPECT_EQ(got.position, want.position) << "shape " << s << " rim " << rim << " at " << base;
                    EXPECT_EQ(got.texCoord, want.texCoord);
                    EXPECT_EQ(got.color, want.color);
                }
                w += 10;
            }
        }
        EXPECT_EQ(kept, written[0]) << "rim " << rim;
        EXPECT_EQ(keptDiscs, written[1]) << "rim " << rim;
    }
    // A view of no size is invalid: nothing is left out.
    EXPECT_EQ(set(TC::FLUID_WATER).drawIntoVertBuffer(verts.data(), 0, 4000, 0.0f, 7, Vostrel::AABB()), 70);
}

TEST_F(Writers, SimulationRunsAndTearsDownWithoutGL) {
    add(TC::FLUID_WATER, Vector2(10.0f, 10.0f), 2.0f);
    add(TC::FLUID_CLOUD, Vector2(20.0f, 20.0f), 2.0f);
    sim.updatePerFrame(1.0f / 60.0f);
    sim.update(1.0f / 60.0f);
    EXPECT_TRUE(sim.getEffectTextures().empty());
    EXPECT_EQ(sim.getVertexRegionSize(), 4000);
    EXPECT_EQ(sim.getVertexArray().size(), 20000u);
}

} // namespace
