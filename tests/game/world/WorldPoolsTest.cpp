// Fluid pools and material patches: the flood fill, freezing and melting, boiling and
// condensing, pools turned to dirt, recoloured patches, filled discs and shattered ice.
#include "FluidTerrain.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace Tumbel;
using TerrainArt::ArtWorld;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// The flood fill as a plain scan of the whole set for every member.
std::vector<FluidParticle*> scannedPool(World& w, FluidParticle& start, float hScale, FluidParticleSet& set) {
    std::vector<FluidParticle*> pool{&start};
    std::set<int> joined;
    float const r = hScale * start.mInteractionRadius;
    for (size_t m = 0; m < pool.size(); ++m) {
        for (int j = 0; j <= set.getHighestIndex(); ++j) {
            FluidParticle* q = set.getParticle(j);
            if (q->mAlive && q != pool[m] && q != &start && !joined.count(j) &&
                w.isParticleNeighboring(w.mMaterialGrid, *q, *pool[m], r * r)) {
                joined.insert(j);
                pool.push_back(q);
            }
        }
    }
    return pool;
}

std::vector<FluidParticle*> poolOf(World& w, FluidParticle& p, float hScale = TC::POOL_H_SCALE_STANDARD) {
    std::vector<FluidParticle*> pool;
    w._findFluidPool<true>(p, hScale, pool);
    return pool;
}

} // namespace

TEST(WorldPools, FloodFillKeepsTheMembersAndJoinOrderOfAFullScan) {
    // Water scattered over a field with rock blocks, some slots freed again; every start
    // particle's pool must match the full scan, member for member and in order.
    ArtWorld t = FluidTerrain::make("", 48, 48, false);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(2, 45);
    for (int k = 0; k < 40; ++k) {
        t.at(cell(random), cell(random)).material = TC::MATERIAL_ROCK;
    }
    std::uniform_real_distribution<float> coord(-16.0f, 16.0f);
    std::vector<FluidParticle*> added;
    for (int k = 0; k < 300; ++k) {
        added.push_back(FluidTerrain::add(t, TC::FLUID_WATER, Vector2(coord(random), coord(random))));
    }
    for (int k = 0; k < 300; k += 7) {
        t.world->mFluidSim->removeParticle(*added[static_cast<size_t>(k)]);
    }
    FluidParticleSet& set = *t.world->mFluidSim->getParticlesForFluid(TC::FLUID_WATER);
    int compared = 0;
    for (int k = 1; k < 300; k += 13) {
        FluidParticle& start = *added[static_cast<size_t>(k)];
        if (!start.mAlive) {
            continue;
        }
        for (float h : {0.7f, 1.5f, 2.0f}) {
            EXPECT_EQ(scannedPool(*t.world, start, h, set), poolOf(*t.world, start, h)) << k << " " << h;
            ++compared;
        }
    }
    EXPECT_GT(compared, 30);
}

TEST(WorldPools, ARockWallSplitsAPoolInTwo) {
    // Three columns of rock; the particles on either side are 3.2 apart (beyond two cells,
    // within the 3.75 radius) with rock at their midpoint.
    std::string art;
    for (int y = 0; y < 20; ++y) {
        art += std::string(9, '.') + "RRR" + std::string(8, '.') + "\n";
    }
    ArtWorld t = FluidTerrain::make(art, 20, 20, false);
    std::vector<FluidParticle*> left;
    std::vector<FluidParticle*> right;
    for (int y = 8; y <= 10; ++y) {
        left.push_back(FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, 8, y)));
        right.push_back(FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, 12, y)));
    }
    std::vector<FluidParticle*> const leftPool = poolOf(*t.world, *left[0]);
    EXPECT_EQ(3u, leftPool.size());
    EXPECT_EQ(std::set<FluidParticle*>(left.begin(), left.end()),
              std::set<FluidParticle*>(leftPool.begin(), leftPool.end()));
    EXPECT_EQ(3u, poolOf(*t.world, *right[1]).size());
    // Without the wall it is one pool.
    for (int y = 0; y < 20; ++y) {
        t.at(10, y).material = 0;
    }
    EXPECT_EQ(6u, poolOf(*t.world, *left[0]).size());
    // The other operations report the pool size they worked on.
    EXPECT_EQ(6, t.world->changePoolType(*left[0], TC::FLUID_STEAM));
    EXPECT_EQ(6, FluidTerrain::live(t, TC::FLUID_WATER));
}

