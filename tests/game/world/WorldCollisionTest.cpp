// The particle collision pass: leaving the level, algae, edges and filled cells, cooling
// on ice and warming on coal; and a stepped fluid against a meshed dirt wall.
#include "FluidTerrain.h"

#include "game/objects/InteractiveObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Tumbel;
using TerrainArt::ArtWorld;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// Cell (x, y) made an edge cell whose segment runs 0.3 below its centre (normal up), so
// a particle resting at the centre is in front of it and not moved.
void makeEdgeBelow(ArtWorld& t, int x, int y, int edgeMaterial) {
    World::MaterialInfo& info = t.at(x, y);
    Vector2 const c = FluidTerrain::centre(t, x, y);
    info.collisionStatus = World::COLLISION_EDGE;
    info.edgeFlags = static_cast<uint8_t>(edgeMaterial);
    info.edgeStart = c + Vector2(-0.4f, -0.3f);
    info.edgeEnd = c + Vector2(0.4f, -0.3f);
}

int effects(ArtWorld const& t) {
    return t.world->mEffects.mEffectParticles->mLiveCount;
}

} // namespace

TEST(WorldCollision, IceCoolsSlowWaterAndSteamAndCoalWarmsSlowWater) {
    struct Case {
        char const* what;
        TC::FluidType kind;
        int edgeMaterial;
        float speed;
        int passesBefore; // passes that leave the particle as it is (but maybe cooler)
        TC::FluidType becomes;  // after one more pass; NUM_FLUID_TYPES: frozen away
    } const cases[] = {
        {"slow water on ice freezes after 20 passes", TC::FLUID_WATER, TC::MATERIAL_ICE, 0.0f, 19,
         TC::NUM_FLUID_TYPES},
        {"steam condenses on the first slow touch", TC::FLUID_STEAM, TC::MATERIAL_ICE, 2.9f, 0, TC::FLUID_WATER},
        {"fast water never cools", TC::FLUID_WATER, TC::MATERIAL_ICE, 3.0f, 40, TC::FLUID_WATER},
        {"fast steam never condenses", TC::FLUID_STEAM, TC::MATERIAL_ICE, 3.5f, 40, TC::FLUID_STEAM},
        {"slow water on coal boils at once", TC::FLUID_WATER, TC::MATERIAL_COAL, 1.0f, 0, TC::FLUID_STEAM},
        {"fast water on coal stays", TC::FLUID_WATER, TC::MATERIAL_COAL, 3.0f, 40, TC::FLUID_WATER},
    };
    for (Case const& c : cases) {
        ArtWorld t = FluidTerrain::make("", 12, 12, false);
        World& w = *t.world;
        makeEdgeBelow(t, 5, 5, c.edgeMaterial);
        FluidParticle* p = FluidTerrain::add(t, c.kind, FluidTerrain::centre(t, 5, 5));
        ASSERT_TRUE(p) << c.what;
        Vector2 const at = p->mPosition;
        for (int pass = 0; pass < c.passesBefore; ++pass) {
            p->mVelocity = Vector2(c.speed, 0.0f);
            w._resolveParticleCollisions();
            ASSERT_TRUE(p->mAlive) << c.what << " pass " << pass;
            ASSERT_EQ(at, p->mPosition) << c.what;
        }
        if (c.speed < 3.0f && c.kind == TC::FLUID_WATER && c.edgeMaterial == TC::MATERIAL_ICE) {
            EXPECT_NEAR(-3.8f, p->mTemperature, 1e-4f) << c.what;
        } else {
            EXPECT_EQ(0.0f, p->mTemperature) << c.what;
        }
        p->mVelocity = Vector2(c.speed, 0.0f);
        w._resolveParticleCollisions();
        for (int kind = 0; kind < TC::NUM_FLUID_TYPES; ++kind) {
            EXPECT_EQ(kind == c.becomes ? 1 : 0, FluidTerrain::live(t, kind)) << c.what << " kind " << kind;
        }
        bool const froze = c.becomes == TC::NUM_FLUID_TYPES;
        EXPECT_EQ(froze ? 9 : 0, FluidTerrain::count(t, TC::MATERIAL_ICE)) << c.what;
        EXPECT_EQ(froze ? 1u : 0u, w.mFrozenWater.size()) << c.what;
    }
}

