// The fluid pair reactions of the world: the handlers called with hand-made records (and
// once through the fluid simulation's own step), over a world with a small map, a fluid
// simulation of 16 particles per kind and the effect sets, with the sound manager on the
// stand-in's fake platform.
#include "game/world/World.h"

#include "Vostrel/graphics/ParticleSet.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseManager.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Tumbel;
using Vostrel::ParticleSet;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

using Records = std::vector<FluidSimulation::FluidCollisionRecord>;

constexpr int kPool = 16;
constexpr int kAcidSoundGroup = 50;

int liveCount(ParticleSet const* set) {
    return set ? set->mLiveCount : -1;
}

// The live particles of a set whose texture is within [lo, hi].
int liveWithTexture(ParticleSet const* set, int lo, int hi) {
    int n = 0;
    for (int i = 0; i <= set->mHighestIndex; ++i) {
        Vostrel::Particle const& p = set->mParticles[static_cast<size_t>(i)];
        n += p.mAlive && p.mTextureIndex >= lo && p.mTextureIndex <= hi ? 1 : 0;
    }
    return n;
}

class ReactionsTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        SoundTest::FakeSoundTest::SetUp();
        SoundTest::writeFile("Tumbel/Audio/sounds.xml",
                             "<SoundList><Group id=\"50\"><Sound filename=\"/Tumbel/Audio/fizz.wav\"/></Group>"
                             "</SoundList>");
        SoundTest::writeFile("Tumbel/Audio/fizz.wav", SoundTest::makeWav(16000, 100));
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        GameSettings::currentLevelIsSandbox = false;
        freshWorld();
    }
    void TearDown() override {
        world.reset();
        SoundTest::FakeSoundTest::TearDown();
    }

    // A new world (the old one goes first: only one world lives at a time).
    void freshWorld() {
        world.reset();
        world.reset(new World(0.8f, 80));
        world->_createGrids(40, 30);
        world->mFluidSim = new FluidSimulation(kPool, world->mFluidBounds, world->mWorldBounds, world.get());
        world->_setupFluidCollisions();
        world->mEffects.mTopParticles = new ParticleSet(World::MAX_TOP_PARTICLES);
        world->mEffects.mAcidSmokeParticles = new ParticleSet(World::MAX_ACIDSMOKE_PARTICLES);
        world->mEffects.mEffectParticles = new ParticleSet(World::MAX_PARTICLES);
        mFake.clearCalls();
    }

    FluidSimulation& sim() { return *world->mFluidSim; }
    FluidParticle* add(int kind, Vector2 const& at) {
        return sim().addParticle(static_cast<TC::FluidType>(kind), 1.0f, at, 0.0f);
    }
    int live(int kind) { return sim().getParticlesForFluid(kind)->getNumLiveParticles(); }
    // The first live particle of a kind, or null.
    FluidParticle* firstLive(int kind) {
        FluidParticleSet* set = sim().getParticlesForFluid(kind);
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            if (set->getParticle(i)->mAlive) {
                return set->getParticle(i);
            }
        }
        return nullptr;
    }
    // A cloud of n cloud particles in a row from x, linked to it.
    void makeCloud(Cloud& cloud, int n, float x) {
        for (int i = 0; i < n; ++i) {
            FluidParticle* p = add(TC::FLUID_CLOUD, Vector2(x + static_cast<float>(i), 5.0f));
            ASSERT_NE(nullptr, p);
            p->mCloud = &cloud;
            cloud.mParticles.push_back(p);
        }
    }
    int acidSoundsPlayed() { return countCalls("TVKIT_MEDIA_PlayBuffer"); }

    std::unique_ptr<World> world;
};

