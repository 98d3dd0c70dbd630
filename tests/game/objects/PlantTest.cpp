// Plants: loading, growth by water, withering by acid, leaves in the wind, flowers,
// sound-loop states and achievements; wind decay zones and the wind's object pass.
#include "game/objects/Plant.h"
#include "game/objects/WindDecayZone.h"
#include "game/objects/WindObjectPass.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/RibbonSprite.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindSimulation.h"
#include "game/world/World.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/content/ContentTestHelpers.h"
#include "tests/game/objects/ObjectTestSupport.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using namespace ObjectTest;
using Tumbel::InteractiveObject;
using Tumbel::LeafInfo;
using Tumbel::Plant;
using Tumbel::WindDecayZone;
using Tumbel::WindParticle;
using Vostrel::Vector2;
using SEI = Vostrel::SoundEffectInstance;
namespace TC = TumbelConstants;

namespace {

// Drives plants by hand: drops go straight into particleHasCollided and time moves in steps of
// 1/60 s, so a test decides when growth, withering and blooming happen. A drop mostly queues a
// step that plays during later updates, which is why hit is usually followed by run. PlantTest
// supplies sprite files in memory, a world with a fluid simulation and a record of group sounds;
// the checks read the plant's own fields, that record and the loop states in world.mSounds.
// WindObjectPassTest adds single wind particles, passed through resolveWindParticleVsObjects
// against zones, a wall and plants.
constexpr float kDt = 1.0f / 60.0f;

// Sprite files whose animations have no frames: every name the plant plays exists.
std::string spriteFile(std::vector<std::string> const& names) {
    std::string out = "<?xml version=\"1.0\"?><Sprite>";
    for (auto const& name : names) {
        out += "<Animation name=\"" + name + "\"/>";
    }
    return out + "</Sprite>";
}

// Plants made by plant() share one world and, unless told otherwise, identity 7, which is the key
// of their grow and shrink loops in world.mSounds.
class PlantTest : public MemoryFilesTest {
protected:
    void SetUp() override {
        MemoryFilesTest::SetUp();
        std::srand(7);
        files.put(Plant::PLANT_SPRITE_FILENAME, spriteFile({"IDLE", "DEATH"}));
        files.put(Plant::LEAF_SPRITE_FILENAME, spriteFile({"IDLE", "WIND", "DEATH"}));
        files.put(Plant::FLOWER_SPRITE_FILENAME, spriteFile({"IDLE", "DEATH"}));
        InteractiveObject::screenHooks().playGroupSound = [this](int group) { sounds.push_back(group); };
        Vostrel::AABB const box(Vector2(-60, -60), Vector2(60, 60));
        world.mFluidSim = new Tumbel::FluidSimulation(64, box, box, &world);
        Tumbel::GameSettings::currentLevelIsSandbox = true; // no database unless a test opens one
    }
    void TearDown() override {
        Tumbel::GameSettings::currentLevelIsSandbox = false;
        // The hook holds a pointer to this fixture and the hooks are shared by all objects, so it
        // must be gone before the fixture is.
        InteractiveObject::screenHooks() = Tumbel::ObjectScreenHooks();
        MemoryFilesTest::TearDown();
    }

    // A plant at the origin growing along (0, 1) turned by the angle, loaded as the world
    // would load it: its file's two sprites (hidden foot, bud), then loading finished.
    std::unique_ptr<Plant> plant(int maxLength, int startLength, float angle = 0.0f, int identity = 7) {
        auto p = std::make_unique<Plant>(Vector2(0, 0), angle, Vector2(3, 3), identity);
        p->setProperties(props({{"MaxLength", maxLength}, {"StartLength", startLength}}));
        p->addSprite(spriteWith({"IDLE"}), Vector2(0, 0), 0.0f, Vector2(1, 1), true, 0);
        // The bud goes second, as it is later fetched by its place in the list; its 1.3 offset is
        // the distance it keeps above mTop.
        p->addSprite(spriteWith({"IDLE", "DEATH"}), Vector2(0, 1.3f), 0.0f, Vector2(1, 1), true, 0);
        p->mWorld = &world;
        p->_initFinished();
        return p;
    }

