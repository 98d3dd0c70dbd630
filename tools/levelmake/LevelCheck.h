// "levelmake --check": plays levels through the level world and reports, per level, the
// object kinds, fluids and materials it uses, the length of its solution and the game
// time its solution takes to win, its wrong play and what happens without input.
#pragma once

#include <string>
#include <vector>

namespace LevelMake {

// Runs the check with the arguments after "--check"; the exit status of the program.
int checkCommand(std::vector<std::string> const& arguments);

} // namespace LevelMake
