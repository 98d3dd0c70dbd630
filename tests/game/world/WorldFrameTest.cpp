// The frame of a loaded world: how many physics steps a frame runs, what a frame without
// steps still does, objects removed after the object update, allowTouches, and the same
// touches on the same seed giving the same world.
#include "tests/game/world/WorldFrameSupport.h"

#include "game/objects/InteractiveObject.h"

#include <cstring>

using namespace Tumbel;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// What the probes saw, kept outside them since a removed probe is deleted.
struct ProbeLog {
    std::vector<std::string> lines;
};

class Probe : public InteractiveObject {
public:
    Probe(std::string name, Vector2 const& position, ProbeLog& log)
        : InteractiveObject(position, 0.0f, Vector2(1.0f, 1.0f), -1, true, true), mName(std::move(name)),
          mLog(log) {
        addShape({Vector2(-2.0f, -2.0f), Vector2(2.0f, -2.0f), Vector2(2.0f, 2.0f), Vector2(-2.0f, 2.0f)});
        mAABB = Vostrel::AABB(position - Vector2(2.0f, 2.0f), position + Vector2(2.0f, 2.0f));
    }
    ~Probe() override { mLog.lines.push_back(mName + " deleted"); }
    void update(float) override { mLog.lines.push_back(mName + " update"); }
    void handleTouchDown(Vector2 const&) override { mLog.lines.push_back(mName + " down"); }
    void notifyObjectDestroyed(InteractiveObject* other) override {
        mLog.lines.push_back(mName + " hears " + static_cast<Probe*>(other)->mName);
    }

    std::string mName;
    ProbeLog& mLog;
};

class WorldFrameTest : public WorldFrameSupport::WorldFixture {
protected:
    World& loadDirt() {
        std::vector<std::string> rows = WorldFrameSupport::blankRows(40, 40);
        WorldFrameSupport::dirtFromRow(rows, 10);
        return load(rows);
    }

    // A hash of every live particle's kind, position and previous position and of every
    // cell's material and collision status.
    uint64_t worldHash() {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](void const* data, size_t size) {
            auto const* bytes = static_cast<unsigned char const*>(data);
            for (size_t i = 0; i < size; ++i) {
                h = (h ^ bytes[i]) * 1099511628211ull;
            }
        };
        for (int kind = 0; kind < TC::NUM_FLUID_TYPES; ++kind) {
            FluidParticleSet* set = mWorld->mFluidSim->getParticlesForFluid(kind);
            for (int i = 0; i <= set->getHighestIndex(); ++i) {
                FluidParticle const* p = set->getParticle(i);
                if (p->mAlive) {
                    mix(&kind, sizeof kind);
                    mix(&p->mPosition, sizeof p->mPosition);
                    mix(&p->mPrevPosition, sizeof p->mPrevPosition);
                }
            }
        }
        IndexGrid<World::MaterialInfo> const& grid = *mWorld->mMaterialGrid;
        for (int i = 0; i < grid.width * grid.height; ++i) {
            World::MaterialInfo const& info = grid.cells[i];
            mix(&info.material, 1);
            mix(&info.collisionStatus, 1);
        }
        return h;
    }

    // Outlives the world, which deletes the probes it still holds.
    ProbeLog mLog;
};

} // namespace

TEST_F(WorldFrameTest, FramesOfASixtiethRunOneAndTwoStepsAndATinyFrameNoneButStillDigsAndRemeshes) {
    World& world = loadDirt();
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        steps.push_back(frame());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), steps);
    EXPECT_NEAR(6.0f * TC::PhysicsUpdateRate, world.mLevelClock, 1e-5f);

    // A tap in a frame too short for a step: dug in preUpdate, meshed in postUpdate.
    float const clock = world.mLevelClock;
    Vector2 const tap = at(20, 25);
    ASSERT_EQ(World::COLLISION_FILLED, cell(20, 22).collisionStatus);
    world.handleTouchDown(0, tap);
    EXPECT_EQ(0, frame(0.001f));
    EXPECT_FLOAT_EQ(clock, world.mLevelClock);
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(20, 25));
    // The rebuilt collision edge runs round the hole: the dirt cell above it is an edge now.
    EXPECT_EQ(World::COLLISION_EDGE, cell(20, 21).collisionStatus);
}

