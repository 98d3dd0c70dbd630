// The wind simulation over a small material map: its grid, decay, the stamp of moving
// particles, range and bounds, the turn at obstacles, the drain field, emission and the
// ribbon points.
#include "game/settings/GameSettings.h"
#include "game/simulation/Grid.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "tests/game/simulation/WindTestWorld.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using Tumbel::WindParticle;
using Tumbel::WindSimulation;
using Vostrel::AABB;
using Vostrel::Vector2;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A wind particle at p moving at `speed` units per second along direction.
WindParticle* emit(WindSimulation& wind, Vector2 p, Vector2 velocity, float maxDistance = 80.0f) {
    // The simulation takes two positions, not a velocity, so the speed is encoded as one step's
    // displacement: 6 units per second puts the previous position 0.1 behind.
    Vector2 previous = p - velocity * kStep;
    return wind.addParticle(1.0f, p, previous, maxDistance);
}

Vector2 cell(WindSimulation& wind, int x, int y) {
    // Cells are stored row by row with row 0 at the top of the level. The index is not checked, so
    // x and y must lie inside the grid.
    return wind.getVelocities()->cells[y * wind.getVelocities()->width + x];
}

class WindSimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::srand(3);
        Tumbel::GameSettings::currentLevelIsBonus = false;
    }
    // The simulations built in the tests hold a pointer to this world; as a fixture member it is
    // made before the test body runs and outlives them.
    TestSupport::WindTestWorld mWorld;
};

TEST_F(WindSimulationTest, GridCoversTheLevelInWholeCellsRowsDownward) {
    struct Case {
        Vector2 min;
        Vector2 max;
        int columns;
        int rows;
    };
    // Cells aim at 2.5 units and the count rounds down: 10 / 2.5 gives 4 columns, while 7.4 / 2.5
    // = 2.96 gives 2 rows. Those rows are then stretched to 3.7 so that they still cover the full
    // height.
    Case const cases[] = {
        {Vector2(0.0f, 0.0f), Vector2(10.0f, 7.4f), 4, 2},
        {Vector2(-20.0f, -10.0f), Vector2(20.0f, 10.0f), 16, 8},
        {Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), 1, 1}, // below one cell: one cell, logged
    };
    for (Case const& c : cases) {
        TestSupport::LogCapture log;
        WindSimulation wind(AABB(c.min, c.max), &mWorld);
        Tumbel::Grid const* grid = wind.getGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->columns, c.columns);
        EXPECT_EQ(grid->rows, c.rows);
        EXPECT_EQ(wind.getVelocities()->count, c.columns * c.rows);
        // World y grows upwards but rows count downwards, so the origin is the left edge with the
        // largest y.
        EXPECT_EQ(grid->origin, Vector2(c.min.x, c.max.y));
        // The top-left corner is row 0; the bottom-right the last cell.
        EXPECT_EQ(grid->getCellForPos(Vector2(c.min.x + 0.01f, c.max.y - 0.01f)), Tumbel::GridCell(0, 0));
        EXPECT_EQ(grid->getCellForPos(Vector2(c.max.x - 0.01f, c.min.y + 0.01f)),
                  Tumbel::GridCell(c.columns - 1, c.rows - 1));
    }
    WindSimulation wind(AABB(Vector2(0.0f, 0.0f), Vector2(10.0f, 7.4f)), &mWorld);
    EXPECT_NEAR(wind.getGrid()->absCellSize.x, 2.5f, 1e-5f);
    EXPECT_NEAR(wind.getGrid()->absCellSize.y, 3.7f, 1e-5f);
}

TEST_F(WindSimulationTest, WithoutAWorldOnlyThePlainFieldsAreSet) {
    WindSimulation wind(AABB(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f)), nullptr);
    EXPECT_EQ(wind.getGrid(), nullptr);
    EXPECT_EQ(wind.getParticleSet(), nullptr);
    Vector2 p(1.0f, 1.0f);
    // With no world there is no pool or grid to use, and callers get the same null as for a full
    // pool; the lookup below likewise answers with still air.
    EXPECT_EQ(wind.addParticle(1.0f, p, p, 80.0f), nullptr);
    EXPECT_EQ(wind.getWindVelocityAtPosition(p), Vector2());
}

