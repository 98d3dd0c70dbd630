// Every level of content/levels is played through the level world from its source: its
// solution wins with three stars within the level's par time (LevelInfo ParTime; a level
// without a row within a minute of game time), its wrong play (every losable level has one)
// loses, and left alone it is not won within that time. The packs together teach every
// object kind, fluid and material.
//
// TUMBEL_LEVEL_TRACE=<level> prints that level as text while its solution plays, every
// TUMBEL_LEVEL_TRACE_SECONDS (default 5) of game time.
#include "Vostrel/core/FileManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"
#include "tools/levelmake/LevelReplay.h"
#include "tools/levelmake/LevelSource.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Game time runs 1.5 times as fast as the player's clock, which the par time counts.
constexpr float kGameSecondsPerClockSecond = TumbelConstants::PhysicsUpdateScaleFactor;

std::string env(char const* name) {
    char const* value = std::getenv(name);
    return value ? value : "";
}

fs::path contentFolder() { return fs::path(env("TUMBEL_BINARY_DIR")) / "content"; }
fs::path sourceFolder() { return fs::path(env("TUMBEL_SOURCE_DIR")) / "content" / "levels"; }

// The rows of a query on the built template database, each a list of its columns as text.
std::vector<std::vector<std::string>> query(std::string const& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    std::string const path = (contentFolder() / "Tumbel" / "Data" / "tobbs.db").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    unsigned char const* text = sqlite3_column_text(statement, i);
                    row.emplace_back(text ? reinterpret_cast<char const*>(text) : "");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

struct ShippedLevel {
    std::string file; // the base name of the level's source, of its files and of its LevelInfo Filename
    std::string pack; // empty for a level without a LevelInfo row
    int parSeconds = 0;
};

// Every level source of content/levels, with its LevelInfo row where it has one.
std::vector<ShippedLevel> shippedLevels() {
    std::map<std::string, ShippedLevel> rows;
    for (auto const& row : query("SELECT Filename, PackName, ParTime FROM LevelInfo")) {
        rows[row[0]] = {row[0], row[1], std::atoi(row[2].c_str())};
    }
    std::vector<ShippedLevel> levels;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(sourceFolder(), error)) {
        if (entry.path().extension() == ".level") {
            std::string const name = entry.path().stem().string();
            levels.push_back(rows.count(name) ? rows[name] : ShippedLevel{name, "", 0});
        }
    }
    std::sort(levels.begin(), levels.end(),
              [](ShippedLevel const& a, ShippedLevel const& b) { return a.file < b.file; });
    if (levels.empty()) {
        // Keeps the suite from vanishing silently when the sources are not found.
        levels.push_back({"no_level_sources_found", "", 0});
    }
    return levels;
}

bool readSource(std::string const& file, LevelMake::LevelSource& level) {
    std::string error;
    bool const read = LevelMake::readLevelFile((sourceFolder() / (file + ".level")).string(), level, error);
    EXPECT_TRUE(read) << error;
    return read;
}

// Plays the levels inside the built content folder, with the texture archive mounted.
class LevelWorlds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sPrevious = fs::current_path();
        fs::current_path(contentFolder());
        sArchive = LevelMake::mountTextureArchive(".");
    }
    static void TearDownTestSuite() {
        LevelMake::unmountTextureArchive(sArchive);
        sArchive = nullptr;
        fs::current_path(sPrevious);
    }

    static LevelMake::ReplayOutcome play(std::string const& file, std::vector<LevelMake::SolutionStep> const& steps,
                                         float maxGameSeconds) {
        LevelMake::ReplayOptions options;
        options.maxGameSeconds = maxGameSeconds;
        if (!steps.empty() && env("TUMBEL_LEVEL_TRACE") == file) {
            float const every = float(std::atof(env("TUMBEL_LEVEL_TRACE_SECONDS").c_str()));
            options.traceEvery = every > 0.0f ? every : 5.0f;
        }
        return LevelMake::replayLevel(file, steps, options);
    }

    static fs::path sPrevious;
    static Vostrel::FileManager::FileHandler* sArchive;
};

fs::path LevelWorlds::sPrevious;
Vostrel::FileManager::FileHandler* LevelWorlds::sArchive = nullptr;

class LevelSolve : public LevelWorlds, public ::testing::WithParamInterface<ShippedLevel> {};