TEST_F(WorldFrameTest, AnObjectFlaggedForRemovalIsUpdatedRemovedAndForgottenByTheOthersAndItsFinger) {
    World& world = loadDirt();
    ProbeLog& log = mLog;
    auto* a = new Probe("a", at(10, 5), log);
    auto* b = new Probe("b", at(20, 5), log);
    auto* c = new Probe("c", at(30, 5), log);
    world.mObjects.insert(world.mObjects.end(), {a, b, c});
    world.mLoading.mObjectsByName["b"] = b;

    world.handleTouchDown(0, at(20, 5));
    frame();
    ASSERT_EQ(1u, world.mTouch.mTouchOwners.count(0));
    EXPECT_EQ(1, world.mTouch.mTouchOwners[0].kind);
    EXPECT_EQ(b, world.mTouch.mTouchOwners[0].owner);

    log.lines.clear();
    b->mDead = true;
    // A frame of two steps: b goes after the first step's object update.
    frame();
    EXPECT_EQ((std::vector<std::string>{"a update", "b update", "c update", "a hears b", "c hears b", "b deleted",
                                        "a update", "c update"}),
              log.lines);
    EXPECT_EQ((std::vector<InteractiveObject*>{a, c}), world.mObjects);
    EXPECT_EQ(0u, world.mLoading.mObjectsByName.count("b"));
    EXPECT_EQ(0, world.mTouch.mTouchOwners[0].kind);
    EXPECT_EQ(nullptr, world.mTouch.mTouchOwners[0].owner);
    // The finger, owning nothing now, digs where it moves.
    world.handleTouchMoved(0, at(20, 20), at(20, 5));
    frame();
    EXPECT_EQ(TC::MATERIAL_EMPTY, material(20, 20));
}

TEST_F(WorldFrameTest, AllowTouchesDropsQueuedTouchesAndOwners) {
    World& world = loadDirt();
    world.handleTouchDown(0, at(20, 20));
    frame();
    world.handleTouchMoved(0, at(22, 20), at(20, 20));
    ASSERT_FALSE(world.mTouch.mTouchOwners.empty());
    world.allowTouches();
    EXPECT_TRUE(world.mTouch.mTouchQueue.empty());
    EXPECT_TRUE(world.mTouch.mTouchOwners.empty());
}

TEST_F(WorldFrameTest, TheSameSeedAndTouchesGiveTheSameWorld) {
    std::vector<std::string> rows = WorldFrameSupport::blankRows(50, 50);
    WorldFrameSupport::fillRect(rows, 10, 4, 30, 10, 'W');
    WorldFrameSupport::fillRect(rows, 30, 14, 45, 20, 'w');
    WorldFrameSupport::dirtFromRow(rows, 25);
    std::vector<WorldTouchScript::Step> script(4);
    script[0].kind = WorldTouchScript::Step::Drag;
    script[0].cells = {GridCell(35, 26), GridCell(35, 40), GridCell(15, 40)};
    script[1].kind = WorldTouchScript::Step::Tap;
    script[1].cells = {GridCell(20, 7)};
    script[2].kind = WorldTouchScript::Step::Wait;
    script[2].seconds = 0.5f;
    script[3].kind = WorldTouchScript::Step::Drag;
    script[3].cells = {GridCell(12, 6), GridCell(28, 6)};

    std::vector<uint64_t> hashes;
    for (int run = 0; run < 2; ++run) {
        std::srand(5);
        load(rows);
        WorldTouchScript player(script);
        player.play(*mStepper, 1.0f / 60.0f, 3.0f, [] { return false; });
        hashes.push_back(worldHash());
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}
