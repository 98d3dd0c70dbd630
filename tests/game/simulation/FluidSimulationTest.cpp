#include "game/simulation/FluidSimulation.h"

#include "Vostrel/core/ValueTweaker.h"
#include "tests/game/simulation/FluidTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Tumbel;
using TestSupport::FluidTestWorld;
using TestSupport::RecordSink;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

float const kDt = 1.0f / 60.0f;

// A 40 x 40 level: a fluid grid of 10 x 10 cells of 4, rows counted down from y = 40.
Vostrel::AABB box40() {
    return Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f));
}

std::unique_ptr<FluidSimulation> makeSim(SimulationWorld* world, int perKind = 16) {
    return std::unique_ptr<FluidSimulation>(new FluidSimulation(perKind, box40(), box40(), world));
}

FluidParticle* add(FluidSimulation& sim, int kind, Vector2 p) {
    return sim.addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass, p, 0.0f);
}

// Every listed particle is alive and in the list its cell index names; every live
// particle with a cell is listed exactly once.
void expectConsistentCellLists(FluidSimulation& sim) {
    std::map<FluidParticle const*, int> seen;
    Grid const& grid = sim.getFluidGrid();
    for (int c = 0; c < grid.columns * grid.rows; ++c) {
        for (FluidParticle* p : sim.getParticleListForFluidCellIndex(static_cast<unsigned>(c))) {
            EXPECT_TRUE(p->mAlive);
            EXPECT_EQ(p->mCellIndex, c);
            ++seen[p];
        }
    }
    for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
        FluidParticleSet* set = sim.getParticlesForFluid(k);
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            FluidParticle* p = set->getParticle(i);
            if (p->mAlive && p->mCellIndex != FluidParticle::NO_CELL) {
                EXPECT_EQ(seen[p], 1) << "kind " << k << " slot " << i;
            }
        }
    }
}

Cloud* fakeCloud(int which) {
    static char storage[2];
    return reinterpret_cast<Cloud*>(&storage[which]);
}

} // namespace

TEST(FluidSimulation, BuildsNeighbourListsDxOuterDyInner) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    Grid const& grid = sim->getFluidGrid();
    EXPECT_EQ(grid.columns, 10);
    EXPECT_EQ(grid.rows, 10);
    EXPECT_EQ(grid.origin, Vector2(0.0f, 40.0f));
    EXPECT_EQ(grid.cellSize, Vector2(4.0f, -4.0f));

    FluidSimulation::NeighborList const& inner = sim->getNeighborListForFluidCellIndex(55);
    ASSERT_EQ(inner.count, 9);
    EXPECT_EQ(std::vector<int>(inner.cells, inner.cells + 9), (std::vector<int>{44, 54, 64, 45, 55, 65, 46, 56, 66}));
    FluidSimulation::NeighborList const& corner = sim->getNeighborListForFluidCellIndex(0);
    EXPECT_EQ(std::vector<int>(corner.cells, corner.cells + corner.count), (std::vector<int>{0, 10, 1, 11}));
    EXPECT_EQ(sim->getNeighborListForFluidCellIndex(5).count, 6);
    EXPECT_EQ(sim->getNeighborListForFluidCellIndex(100).count, 0);

    // A level smaller than one cell still has one.
    FluidSimulation tiny(4, Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)),
                         Vostrel::AABB(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)), nullptr);
    EXPECT_EQ(tiny.getFluidGrid().columns, 1);
    EXPECT_EQ(tiny.getFluidGrid().rows, 1);
    add(tiny, TC::FLUID_WATER, Vector2(0.5f, 0.5f));
    add(tiny, TC::FLUID_WATER, Vector2(0.7f, 0.5f));
    tiny.update(kDt);
    EXPECT_EQ(tiny.getPairCount(), 1);
}

