// Plays a level's recorded steps (its solution, its wrong play, or nothing) through the
// level world as the gameplay screen drives it: frames of 1/60 s, physics steps for the
// frame time scaled by PhysicsUpdateScaleFactor, a finger that moves at a steady speed.
// The solve test and "levelmake --check" both play levels through it.
//
// The current folder must be the built content folder, with the texture archive mounted
// (mountTextureArchive), and a GL context current when the game's textures need one.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "game/world/WorldStepper.h"
#include "tools/levelmake/LevelSource.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Tumbel {
class World;
}

namespace LevelMake {

// The frame time of a replay (the gameplay screen's target rate).
constexpr float kReplayFrameTime = 1.0f / 60.0f;

struct ReplayOptions {
    // Game seconds (the world's level clock) after which the play stops.
    float maxGameSeconds = 60.0f;
    // Stop as soon as the level is won or lost.
    bool stopAtEnd = true;
    // Above 0: print the level as text every so many game seconds (an author's aid).
    float traceEvery = 0.0f;
    // Above 0: the fluid step's thread count (else the game's setting); a replay gives the
    // same bits on any count.
    int fluidThreads = 0;
    // Called with the world once the play has stopped.
    std::function<void(Tumbel::World&)> atEnd;
    // Called with the world once the level has loaded and again after every frame.
    std::function<void(Tumbel::World&)> eachFrame;
    // Not empty: the level file read instead of the one beside the image (a level the
    // editor saved).
    std::string levelFile;
};

struct ReplayOutcome {
    bool loaded = false;
    bool won = false;
    bool lost = false;
    int stars = 0;                      // stars filled; at most three count
    float gameSeconds = 0.0f;           // the level clock when the play stopped
    std::set<int> fluids;               // fluid kinds that had a particle at some frame
    std::set<std::string> objectFiles;  // description files of the level's objects, without folder and ".hs"
};

// A level source's steps as a touch script (material cells, as written).
std::vector<Tumbel::WorldTouchScript::Step> touchScript(std::vector<SolutionStep> const& steps);

// Loads "/Tumbel/Levels/<name>.png" (and its ".xml") into a fresh world and plays the steps.
// The random generator is seeded the same way for every play, so a replay is repeatable.
ReplayOutcome replayLevel(std::string const& name, std::vector<SolutionStep> const& steps,
                          ReplayOptions const& options);

// Mounts "Tumbel/vostex.bin" of the content folder as the game does ("/Tumbel/Textures/");
// the caller removes it again with unmountTextureArchive.
Vostrel::FileManager::FileHandler* mountTextureArchive(std::string const& contentFolder);
void unmountTextureArchive(Vostrel::FileManager::FileHandler* archive);

// The level as text, one character per cell: '.' empty, '#' dirt, 'R' rock, 'I' ice,
// 'A' algae, 'C' coal, 'O' object solid; fluid over them: 'o' water, '~' any other fluid;
// objects over both: 'v' spout, 'u' splitter, 'g' generator, 'P' portal, '$' collectible,
// '%' switch, '=' gate, 'D' drain, 'T' toadstool, 'Y' plant, 'F' fan, 'V' vacuum, 'Z' wind
// decay zone, '*' star seed (the stars' absorbed counts and states follow the picture).
void printLevelTrace(Tumbel::World& world, char const* title);

// The name of a fluid kind, of a material.
char const* fluidName(int kind);
char const* materialName(int material);

} // namespace LevelMake
