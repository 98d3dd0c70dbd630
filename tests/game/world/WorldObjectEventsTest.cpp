// How the world answers its objects' reports: spout pours, switches, star seeds and the
// collectible. Sounds are the fake platform's channels (every WAV of group g holds the
// sample value g, so a played buffer names its group); progress goes into a copy of the
// template database.
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/objects/Collectible.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/settings/GameSettings.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"
#include "tests/content/ContentTestHelpers.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Tumbel;
using Vostrel::ParticleSet;
using Vostrel::SoundEffectInstance;
using Vostrel::Vector2;

namespace {

// Hands the world's callbacks state records built by hand and checks what follows: sounds played,
// effect particles, the world's lists, database rows and what the goal state is told. The helpers
// pour, turn and star build the records, while played, effectTextures and readInt read the results
// back. The call log and the particle set fill up over a test until they are cleared, so a check
// sees everything since the last clear. Spouts and most stars are just addresses used as
// identities; switches and the collectible are real objects.
float const kStep = 1.0f / 60.0f;
// Groups that play once. The tests expect 10 to 15 from stars, and 80 plus the fluid kind from
// spouts, so that a pour of kind 3 plays group 83.
int const kOneShotGroups[] = {10, 11, 12, 13, 14, 15, 80, 81, 82, 83, 84};

class WorldObjectEventsTest : public SoundTest::FakeSoundTest {
protected:
    // The order matters: the sound list and its files must exist before init, the database must be
    // open before the achievements are loaded from it, and the world is made after all of these.
    void SetUp() override {
        FakeSoundTest::SetUp();
        std::string list = "<?xml version=\"1.0\"?>\n<SoundList>\n";
        // Writes the group's WAV file and adds its entry to the list. The list's path has a
        // leading slash, the path given to writeFile has none.
        auto addGroup = [&list](int group, bool loop) {
            std::string const file = "Tumbel/Audio/g" + std::to_string(group) + ".wav";
            SoundTest::writeFile(file, SoundTest::makeWav(16000, 1600, static_cast<int16_t>(group)));
            list += "  <Group id=\"" + std::to_string(group) + "\"" + (loop ? " loop=\"true\"" : "") +
                    "><Sound filename=\"/" + file + "\"/></Group>\n";
        };
        for (int group : kOneShotGroups) {
            addGroup(group, false);
        }
        addGroup(71, true);
        addGroup(113, true);
        list += "</SoundList>\n";
        SoundTest::writeFile("Tumbel/Audio/sounds.xml", list);
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));

