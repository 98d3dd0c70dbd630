/*
 * Plays a list of steps in a freshly loaded world and gathers what happened into a ReplayOutcome.
 * replayLevel seeds the random generator, loads the level, turns the steps into a touch script and
 * then alternates one frame of finger input with one frame of world stepping until the level ends
 * or the time is up. The remaining functions mount the textures that loading may need, name fluids
 * and materials, and draw the world as text. A texture archive has to be mounted before a play and
 * unmounted after it.
 */
#include "tools/levelmake/LevelReplay.h"

#include "Vostrel/core/FileManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/StarSeed.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/GameState.h"
#include "game/world/World.h"

#include <cstdio>
#include <cstdlib>

namespace LevelMake {

using Tumbel::WorldTouchScript;

namespace {

// The description file's base name: "/Tumbel/Objects/star.hs" gives "star".
std::string descriptionName(std::string const& path) {
    // The folder is cut off before the dot is sought, so a dot in a folder name cannot shorten the
    // result.
    size_t const slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t const dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The character of an object in a level trace.
char objectChar(std::string const& description) {
    // Names must match whole, which is why each spout and switch variant has its own entry. An
    // unlisted object gives '.', which the trace takes as "draw nothing".
    static std::pair<char const*, char> const table[] = {
        {"spout", 'v'},       {"spout_touch", 'v'}, {"spout_splitter", 'u'}, {"generator", 'g'}, {"portal", 'P'},
        {"collectible", '$'}, {"switch_flip", '%'}, {"switch_momentary", '%'}, {"gate", '='}, {"basic_drain", 'D'},
        {"toadstool", 'T'},   {"plant", 'Y'},       {"fan", 'F'},          {"vacuum", 'V'},    {"star", '*'},
        {"star_steam", '*'},  {"winddecayzone", 'Z'}};
    for (auto const& entry : table) {
        if (description == entry.first) {
            return entry.second;
        }
    }
    return '.';
}

// Adds the kinds that have live particles right now and removes none, so calling it after each
// frame collects every kind seen during the play.
void noteFluids(Tumbel::World& world, std::set<int>& fluids) {
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        Tumbel::FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(kind);
        if (set && set->getNumLiveParticles() > 0) {
            fluids.insert(kind);
        }
    }
}

} // namespace

std::vector<WorldTouchScript::Step> touchScript(std::vector<SolutionStep> const& steps) {
    std::vector<WorldTouchScript::Step> script;
    for (SolutionStep const& source : steps) {
        WorldTouchScript::Step step;
        // The kinds are mapped by name, so the two enums need not share their numbering. A new
        // kind of SolutionStep needs a case here, or its step keeps the kind that Step starts
        // with.
        switch (source.kind) {
        case SolutionStep::Tap:
            step.kind = WorldTouchScript::Step::Tap;
            break;
        case SolutionStep::Drag:
            step.kind = WorldTouchScript::Step::Drag;
            break;
        case SolutionStep::Hold:
            step.kind = WorldTouchScript::Step::Hold;
            break;
        case SolutionStep::Wait:
            step.kind = WorldTouchScript::Step::Wait;
            break;
        }
        for (Cell const& cell : source.cells) {
            step.cells.push_back(Tumbel::GridCell(cell.x, cell.y));
        }
        step.seconds = static_cast<float>(source.seconds);
        script.push_back(step);
    }
    return script;
}

ReplayOutcome replayLevel(std::string const& name, std::vector<SolutionStep> const& steps,
                          ReplayOptions const& options) {
    ReplayOutcome outcome;
    // Seeding comes before the world is built, so that random draws during construction and
    // loading repeat as well as those during play.
    std::srand(1);
    Tumbel::World world(0.8f, 80);
    std::string const image = "/Tumbel/Levels/" + name + ".png";
    if (options.levelFile.empty()) {
        world.loadLevel(image, Vostrel::SharedPtr<Vostrel::Callback>());
    } else {
        world.loadLevel(image, options.levelFile, Vostrel::SharedPtr<Vostrel::Callback>());
    }
    // The early return leaves loaded false and the other results at their defaults, and no
    // callback has run. Everything below relies on mFluidSim being present.
    if (world.levelLoadFailed() || !world.mFluidSim) {
        return outcome;
    }
    outcome.loaded = true;
    if (options.fluidThreads > 0) {
        // Every stretch of particles goes to a thread, however few the level has.
        world.mFluidSim->setThreadCount(options.fluidThreads, 0);
    }
    for (Tumbel::InteractiveObject* object : world.mObjects) {
        if (!object->getFilename().empty()) {
            outcome.objectFiles.insert(descriptionName(object->getFilename()));
        }
    }
    Tumbel::WorldStepper stepper(world);
    WorldTouchScript player(touchScript(steps));
    float nextTrace = 0.0f;
    auto trace = [&] {
        // The next mark moves on by the interval, not from the current clock, so late frames do
        // not add up: with an interval of 2, a print at 2.01 is followed by one at 4.0 or just
        // after.
        if (options.traceEvery > 0.0f && world.mLevelClock >= nextTrace) {
            printLevelTrace(world, name.c_str());
            nextTrace += options.traceEvery;
        }
    };
    // Looking once before the first frame catches a fluid that the level starts with and that is
    // gone one frame later.
    noteFluids(world, outcome.fluids);
    if (options.eachFrame) {
        options.eachFrame(world);
    }
    while (world.mLevelClock < options.maxGameSeconds) {
        // The finger acts before the world steps, so a touch takes effect in the same frame.
        player.touchFrame(world, kReplayFrameTime);
        stepper.frame(kReplayFrameTime);
        noteFluids(world, outcome.fluids);
        if (options.eachFrame) {
            options.eachFrame(world);
        }
        trace();
        // Without stopAtEnd the play goes on to the time limit, and won and lost then describe the
        // world at that later moment.
        if (options.stopAtEnd && (world.isGameWon() || world.isGameOver())) {
            break;
        }
    }
    // The closing picture shows the state the outcome is read from, whatever the trace interval.
    if (options.traceEvery > 0.0f) {
        printLevelTrace(world, name.c_str());
    }
    // Both stay false when the time runs out first, so a caller must not take "not won" for
    // "lost".
    outcome.won = world.isGameWon();
    outcome.lost = world.isGameOver();
    outcome.stars = world.mGameState ? world.mGameState->getNumSecondaryGoalSuccesses(-1) : 0;
    outcome.gameSeconds = world.mLevelClock;
    // The world is a local of this function and dies on return; a callback must copy what it wants
    // to keep.
    if (options.atEnd) {
        options.atEnd(world);
    }
    return outcome;
}

// The caller owns the returned handler while the file manager also holds it, so it must be given
// to unmountTextureArchive and not deleted directly.
Vostrel::FileManager::FileHandler* mountTextureArchive(std::string const& contentFolder) {
    auto* archive = new Vostrel::FileManager::FH_ZipFileSystem(contentFolder + "/Tumbel/vostex.bin", "/Tumbel/Textures/");
    Vostrel::FileManager::getInstancePtr()->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1, archive);
    return archive;
}