// Acid meets a cloud particle or a cloud-water particle: each record burns one of them,
// the acid particle is gone after two, and records naming it afterwards change nothing.
TEST_F(ReactionsTest, OneAcidParticleBurnsTwoCloudParticlesThenIsGone) {
    struct Case {
        char const* name;
        int victimKind;
        bool acidFirst; // the lower kind comes first in a record
        void (World::*handler)(void*);
    };
    Case const cases[] = {
        {"cloud", TC::FLUID_CLOUD, true, &World::_fluidCollisionCallback_AcidVsCloud},
        {"cloud water", TC::FLUID_CLOUDWATER, false, &World::_fluidCollisionCallback_CloudWaterVsAcid},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        Cloud cloud;
        std::vector<FluidParticle*> victims;
        for (int i = 0; i < 3; ++i) {
            FluidParticle* v = add(c.victimKind, Vector2(static_cast<float>(i), 0.0f));
            if (c.victimKind == TC::FLUID_CLOUD) {
                v->mCloud = &cloud;
                cloud.mParticles.push_back(v);
            }
            victims.push_back(v);
        }
        FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2(1.0f, 1.0f));
        Records records;
        for (FluidParticle* v : victims) {
            records.push_back(c.acidFirst ? FluidSimulation::FluidCollisionRecord{acid, v, Vector2()}
                                          : FluidSimulation::FluidCollisionRecord{v, acid, Vector2()});
        }
        (world.get()->*c.handler)(&records);

        EXPECT_TRUE(victims[0]->mBurning);
        EXPECT_TRUE(victims[1]->mBurning);
        EXPECT_FALSE(victims[2]->mBurning);
        EXPECT_FALSE(acid->mAlive);
        EXPECT_EQ(0, live(TC::FLUID_ACIDWATER));
        EXPECT_EQ(2, world->mGoal.mCloudParticlesKilled);
        EXPECT_TRUE(world->mGoal.mAllCloudsKilled);
        EXPECT_TRUE(world->mSounds.mLoopSoundRequested);
        EXPECT_EQ(c.victimKind == TC::FLUID_CLOUD, cloud.isBurning());
        // A crackle and a smoke puff per burn.
        EXPECT_EQ(2, liveWithTexture(world->mEffects.mTopParticles, 60, 60));
        EXPECT_EQ(2, liveWithTexture(world->mEffects.mAcidSmokeParticles, 57, 59));
        // Not a bonus level: nothing is queued for annihilation.
        EXPECT_TRUE(world->mAcidKillList.empty());
    }
}

// "ACH_ACID_RAIN" comes with the burn that destroys the last of the level's cloud
// particles, and never on the sandbox level.
TEST_F(ReactionsTest, BurningEveryCloudParticleReportsAcidRain) {
    DbTest::makeDatabase("game.db", "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT, "
                                    "EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL, "
                                    "SortingGroup INTEGER, FacebookDescription TEXT, Progress INTEGER);\n"
                                    "INSERT INTO Achievements VALUES ('ACH_ACID_RAIN', 0, '', '', '', 10, 0, 1, '', 0);\n");
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
    Vostrel::AchievementManager* achievements = Vostrel::AchievementManager::getInstancePtr();
    achievements->_clear();
    achievements->loadAchievements("Achievements");
    auto percent = [&] { return achievements->getAchievement("ACH_ACID_RAIN")->mPercentComplete; };

    for (bool sandbox : {true, false}) {
        SCOPED_TRACE(sandbox);
        freshWorld();
        GameSettings::currentLevelIsSandbox = sandbox;
        Cloud cloud;
        makeCloud(cloud, 3, 0.0f);
        world->mGoal.mInitialCloudParticles = 3;
        FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2());
        Records two{{acid, cloud.mParticles[0], Vector2()}, {acid, cloud.mParticles[1], Vector2()}};
        world->_fluidCollisionCallback_AcidVsCloud(&two);
        EXPECT_FLOAT_EQ(0.0f, percent());
        FluidParticle* more = add(TC::FLUID_ACIDWATER, Vector2());
        Records last{{more, cloud.mParticles[2], Vector2()}};
        world->_fluidCollisionCallback_AcidVsCloud(&last);
        EXPECT_FLOAT_EQ(sandbox ? 0.0f : 100.0f, percent());
    }
    GameSettings::currentLevelIsSandbox = false;
    achievements->_clear();
    Vostrel::DatabaseManager::closeDatabase();
}