        std::error_code copied;
        // Without an overwrite option copy_file fails if game.db already exists, so each test has
        // to start in a directory without one. Working on a copy keeps the tests' progress out of
        // the template.
        std::filesystem::copy_file(ContentTest::contentPath("/Tumbel/Data/tobbs.db"), "game.db", copied);
        ASSERT_FALSE(copied) << copied.message();
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("game.db"));
        // The achievement manager is a singleton, so what an earlier test loaded is cleared before
        // the rows of this database are read.
        Vostrel::AchievementManager::getInstancePtr()->_clear();
        Vostrel::AchievementManager::getInstancePtr()->loadAchievements("Achievements");

        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
        world.reset(new World(0.8f, 80));
        // The particle set is made here by hand, because the callbacks put their effects into it
        // and the tests read it directly.
        world->mEffects.mEffectParticles = new ParticleSet(World::MAX_PARTICLES);
        ASSERT_TRUE(world->mSounds.mSwitchSound && world->mGameState);
        ASSERT_EQ(1u, world->mSounds.mSpoutSoundTimers.size());
        GameStateHooks& h = GameState::hooks();
        // What the goal state is told, through its name look-ups.
        h.spoutName = [this](Spout* s) {
            toldSpouts.push_back(s);
            return std::string("spout");
        };
        h.switchName = [this](Switch* sw) {
            toldSwitches.push_back(sw);
            return std::string("switch");
        };
        // Drops the platform calls made during setup, so that played starts out empty in each
        // test.
        mFake.clearCalls();
    }
    void TearDown() override {
        world.reset();
        // The hooks capture this fixture, so they must be gone before it is destroyed. The world
        // is destroyed before them.
        GameState::hooks() = GameStateHooks();
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
        Vostrel::AchievementManager::getInstancePtr()->_clear();
        Vostrel::DatabaseManager::closeDatabase();
        FakeSoundTest::TearDown();
    }

    // The groups played since the last clear, in order.
    std::vector<int> played() {
        std::vector<int> groups;
        for (tvkit::testing::Call const& call : mFake.calls()) {
            if (call.function == "TVKIT_MEDIA_PlayBuffer" && call.bytes.size() >= 2) {
                size_t const n = call.bytes.size();
                // Puts the last sample together from its two bytes, low byte first. Group 83 is
                // stored as 83 and 0, which gives 83 | (0 << 8) = 83. Looping groups show up here
                // as well, so a test that wants only the one-shots has to filter them out.
                groups.push_back(static_cast<int16_t>(call.bytes[n - 2] | (call.bytes[n - 1] << 8)));
            }
        }
        return groups;
    }
    // Live effect particles by texture.
    std::vector<int> effectTextures() {
        std::vector<int> textures;
        // The highest index is inclusive, and dead particles can lie between live ones, hence the
        // check on each slot.
        for (int i = 0; i <= world->mEffects.mEffectParticles->mHighestIndex; ++i) {
            Vostrel::Particle const& p = world->mEffects.mEffectParticles->mParticles[size_t(i)];
            if (p.mAlive) {
                textures.push_back(p.mTextureIndex);
            }
        }
        return textures;
    }

    // The record lives on the stack and is valid only during the callback. Kind selects the sound;
    // a kind of -1 means a pour without one.
    void pour(Spout* spout, int kind, bool muted) {
        Spout::StateChangeParameters record{spout, 1, Vector2(3.0f, 4.0f), kind, 0.0f, muted};
        world->_spoutStateChangeCallback(&record);
    }
    // The record's state is 0 for on and 1 for off, the reverse of what the bool suggests.
    void turn(Switch& sw, bool on) {
        Switch::StateChangeParameters record{&sw, on ? 0 : 1};
        world->_switchStateChangeCallback(&record);
    }
    // Fields not set here stay zero. In these tests state 4 is a filled star and 5 a dead one; the
    // other states leave the star in the world's list. The variant picks the ghost shown on death.
    void star(StarSeed* seed, int state, int variant = 0) {
        StarSeed::StateChangeParameters record{};
        record.star = seed;
        record.state = state;
        record.position = Vector2(5.0f, 6.0f);
        record.gnomeType = variant;
        world->_starSeedStateChangeCallback(&record);
    }
    // Reads the first matching row, or gives -1 if there is none. Only the value is bound as a
    // parameter; column, table and key go into the query as text.
    static int readInt(std::string const& column, std::string const& table, std::string const& key,
                       std::string const& value) {
        Vostrel::DatabaseIterator it(column, table, key + " = ?", Vostrel::SqlValues{value});
        return it.next() ? it.getIntAtIndex(0) : -1;
    }

    std::unique_ptr<World> world;
    std::vector<Spout*> toldSpouts;
    std::vector<Switch*> toldSwitches;
    int spoutTag = 0;
    Spout* spout = reinterpret_cast<Spout*>(&spoutTag); // only passed on, never used
};

TEST_F(WorldObjectEventsTest, SpoutEventsWhileLoadingChangeNothing) {
    // A pending load is the only difference between this pour and the one below, so the counter
    // alone must be what silences the first.
    world->mPendingLoads = 1;
    pour(spout, 2, false);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(0.0f, world->mSounds.mSpoutSoundTimers[0]);
    EXPECT_TRUE(effectTextures().empty());
    EXPECT_TRUE(toldSpouts.empty());

    world->mPendingLoads = 0;
    pour(spout, 2, false);
    // Only the one-shot for kind 2 is expected. The looping spout sound is started by
    // _updateSpoutSounds, which this test does not call.
    EXPECT_EQ((std::vector<int>{82}), played());
    EXPECT_EQ(1u, effectTextures().size());
    EXPECT_EQ((std::vector<Spout*>{spout}), toldSpouts);
}