TEST_F(WindSimulationTest, CellsDecayAndWeakOnesStop) {
    WindSimulation wind(AABB(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f)), &mWorld);
    Vector2* cells = wind.getVelocities()->cells;
    // The three cells lie on both sides of the stopping limit: 0.5 is cut to zero, while 1.0
    // decays to about 0.9958 and stays.
    cells[0] = Vector2(0.5f, 0.0f);
    cells[1] = Vector2(1.0f, 0.0f);
    cells[2] = Vector2(0.0f, -3.0f);
    wind.update(kStep);
    EXPECT_EQ(cells[0], Vector2());
    EXPECT_FLOAT_EQ(cells[1].x, 1.0f - 0.25f / 60.0f);
    EXPECT_FLOAT_EQ(cells[1].y, 0.0f);
    // A quarter of the speed is lost per second, so one step gives -3 * 0.99583 = -2.9875. The
    // negative sign shows that strength is judged by size, not by signed value.
    EXPECT_FLOAT_EQ(cells[2].y, -3.0f * (1.0f - 0.25f / 60.0f));
}

TEST_F(WindSimulationTest, FastParticlesStampTheirCellAndSlowOnesAreRemoved) {
    struct Case {
        float speed;
        bool stays;
    };
    // The values stand just below and just above 2 units per second. A new simulation for each
    // keeps the cell still before the stamp.
    for (Case const& c : {Case{1.9f, false}, Case{2.1f, true}}) {
        SCOPED_TRACE(c.speed);
        WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &mWorld);
        WindParticle* p = emit(wind, Vector2(1.0f, 1.0f), Vector2(c.speed, 0.0f));
        ASSERT_NE(p, nullptr);
        wind.update(kStep);
        EXPECT_EQ(p->mAlive, c.stays);
        // A removed particle's slot stays in the pool, so its last position can still be used to
        // look up the cell it would have stamped.
        Vector2 const stamped = wind.getWindVelocityAtPosition(p->mPosition);
        // Averaged into a still cell: half the particle's velocity.
        EXPECT_NEAR(stamped.x, c.stays ? p->mVelocity.x * 0.5f : 0.0f, 1e-4f);
        EXPECT_EQ(stamped.y, 0.0f);
    }
}

TEST_F(WindSimulationTest, AddedVelocityIsAveragedAndBorderCellsTakeOutsidePositions) {
    WindSimulation wind(AABB(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f)), &mWorld);
    // The position is far outside, so it falls to the corner cell: (4, 2) averaged with still air
    // leaves (2, 1). The second call averages that with (0, 2) to (1, 1.5), so the latest wind
    // always weighs half.
    wind.addWindVelocityAtPosition(Vector2(-100.0f, 100.0f), Vector2(4.0f, 2.0f));
    wind.addWindVelocityAtPosition(Vector2(0.5f, 9.5f), Vector2(0.0f, 2.0f));
    EXPECT_EQ(cell(wind, 0, 0), Vector2(1.0f, 1.5f));
    EXPECT_EQ(wind.getWindVelocityAtPosition(Vector2(-3.0f, 12.0f)), Vector2(1.0f, 1.5f));
}

