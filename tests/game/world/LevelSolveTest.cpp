// Every shipped level is won with three stars within 60 s of game time when its source's
// solution is played through the stepper, and is not won in that time without touches.
#include "Vostrel/core/FileManager.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "game/world/WorldStepper.h"
#include "tests/game/world/LevelTrace.h"
#include "tests/game/world/WorldFrameSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/SolutionScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>

using namespace Tumbel;
namespace fs = std::filesystem;

namespace {

class LevelSolveTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mPrevious = fs::current_path();
    }
    void TearDown() override { fs::current_path(mPrevious); }
    // The built content as the working folder, with the texture archive mounted (null,
    // after a failure, when the build's folders are not named).
    Vostrel::FileManager::FH_ZipFileSystem* mountContent() {
        char const* binary = std::getenv("TUMBEL_BINARY_DIR");
        char const* source = std::getenv("TUMBEL_SOURCE_DIR");
        EXPECT_NE(nullptr, binary);
        EXPECT_NE(nullptr, source);
        if (!binary || !source) {
            return nullptr;
        }
        fs::path const content = fs::path(binary) / "content";
        fs::current_path(content);
        return WorldFrameSupport::mountTextureArchive(content);
    }
    fs::path mPrevious;
};

// Plays the level for at most 60 s of game time; whether it was won or lost, with how many stars.
struct Outcome {
    bool won = false;
    bool over = false;
    int stars = 0;
    float gameSeconds = 0.0f;
};

Outcome playLevel(std::string const& name, std::vector<WorldTouchScript::Step> const& script) {
    Outcome outcome;
    std::srand(1);
    World world(0.8f, 80);
    world.loadLevel("/Tumbel/Levels/" + name + ".png", Vostrel::SharedPtr<Vostrel::Callback>());
    EXPECT_FALSE(world.levelLoadFailed()) << name;
    if (world.levelLoadFailed()) {
        return outcome;
    }
    WorldStepper stepper(world);
    WorldTouchScript player(script);
    float const frameTime = 1.0f / 60.0f;
    // TUMBEL_LEVEL_TRACE=<level> prints the level every TUMBEL_LEVEL_TRACE_SECONDS (default 5)
    // of game time while its solution plays.
    char const* traced = std::getenv("TUMBEL_LEVEL_TRACE");
    bool const trace = traced && name == traced && !script.empty();
    char const* every = std::getenv("TUMBEL_LEVEL_TRACE_SECONDS");
    float const interval = every ? std::max(0.1f, static_cast<float>(std::atof(every))) : 5.0f;
    float nextTrace = 0.0f;
    player.play(stepper, frameTime, 60.0f / TumbelConstants::PhysicsUpdateScaleFactor, [&] {
        if (trace && world.mLevelClock >= nextTrace) {
            WorldFrameSupport::printLevelTrace(world, name.c_str());
            nextTrace += interval;
        }
        return world.isGameWon() || world.isGameOver();
    });
    if (trace) {
        WorldFrameSupport::printLevelTrace(world, name.c_str());
    }
    outcome.won = world.isGameWon();
    outcome.over = world.isGameOver();
    outcome.stars = world.mGameState->getNumSecondaryGoalSuccesses(-1);
    outcome.gameSeconds = world.mLevelClock;
    return outcome;
}

// Every particle of every kind after playing the first seconds of the level's solution
// with the fluid step on the given number of threads (used whatever the level's size).
std::vector<FluidParticle> playWithThreads(std::string const& name, std::vector<WorldTouchScript::Step> const& script,
                                           int threads, float seconds) {
    std::srand(1);
    World world(0.8f, 80);
    world.loadLevel("/Tumbel/Levels/" + name + ".png", Vostrel::SharedPtr<Vostrel::Callback>());
    std::vector<FluidParticle> particles;
    EXPECT_FALSE(world.levelLoadFailed()) << name;
    if (world.levelLoadFailed()) {
        return particles;
    }
    world.mFluidSim->setThreadCount(threads, 0);
    WorldStepper stepper(world);
    WorldTouchScript player(script);
    player.play(stepper, 1.0f / 60.0f, seconds, [] { return false; });
    for (int k = 0; k < TumbelConstants::NUM_FLUID_TYPES; ++k) {
        FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(k);
        particles.insert(particles.end(), set->mParticles.begin(), set->mParticles.end());
    }
    return particles;
}

} // namespace

TEST_F(LevelSolveTest, FluidStepGivesTheSameBitsOnOneAndFourThreads) {
    auto* archive = mountContent();
    ASSERT_NE(nullptr, archive);
    char const* source = std::getenv("TUMBEL_SOURCE_DIR");
    LevelMake::LevelSource level;
    std::string error;
    ASSERT_TRUE(LevelMake::readLevelFile((fs::path(source) / "content" / "levels" / "lemons_04.level").string(), level,
                                         error))
        << error;
    std::vector<FluidParticle> const one = playWithThreads("lemons_04", TestSupport::solutionScript(level), 1, 8.0f);
    std::vector<FluidParticle> const four = playWithThreads("lemons_04", TestSupport::solutionScript(level), 4, 8.0f);
    ASSERT_EQ(one.size(), four.size());
    int live = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        FluidParticle const& a = one[i];
        FluidParticle const& b = four[i];
        ASSERT_EQ(a.mAlive, b.mAlive) << "slot " << i;
        live += a.mAlive ? 1 : 0;
        // Bit for bit: the same floats, compared as bytes.
        for (auto field : {&FluidParticle::mPosition, &FluidParticle::mPrevPosition, &FluidParticle::mVelocity,
                           &FluidParticle::mSize}) {
            ASSERT_EQ(0, std::memcmp(&(a.*field), &(b.*field), sizeof(Vostrel::Vector2))) << "slot " << i;
        }
        ASSERT_EQ(0, std::memcmp(&a.mDensity, &b.mDensity, sizeof(float))) << "slot " << i;
        ASSERT_EQ(0, std::memcmp(&a.mNearDensity, &b.mNearDensity, sizeof(float))) << "slot " << i;
    }
    EXPECT_GT(live, 100);
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(archive);
    delete archive;
}

TEST_F(LevelSolveTest, EveryShippedLevelIsWonWithThreeStarsByItsSolutionAndNotWithoutTouches) {
    auto* archive = mountContent();
    ASSERT_NE(nullptr, archive);
    char const* source = std::getenv("TUMBEL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    std::vector<std::string> const levels = WorldFrameSupport::shippedLevelNames();
    ASSERT_GE(levels.size(), 10u);
    for (std::string const& name : levels) {
        LevelMake::LevelSource level;
        std::string error;
        ASSERT_TRUE(LevelMake::readLevelFile((fs::path(source) / "content" / "levels" / (std::string(name) + ".level")).string(),
                                             level, error))
            << error;
        ASSERT_FALSE(level.solution.empty()) << name;

        Outcome const solved = playLevel(name, TestSupport::solutionScript(level));
        EXPECT_TRUE(solved.won) << name << " after " << solved.gameSeconds << " s";
        EXPECT_EQ(3, solved.stars) << name;
        if (solved.won) {
            EXPECT_LE(solved.gameSeconds, 60.0f) << name;
        }

        Outcome const idle = playLevel(name, {});
        // Left alone the level neither wins nor loses by itself and fills no star: the whole
        // minute passes with the water held back by the dirt.
        EXPECT_FALSE(idle.won) << name;
        EXPECT_FALSE(idle.over) << name;
        EXPECT_EQ(0, idle.stars) << name;
    }
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(archive);
    delete archive;
}