TEST(WorldCollision, ParticleDeepInRockWithNoEdgeGoesBackAlongItsTrail) {
    // A dirt column with no edge cells: every cell's nearby-edge index is -1 and its
    // segment is stale (a zero-length point and a far segment).
    ArtWorld t = FluidTerrain::make("....\n.#..\n.#..\n.#..\n.#..\n.#..\n....", 0, 0, false);
    World& w = *t.world;
    for (int y = 1; y <= 5; ++y) {
        t.at(1, y).cellIndex = -1;
        t.at(1, y).edgeStart = Vector2(100.0f, 100.0f);
        t.at(1, y).edgeEnd = Vector2(100.0f, 100.0f);
    }
    t.at(1, 1).edgeEnd = Vector2(-100.0f, 50.0f);
    FluidParticle* p = FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, 1, 1));
    for (int k = 0; k < FluidParticle::TRAIL_LENGTH; ++k) {
        p->mTrail[k] = FluidTerrain::centre(t, 1, 2 + std::min(k, 3)) + Vector2(0.1f * static_cast<float>(k), 0.0f);
    }
    p->mPrevPosition = p->mPosition - Vector2(0.05f, 0.1f);
    w._resolveParticleCollisions();
    ASSERT_TRUE(p->mAlive);
    EXPECT_EQ(p->mTrail[3], p->mPosition);
    EXPECT_NEAR(p->mTrail[3].x + 0.05f, p->mPrevPosition.x, 1e-5f);
    EXPECT_NEAR(p->mTrail[3].y + 0.1f, p->mPrevPosition.y, 1e-5f);

    // Cloud water in the same place has nowhere to go and is dropped.
    FluidParticle* cloudWater = FluidTerrain::add(t, TC::FLUID_CLOUDWATER, FluidTerrain::centre(t, 1, 1));
    std::copy(w.mMaterialGrid->cells, w.mMaterialGrid->cells + w.mMaterialGrid->count, w.mCloudGrid->cells);
    for (int k = 0; k < FluidParticle::TRAIL_LENGTH; ++k) {
        cloudWater->mTrail[k] = p->mTrail[k];
    }
    w._resolveParticleCollisions();
    EXPECT_FALSE(cloudWater->mAlive);
}

TEST(WorldCollision, FilledCellsAndEdgesResolveWithoutEverLeavingFiniteNumbers) {
    ArtWorld t = FluidTerrain::make("......\n......\n......\n......", 0, 0, false);
    World& w = *t.world;
    // An edge cell with a zero-length segment is never resolved against.
    Vector2 const c = FluidTerrain::centre(t, 2, 1);
    t.at(2, 1).collisionStatus = World::COLLISION_EDGE;
    t.at(2, 1).edgeStart = c;
    t.at(2, 1).edgeEnd = c;
    FluidParticle* p = FluidTerrain::add(t, TC::FLUID_WATER, c);
    p->mPrevPosition = c + Vector2(0.0f, 0.1f);
    w._resolveParticleCollisions();
    EXPECT_EQ(c, p->mPosition);
    EXPECT_EQ(c + Vector2(0.0f, 0.1f), p->mPrevPosition);

    // A filled cell whose trail reaches an open cell stops there; one whose trail meets an
    // edge cell is pushed in front of that cell's segment with its inward speed damped.
    t.at(4, 1).material = TC::MATERIAL_DIRT;
    t.at(4, 1).collisionStatus = World::COLLISION_FILLED;
    FluidParticle* q = FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, 4, 1));
    for (Vector2& trail : q->mTrail) {
        trail = FluidTerrain::centre(t, 4, 2);
    }
    w._resolveParticleCollisions();
    EXPECT_EQ(FluidTerrain::centre(t, 4, 2), q->mPosition);
    EXPECT_EQ(q->mPosition, q->mPrevPosition);

    Vector2 const top = FluidTerrain::centre(t, 4, 0);
    World::MaterialInfo& edge = t.at(4, 0);
    edge.collisionStatus = World::COLLISION_EDGE;
    edge.edgeStart = top + Vector2(-0.4f, -0.4f);
    edge.edgeEnd = top + Vector2(0.4f, -0.4f); // normal up
    q->mPosition = FluidTerrain::centre(t, 4, 1);
    q->mPrevPosition = q->mPosition + Vector2(-0.2f, 0.5f); // moving right and down
    for (Vector2& trail : q->mTrail) {
        trail = top;
    }
    w._resolveParticleCollisions();
    EXPECT_NEAR(top.y - 0.3f, q->mPosition.y, 1e-4f);
    Vector2 const v = q->mPosition - q->mPrevPosition;
    EXPECT_NEAR(0.2f, v.x, 1e-4f);  // along the edge: kept
    EXPECT_NEAR(0.1f, v.y, 1e-4f);  // into it: reflected and kept at 0.2
}