TEST(FluidSimulation, KindsTableOfDensityPairsContactsAndConstraints) {
    // Two particles one unit apart for every ordered pair of kinds, with the world's
    // five behaviours registered.
    for (int a = 0; a < TC::NUM_FLUID_TYPES; ++a) {
        for (int b = 0; b < TC::NUM_FLUID_TYPES; ++b) {
            SCOPED_TRACE(testing::Message() << "kinds " << a << ", " << b);
            FluidTestWorld world;
            auto sim = makeSim(&world);
            RecordSink sinks[5];
            TestSupport::registerWorldBehaviors(*sim, sinks);
            FluidParticle* pa = add(*sim, a, Vector2(20.5f, 18.0f));
            FluidParticle* pb = add(*sim, b, Vector2(21.5f, 18.0f));
            sim->update(kDt);

            int lo = std::min(a, b);
            int hi = std::max(a, b);
            bool density = lo == hi || (lo == TC::FLUID_STEAM && hi != TC::FLUID_WATER) ||
                           (lo == TC::FLUID_WATER && hi == TC::FLUID_ACIDWATER);
            EXPECT_EQ(sim->getPairCount(), density ? 1 : 0);
            if (density) {
                FluidParticle* first = sim->getPairParticle(sim->getPair(0).a);
                EXPECT_EQ(first, a <= b ? pa : pb);
                EXPECT_EQ(sim->getPair(0).q, 1.0f - 1.0f / first->mInteractionRadius);
            }

            int behavior = -1;
            for (int i = 0; i < 5; ++i) {
                if (TestSupport::kWorldBehaviorKinds[i][0] == lo && TestSupport::kWorldBehaviorKinds[i][1] == hi) {
                    behavior = i;
                }
            }
            for (int i = 0; i < 5; ++i) {
                if (i != behavior) {
                    EXPECT_TRUE(sinks[i].deliveries.empty());
                    continue;
                }
                ASSERT_EQ(sinks[i].deliveries.size(), 1u);
                ASSERT_EQ(sinks[i].deliveries[0].size(), 1u);
                FluidSimulation::FluidCollisionRecord const& r = sinks[i].deliveries[0][0];
                EXPECT_EQ(r.first, a < b ? pa : pb);
                EXPECT_EQ(r.second, a < b ? pb : pa);
                EXPECT_FLOAT_EQ(r.position.x, 21.0f);
            }
            EXPECT_EQ(sim->_getCollisionBehavior(a, b), sim->_getCollisionBehavior(b, a));

            Vector2 before = pb->mPosition - pa->mPosition;
            sim->applyParticleConstraints();
            Vector2 after = pb->mPosition - pa->mPosition;
            bool constrained = density && lo != TC::FLUID_CLOUD && hi != TC::FLUID_CLOUD;
            if (constrained) {
                EXPECT_GT(after.x, before.x);
            } else {
                EXPECT_EQ(after, before);
            }
        }
    }
}

TEST(FluidSimulation, PairDistancesUseTheFastLength) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    add(*sim, TC::FLUID_WATER, Vector2(20.5f, 18.0f));
    add(*sim, TC::FLUID_WATER, Vector2(21.5f, 19.0f));
    sim->update(kDt);
    ASSERT_EQ(sim->getPairCount(), 1);
    // |(1, 1)| is taken as 1.5, not sqrt(2).
    EXPECT_EQ(sim->getPair(0).q, 1.0f - 1.5f / 2.5f);
    EXPECT_FLOAT_EQ(sim->getPair(0).normal.x, 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(sim->getPair(0).normal.y, 1.0f / 1.5f);
}

namespace {
// The constraint pass on 96 water particles against the plain sequential rule (below).
void checkConstraintPass(int threads, int fromColumn, bool held) {
    auto sim = makeSim(nullptr, 128);
    sim->setThreadCount(threads, 0);
    for (int i = 0; i < 96; ++i) {
        FluidParticle* p = add(
            *sim, TC::FLUID_WATER,
            Vector2(12.0f + 0.8f * static_cast<float>(i % 12), 15.0f + 0.8f * static_cast<float>(i / 12)));
        if (i % 12 >= fromColumn) {
            p->mInteractionRadius = 2.0f;
            if (held) {
                p->mTargetInteractionRadius = 2.0f;
            }
        }
    }
    sim->update(kDt);
    ASSERT_GT(sim->getPairCount(), 200);

    std::map<FluidParticle*, Vector2> expected;
    for (int i = 0; i < sim->getPairCount(); ++i) {
        FluidSimulation::FluidPair const pair = sim->getPair(i);
        for (int packed : {pair.a, pair.b}) {
            FluidParticle* p = sim->getPairParticle(packed);
            expected.emplace(p, p->mPosition);
        }
    }
    int acted = 0;
    for (int i = 0; i < sim->getPairCount(); ++i) {
        FluidSimulation::FluidPair const pair = sim->getPair(i);
        FluidParticle* pa = sim->getPairParticle(pair.a);
        FluidParticle* pb = sim->getPairParticle(pair.b);
        Vector2& a = expected[pa];
        Vector2& b = expected[pb];
        float const keep =
            (pa->mInteractionRadius + pb->mInteractionRadius) * 0.5f * TC::CONSTRAINT_DISTANCE_FACTOR;
        Vector2 d(b.x - a.x, b.y - a.y);
        if (!(d.x * d.x + d.y * d.y < keep * keep)) {
            continue;
        }
        float const correction = (keep - d.fastNormaliseLength()) * TC::CONSTRAINT_RESOLUTION_FACTOR;
        a = Vector2(a.x - d.x * correction * 0.5f, a.y - d.y * correction * 0.5f);
        b = Vector2(b.x + d.x * correction * 0.5f, b.y + d.y * correction * 0.5f);
        ++acted;
    }
    ASSERT_GT(acted, 100);

    sim->applyParticleConstraints();
    for (auto const& entry : expected) {
        EXPECT_EQ(entry.first->mPosition.x, entry.second.x);
        EXPECT_EQ(entry.first->mPosition.y, entry.second.y);
    }
}
} // namespace

