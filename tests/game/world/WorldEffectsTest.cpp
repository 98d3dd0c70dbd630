// The level effects: the spawn operations, the ambient effects of switches that acid broke,
// the per-step algae, coal, collectible, switch and pulse effects and the ice sparkle, on a
// world with a small map and its effect sets. Switches are seen through the world's
// switch-effect source, filled here with hand-made switch records.
#include "game/world/World.h"

#include "Vostrel/graphics/ParticleSet.h"
#include "game/objects/InteractiveObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace Tumbel;
using Vostrel::Particle;
using Vostrel::ParticleSet;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

constexpr float kStep = TC::PhysicsUpdateRate;

// The switches the test made, by the opaque handle the world keeps.
std::map<Switch*, World::SwitchEffectInfo>& fakeSwitches() {
    static std::map<Switch*, World::SwitchEffectInfo> switches;
    return switches;
}

bool fakeSwitchInfo(Switch* sw, World::SwitchEffectInfo& out) {
    auto it = fakeSwitches().find(sw);
    if (it == fakeSwitches().end()) {
        return false;
    }
    out = it->second;
    return true;
}

std::vector<Particle const*> liveParticles(ParticleSet const& set) {
    std::vector<Particle const*> live;
    for (int i = 0; i <= set.mHighestIndex; ++i) {
        if (set.mParticles[static_cast<size_t>(i)].mAlive) {
            live.push_back(&set.mParticles[static_cast<size_t>(i)]);
        }
    }
    return live;
}

std::set<int> texturesOf(ParticleSet const& set) {
    std::set<int> textures;
    for (Particle const* p : liveParticles(set)) {
        textures.insert(p->mTextureIndex);
    }
    return textures;
}

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::srand(11);
        world.reset(new World(0.8f, 80));
        world->_createGrids(40, 30);
        world->mEffects.mDigParticles = new ParticleSet(World::MAX_PARTICLES);
        world->mEffects.mEffectParticles = new ParticleSet(World::MAX_PARTICLES);
        world->mEffects.mTopParticles = new ParticleSet(World::MAX_TOP_PARTICLES);
        world->mEffects.mHazeParticles = new ParticleSet(World::MAX_HAZE_PARTICLES);
        world->mEffects.mAcidSmokeParticles = new ParticleSet(World::MAX_ACIDSMOKE_PARTICLES);
        world->mEffects.mCloudEffectParticles = new ParticleSet(World::MAX_CLOUD_EFFECT_PARTICLES);
        world->mDraw.mCoalGlowColors = {Vostrel::Color(255, 218, 148, 255), Vostrel::Color(255, 167, 0, 255),
                                        Vostrel::Color(150, 10, 0, 255)};
        World::switchEffectInfoSource() = &fakeSwitchInfo;
    }
    void TearDown() override {
        world.reset();
        World::switchEffectInfoSource() = nullptr;
        fakeSwitches().clear();
    }

    // A switch at the position driving the given objects; the handle is only a key.
    Switch* addSwitch(Vector2 const& at, bool acid, bool dead, std::vector<InteractiveObject*> connected) {
        Switch* handle = reinterpret_cast<Switch*>(&mHandles[fakeSwitches().size()]);
        World::SwitchEffectInfo& info = fakeSwitches()[handle];
        info.position = at;
        info.acidTouched = acid;
        info.dead = dead;
        info.connected = std::move(connected);
        world->mSwitches.push_back(handle);
        return handle;
    }
    InteractiveObject* addObject(Vector2 const& at) {
        mObjects.emplace_back(new InteractiveObject(at, 0.0f, Vector2(1.0f, 1.0f), -1, true, false));
        return mObjects.back().get();
    }

    std::unique_ptr<World> world;
    int mHandles[8] = {};
    std::vector<std::unique_ptr<InteractiveObject>> mObjects;
};