TEST_P(LevelSolve, SolutionWinsWithThreeStarsWithinParWrongPlayLosesAndNoInputDoesNotWin) {
    ShippedLevel const& shipped = GetParam();
    LevelMake::LevelSource level;
    ASSERT_TRUE(readSource(shipped.file, level));
    if (shipped.pack.empty() && level.solution.empty()) {
        GTEST_SKIP() << "a level with nothing to win (a pack's sandbox)";
    }
    ASSERT_FALSE(level.solution.empty());
    // A level of a pack is won within its par time; one without a row within a minute.
    ASSERT_TRUE(shipped.pack.empty() || shipped.parSeconds > 0) << "the level needs a par time";
    float const parGameSeconds =
        shipped.pack.empty() ? 60.0f : float(shipped.parSeconds) * kGameSecondsPerClockSecond;

    LevelMake::ReplayOutcome const solved = play(shipped.file, level.solution, parGameSeconds);
    ASSERT_TRUE(solved.loaded);
    EXPECT_TRUE(solved.won) << "not won within " << parGameSeconds << " s of game time (" << solved.stars
                            << " stars)";
    EXPECT_EQ(3, solved.stars);
    EXPECT_FALSE(solved.lost);

    if (!level.wrongPlay.empty()) {
        LevelMake::ReplayOutcome const wrong = play(shipped.file, level.wrongPlay, 90.0f);
        EXPECT_TRUE(wrong.lost) << "the wrong play is not lost after " << wrong.gameSeconds << " s of game time";
        EXPECT_FALSE(wrong.won);
    }

    // Left alone for as long as its par time, the level is not won.
    LevelMake::ReplayOutcome const idle = play(shipped.file, {}, parGameSeconds);
    EXPECT_FALSE(idle.won) << "won without input at " << idle.gameSeconds << " s of game time";
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelSolve, ::testing::ValuesIn(shippedLevels()),
                         [](::testing::TestParamInfo<ShippedLevel> const& info) { return info.param.file; });

// Every particle of every kind after twelve seconds of game time of the level's solution
// with the fluid step on the given number of threads.
std::vector<Tumbel::FluidParticle> particlesAfterSolution(std::string const& file, int threads) {
    LevelMake::LevelSource level;
    std::vector<Tumbel::FluidParticle> particles;
    if (!readSource(file, level)) {
        return particles;
    }
    LevelMake::ReplayOptions options;
    options.maxGameSeconds = 12.0f;
    options.stopAtEnd = false;
    options.fluidThreads = threads;
    options.atEnd = [&](Tumbel::World& world) {
        for (int k = 0; k < TumbelConstants::NUM_FLUID_TYPES; ++k) {
            Tumbel::FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(k);
            particles.insert(particles.end(), set->mParticles.begin(), set->mParticles.end());
        }
    };
    EXPECT_TRUE(LevelMake::replayLevel(file, level.solution, options).loaded) << file;
    return particles;
}

// Levels whose water meets the terrain's edges and gates, algae and coal, and ice.
TEST_F(LevelWorlds, FluidStepGivesTheSameBitsOnOneAndFourThreads) {
    for (char const* file : {"garden_04", "springs_10", "springs_03"}) {
        SCOPED_TRACE(file);
        std::vector<Tumbel::FluidParticle> const one = particlesAfterSolution(file, 1);
        std::vector<Tumbel::FluidParticle> const four = particlesAfterSolution(file, 4);
        ASSERT_EQ(one.size(), four.size());
        int live = 0;
        for (size_t i = 0; i < one.size(); ++i) {
            Tumbel::FluidParticle const& a = one[i];
            Tumbel::FluidParticle const& b = four[i];
            ASSERT_EQ(a.mAlive, b.mAlive) << "slot " << i;
            live += a.mAlive ? 1 : 0;
            // Bit for bit: the same floats, compared as bytes.
            for (auto field : {&Tumbel::FluidParticle::mPosition, &Tumbel::FluidParticle::mPrevPosition,
                               &Tumbel::FluidParticle::mVelocity, &Tumbel::FluidParticle::mSize}) {
                ASSERT_EQ(0, std::memcmp(&(a.*field), &(b.*field), sizeof(Vostrel::Vector2))) << "slot " << i;
            }
            ASSERT_EQ(0, std::memcmp(&a.mDensity, &b.mDensity, sizeof(float))) << "slot " << i;
            ASSERT_EQ(0, std::memcmp(&a.mNearDensity, &b.mNearDensity, sizeof(float))) << "slot " << i;
            ASSERT_EQ(0, std::memcmp(&a.mTemperature, &b.mTemperature, sizeof(float))) << "slot " << i;
        }
        EXPECT_GT(live, 100);
    }
}

// A gate as a level loads, with the cells straight under its bar: from the bar's lowest row
// down to the foot of the deepest open run under any of its columns (the clean-up may open
// a corner cell beside the shaft). A bar over solid ground has none.
struct GateUnderWatch {
    Tumbel::InteractiveObject* object = nullptr;
    Vostrel::Vector2 start;
    std::set<std::pair<int, int>> under; // (x, y)
    bool moved = false;                  // for good, once it has left its start
    std::string leak;                    // the first drop under the bar while it had not moved
};