TEST(FluidSimulation, ConstraintPassCorrectsPairsOneAfterAnotherInPairOrder) {
    // Water packed closer than its keep distance over three search rows: a correction
    // pushes particles into pairs that were not too close when the pass began, so every
    // pair must see the positions the pairs before it wrote. The pass is held against
    // the plain sequential rule, bit for bit, on one thread and on several. The columns
    // from fromColumn on are given a smaller radius: held at its target on the right, so a
    // row's pairs begin with one keep distance and go on with others, or easing back
    // everywhere, so the distances change after the pair forces.
    struct Case {
        char const* name;
        int fromColumn;
        bool held;
    };
    Case const cases[] = {
        {"one radius", 12, true}, {"held radii on the right", 8, true}, {"easing radii", 0, false}};
    for (Case const& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            checkConstraintPass(threads, c.fromColumn, c.held);
        }
    }
}

TEST(FluidSimulation, SearchGridIsSizedByTheRadiusEvenWhenStepsBeginEmpty) {
    // A level starts with no fluid: its first steps have no radius to size the search grid
    // by, and a grid of near-zero cells over the level took 67 MB.
    FluidTestWorld world;
    auto sim = makeSim(&world);
    sim->update(kDt);
    EXPECT_LE(sim->getSearchCellCount(), 50L * 50L);
    add(*sim, TC::FLUID_WATER, Vector2(20.5f, 18.0f));
    add(*sim, TC::FLUID_WATER, Vector2(21.5f, 19.0f));
    sim->update(kDt);
    EXPECT_EQ(sim->getPairCount(), 1);
    // Cells of the water's radius (2.5) over the 40-unit box.
    EXPECT_LE(sim->getSearchCellCount(), 17L * 17L);
}

TEST(FluidSimulation, PairCapEndsPairsButNotGravity) {
    FluidTestWorld world;
    FluidSimulation sim(400, box40(), box40(), &world);
    for (int i = 0; i < 400; ++i) {
        add(sim, TC::FLUID_WATER, Vector2(20.0f + 0.05f * static_cast<float>(i % 20), 20.0f + 0.05f * (i / 20)));
    }
    FluidParticle* acid = add(sim, TC::FLUID_ACIDWATER, Vector2(5.0f, 35.0f));
    sim.update(kDt);
    EXPECT_EQ(sim.getMaxPairs(), FluidSimulation::MAX_PAIRS);
    EXPECT_EQ(sim.getPairCount(), 20000);
    // Visited after the cap: no density, but gravity all the same.
    EXPECT_LT(acid->mPosition.y, 35.0f);
    EXPECT_LT(acid->mVelocity.y, 0.0f);
    EXPECT_EQ(acid->mDensity, 0.0f);
}

TEST(FluidSimulation, ContactRecordsFollowTheSearchOrder) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    RecordSink sinks[5];
    TestSupport::registerWorldBehaviors(*sim, sinks);
    // Water touching two clouds records once, with the first cloud found: the cell
    // above (row 4) comes before the water's own cell (row 5) in its neighbour list,
    // although the cloud there was added second.
    FluidParticle* water = add(*sim, TC::FLUID_WATER, Vector2(20.5f, 20.2f));
    FluidParticle* cloudSameCell = add(*sim, TC::FLUID_CLOUD, Vector2(21.5f, 20.0f));
    FluidParticle* cloudAbove = add(*sim, TC::FLUID_CLOUD, Vector2(20.5f, 21.2f));
    // Cloud water with three acid neighbours records all three.
    FluidParticle* cloudWater = add(*sim, TC::FLUID_CLOUDWATER, Vector2(10.0f, 10.0f));
    for (int i = 0; i < 3; ++i) {
        add(*sim, TC::FLUID_ACIDWATER, Vector2(10.0f + 0.6f * static_cast<float>(i + 1), 10.5f));
    }
    sim->update(kDt);

    RecordSink const& waterVsCloud = sinks[1];
    ASSERT_EQ(waterVsCloud.total(), 1u);
    EXPECT_EQ(waterVsCloud.deliveries[0][0].first, water);
    EXPECT_EQ(waterVsCloud.deliveries[0][0].second, cloudAbove);
    EXPECT_NE(waterVsCloud.deliveries[0][0].second, cloudSameCell);

    RecordSink const& cloudWaterVsAcid = sinks[3];
    ASSERT_EQ(cloudWaterVsAcid.deliveries.size(), 1u);
    ASSERT_EQ(cloudWaterVsAcid.deliveries[0].size(), 3u);
    for (auto const& r : cloudWaterVsAcid.deliveries[0]) {
        EXPECT_EQ(r.first, cloudWater);
        EXPECT_EQ(r.second->mFluidType, TC::FLUID_ACIDWATER);
    }

    // Contacts are delivered in the step that found them, every step they last.
    sim->update(kDt);
    sim->update(kDt);
    EXPECT_EQ(cloudWaterVsAcid.deliveries.size(), 3u);
}

