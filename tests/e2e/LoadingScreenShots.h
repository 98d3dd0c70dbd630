// What the start-up loading screen looks like in a screenshot of the game's window: the
// watercolour over the whole screen, the mark above the bar, and the bar's fill.
#pragma once

#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace E2E {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool ok() const { return width == 1280 && height == 720 && rgb.size() == size_t(width) * size_t(height) * 3; }
    uint8_t const* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline Image readPNG(std::string const& path) {
    Image image;
    TestSupport::readPNG(path, image.width, image.height, image.rgb);
    return image;
}

// Fixed places of SN_Loading.xml on the 1280 x 720 screen.
namespace LoadingLayout {
// The bar: 384 x 96 centred at (640, 495); its fill is bright blue over a dark trough.
int const kFillLeft = 460;
int const kFillRight = 820;
int const kFillRow = 505;
// The mark's body, centred at (640, 302).
int const kMarkX = 640;
int const kMarkY = 330;
} // namespace LoadingLayout

// True for a pixel of the bar's fill, also while the fade has taken up to about half of it
// (the watercolour then shows through): the fill is far greener and bluer than red, unlike
// the dark trough and the paper.
inline bool isFill(uint8_t const* p) {
    return int(p[1]) - int(p[0]) >= 60 && int(p[2]) - int(p[0]) >= 90;
}

// The main menu that follows: its logo's blue where the loading screen shows paper (the
// logo is drawn over all the menu's moving scenery).
inline bool showsMainMenu(Image const& shot) {
    if (!shot.ok()) {
        return false;
    }
    uint8_t const* logo = shot.at(640, 60);
    return logo[2] > logo[0] + 120;
}

// The watercolour lights every corner: the loading screen (or its fade) is up.
inline bool showsLoadingScreen(Image const& shot) {
    if (!shot.ok() || showsMainMenu(shot)) {
        return false;
    }
    for (auto const& corner : {std::pair<int, int>{8, 8}, {1271, 8}, {8, 711}, {1271, 711}}) {
        uint8_t const* p = shot.at(corner.first, corner.second);
        if (int(p[0]) + p[1] + p[2] < 240) {
            return false;
        }
    }
    return true;
}

// Pixels of fill along the bar's row.
inline int fillLength(Image const& shot) {
    int length = 0;
    for (int x = LoadingLayout::kFillLeft; x <= LoadingLayout::kFillRight; ++x) {
        length += isFill(shot.at(x, LoadingLayout::kFillRow)) ? 1 : 0;
    }
    return length;
}

inline int fullFillLength() {
    return LoadingLayout::kFillRight - LoadingLayout::kFillLeft + 1;
}

// The bar's state in a shot. The fade multiplies the whole bar, so the watercolour shows
// through its dark trough: the trough's right end is no longer dark.
enum class BarState { Hidden, Filling, Full, Fading };

inline BarState barState(Image const& shot) {
    int const fill = fillLength(shot);
    uint8_t const* end = shot.at(LoadingLayout::kFillRight - 10, LoadingLayout::kFillRow);
    if (isFill(end)) {
        return BarState::Full;
    }
    if (end[0] <= 60) {
        return BarState::Filling;
    }
    return fill == 0 && end[0] >= 120 ? BarState::Hidden : BarState::Fading;
}

// The layout at its fixed pixels: the watercolour and the blue mark; no text is drawn (the
// fonts are not loaded yet).
inline void expectLoadingLayout(Image const& shot, std::string const& name) {
    ASSERT_TRUE(showsLoadingScreen(shot)) << name;
    uint8_t const* mark = shot.at(LoadingLayout::kMarkX, LoadingLayout::kMarkY);
    EXPECT_GE(mark[2], 200) << name << ": the mark";
    EXPECT_LE(mark[0], 120) << name << ": the mark";
    uint8_t const* paper = shot.at(640, 60);
    EXPECT_GE(int(paper[0]) + paper[1] + paper[2], 500) << name << ": the watercolour's paper above the mark";
}

} // namespace E2E
