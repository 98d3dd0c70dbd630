// The game's start-up: from nothing to the first screen, once, before the first frame.
#pragma once

#include "port/ContentFiles.h"

#include <string>

namespace Tumbel {
class TumbelGame;
}

namespace Port {

// The environment setting that raises the graphics level.
constexpr char const* kGraphicsLevelVariable = "TUMBEL_GRAPHICS_LEVEL";

// The user folder (VostrelGame::kUserDataFolder below the working folder), without its
// trailing '/'.
std::string userFolder();

} // namespace Port

// Creates the game object and brings engine and game to the first screen.
void initGame();
// The platform manager's values for this device. The graphics level is 64 (the fluids
// without refraction) unless TUMBEL_GRAPHICS_LEVEL asks for 128 (refraction at half size)
// or 512 (full size).
void setPlatformConstants();
// Language 0, then both text tables.
void initLocalization();
// Makes sure a usable user database exists, never at the cost of progress SQLite can still
// read: on the first start its folder is made and the template copied; a sound one is left
// alone; one held locked by another program makes the session read-only; tables or columns
// it lacks are added from the template; an empty one is made again; a damaged one or one
// that is no database is copied aside ("<path>.unreadable", ...) and replaced, in one rename,
// by the template with every row that can still be read carried over (a start cut short
// before that rename leaves the file as it was). Each of these is logged at error severity.
void updateDatabaseAt(std::string userDatabase, std::string templateDatabase);
// Runs the template's update steps ("UpdateScripts/update_db_<v>_<v+1>.sql") on a user
// database of an older version, one version at a time; a failing step keeps the last
// version reached.
void upgradeUserDatabase(Tumbel::TumbelGame& game);
