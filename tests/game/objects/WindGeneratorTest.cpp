// Wind generators in loaded levels: what fans, vacuums and finger breezes emit, how a
// vacuum steers and swallows, the bounds on bad settings, and the world's breeze seams.
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "game/objects/WindGenerator.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "tests/game/objects/SceneSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Tumbel::FluidParticle;
using Tumbel::WindGenerator;
using Tumbel::WindParticle;
using Tumbel::World;
using Vostrel::PropertyList;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

class WindGeneratorTest : public SceneSupport::SceneFixture {
protected:
    void TearDown() override {
        Vostrel::Logger::setSink(Vostrel::Logger::Sink());
        mMade.clear();
        SceneFixture::TearDown();
    }

    // An open level in a rock frame.
    World& openLevel(int width = 60, int height = 40, std::string const& objects = std::string()) {
        std::vector<std::string> rows = WorldFrameSupport::blankRows(width, height);
        WorldFrameSupport::fillRect(rows, 0, 0, width, 1, 'R');
        WorldFrameSupport::fillRect(rows, 0, height - 1, width, height, 'R');
        WorldFrameSupport::fillRect(rows, 0, 0, 1, height, 'R');
        WorldFrameSupport::fillRect(rows, width - 1, 0, width, height, 'R');
        return scene(rows, objects);
    }

    // A generator made directly (not a level object): the test steps it by hand.
    WindGenerator* make(Vector2 const& at, float degrees, PropertyList const& properties) {
        mMade.emplace_back(new WindGenerator(at, degrees * kPi / 180.0f, Vector2(0.8f, 0.8f), 0, 0, mWorld.get()));
        mMade.back()->setProperties(properties);
        return mMade.back().get();
    }

    static void run(WindGenerator* generator, float seconds) {
        for (float t = 0.0f; t + 1e-4f < seconds; t += kStep) {
            generator->update(kStep);
        }
    }

    // The live wind particles; the main ones (not the curling swirl puffs) when asked.
    std::vector<WindParticle*> wind(bool mainOnly) {
        std::vector<WindParticle*> out;
        for (WindParticle& p : mWorld->mWindSim->getParticleSet()->getParticles()) {
            if (p.mAlive && (!mainOnly || !p.mDying)) {
                out.push_back(&p);
            }
        }
        return out;
    }

    // Every log line from now on.
    void captureLog() {
        Vostrel::Logger::setSink(
            [this](char const*, Vostrel::Logger::Severity, std::string const& line) { mLog.push_back(line); });
    }

    std::vector<std::unique_ptr<WindGenerator>> mMade;
    std::vector<std::string> mLog;
};

PropertyList fanProps(float speed, float steps = 4.0f, float length = 8.0f) {
    PropertyList list;
    list.setValueForKey("WindSpeed", speed);
    list.setValueForKey("numStepsOnGenLine", steps);
    list.setValueForKey("lengthOfGenLine", length);
    return list;
}

// WindSpeed sets the rate (speed x 30 per second) and each particle's speed per step
// along the facing direction; 0 keeps the rate and emits particles that do not move.
TEST_F(WindGeneratorTest, TheWindSpeedSetsTheRateAndTheSpeedAlongTheFacing) {
    struct Case {
        float speed;
        float rate;
        size_t emittedInASecond;
    };
    for (Case const c : {Case{0.5f, 15.0f, 15}, Case{0.2f, 6.0f, 6}, Case{0.0f, 6.0f, 6}}) {
        openLevel();
        WindGenerator* fan = make(at(30, 20), 90.0f, fanProps(c.speed));
        EXPECT_FLOAT_EQ(c.rate, fan->mEmissionRate);
        run(fan, 1.0f);
        fan->update(kStep / 2.0f);
        std::vector<WindParticle*> const emitted = wind(true);
        ASSERT_EQ(c.emittedInASecond, emitted.size()) << c.speed;
        for (WindParticle* p : emitted) {
            Vector2 const v = p->mPosition - p->mPrevPosition;
            EXPECT_NEAR(0.0f, v.x, 1e-4f);
            EXPECT_NEAR(c.speed, v.y, 1e-4f);
        }
    }
}

