// The world's plain types and constants: the names its users know the terrain's records
// by, the level's small records and the tuning constants. World derives from WorldTypes,
// so every name here is still World::NAME to the world's users.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"
#include "game/settings/TumbelConstants.h"
#include "game/simulation/FluidRefraction.h"
#include "game/world/Terrain.h"

#include <functional>
#include <string>
#include <vector>

namespace Tumbel {

class Cloud;
class InteractiveObject;
class Switch;

struct WorldTypes {
    // The terrain's cell record and the names the world's users know its kinds by.
    using MaterialInfo = Terrain::MaterialInfo;
    using CollisionStatus = Terrain::CollisionStatus;
    static constexpr CollisionStatus COLLISION_OPEN = Terrain::COLLISION_OPEN;
    static constexpr CollisionStatus COLLISION_EDGE = Terrain::COLLISION_EDGE;
    static constexpr CollisionStatus COLLISION_FILLED = Terrain::COLLISION_FILLED;
    using Direction = Terrain::Direction;
    static constexpr Direction DIRECTION_UP = Terrain::DIRECTION_UP;
    static constexpr Direction DIRECTION_RIGHT = Terrain::DIRECTION_RIGHT;
    static constexpr Direction DIRECTION_DOWN = Terrain::DIRECTION_DOWN;
    static constexpr Direction DIRECTION_LEFT = Terrain::DIRECTION_LEFT;
    using EdgeTypeFlag = Terrain::EdgeTypeFlag;
    static constexpr EdgeTypeFlag EDGE_TYPE_SMOOTHING = Terrain::EDGE_TYPE_SMOOTHING;
    static constexpr EdgeTypeFlag EDGE_TYPE_OUTLINE = Terrain::EDGE_TYPE_OUTLINE;
    static constexpr EdgeTypeFlag EDGE_TYPE_COLLISION = Terrain::EDGE_TYPE_COLLISION;
    using EdgeWalkInfo = Terrain::EdgeWalkInfo;
    using EdgeStripCell = Terrain::EdgeStripCell;
    using VBOData = Terrain::VBOData;
    using RaycastResults = Terrain::RaycastResults;
    using AlgaeDot = Terrain::AlgaeDot;
    using CoalDot = Terrain::CoalDot;

    // One rectangle of the level file: its top-left and bottom-right cells.
    struct RegionInfo {
        int tlX = 0;
        int tlY = 0;
        int brX = 0;
        int brY = 0;
        Vostrel::PropertyList properties;
    };

    // A drop a cloud let go: that cloud does not take it back until the time runs out.
    struct NoReabsorbData {
        float timeLeft = 0.0f; // seconds
        Cloud* cloud = nullptr;
    };

    // The gameplay screen's elapsed level time: false when it has none to give.
    using ElapsedLevelTimeSource = std::function<bool(float& seconds)>;

    static constexpr float ALGAE_GROW_TIME = 0.5f;
    static constexpr float ALGAE_ROCKING_FACTOR = 0.75f;
    static constexpr int NUM_ALGAE_TEXTURES = 5;
    static constexpr int NUM_COAL_TEXTURES = 5;
    static constexpr float COAL_LERP_DURATION = 2.5f;
    static constexpr int MAX_PARTICLES = 200;
    static constexpr int MAX_TOP_PARTICLES = 100;
    static constexpr int MAX_HAZE_PARTICLES = 15;
    static constexpr int MAX_ACIDSMOKE_PARTICLES = 100;
    static constexpr int MAX_WIND_EFFECT_PARTICLES = 60;
    static constexpr int MAX_CLOUD_EFFECT_PARTICLES = 60;
    static constexpr float SPOUT_PLAY_LENGTH = 0.3f;
    static constexpr float SWITCH_ANIM_LENGTH = 1.0f;
    static constexpr int SWITCH_ANIM_STEPS = 3;
    static constexpr float GUST_DELAY = 2.5f;
    static constexpr float SQUARED_VELOCITY_TO_CONSIDER_CLOUD_MOVING = 9.0f;
    static constexpr float SQUARED_MINIMUM_FORCE_TO_CONSIDER_GUST = 11.0f;
    static constexpr float AMBIENT_RAIN_FADE_IN = 0.5f;
    static constexpr float AMBIENT_RAIN_FADE_OUT = 0.5f;
    static constexpr float LOOPING_SOUND_BUFFER = 0.5f;
    static constexpr float BREEZE_DELAY = 0.25f;
    static constexpr int BREEZE_EDGE_GAP = 3;
    static constexpr float MUSHROOM_SOUP_ACHIEVEMENT_UPDATE_DELAY = 5.0f;
    static constexpr float AMBIENT_SMOKE_DELAY = 0.5f;
    static const Vostrel::Vector2 AMBIENT_SPARKS_DELAY; // (min, max) seconds