TEST_F(ReactionsTest, BurningOrMarkedCloudParticlesAreNotBurntAgain) {
    Cloud cloud;
    makeCloud(cloud, 2, 0.0f);
    cloud.mParticles[0]->mBurning = true;
    cloud.mParticles[1]->mMarkedForDeletion = true;
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2());
    Records records{{acid, cloud.mParticles[0], Vector2()}, {acid, cloud.mParticles[1], Vector2()}};
    world->_fluidCollisionCallback_AcidVsCloud(&records);
    EXPECT_EQ(0, acid->mAcidHits);
    EXPECT_EQ(0, world->mGoal.mCloudParticlesKilled);
    EXPECT_TRUE(world->mGoal.mAllCloudsKilled); // any contact counts
}

// A cloud holding more water than its particles allow sheds its lowest water.
TEST_F(ReactionsTest, ABurntCloudShedsTheWaterItCannotHold) {
    Cloud cloud;
    makeCloud(cloud, 2, 0.0f);
    std::vector<FluidParticle*> water;
    for (int i = 0; i < 3; ++i) {
        FluidParticle* w = add(TC::FLUID_CLOUDWATER, Vector2(0.0f, 6.0f - static_cast<float>(i)));
        w->mCloud = &cloud;
        cloud.mContainedFluids.push_back(w);
        water.push_back(w);
    }
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2());
    Records records{{acid, cloud.mParticles[0], Vector2()}};
    world->_fluidCollisionCallback_AcidVsCloud(&records);
    EXPECT_EQ(0, cloud.capcityRemaining());
    EXPECT_FALSE(water[2]->mAlive); // the lowest
    EXPECT_TRUE(water[0]->mAlive && water[1]->mAlive);
    EXPECT_EQ(2, live(TC::FLUID_CLOUDWATER));
}

// On a bonus level the touched cloud goes one particle per 0.01 s step of track 2, and the
// level cannot be lost until the last one is gone.
TEST_F(ReactionsTest, BonusAnnihilationRemovesOneParticlePerStepAndHoldsTheLoss) {
    world->mBonusLevel = true;
    Cloud cloud;
    makeCloud(cloud, 4, 0.0f);
    Cloud other;
    makeCloud(other, 2, 10.0f);
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2());
    Records records{{acid, cloud.mParticles[0], Vector2()}, {acid, other.mParticles[0], Vector2()}};
    world->_fluidCollisionCallback_AcidVsCloud(&records);

    // Only the first cloud is queued while the list is busy.
    ASSERT_EQ(4u, world->mAcidKillList.size());
    EXPECT_EQ(8, world->mTimeline.getActionUnitsForTrack(2)); // a delay and a call each
    EXPECT_FALSE(world->mGameState->getBonusGameOverAllowed());

    // One of the listed particles leaves the simulation meanwhile and its slot is taken by
    // a new cloud particle: the annihilation skips the entry and spares the newcomer.
    FluidParticle* gone = cloud.mParticles[1];
    sim().removeParticle(*gone);
    FluidParticle* newcomer = add(TC::FLUID_CLOUD, Vector2(20.0f, 5.0f));
    ASSERT_EQ(gone, newcomer);

    // Each timed callback waits its delay, then calls: a removal every other step, last
    // listed first; the entry of the particle that had gone removes nothing.
    std::vector<FluidParticle*> order;
    std::vector<FluidParticle*> listed(cloud.mParticles.begin(), cloud.mParticles.end());
    int steps = 0;
    while (!world->mAcidKillList.empty() && steps < 50) {
        std::vector<bool> aliveBefore;
        for (FluidParticle* p : listed) {
            aliveBefore.push_back(p->mAlive);
        }
        world->mTimeline.execute(TC::PhysicsUpdateRate);
        ++steps;
        int removed = 0;
        for (size_t i = 0; i < listed.size(); ++i) {
            if (aliveBefore[i] && !listed[i]->mAlive) {
                order.push_back(listed[i]);
                ++removed;
            }
        }
        EXPECT_LE(removed, 1) << "step " << steps;
        EXPECT_EQ(world->mAcidKillList.empty(), world->mGameState->getBonusGameOverAllowed()) << "step " << steps;
    }
    EXPECT_EQ(8, steps);
    EXPECT_EQ((std::vector<FluidParticle*>{cloud.mParticles[3], cloud.mParticles[2], cloud.mParticles[0]}), order);
    EXPECT_TRUE(newcomer->mAlive);
    EXPECT_TRUE(world->mGameState->getBonusGameOverAllowed());
    EXPECT_EQ(0, world->mTimeline.getActionUnitsForTrack(2));
}

