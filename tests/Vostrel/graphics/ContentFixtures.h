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

// The sprite fixtures under "/Tumbel/Sprites/" with their images: "hero.png", four
// 16 by 16 cells (red, green, blue, yellow from the left), and "solid.png", white.
inline void installSpriteFixtures() {
    installFixtures("sprites", "/Tumbel/Sprites");
    uint8_t const cells[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    std::vector<uint8_t> px(64 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(size_t(y) * 64 + size_t(x)) * 4];
            p[0] = cells[x / 16][0];
            p[1] = cells[x / 16][1];
            p[2] = cells[x / 16][2];
            p[3] = 255;
        }
    }
    writeImagePNG("/Tumbel/Sprites/hero.png", 64, 16, px);
    writeSolidPNG("/Tumbel/Sprites/solid.png", 8, 255, 255, 255);
}

} // namespace GraphicsTest