std::vector<GateUnderWatch> gatesAtLoad(Tumbel::World& world) {
    std::vector<GateUnderWatch> gates;
    Tumbel::Grid const& grid = *world.mGrid;
    int const w = world.mMaterialGrid->width;
    int const h = world.mMaterialGrid->height;
    auto open = [&](int x, int y) {
        return world.mMaterialGrid->cells[y * w + x].material == TumbelConstants::MATERIAL_EMPTY;
    };
    for (Tumbel::InteractiveObject* object : world.mObjects) {
        std::string const& file = object->getFilename();
        if (file.size() < 8 || file.compare(file.size() - 8, 8, "/gate.hs") != 0) {
            continue;
        }
        GateUnderWatch gate;
        gate.object = object;
        gate.start = object->getWorldPosition2D();
        // The bar's ends and faces lie on cell centres: a hair of slack keeps those cells
        // whichever way the floats round.
        Vostrel::Vector2 const slack(0.01f, 0.01f);
        Vostrel::AABB const bar(object->mAABB.mMin - slack, object->mAABB.mMax + slack);
        std::set<int> columns;
        int barFoot = -1;
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                if (bar.contains(grid.getCellPos(Tumbel::GridCell(x, y)))) {
                    columns.insert(x);
                    barFoot = std::max(barFoot, y);
                }
            }
        }
        int foot = barFoot;
        for (int x : columns) {
            int y = barFoot + 1;
            while (y < h && open(x, y)) {
                foot = std::max(foot, y++);
            }
        }
        for (int x : columns) {
            for (int y = barFoot + 1; y <= foot; ++y) {
                gate.under.insert({x, y});
            }
        }
        gates.push_back(gate);
    }
    return gates;
}

// Notes a gate's first move, and the first drop under its bar while it has not moved.
void watchGate(Tumbel::World& world, GateUnderWatch& gate) {
    Vostrel::Vector2 const shift = gate.object->getWorldPosition2D() - gate.start;
    gate.moved = gate.moved || std::abs(shift.x) + std::abs(shift.y) > 0.05f;
    if (gate.moved || !gate.leak.empty()) {
        return;
    }
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        Tumbel::FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(kind);
        for (int i = 0; set && i <= set->getHighestIndex(); ++i) {
            Tumbel::FluidParticle const* p = set->getParticle(i);
            Tumbel::GridCell const cell = world.mGrid->getCellForPos(p->mPosition);
            if (p->mAlive && !p->mMarkedForDeletion && gate.under.count({cell.x, cell.y})) {
                gate.leak = "a drop in cell " + std::to_string(cell.x) + "," + std::to_string(cell.y) +
                            " at " + std::to_string(world.mLevelClock) + " s";
                return;
            }
        }
    }
}

// A gate that has not moved holds back the water above it: no drop gets under its bar, over
// it, round its ends or through the terrain beside it, with no input, in the solution or in
// the wrong play. The solution gets the water past each gate by opening it.
TEST_F(LevelWorlds, NoWaterGetsUnderAGateThatHasNotMoved) {
    int gateLevels = 0;
    for (ShippedLevel const& shipped : shippedLevels()) {
        LevelMake::LevelSource level;
        if (!readSource(shipped.file, level) || level.xml.find("/Objects/gate.hs\"") == std::string::npos) {
            continue;
        }
        ++gateLevels;
        std::vector<LevelMake::SolutionStep> const none;
        std::pair<char const*, std::vector<LevelMake::SolutionStep> const*> const plays[] = {
            {"no input", &none}, {"solution", &level.solution}, {"wrong play", &level.wrongPlay}};
        for (auto const& [name, steps] : plays) {
            if (steps == &level.wrongPlay && steps->empty()) {
                continue; // a level that cannot be lost
            }
            SCOPED_TRACE(shipped.file + ", " + name);
            std::vector<GateUnderWatch> gates;
            bool loaded = false;
            LevelMake::ReplayOptions options;
            options.maxGameSeconds = 60.0f;
            options.eachFrame = [&](Tumbel::World& world) {
                if (!loaded) {
                    loaded = true;
                    gates = gatesAtLoad(world);
                }
                for (GateUnderWatch& gate : gates) {
                    watchGate(world, gate);
                }
            };
            ASSERT_TRUE(LevelMake::replayLevel(shipped.file, *steps, options).loaded);
            ASSERT_FALSE(gates.empty());
            for (GateUnderWatch const& gate : gates) {
                EXPECT_TRUE(gate.leak.empty()) << "water under a closed gate: " << gate.leak;
                if (steps == &level.solution) {
                    EXPECT_TRUE(gate.moved) << "the solution never opens a gate";
                }
            }
        }
    }
    EXPECT_GE(gateLevels, 4);
}

