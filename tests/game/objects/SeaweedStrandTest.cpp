// The seaweed strand: pinned root, fixed spacing under its vertical force, finger shoves
// only nearby, and its strip of vertices.
#include "Vostrel/core/ScreenCoord.h"
#include "game/objects/SeaweedStrand.h"

#include <gtest/gtest.h>

#include <cmath>

using Tumbel::SeaweedStrand;
using Vostrel::Vector2;

namespace {

// The force is scaled by the screen's vertical resolution factor (1.5 for 720 lines over a
// 480-line design).
SeaweedStrand makeStrand() {
    Vector2 const screen = Vostrel::ScreenCoord::sScreenSize;
    Vector2 const convert = Vostrel::ScreenCoord::sResConvert;
    Vostrel::ScreenCoord::sScreenSize = Vector2(1280, 720);
    Vostrel::ScreenCoord::setDesignResolution(Vector2(320, 480));
    SeaweedStrand strand;
    strand.init(1.0f, 2.0f, 5, Vector2(3.0f, 1.0f), 1.0f, 0.0f, Vector2(0.0f, 1.0f));
    Vostrel::ScreenCoord::sScreenSize = screen;
    Vostrel::ScreenCoord::sResConvert = convert;
    return strand;
}

} // namespace

TEST(SeaweedStrand, TheRootStaysOnItsPinAndTheStrandHangsAlongItsForce) {
    SeaweedStrand strand = makeStrand();
    strand.mSwayStrength = 0.0f;
    for (int i = 0; i < 600; ++i) {
        strand.update(1.0f / 60.0f);
        Vostrel::Particle const& root = strand.getParticles().mParticles[0];
        ASSERT_EQ(Vector2(3.0f, 1.0f), root.mPosition);
        ASSERT_EQ(root.mPosition, root.mPrevPosition);
    }
    std::vector<Vostrel::Particle> const& p = strand.getParticles().mParticles;
    // The force points down (-y): the strand hangs straight below its root. The soft
    // constraints let the strong force stretch each segment, but the stretch settles.
    for (int i = 1; i <= strand.getSegmentCount(); ++i) {
        EXPECT_NEAR(3.0f, p[size_t(i)].mPosition.x, 1e-3f) << i;
        EXPECT_LT(p[size_t(i)].mPosition.y, p[size_t(i - 1)].mPosition.y) << i;
        float const gap = (p[size_t(i)].mPosition - p[size_t(i - 1)].mPosition).length();
        EXPECT_GT(gap, strand.getSegmentLength()) << i;
        EXPECT_LT(gap, 3.0f * strand.getSegmentLength()) << i;
    }
}

TEST(SeaweedStrand, AFingerShovesOnlyParticlesWithinTwoSegmentsAndNeverTheRoot) {
    SeaweedStrand strand = makeStrand();
    std::vector<Vostrel::Particle> const before = strand.getParticles().mParticles;
    // Far from every particle: nothing changes.
    strand.handleTouchMoved(Vector2(10.0f, 1.5f), Vector2(9.0f, 1.5f));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].mPrevPosition, strand.getParticles().mParticles[i].mPrevPosition) << i;
    }
    // On the root: the root stays, particle 1 (0.4 away, reach 0.8) gets 0.06 x 0.5 of the move.
    strand.handleTouchMoved(Vector2(3.0f, 1.0f), Vector2(2.0f, 1.0f));
    std::vector<Vostrel::Particle> const& after = strand.getParticles().mParticles;
    EXPECT_EQ(before[0].mPrevPosition, after[0].mPrevPosition);
    EXPECT_NEAR(before[1].mPrevPosition.x - 0.06f * 0.5f, after[1].mPrevPosition.x, 1e-5f);
    EXPECT_NEAR(before[2].mPrevPosition.x - 0.06f * 0.3f, after[2].mPrevPosition.x, 1e-5f); // 0.8 away: the floor
    EXPECT_EQ(before[3].mPrevPosition, after[3].mPrevPosition);
}

TEST(SeaweedStrand, TheStripRepeatsItsEndsAndRunsItsTextureFromRootToTip) {
    SeaweedStrand strand = makeStrand();
    strand._buildVertices();
    std::vector<SeaweedStrand::Vertex> const& v = strand.getVertices();
    ASSERT_EQ(size_t(2 * (5 + 2)), v.size());
    EXPECT_EQ(v[0].x, v[1].x); // the first left vertex twice
    EXPECT_EQ(v[v.size() - 1].x, v[v.size() - 2].x); // the last right vertex twice
    // Upright strand: left is x - 0.5, right x + 0.5; v from 1 at the root to 0 at the tip.
    EXPECT_FLOAT_EQ(2.5f, v[1].x);
    EXPECT_FLOAT_EQ(3.5f, v[2].x);
    EXPECT_FLOAT_EQ(1.0f, v[1].v);
    EXPECT_FLOAT_EQ(0.0f, v[v.size() - 2].v);
    EXPECT_FLOAT_EQ(0.0f, v[1].u);
    EXPECT_FLOAT_EQ(1.0f, v[2].u);
}
