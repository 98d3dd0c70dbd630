// Spouts: emission rate and variation, the sprinkler, the queue and its refusals, the
// splitter's ranges, drains, and the mouth test on a small level loaded through the
// world's loader.
#include "game/objects/Generator.h"
#include "game/objects/Spout.h"

#include "Vostrel/core/FileManager.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

using namespace ObjectTest;
using Tumbel::FluidParticle;
using Tumbel::FluidSimulation;
using Tumbel::Generator;
using Tumbel::InteractiveObject;
using Tumbel::Spout;
using Tumbel::World;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::Vector2;
namespace TC = TumbelConstants;
namespace fs = std::filesystem;

namespace {

// One frame at 60 Hz. A spout at 60 particles a second therefore emits one particle per update,
// which lets many tests here read the number of updates as the number of particles.
constexpr float kDt = 1.0f / 60.0f;

// Every report a spout makes.
struct Reports {
    std::vector<Spout::StateChangeParameters> records;
    // The parameters are copied out of the untyped pointer, so a test can still read them long
    // after the spout's call has returned.
    void onReport(void* data) { records.push_back(*static_cast<Spout::StateChangeParameters*>(data)); }
    // The callback is bound to this very object, not to a copy: the tests read `records` on the
    // original. The object must stay in place and alive for as long as the callback may run.
    Vostrel::SharedPtr<Vostrel::Callback> callback() { return Vostrel::CreateMemberCallbackPtr(*this, &Reports::onReport); }
};

class SpoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are shared by all objects, so the recorder takes the place of real playback
        // and collects the group numbers in call order.
        InteractiveObject::screenHooks().playGroupSound = [this](int group) { sounds.push_back(group); };
    }
    // The installed lambda captures this fixture. Putting default hooks back keeps a later sound
    // request from calling into a fixture that has been destroyed.
    void TearDown() override { InteractiveObject::screenHooks() = Tumbel::ObjectScreenHooks(); }

    // A spout of the given properties on a simulation of `capacity` particles per kind;
    // no world, so its mouth is never blocked.
    std::unique_ptr<Spout> spout(PropertyList const& properties, Vector2 at = Vector2(0, 0), float angle = 0.0f) {
        // The simulation pointer is read here, so makeSimulation() must come first. Calling
        // makeSimulation() again destroys the old simulation, and spouts made before that must not
        // be updated any more.
        auto s = std::make_unique<Spout>(at, angle, Vector2(1, 1), sim.get());
        s->setProperties(properties);
        return s;
    }
    // The capacity counts for each fluid kind separately: with 4, four water and three acid water
    // particles can live at once. The box spans 120 units each way, far more than these tests need
    // around the origin.
    void makeSimulation(int capacity) {
        Vostrel::AABB const box(Vector2(-60, -60), Vector2(60, 60));
        sim = std::make_unique<FluidSimulation>(capacity, box, box, &world);
    }
    int liveWater() { return sim->getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles(); }
    // The recent list answers a pointer to its slot, or null while nothing has been emitted. The
    // slot is unwrapped here so that callers have a single null to check.
    FluidParticle* newest(Spout& s) {
        FluidParticle** slot = s.mRecentParticles.goBack(0);
        return slot ? *slot : nullptr;
    }

    // Declared before `sim` because members are destroyed in reverse order: the simulation was
    // given this world's address and has to go first.
    World world{1.0f, 10};
    std::unique_ptr<FluidSimulation> sim;
    std::vector<int> sounds;
};

// At 30 a second each update earns half a particle. The half has to be kept until the next update,
// so emissions fall on updates 2, 4, 6 and so on up to 90, which makes 45. Dropping the fraction
// would emit nothing at all.
TEST_F(SpoutTest, RateCarriesTheFractionAndEachEmissionIsReported) {
    makeSimulation(64);
    auto s = spout(props({{"SpoutType", "OpenSpout"},
                          {"FluidType", "water"},
                          {"ParticlesPerSecond", 30},
                          {"OffsetToMouth", Vector2(2, 0)},
                          {"FluidTemperature", "hot"}}),
                   Vector2(5, 1));
    Reports reports;
    s->setStateChangeCallback(reports.callback());
    // Muting does not stop the reports. The flag travels with each one as mMuted, which is checked
    // below.
    s->mMute = true;
    EXPECT_TRUE(s->mInfinite) << "no NumberParticles: an endless supply";
    std::vector<int> emittedAt;
    for (int update = 1; update <= 90; ++update) {
        int const before = liveWater();
        s->update(kDt);
        if (liveWater() > before) {
            emittedAt.push_back(update);
        }
    }
    ASSERT_EQ(45u, emittedAt.size());
    for (size_t i = 0; i < emittedAt.size(); ++i) {
        EXPECT_EQ(int(2 * (i + 1)), emittedAt[i]) << "every other update";
    }
    ASSERT_EQ(45u, reports.records.size());
    Spout::StateChangeParameters const& r = reports.records.front();
    EXPECT_EQ(s.get(), r.mSpout);
    EXPECT_EQ(1, r.mEvent);
    // The spout stands at (5, 1) with angle 0, so its mouth offset (2, 0) is not rotated and the
    // mouth is at (7, 1).
    EXPECT_EQ(Vector2(7, 1), r.mPosition) << "at the mouth";
    // For an emission this field carries the fluid kind, not a sound group as in the fixture's
    // `sounds` list.
    EXPECT_EQ(TC::FLUID_WATER, r.mSound);
    EXPECT_FLOAT_EQ(TC::TEMP_THRESHOLD, r.mTemperature);
    EXPECT_TRUE(r.mMuted);
    EXPECT_EQ(TC::FLUID_WATER, s->nextFluidInQueue()) << "the endless entry stays";
}