    Tumbel::FluidParticle* drop(int kind, Vector2 at = Vector2(0, 0)) {
        // The kind also picks the mass from FluidDescriptions, so it has to be a valid index
        // there.
        return world.mFluidSim->addParticle(static_cast<TC::FluidType>(kind),
                                            TC::FluidDescriptions[kind].particleMass, at, at, 0.0f);
    }
    // The plant meets a drop; whether it was drunk (removed).
    bool hit(Plant& p, int kind, Vector2 at = Vector2(0, 0)) {
        // Starts false, so a true result can only have come from the plant.
        bool remove = false;
        p.particleHasCollided(*world.mFluidSim, *drop(kind, at), 0, remove);
        return remove;
    }
    static void run(Plant& p, float seconds) {
        // Rounded, not truncated: 0.6 / kDt can come out just under 36 and would lose a step.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) {
            p.update(kDt);
        }
    }
    // Measured to mTargetTop, where the current step is heading; mTop gets there as the step
    // plays.
    static float height(Plant const& p) { return (p.mTargetTop - p.mRibbonBase).length(); }

    Tumbel::World world{1.0f, 10};
    std::vector<int> sounds;
};

// ---- loading ---------------------------------------------------------------------

TEST_F(PlantTest, LoadingSetsLengthLeavesAndFlowersFromTheTwoLengths) {
    // Side 2 marks the top leaf; 0 and 1 alternate for the side leaves, one per eight full
    // segments. A maximum of 20 gives leaves for segments 8 and 16 plus the top, and 63 gives
    // seven plus the top. Flowers are there at loading if the plant starts grown and is tall
    // enough: 8 segments make 13.5, room for the one at about 7.7.
    struct Case {
        int maxLength, startLength;
        int length;
        bool grown;
        std::vector<int> sides;
        size_t flowers;
    } const cases[] = {
        {20, 1, 1, false, {0, 1, 2}, 0},                 // two side leaves and the top leaf
        {7, 1, 1, false, {2}, 0},                        // only the hidden top leaf
        {8, 10, 8, true, {0, 2}, 1},                     // starts fully grown at 8, its flower open
        {0, 0, 1, true, {2}, 0},                         // no usable maximum: one segment
        {100, 2, 2, false, {0, 1, 0, 1, 0, 1, 0, 2}, 0}, // limited to 63
    };
    for (Case const& c : cases) {
        auto p = plant(c.maxLength, c.startLength);
        SCOPED_TRACE(testing::Message() << c.maxLength << "/" << c.startLength);
        EXPECT_EQ(p->mLength, c.length);
        EXPECT_EQ(p->mFullyGrown, c.grown);
        EXPECT_LE(p->mMaxLength, Plant::TALLEST_PLANT_LENGTH);
        std::vector<int> sides;
        for (LeafInfo const& leaf : p->getLeaves()) {
            sides.push_back(leaf.mSide);
        }
        EXPECT_EQ(sides, c.sides);
        EXPECT_FALSE(p->getLeaves().back().mSprite->isVisible()) << "the top leaf is hidden";
        ASSERT_EQ(p->mFlowers.size(), c.flowers);
        for (Plant::Flower const& flower : p->mFlowers) {
            EXPECT_EQ(flower.mSprite->getLocalScale2D(), Vector2(0.14f, -0.14f)) << "open at once";
        }
        // Foot 3.6 below the object; top 1.5 + 1.5 per segment above the foot.
        EXPECT_EQ(p->mRibbonBase, Vector2(0, -3.6f));
        EXPECT_NEAR(height(*p), 1.5f + 1.5f * static_cast<float>(c.length), 1e-4f);
        // The texture spans the tallest plant, 63 segments, not this plant's own maximum: a length
        // of 8 shows 8 / 63, about 0.127 of it.
        EXPECT_NEAR(p->mTextureEnd, static_cast<float>(c.length) / 63.0f, 1e-6f);
        int shape = -1;
        EXPECT_TRUE(p->contains((p->mRibbonBase + p->mTop) * 0.5f, shape)) << "the stem collides";
        EXPECT_EQ(shape, p->mStemShapeIndex);
    }
}

TEST_F(PlantTest, AngleTurnsTheGrowthDirectionAndTheBud) {
    auto p = plant(20, 4, 1.5707964f); // turned a quarter anticlockwise: grows along -x
    EXPECT_NEAR(p->mGrowthDirection.x, -1.0f, 1e-6f);
    EXPECT_NEAR(p->mGrowthDirection.y, 0.0f, 1e-6f);
    // Less 1.5 for the first part and 4 x 1.5 for the segments, which ends at -3.9.
    EXPECT_NEAR(p->mTop.x, 3.6f - 1.5f - 6.0f, 1e-4f); // the foot lies 3.6 behind the object
    EXPECT_NEAR(p->getMainSprite(Plant::PLANT_TOP_SPRITE_INDEX)->getLocalAngleZ(), 1.5707964f, 1e-5f);
    EXPECT_EQ(p->getMainSprite(Plant::PLANT_TOP_SPRITE_INDEX)->getParent(), nullptr)
        << "the bud is in world space";
}