// Water entering a cloud becomes cloud water at no more than 0.3 per step, except in the
// cloud that just let it go; another cloud takes it at once.
TEST_F(ReactionsTest, ACloudDoesNotTakeBackADropItLetGoUntilTheTimeRunsOut) {
    Cloud home;
    makeCloud(home, 3, 0.0f);
    Cloud other;
    makeCloud(other, 3, 10.0f);
    FluidParticle* drop = add(TC::FLUID_WATER, Vector2(1.0f, 3.0f));
    drop->mPrevPosition = drop->mPosition + Vector2(0.0f, 0.8f); // falling at 0.8 per step
    world->mRain.mNoReabsorb[drop] = World::NoReabsorbData{2.0f, &home};

    Records fromHome{{drop, home.mParticles[0], Vector2()}};
    world->_fluidCollisionCallback_WaterVsCloud(&fromHome);
    EXPECT_TRUE(drop->mAlive);
    EXPECT_EQ(0, live(TC::FLUID_CLOUDWATER));

    // Once the frame has counted the time down, the home cloud takes it too.
    world->mRain.mNoReabsorb.erase(drop);
    world->_fluidCollisionCallback_WaterVsCloud(&fromHome);
    EXPECT_FALSE(drop->mAlive);
    FluidParticle* joined = firstLive(TC::FLUID_CLOUDWATER);
    ASSERT_NE(nullptr, joined);
    EXPECT_NEAR(0.3f, (joined->mPosition - joined->mPrevPosition).length(), 1e-5f);
    EXPECT_EQ(1, liveWithTexture(world->mEffects.mTopParticles, 48, 50));

    FluidParticle* second = add(TC::FLUID_WATER, Vector2(11.0f, 3.0f));
    world->mRain.mNoReabsorb[second] = World::NoReabsorbData{2.0f, &home};
    Records intoOther{{second, other.mParticles[0], Vector2()}};
    world->_fluidCollisionCallback_WaterVsCloud(&intoOther);
    EXPECT_FALSE(second->mAlive);
    EXPECT_EQ(2, live(TC::FLUID_CLOUDWATER));
}

TEST_F(ReactionsTest, WaterStaysWaterWhenTheCloudOrThePoolIsFull) {
    Cloud cloud;
    makeCloud(cloud, 1, 0.0f);
    FluidParticle* held = add(TC::FLUID_CLOUDWATER, Vector2(0.0f, 5.0f));
    cloud.addWaterToCloud(held);
    ASSERT_TRUE(cloud.isFull());
    FluidParticle* drop = add(TC::FLUID_WATER, Vector2(0.0f, 4.0f));
    Records records{{drop, cloud.mParticles[0], Vector2()}};
    world->_fluidCollisionCallback_WaterVsCloud(&records);
    EXPECT_TRUE(drop->mAlive);

    // A cloud with room, but no free cloud-water slot: converting would lose the drop.
    Cloud roomy;
    makeCloud(roomy, 3, 10.0f);
    while (live(TC::FLUID_CLOUDWATER) < kPool) {
        ASSERT_NE(nullptr, add(TC::FLUID_CLOUDWATER, Vector2(-10.0f, 0.0f)));
    }
    Records intoRoomy{{drop, roomy.mParticles[0], Vector2()}};
    world->_fluidCollisionCallback_WaterVsCloud(&intoRoomy);
    EXPECT_TRUE(drop->mAlive);
    EXPECT_EQ(TC::FLUID_WATER, drop->mFluidType);
}