TEST(WorldCollision, WaterLeavingAtASideSplashesByTheExitClock) {
    ArtWorld t = FluidTerrain::make("", 12, 12, false);
    World& w = *t.world;
    Vector2 const max = w.mWorldBounds.mMax;
    Vector2 const min = w.mWorldBounds.mMin;
    auto leave = [&](TC::FluidType kind, Vector2 const& at) {
        FluidParticle* p = FluidTerrain::add(t, kind, at);
        w._resolveParticleCollisions();
        EXPECT_FALSE(p->mAlive);
    };
    // After a quiet second the first exit always splashes, and resets the clock.
    w.mEffects.mWaterExitClock = 1.5f;
    int before = effects(t);
    leave(TC::FLUID_WATER, Vector2(max.x + 0.5f, 0.0f));
    EXPECT_EQ(before + 1, effects(t));
    EXPECT_EQ(0.0f, w.mEffects.mWaterExitClock);
    // Later exits splash about one time in three.
    std::srand(11);
    before = effects(t);
    for (int k = 0; k < 90; ++k) {
        leave(TC::FLUID_WATER, Vector2(min.x - 0.5f, 1.0f));
    }
    int const splashes = effects(t) - before;
    EXPECT_GT(splashes, 15);
    EXPECT_LT(splashes, 45);
    // Only water through a side resets the clock.
    w.mEffects.mWaterExitClock = 1.5f;
    leave(TC::FLUID_STEAM, Vector2(max.x + 0.5f, 0.0f));
    leave(TC::FLUID_WATER, Vector2(0.0f, min.y - 0.5f));
    EXPECT_EQ(1.5f, w.mEffects.mWaterExitClock);
}

TEST(WorldCollision, AboveTheTopOnlyBonusLevelsLoseFluid) {
    ArtWorld t = FluidTerrain::make("", 12, 12, false);
    World& w = *t.world;
    Vector2 const max = w.mWorldBounds.mMax;
    w.mCeilingY = max.y + 1.0f;
    w.mTopLeftIsRock = false;
    FluidParticle* low = FluidTerrain::add(t, TC::FLUID_STEAM, Vector2(0.0f, max.y + 0.5f));
    FluidParticle* high = FluidTerrain::add(t, TC::FLUID_STEAM, Vector2(1.0f, max.y + 2.0f));
    w.mBonusLevel = false;
    w._resolveParticleCollisions();
    EXPECT_TRUE(low->mAlive && high->mAlive);
    w.mBonusLevel = true;
    w._resolveParticleCollisions();
    EXPECT_TRUE(low->mAlive);
    EXPECT_FALSE(high->mAlive);
}

