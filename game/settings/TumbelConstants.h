// The game's fixed values: enumerations, tuning constants, the fluid descriptions,
// the level palette and the names of the game database (TumbelConstantsHeader.h).
//
// Everything here is fixed before main runs, except the three textures of each fluid
// description, which the game fills when it loads the fluid textures.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/settings/TumbelConstantsHeader.h"

#include <string>

namespace Vostrel {
class Texture;
}

namespace TumbelConstants {

// The fluid kinds. Text forms: "steam", "cloudwater", "water", "acidwater", "cloud".
// Indexes FluidDescriptions and every per-fluid array of the fluid simulation.
enum FluidType {
    FLUID_STEAM = 0,
    FLUID_CLOUDWATER = 1,
    FLUID_WATER = 2,
    FLUID_ACIDWATER = 3,
    FLUID_CLOUD = 4,
    NUM_FLUID_TYPES = 5,
};

// The material of a cell of the level's material grid: the index of the nearest
// colour of LevelEditorPalette.
enum MaterialType {
    MATERIAL_EMPTY = 0,
    MATERIAL_DIRT = 1, // the only material a finger digs
    MATERIAL_ROCK = 2,
    MATERIAL_ICE = 3,
    MATERIAL_ALGAE = 4,
    MATERIAL_COAL = 5,
    MATERIAL_OBJECT_SOLID = 6, // also stamped under objects
    MATERIAL_WATER_SOURCE = 7,
    MATERIAL_STEAM_SOURCE = 8,
    MATERIAL_CLOUD_SOURCE = 9,
    MATERIAL_CLOUDWATER_SOURCE = 10,
    MATERIAL_ACIDWATER_SOURCE = 11,
};

// The playable characters' storylines.
enum StorylineType {
    STORYLINE_TUMBEL = 1000, // the title character, text "tumbel"
    STORYLINE_BRAMP = 1001,  // the second character, text "bramp"
    STORYLINE_ZELK = 1002,   // the bonus character's challenges
};

// Level-of-the-week storylines. Value i selects the rows of LOWInfoStorylineNameSQL[i];
// each name gives the stored Storyline number it selects (the stored numbers skip 2).
enum LOWStorylineType {
    LOWSTORYLINE_0 = 0,
    LOWSTORYLINE_1 = 1,
    LOWSTORYLINE_3 = 2,
    LOWSTORYLINE_4 = 3,
};

// Where a voice line is spoken; stored as the text VoiceInfo_LocationTypeNames[value].
enum VoiceInfo_LocationTypes {
    VOICE_LEVEL_INTRO = 0,
    VOICE_LEVEL_WIN = 1,
    VOICE_LEVEL_FAIL = 2,
    VOICE_IDLE_BARK = 3,
    VOICE_LEVEL_INTRO_BONUS = 4,
    VOICE_LEVEL_WIN_BONUS = 5,
    VOICE_LEVEL_FAIL_BONUS = 6,
    VOICE_IDLE_BARK_BONUS = 7,
    VOICE_LEVEL_EVENT = 8,
    VOICE_ZELK_LEVEL_INTRO = 9,
    VOICE_ZELK_LEVEL_WIN = 10,
    VOICE_ZELK_LEVEL_FAIL = 11,
    VOICE_ZELK_IDLE_BARK = 12,
    VOICE_ZELK_LEVEL_INTRO_BONUS = 13,
    VOICE_ZELK_LEVEL_WIN_BONUS = 14,
    VOICE_ZELK_LEVEL_FAIL_BONUS = 15,
    VOICE_ZELK_IDLE_BARK_BONUS = 16,
    VOICE_ZELK_LEVEL_EVENT = 17,
    VOICE_ZELK_INTERRUPTED = 18,
    NUM_VOICE_LOCATION_TYPES = 19,
};

// Music groups of the sound list that the screens request.
enum MusicGroups {
    MUSIC_MENU = 0,          // main menu and episode select
    MUSIC_RESULTS = 2,       // results and the first-generation level grid
    MUSIC_TUMBEL_LEVELS = 4, // the title character's levels (NUM_TUMBEL_LEVEL_PACK_TRACKS tracks)
    MUSIC_BRAMP_LEVELS = 5,  // the second character's levels (NUM_BRAMP_LEVEL_PACK_TRACKS tracks)
    MUSIC_EXTRA_LEVEL = 6,   // a further level music of one track
    MUSIC_COLLECTION = 7,    // collection, achievements and settings screens
};

// The parameters of one fluid kind. Copies share the textures; every other field is
// copied. Fields a fluid does not use stay zero.
struct FluidDescription {
    int type = 0;
    Vostrel::SharedPtr<Vostrel::Texture> texture1; // empty until the fluid textures are loaded
    Vostrel::SharedPtr<Vostrel::Texture> texture2;
    Vostrel::SharedPtr<Vostrel::Texture> texture3;
    Vostrel::Color color{0, 0, 0, 0};       // particle colour; the fluid body is drawn in it
    Vostrel::Color secondColor{0, 0, 0, 0}; // alternate colouring, outlined cloud particles
    Vostrel::Color thirdColor{0, 0, 0, 0};  // cloud tint from 80 % to 100 % of its capacity
    float outlineGrowth = 0.0f;             // added to the outline radius of cloud bodies
    float colorDensityMin = 0.0f;           // density range over which the drawn colour blends
    float colorDensityMax = 0.0f;
    float sizeAtLowDensity = 0.0f; // drawn size at low density; a new particle starts with it
    float sizeAtHighDensity = 0.0f;
    float interactionRadius = 0.0f;
    float interactionRadiusSq = 0.0f;
    float gravityScale = 0.0f; // negative rises
    float particleMass = 0.0f;
    float stiffness = 0.0f;     // pressure stiffness of the double-density relaxation
    float nearStiffness = 0.0f; // its near-pressure stiffness
    float restDensity = 0.0f;
    float viscosity = 0.0f;
    int simFlag1 = 0;              // per-fluid switch; only acid water sets it
    float orphanMaxDensity = 0.0f; // above 999 switches orphan removal off
    float orphanMaxSpeedSq = 0.0f;
    float orphanTime = 0.0f; // seconds an orphan may live
    bool splashEnabled = false;
    float splashMinSpeedSq = 0.0f;
    float splashChance = 0.0f; // 0..1
    int splashTextureMin = 0;
    int splashTextureMax = 0;
    bool simFlag2 = false; // per-fluid switch; only acid water sets it
    float mistSpeedMin = 0.0f;
    float mistSpeedMax = 0.0f;
    float mistChance = 0.0f; // per frame and fluid-grid cell
    bool mistFloats = false; // a floating mist particle rises and sways
    float mistRiseSpeed = 0.0f;
    float mistSwayAmplitude = 0.0f;
    int mistTextureMin = 0;
    int mistTextureMax = 0;
    int effectInterval = 0; // every particle whose pool index is a multiple gets an effect (0: none)
    int effectTextureMin = 0;
    int effectTextureMax = 0;
    float effectSpeedMin = 0.0f;
    float effectSpeedMax = 0.0f;

