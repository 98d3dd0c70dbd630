/*
 * Runs a fixed-size particle pool through its life: handing out and freeing slots, counting
 * lifetimes down, stepping motion and spin, and working out size and colour from the time left.
 * The slot index that comes back from adding a particle is the handle for everything after it, and
 * the tests use it to write fields directly between calls. Drawing is checked through the vertices
 * it leaves in a sprite batch, which is started but not flushed, so no GL context is needed.
 */
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/VerletIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vostrel;

namespace {
// Returns the slot the set reports: 0 or higher on success, -1 when there is no room. Starting at
// -2 tells a written result from an untouched one. The position is passed as both current and
// previous position, so the particle starts at rest.
int addAt(ParticleSet& set, Vector2 const& position, float lifetime = -1.0f) {
    int index = -2;
    set.addParticle(1.0f, position, position, 0.0f, Vector2(1, 1), Vector2::Zero, Vector2::Zero, lifetime,
                    0.0f, 0, index);
    return index;
}
} // namespace

TEST(ParticleSetTest, FixedCapacityAndSlotReuse) {
    ParticleSet set(2);
    EXPECT_EQ(set.mHighestIndex, -1);
    EXPECT_EQ(addAt(set, Vector2(0, 0)), 0);
    EXPECT_EQ(addAt(set, Vector2(1, 0)), 1);
    int index = 5;
    // Both slots are taken, so the call must fail and also overwrite the caller's 5 with -1.
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(2, 0), 0.0f, Vector2(1, 1), index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(set.mLiveCount, 2);

    set.removeParticle(1);
    set.removeParticle(1); // not alive any more: ignored
    EXPECT_EQ(set.mLiveCount, 1);
    EXPECT_EQ(set.mHighestIndex, 0);
    // The freed slot 1 is handed out again, which raises the highest index back from 0 to 1.
    EXPECT_EQ(addAt(set, Vector2(3, 0)), 1);
    EXPECT_EQ(set.mHighestIndex, 1);

    set.removeParticle(0);
    set.removeParticle(1);
    // The index ends at 0 although slot 0 is dead too. It is an upper bound for loops over the
    // slots, not a sign that a live particle exists; mLiveCount tells that.
    EXPECT_EQ(set.mHighestIndex, 0);
    EXPECT_EQ(set.mLiveCount, 0);

    ParticleSet empty;
    // A default-constructed set has no slots, so adding fails until initParticles gives it a
    // capacity.
    EXPECT_EQ(addAt(empty, Vector2(0, 0)), -1);
    empty.initParticles(3);
    EXPECT_EQ(empty.getCapacity(), 3u);
    EXPECT_EQ(addAt(empty, Vector2(0, 0)), 0);
}

TEST(ParticleSetTest, AddingSetsTheDocumentedDefaults) {
    ParticleSet set(1);
    int index = -1;
    // Mass 0 has no finite inverse; it is stored as inverse mass 0, which makes the particle
    // ignore forces.
    ASSERT_TRUE(set.addParticle(0.0f, Vector2(3, 4), 30.0f, Vector2(2, 5), index));
    Particle const& p = set.mParticles[0];
    EXPECT_TRUE(p.mAlive);
    EXPECT_TRUE(p.mGravityAffected);
    EXPECT_EQ(p.mPrevPosition, Vector2(3, 4));
    EXPECT_EQ(p.mInvMass, 0.0f);
    EXPECT_EQ(p.mLifetime, -1.0f);
    EXPECT_EQ(p.mTotalLifetime, -1.0f);
    EXPECT_EQ(p.mEndSize, Vector2(2, 5));
    EXPECT_EQ(p.mFadeOutTime, 0.5f);
    EXPECT_EQ(p.mAngle, 30.0f);
}

TEST(ParticleSetTest, LifetimesExpireButZeroAndNegativeNeverDo) {
    ParticleSet set(3);
    addAt(set, Vector2(0, 0), 0.0f);
    addAt(set, Vector2(0, 0), -1.0f);
    addAt(set, Vector2(0, 0), 0.25f);
    // A lambda without captures can still name a static local, so this is how the callback hands
    // the set it saw back to the test.
    static ParticleSet* sSeen = nullptr;
    set.mUpdateCallback = CreateCallbackPtr(
        [](void* data) { sSeen = static_cast<ParticleSet::UpdateCallbackParameters*>(data)->mParticleSet; });
    for (int i = 0; i < 100; ++i) {
        set.updateParticles(0.1f);
        // After two steps of 0.1 there is 0.05 of the 0.25 left, so the particle still lives; the
        // third step takes it below zero.
        if (i == 1) {
            EXPECT_TRUE(set.mParticles[2].mAlive);
        }
    }
    EXPECT_TRUE(set.mParticles[0].mAlive);
    EXPECT_TRUE(set.mParticles[1].mAlive);
    EXPECT_FALSE(set.mParticles[2].mAlive);
    // Expiry frees the slot as removal does: the top slot 2 is gone, so the highest index drops to
    // 1.
    EXPECT_EQ(set.mHighestIndex, 1);
    // A lifetime of 0 is not counted down, or a hundred steps would have left it at about -10.
    EXPECT_EQ(set.mParticles[0].mLifetime, 0.0f);
    EXPECT_EQ(sSeen, &set);
}