TEST_F(PlantTest, LeafWithinTheStartLengthIsPlacedOpenAtOnce) {
    auto p = plant(20, 10); // leaf 0 belongs to segment 8: already grown
    std::vector<LeafInfo> const leaves = p->getLeaves();
    EXPECT_TRUE(leaves[0].mPlaced);
    EXPECT_EQ(leaves[0].mSteps, 0);
    EXPECT_FLOAT_EQ(leaves[0].mSprite->getLocalAngleZ(), leaves[0].mFinalAngle);
    EXPECT_NEAR(std::fabs(leaves[0].mFinalAngle), 1.5707964f, 1e-5f) << "opened out to the side";
    EXPECT_FALSE(leaves[1].mPlaced) << "segment 16 is still to grow";
    // Counts the segments still to come before the leaf's own: 16 - 10 = 6. Leaf 0 is already past
    // that and stays at 0.
    EXPECT_EQ(leaves[1].mSteps, 6);
}

// ---- growth ----------------------------------------------------------------------

TEST_F(PlantTest, TenDropsQueueTenStepsThatPlayOneAfterAnother) {
    auto p = plant(40, 2);
    Vector2 const start = p->mTop;
    float const width = p->mWidth;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(hit(*p, TC::FLUID_WATER)) << "drunk";
    }
    // mLength counts the drops at once, 2 + 10 = 12, while the visible stem catches up one queued
    // step at a time.
    EXPECT_EQ(p->mPendingGrowthSteps, 10);
    EXPECT_EQ(p->mLength, 12);
    // Each step takes the growth time (0.12 s): after 0.6 s about five are done.
    run(*p, 0.6f);
    // 0.6 / 0.12 = 5 steps, but one may be part way and the first waits for an update to begin, so
    // 4 to 6 pass.
    float const grown = (p->mTop - start).length() / 1.5f;
    EXPECT_GT(grown, 4.0f);
    EXPECT_LT(grown, 6.0f);
    // 1.6 s in all covers the ten steps, which need 1.2 s, so the end state can be checked to
    // close limits.
    run(*p, 1.0f);
    EXPECT_EQ(p->mPendingGrowthSteps, 0);
    EXPECT_NEAR(p->mTop.x, start.x, 1e-5f);
    EXPECT_NEAR(p->mTop.y, start.y + 15.0f, 1e-4f);
    EXPECT_NEAR(p->mWidth, width + 10.0f * p->mWidthPerSegment, 1e-4f);
    EXPECT_NEAR(p->mTextureEnd, 12.0f / 63.0f, 1e-5f);
    int shape = -1;
    EXPECT_TRUE(p->contains(p->mTop + Vector2(0, 2.0f), shape))
        << "the stem polygon follows the top, over the bud";
    EXPECT_EQ(p->getMainSprite(Plant::PLANT_TOP_SPRITE_INDEX)->getLocalPosition2D(),
              p->mTop + Vector2(0, 1.3f));
}