TEST(FluidSimulation, CallbacksMayRemoveAndConvertParticles) {
    FluidTestWorld world;
    auto sim = makeSim(&world, 64);
    FluidSimulation* s = sim.get();
    // Water touching acid turns to acid; the acid it touched is used up.
    struct Reaction {
        FluidSimulation* sim;
        int calls = 0;
        void onRecords(void* data) {
            ++calls;
            for (auto const& r : *static_cast<std::vector<FluidSimulation::FluidCollisionRecord>*>(data)) {
                if (r.first->mAlive && r.first->mFluidType == TC::FLUID_WATER) {
                    sim->changeParticleToFluidType(*r.first, TC::FLUID_ACIDWATER);
                }
                if (r.second->mAlive) {
                    sim->removeParticle(*r.second);
                }
            }
        }
    } reaction{s};
    auto* behavior = new FluidSimulation::CollisionBehavior();
    behavior->setCollisionCallback(Vostrel::CreateMemberCallbackPtr(reaction, &Reaction::onRecords));
    sim->addCollisionBehavior(TC::FLUID_WATER, TC::FLUID_ACIDWATER, behavior);
    sim->addCollisionBehavior(TC::FLUID_ACIDWATER, TC::FLUID_WATER, behavior); // owned once

    for (int i = 0; i < 30; ++i) {
        add(*sim, TC::FLUID_WATER, Vector2(12.0f + 0.7f * static_cast<float>(i % 10), 20.0f + 0.7f * (i / 10)));
    }
    for (int i = 0; i < 10; ++i) {
        add(*sim, TC::FLUID_ACIDWATER, Vector2(12.0f + 0.7f * static_cast<float>(i), 22.5f));
    }
    for (int step = 0; step < 40; ++step) {
        sim->update(kDt);
        sim->applyParticleConstraints();
        sim->applyParticleConstraints();
        expectConsistentCellLists(*sim);
    }
    EXPECT_GT(reaction.calls, 0);
    int water = sim->getParticlesForFluid(TC::FLUID_WATER)->getNumLiveParticles();
    int acid = sim->getParticlesForFluid(TC::FLUID_ACIDWATER)->getNumLiveParticles();
    EXPECT_LT(water, 30);
    EXPECT_LE(water + acid, 40);
    EXPECT_FALSE(world.forgotten.empty());
}

TEST(FluidSimulation, ParticlesAddedByACallbackAreSteppedInTheSameStep) {
    // Only the particles of the step's start are packed; one a callback adds (here by a
    // conversion) is stepped in its record: gravity moves it from rest at once.
    FluidTestWorld world;
    auto sim = makeSim(&world, 16);
    struct Convert {
        FluidSimulation* sim;
        FluidParticle* made = nullptr;
        void onRecords(void* data) {
            for (auto const& r : *static_cast<std::vector<FluidSimulation::FluidCollisionRecord>*>(data)) {
                if (!made && r.first->mAlive) {
                    int const kind = TC::FLUID_ACIDWATER;
                    int const before = sim->getParticlesForFluid(kind)->getNumLiveParticles();
                    sim->changeParticleToFluidType(*r.first, kind);
                    FluidParticleSet* set = sim->getParticlesForFluid(kind);
                    ASSERT_EQ(set->getNumLiveParticles(), before + 1);
                    for (int i = 0; i <= set->getHighestIndex(); ++i) {
                        FluidParticle* p = set->getParticle(i);
                        if (p->mAlive && p->mPosition.x < 19.0f) {
                            made = p;
                        }
                    }
                }
            }
        }
    } convert{sim.get()};
    auto* behavior = new FluidSimulation::CollisionBehavior();
    behavior->setCollisionCallback(Vostrel::CreateMemberCallbackPtr(convert, &Convert::onRecords));
    sim->addCollisionBehavior(TC::FLUID_WATER, TC::FLUID_ACIDWATER, behavior);
    add(*sim, TC::FLUID_WATER, Vector2(18.5f, 20.0f));
    add(*sim, TC::FLUID_ACIDWATER, Vector2(19.2f, 20.0f));
    sim->update(kDt);
    ASSERT_NE(convert.made, nullptr);
    EXPECT_EQ(convert.made->mPrevPosition, Vector2(18.5f, 20.0f));
    EXPECT_LT(convert.made->mPosition.y, 20.0f);
}