// The emission points lie 2 units apart from the line's start, whatever its length.
TEST_F(WindGeneratorTest, AFanEmitsFromPointsTwoUnitsApartAlongItsLine) {
    for (float length : {8.0f, 20.0f}) {
        openLevel();
        WindGenerator* fan = make(at(30, 20), 0.0f, fanProps(1.0f, 4.0f, length));
        run(fan, 2.0f);
        std::set<int> offsets;
        for (WindParticle* p : wind(true)) {
            Vector2 const offset = p->mPosition - fan->mGenLineStart;
            EXPECT_NEAR(0.0f, offset.x, 1e-4f);
            offsets.insert(static_cast<int>(std::lround(-offset.y * 100.0f)));
        }
        EXPECT_EQ((std::set<int>{0, 200, 400, 600}), offsets) << length;
    }
}

// A breeze's rays are spread evenly from a whole start angle, one particle each at the
// first update; the world deletes them one per step once 0.5 s have passed.
TEST_F(WindGeneratorTest, ABreezeEmitsOneParticlePerRayAndIsGoneAfterHalfASecond) {
    World& world = openLevel();
    world.mNumOfRays = 6;
    auto generators = [&world] {
        std::vector<WindGenerator*> out;
        for (Tumbel::InteractiveObject* object : world.mObjects) {
            if (object->mType == Tumbel::IO_TYPE_WINDGENERATOR) {
                out.push_back(static_cast<WindGenerator*>(object));
            }
        }
        return out;
    };
    world._generateBreeze(at(30, 20));
    ASSERT_EQ(6u, generators().size());
    for (WindGenerator* ray : generators()) {
        EXPECT_TRUE(ray->isBreeze());
        ray->update(kStep);
    }
    EXPECT_TRUE(world.mWindSim->isBreezeOn());
    std::vector<float> angles;
    for (WindParticle* p : wind(true)) {
        Vector2 const v = p->mPosition - p->mPrevPosition;
        EXPECT_NEAR(world.mBreezeSpeed, v.length(), 1e-4f);
        angles.push_back(std::atan2(v.y, v.x) * 180.0f / kPi);
    }
    ASSERT_EQ(6u, angles.size());
    std::sort(angles.begin(), angles.end());
    for (size_t i = 1; i < angles.size(); ++i) {
        EXPECT_NEAR(60.0f, angles[i] - angles[i - 1], 0.01f);
    }

    // Physics steps: the rays finish together at 0.5 s and leave one per step.
    for (int i = 0; i < 27; ++i) {
        world.update(kStep);
    }
    EXPECT_EQ(6u, generators().size());
    std::vector<size_t> counts;
    for (int i = 0; i < 12; ++i) {
        world.update(kStep);
        counts.push_back(generators().size());
    }
    EXPECT_EQ(0u, counts.back());
    for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_LE(counts[i - 1] - counts[i], 1u);
    }
}

// With the on flag clear a fan emits nothing and a vacuum neither emits nor steers.
TEST_F(WindGeneratorTest, OffEmitsAndSteersNothing) {
    World& world = openLevel(60, 40, SceneSupport::object("vac", "windgenerator", "vacuum.hs", 10, 20));
    WindGenerator* vacuum = named<WindGenerator>("vac");
    ASSERT_NE(nullptr, vacuum);
    ASSERT_TRUE(vacuum->isVacuum());
    runUntil(3.0f, [&] {
        for (WindParticle* p : wind(true)) {
            if (p->mOwnerVacuum == vacuum && p->mPathIndex == vacuum->mVacuumPathIndex) {
                return true;
            }
        }
        return false;
    });
    std::vector<WindParticle*> const owned = wind(true);
    ASSERT_FALSE(owned.empty());

    vacuum->mActive = false;
    std::vector<Vector2> before;
    for (WindParticle* p : owned) {
        before.push_back(p->mPrevPosition);
    }
    size_t const live = wind(false).size();
    run(vacuum, 1.0f);
    EXPECT_EQ(live, wind(false).size());
    for (size_t i = 0; i < owned.size(); ++i) {
        EXPECT_EQ(before[i], owned[i]->mPrevPosition);
    }

    WindGenerator* fan = make(at(40, 20), 0.0f, fanProps(0.5f));
    fan->mActive = false;
    run(fan, 1.0f);
    EXPECT_EQ(live, wind(false).size());
    (void)world;
}

