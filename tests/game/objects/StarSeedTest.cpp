// The star seed without a world: absorption and its reports, the fluids that kill it or
// leave it alone, killMe, the attention of its outer radius, the entrance, the teleport
// glide's reports and a star whose sprite roles are missing. The star loads its fill
// texture when made, so the GL fixture is current.
#include "game/objects/StarSeed.h"

#include "Vostrel/graphics/Sprite.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/game/simulation/FluidTestWorld.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <memory>

namespace {

namespace TC = TumbelConstants;
using Tumbel::FluidParticle;
using Tumbel::StarSeed;
using Vostrel::PropertyList;
using Vostrel::Vector2;

// Builds 16 points by stepping the angle down from a quarter turn, so with y up they run
// clockwise: k = 0 gives (0, r) and k = 4 gives (r, 0). The first point is not repeated at the
// end.
std::vector<Vector2> clockwiseCircle(float r) {
    std::vector<Vector2> points;
    for (int k = 0; k < 16; ++k) {
        float const a = 1.5707964f - 6.2831855f * static_cast<float>(k) / 16.0f;
        points.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return points;
}

// A copy of the values in one state change callback, so a test can check them after the call has
// returned.
struct Report {
    int state;
    bool absorbed;
    float radius;
    Vector2 previous;
};

// Holds a star, a fluid simulation and a tally of what the star reports. Contacts are made by
// calling the star's collision methods directly, so no simulation step has to bring a particle to
// it, and time passes for the star when a test calls update.
class StarSeedTest : public TestSupport::GLTest {
protected:
    // A square of 40 units around the origin, passed for both of the simulation's boxes. It holds
    // the particle positions used here, the farthest being (10, 0).
    static Vostrel::AABB box() { return Vostrel::AABB(Vector2(-20, -20), Vector2(20, 20)); }

    // A star at the origin with the six role sprites, a body of radius 1.3 and an outer
    // radius of 6, loaded with the given properties (and "GnomeType" unless withRoles is off).
    StarSeed& make(std::vector<std::pair<char const*, char const*>> const& properties = {}, bool withRoles = true) {
        // Replaces the star but leaves the reports, the two tallies and the simulation as they
        // were. A test that calls make again has to clear what it wants to count afresh.
        star.reset(new StarSeed(Vector2(0, 0), 0.0f, Vector2(1, 1), nullptr));
        // Two sprites, together with the absent "GnomeType", give a star whose roles are not
        // found; its fill index is then -1.
        int const sprites = withRoles ? 6 : 2;
        for (int i = 0; i < sprites; ++i) {
            // The animation names matter: a star that fills is checked by its fill sprite playing
            // "FULL".
            star->addSprite(ObjectTest::spriteWith({"EMPTY", "FULL", "Idle"}), Vector2(0, 0.1f * i), 0.0f,
                            Vector2(1, 1), true, 0);
        }
        star->addShape(clockwiseCircle(1.3f));
        star->addShape(clockwiseCircle(6.0f));
        star->updateShapes();
        PropertyList list;
        if (withRoles) {
            list.setValueForKey("GnomeType", Vostrel::Property("water"));
        }
        for (auto const& p : properties) {
            list.setValueForKey(p.first, Vostrel::Property(p.second));
        }
        // The properties go in before _initFinished, as the starting state depends on them: a
        // "Mega" star is already waiting when make returns. The callbacks are attached last, so
        // reports holds nothing from the setup.
        star->setProperties(list);
        star->_initFinished();
        star->setStateChangeCallback(Vostrel::CreateMemberCallbackPtr(*this, &StarSeedTest::onState));
        star->setGameStateCallback(Vostrel::CreateMemberCallbackPtr(*this, &StarSeedTest::onGame));
        return *star;
    }
    // The untyped pointer is read as the state change parameters, so this may be registered for
    // that callback alone. The braces fill Report by position; the order here must match its
    // fields.
    void onState(void* data) {
        auto* p = static_cast<StarSeed::StateChangeParameters*>(data);
        reports.push_back({p->state, p->absorbed, p->radius, p->previousPosition});
    }
    // Success and failure are counted separately, so a call that set both flags would show up in
    // both tallies instead of being hidden.
    void onGame(void* data) {
        auto* p = static_cast<StarSeed::GameStateParameters*>(data);
        successes += p->success ? 1 : 0;
        failures += p->failure ? 1 : 0;
    }
    // The kind is an int so that tables can hold it; it also indexes FluidDescriptions, so it must
    // be a real fluid type. The default position is about 0.28 from the origin, well inside the
    // body radius of 1.3.
    FluidParticle* add(int kind, Vector2 position = Vector2(0.2f, 0.2f), float temperature = 0.0f) {
        return sim.addParticle(static_cast<TC::FluidType>(kind), TC::FluidDescriptions[kind].particleMass, position,
                               temperature);
    }
    // Lets the absorb period pass, then the particle touches the body.
    bool touch(FluidParticle* particle) {
        // A fresh star is still inside its absorb period, so time must pass before even the first
        // drop. 0.2 s is enough, as 0.16 s already is. For a sponge this update may also digest a
        // buffered drop.
        star->update(0.2f);
        bool remove = false;
        star->particleHasCollided(*particle, remove);
        // This is the star's answer only. The particle stays in the simulation until a test
        // removes it.
        return remove;
    }

    // Member order matters. The simulation keeps company with the world it is given, so the world
    // is built before it and destroyed after it; the star, which remembers nearby particles, goes
    // before the simulation that holds them.
    TestSupport::FluidTestWorld fluidWorld;
    Tumbel::FluidSimulation sim{64, box(), box(), &fluidWorld};
    std::unique_ptr<StarSeed> star;
    std::vector<Report> reports;
    int successes = 0;
    int failures = 0;
};

TEST_F(StarSeedTest, FiveDropsFillAStarAndOnlyTheFifthReportsFullAndSuccess) {
    make();
    ASSERT_EQ(star->mHatchNumber, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(touch(add(TC::FLUID_WATER))) << "drop " << i;
    }
    ASSERT_EQ(reports.size(), 5u);
    // The first four drops report the star as still idle. The fifth gives one report, already with
    // the full state, not an idle one followed by a full one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[static_cast<size_t>(i)].state, StarSeed::SEED_IDLE);
        EXPECT_TRUE(reports[static_cast<size_t>(i)].absorbed);
    }
    EXPECT_EQ(reports[4].state, StarSeed::SEED_FULL);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_FULL);
    // Filling sets the count back to 0, so a full star is known by its state and not by its count.
    EXPECT_EQ(star->mAbsorbedCount, 0);
    EXPECT_TRUE(star->mWorldShapes.empty()) << "nothing touches a full star";
    EXPECT_EQ(ObjectTest::currentAnimation(star->getMainSprite(star->mFillSpriteIndex)), "FULL");