TEST_F(SpoutTest, SameSeedGivesTheSameParticlesWithinTheVariation) {
    PropertyList const p = props({{"SpoutType", "openspout"},
                                  {"FluidType", "water"},
                                  {"ParticlesPerSecond", 60},
                                  {"ExpulsionAngle", 90.0f},
                                  {"ExpulsionAngleVariation", 20.0f},
                                  {"OffsetVariation", 1.5f},
                                  {"ParticleSpeed", 6.0f}});
    // Each run starts from an empty simulation and a new spout. Particles or a carried fraction
    // left from the first run would change the second, and the exact comparison below would fail.
    auto run = [&]() {
        makeSimulation(64);
        auto s = spout(p);
        // Seeded after the spout is built, so any random draw made during construction cannot
        // shift the sequence that the updates see.
        std::srand(4242);
        std::vector<std::pair<Vector2, Vector2>> out;
        for (int i = 0; i < 6; ++i) {
            s->update(kDt);
            FluidParticle* particle = newest(*s);
            EXPECT_NE(nullptr, particle);
            if (particle) {
                // A particle stores no separate speed here: the distance between its previous and
                // current position is its motion for one step. At speed 6 that is 6 / 60 = 0.1.
                out.emplace_back(particle->mPosition, particle->mPosition - particle->mPrevPosition);
            }
        }
        return out;
    };
    auto const first = run();
    auto const second = run();
    ASSERT_EQ(6u, first.size());
    EXPECT_EQ(first, second);
    float const pi = 3.14159265f;
    bool varied = false;
    for (auto const& [position, step] : first) {
        // Sideways of an upward spout is -x; the step is the speed along the jittered angle.
        EXPECT_LE(std::abs(position.x), 1.5f + 1e-4f);
        EXPECT_NEAR(step.length(), 6.0f * kDt, 1e-4f);
        float const angle = std::atan2(step.y, step.x);
        EXPECT_LE(std::abs(angle - pi / 2), 20.0f * pi / 180.0f + 1e-3f);
        // The bounds above would also hold if no variation were applied at all. This remembers
        // whether at least one particle really left the straight direction.
        varied = varied || std::abs(angle - pi / 2) > 1e-3f;
    }
    EXPECT_TRUE(varied);
    EXPECT_NE(first[0].first, first[1].first);
}

TEST_F(SpoutTest, SprinklerOffsetsStepAcrossTheWidth) {
    // The offsets are those of successive emissions, measured from the middle of the width. The
    // sixth value shows the sweep starting again at the low end instead of running back.
    struct Case {
        int steps;
        int legacy;
        std::vector<float> offsets;
    };
    // With width 10 and 5 steps the plain form divides by the gaps, 10 / 4 = 2.5, and reaches both
    // ends: -5 to 5. The legacy form divides by the steps, 10 / 5 = 2, so it stops at 3 and never
    // reaches the far end.
    Case const cases[] = {
        {5, 0, {-5, -2.5f, 0, 2.5f, 5, -5}},
        {5, 1, {-5, -3, -1, 1, 3, -5}},
        {1, 0, {0, 0}}, // too few steps: no spread, no division by zero
        {0, 1, {0, 0}},
    };
    for (Case const& c : cases) {
        // A new simulation and spout for each case starts the sweep at its first step again and
        // leaves no earlier particles near the mouth.
        makeSimulation(64);
        auto s = spout(props({{"SpoutType", "OpenSpout"},
                              {"FluidType", "water"},
                              {"ParticlesPerSecond", 60},
                              {"SprinklerWidth", 10.0f},
                              {"SprinklerSteps", c.steps},
                              {"LegacySprinkler", c.legacy}}));
        for (float expected : c.offsets) {
            s->update(kDt);
            FluidParticle* particle = newest(*s);
            ASSERT_NE(nullptr, particle);
            // Sideways of a spout pointing along +x is +y.
            EXPECT_NEAR(expected, particle->mPosition.y, 1e-4f) << c.steps << " steps, legacy " << c.legacy;
        }
    }
}