// A vacuum steers its particles back along the probed path at their own speed, and ends
// those that arrive or stray more than 7 units from it.
TEST_F(WindGeneratorTest, AVacuumSteersItsWindBackAlongThePath) {
    openLevel(60, 40, SceneSupport::object("vac", "windgenerator", "vacuum.hs", 10, 20));
    WindGenerator* vacuum = named<WindGenerator>("vac");
    ASSERT_NE(nullptr, vacuum);
    WindParticle* p = nullptr;
    runUntil(3.0f, [&] {
        for (WindParticle* q : wind(true)) {
            p = q->mOwnerVacuum == vacuum ? q : p;
        }
        return p != nullptr;
    });
    ASSERT_NE(nullptr, p);
    std::vector<Vector2> const& probed = vacuum->getVacuumPath(vacuum->mVacuumPathIndex);
    ASSERT_GT(probed.size(), 2u);
    // The probe leaves along the vacuum's facing.
    EXPECT_GT(probed[1].x, probed[0].x);

    // A path of our own: an L from the vacuum, points 10 apart.
    Vector2 const o = vacuum->getWorldPosition2D();
    std::vector<Vector2> const path = {o, o + Vector2(10, 0), o + Vector2(20, 0), o + Vector2(20, 10)};
    vacuum->mVacuumPaths[vacuum->mVacuumPathIndex] = path;
    struct Case {
        char const* name;
        Vector2 at;
        bool ended;
        Vector2 target;
    };
    Case const cases[] = {
        {"within 2 of a point: on to the one before", path[2] + Vector2(0.5f, 1.0f), false, path[1]},
        {"nearer the previous point than the next: to the previous", o + Vector2(17, 0), false, path[1]},
        {"nearer the next point than the previous: to the nearest", o + Vector2(12.5f, 0), false, path[1]},
        {"nearest the last point: to the one before", o + Vector2(23, 7), false, path[2]},
        {"more than 7 units off", o + Vector2(10, 7.5f), true, Vector2()},
        {"arrived", o + Vector2(1, 0), true, Vector2()},
    };
    for (Case const& c : cases) {
        p->mAlive = true;
        p->mPathIndex = vacuum->mVacuumPathIndex;
        p->mLifetime = -1.0f;
        p->mPosition = c.at;
        p->mPrevPosition = c.at - Vector2(0.3f, 0.0f);
        vacuum->_updateVacuumWindParticles(kStep);
        EXPECT_EQ(c.ended, p->mLifetime > 0.0f) << c.name;
        if (!c.ended) {
            Vector2 const heading = p->mPosition - p->mPrevPosition;
            EXPECT_NEAR(0.3f, heading.length(), 1e-4f) << c.name;
            Vector2 const wanted = (c.target - c.at).normalisedCopy();
            EXPECT_NEAR(1.0f, heading.normalisedCopy().dotProduct(wanted), 1e-4f) << c.name;
        }
    }
}