// At the end of its range a particle stops writing into the grid and colliding, and
// curls away; once a finger breeze has blown it keeps both and simply ends after 1.5 s.
TEST_F(WindSimulationTest, BreezeFlagDecidesWhatHappensAtTheEndOfRange) {
    for (bool breeze : {false, true}) {
        SCOPED_TRACE(breeze);
        TestSupport::WindTestWorld world;
        WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &world);
        wind.setBreezeOn(breeze);
        // 0.125 units per step: exactly measured by the fast length.
        WindParticle* p = emit(wind, Vector2(0.0f, 0.0f), Vector2(7.5f, 0.0f), 10.0f);
        // Placing the particle at its limit by hand lets the very first update meet the end of
        // range, without flying the distance.
        p->mDistanceTravelled = 10.0f;
        wind.update(kStep);
        EXPECT_TRUE(p->mDying);
        EXPECT_EQ(p->mBeginCurl, !breeze);
        EXPECT_EQ(p->mFastFade, !breeze);
        // Both cases still collide in the step that finds the end of range, whereas the stamp is
        // already missing there without a breeze. Collisions stop from the following step, as the
        // second round of counts shows.
        EXPECT_EQ(world.gridPasses, 1);
        EXPECT_EQ(world.objectPasses, 1);
        EXPECT_EQ(wind.getWindVelocityAtPosition(p->mPosition) != Vector2(), breeze);
        // 0.45 / 0.125 seconds to go, or 1.5 after a breeze; one step already counted.
        EXPECT_NEAR(p->mLifetime, (breeze ? 1.5f : 3.6f) - kStep, 1e-3f);

        // Wipes the first step's stamp; it decays slowly and would otherwise hide whether the
        // second step wrote anything.
        wind.getVelocities()->setValueForEntireGrid(Vector2());
        wind.update(kStep);
        EXPECT_EQ(world.gridPasses, breeze ? 2 : 1);
        EXPECT_EQ(world.objectPasses, breeze ? 2 : 1);
        EXPECT_EQ(wind.getWindVelocityAtPosition(p->mPosition) != Vector2(), breeze);
    }
    TestSupport::WindTestWorld world;
    WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &world);
    wind.setBreezeOn(true);
    WindParticle* p = emit(wind, Vector2(0.0f, 0.0f), Vector2(6.0f, 0.0f), 1.0f);
    p->mDistanceTravelled = 1.0f;
    int steps = 0;
    // The limit of 200 turns a particle that never ends into a failed count instead of an endless
    // loop.
    while (p->mAlive && steps < 200) {
        wind.update(kStep);
        ++steps;
    }
    // 1.5 seconds at 60 steps per second make 90; the margin of one allows for rounding as the
    // step is subtracted again and again. The speed of 6 stays far above the limit of 2 that would
    // remove it sooner.
    EXPECT_NEAR(steps, 90, 1);
}

TEST_F(WindSimulationTest, LeavingTheBoundsEndsTheParticleAtTheNextStep) {
    WindSimulation wind(AABB(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f)), &mWorld);
    // Emission accepts a start outside the level, and the update is what ends the particle. The
    // other one moves 0.1 per step from 9.0 and remains well inside.
    WindParticle* out = emit(wind, Vector2(10.05f, 5.0f), Vector2(6.0f, 0.0f));
    WindParticle* in = emit(wind, Vector2(9.0f, 5.0f), Vector2(6.0f, 0.0f));
    wind.update(kStep);
    EXPECT_FALSE(out->mAlive);
    EXPECT_TRUE(in->mAlive);
}

TEST_F(WindSimulationTest, TurnRestraintFollowsSpeedWithinTheConstants) {
    WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &mWorld);
    // The level's own values are stored but do not bound the restraint.
    wind.mTurnRestraintMin = 50.0f;
    wind.mTurnRestraintMax = 60.0f;
    struct Case {
        float perStep;
        float restraint;
    };
    // The restraint falls as speed rises and is held between 2.8 and 15. Since it weights the old
    // heading in the wind correction, slow particles turn less sharply than fast ones.
    for (Case const& c : {Case{0.01f, 15.0f}, Case{0.25f, 4.8f}, Case{1.0f, 2.8f}}) {
        WindParticle* p = emit(wind, Vector2(), Vector2(c.perStep / kStep, 0.0f));
        wind._updateTurnRestraintForParticle(*p);
        EXPECT_NEAR(p->mTurnRestraint, c.restraint, 1e-4f) << c.perStep;
    }
}