TEST(WorldCollision, AlgaeEatsAllButSteamAndWaterMakesItGrow) {
    ArtWorld t = FluidTerrain::make("......\n..A...\n......", 0, 0, false);
    World& w = *t.world;
    Vector2 const algae = FluidTerrain::centre(t, 2, 1);
    FluidParticle* steam = FluidTerrain::add(t, TC::FLUID_STEAM, algae);
    FluidParticle* acid = FluidTerrain::add(t, TC::FLUID_ACIDWATER, algae);
    w._resolveParticleCollisions();
    EXPECT_TRUE(steam->mAlive);
    EXPECT_FALSE(acid->mAlive);
    EXPECT_EQ(1, FluidTerrain::count(t, TC::MATERIAL_ALGAE));
    w.mFluidSim->removeParticle(*steam);

    FluidParticle* water = FluidTerrain::add(t, TC::FLUID_WATER, algae);
    int const before = effects(t);
    w._resolveParticleCollisions();
    EXPECT_FALSE(water->mAlive);
    EXPECT_EQ(2, FluidTerrain::count(t, TC::MATERIAL_ALGAE));
    EXPECT_EQ(1u, w.mAlgaeDots.size());
    EXPECT_EQ(before + 1, effects(t)); // the bubble
}

TEST(WorldCollision, SteppedWaterNeverPassesThroughADirtWall) {
    // A rock box with a thick dirt wall in the middle; water thrown at the wall.
    std::string art;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool const frame = x < 2 || y < 2 || x >= 30 || y >= 30;
            art += frame ? 'R' : (x >= 16 && x <= 21 ? '#' : '.');
        }
        art += '\n';
    }
    ArtWorld t = FluidTerrain::make(art, 0, 0, true);
    World& w = *t.world;
    ASSERT_EQ(TC::MATERIAL_DIRT, t.material(18, 15));
    float const wallLeft = FluidTerrain::centre(t, 16, 0).x - 0.4f;
    std::vector<FluidParticle*> water;
    for (int y = 12; y < 22; ++y) {
        for (int x = 6; x < 14; ++x) {
            FluidParticle* p = FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, x, y));
            p->mPrevPosition = p->mPosition - Vector2(0.4f, 0.0f);
            water.push_back(p);
        }
    }
    float const dt = 1.0f / 60.0f;
    float reached = -1.0e9f;
    for (int step = 0; step < 300; ++step) {
        w.mFluidSim->updatePerFrame(dt);
        w.mFluidSim->update(dt);
        for (int pass = 0; pass < 2; ++pass) {
            w.mFluidSim->applyParticleConstraints();
            w._resolveParticleCollisions();
        }
        w._resolveObjectCollisions();
        for (FluidParticle* p : water) {
            if (!p->mAlive) {
                continue;
            }
            ASSERT_TRUE(FluidTerrain::finite(p->mPosition) && FluidTerrain::finite(p->mPrevPosition)) << step;
            ASSERT_LT(p->mPosition.x, wallLeft + 1.6f) << "step " << step;
            reached = std::max(reached, p->mPosition.x);
        }
    }
    EXPECT_GT(reached, wallLeft - 0.5f); // the water did hit the wall
    int alive = 0;
    for (FluidParticle* p : water) {
        alive += p->mAlive ? 1 : 0;
    }
    EXPECT_EQ(static_cast<int>(water.size()), alive);
}

namespace {

// An object with one triangle shape that counts the particles handed to it and keeps
// (consumes) them when asked.
class CountingObject : public InteractiveObject {
public:
    explicit CountingObject(bool consume)
        : InteractiveObject(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), -1, true, false), mConsume(consume) {
        addShape({Vector2(-2.0f, -2.0f), Vector2(2.0f, -2.0f), Vector2(-2.0f, 2.0f)});
        updateShapes();
    }
    void particleHasCollided(FluidSimulation&, FluidParticle&, int shapeIndex, bool& remove) override {
        ++calls;
        lastShape = shapeIndex;
        remove = mConsume;
    }
    int calls = 0;
    int lastShape = -1;
    bool mConsume;
};

} // namespace

