// The wind particles' pool: slots, flocking and separation over the material map, the
// Verlet step, lifetimes and the per-frame trail and curl pass.
#include "game/settings/GameSettings.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "tests/game/simulation/WindTestWorld.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using Tumbel::WindParticle;
using Tumbel::WindParticleSet;
using Vostrel::Vector2;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A particle at p moving by v per step, no time limit.
int add(WindParticleSet& set, Vector2 p, Vector2 v = Vector2(), float lifetime = -1.0f) {
    // ASSERT_TRUE would need a function returning void, so a failed add is reported by EXPECT_TRUE
    // and the caller still receives the index, which is -1 when the pool is full.
    int index = -1;
    EXPECT_TRUE(set.addParticle(1.0f, p, p - v, 0.0f, Vector2(1.0f, 1.0f), Vector2(), Vector2(), lifetime, 0.0f, 0,
                                index, 80.0f));
    return index;
}

float angleOf(Vector2 v) { return std::atan2(v.y, v.x); }

class WindParticleSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the rand() sequence, so the scattered crowd in the grid comparison starts from the
        // same positions on each run.
        std::srand(5);
        // The flag is static and outlives a test, so it is reset both before and after; otherwise
        // a bonus case would switch flocking off for whatever runs next in the process.
        Tumbel::GameSettings::currentLevelIsBonus = false;
    }
    void TearDown() override { Tumbel::GameSettings::currentLevelIsBonus = false; }
};

TEST_F(WindParticleSetTest, SlotsComeFromTheFrontAndTheHighestIndexWalksDown) {
    WindParticleSet set(4, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(add(set, Vector2(float(i) * 10.0f, 0.0f)), i);
    }
    // Starts at a value that is neither a valid slot nor -1, which shows that a refused add writes
    // -1 itself instead of leaving the argument as it was.
    int index = 7;
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(), Vector2(), 0.0f, Vector2(1.0f, 1.0f), Vector2(), Vector2(), -1.0f,
                                 0.0f, 0, index, 80.0f));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(set.getHighestIndex(), 3);

    // Slot 3 is still in use, so a hole below it must not lower the highest index; loops that stop
    // at that index would otherwise miss slot 3.
    set.removeParticle(2);
    EXPECT_EQ(set.getHighestIndex(), 3);
    set.removeParticle(3); // skips the free slot 2
    EXPECT_EQ(set.getHighestIndex(), 1);
    set.removeParticle(3); // already free: nothing
    // Four added and two removed. If the second removal of slot 3 counted, this would be 1 and
    // slot 3 would stand twice in the free list, to be handed to two particles.
    EXPECT_EQ(set.getLiveCount(), 2);
    set.removeParticle(1);
    set.removeParticle(0);
    EXPECT_EQ(set.getHighestIndex(), 0); // never back to -1
    EXPECT_EQ(set.getLiveCount(), 0);

    // The last freed slot is handed out first; every slot is listed once.
    EXPECT_EQ(set.getFreeSlots().front(), 0);
    EXPECT_EQ(set.getFreeSlots().size(), 4u);
    // Slots were freed in the order 2, 3, 1, 0 and each went to the front, so the list reads 0, 1,
    // 3, 2 and the next two adds take 0 and 1.
    EXPECT_EQ(add(set, Vector2()), 0);
    EXPECT_EQ(add(set, Vector2()), 1);
}

TEST_F(WindParticleSetTest, InitParticlesRebuildsTheSet) {
    WindParticleSet set(3, nullptr);
    add(set, Vector2());
    add(set, Vector2(5.0f, 0.0f));
    set.initParticles(5);
    EXPECT_EQ(set.getCapacity(), 5u);
    EXPECT_EQ(set.getParticles().size(), 5u);
    EXPECT_EQ(set.getLiveCount(), 0);
    // A rebuild starts again at -1, unlike a set emptied by removals, which stays at 0.
    EXPECT_EQ(set.getHighestIndex(), -1);
    std::list<int> const expected = {0, 1, 2, 3, 4};
    EXPECT_EQ(set.getFreeSlots(), expected);
    for (WindParticle const& p : set.getParticles()) {
        EXPECT_FALSE(p.mAlive);
    }
}