TEST_F(WorldObjectEventsTest, APouringSpoutPlaysItsKindAtMostOnceAThirdOfASecondAndAlwaysSprays) {
    // Half a second of pouring every step, a pause longer than the play length, pouring again.
    for (int i = 0; i < 30; ++i) {
        // Each pour finds the timer just one step below full, so only the first of the 30 plays
        // group 83.
        pour(spout, 3, false);
        world->_updateSpoutSounds(kStep);
    }
    // Thirty steps are half a second, longer than the play length, so the timer runs out and the
    // next pour may play again.
    for (int i = 0; i < 30; ++i) {
        world->_updateSpoutSounds(kStep);
    }
    pour(spout, 3, false);
    std::vector<int> spoutShots;
    for (int group : played()) {
        // Group 71 is the looping spout sound that the updates start. It is left out so that only
        // the pour's own sound is counted.
        if (group != 71) {
            spoutShots.push_back(group);
        }
    }
    EXPECT_EQ((std::vector<int>{83, 83}), spoutShots);
    EXPECT_FLOAT_EQ(World::SPOUT_PLAY_LENGTH, world->mSounds.mSpoutSoundTimers[0]);

    // Muted and soundless pours are silent and leave the timer alone, but spray all the same.
    world->mSounds.mSpoutSoundTimers[0] = 0.0f;
    // Empties the particle set, so that the two sprays counted below can come only from the two
    // pours that follow.
    world->mEffects.mEffectParticles->initParticles(World::MAX_PARTICLES);
    mFake.clearCalls();
    pour(spout, 1, true);
    pour(spout, -1, false);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(0.0f, world->mSounds.mSpoutSoundTimers[0]);
    std::vector<int> const sprays = effectTextures();
    ASSERT_EQ(2u, sprays.size());
    for (int texture : sprays) {
        // The spray's texture is checked only as a range, 38 to 46, and not as one fixed number.
        EXPECT_GE(texture, 38);
        EXPECT_LE(texture, 46);
    }

    // Without a spout sound there is no timer entry to set.
    world->mSounds.mSpoutSoundTimers.clear();
    // With the timer list empty, the pour must not touch entry 0, and it plays nothing at all.
    pour(spout, 1, false);
    EXPECT_TRUE(played().empty());
}

TEST_F(WorldObjectEventsTest, SwitchesRunUntilTheLastIsOffAndReportToTheGoalState) {
    Switch flip(Vector2(0, 0), 0.0f, Vector2(1, 1), world.get());
    Switch momentary(Vector2(4, 0), 0.0f, Vector2(1, 1), world.get());
    momentary.mSwitchType = Switch::SWITCH_MOMENTARY;
    // Started by hand, so that the test can see it keep playing while one switch is on and pause
    // when the last goes off.
    world->mSounds.mSwitchSound->play(1.0f);

    turn(flip, true);
    // Pretends the pulse animation is two steps in, so that the restart on the second turn-on
    // shows up as a 0.
    world->mEffects.mSwitchAnims[&flip].steps = 2;
    turn(flip, true);
    turn(momentary, true);
    EXPECT_EQ((std::vector<Switch*>{&flip, &momentary}), world->mSwitchesAnimating);
    // The count is asserted first because the look-up with [] on the next line would itself add a
    // missing entry, with nothing to show that it had been absent.
    ASSERT_EQ(1u, world->mEffects.mSwitchAnims.count(&flip)) << "a flip switch pulses";
    EXPECT_EQ(0, world->mEffects.mSwitchAnims[&flip].steps) << "turned on again: the pulses restart";
    EXPECT_EQ(0u, world->mEffects.mSwitchAnims.count(&momentary));

    turn(flip, false);
    EXPECT_EQ((std::vector<Switch*>{&momentary}), world->mSwitchesAnimating);
    EXPECT_EQ(SoundEffectInstance::ES_Playing, world->mSounds.mSwitchSound->getState());
    turn(momentary, false);
    EXPECT_TRUE(world->mSwitchesAnimating.empty());
    EXPECT_EQ(SoundEffectInstance::ES_Paused, world->mSounds.mSwitchSound->getState());
    // Every report reaches the goal state, even the repeated turn-on that adds nothing to the
    // animating list. That makes three for flip and two for momentary.
    EXPECT_EQ((std::vector<Switch*>{&flip, &flip, &momentary, &flip, &momentary}), toldSwitches);
}