TEST_F(SpoutTest, NewParticleMakesRoomAmongTheRecentOnes) {
    makeSimulation(64);
    auto s = spout(props({{"SpoutType", "OpenSpout"}, {"FluidType", "water"}, {"ParticlesPerSecond", 60}}));
    s->update(kDt);
    FluidParticle* first = newest(*s);
    ASSERT_NE(nullptr, first);
    // Both positions are set together so that the particle is at rest. A difference between them
    // would count as motion.
    first->mPosition = first->mPrevPosition = Vector2(0.5f, 0.0f); // still inside the spawn's reach
    s->update(kDt);
    FluidParticle* second = newest(*s);
    ASSERT_NE(first, second);
    EXPECT_EQ(Vector2(0, 0), second->mPosition);
    // Each pass moves it away by about its distance plus 0.001, at most three passes.
    float const radius = TC::FluidDescriptions[TC::FLUID_WATER].interactionRadius;
    // The loop repeats the spout's own passes. The distance roughly doubles each time: 0.5, 1.001,
    // 2.003, 4.007, ending early once it is outside the interaction radius. It calls fastLength()
    // itself, so the expected value has the same rounding as the spout's.
    float x = 0.5f;
    for (int pass = 0; pass < Spout::NUM_LOOPS_FIND_SPAWN_POS && x < radius; ++pass) {
        x += Vector2(x, 0).fastLength() + 0.001f;
    }
    EXPECT_NEAR(x, first->mPosition.x, 1e-5f);
    EXPECT_GT(first->mPosition.x, 2.0f);
    EXPECT_EQ(0.0f, first->mPosition.y);
    EXPECT_EQ(first->mPosition, first->mPrevPosition) << "moved with its previous position";
}

// A touch spout takes requests only while it is held, and what it has queued survives the release.
// Of the 3 accepted particles one pours in the held update and 2 are still waiting at the end.
TEST_F(SpoutTest, TouchSpoutQueuesAndPoursOnlyWhileHeld) {
    makeSimulation(64);
    auto s = spout(props({{"SpoutType", "TouchSpout"}, {"ParticlesPerSecond", 60}}));
    EXPECT_TRUE(s->mInteractive);
    EXPECT_FALSE(s->mActive);
    EXPECT_FALSE(s->addParticles(TC::FLUID_WATER, 3, 0.0f));
    EXPECT_TRUE(s->mQueue.empty());
    s->handleTouchDown(Vector2(0, 0));
    EXPECT_TRUE(s->addParticles(TC::FLUID_WATER, 3, 0.0f));
    s->update(kDt);
    EXPECT_EQ(1, liveWater());
    s->handleTouchUp(Vector2(0, 0));
    s->update(kDt);
    EXPECT_EQ(1, liveWater()) << "released: nothing pours";
    EXPECT_FALSE(s->addParticles(TC::FLUID_WATER, 3, 0.0f));
    EXPECT_EQ(2u, s->mQueue.size());
    EXPECT_EQ((std::vector<int>{90, 91}), sounds);
    EXPECT_TRUE(s->handleLostTouch());
}