TEST(ParticleSetTest, VerletMotionForcesAndSpin) {
    ParticleSet set(2);
    int moving = -1, still = -1;
    // Trails its previous position by (1, 0): moves about that far per step.
    set.addParticle(1.0f, Vector2(1, 0), Vector2(0, 0), 0.0f, Vector2(1, 1), Vector2::Zero, Vector2::Zero,
                    -1.0f, 10.0f, 0, moving);
    // Mass 0: the force does nothing.
    set.addParticle(0.0f, Vector2(0, 0), Vector2(0, 0), 0.0f, Vector2(1, 1), Vector2::Zero, Vector2::Zero,
                    -1.0f, 0.0f, 0, still);
    set.mSpinDamping = 0.9f;
    set.mParticles[moving].mForce = Vector2(0, 2);
    set.mParticles[still].mForce = Vector2(5, 5);
    set.updateParticles(0.5f);

    // A reference into the set, so the checks after the second step read the updated particle.
    Particle const& p = set.mParticles[moving];
    EXPECT_NEAR(p.mPosition.x, 1.0f + 0.9999f, 1e-5f);
    // The force adds force times inverse mass times the step squared: 2 x 1 x 0.25 = 0.5. Along x
    // the trailing distance of 1 is carried on, damped to 0.9999.
    EXPECT_NEAR(p.mPosition.y, 2.0f * 0.25f, 1e-6f);
    EXPECT_EQ(p.mPrevPosition, Vector2(1, 0));
    EXPECT_NEAR(p.mVelocity.x, 0.9999f / 0.5f, 1e-4f);
    // Forces last for one step and have to be set again before the next.
    EXPECT_EQ(p.mForce, Vector2::Zero);
    EXPECT_NEAR(p.mSpin, 9.0f, 1e-5f);
    // Spin is damped first, 10 x 0.9 = 9, and then added whole. It counts degrees per update, not
    // per second, or the step of 0.5 would have given 4.5.
    EXPECT_NEAR(p.mAngle, 9.0f, 1e-5f);
    EXPECT_EQ(set.mParticles[still].mPosition, Vector2(0, 0));

    // A zero step still moves by the trailing distance but leaves the velocity finite.
    set.updateParticles(0.0f);
    EXPECT_TRUE(std::isfinite(p.mVelocity.x));
    // Dividing the distance by a zero step would give infinity, so the velocity of the step before
    // is kept.
    EXPECT_NEAR(p.mVelocity.x, 0.9999f / 0.5f, 1e-4f);
    // Damping goes by calls, not by time: even a zero step turns 9 into 8.1.
    EXPECT_NEAR(p.mSpin, 8.1f, 1e-5f);

    VerletIntegrator verlet;
    Vector2 positions[2] = {Vector2(1, 1), Vector2(0, 0)};
    Vector2 previous[2] = {Vector2(0, 1), Vector2(0, 0)};
    Vector2 velocities[2];
    Vector2 accelerations[2] = {Vector2::Zero, Vector2(0, -10)};
    verlet.integrateParticles(positions, previous, velocities, accelerations, 0.1f, 2);
    EXPECT_NEAR(positions[0].x, 1.9999f, 1e-5f);
    EXPECT_NEAR(positions[1].y, -0.1f, 1e-6f);
    // From rest, -10 x 0.1 x 0.1 moves the particle by -0.1, and that distance over the step of
    // 0.1 gives -1.
    EXPECT_NEAR(velocities[1].y, -1.0f, 1e-5f);
}