TEST_F(WorldObjectEventsTest, ASwitchAcidTouchedReportsNothing) {
    Switch sw(Vector2(0, 0), 0.0f, Vector2(1, 1), world.get());
    Switch running(Vector2(4, 0), 0.0f, Vector2(1, 1), world.get());
    turn(running, true);
    world->mSounds.mSwitchSound->play(1.0f);
    sw.mBroken = true;
    // Listed by hand, so that the test can tell whether the turn-off below removes the switch.
    world->mSwitchesAnimating.push_back(&sw);
    // The running switch has already reported itself to the goal state, so its entry is dropped
    // before the broken one is tried.
    toldSwitches.clear();

    turn(sw, true);
    turn(sw, false);
    // The list is the same as before both calls: turning on added no second entry and turning off
    // removed none.
    EXPECT_EQ((std::vector<Switch*>{&running, &sw}), world->mSwitchesAnimating);
    EXPECT_EQ(0u, world->mEffects.mSwitchAnims.count(&sw));
    EXPECT_EQ(SoundEffectInstance::ES_Playing, world->mSounds.mSwitchSound->getState());
    EXPECT_TRUE(toldSwitches.empty());
}

TEST_F(WorldObjectEventsTest, TheFiftiethDeadStarReportsStartledAndEveryDeathIsCounted) {
    // Progress starts at 48, so the first death gives 49, just short of the goal, and the second
    // gives 50 and completes it.
    ASSERT_TRUE(Vostrel::DatabaseManager::updateEntry("Achievements", "Progress = ?", "ID = ?",
                                                      Vostrel::SqlValues{48, "ACH_STARTLED"}));
    // The template's own count is taken as the starting point, so the test does not depend on its
    // value. A missing row would give -1 and fail the assert below.
    int const killedBefore = readInt("EventValue", "UserData", "EventName", "StarSeedsKilled");
    ASSERT_GE(killedBefore, 0);
    // Queries the database afresh on each call, so that the value before and after the second
    // death can be compared. A missing row gives -1.
    auto percent = []() {
        Vostrel::DatabaseIterator it("PercentComplete", "Achievements", "ID = ?", Vostrel::SqlValues{"ACH_STARTLED"});
        return it.next() ? static_cast<float>(it.getFloatAtIndex(0)) : -1.0f;
    };
    // Two separate ints give the two stars different addresses, and so different identities.
    int seeds[2] = {};

    star(reinterpret_cast<StarSeed*>(&seeds[0]), 5);
    EXPECT_EQ(49, readInt("Progress", "Achievements", "ID", "ACH_STARTLED"));
    EXPECT_LT(percent(), 100.0f);
    EXPECT_TRUE(world->mStarseedDeadSeen);
    std::vector<int> textures = effectTextures();
    EXPECT_EQ(1, std::count(textures.begin(), textures.end(), 51)) << "the star's ghost";
    EXPECT_EQ(5, std::count(textures.begin(), textures.end(), 53)) << "the puffs";

    star(reinterpret_cast<StarSeed*>(&seeds[1]), 5, 2);
    EXPECT_EQ(50, readInt("Progress", "Achievements", "ID", "ACH_STARTLED"));
    EXPECT_FLOAT_EQ(100.0f, percent());
    EXPECT_EQ(killedBefore + 2, readInt("EventValue", "UserData", "EventName", "StarSeedsKilled"));
    // The first star's particles have not been cleared, so the new list holds both deaths. Texture
    // 52 can be counted on its own because the first star used 51.
    textures = effectTextures();
    EXPECT_EQ(1, std::count(textures.begin(), textures.end(), 52)) << "variant 2 has the other ghost";
    EXPECT_EQ((std::vector<int>{11, 11}), played());
}