TEST(WorldPools, OneWaterParticleFreezesIntoAtMostNineCellsAndMeltsBackIntoOne) {
    struct Case {
        char const* what;
        int x, y;
        int iceCells;
    } const cases[] = {
        {"open field", 10, 10, 9},
        {"corner of the grid", 19, 0, 4},
        {"next to rock", 2, 10, 6},
    };
    for (Case const& c : cases) {
        std::string art;
        for (int y = 0; y < 20; ++y) {
            art += "RR" + std::string(18, '.') + "\n";
        }
        ArtWorld t = FluidTerrain::make(art, 20, 20, false);
        FluidParticle* p = FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, c.x, c.y));
        ASSERT_TRUE(p);
        int const ice = FluidTerrain::count(t, TC::MATERIAL_ICE);
        EXPECT_EQ(1, t.world->changePoolTemperature(*p, World::TEMP_COLDER, TC::POOL_H_SCALE_STANDARD, true))
            << c.what;
        EXPECT_EQ(0, FluidTerrain::live(t, TC::FLUID_WATER)) << c.what;
        EXPECT_EQ(c.iceCells, FluidTerrain::count(t, TC::MATERIAL_ICE) - ice) << c.what;
        ASSERT_EQ(1u, t.world->mFrozenWater.size()) << c.what;
        EXPECT_EQ(1, t.world->mFrozenWater[GridCell(c.x, c.y)]) << c.what;

        // Melting from any cell of the patch returns the one particle.
        GridCell const edge(c.x, c.y + 1);
        t.world->changeMaterialPoolTemperature(edge, World::TEMP_WARMER);
        EXPECT_EQ(1, FluidTerrain::live(t, TC::FLUID_WATER)) << c.what;
        EXPECT_EQ(0, FluidTerrain::count(t, TC::MATERIAL_ICE)) << c.what;
        EXPECT_TRUE(t.world->mFrozenWater.empty()) << c.what;
    }
}

TEST(WorldPools, TemperatureChangesByFluid) {
    ArtWorld t = FluidTerrain::make("", 20, 20, false);
    World& w = *t.world;
    // Two touching water particles boil together.
    FluidParticle* a = FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, 10, 10));
    FluidTerrain::add(t, TC::FLUID_WATER, FluidTerrain::centre(t, 11, 10));
    EXPECT_EQ(2, w.changePoolTemperature(*a, World::TEMP_WARMER, TC::POOL_H_SCALE_STANDARD, true));
    EXPECT_EQ(0, FluidTerrain::live(t, TC::FLUID_WATER));
    EXPECT_EQ(2, FluidTerrain::live(t, TC::FLUID_STEAM));
    // Steam condenses and warms to nothing; acid neither boils nor freezes.
    FluidParticle* steam = w.mFluidSim->getParticlesForFluid(TC::FLUID_STEAM)->getParticle(0);
    ASSERT_TRUE(steam->mAlive);
    EXPECT_EQ(2, w.changePoolTemperature(*steam, World::TEMP_WARMER, TC::POOL_H_SCALE_STANDARD, true));
    EXPECT_EQ(2, FluidTerrain::live(t, TC::FLUID_STEAM));
    EXPECT_EQ(2, w.changePoolTemperature(*steam, World::TEMP_COLDER, TC::POOL_H_SCALE_STANDARD, true));
    EXPECT_EQ(2, FluidTerrain::live(t, TC::FLUID_WATER));
    FluidParticle* acid = FluidTerrain::add(t, TC::FLUID_ACIDWATER, FluidTerrain::centre(t, 3, 3));
    acid->mTemperature = -2.0f;
    for (auto change : {World::TEMP_WARMER, World::TEMP_COLDER}) {
        EXPECT_EQ(1, w.changePoolTemperature(*acid, change, TC::POOL_H_SCALE_STANDARD, true));
    }
    EXPECT_EQ(1, FluidTerrain::live(t, TC::FLUID_ACIDWATER));
    EXPECT_EQ(0, FluidTerrain::count(t, TC::MATERIAL_ICE));
    w.changePoolTemperature(*acid, World::TEMP_RESET, TC::POOL_H_SCALE_STANDARD, true);
    EXPECT_EQ(0.0f, acid->mTemperature);
}

