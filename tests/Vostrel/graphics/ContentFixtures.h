// Puts fixture files into the scratch content folder of the graphics tests, so the
// file manager finds them under logical names ("/Tumbel/Particles/ring.xml").
#pragma once

#include "tests/Vostrel/graphics/GraphicsTestHelpers.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace GraphicsTest {

inline std::string fixturesDir() {
    char const* dir = std::getenv("TUMBEL_FIXTURES");
    return dir ? dir : "tests/fixtures";
}

// Copies every file of tests/fixtures/<fixtureFolder> to <logicalFolder> in the
// content folder (once per process and folder).
inline void installFixtures(std::string const& fixtureFolder, std::string const& logicalFolder) {
    namespace fs = std::filesystem;
    fs::path from = fs::path(fixturesDir()) / fixtureFolder;
    fs::path to = fs::path(contentDir()) / logicalFolder.substr(1);
    fs::create_directories(to);
    for (auto const& entry : fs::directory_iterator(from)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
}

// An opaque square PNG of one colour under a logical name.
inline void writeSolidPNG(std::string const& logical, int size, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    writeImagePNG(logical, size, size, px);
}

} // namespace GraphicsTest