TEST_F(WorldObjectEventsTest, StarStatesKeepTheListAndPlayTheirStorylinesSounds) {
    struct Case {
        int storyline;
        int state;
        int sound; // -1: none
        // Whether the star is still in the world's list afterwards. Filled and dead stars leave
        // it, the others stay.
        bool stays;
        // The number of ring particles, 10 for a filled star and 3 for one that stays. A 0 skips
        // the check, since a dying star leaves a ghost and puffs instead of a ring.
        size_t ringParticles;
    } const cases[] = {
        {TumbelConstants::STORYLINE_TUMBEL, 4, 10, false, 10}, {TumbelConstants::STORYLINE_TUMBEL, 2, 12, true, 3},
        {TumbelConstants::STORYLINE_BRAMP, 4, 13, false, 10},  {TumbelConstants::STORYLINE_BRAMP, 5, 14, false, 0},
        {TumbelConstants::STORYLINE_BRAMP, 1, 15, true, 3},    {TumbelConstants::STORYLINE_ZELK, 4, -1, false, 10},
        {TumbelConstants::STORYLINE_ZELK, 5, -1, false, 0},    {TumbelConstants::STORYLINE_ZELK, 3, -1, true, 3},
    };
    int seeds[2] = {};
    StarSeed* const seed = reinterpret_cast<StarSeed*>(&seeds[0]);
    StarSeed* const other = reinterpret_cast<StarSeed*>(&seeds[1]);
    for (Case const& c : cases) {
        GameSettings::currentStoryline = c.storyline;
        // The list, the particles and the call log are reset for each row, so that no case sees
        // what the one before it left. The second star shows that only the reported one is
        // removed.
        world->mStarSeedsByState = {seed, other};
        world->mEffects.mEffectParticles->initParticles(World::MAX_PARTICLES);
        mFake.clearCalls();
        star(seed, c.state);
        std::string const label = std::to_string(c.storyline) + " state " + std::to_string(c.state);
        EXPECT_EQ((c.sound < 0 ? std::vector<int>{} : std::vector<int>{c.sound}), played()) << label;
        EXPECT_EQ((c.stays ? std::vector<StarSeed*>{seed, other} : std::vector<StarSeed*>{other}),
                  world->mStarSeedsByState)
            << label;
        if (c.ringParticles > 0) {
            std::vector<int> const textures = effectTextures();
            EXPECT_EQ(c.ringParticles, textures.size()) << label;
            // Matching the total against the count of texture 36 proves that the ring particles
            // are the only ones there.
            EXPECT_EQ(long(textures.size()), std::count(textures.begin(), textures.end(), 36)) << label;
        }
    }
}

TEST_F(WorldObjectEventsTest, TheFilledStarRingFliesOutEvenly) {
    int seed = 0;
    star(reinterpret_cast<StarSeed*>(&seed), 4);
    ParticleSet const& set = *world->mEffects.mEffectParticles;
    ASSERT_EQ(10, set.mLiveCount);
    Vector2 sum;
    for (int i = 0; i <= set.mHighestIndex; ++i) {
        Vostrel::Particle const& p = set.mParticles[size_t(i)];
        // The distance from the previous position to the current one is the particle's movement in
        // one step. All ten sit at the star's centre, so this difference alone sends them
        // outwards.
        Vector2 const step = p.mPosition - p.mPrevPosition;
        EXPECT_NEAR(0.8f, step.length(), 1e-4f);
        EXPECT_EQ(Vector2(5.0f, 6.0f), p.mPosition);
        sum += step;
    }
    // Ten steps of equal length cancel out only if their directions are balanced, as they are when
    // spaced 36 degrees apart. A gap or a doubled direction would leave a sum far from zero.
    EXPECT_NEAR(0.0f, sum.length(), 1e-4f);
}

