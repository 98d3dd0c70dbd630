// The wind's object pass inside a running wind simulation: decay zones end wind within
// about a second (a breeze keeps it alive while inside), objects ahead turn it aside.
#include "game/objects/InteractiveObject.h"
#include "game/objects/WindDecayZone.h"
#include "game/objects/WindObjectPass.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "tests/game/objects/ObjectTestSupport.h"
#include "tests/game/simulation/WindTestWorld.h"

#include <memory>

#include <gtest/gtest.h>

using Tumbel::InteractiveObject;
using Tumbel::WindParticle;
using Vostrel::Vector2;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// An empty material map whose object pass runs over a list of level objects.
class ObjectWindWorld : public TestSupport::WindTestWorld {
public:
    ObjectWindWorld() : WindTestWorld(std::vector<std::string>(100, std::string(100, '.'))) {}
    void resolveWindParticleVsObjects(Tumbel::WindSimulation& wind, WindParticle& particle) override {
        Tumbel::resolveWindParticleVsObjects(wind, particle, objects);
    }
    std::vector<InteractiveObject*> objects;
};

class WindObjectSceneTest : public ::testing::Test {
protected:
    void SetUp() override { std::srand(11); }
    // A square zone (side 2 x half) at the point.
    static std::unique_ptr<Tumbel::WindDecayZone> zone(Vector2 at, float half, bool windCollision) {
        auto z = std::make_unique<Tumbel::WindDecayZone>(at, 0.0f, Vector2(1, 1));
        z->addShape({{-half, -half}, {-half, half}, {half, half}, {half, -half}});
        z->setProperties(ObjectTest::props({{"WindCollision", windCollision ? 1 : 0}}));
        return z;
    }
    // One particle blowing along +x at 18 units a second from the point.
    WindParticle* blow(Vector2 from, Vector2 step = Vector2(0.3f, 0)) {
        Vector2 previous = from - step;
        return wind.addParticle(1.0f, from, previous, 200.0f);
    }
    // Steps until the particle dies; the seconds taken (or the limit).
    float runUntilDead(WindParticle* p, float limit) {
        float t = 0.0f;
        while (p->mAlive && t < limit) {
            wind.update(kDt);
            t += kDt;
        }
        return t;
    }

    ObjectWindWorld world;
    Tumbel::WindSimulation wind{Vostrel::AABB(Vector2(-50, -50), Vector2(50, 50)), &world};
};

TEST_F(WindObjectSceneTest, ZoneThatCollidesWithWindKillsItWithinAboutASecond) {
    auto on = zone(Vector2(0, 0), 3.0f, true);
    world.objects = {on.get()};
    WindParticle* p = blow(Vector2(-12, 0));
    ASSERT_NE(p, nullptr);
    bool curled = false;
    float entered = -1.0f;
    float t = 0.0f;
    while (p->mAlive && t < 3.0f) {
        wind.update(kDt);
        t += kDt;
        if (p->mDying && entered < 0.0f) {
            entered = t;
            curled = p->mBeginCurl && p->mFastFade;
        }
    }
    EXPECT_FALSE(p->mAlive);
    EXPECT_TRUE(curled) << "a short, fast-fading curl";
    EXPECT_GT(entered, 0.0f);
    EXPECT_LT(t - entered, 1.1f);

    auto off = zone(Vector2(0, 0), 3.0f, false);
    world.objects = {off.get()};
    WindParticle* q = blow(Vector2(-12, 0));
    runUntilDead(q, 1.5f);
    EXPECT_TRUE(q->mAlive) << "a zone without wind collision lets wind through";
    EXPECT_FALSE(q->mDying);
}

TEST_F(WindObjectSceneTest, UnderABreezeWindInsideAZoneLivesOnUntilItLeaves) {
    auto big = zone(Vector2(0, 0), 40.0f, true);
    world.objects = {big.get()};
    wind.setBreezeOn(true);
    WindParticle* p = blow(Vector2(-30, 0), Vector2(0.05f, 0)); // 3 units a second: 1.5 s stays inside
    runUntilDead(p, 1.5f);
    EXPECT_TRUE(p->mAlive);
    EXPECT_TRUE(p->mDying);
    EXPECT_GT(p->mLifetime, 0.9f) << "set back to a second at every step inside";
}

TEST_F(WindObjectSceneTest, ObjectAheadTurnsTheWindAside) {
    // A diamond across the path: the wind meets its upper-left face at 45 degrees.
    InteractiveObject wall(Vector2(0, 0), 0.0f, Vector2(1, 1), -1, true, false);
    wall.addShape({{0, -8}, {-8, 0}, {0, 8}, {8, 0}});
    wall.mWindCollision = true;
    world.objects = {&wall};
    WindParticle* p = blow(Vector2(-20, 2));
    for (int i = 0; i < 50 && p->mAlive; ++i) { // its look-ahead meets the face after 30
        wind.update(kDt);
    }
    ASSERT_TRUE(p->mAlive);
    Vector2 const heading = (p->mPosition - p->mPrevPosition).normalisedCopy();
    EXPECT_GT(heading.y, 0.05f) << "bent up along the face";
}

} // namespace
