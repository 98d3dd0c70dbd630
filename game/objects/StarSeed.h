// The star of a level: a small character filled with a set number of particles of one
// fluid kind. Each accepted particle that touches its body (shape 0) is absorbed; at the
// hatch number it is full, reports success and fades out. A wrong fluid kills it, which
// reports failure. Through its outer radius (shape 1) it watches the fluid around it and
// shows moods on its two emotion sprites. Mega and baby stars wait hidden for their
// entrance; teleporting stars jump or glide between waypoints and report a clearing
// radius on their way; sponge stars soak particles first and digest them one by one.
//
// Menu and results screens make stars with no world as decoration and drive the moods
// themselves (makeHappy, makeSad, makeAfraid, wasAbandoned).
//
// The sources: StarSeed.cpp (construction, properties, loading, moods called from
// outside, reports), StarSeedAbsorb.cpp (fluid contact, outer radius, sponge),
// StarSeedUpdate.cpp (the update: moods, appearance, teleport), StarSeedDraw.cpp.
#pragma once

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"
#include "game/objects/InteractiveObject.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/GameState.h"

#include <set>
#include <string>
#include <vector>

namespace Tumbel {

class StarSeed : public InteractiveObject {
public:
    enum StarType { STAR_TYPE_NORMAL = 0, STAR_TYPE_MEGA = 1, STAR_TYPE_BABY = 2, STAR_TYPE_TELEPORT = 3 };
    enum GnomeType { GNOME_TYPE_WATER = 0, GNOME_TYPE_STEAM = 1, GNOME_TYPE_BRAMP = 2 };
    enum SeedState {
        SEED_IDLE = 0,
        SEED_WAITING = 1, // mega and baby stars before their entrance: hidden, absorbs nothing
        SEED_ENTERING = 2,
        SEED_TELEPORTED = 3, // only ever reported
        SEED_FULL = 4,
        SEED_DEAD = 5,
    };
    enum Emotion {
        EMO_WATER_SEEN = 1,
        EMO_WATER_NEARBY = 2,
        EMO_WATER_GONE = 3,
        EMO_IDLE = 4,
        EMO_AFRAID = 5,
        EMO_DANGER_SEEN = 6,
        EMO_ABANDONED = 7,
    };
    enum TemperatureMode { TEMP_NORMAL = 0, TEMP_HOT = 1, TEMP_COLD = 2, TEMP_ANY = 3 };
    enum FillDirection { FILL_UP = 0, FILL_DOWN = 1 };

    struct TeleportWaypoint {
        Vostrel::Vector2 position; // world units
        float waitTime = 0.0f;     // seconds
        float moveTime = 0.0f;     // seconds; 0 or less is an instant jump
        int moveEase = ME_NONE;
        bool cutsRock = false;
    };

    // What the state-change callback receives (valid only during the call).
    struct StateChangeParameters {
        StarSeed* star;
        int state;
        Vostrel::Vector2 position;
        bool absorbed;
        float radius;
        float blastPower;
        bool cutsRock;
        Vostrel::Vector2 previousPosition; // the path a glide swept; else the position
        int acceptedFluid;
        int gnomeType;
    };

    // What the game-state callback receives: the goal state's own record.
    using GameStateParameters = GameState::StarChangeParameters;

    static constexpr float EXIT_TIME = 0.25f;
    static constexpr float MEGASEED_ENTRANCE_TIME = 0.75f;
    static constexpr float BABYSEED_ENTRANCE_TIME = 0.175f;
    static constexpr float TELEPORT_CIRCLE_CLEAR_TIME = 0.3f;
    static constexpr float TELEPORT_CIRCLE_NEWCLEAR_THRESHOLD = 0.25f;
    static constexpr float TELEPORT_VORTEX_TIME = 2.5f;
    static constexpr float TELEPORT_VORTEX_ROTATE = -720.0f; // degrees
    static constexpr float EMOTION_DECAY_TIME = 2.0f;
    static constexpr float FLUID_ATTENTION_SPAN = 2.0f;
    static constexpr float FLUID_ATTENTION_SAFEGUARD = 0.5f;

    static constexpr char const* kBobbingCurvePath = "/Tumbel/Curves/test_curve_1.xml";
    static constexpr char const* kPopCurvePath = "/Tumbel/Curves/StarScaleCurve.xml";
    static constexpr char const* kDefaultFillTexture = "/Tumbel/Textures/tumbel_star_fill.webp";

    // Tracks of the mood timeline.
    static constexpr int TRACK_A = 0;         // emotion sprite A
    static constexpr int TRACK_B = 1;         // emotion sprite B
    static constexpr int TRACK_ATTENTION = 2; // the attention timer
    // Sprite roles that do not depend on "GnomeType".
    static constexpr int kEmotionSpriteA = 5;
    static constexpr int kEmotionSpriteB = 4;
    static constexpr int kSpinSprite = 0;
    static constexpr int kRoleSpriteCount = 6;

    StarSeed(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale, World* world);
    ~StarSeed() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void _initFinished() override;

    // The world's fluid hooks: a particle touching the body (shape 0), and one inside the
    // outer radius (shape 1). remove tells the world to delete the particle.
    void particleHasCollided(FluidParticle& particle, bool& remove);
    void particleHasCollidedWithOuterRadius(FluidSimulation& simulation, FluidParticle& particle, int shape);

