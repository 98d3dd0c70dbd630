// Whole scenes: water settling in a box, steam rising through it, and the step's
// promise not to allocate once warmed up.
#include "game/simulation/FluidSimulation.h"
#include "Vostrel/graphics/ParticleSet.h"

#include "tests/game/simulation/FluidTestWorld.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Tumbel;
using TestSupport::FluidTestWorld;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

float const kDt = 1.0f / 60.0f;
float const kSize = 48.0f;
float const kWall = 1.0f;

// A closed box: the fluid step plus the two constraint passes of the world's frame,
// each followed by clamping every particle into the walls (in place of the world's
// pass against the material grid).
class FluidBox {
public:
    explicit FluidBox(int perKind = TC::NUM_PARTICLES)
        : sim(perKind, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(kSize, kSize)),
              Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(kSize, kSize)), &world) {}

    void fill(int kind, int count, Vector2 from, float spacing, int perRow) {
        for (int i = 0; i < count; ++i) {
            Vector2 p = from + Vector2(spacing * static_cast<float>(i % perRow), spacing * static_cast<float>(i / perRow));
            sim.addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass, p, 0.0f);
        }
    }

    void step() {
        sim.update(kDt);
        for (int pass = 0; pass < 2; ++pass) {
            sim.applyParticleConstraints();
            clampToWalls();
        }
    }

    template <class F> void forEachLive(int kind, F f) {
        FluidParticleSet* set = sim.getParticlesForFluid(kind);
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            FluidParticle* p = set->getParticle(i);
            if (p->mAlive) {
                f(*p);
            }
        }
    }

    float kineticEnergy(int kind) {
        float e = 0.0f;
        forEachLive(kind, [&](FluidParticle& p) { e += 0.5f * p.mMass * p.mVelocity.squaredLength(); });
        return e;
    }

    float meanY(int kind) {
        float sum = 0.0f;
        int n = 0;
        forEachLive(kind, [&](FluidParticle& p) {
            sum += p.mPosition.y;
            ++n;
        });
        return n ? sum / static_cast<float>(n) : 0.0f;
    }

    FluidTestWorld world;
    FluidSimulation sim;

private:
    void clampToWalls() {
        for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
            forEachLive(k, [](FluidParticle& p) {
                p.mPosition.x = std::min(std::max(p.mPosition.x, kWall), kSize - kWall);
                p.mPosition.y = std::min(std::max(p.mPosition.y, kWall), kSize - kWall);
            });
        }
    }
};

