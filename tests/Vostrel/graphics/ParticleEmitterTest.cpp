#include "Vostrel/graphics/ParticleEmitter.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/Vostrel/graphics/ContentFixtures.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Vostrel;

namespace {

constexpr float kHalfPi = 1.5707964f;

struct LoadResult {
    int result = -1;
    int calls = 0;
    void onLoaded(void* data) {
        result = static_cast<ParticleEmitter::EmitterLoadedCallbackParameters*>(data)->mResult;
        ++calls;
    }
};

// The emitter tests read their files through the file manager from the scratch
// content folder, which the GL fixture sets up; the textured ones need GL anyway.
class ParticleEmitterTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        GraphicsTest::installFixtures("emitters", "/Tumbel/Particles");
        std::srand(1234);
    }

    int load(ParticleEmitter& emitter, std::string const& name) {
        LoadResult answer;
        emitter.loadFromXML("/Tumbel/Particles/" + name,
                            CreateMemberCallbackPtr(answer, &LoadResult::onLoaded));
        EXPECT_EQ(answer.calls, 1) << name;
        return answer.result;
    }
};

} // namespace

TEST_F(ParticleEmitterTest, TenPerSecondSpawnsOnTheAccumulatedTime) {
    ParticleEmitter emitter(0);
    ASSERT_EQ(load(emitter, "steady.xml"), 1);
    EXPECT_STREQ(emitter.getName(), "steady");
    EXPECT_EQ(emitter.mParticles.getCapacity(), 100u);
    EXPECT_TRUE(emitter.mActive);
    EXPECT_FLOAT_EQ(emitter.mSpawnInterval, 0.1f);

    emitter.update(0.25f);
    EXPECT_EQ(emitter.mParticles.mLiveCount, 2);
    EXPECT_NEAR(emitter.mSpawnAccumulator, 0.05f, 1e-6f);
    // 0.3 s accumulated: three more; lifetime 0 never expires.
    emitter.update(0.25f);
    EXPECT_EQ(emitter.mParticles.mLiveCount, 5);
    for (int i = 0; i < 20; ++i) {
        emitter.update(0.1f);
    }
    EXPECT_EQ(emitter.mParticles.mLiveCount, 25);

    emitter.mActive = false;
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mLiveCount, 25);
}

TEST_F(ParticleEmitterTest, NumberLimitsSpawnEventsAndParticlesLiveOn) {
    ParticleEmitter emitter(0);
    ASSERT_EQ(load(emitter, "counted.xml"), 1);
    EXPECT_EQ(emitter.mSpawnEventsLeft, 3);
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mLiveCount, 3);
    EXPECT_EQ(emitter.mSpawnEventsLeft, 0);
    emitter.update(1.0f);
    EXPECT_EQ(emitter.mParticles.mLiveCount, 3);
    emitter.update(3.5f); // lifetime 5 runs out
    EXPECT_EQ(emitter.mParticles.mLiveCount, 0);
}

TEST_F(ParticleEmitterTest, RingZoneSpawnsOutwardAtQuarterTurns) {
    ParticleEmitter emitter(0);
    ASSERT_EQ(load(emitter, "ring.xml"), 1);
    ASSERT_EQ(emitter.mZones.size(), 1u);
    EXPECT_EQ(emitter.mZones[0].mRingParticles, 4);
    // "Size" set the grow-to range too, and the later "GrowToSize" replaced it.
    EXPECT_EQ(emitter.mSizeMin, Vector2(2, 2));
    EXPECT_EQ(emitter.mGrowToSizeMin, Vector2(5, 6));
    EXPECT_EQ(emitter.mGrowToSizeMax, Vector2(5, 6));

    emitter.update(1.0f);
    ASSERT_EQ(emitter.mParticles.mLiveCount, 4);
    Vector2 const outward[4] = {Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0), Vector2(0, -1)};
    for (int i = 0; i < 4; ++i) {
        Particle const& p = emitter.mParticles.mParticles[size_t(i)];
        // Spawned 2 out, moving 1 per step outward: one integration later about 3 out.
        EXPECT_NEAR(p.mPosition.x, outward[i].x * 2.9999f, 1e-4f) << i;
        EXPECT_NEAR(p.mPosition.y, outward[i].y * 2.9999f, 1e-4f) << i;
        EXPECT_EQ(p.mSize, Vector2(2, 2));
        EXPECT_EQ(p.mStartSize, Vector2(0.5f, 0.5f));
        EXPECT_EQ(p.mEndSize, Vector2(5, 6));
        EXPECT_FLOAT_EQ(p.mGrowTime, 0.25f);
        EXPECT_FLOAT_EQ(p.mShrinkStart, 0.75f);
        EXPECT_TRUE(p.mEaseGrowth);
        EXPECT_TRUE(p.mEaseShrink);
        EXPECT_FLOAT_EQ(p.mMass, 2.0f);
        EXPECT_FLOAT_EQ(p.mAngle, 35.0f); // 30, then one spin of 5
        EXPECT_FLOAT_EQ(p.mFadeOutTime, 0.3f);
        EXPECT_TRUE(p.mGravityAffected);
        // Gravity is added after the update and acts in the next one.
        EXPECT_EQ(p.mForce, Vector2(0, -8));
    }
}