// The correction bends a particle heading into an edge towards the edge's normal at the
// same speed; a nearly head-on hit or one already leaving is left alone.
TEST_F(WindSimulationTest, WindCorrectionTurnsAlongTheEdge) {
    WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &mWorld);
    Vector2 const normal(-1.0f, 0.0f); // a wall facing left
    struct Case {
        char const* name;
        float angle; // of the heading, from +x
        bool turned;
    };
    Case const cases[] = {
        {"head-on", 0.0f, false},        {"0.14 rad off", 0.14f, false}, {"0.3 rad off", 0.3f, true},
        {"grazing", 1.4f, true},         {"leaving", 3.0f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        WindParticle particle;
        particle.mPosition = Vector2(0.0f, 0.0f);
        // The wall's normal points along -x, so angle 0 runs straight into it, angles near a
        // quarter turn slide along it, and 3.0 already points away.
        Vector2 const v(0.2f * std::cos(c.angle), 0.2f * std::sin(c.angle));
        particle.mPrevPosition = particle.mPosition - v;
        // Set by hand because this particle never passes through the simulation's own restraint
        // update.
        particle.mTurnRestraint = 3.0f;
        wind.applyWindCorrection(particle, normal, Vector2(5.0f, 0.0f), particle.mPosition, Vector2(5.0f, 0.0f));
        Vector2 const after = particle.mPosition - particle.mPrevPosition;
        // The mark is what makes the particle set steer the flock later, so a hit that changes
        // nothing must not set it.
        EXPECT_EQ(particle.mCorrected, c.turned);
        EXPECT_NEAR(after.length(), 0.2f, 1e-5f);
        if (c.turned) {
            // For 0.3 rad: three times the unit heading is (2.866, 0.887), and adding the normal
            // gives (1.866, 0.887). Rescaled to 0.2 that is about (0.181, 0.086), so the heading
            // bends from 0.3 to about 0.44.
            Vector2 const expected = (v.normalisedCopy() * 3.0f + normal).normalisedCopy() * 0.2f;
            EXPECT_NEAR(after.x, expected.x, 1e-5f);
            EXPECT_NEAR(after.y, expected.y, 1e-5f);
            EXPECT_LT(after.x, v.x);
        } else {
            // Exact equality holds because a skipped correction leaves both positions untouched;
            // normalising and rescaling could change the last bits.
            EXPECT_EQ(after, v);
        }
    }
}

TEST_F(WindSimulationTest, RepulsionFieldAtTheTopLeftCornerStaysInTheGrid) {
    WindSimulation wind(AABB(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f)), &mWorld);
    Tumbel::IndexGrid<Vector2>* cells = wind.getVelocities();
    // A fill that is not zero tells untouched cells apart from cells wrongly cleared.
    cells->setValueForEntireGrid(Vector2(2.0f, 0.0f));
    wind.createCloudRepulsionField(Vector2(0.1f, 9.9f));
    for (int y = 0; y < cells->height; ++y) {
        for (int x = 0; x < cells->width; ++x) {
            // The field reaches two columns to either side and three rows above the drain. From
            // cell (0, 0) that leaves columns 0 to 2 of row 0; without the clipping, negative
            // indices would write outside the array.
            bool const lifted = y == 0 && x <= 2;
            EXPECT_EQ(cell(wind, x, y), lifted ? Vector2(1.0f, 10.0f) : Vector2(2.0f, 0.0f)) << x << "," << y;
        }
    }
    // In the middle of a larger level: five columns and the four rows up to the drain.
    WindSimulation big(AABB(Vector2(0.0f, 0.0f), Vector2(25.0f, 25.0f)), &mWorld);
    // From column 5 and row 6 nothing is clipped: columns 3 to 7 and rows 3 to 6 make 5 * 4 = 20
    // cells. Smaller row numbers lie higher, so the field stands above the drain.
    big.createCloudRepulsionField(big.getGrid()->getCellPos(Tumbel::GridCell(5, 6)));
    int lifted = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // This grid was never filled, so any cell that is not still was written by the field.
            if (cell(big, x, y) != Vector2()) {
                ++lifted;
                EXPECT_TRUE(x >= 3 && x <= 7 && y >= 3 && y <= 6) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(lifted, 20);
}