TEST(FluidSimulation, CloudsJoinHookWaitsForLevelTime) {
    struct Case {
        bool gameplayScreen;
        float elapsed;
        bool sameCloud;
        bool withWorld;
        int expected;
    } const cases[] = {
        {true, 0.05f, false, true, 0},
        {true, 0.2f, false, true, 1},
        {true, 0.2f, true, true, 0},
        {false, 5.0f, false, true, 0},
        {true, 5.0f, false, false, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "elapsed " << c.elapsed << " screen " << c.gameplayScreen);
        FluidTestWorld world;
        world.hasGameplayScreen = c.gameplayScreen;
        world.elapsed = c.elapsed;
        auto sim = makeSim(c.withWorld ? &world : nullptr);
        std::vector<Vector2> joins;
        struct Hook {
            std::vector<Vector2>* joins;
            void onJoin(void* data) { joins->push_back(*static_cast<Vector2*>(data)); }
        } hook{&joins};
        sim->setNewCloudsJoinCallback(Vostrel::CreateMemberCallbackPtr(hook, &Hook::onJoin));
        FluidParticle* a = add(*sim, TC::FLUID_CLOUD, Vector2(20.5f, 18.0f));
        FluidParticle* b = add(*sim, TC::FLUID_CLOUD, Vector2(21.5f, 18.0f));
        a->mCloud = fakeCloud(0);
        b->mCloud = fakeCloud(c.sameCloud ? 0 : 1);
        sim->update(kDt);
        ASSERT_EQ(static_cast<int>(joins.size()), c.expected);
        if (c.expected) {
            EXPECT_EQ(joins[0], Vector2(20.5f, 18.0f));
        }
    }
}

TEST(FluidSimulation, CellListsAppendOnEnteringAndKeepOrderOnLeaving) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    sim->mGravityDirection = Vector2(0.0f, 0.0f);
    // Three particles of one cell (5, 5), farther apart than their radius.
    FluidParticle* a = add(*sim, TC::FLUID_WATER, Vector2(20.2f, 19.8f));
    FluidParticle* b = add(*sim, TC::FLUID_WATER, Vector2(20.2f, 16.2f));
    FluidParticle* c = add(*sim, TC::FLUID_WATER, Vector2(23.8f, 16.2f));
    GridCell const cell(5, 5);
    EXPECT_TRUE(sim->getParticleListForFluidCell(cell).empty()); // bucketed by the next step
    sim->update(kDt);
    auto list = [&](GridCell g) {
        auto view = sim->getParticleListForFluidCell(g);
        return std::vector<FluidParticle*>(view.begin(), view.end());
    };
    EXPECT_EQ(list(cell), (std::vector<FluidParticle*>{a, b, c}));

    auto moveTo = [](FluidParticle* p, Vector2 to) {
        p->mPosition = to;
        p->mPrevPosition = to;
    };
    moveTo(a, Vector2(30.0f, 30.0f));
    sim->update(kDt);
    EXPECT_EQ(list(cell), (std::vector<FluidParticle*>{b, c}));
    EXPECT_EQ(list(GridCell(7, 2)), (std::vector<FluidParticle*>{a}));
    moveTo(a, Vector2(20.2f, 19.8f));
    sim->update(kDt);
    EXPECT_EQ(list(cell), (std::vector<FluidParticle*>{b, c, a}));

    // Removing keeps the order; a converted particle takes the old one's place.
    sim->removeParticle(*b);
    EXPECT_EQ(list(cell), (std::vector<FluidParticle*>{c, a}));
    EXPECT_EQ(world.forgotten, (std::vector<FluidParticle*>{b}));
    sim->changeParticleToFluidType(*c, TC::FLUID_ACIDWATER);
    FluidParticle* acid = sim->getParticlesForFluid(TC::FLUID_ACIDWATER)->getParticle(0);
    EXPECT_TRUE(acid->mAlive);
    EXPECT_FALSE(c->mAlive);
    EXPECT_EQ(list(cell), (std::vector<FluidParticle*>{acid, a}));
    EXPECT_EQ(acid->mPosition, Vector2(23.8f, 16.2f));
    EXPECT_EQ(acid->mInteractionRadius, 2.5f);
    EXPECT_EQ(acid->mMass, TC::FluidDescriptions[TC::FLUID_ACIDWATER].particleMass);
    sim->update(kDt);
    EXPECT_EQ(list(cell), (std::vector<FluidParticle*>{acid, a}));
    expectConsistentCellLists(*sim);

    // Cells and queries outside the grid.
    EXPECT_TRUE(sim->getParticleListForFluidCell(GridCell(10, 0)).empty());
    EXPECT_TRUE(sim->getParticleListForFluidCellIndex(1000).empty());
    GridCell low, high;
    sim->getBoundaryFluidCellsForAABB(Vostrel::AABB(Vector2(10.0f, 5.0f), Vector2(30.0f, 25.0f)), low, high);
    EXPECT_EQ(low, GridCell(2, 3));
    EXPECT_EQ(high, GridCell(7, 8));
}