    // It fades for a quarter second, then asks to be removed.
    star->update(0.2f);
    // 0.2 s is short of the 0.25 s fade and 0.3 s is past it, so the two updates lie on either
    // side of the end.
    EXPECT_FALSE(star->mDead);
    star->update(0.1f);
    EXPECT_TRUE(star->mDead);
}

// A hatch number below one drop is refused with a log line (the star keeps its five), and a
// star killed by a wrong fluid never also fills, whatever its count.
TEST_F(StarSeedTest, AHatchNumberBelowOneDropIsRefusedAndAKilledStarNeverFills) {
    for (char const* hatch : {"0", "-3", "abc"}) {
        SCOPED_TRACE(hatch);
        // The capture must exist before make, since the refusal is logged while the properties are
        // being read.
        TestSupport::LogCapture log;
        make({{"NumParticlesToHatch", hatch}});
        EXPECT_EQ(star->mHatchNumber, 5);
        EXPECT_TRUE(
            log.has("\"NumParticlesToHatch\" " + std::string(hatch) + " is not a count of one drop or more"));
    }
    reports.clear();
    successes = failures = 0;
    make();
    // With both the count and the hatch number at 0, a plain comparison of the two would call the
    // star full. The acid must therefore end the matter before any check for filling, leaving one
    // failure and one report.
    star->mHatchNumber = 0; // as a star read before the refusal was
    touch(add(TC::FLUID_ACIDWATER));
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_DEAD);
}

TEST_F(StarSeedTest, ASecondDropWithinTheAbsorbPeriodStaysInTheFluid) {
    make();
    ASSERT_TRUE(touch(add(TC::FLUID_WATER)));
    star->update(0.1f);
    // The flag starts as true so that a false can only have been written by the star. The later
    // contact starts from that false and must turn it to true.
    bool remove = true;
    star->particleHasCollided(*add(TC::FLUID_WATER), remove);
    EXPECT_FALSE(remove);
    EXPECT_EQ(star->mAbsorbedCount, 1);
    star->update(0.06f); // 0.16 s since the first
    star->particleHasCollided(*add(TC::FLUID_WATER), remove);
    EXPECT_TRUE(remove);
    EXPECT_EQ(star->mAbsorbedCount, 2);
}