TEST_F(PlantTest, FullyGrownPlantBloomsOnceAndLetsWaterAndOtherFluidsRunOff) {
    auto p = plant(10, 1); // 1.5 + 15 = 16.5 tall when grown: two flowers
    // Nine drops take the length from 1 to 10; the last three must add neither length nor steps.
    for (int i = 0; i < 12; ++i) {
        hit(*p, TC::FLUID_WATER);
    }
    EXPECT_EQ(p->mLength, 10) << "the length stays at the maximum";
    EXPECT_EQ(p->mPendingGrowthSteps, 9);
    run(*p, 2.0f);
    EXPECT_TRUE(p->mFullyGrown);
    ASSERT_EQ(p->mFlowers.size(), 2u);
    // About 7.7 and 15.4 along the stem, on opposite sides.
    Vector2 const a = p->mFlowers[0].mSprite->getLocalPosition2D() - p->mRibbonBase;
    Vector2 const b = p->mFlowers[1].mSprite->getLocalPosition2D() - p->mRibbonBase;
    EXPECT_NEAR(a.y, 7.7f, 0.51f);
    EXPECT_NEAR(b.y, 15.4f, 0.51f);
    EXPECT_FLOAT_EQ(a.x, 1.0f);
    EXPECT_FLOAT_EQ(b.x, -1.0f);
    // Both flowers together give one sound 123, and the further two seconds below must not bring
    // another.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 123), 1);
    run(*p, 2.0f);
    EXPECT_EQ(p->mFlowers[1].mSprite->getLocalScale2D(), Vector2(0.14f, -0.14f)) << "opened after its pop";
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 123), 1);

    // 3 below the top lies inside the stem, so the grown plant has to move the drop out.
    Tumbel::FluidParticle* water = drop(TC::FLUID_WATER, p->mTop - Vector2(0, 3.0f));
    Vector2 const at = water->mPosition;
    // Starts true, so false afterwards shows that the plant cleared it.
    bool remove = true;
    p->particleHasCollided(*world.mFluidSim, *water, p->mStemShapeIndex, remove);
    EXPECT_FALSE(remove) << "not drunk";
    EXPECT_NE(water->mPosition, at) << "pushed out";
    // A plant that can still grow, so that the refusal is down to the fluid and not to a full
    // length.
    auto young = plant(10, 1);
    Tumbel::FluidParticle* steam = drop(TC::FLUID_STEAM, young->mTop - Vector2(0, 1.0f));
    remove = true;
    young->particleHasCollided(*world.mFluidSim, *steam, young->mStemShapeIndex, remove);
    EXPECT_FALSE(remove);
    EXPECT_EQ(young->mPendingGrowthSteps, 0) << "steam does not feed it";
}

TEST_F(PlantTest, ShortGrownPlantWithoutFlowersBloomsOnlyOnce) {
    auto p = plant(2, 1); // 4.5 tall: too short for a flower
    hit(*p, TC::FLUID_WATER);
    run(*p, 3.0f);
    EXPECT_TRUE(p->mFullyGrown);
    EXPECT_TRUE(p->mFlowers.empty());
    // With no flowers, an empty list cannot tell that the plant has already bloomed; if blooming
    // went by that list, the sound would come again on later updates.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 123), 1);
}

// ---- withering -------------------------------------------------------------------

TEST_F(PlantTest, AcidKillsThenShrinksASegmentPerDropUntilTheStemBursts) {
    auto p = plant(20, 6); // 1.5 + 9 = 10.5 tall
    // One step is grown first, so the plant has an earlier top to go back to when the acid comes.
    hit(*p, TC::FLUID_WATER);
    run(*p, 0.5f);
    ASSERT_NEAR(height(*p), 12.0f, 1e-4f);
    float const grownWidth = p->mWidth;

    EXPECT_TRUE(hit(*p, TC::FLUID_ACIDWATER, p->mTop));
    EXPECT_TRUE(p->getIsDead());
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 120), 1);
    EXPECT_EQ(currentAnimation(p->getMainSprite(Plant::PLANT_TOP_SPRITE_INDEX)), "DEATH");
    for (LeafInfo const& leaf : p->getLeaves()) {
        EXPECT_TRUE(leaf.mFalling);
        EXPECT_EQ(currentAnimation(leaf.mSprite), "DEATH");
    }
    EXPECT_GT(p->mDeathParticles->mLiveCount, 3) << "damage particles";
    run(*p, 0.2f);
    EXPECT_NEAR(height(*p), 10.5f, 1e-4f) << "the first dying step goes back to the previous top";
    EXPECT_LT(p->mWidth, grownWidth);

    // One drop takes 1.5 off each time: 10.5 to 9, then to 7.5, both still above the limit of 6.
    float const expected[] = {9.0f, 7.5f};
    for (float h : expected) {
        hit(*p, TC::FLUID_ACIDWATER, p->mTop);
        run(*p, 0.2f);
        EXPECT_NEAR(height(*p), h, 1e-4f);
        EXPECT_FALSE(p->mDestroyed);
    }
    // At 6 units (measured roughly by the update, exactly by the next drop) it bursts.
    for (int drops = 0; drops < 2 && !p->mDestroyed; ++drops) {
        // The first of these drops takes 7.5 down to 6, which may already burst the stem; if not,
        // the second does.
        hit(*p, TC::FLUID_ACIDWATER, p->mTop);
        run(*p, 0.2f);
    }
    EXPECT_TRUE(p->mDestroyed) << "within 6 of its foot";
    EXPECT_TRUE(p->mWorldShapes.empty()) << "it stops colliding";
    EXPECT_FALSE(p->getMainSprite(Plant::PLANT_TOP_SPRITE_INDEX)->isVisible());
    EXPECT_FALSE(p->mRibbon->isVisible());
    // Stopped here, not paused as after an ordinary rest in growth.
    EXPECT_EQ(world.mSounds.mGrowSoundStates[7], SEI::ES_Stopped);
    EXPECT_EQ(world.mSounds.mShrinkSoundStates[7], SEI::ES_Stopped);

    // Leaves fade as they fall and leave the list once nearly transparent.
    run(*p, 4.0f);
    EXPECT_TRUE(p->getLeaves().empty());
    EXPECT_EQ(p->mDeathParticles->mLiveCount, 0) << "the burst is over";
}

