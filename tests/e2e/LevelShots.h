// What whole-program tests look for in a screenshot of a level and in the game's log: dirt
// at a point, the texture manager's error texture, and a log with nothing severe and no
// content missing.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "tests/e2e/GameProcess.h"
#include "tests/e2e/LoadingScreenShots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace E2E {

inline int channel(Image const& shot, int x, int y, int c) {
    return shot.at(x, y)[c];
}

// The level's dirt at a screen point: far redder than blue, greener than blue.
inline bool brownDirt(Image const& shot, Vostrel::Vector2 const& p) {
    int const x = int(p.x), y = int(p.y);
    return channel(shot, x, y, 0) > channel(shot, x, y, 2) + 25 && channel(shot, x, y, 1) > channel(shot, x, y, 2);
}

// Pixels in the two colours of the texture manager's error texture (its checker).
inline int errorTexturePixels(Image const& shot) {
    int count = 0;
    for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
        int const r = shot.rgb[i], g = shot.rgb[i + 1], b = shot.rgb[i + 2];
        count += r >= 250 && g >= 20 && g <= 31 && (std::abs(b - 85) <= 3 || b >= 250) ? 1 : 0;
    }
    return count;
}

// Nothing severe, no screen missing its class and no content missing along the way. Lines
// holding `expected` (a file whose absence is normal) are not taken for missing content.
inline void expectCleanLog(RunResult const& result, std::string const& expected = std::string()) {
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_FALSE(severeLine(line)) << line;
        if (!expected.empty() && line.find(expected) != std::string::npos) {
            continue;
        }
        for (char const* marker :
             {"complete fail", "could not be read", "not found", "no screen class", "did not load"}) {
            EXPECT_EQ(line.find(marker), std::string::npos) << marker << ": " << line;
        }
    }
}

} // namespace E2E