TEST_F(WindParticleSetTest, AddedParticleStartsFresh) {
    // With a single slot the second add has to reuse the one just freed, so any state left behind
    // by the first particle would show.
    WindParticleSet set(1, nullptr);
    int const i = add(set, Vector2(3.0f, 4.0f), Vector2(0.1f, 0.0f), 2.0f);
    // This reference is read again after the removal and the second add, which relies on a slot
    // being reused in place.
    WindParticle& p = set.getParticle(i);
    p.mDying = p.mCurling = p.mFastFade = true;
    p.mDistanceTravelled = 50.0f;
    set.removeParticle(i);
    ASSERT_EQ(add(set, Vector2(7.0f, 1.0f)), i);
    EXPECT_FALSE(p.mDying || p.mCurling || p.mFastFade || p.mBeginCurl);
    EXPECT_EQ(p.mDistanceTravelled, 0.0f);
    EXPECT_EQ(p.mLifetime, -1.0f);
    EXPECT_EQ(p.mOwnerVacuum, nullptr);
    EXPECT_EQ(p.mPathIndex, -1);
    // The whole trail is filled with the start position; entries left from the previous owner
    // would draw a ribbon across the map to where that particle ended.
    for (WindParticle::PrevPosition const& entry : p.mOldPositions) {
        EXPECT_EQ(entry.position, Vector2(7.0f, 1.0f));
        EXPECT_EQ(entry.head, Vector2(7.0f, 1.0f));
    }
    // The neutral direction fades the ribbon without turning it, so a new particle must already
    // hold one of the two turning directions.
    EXPECT_NE(p.mCurlDirection, WindParticle::CURL_NONE);
}