TEST(WorldPools, PoolToDirtFillsFiveByFiveForSteamAndThreeByThreeOtherwise) {
    struct Case {
        TC::FluidType kind;
        TC::MaterialType material;
        int dirt;
    } const cases[] = {
        {TC::FLUID_STEAM, TC::MATERIAL_DIRT, 25},
        {TC::FLUID_WATER, TC::MATERIAL_DIRT, 9},
        {TC::FLUID_ACIDWATER, TC::MATERIAL_DIRT, 9},
        {TC::FLUID_WATER, TC::MATERIAL_ICE, 0}, // only dirt is supported
    };
    for (Case const& c : cases) {
        ArtWorld t = FluidTerrain::make("", 20, 20, false);
        FluidParticle* p = FluidTerrain::add(t, c.kind, FluidTerrain::centre(t, 10, 10));
        EXPECT_EQ(1, t.world->changePoolToMaterial(t.grid(), *p, c.material, TC::POOL_H_SCALE_STANDARD));
        EXPECT_EQ(c.dirt, FluidTerrain::count(t, TC::MATERIAL_DIRT)) << c.kind;
        EXPECT_EQ(c.dirt ? 0 : 1, FluidTerrain::live(t, c.kind)) << c.kind;
        EXPECT_EQ(c.dirt ? 1u : 0u, t.world->mDirtPoolCells.size()) << c.kind;
        if (c.dirt) {
            // And back: the booked cell gives one particle of the fluid asked for.
            t.world->changeMaterialToPoolType(t.grid(), GridCell(10, 10), TC::MATERIAL_DIRT, TC::FLUID_ACIDWATER);
            EXPECT_EQ(0, FluidTerrain::count(t, TC::MATERIAL_DIRT));
            EXPECT_EQ(1, FluidTerrain::live(t, TC::FLUID_ACIDWATER));
            EXPECT_TRUE(t.world->mDirtPoolCells.empty());
        }
    }
}

TEST(WorldPools, RecolouringMovesTheBooks) {
    ArtWorld t = FluidTerrain::make("....\n.II.\n.II.\n....", 0, 0, false);
    World& w = *t.world;
    w.mFrozenWater[GridCell(1, 1)] = 2;
    w.changeMaterialToDifferentMaterialType(t.grid(), GridCell(2, 2), TC::MATERIAL_ICE, TC::MATERIAL_DIRT);
    EXPECT_EQ("....\n.##.\n.##.\n....\n", t.art());
    EXPECT_TRUE(w.mFrozenWater.empty());
    EXPECT_EQ(2, w.mDirtPoolCells[GridCell(1, 1)]);
    // Recolouring the open space around books every cell of it as dirt.
    w.changeMaterialToDifferentMaterialType(t.grid(), GridCell(0, 0), TC::MATERIAL_EMPTY, TC::MATERIAL_DIRT);
    EXPECT_EQ(16, FluidTerrain::count(t, TC::MATERIAL_DIRT));
    EXPECT_EQ(13u, w.mDirtPoolCells.size());
}

TEST(WorldPools, DiscsAndShatteredIceStayInsideTheGrid) {
    ArtWorld t = FluidTerrain::make("", 12, 12, false);
    World& w = *t.world;
    // A disc of radius 2 cells at a corner: only the cells whose centre is nearer.
    w.createAreaOfMaterialAtPosition(t.grid(), FluidTerrain::centre(t, 0, 0), TC::MATERIAL_DIRT, 1.7f);
    EXPECT_EQ(6, FluidTerrain::count(t, TC::MATERIAL_DIRT)); // offsets with dx^2 + dy^2 < 4.5
    for (auto const& entry : w.mDirtPoolCells) {
        EXPECT_EQ(entry.first.x % 3, entry.first.y % 3);
        EXPECT_EQ(1, entry.second);
    }
    // Ice at the border shatters without reaching outside.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            t.at(x, y).material = TC::MATERIAL_ICE;
        }
    }
    w.removeIceCell(GridCell(11, 0));
    EXPECT_EQ(144 - 9, FluidTerrain::count(t, TC::MATERIAL_ICE));
    EXPECT_EQ(TC::MATERIAL_EMPTY, t.material(9, 2));
    EXPECT_EQ(TC::MATERIAL_ICE, t.material(8, 0));
}