// What the acid spawns give every particle, and what sets them apart.
TEST_F(EffectsTest, AcidSpawnsShapeTheirParticles) {
    ParticleSet set(10);
    Vector2 const at(2.0f, -1.0f);
    World::spawnAcidSmoke(set, at, 3.0f, 4.0f, Vector2(2.0f, 2.0f), true);
    World::spawnAcidCrackle(set, at, Vector2(3.0f, 3.0f));
    World::spawnAcidContamination(set, at, Vector2(3.5f, 3.5f));
    std::vector<Particle const*> live = liveParticles(set);
    ASSERT_EQ(3u, live.size());

    Particle const& smoke = *live[0];
    EXPECT_GE(smoke.mTextureIndex, 57);
    EXPECT_LE(smoke.mTextureIndex, 59);
    EXPECT_NEAR(-0.025f, smoke.mPrevPosition.y - at.y, 1e-5f); // rises 0.025 per step
    EXPECT_LE(std::fabs(smoke.mPrevPosition.x - at.x), 0.015f + 1e-5f);
    EXPECT_GE(smoke.mSize.x, 1.5f - 1e-4f);
    EXPECT_LE(smoke.mSize.x, 2.5f + 1e-4f);
    EXPECT_GE(smoke.mLifetime, 3.0f);
    EXPECT_LE(smoke.mLifetime, 4.0f);
    EXPECT_FALSE(smoke.mGravityAffected);
    EXPECT_FLOAT_EQ(0.15f, smoke.mColorScale);

    struct Burst {
        Particle const* p;
        int texture;
        float speed;
    };
    for (Burst const& b : {Burst{live[1], 60, std::sqrt(0.02f)}, Burst{live[2], 61, 0.0286f * std::sqrt(2.0f) * 3.5f}}) {
        SCOPED_TRACE(b.texture);
        Particle const& p = *b.p;
        EXPECT_EQ(b.texture, p.mTextureIndex);
        Vector2 const v = p.mPosition - p.mPrevPosition;
        EXPECT_NEAR(b.speed, v.length(), 1e-4f);
        EXPECT_NEAR(v.x, p.mVelocity.x, 1e-6f); // the drift is the velocity
        EXPECT_NEAR(v.y, p.mVelocity.y, 1e-6f);
        EXPECT_EQ(Vector2(0.25f, 0.25f), p.mEndSize);
        EXPECT_FLOAT_EQ(0.0f, p.mFadeOutTime);
        EXPECT_TRUE(p.mGravityAffected);
        EXPECT_GE(p.mLifetime, 0.3f);
        EXPECT_LE(p.mLifetime, 0.6f);
        float const spin = std::fabs(p.mSpin) * 180.0f / 3.14159265f;
        EXPECT_GE(spin, 90.0f - 1e-3f);
        EXPECT_LE(spin, 179.0f + 1e-3f);
    }
}

// A slot keeps what its last particle was given; a new smoke puff is not faint because
// the one before it in that slot was.
TEST_F(EffectsTest, AReusedSlotStartsClean) {
    ParticleSet set(1);
    World::spawnAcidSmoke(set, Vector2(), 1.0f, 1.0f, Vector2(1.0f, 1.0f), true);
    set.removeParticle(0);
    World::spawnAcidSmoke(set, Vector2(), 1.0f, 1.0f, Vector2(1.0f, 1.0f), false);
    EXPECT_FLOAT_EQ(1.0f, set.mParticles[0].mColorScale);
    // A full set drops new effects silently.
    World::spawnAcidCrackle(set, Vector2(), Vector2(3.0f, 3.0f));
    EXPECT_EQ(1, set.mLiveCount);
}

TEST_F(EffectsTest, AFullTopSetDropsSpraysAndCrackles) {
    for (int i = 0; i < World::MAX_TOP_PARTICLES + 5; ++i) {
        world->_spawnWaterSpray(*world->mEffects.mEffectParticles, Vector2());
        World::spawnAcidCrackle(*world->mEffects.mTopParticles, Vector2(), Vector2(3.0f, 3.0f));
    }
    EXPECT_EQ(World::MAX_TOP_PARTICLES, world->mEffects.mTopParticles->mLiveCount);
    // The spray goes to the top set whatever set is named.
    EXPECT_EQ(0, world->mEffects.mEffectParticles->mLiveCount);
}

TEST_F(EffectsTest, WindHitsCloudWithThreeToEightSparks) {
    world->spawnWindHitCloud(Vector2(1.0f, 1.0f), Vector2(10.0f, 0.0f));
    std::vector<Particle const*> sparks = liveParticles(*world->mEffects.mCloudEffectParticles);
    EXPECT_GE(sparks.size(), 3u);
    EXPECT_LE(sparks.size(), 8u);
    for (Particle const* p : sparks) {
        EXPECT_EQ(60, p->mTextureIndex);
        EXPECT_NEAR(0.055f, p->mPosition.x - p->mPrevPosition.x, 1e-5f);
        EXPECT_FALSE(p->mGravityAffected);
    }
    world->spawnWindCrash(Vector2(), Vector2(1.0f, 0.0f));
    EXPECT_EQ(sparks.size(), liveParticles(*world->mEffects.mCloudEffectParticles).size());
}