// One contact and what should follow: remove is the star's answer for the touching particle, count
// is the absorbed count afterwards, and failures is the number of failure reports.
struct ContactCase {
    char const* name;
    std::vector<std::pair<char const*, char const*>> properties;
    int kind;
    float temperature;
    int cloudHoldsWater; // for cloud particles: -1 no cloud, 0 dry, 1 watery
    bool remove;
    int state;
    int count;
    int failures;
};

TEST_F(StarSeedTest, OneContactByFluidKindTemperatureAndCloud) {
    // Removal and counting are separate. A watery cloud adds 1 to a water star's count while its
    // own particle stays, because the drop comes from the cloud's contents; a wrong fluid is
    // removed but counts 0. A dry cloud does nothing, even to an acid star. "HOT" in capitals is
    // understood too, as plain water at 0 would otherwise be accepted.
    std::vector<ContactCase> const cases = {
        {"water", {}, TC::FLUID_WATER, 0.0f, -1, true, StarSeed::SEED_IDLE, 1, 0},
        {"ignored cloud water", {}, TC::FLUID_CLOUDWATER, 0.0f, -1, false, StarSeed::SEED_IDLE, 0, 0},
        {"dry cloud", {}, TC::FLUID_CLOUD, 0.0f, 0, false, StarSeed::SEED_IDLE, 0, 0},
        {"cloud particle without a cloud", {}, TC::FLUID_CLOUD, 0.0f, -1, false, StarSeed::SEED_IDLE, 0, 0},
        {"watery cloud gives a drop", {}, TC::FLUID_CLOUD, 0.0f, 1, false, StarSeed::SEED_IDLE, 1, 0},
        {"acid on a water star", {}, TC::FLUID_ACIDWATER, 0.0f, -1, true, StarSeed::SEED_DEAD, 0, 1},
        {"steam on a water star", {}, TC::FLUID_STEAM, 0.0f, -1, true, StarSeed::SEED_DEAD, 0, 1},
        {"water too cold for a hot star", {{"FluidTemperature", "HOT"}}, TC::FLUID_WATER, 0.0f, -1, true,
         StarSeed::SEED_DEAD, 0, 1},
        {"hot water for a hot star", {{"FluidTemperature", "hot"}}, TC::FLUID_WATER, 2.0f, -1, true,
         StarSeed::SEED_IDLE, 1, 0},
        {"warm water for a normal star", {{"FluidTemperature", "normal"}}, TC::FLUID_WATER, 0.5f, -1, true,
         StarSeed::SEED_DEAD, 0, 1},
        {"acid star on a watery cloud", {{"AllowedFluid", "acidwater"}}, TC::FLUID_CLOUD, 0.0f, 1, true,
         StarSeed::SEED_DEAD, 0, 1},
        {"acid star on a dry cloud", {{"AllowedFluid", "acidwater"}}, TC::FLUID_CLOUD, 0.0f, 0, false,
         StarSeed::SEED_IDLE, 0, 0},
        {"acid star drinks acid", {{"AllowedFluid", "acidwater"}}, TC::FLUID_ACIDWATER, 0.0f, -1, true,
         StarSeed::SEED_IDLE, 1, 0},
    };
    for (ContactCase const& c : cases) {
        // Cleared for each row because make keeps them; otherwise the failure of one row would be
        // counted in the next.
        reports.clear();
        failures = 0;
        successes = 0;
        make(c.properties);
        Tumbel::Cloud cloud;
        FluidParticle* particle = add(c.kind, Vector2(0.2f, 0.2f), c.temperature);
        ASSERT_NE(particle, nullptr) << c.name;
        FluidParticle* held = nullptr;
        // The cloud is put together by hand: the particle and the cloud must refer to each other,
        // and the water flag is set along with the stored drop. For -1 the particle keeps no link
        // to this cloud.
        if (c.cloudHoldsWater >= 0) {
            particle->mCloud = &cloud;
            cloud.mParticles.push_back(particle);
            if (c.cloudHoldsWater == 1) {
                held = add(TC::FLUID_CLOUDWATER, Vector2(0.5f, 3.0f));
                cloud.addWaterToCloud(held);
                cloud.mHasWater = true;
            }
        }
        EXPECT_EQ(touch(particle), c.remove) << c.name;
        EXPECT_EQ(star->mSeedState, c.state) << c.name;
        EXPECT_EQ(star->mAbsorbedCount, c.count) << c.name;
        EXPECT_EQ(failures, c.failures) << c.name;
        EXPECT_EQ(successes, 0) << c.name;
        if (c.state == StarSeed::SEED_DEAD) {
            ASSERT_EQ(reports.size(), 1u) << c.name;
            EXPECT_EQ(reports[0].state, StarSeed::SEED_DEAD) << c.name;
        }
        // Applies to the row where a water star drinks from the cloud. The acid star that dies on
        // a watery cloud has a count of 0 and is not checked for this.
        if (held && c.count == 1) {
            EXPECT_TRUE(cloud.mContainedFluids.empty()) << c.name << ": the cloud gave up its lowest drop";
        }
        // The particles must leave the simulation while the cloud is still alive. It is local to
        // this pass of the loop, and a particle left behind would point to a destroyed cloud.
        sim.removeParticle(*particle);
        if (held) {
            sim.removeParticle(*held);
        }
    }
}