TEST_F(ReactionsTest, CloudWaterJoinsACloudWithRoom) {
    Cloud cloud;
    makeCloud(cloud, 2, 0.0f);
    FluidParticle* a = add(TC::FLUID_CLOUDWATER, Vector2(0.0f, 4.0f));
    FluidParticle* b = add(TC::FLUID_CLOUDWATER, Vector2(1.0f, 4.0f));
    FluidParticle* c = add(TC::FLUID_CLOUDWATER, Vector2(2.0f, 4.0f));
    Records records{{a, cloud.mParticles[0], Vector2()},
                    {b, cloud.mParticles[1], Vector2()},
                    {c, cloud.mParticles[1], Vector2()}};
    world->_fluidCollisionCallback_CloudWaterVsCloud(&records);
    EXPECT_EQ((std::vector<FluidParticle*>{a, b}), cloud.mContainedFluids);
    EXPECT_EQ(&cloud, a->mCloud);
    EXPECT_EQ(nullptr, c->mCloud);
}

// Water meeting acid turns into acid with a puff of smoke and a bubble at the contact; the
// fizz plays once per allowance however many records and steps arrive.
TEST_F(ReactionsTest, WaterTurnsToAcidAndTheFizzPlaysOncePerAllowance) {
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2());
    std::vector<FluidParticle*> water;
    for (int i = 0; i < 3; ++i) {
        water.push_back(add(TC::FLUID_WATER, Vector2(static_cast<float>(i), 1.0f)));
    }
    // The first drop touches the acid twice: it converts once.
    Records records{{water[0], acid, Vector2(0.0f, 0.5f)},
                    {water[0], acid, Vector2(0.0f, 0.5f)},
                    {water[1], acid, Vector2(1.0f, 0.5f)}};
    world->_fluidCollisionCallback_WaterVsAcidWater(&records);
    EXPECT_EQ(1, live(TC::FLUID_WATER));
    EXPECT_EQ(3, live(TC::FLUID_ACIDWATER));
    EXPECT_EQ(2, liveWithTexture(world->mEffects.mAcidSmokeParticles, 57, 59));
    EXPECT_EQ(2, liveWithTexture(world->mEffects.mTopParticles, 61, 61));
    EXPECT_EQ(1, acidSoundsPlayed());
    EXPECT_FALSE(world->mSounds.mAcidSoundAllowed);

    Records more{{water[2], acid, Vector2(2.0f, 0.5f)}};
    world->_fluidCollisionCallback_WaterVsAcidWater(&more);
    EXPECT_EQ(1, acidSoundsPlayed());

    // The frame allows it again after its cool-down.
    world->mSounds.mAcidSoundAllowed = true;
    FluidParticle* late = add(TC::FLUID_WATER, Vector2(3.0f, 1.0f));
    Records last{{late, acid, Vector2()}};
    world->_fluidCollisionCallback_WaterVsAcidWater(&last);
    EXPECT_EQ(2, acidSoundsPlayed());
}

TEST_F(ReactionsTest, WaterStaysWaterWhenTheAcidPoolIsFull) {
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2());
    while (live(TC::FLUID_ACIDWATER) < kPool) {
        ASSERT_NE(nullptr, add(TC::FLUID_ACIDWATER, Vector2(-10.0f, 0.0f)));
    }
    FluidParticle* water = add(TC::FLUID_WATER, Vector2(0.0f, 1.0f));
    Records records{{water, acid, Vector2()}};
    world->_fluidCollisionCallback_WaterVsAcidWater(&records);
    EXPECT_TRUE(water->mAlive);
    EXPECT_EQ(TC::FLUID_WATER, water->mFluidType);
}

// The handlers are registered with the simulation: a water drop resting on acid turns
// into acid within the simulation's own step.
TEST_F(ReactionsTest, TheSimulationStepDeliversContactsToTheHandlers) {
    add(TC::FLUID_ACIDWATER, Vector2(0.0f, 0.0f));
    add(TC::FLUID_WATER, Vector2(0.4f, 0.0f));
    sim().update(TC::PhysicsUpdateRate);
    EXPECT_EQ(0, live(TC::FLUID_WATER));
    EXPECT_EQ(2, live(TC::FLUID_ACIDWATER));
    EXPECT_EQ(1, acidSoundsPlayed());
}

