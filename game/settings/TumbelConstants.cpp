// The game constants that need initialising: the vector constants, the level palette
// and the fluid descriptions. They are defined in this one unit, so they are set in
// this order before main runs (the database names of TumbelConstantsHeader.h first).
#include "game/settings/TumbelConstants.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/Texture.h"

namespace TumbelConstants {

using Vostrel::Color;
using Vostrel::Vector2;

// Each component has the magnitude of GRAVITY_MAG, so the vector itself is about 14.1 long (the
// square root of 200), and changing one constant does not carry over to the other.
const Vector2 GRAVITY(-10.0f, -10.0f);
const Vector2 PORTAL_TOUCH_SIZE_IN_GRID_CELLS(20.0f, 20.0f);
const Vector2 ZELK_PORTAL_TOUCH_SIZE_IN_GRID_CELLS(10.0f, 20.0f);
const Vector2 GRUBEL_SPOUT_OFFSET(-4.0f, 8.0f);
const Vector2 GRUBEL_OFFSET(-0.18f, -3.15f);
const Vector2 ZELK_OFFSET(-8.0f, -1.2f);
const Vector2 ZELK_EVIL_OBJ_OFFSET(5.0f, 0.5f);
const Vector2 LINES_TILE_SPEED(0.001f, -0.0005f);
const Vector2 TUBE_EXIT_OFFSET(0.0f, 1.1f);
const Vector2 TUBE_ENTER_OFFSET(0.0f, -1.1f);
const Vector2 TILE_SPEED(0.005f, 0.0025f);
const Vector2 SETTINGS_OFFSET(1.0f, 0.0f);
const Vector2 RAIN_KICKSTART_VELOCITY(0.0f, -0.3f);
const Vector2 DRAIN_REPULSION_FORCE(0.0f, 20.0f);

// The position is the meaning: entry i is the colour of the MaterialType with value i, so
// Color(71, 71, 71) at index 2 stands for MATERIAL_ROCK. Inserting or reordering a colour changes
// the material of existing level images unless the enum moves with it.
const Color LevelEditorPalette[NumColorsInLevelEditorPalette] = {
    Color(255, 255, 255), // empty
    Color(112, 91, 49),   // dirt
    Color(71, 71, 71),    // rock
    Color(64, 208, 255),  // ice
    Color(25, 139, 38),   // algae
    Color(178, 8, 21),    // coal
    Color(255, 234, 0),   // object solid
    Color(43, 33, 254),   // water source
    Color(20, 20, 20),    // steam source
    Color(0, 3, 143),     // cloud source
    Color(100, 100, 215), // cloud-with-water source
    Color(184, 222, 68),  // acid-water source
};

// Defaulting it still applies the member initialisers of the header, which is what leaves a field
// without a table row at zero.
FluidDescription::FluidDescription() = default;
FluidDescription::FluidDescription(FluidDescription const& other) = default;
FluidDescription& FluidDescription::operator=(FluidDescription const& other) = default;
FluidDescription::~FluidDescription() = default;

namespace {

// No fluid removes orphan particles: every limit is far beyond reach.
constexpr float kOrphanOff = 9999999.0f;

// The five fluid descriptions as one table: a row per field, a column per fluid in
// FluidType order (steam, cloud water, water, acid water, cloud). Fields not listed stay
// zero.
constexpr int kFluids = NUM_FLUID_TYPES;
// A pointer to member carries the exact field type, so each field type needs its own table: Color,
// float, int and bool.
template <class T>
struct FluidRow {
    T FluidDescription::*field;
    // Indexed by FluidType. A row with fewer than five values still compiles and leaves the last
    // fluids with a default value.
    T value[kFluids];
};

const FluidRow<Color> kColorRows[] = {
    {&FluidDescription::color,
     {Color(200, 214, 221), Color(1, 122, 144), Color(0, 225, 217), Color(241, 47, 47), Color(255, 255, 255)}},
    {&FluidDescription::secondColor,
     {Color(170, 187, 197), Color(0, 0, 0), Color(178, 255, 249), Color(247, 182, 211), Color(0, 0, 0)}},
    {&FluidDescription::thirdColor,
     {Color(0, 0, 0), Color(1, 122, 144), Color(0, 0, 0), Color(0, 0, 0), Color(1, 122, 144)}},
};

// interactionRadiusSq is not computed from interactionRadius, so both rows must change together:
// 2.5 goes with 6.25, and 3.1622777 with 10 for cloud water.
const FluidRow<float> kFloatRows[] = {
    {&FluidDescription::outlineGrowth, {0.5f, 0.7f, 0.5f, 0.5f, 0.7f}},
    {&FluidDescription::colorDensityMin, {0.2f, 0.5f, 0.5f, 0.5f, 0.9f}},
    {&FluidDescription::colorDensityMax, {0.8f, 999999.0f, 3.0f, 3.0f, 3.0f}},
    {&FluidDescription::sizeAtLowDensity, {3.0f, 0.1f, 0.2f, 0.2f, 3.0f}},
    {&FluidDescription::sizeAtHighDensity, {4.5f, 7.0f, 6.0f, 6.0f, 4.5f}},
    {&FluidDescription::interactionRadius, {2.5f, 3.1622777f, 2.5f, 2.5f, 2.5f}},
    {&FluidDescription::interactionRadiusSq, {6.25f, 10.0f, 6.25f, 6.25f, 6.25f}},
    {&FluidDescription::gravityScale, {-0.65f, 0.5f, 1.0f, 1.0f, 0.0f}},
    {&FluidDescription::particleMass, {0.25f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {&FluidDescription::stiffness, {1.0f, 30.0f, 3.0f, 3.0f, 325.0f}},
    {&FluidDescription::nearStiffness, {100.0f, 1000.0f, 1000.0f, 1000.0f, 550.0f}},
    {&FluidDescription::restDensity, {1.0f, 4.2f, 16.0f, 16.0f, 2.5f}},
    {&FluidDescription::viscosity, {0.4f, 0.2f, 0.2f, 0.2f, 0.7f}},
    {&FluidDescription::orphanMaxDensity, {kOrphanOff, kOrphanOff, kOrphanOff, kOrphanOff, kOrphanOff}},
    {&FluidDescription::orphanMaxSpeedSq, {kOrphanOff, kOrphanOff, kOrphanOff, kOrphanOff, kOrphanOff}},
    {&FluidDescription::orphanTime, {kOrphanOff, kOrphanOff, kOrphanOff, kOrphanOff, kOrphanOff}},
    {&FluidDescription::splashMinSpeedSq, {0.0f, 36.0f, 36.0f, 36.0f, 0.0f}},
    {&FluidDescription::splashChance, {0.0f, 0.1f, 0.1f, 0.1f, 0.0f}},
    {&FluidDescription::mistSpeedMin, {0.0f, 0.6f, 0.6f, 1.0f, 0.0f}},
    {&FluidDescription::mistSpeedMax, {0.0f, 2.0f, 2.0f, 1.5f, 0.0f}},
    {&FluidDescription::mistChance, {0.0f, 0.04f, 0.04f, 0.1f, 0.0f}},
    {&FluidDescription::mistRiseSpeed, {0.0f, 8.0f, 8.0f, 8.0f, 0.0f}},
    {&FluidDescription::mistSwayAmplitude, {0.0f, 6.0f, 6.0f, 6.5f, 0.0f}},
    {&FluidDescription::effectSpeedMin, {0.0f, 2.0f, 0.0f, 1.0f, 3.0f}},
    {&FluidDescription::effectSpeedMax, {0.0f, 3.0f, 0.0f, 2.0f, 4.0f}},
};

// With effectInterval 4, steam particles at pool indexes 0, 4, 8 and so on get an effect; with 30,
// only cloud particles 0, 30, 60 and so on do.
const FluidRow<int> kIntRows[] = {
    {&FluidDescription::simFlag1, {0, 0, 0, 1, 0}},
    {&FluidDescription::splashTextureMax, {0, 2, 2, 1, 0}},
    {&FluidDescription::mistTextureMin, {0, 1, 1, 0, 0}},
    {&FluidDescription::mistTextureMax, {0, 2, 2, 1, 0}},
    {&FluidDescription::effectInterval, {4, 15, 4, 4, 30}},
    {&FluidDescription::effectTextureMin, {0, 3, 0, 2, 3}},
    {&FluidDescription::effectTextureMax, {0, 4, 0, 3, 4}},
};

// simFlag2 is a bool and belongs here, while simFlag1 is an int and sits in kIntRows.
const FluidRow<bool> kBoolRows[] = {
    {&FluidDescription::splashEnabled, {false, false, true, false, false}},
    {&FluidDescription::simFlag2, {false, false, false, true, false}},
    {&FluidDescription::mistFloats, {true, false, true, true, true}},
};

// T and the row count N are deduced from the table, so a new row takes effect without a change
// here. The fluid index is not checked and must lie in 0 to kFluids - 1.
template <class T, size_t N>
void fill(FluidDescription& d, int fluid, FluidRow<T> const (&rows)[N]) {
    for (FluidRow<T> const& row : rows) {
        d.*row.field = row.value[fluid];
    }
}

// Builds one column of the tables. No field appears in two rows, so the order of the four fills
// does not matter. The textures stay empty.
FluidDescription describe(int fluid) {
    FluidDescription d;
    d.type = fluid;
    fill(d, fluid, kColorRows);
    fill(d, fluid, kFloatRows);
    fill(d, fluid, kIntRows);
    fill(d, fluid, kBoolRows);
    return d;
}

} // namespace

// Must stay below the tables: initialisation within a unit runs from top to bottom, and describe
// reads them. A new fluid kind needs another call here, otherwise its element is
// default-constructed with type 0, which is steam.
FluidDescription FluidDescriptions[NUM_FLUID_TYPES] = {describe(0), describe(1), describe(2), describe(3), describe(4)};

// The whole text must match after lowering the case: "AcidWater" gives FLUID_ACIDWATER, but "acid
// water" with a space falls through to water.
FluidType stringToFluidType(std::string const& text) {
    const std::string name = Vostrel::StringHelper::toLower(text);
    if (name == "water") {
        return FLUID_WATER;
    }
    if (name == "steam") {
        return FLUID_STEAM;
    }
    if (name == "cloud") {
        return FLUID_CLOUD;
    }
    if (name == "acidwater") {
        return FLUID_ACIDWATER;
    }
    if (name == "cloudwater") {
        return FLUID_CLOUDWATER;
    }
    return FLUID_WATER;
}

// Not reversible for every storyline: STORYLINE_ZELK becomes "tumbel", which strToStoryline reads
// back as STORYLINE_TUMBEL.
std::string storyLineToStr(StorylineType storyline) {
    return storyline == STORYLINE_BRAMP ? "bramp" : "tumbel";
}

StorylineType strToStoryline(std::string const& text) {
    return Vostrel::StringHelper::toLower(text) == "bramp" ? STORYLINE_BRAMP : STORYLINE_TUMBEL;
}

} // namespace TumbelConstants