TEST(FluidSimulation, RemovalConversionAndCloudQueries) {
    FluidTestWorld world;
    auto sim = makeSim(&world, 2);
    FluidParticle* cloud = add(*sim, TC::FLUID_CLOUD, Vector2(6.0f, 6.0f));
    FluidParticle* water = add(*sim, TC::FLUID_WATER, Vector2(30.0f, 30.0f));
    sim->update(kDt);
    EXPECT_TRUE(sim->positionInFluid(Vector2(5.0f, 5.0f)));
    EXPECT_FALSE(sim->positionInFluid(Vector2(30.0f, 30.0f))); // water only
    EXPECT_FALSE(sim->positionInFluid(Vector2(20.0f, 20.0f)));

    // Into a full pool: the particle goes without a replacement.
    add(*sim, TC::FLUID_ACIDWATER, Vector2(1.0f, 1.0f));
    add(*sim, TC::FLUID_ACIDWATER, Vector2(1.0f, 3.0f));
    sim->changeParticleToFluidType(*water, TC::FLUID_ACIDWATER);
    EXPECT_FALSE(water->mAlive);
    EXPECT_EQ(sim->getParticlesForFluid(TC::FLUID_ACIDWATER)->getNumLiveParticles(), 2);
    // A removed particle and an unknown kind are refused.
    sim->changeParticleToFluidType(*water, TC::FLUID_STEAM);
    sim->changeParticleToFluidType(*cloud, 7);
    EXPECT_EQ(sim->getParticlesForFluid(TC::FLUID_STEAM)->getNumLiveParticles(), 0);
    EXPECT_TRUE(cloud->mAlive);
    EXPECT_EQ(sim->getParticlesForFluid(7), nullptr);
    EXPECT_EQ(sim->addParticle(static_cast<TC::FluidType>(5), 1.0f, Vector2(1.0f, 1.0f), 0.0f), nullptr);

    FluidPool pool;
    pool.mParticles = {cloud, nullptr};
    sim->killFluidPool(&pool);
    sim->killFluidPool(nullptr);
    EXPECT_FALSE(cloud->mAlive);
    EXPECT_FALSE(sim->positionInFluid(Vector2(5.0f, 5.0f)));
    sim->removeParticle(*cloud); // twice: nothing more happens
    EXPECT_EQ(world.forgotten, (std::vector<FluidParticle*>{water, cloud}));
}

TEST(FluidSimulation, CustomDampingHoldsAParticleForItsSteps) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    FluidParticle* p = sim->addParticle(TC::FLUID_WATER, 1.0f, Vector2(20.0f, 30.0f), Vector2(19.5f, 30.0f), 0.0f);
    sim->addParticleToCustomDampingList(p, 0.0f, 30);
    sim->addParticleToCustomDampingList(p, 0.0f, 0);       // no steps: ignored
    sim->addParticleToCustomDampingList(nullptr, 0.0f, 5); // ignored
    std::vector<Vector2> at{p->mPosition};
    for (int i = 0; i < 33; ++i) {
        sim->update(kDt);
        at.push_back(p->mPosition);
    }
    float const creep = -10.0f * kDt * kDt;
    // The first step still carries the start velocity; then it creeps by one step's
    // gravity per step for the rest of the 30 steps.
    EXPECT_GT(at[1].x, 20.4f);
    for (int i = 2; i <= 31; ++i) {
        EXPECT_EQ(at[i].x, at[1].x) << "step " << i;
        EXPECT_NEAR(at[i].y - at[i - 1].y, creep, 1e-5f) << "step " << i;
    }
    // Free again: gravity accumulates.
    EXPECT_NEAR(at[32].y - at[31].y, 2.0f * creep, 1e-5f);
    EXPECT_NEAR(at[33].y - at[32].y, 3.0f * creep, 1e-5f);
}