// Switches that acid broke smoke and spark by themselves, at the switch and at the
// objects they drive; sound switches show nothing.
TEST_F(EffectsTest, AmbientSmokeAndSparksComeFromAcidBrokenSwitches) {
    InteractiveObject* gate = addObject(Vector2(5.0f, 2.0f));
    InteractiveObject* fan = addObject(Vector2(-5.0f, 2.0f));
    addSwitch(Vector2(0.0f, -3.0f), true, false, {gate, fan});
    addSwitch(Vector2(8.0f, 8.0f), false, false, {addObject(Vector2(9.0f, 9.0f))});

    world->_spawnAmbientSmoke(nullptr);
    std::vector<Particle const*> smoke = liveParticles(*world->mEffects.mAcidSmokeParticles);
    ASSERT_EQ(3u, smoke.size());
    for (Particle const* p : smoke) {
        EXPECT_GE(p->mTextureIndex, 57);
        EXPECT_LE(p->mTextureIndex, 59);
        EXPECT_GE(p->mLifetime, 4.0f);
        EXPECT_LE(p->mLifetime, 5.0f);
    }
    EXPECT_EQ(Vector2(0.0f, -3.0f), smoke[0]->mPosition);
    EXPECT_EQ(Vector2(5.0f, 2.0f), smoke[1]->mPosition);
    EXPECT_EQ(Vector2(-5.0f, 2.0f), smoke[2]->mPosition);

    world->_spawnAmbientSparks(nullptr);
    std::vector<Particle const*> sparks = liveParticles(*world->mEffects.mTopParticles);
    ASSERT_FALSE(sparks.empty());
    EXPECT_EQ(0u, sparks.size() % 2); // n per driven object
    EXPECT_LE(sparks.size(), 6u);
    EXPECT_EQ(std::set<int>{60}, texturesOf(*world->mEffects.mTopParticles));
    for (Particle const* p : sparks) {
        float const dx = std::min(std::fabs(p->mPosition.x - 5.0f), std::fabs(p->mPosition.x + 5.0f));
        EXPECT_LE(dx, 2.0f + 1e-4f);
        EXPECT_LE(std::fabs(p->mPosition.y - 2.0f), 2.0f + 1e-4f);
    }
}

// A switched-on flip switch pulses three times, at 0, 1/3 and 2/3 s, at itself and at each
// driven object that pulses with it, and then its entry is gone.
TEST_F(EffectsTest, SwitchPulsesAtZeroAThirdAndTwoThirdsOfASecond) {
    InteractiveObject* pulsing = addObject(Vector2(3.0f, 0.0f));
    InteractiveObject* quiet = addObject(Vector2(-3.0f, 0.0f));
    quiet->mPulseEnabled = false;
    Switch* sw = addSwitch(Vector2(0.0f, 1.0f), false, false, {pulsing, quiet});
    world->mEffects.mSwitchAnims[sw] = World::SwitchAnimInfo();

    std::vector<float> pulseTimes;
    int seen = 0;
    for (int step = 1; step <= 90; ++step) {
        world->_updateSwitchPulses(kStep);
        int const now = world->mEffects.mEffectParticles->mLiveCount;
        if (now != seen) {
            EXPECT_EQ(2, now - seen) << "step " << step;
            pulseTimes.push_back(static_cast<float>(step - 1) * kStep);
            seen = now;
        }
    }
    ASSERT_EQ(3u, pulseTimes.size());
    EXPECT_NEAR(0.0f, pulseTimes[0], kStep + 1e-4f);
    EXPECT_NEAR(1.0f / 3.0f, pulseTimes[1], kStep + 1e-4f);
    EXPECT_NEAR(2.0f / 3.0f, pulseTimes[2], kStep + 1e-4f);
    EXPECT_TRUE(world->mEffects.mSwitchAnims.empty());

    float const w = 10.0f * 0.8f;
    for (Particle const* p : liveParticles(*world->mEffects.mEffectParticles)) {
        EXPECT_TRUE(p->mTextureIndex == 55 || p->mTextureIndex == 56);
        EXPECT_EQ(Vector2(w, w), p->mSize);
        EXPECT_EQ(Vector2(3.0f * w, 3.0f * w), p->mEndSize);
        EXPECT_FLOAT_EQ(1.25f, p->mLifetime);
        EXPECT_EQ(p->mPosition, p->mPrevPosition);
        EXPECT_TRUE(p->mPosition == Vector2(0.0f, 1.0f) || p->mPosition == Vector2(3.0f, 0.0f));
    }
}