// Two resting particles 1 apart push each other 0.05 away, unless that lands in dirt;
// a bonus level has no flocking at all.
TEST_F(WindParticleSetTest, CloseParticlesSeparateOverOpenMaterialOnly) {
    struct Case {
        char const* name;
        char leftCell; // the map cell holding x in [-1, 0)
        bool bonus;
        float left;
        float right;
    };
    Case const cases[] = {
        {"open", '.', false, -0.05f, 1.05f},
        {"dirt on the left", '#', false, 0.0f, 1.05f},
        {"bonus level", '.', true, 0.0f, 1.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The row starts at x = -3, so its third character covers [-1, 0). That is where the left
        // particle would land at -0.05, while the right one moves within an open cell in each
        // case.
        TestSupport::WindTestWorld world({std::string("..") + c.leftCell + "..."}, -3.0f, 0.5f);
        Tumbel::GameSettings::currentLevelIsBonus = c.bonus;
        WindParticleSet set(4, &world);
        int const a = add(set, Vector2(0.0f, 0.0f));
        int const b = add(set, Vector2(1.0f, 0.0f));
        set.updateParticles(kStep);
        // The push shifts the previous position too, so a resting particle stays at rest. Moving
        // the current position alone would create a velocity of -0.05, and the Verlet step would
        // carry it on to -0.1.
        EXPECT_NEAR(set.getParticle(a).mPosition.x, c.left, 1e-5f);
        EXPECT_NEAR(set.getParticle(b).mPosition.x, c.right, 1e-5f);
    }
}

// A particle an obstacle turned steers half way towards its neighbours' heading at the
// same speed; fan wind ignores a vacuum's particles.
TEST_F(WindParticleSetTest, CorrectedParticleBendsTowardsTheFlock) {
    struct Case {
        char const* name;
        bool neighbourFromVacuum;
        bool turns;
    };
    Case const cases[] = {{"fan neighbour", false, true}, {"vacuum neighbour", true, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        WindParticleSet set(4, nullptr);
        int const p = add(set, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.0f));
        // Three units away is inside the flocking radius of 3.5 but outside the separation radius
        // of 2, so the heading can change without a push disturbing the position.
        int const q = add(set, Vector2(0.0f, 3.0f), Vector2(0.0f, 0.2f));
        set.getParticle(p).mCorrected = true;
        if (c.neighbourFromVacuum) {
            // The set's address merely serves as a non-null owner. The flocking rule compares the
            // pointer with null, and it must not be dereferenced, as no generator lives there.
            set.getParticle(q).mOwnerVacuum = reinterpret_cast<Tumbel::WindGenerator*>(&set);
        }
        set.updateParticles(kStep);
        WindParticle const& moved = set.getParticle(p);
        Vector2 const v = moved.mPosition - moved.mPrevPosition;
        EXPECT_NEAR(v.length(), 0.2f, 1e-3f);
        if (c.turns) {
            // The particle counts itself as a neighbour, so the sum is (0.2, 0) twice plus (0,
            // 0.2) = (0.4, 0.2), with unit heading (0.894, 0.447). Adding its own (0.2, 0) gives
            // (1.094, 0.447), an angle of about 0.39.
            EXPECT_GT(angleOf(v), 0.1f);
            EXPECT_LT(angleOf(v), 0.8f);
        } else {
            EXPECT_NEAR(angleOf(v), 0.0f, 1e-5f);
        }
        // The mark lasts for one step; left set, it would keep steering the particle long after
        // the obstacle.
        EXPECT_FALSE(moved.mCorrected);
    }
}

TEST_F(WindParticleSetTest, FlockingOverTheGridMatchesEveryPairCompared) {
    // A crowd across many grid cells (dense clumps that push each other more than the
    // grid's margin, loners, a vacuum's particles, dying and corrected ones), flocked by
    // the set and by the rule compared pair by pair over every slot: the same bits.
    WindParticleSet set(200, nullptr);
    std::vector<WindParticle> reference;
    for (int i = 0; i < 200; ++i) {
        float const x = static_cast<float>(std::rand() % 4000) / 100.0f;
        float const y = static_cast<float>(std::rand() % 4000) / 100.0f;
        bool const clump = i % 5 == 0;
        // Every fifth particle goes into a clump at most 0.06 wide, where dozens of pushes of 0.05
        // add up in one step; the others are scattered over a square of 40 by 40.
        Vector2 const at = clump ? Vector2(20.0f + 0.01f * static_cast<float>(i % 7), 20.0f) : Vector2(x, y);
        int const index = add(set, at, Vector2(0.3f - 0.003f * static_cast<float>(i % 9), 0.1f));
        WindParticle& p = set.getParticle(index);
        // The periods 11, 13 and 17 share no factor with each other or with the clump's 5, so the
        // roles fall on clumped and scattered particles alike and sometimes overlap.
        p.mOwnerVacuum = i % 11 == 0 ? reinterpret_cast<Tumbel::WindGenerator*>(&set) : nullptr;
        p.mDying = i % 13 == 0;
        p.mCorrected = i % 17 == 0;
        if (p.mDying) {
            // Long enough to outlast the single step of 1/60, so a dying particle is still alive
            // when the others are compared with it.
            p.mLifetime = 0.5f;
        }
    }
    // The copy must be taken before the update, so that both calculations start from the same
    // state.
    reference = set.getParticles();
    set.updateParticles(kStep);

    Vostrel::VerletIntegrator integrator(0.0001f);
    // Slots are worked through in place: each particle is aged, pushed, turned and moved before
    // the next is looked at, so later slots see the new positions of earlier ones. Splitting this
    // into separate passes would change the result.
    for (size_t i = 0; i < reference.size(); ++i) {
        WindParticle& p = reference[i];
        p.ageAndExpire(kStep);
        // Taken before any push, since it serves both to rebuild the previous position after each
        // push and to restore the speed after the turn.
        Vector2 const v = p.mPosition - p.mPrevPosition;
        Vector2 sum = v;
        int count = 1;
        bool corrected = p.mCorrected;
        // The particle itself is not skipped. At distance 0 it passes the range test, so the
        // velocity of one that is not dying enters the sum twice.
        for (WindParticle const& q : reference) {
            if (!q.mAlive || q.mDying || (!p.mOwnerVacuum && q.mOwnerVacuum)) {
                continue;
            }
            // This stands before the range test on purpose of the comparison: one corrected
            // particle anywhere that passes the filter above makes p steer, though only those
            // within 3.5 shape the average heading.
            corrected = corrected || q.mCorrected;
            Vector2 const d = q.mPosition - p.mPosition;
            if (d.squaredLength() >= 3.5f * 3.5f) {
                continue;
            }
            sum += q.mPosition - q.mPrevPosition;
            ++count;
            // Squared radius 2. The distance is measured from p's position after the pushes so
            // far, so the order of the neighbours affects the outcome.
            if (d.squaredLength() < 4.0f) {
                p.mPosition = p.mPosition - d.normalisedCopy() * 0.05f;
                p.mPrevPosition = p.mPosition - v;
            }
        }
        if (corrected && !p.mDying) {
            Vector2 const average = (sum / static_cast<float>(count)).normalisedCopy();
            // The average is a unit vector while v is a short step, so the flock's heading carries
            // most weight; scaling by v's length then keeps the speed.
            p.mPrevPosition = p.mPosition - (v + average).normalisedCopy() * v.length();
        }
        integrator.integrateParticle(p.mPosition, p.mPrevPosition, p.mVelocity, Vector2(), kStep);
    }
    for (size_t i = 0; i < reference.size(); ++i) {
        // Compared exactly, not within a tolerance. Float sums depend on their order, so a grid
        // that visits neighbours in another order than the slots can fail here by the last bit.
        EXPECT_EQ(set.getParticles()[i].mPosition, reference[i].mPosition) << "slot " << i;
        EXPECT_EQ(set.getParticles()[i].mPrevPosition, reference[i].mPrevPosition) << "slot " << i;
    }
}

TEST_F(WindParticleSetTest, VerletStepSetsVelocityAndLifetimeEndsTheParticle) {
    WindParticleSet set(2, nullptr);
    int const moving = add(set, Vector2(0.0f, 0.0f), Vector2(0.1f, 0.0f));
    // The lifetime is shorter than one step, and 20 units of distance keep this particle from
    // pushing or steering the moving one.
    int const dying = add(set, Vector2(20.0f, 0.0f), Vector2(), 0.00001f);
    // A force of 3600 on mass 1 over a step of 1/60 moves the particle by 3600 / 3600 = 1 unit,
    // the y expected below.
    set.getParticle(moving).mForce = Vector2(0.0f, 60.0f * 60.0f);
    set.updateParticles(kStep);
    WindParticle const& p = set.getParticle(moving);
    // The integrator keeps all but 0.0001 of the previous displacement; the velocity is that
    // displacement divided by the step, 0.1 * 60 = 6 before the same loss.
    EXPECT_NEAR(p.mPosition.x, 0.1f * (1.0f - 0.0001f), 1e-6f);
    EXPECT_NEAR(p.mPosition.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.mVelocity.x, 6.0f * (1.0f - 0.0001f), 1e-3f);
    // The force is used up by the step, so a lasting push has to be applied again before each one.
    EXPECT_EQ(p.mForce, Vector2());
    EXPECT_FALSE(set.getParticle(dying).mAlive);
    EXPECT_EQ(set.getLiveCount(), 1);
}

TEST_F(WindParticleSetTest, FramePassRecordsTheTrailAndWobblesTheHead) {
    WindParticleSet set(2, nullptr);
    int const i = add(set, Vector2(0.0f, 0.0f), Vector2(0.5f, 0.0f));
    for (int frame = 0; frame < 3; ++frame) {
        // The frame pass is called alone, and the expected values include its moves: each call
        // advances the particle and then puts its position at the front of the trail.
        set.updateWindParticles(kStep);
    }
    WindParticle const& p = set.getParticle(i);
    EXPECT_EQ(p.mOldPositions[0].position, p.mPosition);
    EXPECT_EQ(p.mOldPositions[0].head, p.mRibbonHead);
    EXPECT_NEAR(p.mOldPositions[1].position.x, p.mPosition.x - 0.5f, 1e-3f);
    // Three frames do not reach the end of the trail, so its oldest entry still holds the start
    // position written by the add.
    EXPECT_EQ(p.mOldPositions.back().position, Vector2());
    // Three moves of 0.5 from the start (the fast length is exact for 0.25).
    EXPECT_NEAR(p.mDistanceTravelled, 1.5f, 2e-3f);
    // The head sits beside the path, within the largest wobble.
    EXPECT_NEAR(p.mRibbonHead.x, p.mPosition.x, 1e-5f);
    // The path runs along x, so a wobble at right angles to it appears in y alone.
    EXPECT_LE(std::fabs(p.mRibbonHead.y), 1.5f);
}

// Curling turns the heading by the curl angle each frame and fades the ribbon; curl
// direction 1 only fades.
TEST_F(WindParticleSetTest, CurlDirectionDecidesTheTurn) {
    struct Case {
        int direction;
        float sign;
    };
    Case const cases[] = {{WindParticle::CURL_CLOCKWISE, -1.0f},
                          {WindParticle::CURL_NONE, 0.0f},
                          {WindParticle::CURL_ANTICLOCKWISE, 1.0f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.direction);
        WindParticleSet set(1, nullptr);
        int const i = add(set, Vector2(), Vector2(0.3f, 0.0f));
        WindParticle& p = set.getParticle(i);
        p.mCurlDirection = c.direction;
        // This flag is a request: the frame pass turns it into mCurling and clears it, so the
        // starting angle is set once.
        p.mBeginCurl = true;
        p.mRibbonAlpha = 0.8f;
        set.updateWindParticles(kStep);
        EXPECT_TRUE(p.mCurling);
        EXPECT_FALSE(p.mBeginCurl);
        // 0.2 at the start, then times 1.1 - 0.2 t for a speed of about 0.3 per step.
        EXPECT_NEAR(p.mCurlAngle, c.sign * 0.2f * 1.008f, 3e-3f);
        EXPECT_LT(p.mRibbonAlpha, 0.8f);
        Vector2 const v = p.mPosition - p.mPrevPosition;
        // The particle set out along +x, at angle 0, so after one frame its heading equals the
        // curl angle itself; with the neutral direction both stay 0.
        EXPECT_NEAR(angleOf(v), p.mCurlAngle, 1e-4f);
        EXPECT_NEAR(v.length(), 0.3f, 1e-3f);
    }
}

TEST_F(WindParticleSetTest, FullPoolFramesAllocateNothing) {
    TestSupport::WindTestWorld world({"."});
    WindParticleSet set(200, &world);
    for (int i = 0; i < 200; ++i) {
        // A spacing of 1.5 is below the separation radius of 2, so the measured frames run with
        // particles that have neighbours to push.
        add(set, Vector2(float(i % 20) * 1.5f, float(i / 20) * 1.5f), Vector2(0.1f, 0.02f));
    }
    // Read after the pool is built and filled, so that setting up the set and the world does not
    // count.
    long const before = TestSupport::allocationCount();
    for (int frame = 0; frame < 5; ++frame) {
        // Without a corrected particle the steering branch would be passed over and its
        // allocations would go unnoticed.
        set.getParticle(frame).mCorrected = true;
        set.updateParticles(kStep);
        set.updateWindParticles(kStep);
    }
    // The free slots are a std::list, where inserting a value allocates a node. Freeing 100 slots
    // and filling them again can leave the count unchanged only if existing nodes are moved about.
    for (int i = 0; i < 200; i += 2) {
        set.removeParticle(i);
    }
    for (int i = 0; i < 100; ++i) {
        add(set, Vector2(), Vector2(0.1f, 0.0f));
    }
    EXPECT_EQ(TestSupport::allocationCount(), before);
}

} // namespace