TEST_F(ParticleEmitterTest, DirectionFollowsTheRotatedNodeAndScreenSpeedIsSelectable) {
    Node parent("parent", 0);
    ParticleEmitter* emitter = new ParticleEmitter(0);
    parent.addChild(emitter);
    ASSERT_EQ(load(*emitter, "upward.xml"), 1);
    ASSERT_EQ(emitter->mDirectionRanges.size(), 1u); // the one without "min" is ignored
    parent.setLocalPosition2D(Vector2(10, 20));
    parent.setLocalAngleZ(kHalfPi);

    emitter->update(0.1f);
    ASSERT_EQ(emitter->mParticles.mLiveCount, 1);
    Particle const& p = emitter->mParticles.mParticles[0];
    // 90 degrees from the x axis is the node's y axis, which points along -x.
    EXPECT_NEAR(p.mPrevPosition.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.mPosition.x - p.mPrevPosition.x, -3.0f * 0.9999f, 1e-4f);
    EXPECT_NEAR(p.mPosition.y, 20.0f, 1e-4f);

    emitter->mUseScreenSpeed = true;
    emitter->update(0.1f);
    Particle const& q = emitter->mParticles.mParticles[1];
    EXPECT_NEAR(q.mPosition.x - q.mPrevPosition.x, -7.0f * 0.9999f, 1e-4f);
    // The destructor unlinks the emitter from its parent.
    delete emitter;
    EXPECT_EQ(parent.getFirstChild(), nullptr);
}

TEST_F(ParticleEmitterTest, BrokenFilesReportAndKeepTheDefaults) {
    struct Case {
        char const* file;
        int result;
    };
    Case const cases[] = {{"missing.xml", 3}, {"broken.xml", 4}, {"wrongroot.xml", 4}};
    for (Case const& c : cases) {
        ParticleEmitter emitter(5);
        EXPECT_EQ(load(emitter, c.file), c.result) << c.file;
        EXPECT_EQ(emitter.mParticles.getCapacity(), 5u);
        EXPECT_FALSE(emitter.mActive);
        emitter.update(1.0f);
        EXPECT_EQ(emitter.mParticles.mLiveCount, 0);
    }
    // Loading without a callback is fine too.
    ParticleEmitter quiet(0);
    quiet.loadFromXML("/Tumbel/Particles/missing.xml", SharedPtr<Callback>());

    // Absurd sizes and rates are held to limits: one update stays bounded.
    ParticleEmitter hostile(0);
    ASSERT_EQ(load(hostile, "hostile.xml"), 1);
    EXPECT_EQ(hostile.mParticles.getCapacity(), unsigned(ParticleEmitter::kMaxParticles));
    EXPECT_EQ(hostile.mZones[0].mRingParticles, ParticleEmitter::kMaxRingParticles);
    hostile.update(0.016f);
    EXPECT_EQ(hostile.mParticles.mLiveCount, ParticleEmitter::kMaxParticles);
}

namespace {
class EmitterDrawTest : public ParticleEmitterTest {
protected:
    void SetUp() override {
        ParticleEmitterTest::SetUp();
        GraphicsTest::writeSolidPNG("/Tumbel/Textures/spark_red.png", 16, 255, 0, 0);
        GraphicsTest::writeSolidPNG("/Tumbel/Textures/spark_green.png", 16, 0, 255, 0);
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0, 0, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f); // into the clip volume between near 0.1 and far 1
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Pixel at screen position (y down).
    uint32_t at(int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); }
};
} // namespace

TEST_F(EmitterDrawTest, ParticlesRenderAsTexturedQuads) {
    ParticleEmitter emitter(0);
    ASSERT_EQ(load(emitter, "sparks.xml"), 1);
    ASSERT_EQ(emitter.mTextures.size(), 2u);
    emitter.setLocalPosition2D(Vector2(640, 360));
    emitter.update(0.05f);
    ASSERT_EQ(emitter.mParticles.mLiveCount, 8);

    SpriteBatch batch;
    batch.start();
    emitter.draw(&batch);
    batch.flush();
    EXPECT_EQ(batch.getLastFlushStats().vertices, 8u * 6u);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/emitter_sparks.png");

    // Every particle sits on the ring of radius 120 around the emitter, in its own
    // texture's colour; the centre stays clear.
    for (int i = 0; i < 8; ++i) {
        Particle const& p = emitter.mParticles.mParticles[size_t(i)];
        uint32_t expected =
            p.mTextureIndex == 0 ? TestSupport::rgba(255, 0, 0) : TestSupport::rgba(0, 255, 0);
        EXPECT_EQ(at(int(std::lround(p.mPosition.x)), int(std::lround(p.mPosition.y))), expected) << i;
    }
    EXPECT_EQ(at(640, 360), TestSupport::rgba(0, 0, 64));
}

TEST_F(EmitterDrawTest, AnEmitterWithoutTexturesDrawsNothing) {
    ParticleEmitter emitter(0);
    ASSERT_EQ(load(emitter, "steady.xml"), 1);
    emitter.update(1.0f);
    ASSERT_GT(emitter.mParticles.mLiveCount, 0);
    SpriteBatch batch;
    batch.start();
    emitter.draw(&batch);
    emitter.draw(nullptr);
    batch.flush();
    EXPECT_EQ(batch.getLastFlushStats().vertices, 0u);
}