// Receives the world's collectible reports through a member callback. It copies each report, so
// the test can look at it after the callback has returned, without relying on the world's pointer
// staying valid.
struct ReportCatcher {
    void got(void* data) {
        auto const* report = static_cast<World::CollectibleReport const*>(data);
        reports.push_back(*report);
    }
    std::vector<World::CollectibleReport> reports;
};

TEST_F(WorldObjectEventsTest, TheCollectibleReportCarriesItsIdAndPositionAndAPulseFollows) {
    Collectible item(Vector2(7.0f, -2.0f), 0.0f, Vector2(1, 1));
    item.mCollectibleID = "shell_3";
    Collectible::CollectedParameters record{&item};

    world->_collectibleCollected(&record); // nobody listens yet: the pulse still comes
    EXPECT_EQ(2, world->mEffects.mPulseCountdown);
    EXPECT_EQ(Vector2(7.0f, -2.0f), world->mEffects.mPulsePosition);

    ReportCatcher catcher;
    world->setCollectibleCallback(Vostrel::CreateMemberCallbackPtr(catcher, &ReportCatcher::got));
    // Set to -1 so that the 2 expected at the end must come from the second report and not be left
    // over from the first.
    world->mEffects.mPulseCountdown = -1;
    world->_collectibleCollected(&record);
    ASSERT_EQ(1u, catcher.reports.size());
    World::CollectibleReport const& report = catcher.reports[0];
    EXPECT_EQ("shell_3", report.id);
    EXPECT_EQ(Vector2(7.0f, -2.0f), report.position);
    EXPECT_EQ(Vector2::Zero, report.size) << "no sprite loaded";
    EXPECT_EQ(item.mColor, report.colour);
    EXPECT_EQ(2, world->mEffects.mPulseCountdown);
}

TEST_F(WorldObjectEventsTest, TheLoaderGivesEachObjectItsHandler) {
    auto const& ops = World::levelObjectOps();
    LevelFile::ObjectElement element;
    // Makes an object of the given kind through the loader's table and takes ownership of it. A
    // kind without a create function fails the expectation and gives null instead of calling an
    // empty entry.
    auto make = [&](LevelFile::ObjectKind kind) {
        EXPECT_TRUE(ops.create[kind]);
        return std::unique_ptr<InteractiveObject>(
            ops.create[kind] ? ops.create[kind](*world, element, "", Vector2(1.0f, 2.0f), Vector2(1.0f, 1.0f)) : nullptr);
    };
    auto spoutMade = make(LevelFile::KIND_SPOUT);
    auto switchMade = make(LevelFile::KIND_SWITCH);
    auto itemMade = make(LevelFile::KIND_COLLECTIBLE);
    auto starMade = make(LevelFile::KIND_STAR);
    // The test owns the objects and deletes them when it ends, before TearDown destroys the world,
    // so the world's lists must not keep pointers to them.
    world->mSpouts.clear();
    world->mSwitches.clear();
    world->mStars.clear();
    // A cast gives null if the object is missing or of another type, so the single assert below
    // covers both for all four kinds.
    auto* madeSpout = dynamic_cast<Spout*>(spoutMade.get());
    auto* madeSwitch = dynamic_cast<Switch*>(switchMade.get());
    auto* madeItem = dynamic_cast<Collectible*>(itemMade.get());
    auto* madeStar = dynamic_cast<StarSeed*>(starMade.get());
    ASSERT_TRUE(madeSpout && madeSwitch && madeItem && madeStar);
    EXPECT_TRUE(madeSpout->mStateChangeCallback);
    EXPECT_TRUE(madeSwitch->mStateChangeCallback);
    EXPECT_TRUE(madeItem->mCollectedCallback);
    EXPECT_TRUE(madeStar->mStateChangeCallback);

    // Through the wiring: a switch's own report reaches the world.
    madeSwitch->setOn(true);
    EXPECT_EQ((std::vector<Switch*>{madeSwitch}), world->mSwitchesAnimating);
}

} // namespace