TEST_F(SpoutTest, QueueRulesAndBounds) {
    // Four particles per kind is deliberately small, so that the water queued below cannot all
    // fit.
    makeSimulation(4);
    auto s = spout(props({{"SpoutType", "OpenSpout"}, {"FluidType", "water"}, {"ParticlesPerSecond", 60}}));
    ASSERT_TRUE(s->mInfinite);
    // "NumberParticles" 0 ends an endless supply.
    s->setProperties(props({{"FluidType", "water"}, {"NumberParticles", 0}}));
    EXPECT_FALSE(s->mInfinite);
    EXPECT_TRUE(s->mQueue.empty());
    EXPECT_EQ(-1, s->nextFluidInQueue());

    // A full pool stops the emission and the entry waits.
    s->setProperties(props({{"FluidType", "acidwater"}, {"NumberParticles", 3}}));
    s->setProperties(props({{"FluidType", "water"}, {"NumberParticles", 7}}));
    // Setting the properties a second time adds to the queue instead of replacing it: 3 acid water
    // and then 7 water. The queue is served from the front, so the acid water leaves first.
    ASSERT_EQ(10u, s->mQueue.size());
    EXPECT_EQ(TC::FLUID_ACIDWATER, s->nextFluidInQueue());
    // The first three updates pour the acid water and the next four fill the water pool. The
    // remaining five find no free particle, so 3 of the 10 entries are left. An emission that
    // fails must not use up its entry.
    for (int i = 0; i < 12; ++i) {
        s->update(kDt);
    }
    EXPECT_EQ(4, liveWater());
    EXPECT_EQ(3, sim->getParticlesForFluid(TC::FLUID_ACIDWATER)->getNumLiveParticles());
    EXPECT_EQ(3u, s->mQueue.size());
    EXPECT_EQ(TC::FLUID_WATER, s->nextFluidInQueue());

    // A request on an endless supply replaces it; the threshold and the cap hold.
    s->setInfiniteParticles(TC::FLUID_STEAM, true, 0.0f);
    EXPECT_TRUE(s->addParticles(TC::FLUID_WATER, 2, 0.0f));
    EXPECT_FALSE(s->mInfinite);
    // The three water entries that were still waiting before the steam are gone too: only the two
    // from the new request are queued.
    EXPECT_EQ(2u, s->mQueue.size());
    // The queue already holds 2, so reaching the threshold is enough to refuse and even a single
    // further particle is turned down.
    s->mQueueThreshold = 2;
    EXPECT_FALSE(s->addParticles(TC::FLUID_WATER, 1, 0.0f));
    s->mQueueThreshold = Spout::DEFAULT_QUEUE_THRESHOLD;
    s->setProperties(props({{"FluidType", "water"}, {"NumberParticles", 2000000000}}));
    // The count from the properties is capped before anything is queued, and the cap applies to
    // the request, not to the whole queue. The 2 entries already waiting come on top.
    EXPECT_EQ(size_t(2 + Spout::MAX_QUEUED_PER_REQUEST), s->mQueue.size());
    EXPECT_FALSE(s->addParticles(7, 1, 0.0f)) << "not a fluid kind";

    // A game-state callback may lower the count; 0 refuses.
    struct Lower {
        int to;
        // The count is changed in place through the pointer, and the spout reads it back after the
        // call. This is how the callback can shorten a request of 5 to 2.
        void onAsk(void* data) { static_cast<Spout::GameStateParameters*>(data)->mCount = to; }
    } lower{0};
    s->setInfiniteParticles(TC::FLUID_WATER, false, 0.0f);
    s->setGameStateCallback(Vostrel::CreateMemberCallbackPtr(lower, &Lower::onAsk));
    EXPECT_FALSE(s->addParticles(TC::FLUID_WATER, 5, 0.0f));
    lower.to = 2;
    EXPECT_TRUE(s->addParticles(TC::FLUID_WATER, 5, 0.0f));
    EXPECT_EQ(2u, s->mQueue.size());
    s->mDead = true;
    // Without the callback nothing else is left to turn the request down, so the refusal shows
    // that a dead spout takes no particles.
    s->setGameStateCallback(Vostrel::SharedPtr<Vostrel::Callback>());
    EXPECT_FALSE(s->addParticles(TC::FLUID_WATER, 1, 0.0f));
}