TEST_F(StarSeedTest, KillMeReportsOnceAndAsksToBeRemoved) {
    make();
    star->killMe();
    // The second call must change nothing: still one report and one failure. Unlike a star that
    // has filled, a killed one asks for removal at once, without an update in between.
    star->killMe();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].state, StarSeed::SEED_DEAD);
    EXPECT_TRUE(reports[0].absorbed);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(star->mDead);
    // A dead star absorbs nothing.
    bool remove = true;
    star->particleHasCollided(*add(TC::FLUID_WATER), remove);
    EXPECT_FALSE(remove);
}

TEST_F(StarSeedTest, TheOuterRadiusDrawsAttentionOnceAndKeepsOnlyLiveParticlesInside) {
    make();
    // 3 units out is beyond the body radius of 1.3 and within the outer radius of 6, so the drop
    // is near without touching.
    FluidParticle* water = add(TC::FLUID_WATER, Vector2(3, 0));
    star->particleHasCollidedWithOuterRadius(sim, *water, 1);
    star->particleHasCollidedWithOuterRadius(sim, *water, 1);
    EXPECT_TRUE(star->mLookAt);
    EXPECT_EQ(star->mLookAtTarget, Vector2(3, 0));
    EXPECT_FALSE(star->mAttentionAvailable);
    // One attention sequence puts 3 action units on the track. A second sequence would raise the
    // number, so the repeated contact above must have added none.
    EXPECT_EQ(star->mTimeline.getActionUnitsForTrack(StarSeed::TRACK_ATTENTION), 3) << "one attention sequence";
    EXPECT_EQ(star->mLastNearby, water);

    // Busy: another drop joins the set without a second sequence.
    FluidParticle* other = add(TC::FLUID_WATER, Vector2(-3, 0));
    star->particleHasCollidedWithOuterRadius(sim, *other, 1);
    EXPECT_EQ(star->mTimeline.getActionUnitsForTrack(StarSeed::TRACK_ATTENTION), 3);
    EXPECT_EQ(star->mNearby.size(), 2u);

    // One leaves the radius, the other dies: both drop out of the set.
    water->mPosition = Vector2(10, 0);
    // The star still holds a pointer to this particle, so it must notice the death by itself;
    // nothing here tells it.
    sim.removeParticle(*other);
    star->update(1.0f / 60.0f); // the moods still see them; the set is pruned after
    star->update(1.0f / 60.0f);
    EXPECT_TRUE(star->mNearby.empty());
    EXPECT_EQ(star->mLastNearby, nullptr);
    // With nothing near, the star stops looking and is free to look again.
    EXPECT_FALSE(star->mLookAt);
    EXPECT_TRUE(star->mAttentionAvailable);
}

TEST_F(StarSeedTest, MoodsFollowTheFluidNearbyAndAbandonedIsFinal) {
    make();
    FluidParticle* water = add(TC::FLUID_WATER, Vector2(3, 0));
    star->particleHasCollidedWithOuterRadius(sim, *water, 1);
    star->update(0.01f);
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_WATER_NEARBY);
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2(-3, 0));
    star->particleHasCollidedWithOuterRadius(sim, *acid, 1);
    star->update(0.01f);
    // The water is still near, so fear of the wrong fluid wins over interest in the right one.
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_AFRAID);
    sim.removeParticle(*acid);
    sim.removeParticle(*water);
    // Two updates are needed: the first still judges the mood from the removed particles and then
    // prunes them, the second finds nothing near.
    star->update(0.01f);
    star->update(0.01f);
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_IDLE);
    star->wasAbandoned();
    FluidParticle* again = add(TC::FLUID_WATER, Vector2(3, 0));
    star->particleHasCollidedWithOuterRadius(sim, *again, 1);
    star->update(0.01f);
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_ABANDONED);
}