TEST(FluidSimulation, SizesEaseByDensity) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    sim->mGravityDirection = Vector2(0.0f, 0.0f);
    // A lone particle has density 0; two on the same spot have density 1 each (q = 1).
    FluidParticle* lone = add(*sim, TC::FLUID_WATER, Vector2(5.0f, 5.0f));
    FluidParticle* pairA = add(*sim, TC::FLUID_WATER, Vector2(30.0f, 30.0f));
    add(*sim, TC::FLUID_WATER, Vector2(30.0f, 30.0f));
    FluidParticle* cloud = add(*sim, TC::FLUID_CLOUD, Vector2(5.0f, 30.0f));

    float const ease = FluidParticle::SIZE_LERP_SPEED * kDt;
    for (int step = 0; step < 200; ++step) {
        float lone0 = lone->mSize.x;
        float pair0 = pairA->mSize.x;
        float cloud0 = cloud->mSize.x;
        sim->update(kDt);
        // The rule: ease towards the target size (1, 1), then 0.2 of the way to the
        // size the density asks for (0.2 at density 0, 6 at density 1).
        float loneEased = std::min(lone0 + ease, 1.0f);
        EXPECT_FLOAT_EQ(lone->mSize.x, loneEased + (0.2f - loneEased) * 0.2f);
        float pairEased = pair0 > 1.0f ? std::max(pair0 - ease, 1.0f) : std::min(pair0 + ease, 1.0f);
        EXPECT_FLOAT_EQ(pairA->mSize.x, pairEased + (6.0f - pairEased) * 0.2f);
        EXPECT_FLOAT_EQ(pairA->mDensity, 1.0f);
        // Clouds only ease.
        EXPECT_FLOAT_EQ(cloud->mSize.x, std::max(cloud0 - ease, 1.0f));
    }
    // So the sizes settle a little inside 0.2 and 6: s + 4 x the easing step.
    EXPECT_NEAR(lone->mSize.x, 0.2f + 4.0f * ease, 1e-4f);
    EXPECT_NEAR(pairA->mSize.x, 6.0f - 4.0f * ease, 1e-4f);
    EXPECT_EQ(lone->mSize.x, lone->mSize.y);
}

TEST(FluidSimulation, ZeroWidthSizeRangeAndZeroStepStayFinite) {
    Vostrel::ValueTweaker::setTweakableValue("PARTICLE_SIZE_DENSITY_MIN", 0.5f);
    Vostrel::ValueTweaker::setTweakableValue("PARTICLE_SIZE_DENSITY_MAX", 0.5f);
    {
        FluidTestWorld world;
        auto sim = makeSim(&world);
        FluidParticle* a = sim->addParticle(TC::FLUID_WATER, 0.0f, Vector2(20.0f, 20.0f), 0.0f);
        FluidParticle* b = sim->addParticle(TC::FLUID_WATER, 0.0f, Vector2(20.5f, 20.0f), 0.0f);
        FluidParticle* lone = add(*sim, TC::FLUID_WATER, Vector2(5.0f, 5.0f));
        for (int i = 0; i < 3; ++i) {
            sim->update(i == 1 ? 0.0f : kDt);
            sim->applyParticleConstraints();
        }
        for (FluidParticle* p : {a, b, lone}) {
            EXPECT_TRUE(std::isfinite(p->mPosition.x) && std::isfinite(p->mPosition.y));
            EXPECT_TRUE(std::isfinite(p->mSize.x));
            EXPECT_TRUE(std::isfinite(p->mVelocity.x));
        }
        // Massless particles share the constraint's correction evenly.
        EXPECT_NEAR(a->mPosition.x + b->mPosition.x, 40.5f, 1e-4f);
        EXPECT_GT(b->mPosition.x - a->mPosition.x, 0.5f);
    }
    Vostrel::ValueTweaker::mTweakables.erase("PARTICLE_SIZE_DENSITY_MIN");
    Vostrel::ValueTweaker::mTweakables.erase("PARTICLE_SIZE_DENSITY_MAX");
}

TEST(FluidSimulation, TweakablesAreBoundWhileTheSimulationLives) {
    Vostrel::ValueTweaker::setTweakableValue("COLLISION_DISTANCE", 0.5f);
    Vostrel::ValueTweaker::setTweakableValue("GRAVITY", Vector2(0.0f, 0.0f));
    {
        FluidTestWorld world;
        auto sim = makeSim(&world);
        RecordSink sinks[5];
        TestSupport::registerWorldBehaviors(*sim, sinks);
        FluidParticle* water = add(*sim, TC::FLUID_WATER, Vector2(20.5f, 18.0f));
        add(*sim, TC::FLUID_ACIDWATER, Vector2(21.5f, 18.0f));
        FluidParticle* far = add(*sim, TC::FLUID_WATER, Vector2(5.0f, 35.0f));
        sim->update(kDt);
        EXPECT_EQ(sinks[4].total(), 0u); // one unit apart is beyond 0.5
        EXPECT_EQ(far->mPosition, Vector2(5.0f, 35.0f)); // no gravity
        Vostrel::ValueTweaker::setTweakableValue("COLLISION_DISTANCE", 2.25f);
        sim->update(kDt);
        ASSERT_EQ(sinks[4].total(), 1u);
        EXPECT_EQ(sinks[4].deliveries[0][0].first, water);
        EXPECT_EQ(Vostrel::ValueTweaker::mTweakables["GRAVITY"].mBindings.size(), 1u);
    }
    EXPECT_TRUE(Vostrel::ValueTweaker::mTweakables["GRAVITY"].mBindings.empty());
    EXPECT_TRUE(Vostrel::ValueTweaker::mTweakables["COLLISION_DISTANCE"].mBindings.empty());
    Vostrel::ValueTweaker::mTweakables.erase("GRAVITY");
    Vostrel::ValueTweaker::mTweakables.erase("COLLISION_DISTANCE");
}