    // Defined with the constants, where the texture type is complete.
    FluidDescription();
    FluidDescription(FluidDescription const& other);
    FluidDescription& operator=(FluidDescription const& other);
    ~FluidDescription(); // releases the third, the second, then the first texture
};

// The five fluid descriptions, indexed by FluidType.
extern FluidDescription FluidDescriptions[NUM_FLUID_TYPES];

// The level image colours in material order; a pixel takes the nearest one.
inline constexpr int NumColorsInLevelEditorPalette = 12;
extern const Vostrel::Color LevelEditorPalette[NumColorsInLevelEditorPalette];

// Vector constants.
extern const Vostrel::Vector2 GRAVITY;
extern const Vostrel::Vector2 PORTAL_TOUCH_SIZE_IN_GRID_CELLS;
extern const Vostrel::Vector2 ZELK_PORTAL_TOUCH_SIZE_IN_GRID_CELLS;
extern const Vostrel::Vector2 GRUBEL_SPOUT_OFFSET;
extern const Vostrel::Vector2 GRUBEL_OFFSET;
extern const Vostrel::Vector2 ZELK_OFFSET;
extern const Vostrel::Vector2 ZELK_EVIL_OBJ_OFFSET;
extern const Vostrel::Vector2 LINES_TILE_SPEED;
extern const Vostrel::Vector2 TUBE_EXIT_OFFSET;
extern const Vostrel::Vector2 TUBE_ENTER_OFFSET;
extern const Vostrel::Vector2 TILE_SPEED;
extern const Vostrel::Vector2 SETTINGS_OFFSET;
extern const Vostrel::Vector2 RAIN_KICKSTART_VELOCITY;
extern const Vostrel::Vector2 DRAIN_REPULSION_FORCE;

// Scalar tuning constants.
inline constexpr float ScreenUpdateRate = 0.016666668f;
inline constexpr float PhysicsUpdateRate = 0.016666668f;
inline constexpr float PhysicsUpdateScaleFactor = 1.5f;
inline constexpr int NUM_PARTICLES = 400;
inline constexpr float GRAVITY_MAG = 10.0f;
inline constexpr float CONSTRAINT_DISTANCE_FACTOR = 0.5f;
inline constexpr float CONSTRAINT_RESOLUTION_FACTOR = 0.3f;
inline constexpr float FLUID_GRID_H_DISTANCE = 4.0f;
inline constexpr float PARTICLE_COLLISION_RADIUS = 0.1f;
inline constexpr float COLLISION_DISTANCE = 2.25f;
inline constexpr float FLOAT_EPSILON = 1.1920929e-07f;
inline constexpr int ALGAE_GROW_COUNT = 1;
inline constexpr int ICE_KILL_COUNT = 64;
inline constexpr int ROCK_MATERIAL_TEXTURE_INDEX = 1;
inline constexpr float TOUCH_RADIUS = 3.0f;
inline constexpr float TOUCH_RADIUS_SQR = 9.0f;
inline constexpr float CLOUD_WATER_MAGNET_TOUCH_RADIUS = 200.0f;
inline constexpr float TOUCH_RADIUS_BONUS = 5.0f;
inline constexpr float TOUCH_RADIUS_BONUS_SQR = 25.0f;
inline constexpr int CALC_COLLISION_GRID_BUFFER = 4;
inline constexpr int GRID_NEAREST_SEARCH_MAX_RADIUS = 8;
inline constexpr int GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS = 2;
inline constexpr float UV_SCALE_FACTOR = 0.01f;
inline constexpr int VIS_BLOCK_SHIFT_SIZE = 5;
inline constexpr float MIN_PARTICLE_SIZE = 0.5f;
inline constexpr int NUMBER_WATER_PARTICLES_FOR_SEED_HATCH = 5;
inline constexpr int NUMBER_WATER_PARTICLES_FOR_BOMB_HATCH = 0;
inline constexpr int MAX_SCORE_UNDER_PAR_TIME = 10;
inline constexpr int MAX_SCORE_TIME_BONUS = 1000;
inline constexpr int MAX_SCORE_OVERFLOW_DROPS = 10;
inline constexpr float ACID_CORRUPTION_SOUND_DELAY = 1.0f;
inline constexpr int WORLD_LAYER_BG = 0;
inline constexpr int WORLD_LAYER_FLUID = 1;
inline constexpr int WORLD_LAYER_GRID = 2;
inline constexpr int WORLD_LAYER_PARTICLES = 1;
inline constexpr int WORLD_LAYER_TOP_PARTICLES = 3;
inline constexpr int WORLD_LAYER_MIST_PARTICLES = 1;
inline constexpr int DEFAULT_COLLISION_RECORD_AMOUNT = 250;
inline constexpr float CAM_SLIDE_WIDGET_OMEGA_FACTOR = 0.09f;
inline constexpr int CELLS_PER_FROZEN_PARTICLE = 3;
inline constexpr int ROCK_CELLS_PER_LAVA_VS_ALGAE = 16;
inline constexpr float SEED_ABSORB_PERIOD = 0.15f;
inline constexpr float BOMB_ABSORB_PERIOD = 0.1f;
inline constexpr int STAR_SEED_CUT_RADIUS = 4;
inline constexpr int DRAIN_CUT_RADIUS = 4;
inline constexpr int SWITCH_CUT_RADIUS = 3;
inline constexpr int MATERIAL_EDGE_MAX_VERTS = 1200;
inline constexpr int MATERIAL_FILL_MAX_VERTS = 2000;
inline constexpr float INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS = 4.5f;
inline constexpr float INTERACTIVE_OBJECT_MAX_DRAG_VEL = 80.0f;
inline constexpr float INTERACTIVE_OBJECT_MAX_PARTICLE_SPEED = 80.0f;
inline constexpr float INTERACTIVE_OBJECT_MAX_PARTICLE_SPEED_SQUARED = 6400.0f;
inline constexpr float SWITCH_MOMENTARY_DEFAULT_TIMEOUT = 0.5f;
inline constexpr float BROKEN_SWITCH_SPEED_MULTIPLIER = 2.5f;
inline constexpr float SWITCH_GEAR_ROTATION_SPEED_MULTIPLIER = 0.3f;
inline constexpr float TILT_FACTOR_BONUS = 0.8f;
inline constexpr float COLLECTIBLE_TAP_DURATION = 0.3f;
inline constexpr float CAMERA_SCROLL_EXTRA_BUFFER = -0.0f;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX = 0;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_INDEX = 9;
inline constexpr int QUICKFINISH_ACHIEVEMENT_STORYLINE = 1000;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX = 3;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX = 18;
inline constexpr float QUICKFINISH_ACHIEVEMENT_TIME = 25.0f;
inline constexpr int RETRY_ACHIEVEMENT_PRESSED_COUNT = 8;
inline constexpr float CONTAMINATED_VS_LAVA_BOMB_RADIUS = 6.0f;
inline constexpr float CONTAMINATED_VS_LAVA_BOMB_POWER = 400.0f;
inline constexpr float CONTAMINATED_VS_LAVA_BOMB_RADIUS_KILL_PERCENT = 0.3f;
inline constexpr float GRUBEL_FOCUS_ZOOM_FACTOR = 0.6f;
inline constexpr float GRUBEL_FOCUS_ZOOM_DURATION = 0.5f;
inline constexpr float DEFAULT_TRANSITION_FADE_LENGTH = 0.5f;
inline constexpr float DEFAULT_TRANSITION_FADE_PAUSE_LENGTH = 0.1f;
inline constexpr float DEFAULT_TRANSITION_WIDGET_SLIDE_LENGTH = 1.0f;
inline constexpr int CompletionRatePromptIncrement = 10;
inline constexpr float TEMP_INCREMENT = 0.2f;
inline constexpr float TEMP_THRESHOLD = 4.0f;
inline constexpr float DESIRED_TEXT_LINE_HEIGHT = 15.0f;
inline constexpr float MOMENTARY_DOOR_DURATION = 1.0f;
inline constexpr bool SLIME_TURN_INERT_AFTER_REACTION = false;
inline constexpr float POOL_H_SCALE_UNGENEROUS = 0.7f;
inline constexpr float POOL_H_SCALE_STANDARD = 1.5f;
inline constexpr float POOL_H_SCALE_GENEROUS = 2.0f;
inline constexpr float VEL_THRESHOLD_COOLING = 3.0f;
inline constexpr float VEL_THRESHOLD_HEATING = 3.0f;
inline constexpr int MIX_EXPLOSION_PARTICLES_MIN = 4;
inline constexpr int MIX_EXPLOSION_PARTICLES_MAX = 50;
inline constexpr float MIX_EXPLOSION_RADIUS_MIN = 4.0f;
inline constexpr float MIX_EXPLOSION_RADIUS_MAX = 15.0f;
inline constexpr float MIX_EXPLOSION_POWER_MIN = 50.0f;
inline constexpr float MIX_EXPLOSION_POWER_MAX = 500.0f;
inline constexpr float MEGASEED_ZOOMIN_TIME = 1.5f;
inline constexpr float MEGASEED_SHAKE_TIME = 2.0f;
inline constexpr float MEGASEED_INTRO_TIME = 1.75f;
inline constexpr float MEGASEED_ZOOMOUT_TIME = 0.5f;
inline constexpr float MEGASEED_SLOMO_SCALE = 0.3f;
inline constexpr float MEGASEED_ABSORB_PERIOD = 0.175f;
inline constexpr int MIN_CHAPTERS_FOR_SCROLLBAR = 7;
inline constexpr float JIGGLE_DURATION = 0.25f;
inline constexpr float JIGGLE_CURVE_FACTOR = 0.25f;
inline constexpr int NUM_FLASHES_ON_FIRST_LEVEL = 5;
inline constexpr int NUM_FLASHES_ON_FAIL = 15;
inline constexpr int NUM_TUMBEL_LEVEL_PACK_TRACKS = 3;
inline constexpr int NUM_BRAMP_LEVEL_PACK_TRACKS = 2;
inline constexpr int NUM_PLAYS_BEFORE_ROTATION = 3;
inline constexpr float MUSIC_VOL = 0.5f;
inline constexpr float SFX_VOL = 1.0f;
inline constexpr float VOICE_VOL = 2.0f;
inline constexpr float IDLE_TIMEOUT = 90.0f;
inline constexpr float IDLE_TIMEOUT_REDUCED = 45.0f;
inline constexpr float IDLE_TIMEOUT_NO_INPUT = 20.0f;
inline constexpr float IDLE_TIMEOUT_NO_INPUT_REDUCED = 13.0f;
inline constexpr float INTERRUPTION_TIMEOUT = 2.0f;
inline constexpr float GAME_BOUNDS_ADDED_SIZE = 45.0f;
inline constexpr float SETTINGS_INTRO_DURATION = 1.2f;
inline constexpr float TOUCH_TO_RAIN_TIMER = 0.04f;
inline constexpr float TAP_TO_RAIN_DELAY = 0.12f;
inline constexpr int RAIN_PARTICLES_TO_TRACK = 5;
inline constexpr int RAIN_LERPCOUNT_BETWEEN_TOUCHES = 2;
inline constexpr float RAIN_HOLD_THRESHOLD = 5.0f;
inline constexpr float RAIN_THROW_OUT_MOVE_TIME = 0.1f;
inline constexpr float TOUCH_CONVERSION_DISTANCE = 8.0f;
inline constexpr int MAX_WIND_PARTICLES = 40;
inline constexpr int ACID_CLOUDKILL_STRENGTH = 2;
inline constexpr float ACID_CLOUDKILL_FORCE = 35.0f;
inline constexpr int ACID_SWITCHKILL_PARTICLES = 25;
inline constexpr float ACID_SWITCHKILL_PARTICLELIFE_MIN = 0.3f;
inline constexpr float ACID_SWITCHKILL_PARTICLELIFE_MAX = 0.6f;
inline constexpr int ACID_STARKILL_PARTICLES = 15;
inline constexpr int WATER_SWITCH_PARTICLES = 10;
inline constexpr int CLOUD_JOINING_PARTICLES = 15;
inline constexpr float BONUS_1_STAR_MULTIPLIER = 2.0f;
inline constexpr float BONUS_2_STAR_MULTIPLIER = 1.5f;
inline constexpr float BONUS_3_STAR_MULTIPLIER = 1.0f;

// "water", "steam", "cloud", "acidwater" or "cloudwater" in any case; any other text
// (the empty text included) is water.
FluidType stringToFluidType(std::string const& text);
// "bramp" for STORYLINE_BRAMP, "tumbel" for every other storyline.
std::string storyLineToStr(StorylineType storyline);
// STORYLINE_BRAMP for "bramp" in any case, STORYLINE_TUMBEL for every other text.
StorylineType strToStoryline(std::string const& text);

} // namespace TumbelConstants