TEST_F(PlantTest, AcidOnAShortStemBurstsItAtOnceWithAtMostThirtyParticles) {
    auto p = plant(20, 1); // 3 tall
    hit(*p, TC::FLUID_ACIDWATER);
    // 3 is already under the burst limit of 6, so the hit alone does it, with no update in
    // between.
    EXPECT_TRUE(p->mDestroyed);
    EXPECT_TRUE(p->getIsDead());
    EXPECT_EQ(p->mDeathParticles->mLiveCount, Plant::MAX_PLANT_DEATH_PARTICLES);
    for (Vostrel::Particle const& particle : p->mDeathParticles->mParticles) {
        EXPECT_EQ(particle.mTextureIndex, 37);
    }
    // An update would be the moment to bloom; flowers and sound 123 must both stay away.
    p->update(kDt);
    EXPECT_TRUE(p->mFlowers.empty());
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), 123) == sounds.end()) << "a dead plant never blooms";
}

// ---- leaves in the wind ----------------------------------------------------------

TEST_F(PlantTest, WindSwingsALeafFarAndFastWithinItsLimitThenItCalmsDown) {
    auto p = plant(20, 20);
    float const centre = p->getLeaves()[0].mSwayCentre;
    auto offset = [&]() { return std::fabs(p->getLeaves()[0].mSprite->getLocalAngleZ() - centre); };
    float calm = 0.0f;
    for (int i = 0; i < 600; ++i) {
        p->update(kDt);
        calm = std::max(calm, offset());
    }
    EXPECT_LT(calm, 0.25f);
    float windy = 0.0f;
    Vector2 const across(1, 0);
    for (int i = 0; i < 120; ++i) {
        // Hit again before each update, because update clears the mark and a single hit would not
        // last.
        p->windHitLeaf(0, across);
        p->update(kDt);
        windy = std::max(windy, offset());
    }
    EXPECT_GT(windy, 0.5f);
    // 0.72 radians is the furthest a leaf may swing from its centre; the small extra is for float
    // rounding.
    EXPECT_LE(windy, 0.72f + 1e-5f);
    run(*p, 30.0f);
    EXPECT_LT(offset(), 0.25f) << "back to its calm sway";
}

TEST_F(PlantTest, WindHitPushesTheLeafTheWayTheWindBlows) {
    auto p = plant(20, 20);
    float const angle = p->getLeaves()[0].mSprite->getLocalAngleZ();
    // The leaf's own up axis, (0, 1) turned by its angle. At angle 0 the first case is wind along
    // (1, 0), which tips the leaf to the right, clockwise; the second is its opposite.
    Vector2 const up(-std::sin(angle), std::cos(angle));
    struct Case {
        Vector2 direction;
        bool clockwise;
    } const cases[] = {{Vector2(up.y, -up.x), true}, {Vector2(-up.y, up.x), false}};
    for (Case const& c : cases) {
        p->windHitLeaf(0, c.direction);
        EXPECT_TRUE(p->getLeaves()[0].mWindHit);
        EXPECT_EQ(p->getLeaves()[0].mWindPushesClockwise, c.clockwise);
    }
    // This plant has three leaves, so 99 is past the end and the call has to return without
    // reading a leaf.
    p->windHitLeaf(99, up); // out of range: ignored
}

// ---- level values, identity and sound loops --------------------------------------

