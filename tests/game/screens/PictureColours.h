// The dominant colours of the story pictures (content/textures/Cutscene-*.png.tex), and the
// name of the nearest one to a pixel, so that tests tell the pictures apart on screen.
#pragma once

#include <cstdint>
#include <string>

namespace TestScreens {

struct NamedColour {
    char const* name;
    int r, g, b;
};

inline NamedColour const kPictureColours[] = {
    {"blue", 30, 60, 160},    {"red", 195, 55, 40},  {"green", 45, 165, 65},    {"yellow", 225, 200, 45},
    {"purple", 130, 50, 170}, {"cyan", 0, 180, 200}, {"magenta", 210, 40, 150}, {"orange", 240, 140, 20},
    {"grey", 200, 200, 200},  {"black", 0, 0, 0},
};

// A pixel as GLTestContext::pixel gives it (r in the low byte).
inline std::string nearestColour(uint32_t pixel) {
    int const r = int(pixel & 0xFF), g = int((pixel >> 8) & 0xFF), b = int((pixel >> 16) & 0xFF);
    std::string best;
    int bestDistance = 1 << 30;
    for (NamedColour const& n : kPictureColours) {
        int const d = (r - n.r) * (r - n.r) + (g - n.g) * (g - n.g) + (b - n.b) * (b - n.b);
        if (d < bestDistance) {
            bestDistance = d;
            best = n.name;
        }
    }
    return best;
}

} // namespace TestScreens