// What the packs are made of, taken from the sources and from the levels as they load and play.
class LevelPacks : public LevelWorlds {};

TEST_F(LevelPacks, EveryObjectKindFluidAndMaterialAppearsAndNoTwoLevelsShareASolution) {
    std::vector<ShippedLevel> const levels = shippedLevels();
    std::set<std::string> objects;
    std::set<int> fluids, materials;
    std::map<std::string, std::string> solutions; // the solution's steps as text, to the level that has them
    size_t losable = 0;
    size_t packLevels = 0;
    for (ShippedLevel const& shipped : levels) {
        LevelMake::LevelSource level;
        if (shipped.pack.empty() || !readSource(shipped.file, level)) {
            continue;
        }
        ++packLevels;
        losable += level.wrongPlay.empty() ? 0 : 1;
        materials.insert(level.cells.begin(), level.cells.end());
        std::string steps;
        for (LevelMake::SolutionStep const& step : level.solution) {
            steps += std::to_string(int(step.kind)) + ":" + std::to_string(step.seconds);
            for (LevelMake::Cell const& cell : step.cells) {
                steps += " " + std::to_string(cell.x) + "," + std::to_string(cell.y);
            }
            steps += ";";
        }
        auto const [other, fresh] = solutions.emplace(steps, shipped.file);
        EXPECT_TRUE(fresh) << shipped.file << " has the solution of " << other->second;

        LevelMake::ReplayOutcome const solved = play(shipped.file, level.solution, 90.0f);
        objects.insert(solved.objectFiles.begin(), solved.objectFiles.end());
        fluids.insert(solved.fluids.begin(), solved.fluids.end());
    }
    // At least a third of the levels can be lost.
    EXPECT_GE(losable * 3, packLevels);

    for (auto const& entry : fs::directory_iterator(fs::path(env("TUMBEL_SOURCE_DIR")) / "content" / "Tumbel" /
                                                    "Objects")) {
        std::string const name = entry.path().stem().string();
        // The bonus storyline's door stands in its own levels, not in these packs; the track
        // pieces are what the level editor lays between two objects for an author; the second
        // storyline's results star stands on the results page only; tube_new is the pipe as the
        // editor's object palette offers it (levels name pipe.hs); the platinum star is there for
        // authors, no shipped level has one.
        bool const notInPacks = name == "door_zelk" || name == "path_smooth_mid" || name == "path_locking_mid" ||
                                name == "bramp_star" || name == "tube_new" || name == "star_platinum";
        if (entry.path().extension() == ".hs" && !notInPacks) {
            EXPECT_TRUE(objects.count(name)) << "no level has a " << name;
        }
    }
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        EXPECT_TRUE(fluids.count(kind)) << "no level has " << LevelMake::fluidName(kind);
    }
    for (int material = 0; material < LevelMake::kMaterialCount; ++material) {
        EXPECT_TRUE(materials.count(material)) << "no level has " << LevelMake::materialName(material);
    }
}

TEST(LevelPackRows, ThreeStoryPacksOfTenLevelsEachWithItsSourceAndEverySourceShipped) {
    auto const packs = query("SELECT PackName FROM LevelPackInfo WHERE Storyline=1000 AND IsLevelPack=1 AND ID>=0");
    EXPECT_GE(packs.size(), 3u);
    for (auto const& pack : packs) {
        EXPECT_GE(query("SELECT ID FROM LevelInfo WHERE PackName='" + pack[0] + "'").size(), 10u) << pack[0];
    }
    // A source without a LevelInfo row is a pack's sandbox, the resume view's form of one
    // ("<sandbox>_resume"), the level the gameplay screen opens when it is given none
    // ("test"), the main menu's hidden level ("no_service") or a level the collection,
    // achievement and challenge pages start by its path.
    std::set<std::string> shipped = {"test",      "no_service",     "coo_coo",     "hot_dog",
                                     "croissant", "tumbels_shorts", "mining_lazer"};
    for (auto const& row : query("SELECT Filename FROM LevelInfo UNION SELECT Sandbox_Level FROM LevelPackInfo")) {
        shipped.insert(row[0]);
    }
    for (auto const& row : query("SELECT Sandbox_Level FROM LevelPackInfo WHERE Sandbox_Level != ''")) {
        shipped.insert(row[0] + "_resume");
    }
    for (auto const& entry : fs::directory_iterator(sourceFolder())) {
        std::string const name = entry.path().stem().string();
        EXPECT_TRUE(shipped.count(name)) << name << ".level is in no LevelInfo row and is no pack's sandbox";
    }
    for (auto const& row : query("SELECT Filename FROM LevelInfo")) {
        EXPECT_TRUE(fs::exists(sourceFolder() / (row[0] + ".level"))) << row[0];
    }
}

} // namespace