TEST_F(StarSeedTest, ADecorativeStarIgnoringNearbyFluidKeepsTheMoodItWasGiven) {
    make();
    star->mIgnoreNearbyFluid = true;
    star->makeSad();
    FluidParticle* acid = add(TC::FLUID_ACIDWATER, Vector2(3, 0));
    star->particleHasCollidedWithOuterRadius(sim, *acid, 1);
    star->update(0.01f);
    star->update(0.01f);
    // Without the ignore flag the acid would have made the star afraid, as in the moods above.
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_IDLE);
    star->makeAfraid();
    // The reverse case: with the acid gone, an ordinary star would return to idle, so a lasting
    // fear shows that the given mood is kept in both directions.
    sim.removeParticle(*acid);
    star->update(0.01f);
    star->update(0.01f);
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_AFRAID);
}

TEST_F(StarSeedTest, AMegaStarWaitsHiddenUntilItsEntranceThenReportsItsBlast) {
    make({{"StarType", "Mega"}, {"BlastRadius", "9"}});
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_WAITING);
    star->update(0.01f);
    EXPECT_FALSE(star->mVisible);
    bool remove = true;
    star->particleHasCollided(*add(TC::FLUID_WATER), remove);
    EXPECT_FALSE(remove) << "a waiting star absorbs nothing";
    star->startEntrance();
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_ENTERING);
    // Four steps of 0.2 s cover the whole entrance. It gives a single report, sent with the
    // entering state and the given blast radius, before the star becomes idle.
    for (int i = 0; i < 4; ++i) {
        star->update(0.2f);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].state, StarSeed::SEED_ENTERING);
    EXPECT_FLOAT_EQ(reports[0].radius, 9.0f);
    EXPECT_FALSE(reports[0].absorbed);
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_IDLE);
    EXPECT_TRUE(star->mVisible);

    make();
    star->startEntrance();
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_IDLE) << "only mega and baby stars make an entrance";
}

TEST_F(StarSeedTest, AGlideReportsItsPathUntilItArrivesAndNotThroughTheWait) {
    make({{"StarType", "teleport"}, {"TeleportWaitTime", "1"}});
    ASSERT_EQ(star->mWaypoints.size(), 1u);
    star->addTeleport(Vector2(4, 0), 1.0f, 1.0f, Tumbel::InteractiveObject::ME_NONE, false);
    int glideReports = 0;
    int otherReports = 0;
    // 1 s at the first point, then a 1 s glide to the next, then its wait.
    for (int i = 0; i < 10; ++i) {
        size_t const before = reports.size();
        star->update(0.25f);
        // The time left covers the glide and the 1 s wait after it, so above 1.0 the star is still
        // moving. In steps of 0.25 s, four go to the first wait, four to the glide at 1 unit a
        // step, and two to the second wait. The fourth glide step leaves exactly 1.0 and counts as
        // the arrival. Quarter seconds are exact in binary, so rounding cannot blur that limit.
        bool const gliding = star->mWaypointIndex == 1 && star->mTeleportRemaining > 1.0f;
        (gliding ? glideReports : otherReports) += static_cast<int>(reports.size() - before);
    }
    EXPECT_EQ(star->getWorldPosition2D(), Vector2(4, 0));
    EXPECT_EQ(glideReports, 3) << "every step of the glide reports the path it swept";
    EXPECT_EQ(otherReports, 1) << "the arrival is reported once, the wait after it not at all";
    for (Report const& r : reports) {
        EXPECT_EQ(r.state, StarSeed::SEED_IDLE);
        EXPECT_FLOAT_EQ(r.radius, 4.0f);
    }
    EXPECT_EQ(reports[1].previous, Vector2(1, 0)) << "the second step swept from where the first ended";

    // The way back is a jump: the circle it clears grows over the last 0.3 s, then it goes.
    reports.clear();
    // Half of the second wait is already spent, so these steps leave 0.25 s and then 0. The first
    // falls inside the last 0.3 s, where the circle is still small; the second makes the jump.
    star->update(0.25f);
    star->update(0.25f);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_LT(reports.front().radius, 4.0f);
    bool jumped = false;
    for (Report const& r : reports) {
        jumped = jumped || r.state == StarSeed::SEED_TELEPORTED;
    }
    EXPECT_TRUE(jumped);
    EXPECT_EQ(star->getWorldPosition2D(), Vector2(0, 0));
}