TEST(FluidSimulation, OrphansTimeOutWhenTheirKindAllowsIt) {
    // The shipped kinds switch orphan removal off (threshold above 999); a kind with a
    // real threshold removes a lone, slow particle once its timer reaches the limit.
    TC::FluidDescription const saved = TC::FluidDescriptions[TC::FLUID_WATER];
    TC::FluidDescriptions[TC::FLUID_WATER].orphanMaxDensity = 0.5f;
    TC::FluidDescriptions[TC::FLUID_WATER].orphanMaxSpeedSq = 100.0f;
    TC::FluidDescriptions[TC::FLUID_WATER].orphanTime = 3.5f * kDt;
    FluidTestWorld world;
    auto sim = makeSim(&world);
    TC::FluidDescriptions[TC::FLUID_WATER] = saved;
    FluidParticle* lone = add(*sim, TC::FLUID_WATER, Vector2(5.0f, 30.0f));
    FluidParticle* a = add(*sim, TC::FLUID_WATER, Vector2(30.0f, 30.0f));
    FluidParticle* b = add(*sim, TC::FLUID_WATER, Vector2(30.0f, 30.0f)); // density 1 each
    for (int i = 0; i < 3; ++i) {
        sim->update(kDt);
    }
    EXPECT_TRUE(lone->mAlive);
    EXPECT_NEAR(lone->mLifetime, 3.0f * kDt, 1e-6f);
    sim->update(kDt);
    EXPECT_FALSE(lone->mAlive);
    EXPECT_TRUE(a->mAlive && b->mAlive);
    EXPECT_EQ(a->mLifetime, 0.0f);
    EXPECT_EQ(world.forgotten, (std::vector<FluidParticle*>{lone}));
    expectConsistentCellLists(*sim);
}

TEST(FluidSimulation, KilledCloudParticlesPushTheirNeighboursAside) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    // A dead cloud particle at the centre of cell (5, 5); cloud particles in the cells to
    // its left and right, and a water particle that is not pushed.
    FluidParticle* dead = add(*sim, TC::FLUID_CLOUD, Vector2(22.0f, 18.0f));
    FluidParticle* left = add(*sim, TC::FLUID_CLOUD, Vector2(17.0f, 18.0f));
    FluidParticle* right = add(*sim, TC::FLUID_CLOUD, Vector2(27.0f, 18.0f));
    FluidParticle* water = add(*sim, TC::FLUID_WATER, Vector2(27.0f, 14.5f));
    sim->update(kDt);
    Vector2 left0 = left->mPosition;
    Vector2 right0 = right->mPosition;
    Vector2 water0 = water->mPosition;
    // Killed moving upwards: the push is sideways, away from the dead particle.
    sim->mKilledCloudParticles.push_back(FluidSimulation::CloudParticleDeath{dead, Vector2(0.0f, 3.0f)});
    sim->update(kDt);
    EXPECT_TRUE(sim->mKilledCloudParticles.empty());
    EXPECT_LT(left->mPosition.x, left0.x - 0.001f);
    EXPECT_GT(right->mPosition.x, right0.x + 0.001f);
    EXPECT_NEAR(water->mPosition.x, water0.x, 1e-6f);
}

TEST(FluidSimulation, TrailsKeepTheLastPositionsNewestFirst) {
    FluidTestWorld world;
    auto sim = makeSim(&world);
    FluidParticle* p = add(*sim, TC::FLUID_WATER, Vector2(20.0f, 30.0f));
    std::vector<Vector2> seen;
    for (int i = 0; i < 10; ++i) {
        sim->update(kDt);
        sim->updatePerFrame(kDt);
        seen.insert(seen.begin(), p->mPosition);
    }
    for (int t = 0; t < FluidParticle::TRAIL_LENGTH; ++t) {
        EXPECT_EQ(p->mTrail[t], seen[static_cast<size_t>(t)]);
    }
}