TEST_F(SpoutTest, SplitterRangesSendEachParticleOnce) {
    makeSimulation(64);
    auto splitter = spout(props({{"SpoutType", "splitter"}}));
    // A count of 0 leaves the outlet with an empty queue instead of an endless supply, so its
    // queue size is simply the number of particles the splitter has passed to it.
    auto a = spout(props({{"SpoutType", "OpenSpout"}, {"FluidType", "water"}, {"NumberParticles", 0}}));
    auto b = spout(props({{"SpoutType", "OpenSpout"}, {"FluidType", "water"}, {"NumberParticles", 0}}));
    auto touch = spout(props({{"SpoutType", "TouchSpout"}, {"FluidType", "water"}}));
    EXPECT_EQ(Spout::SPOUT_SPLITTER, splitter->mSpoutType);
    splitter->addConnectedSpout(a.get(), 0.3f);
    splitter->addConnectedSpout(b.get(), 0.7f);
    ASSERT_EQ(2u, splitter->mConnectedRanges.size());
    // Shares become whole-number ranges with both ends included, laid one after another: 0.3 gives
    // 0 to 29, and the next starts at 30. They must not overlap, or one draw would fit two spouts.
    EXPECT_EQ(0, splitter->mConnectedRanges[0].mLow);
    EXPECT_EQ(29, splitter->mConnectedRanges[0].mHigh);
    EXPECT_EQ(30, splitter->mConnectedRanges[1].mLow);
    EXPECT_EQ(100, splitter->mConnectedRanges[1].mHigh);

    Generator generator(Vector2(0, 0), 0.0f, Vector2(1, 1));
    generator.setAcceptableFluids({TC::FLUID_WATER});
    splitter->addGenerator(&generator, true);
    Reports reports;
    splitter->setStateChangeCallback(reports.callback());

    FluidParticle* p = sim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0, 0), Vector2(0, 0), 0.0f);
    size_t toA = 0, toB = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::srand(seed);
        // The draw is taken in advance and the same seed set again, so the splitter's own first
        // draw gives this value. An extra random call in the splitter before it picks a range
        // would break the prediction.
        int const draw = std::rand() % 100;
        std::srand(seed);
        bool remove = false;
        splitter->particleHasCollided(*sim, *p, 0, remove);
        EXPECT_TRUE(remove);
        (draw < 30 ? toA : toB) += 1;
        // Both queues are compared after every particle, not only at the end, so one that went to
        // both spouts, to neither or to the wrong one fails at its own draw.
        EXPECT_EQ(toA, a->mQueue.size()) << "draw " << draw;
        EXPECT_EQ(toB, b->mQueue.size()) << "draw " << draw;
    }
    EXPECT_EQ(0, generator.getParticleData()) << "taken by a spout: not counted again";
    ASSERT_EQ(40u, reports.records.size());
    EXPECT_EQ(-1, reports.records[0].mSound);
    EXPECT_EQ(Vector2(0, -1), reports.records[0].mPosition);

    // No range holds the draw: the first generator takes it.
    auto lone = spout(props({{"SpoutType", "3"}}));
    // A share of 0 makes a range that no draw can fall into, so the spout is connected but never
    // chosen.
    lone->addConnectedSpout(a.get(), 0.0f);
    lone->addGenerator(&generator, false);
    bool remove = false;
    lone->particleHasCollided(*sim, *p, 0, remove);
    EXPECT_TRUE(remove);
    EXPECT_EQ(1, generator.getParticleData());

    // A target that refuses leaves the particle where it is, and no generator sees it.
    auto refusing = spout(props({{"SpoutType", "splitter"}}));
    // The touch spout is not being held, so it is inactive and turns down whatever the splitter
    // offers it.
    refusing->addConnectedSpout(touch.get(), 1.0f);
    EXPECT_TRUE(touch->mQueue.empty()) << "a fed touch spout holds only what it is passed";
    refusing->addGenerator(&generator, false);
    p->mPosition = Vector2(0.25f, 0.25f);
    // Set to true first, so the check below shows that the call itself writes false and does not
    // merely leave the flag alone.
    remove = true;
    refusing->particleHasCollided(*sim, *p, 0, remove);
    EXPECT_FALSE(remove);
    EXPECT_EQ(Vector2(0.25f, 0.25f), p->mPosition);
    // The same generator read 1 after the lone spout's particle, so this number is not a running
    // total over the whole test. Here 0 means that the refused particle was not handed on.
    EXPECT_EQ(0, generator.getParticleData());

    // A destroyed target leaves with its range; the other ranges keep theirs.
    splitter->notifyObjectDestroyed(a.get());
    // Spouts and ranges are matched by position, so both lists must lose the same entry. The
    // survivor's range still starts at 30 and is not stretched, which leaves draws of 0 to 29
    // without a spout.
    ASSERT_EQ(1u, splitter->mConnectedSpouts.size());
    EXPECT_EQ(30, splitter->mConnectedRanges[0].mLow);
    // The generator is declared after the splitter and so is destroyed before it. The splitter has
    // to drop its pointer first.
    splitter->notifyObjectDestroyed(&generator);
    EXPECT_FALSE(splitter->hasGenerator(&generator));
}

TEST_F(SpoutTest, DrainsSwallowAndCloudsDriftThrough) {
    makeSimulation(64);
    auto drain = spout(props({{"SpoutType", "Drain"}}));
    drain->addShape(square(2.0f));
    // The shapes have to be brought up to date with the drain's position before a collision can be
    // tested against them.
    drain->updateShapes();
    FluidParticle* water = sim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), 0.0f);
    FluidParticle* cloud = sim->addParticle(TC::FLUID_CLOUD, 1.0f, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f), 0.0f);
    bool remove = false;
    drain->particleHasCollided(*sim, *water, 0, remove);
    EXPECT_TRUE(remove);
    // The flag is still true from the water, so false here means that the drain has decided about
    // the cloud itself.
    drain->particleHasCollided(*sim, *cloud, 0, remove);
    EXPECT_FALSE(remove);
    EXPECT_EQ(Vector2(0.5f, 0.5f), cloud->mPosition);
    // Switched off, it is a wall.
    drain->mActive = false;
    drain->particleHasCollided(*sim, *water, 0, remove);
    EXPECT_FALSE(remove);
    // As a wall it pushes the particle out of the shape instead of removing it, so the position
    // must have changed.
    EXPECT_NE(Vector2(0.5f, 0.5f), water->mPosition);
}