void unmountTextureArchive(Vostrel::FileManager::FileHandler* archive) {
    if (archive) {
        // The handler leaves the manager before it is deleted, so the manager is not left with a
        // dangling pointer.
        Vostrel::FileManager::getInstancePtr()->removeFileHandler(archive);
        delete archive;
    }
}

char const* fluidName(int kind) {
    // The kind number is the index. The range test uses NUM_FLUID_TYPES and not the table's
    // length, so a new fluid needs a name here at the same position.
    static char const* const names[] = {"steam", "cloudwater", "water", "acidwater", "cloud"};
    return kind >= 0 && kind < TumbelConstants::NUM_FLUID_TYPES ? names[kind] : "?";
}

char const* materialName(int material) {
    // Indexed by material number and bounded by kMaterialCount, so this list has to grow together
    // with the map characters.
    static char const* const names[] = {"empty", "dirt",  "rock",  "ice",            "algae",      "coal",
                                        "object", "water", "steam", "cloud", "cloud+water", "acidwater"};
    return material >= 0 && material < kMaterialCount ? names[material] : "?";
}

void printLevelTrace(Tumbel::World& world, char const* title) {
    // The grids and the fluid simulation are used unchecked, so the world must have loaded. The
    // picture is built in layers, materials, then fluids, then objects, and a later mark replaces
    // an earlier one in the same cell.
    int const w = world.mMaterialGrid->width;
    int const h = world.mMaterialGrid->height;
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    char const materials[] = ".#RIACO";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int const m = world.mMaterialGrid->cells[y * w + x].material;
            // The seven characters stand for materials 0 to 6; a higher number shows as '?'.
            rows[size_t(y)][size_t(x)] = m < 7 ? materials[m] : '?';
        }
    }
    auto mark = [&](Vostrel::Vector2 const& p, char c) {
        if (c == '.') {
            return;
        }
        Tumbel::GridCell const cell = world.mGrid->getCellForPos(p);
        // Particles and objects may lie outside the grid; they are left out of the picture instead
        // of writing past a row.
        if (cell.x >= 0 && cell.y >= 0 && cell.x < w && cell.y < h) {
            rows[size_t(cell.y)][size_t(cell.x)] = c;
        }
    };
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        Tumbel::FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(kind);
        if (!set) {
            continue;
        }
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            Tumbel::FluidParticle* p = set->getParticle(i);
            // The slots up to the highest index include dead particles, which must not be drawn.
            if (p->mAlive && !p->mMarkedForDeletion) {
                mark(p->mPosition, kind == TumbelConstants::FLUID_WATER ? 'o' : '~');
            }
        }
    }
    for (Tumbel::InteractiveObject* object : world.mObjects) {
        mark(object->getWorldPosition2D(), objectChar(descriptionName(object->getFilename())));
    }
    std::printf("---- %s at %.2f s:", title, static_cast<double>(world.mLevelClock));
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        Tumbel::FluidParticleSet* set = world.mFluidSim->getParticlesForFluid(kind);
        std::printf(" %s %d", fluidName(kind), set ? set->getNumLiveParticles() : 0);
    }
    std::printf("\n");
    for (int y = 0; y < h; ++y) {
        std::printf("%3d %s\n", y, rows[size_t(y)].c_str());
    }
    for (Tumbel::StarSeed* star : world.mStars) {
        Tumbel::GridCell const cell = world.mGrid->getCellForPos(star->getWorldPosition2D());
        std::printf("star at %d,%d: absorbed %d of %d, state %d\n", cell.x, cell.y, star->mAbsorbedCount,
                    star->mHatchNumber, star->mSeedState);
    }
}

} // namespace LevelMake