// Step counts emission cannot use are corrected, each with a log line; a vacuum's probe
// is bounded by the level however far its wind reaches.
TEST_F(WindGeneratorTest, UnusableSettingsAreBoundedAndLogged) {
    struct Case {
        char const* type;
        float steps;
        int used;
        bool logged;
    };
    openLevel(40, 30);
    captureLog();
    for (Case const c : {Case{"fan", 0.0f, 1, true}, Case{"fan", -3.0f, 1, true}, Case{"fan", 0.5f, 1, true},
                         Case{"fan", 7.0f, 7, false}, Case{"vacuum", 0.0f, 1, true}, Case{"vacuum", 4.0f, 4, false},
                         Case{"vacuum", 9.0f, 4, true}}) {
        mLog.clear();
        PropertyList list = fanProps(0.5f, c.steps);
        list.setValueForKey("WindGeneratorType", c.type);
        WindGenerator* generator = make(at(20, 15), 0.0f, list);
        EXPECT_EQ(c.used, generator->getStepCount()) << c.type << " " << c.steps;
        EXPECT_EQ(c.logged, !mLog.empty()) << c.type << " " << c.steps;
        run(generator, 0.5f);
        EXPECT_LT(generator->mVacuumPathIndex, WindGenerator::MAX_VACUUM_PATHS);
    }

    // A vacuum named by the type after its step count is bounded as well.
    PropertyList steps = fanProps(0.5f, 6.0f);
    WindGenerator* late = make(at(20, 15), 0.0f, steps);
    PropertyList type;
    type.setValueForKey("WindGeneratorType", "Vacuum");
    late->setProperties(type);
    EXPECT_TRUE(late->isVacuum());
    EXPECT_EQ(4, late->getStepCount());

    mLog.clear();
    PropertyList far = fanProps(0.2f);
    far.setValueForKey("WindGeneratorType", "vacuum");
    far.setValueForKey("WindDistance", 1.0e9f);
    WindGenerator* vacuum = make(at(20, 15), 0.0f, far);
    vacuum->update(kStep);
    vacuum->update(kStep);
    float const diagonal = mWorld->mWorldBounds.getSize().length();
    // A point at least every 0.5 s of probe travel, at 0.7 units per 1/30 s.
    size_t const most = size_t(diagonal / WindGenerator::PROBE_SPEED * 30.0f / 15.0f) + 2;
    EXPECT_LE(vacuum->getVacuumPath(vacuum->mVacuumPathIndex).size(), most);
    EXPECT_EQ(1u, mLog.size());

    // A speed whose rate would overflow is refused (its update would never end).
    mLog.clear();
    WindGenerator* fast = make(at(20, 15), 0.0f, fanProps(1.0e38f));
    EXPECT_FLOAT_EQ(6.0f, fast->mEmissionRate); // the default rate
    EXPECT_EQ(1u, mLog.size());
    fast->update(kStep);
}

// Cloud touching a vacuum is swallowed into the world's delete list and gone after the
// post-update; cloud passes a fan, marked or burning cloud passes both, other fluids are
// pushed out.
TEST_F(WindGeneratorTest, WhatAFluidParticleTouchingAGeneratorBecomes) {
    World& world = openLevel(60, 40,
                             SceneSupport::object("fan", "windgenerator", "fan.hs", 15, 20) +
                                 SceneSupport::object("vac", "windgenerator", "vacuum.hs", 40, 20));
    WindGenerator* fan = named<WindGenerator>("fan");
    WindGenerator* vacuum = named<WindGenerator>("vac");
    ASSERT_TRUE(fan && vacuum);
    struct Case {
        char const* name;
        bool toVacuum;
        TC::FluidType kind;
        bool marked;
        bool burning;
        bool swallowed;
        bool pushedOut;
    };
    Case const cases[] = {
        {"cloud into vacuum", true, TC::FLUID_CLOUD, false, false, true, false},
        {"cloud through fan", false, TC::FLUID_CLOUD, false, false, false, false},
        {"marked cloud", true, TC::FLUID_CLOUD, true, false, false, false},
        {"burning cloud", true, TC::FLUID_CLOUD, false, true, false, false},
        {"water on fan", false, TC::FLUID_WATER, false, false, false, true},
        {"water on vacuum", true, TC::FLUID_WATER, false, false, false, true},
    };
    for (Case const& c : cases) {
        WindGenerator* generator = c.toVacuum ? vacuum : fan;
        // Just inside the shape's edge on the generator's face.
        Vector2 const inside = generator->getWorldPosition2D() + Vector2(c.toVacuum ? 1.3f : -0.3f, 0.3f);
        FluidParticle* p = world.mFluidSim->addParticle(c.kind, 1.0f, inside, 0.0f);
        ASSERT_NE(nullptr, p) << c.name;
        p->mMarkedForDeletion = c.marked;
        p->mBurning = c.burning;
        size_t const held = vacuum->getHeldCloudParticles().size();
        int shape = -1;
        ASSERT_TRUE(generator->contains(inside, shape)) << c.name;
        bool remove = true;
        generator->particleHasCollided(*world.mFluidSim, *p, shape, remove);
        EXPECT_FALSE(remove) << c.name;
        bool const listed = std::find(world.mDeleteList.begin(), world.mDeleteList.end(), p) != world.mDeleteList.end();
        EXPECT_EQ(c.swallowed, listed) << c.name;
        EXPECT_EQ(held + (c.swallowed ? 1u : 0u), vacuum->getHeldCloudParticles().size()) << c.name;
        EXPECT_EQ(c.pushedOut, !generator->contains(p->mPosition, shape)) << c.name;
        world.postUpdate(kStep);
        EXPECT_EQ(!c.swallowed, p->mAlive) << c.name;
        if (p->mAlive) {
            p->mMarkedForDeletion = false;
            p->mBurning = false;
            world.mFluidSim->removeParticle(*p);
        }
    }
}

} // namespace

