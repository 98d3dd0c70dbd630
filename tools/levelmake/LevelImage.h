// The level image of a level map: one opaque pixel per cell in the exact level-palette
// colour of its material, and the way back, each pixel matched to the nearest palette
// colour as the game reads a level image.
#pragma once

#include "tools/levelmake/LevelSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LevelMake {

// RGBA pixels, top row first.
std::vector<uint8_t> levelImagePixels(const LevelSource& level);

// The map of an image's RGBA pixels (top row first) as rows of map characters.
std::vector<std::string> mapOfPixels(const uint8_t* rgba, int width, int height);

} // namespace LevelMake