TEST_F(PlantTest, LevelValuesReachEveryPlantButTheSegmentLengthsAreKept) {
    // The table of level object makers builds this plant, so its identity and sound slots are set
    // up there and not by the fixture's plant().
    auto* made = Tumbel::World::levelObjectOps().create[Tumbel::LevelFile::KIND_PLANT];
    ASSERT_NE(made, nullptr);
    // The counter is static: from 4 the next plant takes 5, and the test puts it back to 0 at the
    // end for the tests that follow.
    Tumbel::World::mObjectIdentity = 4;
    Tumbel::LevelFile::ObjectElement element;
    std::unique_ptr<InteractiveObject> object(made(world, element, "", Vector2(0, 0), Vector2(1, 1)));
    auto* created = dynamic_cast<Plant*>(object.get());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->mPlantIdentity, 5);
    EXPECT_EQ(Tumbel::World::mObjectIdentity, 5);
    EXPECT_EQ(world.mSounds.mGrowSoundStates.at(5), SEI::ES_Stopped);
    EXPECT_EQ(world.mSounds.mShrinkSoundStates.at(5), SEI::ES_Stopped);

    // A bare pointer for the call below; the unique_ptr stays the owner, so the list is cleared
    // again before either goes away.
    world.mObjects.push_back(created);
    world.mPlantSettings.mPlantMaxWidth = 8.0f;
    world.mPlantSettings.mPlantMinWidth = 2.0f;
    world.mPlantSettings.mPlantSegmentGrowthTime = 0.3f;
    world.mPlantSettings.mPlantSegmentDeathTime = 0.1f;
    world.mPlantSettings.mPlantSegmentLength = 4.0f;
    world.mPlantSettings.mPlantStartSegmentLength = 9.0f;
    world._applyPlantLevelProperties();
    world.mObjects.clear();
    EXPECT_EQ(created->mMaxWidth, 8.0f);
    EXPECT_EQ(created->mMinWidth, 2.0f);
    EXPECT_EQ(created->mGrowthTime, 0.3f);
    EXPECT_EQ(created->mDeathTime, 0.1f);
    EXPECT_EQ(created->mSegmentLength, 1.5f);
    EXPECT_EQ(created->mStartSegmentLength, 1.5f);
    Tumbel::World::mObjectIdentity = 0;
}

TEST_F(PlantTest, GrowLoopPlaysWhileGrowingAndPausesHalfASecondAfterTheLastStep) {
    auto p = plant(20, 6);
    // Plants made by plant() skip the create table, so their two loop slots are set by hand.
    world.mSounds.mGrowSoundStates[7] = SEI::ES_Stopped;
    world.mSounds.mShrinkSoundStates[7] = SEI::ES_Stopped;
    hit(*p, TC::FLUID_WATER);
    p->update(kDt); // queues the step
    p->update(kDt); // the step runs
    EXPECT_EQ(world.mSounds.mGrowSoundStates[7], SEI::ES_Playing);
    // The step lasts 0.12 s and the buffer 0.5 s after it, about 0.62 s in all: at roughly 0.53 s
    // the loop still plays, at 0.83 s it has paused.
    run(*p, 0.5f);
    EXPECT_EQ(world.mSounds.mGrowSoundStates[7], SEI::ES_Playing) << "held through the buffer";
    run(*p, 0.3f);
    EXPECT_EQ(world.mSounds.mGrowSoundStates[7], SEI::ES_Paused);

    hit(*p, TC::FLUID_ACIDWATER, p->mTop);
    p->update(kDt);
    p->update(kDt);
    EXPECT_EQ(world.mSounds.mShrinkSoundStates[7], SEI::ES_Playing)
        << "a dead plant's steps play the shrink loop";
    EXPECT_EQ(world.mSounds.mGrowSoundStates[7], SEI::ES_Paused);
    p->stopSounds();
    EXPECT_EQ(world.mSounds.mShrinkSoundStates[7], SEI::ES_Paused) << "the level goes on: paused";
    p->mMute = true;
    // Set to playing by hand, so that a pause by the muted plant would show.
    world.mSounds.mShrinkSoundStates[7] = SEI::ES_Playing;
    p->stopSounds();
    EXPECT_EQ(world.mSounds.mShrinkSoundStates[7], SEI::ES_Playing) << "a muted plant leaves its loops alone";
}

// ---- achievements ----------------------------------------------------------------

