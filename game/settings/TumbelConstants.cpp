// The game constants that need initialising: the vector constants, the level palette
// and the fluid descriptions. They are defined in this one unit, so they are set in
// this order before main runs (the database names of TumbelConstantsHeader.h first).
#include "game/settings/TumbelConstants.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/Texture.h"

namespace TumbelConstants {

using Vostrel::Color;
using Vostrel::Vector2;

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

FluidDescription::FluidDescription() = default;
FluidDescription::FluidDescription(FluidDescription const& other) = default;
FluidDescription& FluidDescription::operator=(FluidDescription const& other) = default;
FluidDescription::~FluidDescription() = default;

namespace {

// No fluid removes orphan particles: every limit is far beyond reach.
constexpr float kOrphanOff = 9999999.0f;

FluidDescription steam() {
    FluidDescription d;
    d.type = FLUID_STEAM;
    d.color = Color(200, 214, 221);
    d.secondColor = Color(170, 187, 197);
    d.thirdColor = Color(0, 0, 0);
    d.outlineGrowth = 0.5f;
    d.colorDensityMin = 0.2f;
    d.colorDensityMax = 0.8f;
    d.sizeAtLowDensity = 3.0f;
    d.sizeAtHighDensity = 4.5f;
    d.interactionRadius = 2.5f;
    d.interactionRadiusSq = 6.25f;
    d.gravityScale = -0.65f;
    d.particleMass = 0.25f;
    d.stiffness = 1.0f;
    d.nearStiffness = 100.0f;
    d.restDensity = 1.0f;
    d.viscosity = 0.4f;
    d.orphanMaxDensity = d.orphanMaxSpeedSq = d.orphanTime = kOrphanOff;
    d.mistFloats = true;
    d.effectInterval = 4;
    return d;
}

FluidDescription cloudWater() {
    FluidDescription d;
    d.type = FLUID_CLOUDWATER;
    d.color = Color(1, 122, 144);
    d.secondColor = Color(0, 0, 0);
    d.thirdColor = Color(1, 122, 144);
    d.outlineGrowth = 0.7f;
    d.colorDensityMin = 0.5f;
    d.colorDensityMax = 999999.0f;
    d.sizeAtLowDensity = 0.1f;
    d.sizeAtHighDensity = 7.0f;
    d.interactionRadius = 3.1622777f;
    d.interactionRadiusSq = 10.0f;
    d.gravityScale = 0.5f;
    d.particleMass = 1.0f;
    d.stiffness = 30.0f;
    d.nearStiffness = 1000.0f;
    d.restDensity = 4.2f;
    d.viscosity = 0.2f;
    d.orphanMaxDensity = d.orphanMaxSpeedSq = d.orphanTime = kOrphanOff;
    d.splashMinSpeedSq = 36.0f;
    d.splashChance = 0.1f;
    d.splashTextureMax = 2;
    d.mistSpeedMin = 0.6f;
    d.mistSpeedMax = 2.0f;
    d.mistChance = 0.04f;
    d.mistRiseSpeed = 8.0f;
    d.mistSwayAmplitude = 6.0f;
    d.mistTextureMin = 1;
    d.mistTextureMax = 2;
    d.effectInterval = 15;
    d.effectTextureMin = 3;
    d.effectTextureMax = 4;
    d.effectSpeedMin = 2.0f;
    d.effectSpeedMax = 3.0f;
    return d;
}

FluidDescription water() {
    FluidDescription d;
    d.type = FLUID_WATER;
    d.color = Color(0, 225, 217);
    d.secondColor = Color(178, 255, 249);
    d.thirdColor = Color(0, 0, 0);
    d.outlineGrowth = 0.5f;
    d.colorDensityMin = 0.5f;
    d.colorDensityMax = 3.0f;
    d.sizeAtLowDensity = 0.2f;
    d.sizeAtHighDensity = 6.0f;
    d.interactionRadius = 2.5f;
    d.interactionRadiusSq = 6.25f;
    d.gravityScale = 1.0f;
    d.particleMass = 1.0f;
    d.stiffness = 3.0f;
    d.nearStiffness = 1000.0f;
    d.restDensity = 16.0f;
    d.viscosity = 0.2f;
    d.orphanMaxDensity = d.orphanMaxSpeedSq = d.orphanTime = kOrphanOff;
    d.splashEnabled = true;
    d.splashMinSpeedSq = 36.0f;
    d.splashChance = 0.1f;
    d.splashTextureMax = 2;
    d.mistSpeedMin = 0.6f;
    d.mistSpeedMax = 2.0f;
    d.mistChance = 0.04f;
    d.mistFloats = true;
    d.mistRiseSpeed = 8.0f;
    d.mistSwayAmplitude = 6.0f;
    d.mistTextureMin = 1;
    d.mistTextureMax = 2;
    d.effectInterval = 4;
    return d;
}

FluidDescription acidWater() {
    FluidDescription d;
    d.type = FLUID_ACIDWATER;
    d.color = Color(241, 47, 47);
    d.secondColor = Color(247, 182, 211);
    d.thirdColor = Color(0, 0, 0);
    d.outlineGrowth = 0.5f;
    d.colorDensityMin = 0.5f;
    d.colorDensityMax = 3.0f;
    d.sizeAtLowDensity = 0.2f;
    d.sizeAtHighDensity = 6.0f;
    d.interactionRadius = 2.5f;
    d.interactionRadiusSq = 6.25f;
    d.gravityScale = 1.0f;
    d.particleMass = 1.0f;
    d.stiffness = 3.0f;
    d.nearStiffness = 1000.0f;
    d.restDensity = 16.0f;
    d.viscosity = 0.2f;
    d.simFlag1 = 1;
    d.orphanMaxDensity = d.orphanMaxSpeedSq = d.orphanTime = kOrphanOff;
    d.splashMinSpeedSq = 36.0f;
    d.splashChance = 0.1f;
    d.splashTextureMax = 1;
    d.simFlag2 = true;
    d.mistSpeedMin = 1.0f;
    d.mistSpeedMax = 1.5f;
    d.mistChance = 0.1f;
    d.mistFloats = true;
    d.mistRiseSpeed = 8.0f;
    d.mistSwayAmplitude = 6.5f;
    d.mistTextureMax = 1;
    d.effectInterval = 4;
    d.effectTextureMin = 2;
    d.effectTextureMax = 3;
    d.effectSpeedMin = 1.0f;
    d.effectSpeedMax = 2.0f;
    return d;
}

FluidDescription cloud() {
    FluidDescription d;
    d.type = FLUID_CLOUD;
    d.color = Color(255, 255, 255);
    d.secondColor = Color(0, 0, 0);
    d.thirdColor = Color(1, 122, 144);
    d.outlineGrowth = 0.7f;
    d.colorDensityMin = 0.9f;
    d.colorDensityMax = 3.0f;
    d.sizeAtLowDensity = 3.0f;
    d.sizeAtHighDensity = 4.5f;
    d.interactionRadius = 2.5f;
    d.interactionRadiusSq = 6.25f;
    d.gravityScale = 0.0f;
    d.particleMass = 1.0f;
    d.stiffness = 325.0f;
    d.nearStiffness = 550.0f;
    d.restDensity = 2.5f;
    d.viscosity = 0.7f;
    d.orphanMaxDensity = d.orphanMaxSpeedSq = d.orphanTime = kOrphanOff;
    d.mistFloats = true;
    d.effectInterval = 30;
    d.effectTextureMin = 3;
    d.effectTextureMax = 4;
    d.effectSpeedMin = 3.0f;
    d.effectSpeedMax = 4.0f;
    return d;
}

} // namespace

FluidDescription FluidDescriptions[NUM_FLUID_TYPES] = {steam(), cloudWater(), water(), acidWater(), cloud()};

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

std::string storyLineToStr(StorylineType storyline) {
    return storyline == STORYLINE_BRAMP ? "bramp" : "tumbel";
}

StorylineType strToStoryline(std::string const& text) {
    return Vostrel::StringHelper::toLower(text) == "bramp" ? STORYLINE_BRAMP : STORYLINE_TUMBEL;
}

} // namespace TumbelConstants