TEST_F(WindSimulationTest, EmissionSetsTheRibbonAndFailsWhenThePoolIsFull) {
    WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &mWorld);
    struct Case {
        float perStep;
        float ribbon;
    };
    for (Case const& c : {Case{0.1f, 35.0f}, Case{0.4f, 56.0f}, Case{1.0f, 65.0f}}) {
        WindParticle* p = emit(wind, Vector2(), Vector2(c.perStep / kStep, 0.0f));
        ASSERT_NE(p, nullptr);
        // The tolerance is relative: an expected 35 accepts 32.55 to 37.45. Beyond the range of
        // the outer two cases speed no longer sets the length.
        EXPECT_NEAR(p->mRibbonLength, c.ribbon, c.ribbon * 0.07f);
        EXPECT_EQ(p->mNumOldPositions, WindParticle::MAX_NUM_OLD_POSITIONS);
        EXPECT_GE(p->mRibbonAlpha, 0.25f);
        EXPECT_LE(p->mRibbonAlpha, 0.85f);
        EXPECT_GE(p->mWavelengthFactor, 0.5f);
        EXPECT_LE(p->mAmplitudeFactor, 1.5f);
        EXPECT_EQ(p->mLifetime, -1.0f);
        EXPECT_EQ(p->mMass, 1.0f);
    }
    // The loop goes by the live count because three particles from the cases above already hold
    // slots, and with no update in between none of them can end.
    while (wind.getParticleSet()->getLiveCount() < WindSimulation::MAXIMUM_WIND_PARTICLES) {
        // ASSERT leaves the test on a failed emission; with EXPECT the live count would stop
        // rising and the loop would not finish.
        ASSERT_NE(emit(wind, Vector2(), Vector2(3.0f, 0.0f)), nullptr);
    }
    EXPECT_EQ(emit(wind, Vector2(), Vector2(3.0f, 0.0f)), nullptr);
    EXPECT_EQ(wind.getParticleSet()->getHighestIndex(), WindSimulation::MAXIMUM_WIND_PARTICLES - 1);
}

// Ribbon points start at the head and lie one ribbon length / 25 apart along the trail.
TEST_F(WindSimulationTest, RibbonPointsAreSpacedAlongTheTrail) {
    WindSimulation wind(AABB(Vector2(-40.0f, -40.0f), Vector2(40.0f, 40.0f)), &mWorld);
    WindParticle* p = emit(wind, Vector2(), Vector2(6.0f, 0.0f));
    // A length of 50 over 25 points gives a spacing of 2, twice that of the trail, so each ribbon
    // point has to skip a trail entry.
    p->mRibbonLength = 50.0f;
    p->mRibbonHead = Vector2(0.0f, 0.0f);
    // A straight trail going back along -x, 1 apart.
    for (size_t k = 0; k < p->mOldPositions.size(); ++k) {
        p->mOldPositions[k].head = Vector2(-1.0f * float(k + 1), 0.0f);
    }
    unsigned const count = wind._buildRibbonPoints(*p, WindParticle::RIBBON_POINT_COUNT);
    // Checked before the loop, since the points are read up to this count. The last of them lies
    // at -48, which the full trail still reaches.
    ASSERT_EQ(count, 25u);
    for (unsigned i = 0; i < count; ++i) {
        EXPECT_NEAR(wind.getRibbonPoints()[i].x, -2.0f * float(i), 1e-3f) << i;
    }
    // A short trail ends the ribbon early.
    p->setNumOldFramePositions(5);
    // Five entries end the trail at -5, so the points at 0, -2 and -4 fit and the next, at -6,
    // does not.
    EXPECT_EQ(wind._buildRibbonPoints(*p, WindParticle::RIBBON_POINT_COUNT), 3u);
}

TEST_F(WindSimulationTest, TrailResizeKeepsTheNewestAndRepeatsTheOldest) {
    WindParticle p;
    for (size_t k = 0; k < p.mOldPositions.size(); ++k) {
        // Each entry is marked with its own index, so after a resize its x tells which one was
        // kept.
        p.mOldPositions[k].position = Vector2(float(k), 0.0f);
    }
    p.setNumOldFramePositions(3);
    ASSERT_EQ(p.mOldPositions.size(), 3u);
    EXPECT_EQ(p.mOldPositions[2].position, Vector2(2.0f, 0.0f));
    p.setNumOldFramePositions(6);
    ASSERT_EQ(p.mOldPositions.size(), 6u);
    // Repeating the oldest position makes the added entries collapse onto the trail's end; default
    // ones would pull the ribbon to the map's origin.
    EXPECT_EQ(p.mOldPositions[5].position, Vector2(2.0f, 0.0f));
    EXPECT_EQ(p.mNumOldPositions, 6);
    TestSupport::LogCapture log;
    p.setNumOldFramePositions(0);
    // A request for zero is raised to one entry, so code that reads the first or last trail entry
    // always finds one.
    EXPECT_EQ(p.mOldPositions.size(), 1u);
}

} // namespace