// A drop falling into a cloud within the simulation's own step turns into cloud water,
// and the spray comes through the simulation's cloud-absorb hook, at the drop.
TEST_F(ReactionsTest, WaterTakenInByACloudCallsTheAbsorbHook) {
    struct Heard {
        static void count(void* position) {
            positions().push_back(position ? *static_cast<Vector2 const*>(position) : Vector2(-1.0f, -1.0f));
        }
        static std::vector<Vector2>& positions() {
            static std::vector<Vector2> p;
            return p;
        }
    };
    for (bool worldHook : {false, true}) {
        SCOPED_TRACE(worldHook);
        freshWorld();
        Heard::positions().clear();
        if (!worldHook) {
            sim().setCloudAbsorbCallback(Vostrel::CreateCallbackPtr(&Heard::count));
        }
        Cloud cloud;
        makeCloud(cloud, 3, 0.0f);
        add(TC::FLUID_WATER, Vector2(1.0f, 4.4f));
        sim().update(TC::PhysicsUpdateRate);
        EXPECT_EQ(0, live(TC::FLUID_WATER));
        EXPECT_EQ(1, live(TC::FLUID_CLOUDWATER));
        if (worldHook) {
            // The world's hook sprays once; nothing else does.
            EXPECT_EQ(1, liveWithTexture(world->mEffects.mTopParticles, 48, 50));
        } else {
            ASSERT_EQ(1u, Heard::positions().size());
            EXPECT_NEAR(1.0f, Heard::positions()[0].x, 0.5f);
            EXPECT_NEAR(4.4f, Heard::positions()[0].y, 0.5f);
            EXPECT_EQ(0, liveCount(world->mEffects.mTopParticles));
        }
    }
}

// Cloud water burnt by acid leaves the simulation with the world's step: its slot is free
// again and the cloud that held it holds one drop fewer.
TEST_F(ReactionsTest, BurntCloudWaterIsRemovedAndItsCloudLetsGo) {
    Cloud cloud;
    makeCloud(cloud, 3, 0.0f);
    std::vector<FluidParticle*> held;
    for (int i = 0; i < 2; ++i) {
        FluidParticle* w = add(TC::FLUID_CLOUDWATER, Vector2(static_cast<float>(i), 6.0f));
        cloud.addWaterToCloud(w);
        held.push_back(w);
    }
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2(0.0f, 20.0f));
    Records records{{held[0], acid, Vector2()}};
    world->_fluidCollisionCallback_CloudWaterVsAcid(&records);
    ASSERT_TRUE(held[0]->mBurning);
    int const slot = held[0]->mPoolIndex;

    world->update(TC::PhysicsUpdateRate);
    EXPECT_FALSE(held[0]->mAlive);
    EXPECT_TRUE(held[1]->mAlive);
    EXPECT_EQ(1, live(TC::FLUID_CLOUDWATER));
    EXPECT_EQ((std::vector<FluidParticle*>{held[1]}), cloud.mContainedFluids);
    EXPECT_TRUE(cloud.hasWater());
    FluidParticle* again = add(TC::FLUID_CLOUDWATER, Vector2(10.0f, 6.0f));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(slot, again->mPoolIndex);
}

TEST_F(ReactionsTest, CloudHooksSprayWater) {
    Vector2 at(2.0f, 3.0f);
    world->_cloudAbsorbsWaterCallback(&at);
    EXPECT_EQ(1, liveCount(world->mEffects.mTopParticles));
    world->_newCloudsJoinCallback(&at);
    EXPECT_EQ(1 + TC::CLOUD_JOINING_PARTICLES, liveWithTexture(world->mEffects.mTopParticles, 48, 50));
    ParticleSet const& top = *world->mEffects.mTopParticles;
    for (int i = 0; i <= top.mHighestIndex; ++i) {
        Vostrel::Particle const& p = top.mParticles[static_cast<size_t>(i)];
        EXPECT_LE(std::fabs(p.mPosition.x - at.x), 3.0f);
        EXPECT_LE(std::fabs(p.mPosition.y - at.y), 3.0f);
        EXPECT_TRUE(p.mGravityAffected);
    }
}

} // namespace
