/*
 * Converts between material cells and RGBA pixels through the level editor palette, using the
 * material number as the palette index in both directions.
 */
#include "tools/levelmake/LevelImage.h"

#include "Vostrel/core/Color.h"
#include "game/settings/TumbelConstants.h"

namespace LevelMake {

// A palette index picks a map character below, so the two tables must have the same length.
static_assert(kMaterialCount == TumbelConstants::NumColorsInLevelEditorPalette,
              "one map character per palette colour");
static_assert(TumbelConstants::MATERIAL_ACIDWATER_SOURCE == kMaterialCount - 1, "materials in palette order");

std::vector<uint8_t> levelImagePixels(const LevelSource& level) {
    // Cells and pixels share one row-by-row order: cell 5 fills bytes 20 to 23.
    std::vector<uint8_t> rgba(level.cells.size() * 4);
    for (size_t i = 0; i < level.cells.size(); ++i) {
        const Vostrel::Color& c = TumbelConstants::LevelEditorPalette[level.cells[i]];
        rgba[i * 4 + 0] = c.r;
        rgba[i * 4 + 1] = c.g;
        rgba[i * 4 + 2] = c.b;
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

std::vector<std::string> mapOfPixels(const uint8_t* rgba, int width, int height) {
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // An index outside the character table falls back to entry 0. The caller's buffer must
            // hold width * height * 4 bytes, as nothing here can check it.
            int index = 0;
            Vostrel::Color::getClosestColor(Vostrel::Color(p[0], p[1], p[2], p[3]), index,
                                            TumbelConstants::LevelEditorPalette,
                                            TumbelConstants::NumColorsInLevelEditorPalette);
            rows[size_t(y)][size_t(x)] = kMaterialChars[index >= 0 && index < kMaterialCount ? index : 0];
        }
    }
    return rows;
}

} // namespace LevelMake