TEST_F(PlantTest, TwentiethGrownOrDestroyedPlantCompletesItsAchievementOutsideTheSandbox) {
    DbTest::ScratchFolder scratch;
    std::filesystem::copy_file(ContentTest::contentPath("/Tumbel/Data/tobbs.db"), "game.db");
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
    for (char const* id : {"ACH_GREEN_THUMBS", "ACH_DEFORESTATION"}) {
        // 18 is two short of the 20 needed, so the two rounds outside the sandbox end exactly at
        // completion.
        ASSERT_TRUE(Vostrel::DatabaseManager::updateEntry("Achievements", "Progress = ?", "ID = ?",
                                                          Vostrel::SqlValues{18, id}));
    }
    auto* achievements = Vostrel::AchievementManager::getInstancePtr();
    // The manager is one shared instance: old entries go first, and loading comes after the rows
    // are set to 18.
    achievements->_clear();
    achievements->loadAchievements("Achievements");
    // Reads the table itself, not the manager's memory; -1 stands for a missing row, a value that
    // none of the checks expects.
    auto read = [](char const* column, char const* id) {
        Vostrel::DatabaseIterator it(column, "Achievements", "ID = ?", Vostrel::SqlValues{id});
        return it.next() ? it.getFloatAtIndex(0) : -1.0;
    };

    // Outside the sandbox a round adds one to both counts: a plant with a maximum of 2 is fully
    // grown by a single drop, and another, 3 tall, bursts on its first acid.
    auto grow = [&]() {
        auto p = plant(2, 1);
        hit(*p, TC::FLUID_WATER);
        run(*p, 0.5f);
        EXPECT_TRUE(p->mFullyGrown);
        auto q = plant(2, 1);
        hit(*q, TC::FLUID_ACIDWATER); // bursts at once
    };
    grow(); // sandbox: nothing written
    EXPECT_EQ(read("Progress", "ACH_GREEN_THUMBS"), 18);
    EXPECT_EQ(read("Progress", "ACH_DEFORESTATION"), 18);
    Tumbel::GameSettings::currentLevelIsSandbox = false;
    grow();
    EXPECT_EQ(read("Progress", "ACH_GREEN_THUMBS"), 19);
    EXPECT_EQ(read("Progress", "ACH_DEFORESTATION"), 19);
    EXPECT_LT(read("PercentComplete", "ACH_GREEN_THUMBS"), 100.0);
    grow();
    EXPECT_EQ(read("Progress", "ACH_GREEN_THUMBS"), 20);
    EXPECT_EQ(read("PercentComplete", "ACH_GREEN_THUMBS"), 100.0);
    EXPECT_EQ(read("PercentComplete", "ACH_DEFORESTATION"), 100.0);
    // The manager and the database connection are shared between tests, so neither the entries nor
    // the open file may stay behind.
    achievements->_clear();
    Vostrel::DatabaseManager::closeDatabase();
}

// ---- decay zones and the wind's object pass --------------------------------------

class WindObjectPassTest : public PlantTest {
protected:
    std::unique_ptr<WindDecayZone> zone(bool windCollision) {
        auto z = std::make_unique<WindDecayZone>(Vector2(10, 0), 0.0f, Vector2(1, 1));
        // A 4 x 4 square around (10, 0), so x runs from 8 to 12, wound clockwise to have its edge
        // normals point out.
        z->addShape({{-2, -2}, {-2, 2}, {2, 2}, {2, -2}});
        z->setProperties(props({{"WindCollision", windCollision ? 1 : 0}}));
        return z;
    }
    // A fresh particle moving along +x, 0.2 a step.
    static WindParticle particle(Vector2 at) {
        WindParticle p;
        p.mAlive = true;
        p.mPosition = at;
        p.mPrevPosition = at - Vector2(0.2f, 0);
        // -1 is no lifetime the pass is expected to set, so an untouched particle can be told from
        // an ended one.
        p.mLifetime = -1.0f;
        return p;
    }
    Tumbel::WindSimulation wind{Vostrel::AABB(Vector2(-60, -60), Vector2(60, 60)), nullptr};
};

TEST_F(WindObjectPassTest, DecayZoneEndsWindThatEntersItOnlyWhenItCollidesWithWind) {
    auto on = zone(true);
    auto off = zone(false);
    // The pass looks 5 ahead along the particle's motion: from 5 it lands on 10, inside 8 to 12;
    // from -5 it lands on 0, outside.
    struct Case {
        char const* name;
        InteractiveObject* object;
        Vector2 at;
        bool dies;
    } const cases[] = {
        {"inside", on.get(), Vector2(10, 0), true},
        {"looking in", on.get(), Vector2(5, 0), true}, // 5 ahead lands inside
        {"clear of it", on.get(), Vector2(-5, 0), false},
        {"zone off", off.get(), Vector2(10, 0), false},
    };
    for (Case const& c : cases) {
        WindParticle p = particle(c.at);
        Tumbel::resolveWindParticleVsObjects(wind, p, {c.object});
        EXPECT_EQ(p.mDying, c.dies) << c.name;
        EXPECT_EQ(p.mFastFade, c.dies) << c.name;
        EXPECT_EQ(p.mBeginCurl, c.dies) << c.name;
        EXPECT_FLOAT_EQ(p.mLifetime, c.dies ? 1.0f : -1.0f) << c.name;
    }
    // A dying particle still inside (as the pass sees it under a breeze) starts its second again.
    WindParticle dying = particle(Vector2(10, 0));
    dying.mDying = true;
    dying.mLifetime = 0.3f;
    Tumbel::resolveWindParticleVsObjects(wind, dying, {on.get()});
    EXPECT_FLOAT_EQ(dying.mLifetime, 1.0f);
}