TEST(WorldCollision, ObjectsTakeTheParticlesInsideTheirShapes) {
    struct Case {
        char const* what;
        int type;
        bool fluidsCollide;
        bool consume;
        int calls;
        int waterLeft;
    } const cases[] = {
        {"a consuming object", IO_TYPE_INTERACTIVE_OBJECT, true, true, 2, 1},
        {"an object that lets them pass", IO_TYPE_INTERACTIVE_OBJECT, true, false, 2, 3},
        {"not in fluid collisions", IO_TYPE_INTERACTIVE_OBJECT, false, true, 0, 3},
        {"a door", IO_TYPE_DOOR, true, true, 0, 3},
        {"a portal", IO_TYPE_PORTAL, true, true, 0, 3},
    };
    for (Case const& c : cases) {
        ArtWorld t = FluidTerrain::make("", 16, 16, false);
        World& w = *t.world;
        CountingObject object(c.consume);
        object.mType = c.type;
        object.mFluidsCollide = c.fluidsCollide;
        w.mObjects.push_back(&object);
        // Two inside the triangle, one inside its box but past the slanted side.
        FluidTerrain::add(t, TC::FLUID_WATER, Vector2(-1.0f, -1.0f));
        FluidTerrain::add(t, TC::FLUID_WATER, Vector2(-1.5f, 1.0f));
        FluidTerrain::add(t, TC::FLUID_WATER, Vector2(1.5f, 1.5f));
        w.mFluidSim->update(1.0f / 60.0f); // buckets them into the fluid grid
        w._resolveObjectCollisions();
        EXPECT_EQ(c.calls, object.calls) << c.what;
        EXPECT_EQ(c.waterLeft, FluidTerrain::live(t, TC::FLUID_WATER)) << c.what;
        EXPECT_TRUE(w.mDeleteList.empty()) << c.what;
        if (c.calls) {
            EXPECT_EQ(0, object.lastShape) << c.what;
        }
        w.mObjects.clear();
    }
}

// The constraint pass marks for the collision pass only the particles the terrain test
// finds busy; a particle it passes over must be one the collision pass leaves alone.
// One slow particle at a time, of every kind, on a lattice over a meshed level of every
// material and past its bounds.
TEST(WorldCollision, ParticlesTheTerrainTestPassesOverAreLeftAlone) {
    ArtWorld t = FluidTerrain::make("RRRRRRRRRR\nR..A....CR\nR.##..I..R\nR.##.AA..R\nR..CC.II.R\nRRRRRRRRRR",
                                    0, 0, true);
    World& w = *t.world;
    Vostrel::AABB const bounds = w.mWorldBounds;
    int busyActed = 0;
    for (int kind = 0; kind < TC::NUM_FLUID_TYPES; ++kind) {
        for (float y = bounds.mMin.y - 1.5f; y < bounds.mMax.y + 1.5f; y += 0.45f) {
            for (float x = bounds.mMin.x - 1.5f; x < bounds.mMax.x + 1.5f; x += 0.45f) {
                FluidParticle* p = FluidTerrain::add(t, static_cast<TC::FluidType>(kind), Vector2(x, y));
                ASSERT_TRUE(p);
                bool const busy = World::particleMeetsTerrain(&w, p->mPosition, kind);
                int const materials[] = {FluidTerrain::count(t, TC::MATERIAL_ALGAE),
                                         FluidTerrain::count(t, TC::MATERIAL_ICE)};
                int const before = effects(t);
                w._resolveParticleCollisions();
                bool const acted = !p->mAlive || p->mPosition != Vector2(x, y) ||
                                   p->mPrevPosition != Vector2(x, y) || p->mTemperature != 0.0f ||
                                   effects(t) != before ||
                                   materials[0] != FluidTerrain::count(t, TC::MATERIAL_ALGAE) ||
                                   materials[1] != FluidTerrain::count(t, TC::MATERIAL_ICE) ||
                                   FluidTerrain::live(t, kind) != 1;
                ASSERT_TRUE(busy || !acted) << "kind " << kind << " at " << x << ", " << y;
                busyActed += busy && acted ? 1 : 0;
                for (int k = 0; k < TC::NUM_FLUID_TYPES; ++k) {
                    FluidParticleSet* set = w.mFluidSim->getParticlesForFluid(k);
                    for (int i = 0; i <= set->getHighestIndex(); ++i) {
                        if (set->getParticle(i)->mAlive) {
                            w.mFluidSim->removeParticle(*set->getParticle(i));
                        }
                    }
                }
            }
        }
    }
    // The lattice reached the level's edges, its algae and its way out.
    EXPECT_GT(busyActed, 100);
}
