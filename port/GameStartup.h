// The game's start-up: from nothing to the first screen, once, before the first frame.
#pragma once

#include <string>

namespace Tumbel {
class TumbelGame;
}

namespace Port {

// The template database: a content path, read below the working folder (the content folder).
constexpr char const* kTemplateDatabase = "/Tumbel/Data/tobbs.db";

// The environment setting that raises the graphics level.
constexpr char const* kGraphicsLevelVariable = "TUMBEL_GRAPHICS_LEVEL";

// A content path ("/Tumbel/...") as a file path below the working folder.
std::string contentFile(std::string const& path);

// The user folder (VostrelGame::kUserDataFolder below the working folder), without its
// trailing '/'.
std::string userFolder();

// Moves a file that is in the way aside under a new name beside it ("<path>.unreadable",
// then "<path>.unreadable.2", ...); the new path, or "" when it could not be moved.
std::string keepAside(std::string const& path);

} // namespace Port

// Creates the game object and brings engine and game to the first screen.
void initGame();
// The platform manager's values for this device. The graphics level is 64 (the fluids
// without refraction) unless TUMBEL_GRAPHICS_LEVEL asks for 128 (refraction at half size)
// or 512 (full size).
void setPlatformConstants();
// Language 0, then both text tables.
void initLocalization();
// Reloads the string and subtitle tables for the current language only.
void loadLocalizationScript();
// Makes sure a readable user database exists: on the first start its folder is made and
// the template copied. A readable user database is never touched; a file in its place that
// is no readable database is kept aside under a new name and replaced.
void updateDatabaseAt(std::string userDatabase, std::string templateDatabase);
// Runs the template's update steps ("UpdateScripts/update_db_<v>_<v+1>.sql") on a user
// database of an older version, one version at a time; a failing step keeps the last
// version reached.
void upgradeUserDatabase(Tumbel::TumbelGame& game);