TEST_F(WindObjectPassTest, OtherObjectsStallWindInsideThemAndGeneratorsAreSkipped) {
    // Same place and shape as the zone but a plain object, so the slower ending comes from its
    // kind.
    InteractiveObject wall(Vector2(10, 0), 0.0f, Vector2(1, 1), -1, true, false);
    wall.addShape({{-2, -2}, {-2, 2}, {2, 2}, {2, -2}});
    wall.mWindCollision = true;
    WindParticle p = particle(Vector2(10, 0));
    Tumbel::resolveWindParticleVsObjects(wind, p, {&wall});
    EXPECT_TRUE(p.mDying);
    EXPECT_TRUE(p.mBeginCurl);
    EXPECT_FALSE(p.mFastFade);
    // 0.2 a step (measured a little long): t = 0.15 / 0.55.
    EXPECT_NEAR(p.mLifetime, 4.5f - 0.5f * (0.15f / 0.55f), 0.01f);

    // Only the type changes: the wall still covers the particle, so being skipped is down to that.
    // The null entry in the list must be passed over too.
    wall.mType = Tumbel::IO_TYPE_WINDGENERATOR;
    WindParticle q = particle(Vector2(10, 0));
    Tumbel::resolveWindParticleVsObjects(wind, q, {&wall, nullptr});
    EXPECT_FALSE(q.mDying);
}

TEST_F(WindObjectPassTest, WindBendsTheLeavesOfALivingPlantOnly) {
    auto p = plant(20, 20);
    LeafInfo const leaf = p->getLeaves()[0];
    // A particle whose look-ahead point (5 along +x) is the leaf's collision centre.
    WindParticle w = particle(leaf.mCollisionCentre - Vector2(5, 0));
    Tumbel::resolveWindParticleVsObjects(wind, w, {p.get()});
    EXPECT_TRUE(p->getLeaves()[0].mWindHit);
    EXPECT_FALSE(p->getLeaves()[1].mWindHit);

    p->update(kDt); // clears the hits
    hit(*p, TC::FLUID_ACIDWATER, p->mTop);
    ASSERT_TRUE(p->getIsDead());
    // Read afresh, since the leaf may have moved in the update and the earlier copy may no longer
    // match it.
    WindParticle again = particle(p->getLeaves()[0].mCollisionCentre - Vector2(5, 0));
    Tumbel::resolveWindParticleVsObjects(wind, again, {p.get()});
    EXPECT_FALSE(p->getLeaves()[0].mWindHit) << "a dead plant gets no leaf hits";
}

TEST_F(WindObjectPassTest, DecayZoneLetsFluidThroughAndKeepsItsShapeIndex) {
    auto z = zone(true);
    // Index 2 names no shape of this zone, which has just shape 0; the last check shows that the
    // wind is stopped all the same.
    z->setProperties(props({{"DecayZoneShapeIndex", 2}}));
    EXPECT_EQ(z->mDecayShapeIndex, 2);
    EXPECT_EQ(z->mType, Tumbel::IO_TYPE_WINDDECAYZONE);
    Tumbel::FluidParticle* water = drop(TC::FLUID_WATER, Vector2(10.5f, 0.5f));
    // Starts true, so the zone has to clear it; the drop is inside the square and must not be
    // moved either.
    bool remove = true;
    z->particleHasCollided(*world.mFluidSim, *water, 0, remove);
    EXPECT_FALSE(remove);
    EXPECT_EQ(water->mPosition, Vector2(10.5f, 0.5f));
    // Every shape still counts for the wind.
    WindParticle p = particle(Vector2(10, 0));
    Tumbel::resolveWindParticleVsObjects(wind, p, {z.get()});
    EXPECT_TRUE(p.mDying);
}

} // namespace