    // Tracks of the world timeline and of the sound timeline.
    static constexpr int kTimelineTracks = 8;

    // What a raycast object filter receives; setting mReject skips the object.
    struct RaycastObjectFilterParameters {
        InteractiveObject* mObject;
        bool mReject;
    };

    // A switched-on switch's pulse animation: seconds since it was switched on and the
    // pulses spawned so far.
    struct SwitchAnimInfo {
        float elapsed = 0.0f;
        int steps = 0;
    };

    // What the level effects read of a switch. The switch kind installs the source; while
    // it is empty, switches show no running, acid or pulse effects.
    struct SwitchEffectInfo {
        Vostrel::Vector2 position;                 // the switch's world position
        bool acidTouched = false;                  // acid broke it
        bool dead = false;                         // the broken motor it drove has run back
        std::vector<InteractiveObject*> connected; // the objects it drives, in connection order
    };
    using SwitchEffectInfoSource = bool (*)(Switch* sw, SwitchEffectInfo& out);

    // Coal sparks draw with the two textures that follow the 80 effect textures.
    static constexpr int kCoalSparkTexture = 80;

    // The terrain's outline and fill passes draw at most this many vertices of a block's
    // buffer.
    static constexpr int kFillDrawLimit = TumbelConstants::MATERIAL_FILL_MAX_VERTS;
    static constexpr int kOutlineDrawLimit = TumbelConstants::MATERIAL_EDGE_MAX_VERTS;
    // The coal glow's entry in mEffectTextures ("part_coal_glow.png").
    static constexpr int kCoalGlowEffectIndex = 82;
    // What the fluid simulation hands the draw-background handler.
    using DrawBackgroundParameters = FluidDrawRecord;

    // How a fluid pool's temperature changes.
    enum TempChange : int { TEMP_WARMER = 0, TEMP_COLDER = 1, TEMP_RESET = 2 };
    // How an effect particle spawned over a pool particle starts moving.
    enum PoolParticleMovement : int {
        POOL_PARTICLE_RANDOM = 0,       // a random direction
        POOL_PARTICLE_OUTWARD = 1,      // away from the pool's centre
        POOL_PARTICLE_INWARD = 2,       // toward it
        POOL_PARTICLE_TURNED_LEFT = 3,  // inward along the outward direction turned by +120 degrees
        POOL_PARTICLE_TURNED_RIGHT = 4, // the same turned by -120 degrees
        POOL_PARTICLE_OWN_VELOCITY = 5, // the fluid particle's own velocity
    };
    // Effect texture of the splash of a particle leaving the level.
    static constexpr int kExitTexture = 32;

    // What the gameplay screen receives through mCollectibleCallback when the collectible
    // is found (valid during the call).
    struct CollectibleReport {
        std::string id;
        Vostrel::Vector2 position;           // world units
        Vostrel::Vector2 size;               // the main sprite's world size
        Vostrel::Color colour{0, 0, 0, 255}; // the collectible's colour
    };

    static const Vostrel::Color kCoalGlowColors[3];
    static constexpr int kRockRTTWaitSteps = 50; // of 100 ms, for the main thread's render target
};

} // namespace Tumbel