bool steamLinksWater(FluidSimulation& sim) {
    for (int i = 0; i < sim.getPairCount(); ++i) {
        FluidSimulation::FluidPair const& pair = sim.getPair(i);
        int a = sim.getPairParticle(pair.a)->mFluidType;
        int b = sim.getPairParticle(pair.b)->mFluidType;
        if ((a == TC::FLUID_STEAM && b == TC::FLUID_WATER) || (a == TC::FLUID_WATER && b == TC::FLUID_STEAM)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(FluidScene, WaterSettlesInABox) {
    FluidBox box;
    box.fill(TC::FLUID_WATER, 400, Vector2(11.0f, 20.0f), 1.3f, 20);
    float peak = 0.0f;
    float lastSecond = 0.0f;
    int const steps = 600;
    for (int s = 0; s < steps; ++s) {
        box.step();
        float e = box.kineticEnergy(TC::FLUID_WATER);
        peak = std::max(peak, e);
        if (s >= steps - 60) {
            lastSecond = std::max(lastSecond, e);
        }
    }
    int outside = 0;
    int nonFinite = 0;
    box.forEachLive(TC::FLUID_WATER, [&](FluidParticle& p) {
        if (!std::isfinite(p.mPosition.x) || !std::isfinite(p.mPosition.y) || !std::isfinite(p.mVelocity.x) ||
            !std::isfinite(p.mVelocity.y) || !std::isfinite(p.mDensity)) {
            ++nonFinite;
        }
        if (p.mPosition.x < kWall || p.mPosition.x > kSize - kWall || p.mPosition.y < kWall ||
            p.mPosition.y > kSize - kWall) {
            ++outside;
        }
    });
    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(box.sim.getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles(), 400);
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(lastSecond, 0.05f * peak) << "peak " << peak << ", last second " << lastSecond;
    // Settled on the floor: the body's mean height is well below where it started.
    EXPECT_LT(box.meanY(TC::FLUID_WATER), 12.0f);
}

TEST(FluidScene, SteamRisesThroughWater) {
    FluidBox box;
    box.fill(TC::FLUID_WATER, 400, Vector2(2.0f, 2.0f), 1.3f, 34);
    for (int s = 0; s < 120; ++s) {
        box.step();
    }
    float waterY = box.meanY(TC::FLUID_WATER);
    // Steam released at the bottom of the water body.
    box.fill(TC::FLUID_STEAM, 400, Vector2(2.0f, 1.5f), 1.1f, 40);
    bool linked = false;
    for (int s = 0; s < 300; ++s) {
        box.step();
        linked = linked || steamLinksWater(box.sim);
    }
    EXPECT_FALSE(linked);
    float steamY = box.meanY(TC::FLUID_STEAM);
    EXPECT_GT(steamY, waterY + 10.0f);
}

TEST(FluidScene, StepDoesNotAllocateOnceWarm) {
    FluidBox box;
    TestSupport::RecordSink sinks[5];
    TestSupport::registerWorldBehaviors(box.sim, sinks);
    box.fill(TC::FLUID_WATER, 300, Vector2(6.0f, 20.0f), 0.7f, 30);
    box.fill(TC::FLUID_ACIDWATER, 100, Vector2(6.0f, 30.0f), 0.7f, 30);
    box.fill(TC::FLUID_STEAM, 200, Vector2(6.0f, 2.0f), 0.7f, 40);
    box.fill(TC::FLUID_CLOUD, 100, Vector2(10.0f, 40.0f), 0.8f, 25);
    box.fill(TC::FLUID_CLOUDWATER, 60, Vector2(12.0f, 38.0f), 0.8f, 20);
    // The sinks copy every delivery; keep what they hold from counting.
    for (auto& sink : sinks) {
        sink.deliveries.reserve(1000);
    }
    for (int s = 0; s < 60; ++s) {
        box.step();
    }
    FluidSimulation::CollisionBehavior* behavior = box.sim._getCollisionBehavior(TC::FLUID_WATER, TC::FLUID_ACIDWATER);
    ASSERT_NE(behavior, nullptr);
    // Quiet callbacks from here on: the count is the step's own.
    for (int i = 0; i < 5; ++i) {
        box.sim._getCollisionBehavior(TestSupport::kWorldBehaviorKinds[i][0], TestSupport::kWorldBehaviorKinds[i][1])
            ->setCollisionCallback(Vostrel::CreateCallbackPtr([](void*) {}));
    }
    FluidParticleSet* water = box.sim.getParticlesForFluid(TC::FLUID_WATER);
    box.sim.addParticleToCustomDampingList(water->getParticle(0), 0.5f, 100);
    box.step();

    long before = TestSupport::allocationCount();
    for (int s = 0; s < 200; ++s) {
        box.step();
        box.sim.updatePerFrame(kDt);
    }
    EXPECT_EQ(TestSupport::allocationCount(), before);
    EXPECT_GT(box.sim.getPairCount(), 0);
}

namespace {

// Every particle of every kind after the scene's steps, on the given number of threads
// (each thread given work however few the particles), with the splashes' mist and the
// random numbers the steps drew.
struct SceneEnd {
    std::vector<FluidParticle> particles;
    std::vector<Vector2> mist; // each live mist particle's position, by slot
    int nextRandom;
};

SceneEnd sceneAfter(int threads, int scene) {
    std::srand(7);
    FluidBox box;
    box.sim.setThreadCount(threads, 0);
    TestSupport::RecordSink sinks[5];
    if (scene == 0) {
        // Contacts delivered to the behaviours every step, all five kinds.
        TestSupport::registerWorldBehaviors(box.sim, sinks);
        box.fill(TC::FLUID_WATER, 300, Vector2(6.0f, 20.0f), 0.9f, 30);
        box.fill(TC::FLUID_ACIDWATER, 100, Vector2(6.0f, 30.0f), 0.9f, 30);
        box.fill(TC::FLUID_STEAM, 200, Vector2(6.0f, 2.0f), 0.9f, 40);
        box.fill(TC::FLUID_CLOUD, 100, Vector2(10.0f, 40.0f), 0.8f, 25);
        box.fill(TC::FLUID_CLOUDWATER, 60, Vector2(12.0f, 38.0f), 0.8f, 20);
    } else if (scene == 1) {
        // Water alone falling and splashing.
        box.fill(TC::FLUID_WATER, 400, Vector2(4.0f, 10.0f), 1.25f, 30);
    } else {
        // Water packed so tight that the first steps reach the pair cap.
        box.fill(TC::FLUID_WATER, 400, Vector2(20.0f, 20.0f), 0.05f, 20);
    }
    for (int s = 0; s < 90; ++s) {
        box.step();
    }
    SceneEnd end;
    for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
        FluidParticleSet* set = box.sim.getParticlesForFluid(k);
        end.particles.insert(end.particles.end(), set->mParticles.begin(), set->mParticles.end());
    }
    for (Vostrel::Particle const& m : box.sim.getMistSet()->mParticles) {
        end.mist.push_back(m.mAlive ? m.mPosition : Vector2(-1.0f, -1.0f));
    }
    end.nextRandom = std::rand();
    return end;
}

// The same particles, bit for bit, in the same slots and fluid-grid cells; the splashes drew
// the same numbers in the same order and made the same mist.
void expectSameBits(SceneEnd const& oneEnd, SceneEnd const& otherEnd, char const* what) {
    std::vector<FluidParticle> const& one = oneEnd.particles;
    std::vector<FluidParticle> const& other = otherEnd.particles;
    EXPECT_EQ(oneEnd.nextRandom, otherEnd.nextRandom) << what;
    ASSERT_EQ(oneEnd.mist.size(), otherEnd.mist.size()) << what;
    EXPECT_EQ(0, std::memcmp(oneEnd.mist.data(), otherEnd.mist.data(), oneEnd.mist.size() * sizeof(Vector2)))
        << what;
    ASSERT_EQ(one.size(), other.size());
    int live = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        FluidParticle const& a = one[i];
        FluidParticle const& b = other[i];
        ASSERT_EQ(a.mAlive, b.mAlive) << "slot " << i << ", " << what;
        ASSERT_EQ(a.mCellIndex, b.mCellIndex) << "slot " << i << ", " << what;
        live += a.mAlive ? 1 : 0;
        for (auto field : {&FluidParticle::mPosition, &FluidParticle::mPrevPosition, &FluidParticle::mVelocity,
                           &FluidParticle::mSize}) {
            ASSERT_EQ(0, std::memcmp(&(a.*field), &(b.*field), sizeof(Vector2))) << "slot " << i << ", " << what;
        }
        ASSERT_EQ(0, std::memcmp(&a.mDensity, &b.mDensity, sizeof(float))) << "slot " << i << ", " << what;
        ASSERT_EQ(0, std::memcmp(&a.mNearDensity, &b.mNearDensity, sizeof(float))) << "slot " << i << ", " << what;
    }
    EXPECT_GE(live, 400);
}

char const* const kScenes[] = {"five kinds with behaviours", "falling water", "water at the pair cap"};

} // namespace

TEST(FluidScene, ThreadCountKeepsEveryBit) {
    for (int scene = 0; scene < 3; ++scene) {
        SCOPED_TRACE(kScenes[scene]);
        SceneEnd const one = sceneAfter(1, scene);
        expectSameBits(one, sceneAfter(2, scene), "2 threads");
        expectSameBits(one, sceneAfter(4, scene), "4 threads");
        if (scene == 1) {
            // The falling water splashes: the mist compared is not empty.
            EXPECT_TRUE(
                std::any_of(one.mist.begin(), one.mist.end(), [](Vector2 const& v) { return v.x != -1.0f; }));
        }
    }
}

// The search's eight-lane candidate test and the rebucket's eight records at a time (where
// the machine has them) against four lanes and one record, on one thread and on four.
TEST(FluidScene, WideLanesKeepEveryBit) {
    if (!FluidSimulation::wideLanes()) {
        GTEST_SKIP() << "no eight-lane search on this machine";
    }
    for (int scene = 0; scene < 3; ++scene) {
        SCOPED_TRACE(kScenes[scene]);
        for (int threads : {1, 4}) {
            SceneEnd const wide = sceneAfter(threads, scene);
            FluidSimulation::setWideLanes(false);
            SceneEnd const narrow = sceneAfter(threads, scene);
            FluidSimulation::setWideLanes(true);
            expectSameBits(wide, narrow, threads == 1 ? "1 thread" : "4 threads");
        }
    }
}

// The sort that places its chunks from the movers against the one that counts them first
// (the scenes move, add and remove particles), on one thread and on four.
TEST(FluidScene, OneStageSortKeepsEveryBit) {
    for (int scene = 0; scene < 3; ++scene) {
        SCOPED_TRACE(kScenes[scene]);
        for (int threads : {1, 4}) {
            SceneEnd const oneStage = sceneAfter(threads, scene);
            FluidSimulation::setOneStageSort(false);
            SceneEnd const counted = sceneAfter(threads, scene);
            FluidSimulation::setOneStageSort(true);
            expectSameBits(oneStage, counted, threads == 1 ? "1 thread" : "4 threads");
        }
    }
}

namespace {

// Low particles of every kind, and acid water on the right half.
bool lowOrRightAcid(void const*, Vector2 at, int kind) {
    return at.y < 4.0f || (kind == TC::FLUID_ACIDWATER && at.x > kSize / 2.0f);
}

} // namespace

// A constraint pass with a test marks exactly the live particles the test finds busy at
// their final positions, handed out in kind and slot order, on two threads and on four;
// on one thread it marks none and says so. A particle added after the step began was
// never tested, so the marks do not cover that step (the next step packs and tests it).
TEST(FluidScene, ConstraintPassMarksWhatItsTestFinds) {
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        FluidBox box;
        box.sim.setThreadCount(threads, 0);
        box.fill(TC::FLUID_WATER, 300, Vector2(6.0f, 10.0f), 1.0f, 30);
        box.fill(TC::FLUID_ACIDWATER, 200, Vector2(6.0f, 22.0f), 1.0f, 30);
        FluidSimulation::ParticleTest const test{&lowOrRightAcid, nullptr};
        int const perKind = box.sim.getParticlesPerFluid();
        int busySeen = 0;
        for (int s = 0; s < 40; ++s) {
            box.sim.update(kDt);
            if (s == 30) {
                box.sim.addParticle(TC::FLUID_WATER, 1.0f, Vector2(20.0f, 40.0f), 0.0f);
            }
            box.sim.applyParticleConstraints(test);
            std::vector<int> expected;
            for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
                box.forEachLive(k, [&](FluidParticle& p) {
                    if (lowOrRightAcid(nullptr, p.mPosition, k)) {
                        expected.push_back(k * perKind + p.mPoolIndex);
                    }
                });
            }
            EXPECT_EQ(threads > 1 && s != 30, box.sim.useMarks()) << "step " << s;
            // Once: a second pass gets to see every particle.
            EXPECT_FALSE(box.sim.useMarks()) << "step " << s;
            std::vector<int> taken;
            for (int id = box.sim.takeMarked(0); id >= 0; id = box.sim.takeMarked(id + 1)) {
                taken.push_back(id);
            }
            ASSERT_EQ(threads > 1 ? expected : std::vector<int>(), taken) << "step " << s;
            busySeen += static_cast<int>(taken.size());
        }
        // Both parts of the test found particles.
        EXPECT_GT(busySeen, threads > 1 ? 40 * 30 : -1);
    }
}