namespace {

// A fan blowing at a rock slope: its wind turns up along the slope, and none of it ends
// inside the rock (a particle that touches the surface is turned back out).
TEST_F(WindGeneratorTest, AFansWindTurnsAlongASlantedWall) {
    int const width = 60;
    int const height = 40;
    std::vector<std::string> rows = WorldFrameSupport::blankRows(width, height);
    WorldFrameSupport::fillRect(rows, 0, height - 1, width, height, 'R');
    for (int y = 8; y < height; ++y) {
        WorldFrameSupport::fillRect(rows, 28 + (height - y) * 2 / 3, y, width, y + 1, 'R');
    }
    World& world = scene(rows, SceneSupport::object("fan", "windgenerator", "fan.hs", 8, 28,
                                                    {{"WindSpeed", "0.5"}, {"WindDistance", "200"}}));
    ASSERT_NE(nullptr, named<WindGenerator>("fan"));
    int upward = 0;
    int seen = 0;
    for (int i = 0; i < 240; ++i) {
        frame();
        for (WindParticle* p : wind(true)) {
            Vector2 const v = p->mPosition - p->mPrevPosition;
            if (p->mPosition.x > at(30, 28).x) {
                ++seen;
                upward += v.y > 0.3f * v.length() ? 1 : 0;
            }
        }
    }
    ASSERT_GT(seen, 0);
    EXPECT_GT(upward, seen * 3 / 4);
    // Deep inside: rock two cells away on every side (outside the level, the border
    // cells' material repeats).
    float const reach = 2.0f * world.mCellSize;
    for (WindParticle* p : wind(false)) {
        if (!world.mWorldBounds.contains(p->mPosition)) {
            continue;
        }
        bool deep = true;
        for (Vector2 const d : {Vector2(reach, 0), Vector2(-reach, 0), Vector2(0, reach), Vector2(0, -reach)}) {
            deep = deep && world.getMaterialForPosition(p->mPosition + d) == TC::MATERIAL_ROCK;
        }
        EXPECT_FALSE(deep) << p->mPosition.x << " " << p->mPosition.y;
    }
}

// Cloud blown through a fan's housing drifts with the wind into a vacuum facing it, which
// swallows it.
TEST_F(WindGeneratorTest, CloudBlownThroughAFanEndsInAVacuum) {
    std::vector<std::string> rows = WorldFrameSupport::blankRows(60, 40);
    WorldFrameSupport::fillRect(rows, 0, 39, 60, 40, 'R');
    WorldFrameSupport::fillRect(rows, 7, 18, 12, 23, 'c');
    World& world = scene(rows, SceneSupport::object("fan", "windgenerator", "fan.hs", 10, 20, {{"WindSpeed", "0.5"}}) +
                                   SceneSupport::object("vac", "windgenerator", "vacuum.hs", 40, 20, {{"Angle", "180"}}));
    WindGenerator* vacuum = named<WindGenerator>("vac");
    ASSERT_NE(nullptr, vacuum);
    int const clouds = liveCount(TC::FLUID_CLOUD);
    ASSERT_GT(clouds, 0);
    frame();
    // Cloud inside the fan's housing passes through it.
    EXPECT_EQ(clouds, liveCount(TC::FLUID_CLOUD));
    runUntil(10.0f, [&] { return !vacuum->getHeldCloudParticles().empty(); });
    ASSERT_FALSE(vacuum->getHeldCloudParticles().empty());
    frame();
    for (FluidParticle* p : vacuum->getHeldCloudParticles()) {
        EXPECT_FALSE(p->mAlive && p->mFluidType == TC::FLUID_CLOUD && p->mMarkedForDeletion);
    }
    EXPECT_LT(liveCount(TC::FLUID_CLOUD), clouds);
    (void)world;
}

} // namespace