TEST(ParticleSetTest, SizeAndColourOverLife) {
    ParticleSet set(1);
    int i = addAt(set, Vector2(0, 0), 2.0f);
    Particle& p = set.mParticles[i];
    p.mStartSize = Vector2(0, 0);
    p.mSize = Vector2(2, 2);
    p.mEndSize = Vector2(4, 6);
    p.mGrowTime = 1.0f;
    // Ages count up from 0 to the total life of 2: growth covers 0 to 1 and the change to the end
    // size covers 1.5 to 2. The end size is larger here, so "shrinking" goes from 2 up to 4.
    p.mShrinkStart = 1.5f;

    struct Case {
        float lifetime;
        bool easeGrowth, easeShrink;
        float expectedX;
    };
    // The first column is the time left, so the age is 2 minus it: 1.5 left is age 0.5, half of
    // the growth, and 0.25 left is age 1.75, half of the way from 1.5 to 2. Easing replaces the
    // half by sin(pi/4) when growing and by 1 - cos(pi/4) when shrinking.
    Case const cases[] = {
        {1.5f, false, false, 1.0f},                       // halfway through growing
        {1.5f, true, false, 2.0f * std::sin(0.7853982f)}, // eased growth
        {0.75f, false, false, 2.0f},                      // full size
        {0.25f, false, false, 3.0f},                      // halfway through shrinking
        {0.25f, false, true, 2.0f + 2.0f * (1.0f - std::cos(0.7853982f))},
    };
    for (Case const& c : cases) {
        p.mLifetime = c.lifetime;
        p.mEaseGrowth = c.easeGrowth;
        p.mEaseShrink = c.easeShrink;
        EXPECT_NEAR(set.getParticleSize(i).x, c.expectedX, 1e-5f) << c.lifetime;
    }

    // Lifetime 2, fade-out 0.5: the factor 4 at full life is held at 255.
    p.mFadeOutTime = 0.5f;
    p.mLifetime = 2.0f;
    EXPECT_EQ(set.getParticleColor(i, Color::White), Color::White);
    p.mLifetime = 0.25f;
    // 0.25 left of a 0.5 fade-out gives the factor 0.5, and 255 x 0.5 = 127.5 is cut to 127.
    EXPECT_EQ(set.getParticleColor(i, Color::White), Color(127, 127, 127, 127));
    p.mFadeInTime = 0.5f;
    // Age 0.25 is half of the fade-in, while the fade-out factor 1.75 / 0.5 is held at 1, so only
    // the fade-in shows.
    p.mLifetime = 1.75f;
    EXPECT_EQ(set.getParticleColor(i, Color::White), Color(127, 127, 127, 127));

    // Never expiring: full size and colour times its scale, no NaN.
    p.mLifetime = 0.0f;
    p.mTotalLifetime = 0.0f;
    p.mColorScale = 0.5f;
    Vector2 size = set.getParticleSize(i);
    EXPECT_TRUE(std::isfinite(size.x));
    EXPECT_EQ(set.getParticleColor(i, Color::White), Color(127, 127, 127, 127));
}

namespace {
// Corner distance from the centre of the first quad of an action, per axis.
Vector2 halfSizeOfQuad(SpriteBatch::DrawAction const& action, size_t quad) {
    // A quad is six strip vertices with its first and last corner repeated, so offsets 0 and 4 are
    // diagonally opposite corners.
    PositionTextureColorVert const& bottomLeft = action.verts[quad * 6];
    PositionTextureColorVert const& topRight = action.verts[quad * 6 + 4];
    return Vector2(std::fabs(topRight.x - bottomLeft.x) / 2, std::fabs(topRight.y - bottomLeft.y) / 2);
}
} // namespace

TEST(ParticleSetTest, DrawingPicksTexturesSizesAndColours) {
    // Plain textures without GL objects: the batch only collects vertices here.
    SharedPtr<Texture> a(new Texture("a")), b(new Texture("b"));
    ParticleSet set(4);
    int dying = addAt(set, Vector2(10, 0), 2.0f);   // fading: lifetime 2
    int forever = addAt(set, Vector2(20, 0), 0.0f); // lifetime 0: never expires
    int other = addAt(set, Vector2(30, 0), -1.0f);
    set.mParticles[dying].mLifetime = 0.25f; // half of its fade-out time left
    set.mParticles[dying].mSize = Vector2(4, 4);
    set.mParticles[dying].mEndSize = Vector2(4, 4);
    set.mParticles[forever].mStartSize = Vector2(0, 0);
    set.mParticles[forever].mGrowTime = 1.0f; // no growth without a life to grow over
    set.mParticles[forever].mColorScale = 0.5f;
    set.mParticles[other].mTextureIndex = 5; // no such texture: not drawn

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    set.drawParticles(batch, std::vector<SharedPtr<Texture>>{a, b}, Color::White, 3);
    ASSERT_EQ(batch.getLayers().count(3), 1u);
    SpriteBatch::DrawAction const& action = *batch.getLayers().at(3).front();
    // The two particles that are drawn share one texture and so one action: 2 x 6 vertices.
    ASSERT_EQ(action.verts.size(), 12u);
    EXPECT_EQ(action.verts[0].color, packColor(Color(127, 127, 127, 127)));
    EXPECT_EQ(halfSizeOfQuad(action, 0), Vector2(2, 2));
    EXPECT_EQ(action.verts[6].color, packColor(Color(127, 127, 127, 127)));
    EXPECT_EQ(halfSizeOfQuad(action, 1), Vector2(0.5f, 0.5f));

    // One texture for all, sizes doubled, fading off: the plain colour.
    SpriteBatch single;
    single.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    set.drawParticles(single, a, Color::White, 1, 2.0f, false);
    SpriteBatch::DrawAction const& all = *single.getLayers().at(1).front();
    // With a single texture the index 5 no longer matters, so the third particle is drawn as well:
    // 3 x 6 vertices.
    ASSERT_EQ(all.verts.size(), 18u);
    EXPECT_EQ(all.verts[0].color, packColor(Color::White));
    // Size 4 doubled is 8, half of which is 4.
    EXPECT_EQ(halfSizeOfQuad(all, 0), Vector2(4, 4));
    // A null texture draws nothing, so the count below stays at 18.
    set.drawParticles(single, SharedPtr<Texture>(), Color::White, 1);
    EXPECT_EQ(all.verts.size(), 18u);
}