TEST_F(SpoutTest, GeneratorsTakeTheSpoutsFluidRules) {
    auto s = spout(props({{"SpoutType", "splitter"},
                          {"AllowedFluids", "steam acidwater"},
                          {"BlockedFluids", "cloud"},
                          {"FluidTemperature", "hot"}}));
    Generator water(Vector2(0, 0), 0.0f, Vector2(1, 1));
    water.setAcceptableFluids({TC::FLUID_WATER});
    s->addGenerator(&water, true);
    // Accepting water blocks steam on the way; then the spout's sets are copied.
    EXPECT_EQ((std::set<TC::FluidType>{TC::FLUID_STEAM}), s->mBlockedFluids);
    // With the copy flag set, the generator's own list, water alone, is replaced by the spout's
    // allowed fluids and not merged with it.
    EXPECT_EQ((std::set<TC::FluidType>{TC::FLUID_STEAM, TC::FLUID_ACIDWATER}), water.getAcceptableFluids());
    EXPECT_EQ(Spout::TM_HOT, water.mTemperatureMode);
    EXPECT_EQ((std::set<TC::FluidType>{TC::FLUID_STEAM}), water.mBlockedFluids);
    Generator plain(Vector2(0, 0), 0.0f, Vector2(1, 1));
    plain.setAcceptableFluids({TC::FLUID_ACIDWATER});
    s->addGenerator(&plain, false);
    // Connecting a generator works out the blocked set afresh. The steam blocked for the water
    // generator is gone, just as the "cloud" from the properties was gone after the first
    // connection.
    EXPECT_TRUE(s->mBlockedFluids.empty());
    EXPECT_EQ((std::set<TC::FluidType>{TC::FLUID_ACIDWATER}), plain.getAcceptableFluids()) << "not copied";
    EXPECT_TRUE(s->removeGenerator(&plain));
    EXPECT_FALSE(s->removeGenerator(&plain));
}

TEST_F(SpoutTest, ParticlinatorBurstsAndBreaksAndTheValveTurns) {
    makeSimulation(16);
    auto s = std::make_unique<Spout>(Vector2(0, 0), 0.0f, Vector2(1, 1), sim.get());
    // The sprites come before the properties, which refer to them by index: 0 is the piece that
    // plays the animations and 1 is the valve.
    s->addSprite(spriteWith({"IDLE", "SHOOT", "BREAK"}), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
    s->addSprite(spriteWith({"IDLE"}), Vector2(0, 0), 0, Vector2(1, 1), true, 0);
    s->setProperties(props({{"SpoutType", "Particlinator"},
                            {"ParticlinatorSprites", "0"},
                            {"IdleAnimation", "IDLE"},
                            {"ShootAnimation", "SHOOT"},
                            {"BreakAnimation", "BREAK"},
                            {"ValveIndex", 1},
                            {"ParticlesPerSecond", 60}}));
    ASSERT_EQ(1u, s->mParticlinatorPieces.size());
    EXPECT_TRUE(s->addParticles(TC::FLUID_WATER, 2, 0.0f));
    EXPECT_TRUE(s->addParticles(TC::FLUID_WATER, 1, 0.0f));
    EXPECT_EQ((std::vector<int>{350}), sounds) << "the first burst only";
    s->update(kDt);
    EXPECT_EQ("SHOOT", currentAnimation(s->getMainSprite(0)));
    EXPECT_EQ(0, liveWater()) << "it uses its queue up without pouring";
    // The two requests queued 3 entries and one update has used one, although no particle appeared
    // in the simulation.
    EXPECT_EQ(2u, s->mQueue.size());
    // Forty more updates are enough for everything checked below: the last 2 entries take two of
    // them, and the valve needs 135 / 270 = 0.5 s, about 30 updates.
    for (int i = 0; i < 40; ++i) {
        s->update(kDt);
    }
    EXPECT_EQ("IDLE", currentAnimation(s->getMainSprite(0)));
    EXPECT_TRUE(s->mQueue.empty());
    // On: the valve sprite turns to 135 degrees at 270 a second.
    EXPECT_NEAR(135.0f * InteractiveObject::kDegToRad, s->getMainSprite(1)->getLocalAngleZ(), 1e-4f);

    Vostrel::Sprite::SpriteEventCallbackParameters event{s->getMainSprite(0),
                                                         s->getMainSprite(0)->getAnimation("SHOOT"),
                                                         Vostrel::AET_STOPPED, -1};
    // The event is delivered by hand instead of waiting for the animation to end. Only the
    // animation differs between the two calls: the end of the shot changes nothing, while the end
    // of the break kills the spout.
    s->_particlinatorEvent(&event);
    EXPECT_FALSE(s->mDead);
    event.mAnimation = s->getMainSprite(0)->getAnimation("BREAK");
    s->_particlinatorEvent(&event);
    EXPECT_TRUE(s->mDead);
    EXPECT_FALSE(s->addParticles(TC::FLUID_WATER, 1, 0.0f));
}

// ---- on a level ------------------------------------------------------------------

class SpoutLevelTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Saved before the working directory changes, because TearDown() has to bring the whole
        // process back to it. The level and object files are written with relative paths and end
        // up under the new directory.
        mPrevious = fs::current_path();
        fs::path const dir = fs::path(TestSupport::artefactDir()) / "spout-level";
        fs::create_directories(dir / "Tumbel" / "Levels");
        fs::create_directories(dir / "Tumbel" / "Objects");
        fs::current_path(dir);
    }
    void TearDown() override { fs::current_path(mPrevious); }

    // A level image of `rows` ('.' empty, '#' dirt) and its object file.
    static void writeLevel(std::string const& name, std::vector<std::string> const& rows, std::string const& xml) {
        int const w = int(rows[0].size()), h = int(rows.size());
        std::vector<uint8_t> bottomUp;
        // The rows are written from top to bottom but the PNG writer takes the bottom row first,
        // so they are walked backwards. Each row must be as wide as the first, or the pixel count
        // will not match w x h.
        for (int y = h - 1; y >= 0; --y) {
            for (char c : rows[size_t(y)]) {
                Vostrel::Color const& colour = TC::LevelEditorPalette[c == '#' ? 1 : 0];
                bottomUp.insert(bottomUp.end(), {colour.r, colour.g, colour.b, uint8_t(255)});
            }
        }
        // A failed assertion leaves only this helper. The calling test goes on and then fails at
        // loading the level.
        ASSERT_TRUE(TestSupport::writePNG("Tumbel/Levels/" + name + ".png", w, h, bottomUp));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the level is loaded.
        std::ofstream("Tumbel/Levels/" + name + ".xml") << xml;
    }

    fs::path mPrevious;
};