TEST_F(EffectsTest, RunningSwitchesPuffSteamOrCrackleWhenBroken) {
    Switch* running = addSwitch(Vector2(1.0f, 1.0f), false, false, {});
    world->mSwitchesAnimating.push_back(running);
    for (int i = 0; i < 300; ++i) {
        world->_updateRunningSwitchEffects();
    }
    int const puffs = world->mEffects.mEffectParticles->mLiveCount;
    EXPECT_GT(puffs, 60); // one step in three
    EXPECT_LT(puffs, 140);
    EXPECT_EQ(std::set<int>{36}, texturesOf(*world->mEffects.mEffectParticles));
    EXPECT_EQ(0, world->mEffects.mTopParticles->mLiveCount);

    // Broken by acid: crackles and smoke instead, none once it is dead.
    world->mSwitchesAnimating = {addSwitch(Vector2(1.0f, 1.0f), true, false, {})};
    for (int i = 0; i < 300; ++i) {
        world->_updateRunningSwitchEffects();
    }
    EXPECT_EQ(puffs, world->mEffects.mEffectParticles->mLiveCount);
    EXPECT_GT(world->mEffects.mTopParticles->mLiveCount, 0);
    EXPECT_GT(world->mEffects.mAcidSmokeParticles->mLiveCount, 0);
    int const crackles = world->mEffects.mTopParticles->mLiveCount;
    world->mSwitchesAnimating = {addSwitch(Vector2(1.0f, 1.0f), true, true, {})};
    for (int i = 0; i < 300; ++i) {
        world->_updateRunningSwitchEffects();
    }
    EXPECT_EQ(crackles, world->mEffects.mTopParticles->mLiveCount);
}

// Coal sparks draw with the two textures loading appends after the 80 effect textures,
// each with an undrawn haze puff; the glow runs through the three colours and back.
TEST_F(EffectsTest, CoalSparksUseTexturesEightyAndEightyOne) {
    for (int x = 0; x < 10; ++x) {
        World::CoalDot dot;
        dot.position = Vector2(static_cast<float>(x), 0.0f);
        world->mCoalDots[GridCell(x, 0)] = dot;
    }
    for (int step = 0; step < 400; ++step) {
        world->_updateCoalDots(kStep);
    }
    std::vector<Particle const*> sparks = liveParticles(*world->mEffects.mEffectParticles);
    ASSERT_GT(sparks.size(), 2u);
    EXPECT_EQ((std::set<int>{World::kCoalSparkTexture, World::kCoalSparkTexture + 1}),
              texturesOf(*world->mEffects.mEffectParticles));
    for (Particle const* p : sparks) {
        EXPECT_FALSE(p->mGravityAffected);
        EXPECT_NEAR(0.025f, p->mPosition.y - p->mPrevPosition.y, 1e-5f);
    }
    EXPECT_GT(world->mEffects.mHazeParticles->mLiveCount, 0);
    EXPECT_EQ(std::set<int>{0}, texturesOf(*world->mEffects.mHazeParticles));
}

TEST_F(EffectsTest, CoalGlowCyclesThroughItsColoursOverFiveSeconds) {
    World::CoalDot dot;
    dot.glowTimer = 0.0f;
    dot.glowingUp = true;
    world->mCoalDots[GridCell(0, 0)] = dot;
    World::CoalDot const& d = world->mCoalDots[GridCell(0, 0)];
    auto advance = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.125f)); ++i) {
            world->_updateCoalDots(0.125f);
        }
    };
    // (255,218,148) -> (255,167,0) -> (150,10,0) at 2.49 s, then back down.
    advance(0.625f);
    EXPECT_NEAR(0.625f, d.glowTimer, 1e-4f);
    EXPECT_EQ(Vostrel::Color(255, 218, 148).lerp(Vostrel::Color(255, 167, 0), 0.5f), d.color);
    advance(0.625f);
    EXPECT_EQ(Vostrel::Color(255, 167, 0), d.color);
    advance(1.25f); // reaches 2.5: held at 2.49 and turning down
    EXPECT_FALSE(d.glowingUp);
    EXPECT_NEAR(2.49f, d.glowTimer, 1e-4f);
    EXPECT_EQ(Vostrel::Color(255, 167, 0).lerp(Vostrel::Color(150, 10, 0), std::fmod(2.49f, 1.25f) / 1.25f), d.color);
    advance(2.5f); // back down to 0 and turning up again
    EXPECT_TRUE(d.glowingUp);
    EXPECT_EQ(Vostrel::Color(255, 218, 148), d.color);
}