TEST_F(StarSeedTest, AStarWithoutItsSpriteRolesStillAbsorbsAndSkipsTheSpriteSteps) {
    make({}, false);
    EXPECT_EQ(star->mFillSpriteIndex, -1);
    star->makeHappy();
    star->makeAfraid();
    // The mood is recorded even though there is no sprite to show it.
    EXPECT_EQ(star->mEmotion, StarSeed::EMO_AFRAID);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(touch(add(TC::FLUID_WATER)));
    }
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_FULL);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(star->mTimeline.getActionUnitsForTrack(StarSeed::TRACK_A), 0);
}

TEST_F(StarSeedTest, ASpongeSoaksWithinThePeriodAndDigestsOneDropAtATime) {
    make({{"IsSponge", "1"}, {"NumParticlesToHatch", "3"}});
    bool remove = false;
    for (int i = 0; i < 4; ++i) {
        // No time passes between these contacts, so all of them fall within the absorb period. An
        // ordinary star would refuse them; the sponge stores three and leaves the fourth in the
        // fluid.
        star->particleHasCollided(*add(TC::FLUID_WATER), remove);
        EXPECT_EQ(remove, i < 3) << "the buffer holds up to the hatch number, drop " << i;
    }
    EXPECT_EQ(star->mSpongeBuffer, 3);
    for (int i = 0; i < 3; ++i) {
        // Each update passes one absorb period and digests one drop, so the three stored drops
        // fill the star without another contact.
        star->update(0.2f);
    }
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_FULL);
    EXPECT_EQ(successes, 1);

    make({{"IsSponge", "1"}});
    star->particleHasCollided(*add(TC::FLUID_ACIDWATER), remove);
    EXPECT_TRUE(remove);
    // Acid is soaked up too, but it marks the buffer as unclean, and the next digestion kills the
    // star.
    EXPECT_FALSE(star->mSpongeClean);
    star->update(0.2f);
    EXPECT_EQ(star->mSeedState, StarSeed::SEED_DEAD);
    EXPECT_EQ(failures, 1);
}

// A sponge that still holds drops when it ends (killed, or filled by drops that touched it
// directly) digests none of them: one outcome, then the fade and the removal.
TEST_F(StarSeedTest, ASpongeThatHasEndedDigestsNoMore) {
    struct Case {
        char const* name;
        int lastDrop;
        int successes, failures;
    };
    for (Case const c : {Case{"killed", TC::FLUID_ACIDWATER, 0, 1}, Case{"filled", TC::FLUID_WATER, 1, 0}}) {
        make({{"IsSponge", "1"}, {"NumParticlesToHatch", "3"}});
        successes = failures = 0;
        bool remove = false;
        for (int i = 0; i < 2; ++i) {
            star->particleHasCollided(*add(TC::FLUID_WATER), remove); // buffered within the period
        }
        ASSERT_EQ(star->mSpongeBuffer, 2) << c.name;
        // The two buffered drops do not count yet, so filling takes all 3 direct drops, while a
        // single direct drop of acid kills.
        int const direct = c.lastDrop == TC::FLUID_WATER ? 3 : 1;
        for (int i = 0; i < direct; ++i) {
            // Setting the timer by hand ends the absorb period without an update, which would
            // digest a buffered drop. It is repeated for each drop because absorbing one starts
            // the period again.
            star->mStateTimer = 0.2f; // the collision pass runs before the update that would digest
            star->particleHasCollided(*add(i + 1 == direct ? c.lastDrop : TC::FLUID_WATER), remove);
        }
        ASSERT_EQ(star->mSeedState, c.successes ? StarSeed::SEED_FULL : StarSeed::SEED_DEAD) << c.name;
        size_t const reported = reports.size();
        // Up to one second in small steps, stopping at the removal. The fade alone outlasts an
        // absorb period, so a leftover drop would have time to be digested and to show up as an
        // extra report.
        for (int i = 0; i < 60 && !star->mDead; ++i) {
            star->update(1.0f / 60.0f);
        }
        EXPECT_EQ(reports.size(), reported) << c.name << ": nothing more to report";
        EXPECT_EQ(successes, c.successes) << c.name;
        EXPECT_EQ(failures, c.failures) << c.name;
        EXPECT_TRUE(star->mDead) << c.name << ": removed after its fade";
    }
}

} // namespace