TEST_F(SpoutLevelTest, CoveredMouthStopsTheSpoutAndDiggingFreesIt) {
    std::ofstream("Tumbel/Objects/test_spout.hs")
        << document(shape(square(1.0f)) + properties({{"SpoutType", "OpenSpout"}, {"FluidType", "water"}}));
    std::vector<std::string> rows(16, std::string(16, '.'));
    // The dirt covers columns 2 to 11 and rows 2 to 10. The tap's cell (7, 6) lies well inside it,
    // so its mouth starts covered on every side.
    for (int y = 2; y <= 10; ++y) {
        rows[size_t(y)] = "..##########....";
    }
    writeLevel("spout_mouth", rows,
               R"(<Objects><Object name="tap"><GridLocation value="7,6"/><Properties>)"
               R"(<Property name="Type" value="spout"/><Property name="Filename" value="/Tumbel/Objects/test_spout.hs"/>)"
               R"(<Property name="ParticlesPerSecond" value="60"/><Property name="Goal" value="1"/>)"
               R"(<Property name="GoalPreset" value="Tumbel"/></Properties></Object></Objects>)");
    World world(0.8f, 80);
    world.loadLevel("/Tumbel/Levels/spout_mouth.png", Vostrel::SharedPtr<Vostrel::Callback>());
    ASSERT_FALSE(world.levelLoadFailed());
    ASSERT_EQ(1u, world.mSpouts.size());
    Spout* tap = world.mSpouts[0];
    EXPECT_EQ(&world, tap->mWorld);
    EXPECT_EQ("Tumbel", world.mGoalPreset);
    EXPECT_EQ("tap", Tumbel::GameState::hooks().spoutName(tap)) << "the goal state names spouts by node";
    EXPECT_TRUE(world.mInfiniteSpoutFluids[TC::FLUID_WATER]) << "noted at load, before its first test";
    EXPECT_TRUE(world.canProduce(TC::FLUID_WATER));
    auto water = [&]() { return world.mFluidSim->getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles(); };
    // The later counts are taken relative to this one, so water present after loading does not
    // disturb them.
    int const seeded = water();

    tap->update(kDt);
    EXPECT_TRUE(tap->mMouthBlocked);
    EXPECT_EQ(seeded, water());
    EXPECT_FALSE(world.mInfiniteSpoutFluids[TC::FLUID_WATER]) << "refreshed on the change";
    // The endless entry is hidden while the mouth is covered, not lost: the tap pours again below
    // without being refilled.
    EXPECT_EQ(-1, tap->nextFluidInQueue());
    EXPECT_FALSE(world.hasSpoutFluidType(TC::FLUID_WATER));
    // No change, no refresh: a planted mark survives.
    world.mInfiniteSpoutFluids[TC::FLUID_STEAM] = true;
    tap->update(kDt);
    EXPECT_TRUE(world.mInfiniteSpoutFluids[TC::FLUID_STEAM]);

    Vector2 const mouth = tap->getWorldMouthPosition(0.0f);
    // Both ends of the capsule are the mouth, so it clears a disc of radius 2.5 x 0.8 = 2.0 around
    // it, and only of dirt.
    world._clearMaterialInCapsule(world.mMaterialGrid, mouth, mouth, 2.5f * 0.8f, {TC::MATERIAL_DIRT}, false, false);
    tap->update(kDt);
    EXPECT_FALSE(tap->mMouthBlocked);
    EXPECT_EQ(seeded + 1, water()) << "pours from the next update";
    EXPECT_TRUE(world.mInfiniteSpoutFluids[TC::FLUID_WATER]);
    // The refresh rebuilds the table from the spouts, so the steam mark, which no spout backs, is
    // wiped. The mark planted next stays because the mouth does not change again.
    EXPECT_FALSE(world.mInfiniteSpoutFluids[TC::FLUID_STEAM]) << "one refresh for the change";
    world.mInfiniteSpoutFluids[TC::FLUID_STEAM] = true;
    tap->update(kDt);
    EXPECT_TRUE(world.mInfiniteSpoutFluids[TC::FLUID_STEAM]);
    EXPECT_EQ(seeded + 2, water());
}