TEST_F(EffectsTest, AlgaeGrowThenRock) {
    World::AlgaeDot dot;
    dot.fullSize = Vector2(2.0f, 2.0f);
    dot.size = dot.fullSize;
    dot.rockingSpeed = 0.02f;
    world->mAlgaeDots[GridCell(1, 1)] = dot;
    World::AlgaeDot const& d = world->mAlgaeDots[GridCell(1, 1)];
    for (int i = 0; i < 4; ++i) {
        world->_updateAlgaeDots(0.125f);
    }
    EXPECT_FLOAT_EQ(0.5f, d.timer);
    world->_updateAlgaeDots(0.125f);
    EXPECT_NEAR(0.52f, d.timer, 1e-4f); // grown: the rocking speed per step, not the step
}

// Two steps after a collectible is found, a ring of ten puffs flies out from it.
TEST_F(EffectsTest, TheCollectibleRingComesTwoStepsLater) {
    world->mEffects.mPulseCountdown = 2;
    world->mEffects.mPulsePosition = Vector2(4.0f, 4.0f);
    world->_updateCollectiblePulse();
    EXPECT_EQ(0, world->mEffects.mEffectParticles->mLiveCount);
    world->_updateCollectiblePulse();
    EXPECT_EQ(-1, world->mEffects.mPulseCountdown);
    std::vector<Particle const*> ring = liveParticles(*world->mEffects.mEffectParticles);
    ASSERT_EQ(10u, ring.size());
    for (Particle const* p : ring) {
        EXPECT_EQ(36, p->mTextureIndex);
        EXPECT_FLOAT_EQ(180.0f, p->mAngle);
        EXPECT_NEAR(0.8f, (p->mPosition - p->mPrevPosition).length(), 1e-5f);
    }
    world->_updateCollectiblePulse();
    EXPECT_EQ(10, world->mEffects.mEffectParticles->mLiveCount);
}

// Much ice sparkles every 0.25 s; a single ice cell with chance 0.05 each time.
TEST_F(EffectsTest, IceSparklesAtMostFourTimesASecond) {
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 6; ++y) {
            world->mFrozenWater[GridCell(x, y)] = 1;
        }
    }
    for (int i = 0; i < 20; ++i) {
        world->_updateCoolingElementSparkle(0.1f);
    }
    std::vector<Particle const*> sparkles = liveParticles(*world->mEffects.mTopParticles);
    EXPECT_EQ(7u, sparkles.size()); // at 0, 0.3, 0.6, ... 1.8 s
    for (Particle const* p : sparkles) {
        EXPECT_GE(p->mTextureIndex, 77);
        EXPECT_LE(p->mTextureIndex, 79);
        EXPECT_EQ(Vector2(4.0f, -4.0f), p->mSize);
        EXPECT_FLOAT_EQ(1.2f, p->mFadeOutTime);
        EXPECT_FALSE(p->mGravityAffected);
    }

    world->mEffects.mTopParticles->initParticles(World::MAX_TOP_PARTICLES);
    world->mFrozenWater = {{GridCell(3, 3), 1}};
    world->mEffects.mSparkleTimer = 0.0f;
    int sparkled = 0;
    for (int i = 0; i < 2000; ++i) {
        world->_updateCoolingElementSparkle(0.25f);
        sparkled = world->mEffects.mTopParticles->mLiveCount;
    }
    // 1000 chances of 0.05 (the sets are not stepped here, so every sparkle stays).
    EXPECT_GT(sparkled, 25);
    EXPECT_LT(sparkled, 80);
    Vector2 const centre = world->mGrid->getCellPos(GridCell(3, 3));
    EXPECT_EQ(centre, world->mEffects.mTopParticles->mParticles[0].mPosition);
}

} // namespace
