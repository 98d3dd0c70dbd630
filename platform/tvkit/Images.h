// PNG reading (cursor images) and writing (window screenshots).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvkit {

// Loads a PNG as RGBA rows, top row first. Refuses images larger than maxSide on either side.
bool loadPNG(std::string const& path, int maxSide, int& width, int& height, std::vector<uint8_t>& rgba,
             std::string& why);

// Writes RGB rows, top row first.
bool writePNG(std::string const& path, int width, int height, std::vector<uint8_t> const& rgb);
// A screenshot: a binary PPM when the path ends in ".ppm" (written at once, for tests that
// save many frames), else a PNG.
bool writeScreenshot(std::string const& path, int width, int height, std::vector<uint8_t> const& rgb);

} // namespace tvkit
