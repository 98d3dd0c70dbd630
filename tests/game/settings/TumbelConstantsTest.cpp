/*
 * Checks the text conversions and the fluid table that the game's constants provide, with no
 * database or fixture. The conversions are tried with known, oddly cased and unknown words,
 * because unknown input falls back to a default instead of reporting an error. The table is walked
 * by fluid type, first for what all fluids share and then for the values that set single fluids
 * apart.
 */
#include "game/settings/TumbelConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TumbelConstants;

TEST(TumbelConstants, FluidNamesConvertInAnyCaseAndDefaultToWater) {
    const struct {
        const char* text;
        FluidType expected;
    } cases[] = {
        {"water", FLUID_WATER}, {"WaTeR", FLUID_WATER},         {"steam", FLUID_STEAM},
        {"Cloud", FLUID_CLOUD}, {"acidwater", FLUID_ACIDWATER}, {"CLOUDWATER", FLUID_CLOUDWATER},
        {"", FLUID_WATER},      {"lava", FLUID_WATER},          {"acid water", FLUID_WATER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, stringToFluidType(c.text)) << '"' << c.text << '"';
    }
}

TEST(TumbelConstants, StorylinesConvertBothWays) {
    EXPECT_EQ("tumbel", storyLineToStr(STORYLINE_TUMBEL));
    EXPECT_EQ("bramp", storyLineToStr(STORYLINE_BRAMP));
    // This storyline has no text of its own, so the trip is lossy: it turns into "tumbel", which
    // converts back to STORYLINE_TUMBEL.
    EXPECT_EQ("tumbel", storyLineToStr(STORYLINE_ZELK));
    EXPECT_EQ(STORYLINE_BRAMP, strToStoryline("Bramp"));
    EXPECT_EQ(STORYLINE_TUMBEL, strToStoryline("tumbel"));
    EXPECT_EQ(STORYLINE_TUMBEL, strToStoryline("zelk"));
    EXPECT_EQ(STORYLINE_TUMBEL, strToStoryline(""));
}

TEST(TumbelConstants, FluidDescriptionsAreIndexedByTypeAndKeepUnusedFieldsZero) {
    for (int i = 0; i < NUM_FLUID_TYPES; ++i) {
        const FluidDescription& d = FluidDescriptions[i];
        // Callers index the table with the enum value, so reordering either one alone would hand
        // out another fluid's description.
        EXPECT_EQ(i, d.type);
        EXPECT_FALSE(d.texture1 || d.texture2 || d.texture3) << i;
        // No fluid removes orphans.
        EXPECT_GT(d.orphanMaxDensity, 999.0f) << i;
        EXPECT_EQ(9999999.0f, d.orphanMaxSpeedSq) << i;
        EXPECT_EQ(9999999.0f, d.orphanTime) << i;
        EXPECT_EQ(255, d.color.a) << i;
    }
    // Clouds float, steam rises, liquids fall.
    EXPECT_EQ(0.0f, FluidDescriptions[FLUID_CLOUD].gravityScale);
    EXPECT_LT(FluidDescriptions[FLUID_STEAM].gravityScale, 0.0f);
    EXPECT_EQ(1.0f, FluidDescriptions[FLUID_WATER].gravityScale);

    // Steam uses neither splashes nor mist: those fields hold exactly zero.
    const FluidDescription& steam = FluidDescriptions[FLUID_STEAM];
    EXPECT_FALSE(steam.splashEnabled);
    // Compared exactly, without a tolerance, so even a tiny leftover value fails.
    EXPECT_EQ(0.0f, steam.splashMinSpeedSq);
    EXPECT_EQ(0.0f, steam.splashChance);
    EXPECT_EQ(0, steam.splashTextureMax);
    EXPECT_EQ(0.0f, steam.mistChance);
    EXPECT_EQ(0.0f, steam.effectSpeedMax);
    EXPECT_TRUE(steam.mistFloats);
    // Only acid water sets the two switches; only water splashes.
    for (int i = 0; i < NUM_FLUID_TYPES; ++i) {
        // The expected value is itself a comparison, so each line checks both that the named fluid
        // has the switch and that no other does.
        EXPECT_EQ(i == FLUID_ACIDWATER, FluidDescriptions[i].simFlag1 == 1) << i;
        EXPECT_EQ(i == FLUID_ACIDWATER, FluidDescriptions[i].simFlag2) << i;
        EXPECT_EQ(i == FLUID_WATER, FluidDescriptions[i].splashEnabled) << i;
    }
    EXPECT_EQ(Vostrel::Color(1, 122, 144), FluidDescriptions[FLUID_CLOUD].thirdColor);
    // The radius is the square root of 10, about 3.162, which a float can only approximate; its
    // square therefore needs the tolerant comparison.
    EXPECT_FLOAT_EQ(10.0f, FluidDescriptions[FLUID_CLOUDWATER].interactionRadius *
                               FluidDescriptions[FLUID_CLOUDWATER].interactionRadius);
}

} // namespace