    void setStateChangeCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mStateChangeCallback = callback; }
    void setGameStateCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mGameStateCallback = callback; }
    void trackPlayerFinger(Vostrel::Vector2 const& position) {
        mTrackingFinger = true;
        mFingerPosition = position;
    }
    void untrackPlayerFinger() { mTrackingFinger = false; }

    // Moods driven from outside; each clears the emotion tracks first.
    void makeHappy();
    void makeSad();
    void makeAfraid();
    void wasAbandoned();
    void killMe();
    void playCollectedAnimation();
    void setColor(Vostrel::Color const& color);
    // Starts a waiting mega or baby star's entrance; any other star or state is left.
    void startEntrance();

    void addTeleport(Vostrel::Vector2 const& position, float waitTime, float moveTime, int moveEase, bool cutsRock);
    Vostrel::Vector2 getCurrentTeleportPos() const;
    Vostrel::Vector2 getPreviousTeleportPos() const;
    Vostrel::Vector2 getNextTeleportPos() const;
    TeleportWaypoint const* getNextTeleport() const;

    static int strToStarType(std::string const& text);
    static int strToGnomeType(std::string const& text);

    void _curveLoadCallback(void* parameters);

    // Fields (public: the world, the screens and the tests read them by name).
    int mStarType = STAR_TYPE_NORMAL;
    int mGnomeType = GNOME_TYPE_WATER;
    int mSeedState = SEED_IDLE;
    int mEmotion = EMO_IDLE;
    int mAcceptedFluid = TumbelConstants::FLUID_WATER;
    int mIgnoredFluid = TumbelConstants::FLUID_CLOUDWATER;
    int mTemperatureMode = TEMP_ANY;
    float mCutRadius;
    int mHatchNumber;
    int mAbsorbedCount = 0;
    float mBlastRadius = 7.5f;
    float mBlastPower = 2000.0f;
    bool mCutsRock = false;
    bool mSponge = false;
    int mSpongeBuffer = 0;
    bool mSpongeClean = true;

    float mStateTimer = 0.0f;
    float mBobbingPhase;
    float mBobbingOffset = 0.0f;
    float mSpinSpeed;
    float mFillScroll = 0.0f;
    float mFillScrollSpeed = 1.0f;
    float mDisplayedFillLevel = -1.0f;
    int mFillDirection = FILL_UP;
    Vostrel::Color mColor = Vostrel::Color::White;
    bool mVisible = true;

    Vostrel::SharedPtr<Vostrel::Callback> mStateChangeCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mGameStateCallback;
    Vostrel::SharedPtr<Vostrel::Curve> mBobbingCurve;
    Vostrel::SharedPtr<Vostrel::Curve> mPopCurve;
    Vostrel::SharedPtr<Vostrel::Texture> mFillTexture;

    // Teleport.
    int mTeleportId = 0;
    std::vector<TeleportWaypoint> mWaypoints;
    int mWaypointIndex = 0;
    float mTeleportRemaining = 0.0f;
    float mTeleportWaitTime = 4.0f;
    float mTeleportMoveTime = 0.0f;
    int mTeleportMoveEase = ME_NONE;
    int mVortexSpriteIndex = -1;
    Vostrel::Vector2 mVortexRestScale;
    float mLastClearedRadius = 0.0f;
    bool mMoveReported = false;
    Vostrel::Vector2 mPreviousWorldPosition;

    // Sprite roles (indices into the main list) and their rest values.
    int mFillSpriteIndex = -1;
    int mOverlaySpriteIndex = -1;
    bool mSludgeLayout = false;
    Vostrel::Vector2 mFillRestPosition;
    Vostrel::Vector2 mFillRestScale;
    Vostrel::Vector2 mRestPositionA;
    Vostrel::Vector2 mRestPositionB;
    bool mBobbingRestKnown = false;

    Vostrel::ActionTimeline mTimeline;

    // Fluid watching.
    std::set<FluidParticle*> mNearby;
    FluidParticle* mLastNearby = nullptr;
    bool mLookAt = false;
    Vostrel::Vector2 mLookAtTarget;
    bool mAttentionAvailable = true;
    bool mCollectingLock = false;
    bool mEmotionLogicOff = false;
    // Set on decorative stars of the menus: their moods are the screen's, so the mood
    // update from nearby fluid is skipped.
    bool mIgnoreNearbyFluid = false;

    bool mTrackingFinger = false;
    Vostrel::Vector2 mFingerPosition;

private:
    // Reports to the two callbacks (nothing without them).
    void _reportState(int state, bool absorbed, float radius, bool cutsRock);
    void _reportState(int state, bool absorbed, float radius, bool cutsRock, Vostrel::Vector2 const& previous);
    void _reportGame(bool success);
    // State changes that absorption, the sponge and killMe share.
    void _die();
    void _becomeFull();
    void _absorbOne();

    // Mood sequences on the emotion tracks.
    Vostrel::Sprite* _roleSprite(int index) const;
    bool _rolesUsable(char const* step) const;
    void _playAndWait(int track, int sprite, char const* animation);
    void _playMood(char const* step, char const* animationA, char const* animationB);
    void _delay(int track, float seconds);
    void _clearEmotionTracks();
    void _startCollecting();
    void _updateMoods();
    void _removeParticlesOutsideRadius();
    void _updateAppearance(float dt);
    void _updateBobbing();
    void _updateTeleport(float dt);
    void _updateSponge();
    void _applyLookAt();
    float _absorbPeriod() const;
    bool _temperaturePasses(FluidParticle const& particle) const;

    // Drawing steps.
    void _drawBGSprites(Vostrel::SpriteBatch* batch);
    void _drawFill();
    void _drawOverlayAndEmotions();

    mutable bool mRolesReported = false;
};

} // namespace Tumbel