TEST_F(SpoutLevelTest, ShippedLevelsLoadTheirSpouts) {
    char const* binary = std::getenv("TUMBEL_BINARY_DIR");
    ASSERT_NE(nullptr, binary);
    // SetUp() has already moved the working directory, so the variable has to hold an absolute
    // path for the content to be found.
    fs::path const content = fs::path(binary) / "content";
    ASSERT_TRUE(fs::exists(content / "Tumbel" / "Objects" / "spout.hs")) << content;
    fs::current_path(content);
    for (char const* name : {"lemons_01", "garden_03"}) {
        // Created before the world, and anew for each level, so the lines checked at the end
        // include those of this level's loading and none from the level before.
        TestSupport::LogCapture log;
        World world(0.8f, 80);
        world.loadLevel(std::string("/Tumbel/Levels/") + name + ".png", Vostrel::SharedPtr<Vostrel::Callback>());
        ASSERT_FALSE(world.levelLoadFailed()) << name;
        ASSERT_FALSE(world.mSpouts.empty()) << name;
        EXPECT_EQ("Tumbel", world.mGoalPreset) << name;
        bool fedGenerator = false;
        for (Spout* s : world.mSpouts) {
            // Searching backwards from position 0 can only match at the start, so this checks that
            // the file name begins with the objects folder.
            EXPECT_EQ(0u, s->getFilename().rfind("/Tumbel/Objects/", 0)) << name;
            fedGenerator = fedGenerator || !s->mGenerators.empty();
        }
        EXPECT_TRUE(fedGenerator) << name;
        // The top spout pours its endless water.
        auto* top = dynamic_cast<Spout*>(world.mLoading.mObjectsByName["spout"]);
        // A missing name gives a null entry from the map, and the cast passes the null on, so a
        // level without this object stops here.
        ASSERT_NE(nullptr, top) << name;
        EXPECT_EQ(Spout::SPOUT_OPEN, top->mSpoutType) << name;
        EXPECT_TRUE(top->mGoal) << name;
        int const before = world.mFluidSim->getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles();
        // Ten updates at 12 a second earn 10 x 12 / 60 = 2 particles. Rounding in the carried
        // fraction may leave the second just short, so one is accepted as well. Only this spout is
        // updated, so no other can add to the count.
        for (int i = 0; i < 10; ++i) {
            top->update(kDt);
        }
        EXPECT_FALSE(top->mMouthBlocked) << name;
        int const after = world.mFluidSim->getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles();
        EXPECT_GE(after, before + 1) << name; // 12 a second
        EXPECT_LE(after, before + 2) << name;
        for (std::string const& line : log.lines) {
            EXPECT_EQ(std::string::npos, line.find("\"spout\" cannot be made")) << name << ": " << line;
            EXPECT_EQ(std::string::npos, line.find("Failed to load")) << name << ": " << line;
        }
    }
}

} // namespace
