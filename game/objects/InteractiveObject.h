// The base of every level object: a scene node with a type code, collision polygons,
// sprites in two lists, a property list, finger dragging, a pin or path constraint, a
// path motor, a rotation motor, a vacuum arc, an on/off schedule, pump pulses and the
// wanted state of its two motor loops.
//
// An object loads from its description file (".hs", root "InteractiveObject") and the
// level's properties; the world steps it, hands it fluid particles that entered its
// shapes, forwards touches and draws it one layer at a time. A null world works: the
// object then touches no world state (editor previews, tests).
//
// The sources: InteractiveObject.cpp (data, loading, properties, update, touch, draw,
// sounds), InteractiveObjectFile.cpp (the description file), InteractiveObjectShapes.cpp
// (shapes, queries, vacuum arc, push-out, debug lines), InteractiveObjectMotion.cpp
// (motors, constraints, schedule).
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Node.h"

#include <libxml/tree.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vostrel {
class Sprite;
class SpriteBatch;
} // namespace Vostrel

namespace Tumbel {

class FluidParticle;
class FluidSimulation;
class Switch;
class World;

enum InteractiveObjectType {
    IO_TYPE_INTERACTIVE_OBJECT = 0,
    IO_TYPE_COLLECTIBLE = 1,
    IO_TYPE_DOOR = 2,
    IO_TYPE_GENERATOR = 3,
    IO_TYPE_PORTAL = 4,
    IO_TYPE_SPOUT = 5,
    IO_TYPE_STARSEED = 6,
    IO_TYPE_SWITCH = 7,
    IO_TYPE_PIPE = 8,
    IO_TYPE_WINDGENERATOR = 9,
    IO_TYPE_WINDDECAYZONE = 10,
    IO_TYPE_TOADSTOOL = 11,
    IO_TYPE_PLANT = 12,
};

// What the objects reach outside their own classes: the gameplay and results screens
// (filled by the screens; an empty entry means "no such screen"), the sound groups (empty:
// the sound manager plays the group) and the switch kind.
struct ObjectScreenHooks {
    // The gameplay screen's setEnabledPauseAndReset; empty: no gameplay screen.
    std::function<void(bool enabled)> setEnabledPauseAndReset;
    // Whether the results portal screen is on the stack. (not present)
    std::function<bool()> resultsPortalPresent;
    // Its portal's addFluidToMeter and gameEnded.
    std::function<void(bool)> addFluidToMeter;
    std::function<void(int endState)> gameEnded;
    // Plays a sound group (volume 1, pitch 1); empty: through the sound manager.
    std::function<void(int group)> playGroupSound;
    // Marks a switch dead once the broken motor it drove has run back (the switch kind fills it).
    std::function<void(Switch* driving)> markSwitchDead;
};

class InteractiveObject : public Vostrel::Node {
public:
    enum DrawLayer { DL_BACK = 0, DL_MID = 1, DL_FRONT = 2 };
    enum MoveEase { ME_NONE = 0, ME_IN = 1, ME_OUT = 2, ME_BOTH = 3 };
    enum ConstraintKind { CONSTRAINT_NONE = 0, CONSTRAINT_PATH = 1, CONSTRAINT_PIN = 2 };
    enum SwitchBehavior { SB_PLAIN = 0, SB_PAUSE = 2, SB_REVERSE = 3, SB_GRAVITY = 4 };

    // The record handed to the init callback: 1 loaded, 4 not a description document,
    // any other value the file manager's read result.
    struct InitCallbackParameters {
        int mResult;
        InteractiveObject* mObject;
    };

    // The record handed to a getDefaultProperties callback.
    struct GotPropertyListCallbackParameters {
        std::string mFileName;
        Vostrel::PropertyList mProperties;
    };

    struct SpriteRecord {
        Vostrel::Sprite* mSprite = nullptr;
        bool mLoaded = false;
        int mLayer = DL_BACK;
        bool mAnswered = false; // its load has been counted down
    };

    struct TimeQueueEntry {
        bool mOn = false;
        float mDuration = 0.0f;
    };

    using Polygon = std::vector<Vostrel::Vector2>;

    // Degrees to radians, as content angles are read.
    static constexpr float kDegToRad = Vostrel::kDegToRad;

    // Limits of the description reader.
    static constexpr unsigned kMaxFileBytes = 1024u * 1024u;
    static constexpr int kMaxShapes = 256;
    static constexpr int kMaxShapePoints = 4096;
    static constexpr int kMaxSprites = 256;
    // Numbers from content are kept finite and within a range no level needs, so that no
    // later sum or product of them (an outline's, a transform's) turns into an infinity or
    // a NaN.
    static constexpr float kMaxMagnitude = 1.0e6f;
    static bool usableNumber(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude; }
    // The vacuum shape index while the vacuum waits to be built.
    static constexpr int kVacuumPending = 999;

    static ObjectScreenHooks& screenHooks();
    // getDefaultProperties callbacks by file name; filled, never emptied.
    static std::map<std::string, Vostrel::SharedPtr<Vostrel::Callback>> mPropertiesCallbacks;

    InteractiveObject(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale,
                      int identity, bool active, bool interactive);
    ~InteractiveObject() override;

    InteractiveObject(InteractiveObject const&) = delete;
    InteractiveObject& operator=(InteractiveObject const&) = delete;

    // Loading.
    void init(std::string const& fileName, Vostrel::PropertyList const& levelProperties,
              Vostrel::SharedPtr<Vostrel::Callback> completion);
    // The file step of init on bytes already in memory (read result 1).
    void initFromBuffer(char const* buffer, unsigned length, Vostrel::PropertyList const& levelProperties,
                        Vostrel::SharedPtr<Vostrel::Callback> completion);
    static void getDefaultProperties(std::string const& fileName,
                                     Vostrel::SharedPtr<Vostrel::Callback> callback);
    // The description document of this object: its shapes, the recorded sprite attributes
    // and the given property list. The caller frees the document (null on failure).
    xmlDocPtr writeDescription(Vostrel::PropertyList const& properties) const;

    // Virtual operations, in slot order.
    virtual void setProperties(Vostrel::PropertyList const& properties);
    // The "FluidTemperature" property of spouts and star seeds, in any letter case:
    // "normal" 0, "hot" 1, "cold" 2, "any" 3; current for another text or no key.
    static int readTemperatureMode(Vostrel::PropertyList const& properties, int current);
    virtual void preUpdate(float dt);
    virtual void update(float dt);
    virtual void drawBackground(Vostrel::SpriteBatch* batch, int layer, bool debug = false,
                                float lineWidth = 0.2f);
    virtual void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f);
    virtual void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                                     bool& remove);
    virtual void objectHasCollided(int, InteractiveObject*) {}
    virtual void handleTouchDown(Vostrel::Vector2 const& position);
    virtual void handleTouchMoved(Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous);
    virtual void handleTouchUp(Vostrel::Vector2 const& position);
    virtual bool handleLostTouch() { return true; }
    virtual float getTouchRadiusSlop();
    virtual void stopSounds();
    virtual bool shouldOccludeVacuums() { return true; }
    virtual void notifyObjectDestroyed(InteractiveObject*) {}
    virtual void _initFromXML(xmlDocPtr, xmlNodePtr) {}
    virtual void _initFinished() {}
    virtual void _spriteHasLoaded(Vostrel::Sprite*) {}
    virtual void _updateGlobalShape(bool force, bool skipTransform);

    // Sprites.
    void addSprite(Vostrel::Sprite* sprite, Vostrel::Vector2 const& position, float angle,
                   Vostrel::Vector2 const& scale, bool mainList, int layer);
    void removeAllSprites();
    std::string getFilename() const { return mFileName; }
    std::string getParentName() const { return mParentName; }
    bool getGearPosition(Vostrel::Vector2& position) const;
    Vostrel::Vector2 getSpriteCurrentSizeAt(int index) const;
    Vostrel::Vector2 getSpriteWorldSizeAt(int index) const;
    Vostrel::Sprite* getMainSprite(int index) const;
    Vostrel::Sprite* getBackgroundSprite(int index) const;

    // Transform setters; each refreshes the world shapes.
    void setPosition(Vostrel::Vector2 const& position);
    void setAngle(float angle);
    void setScale(Vostrel::Vector2 const& scale);
    void setPositionAngle(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    void setPositionForce(Vostrel::Vector2 const& position);
    void setAngleForce(float angle);

    // Motion.
    void setMotorOn(bool on);
    void addTimeQueueEntry(bool on, float duration);
    bool pollTimerOnOff() const;
    bool getMotorPath(std::vector<Vostrel::Vector2>& points, bool& closed) const;
    void constrainToPath(std::vector<Vostrel::Vector2> const& points);
    void constrainRotation(Vostrel::Vector2 const& pin, float minimum, float maximum);
    static MoveEase strToMoveEase(std::string const& text);
    void breakGateSprites();

    // Shapes and queries (world space).
    void addShape(Polygon const& polygon);
    void updateShapes();
    static void _transformVertices(Polygon const& local, Vostrel::Vector2 const& position, float angle,
                                   Vostrel::Vector2 const& scale, Polygon& out);
    bool shapeContains(Vostrel::Vector2 const& point, int shapeIndex) const;
    bool contains(Vostrel::Vector2 const& point, int& shapeIndex) const;
    float getClosestPointOnEdge(Vostrel::Vector2 const& point, Polygon const& polygon, int edge,
                                Vostrel::Vector2& closest, Vostrel::Vector2& normal, float& fraction) const;
    float getClosestPointOnEdge(Vostrel::Vector2 const& point, int shapeIndex, int edge,
                                Vostrel::Vector2& closest, Vostrel::Vector2& normal, float& fraction) const;
    float getClosestPointOnEdgeSquared(Vostrel::Vector2 const& point, Polygon const& polygon, int edge,
                                       Vostrel::Vector2& closest, Vostrel::Vector2& normal,
                                       float& fraction) const;
    float getClosestPointOnShape(Vostrel::Vector2 const& point, int shapeIndex, Vostrel::Vector2& closest,
                                 Vostrel::Vector2& normal) const;
    float getClosestPointOnShape(Vostrel::Vector2 const& point, int shapeIndex, Vostrel::Vector2& closest,
                                 Vostrel::Vector2& normal, int& edge) const;
    float getClosestPointOnShape(Vostrel::Vector2 const& point, int shapeIndex, Vostrel::Vector2& closest,
                                 Vostrel::Vector2& normal, int& edge, float& fraction) const;
    float getClosestPoint(Vostrel::Vector2 const& point, Vostrel::Vector2& closest,
                          Vostrel::Vector2& normal) const;
    bool rayIntersect(Vostrel::Vector2 const& start, Vostrel::Vector2 const& end, float& distance,
                      Vostrel::Vector2& point, Vostrel::Vector2& normal, bool skipVacuum) const;
    void _buildVaccuum();
    void _handleCollision(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex);
    void debugDrawShape(int shapeIndex, Vostrel::SpriteBatch* batch, Vostrel::Color const& color,
                        float lineWidth) const;
    void debugDrawShapes(Vostrel::SpriteBatch* batch, Vostrel::Color const& color, float lineWidth) const;
    void debugDrawConstraints(Vostrel::SpriteBatch* batch, float lineWidth) const;
    void debugDrawAABB(Vostrel::SpriteBatch* batch, Vostrel::Color const& color, float lineWidth) const;

    // Loading steps (file manager and sprite callbacks).
    void _fileLoaded(void* data);
    void _spriteLoaded(void* data);

    // Internal motion steps.
    void _updateMotor(float dt);
    void _applyConstraints();
    void _applyCommand(int index, bool wait);
    void _goNextMotorCommand();
    void _inferMotorPosition();

    // Fields (public: the world, the editor and the kinds read and write them by name).
    std::string mFileName;
    std::string mParentName;
    World* mWorld = nullptr;
    Vostrel::PropertyList mProperties;
    int mType = IO_TYPE_INTERACTIVE_OBJECT;
    // Set by the object when it is done (a spent star, a broken particlinator, a collected
    // item): the world removes and deletes it after the step's object update.
    bool mDead = false;
    std::vector<Polygon> mLocalShapes;
    std::vector<Polygon> mWorldShapes;
    bool mInteractive;
    bool mActive;
    bool mDraggable = false;
    Vostrel::Vector2 mGrabOffset;
    Vostrel::Vector2 mDragTarget;
    bool mTouched = false;
    bool mFirstMoveSeen = false;
    bool mMotorBroken = false;
    bool mMotorReturning = false;
    bool mReturnTurnDone = false;
    bool mSwitchedOnce = false;
    Vostrel::Vector2 mVelocity;
    float mAngularVelocity = 0.0f;
    Vostrel::Vector2 mLastWorldPosition;
    float mLastAngle = 0.0f;
    Vostrel::Vector2 mReferenceWorldPosition;
    float mReferenceAngle = 0.0f;
    float mGravityScale = 0.0f;
    Vostrel::Vector2 mGravityDirection{0.0f, -1.0f};
    Vostrel::AABB mAABB;
    float mVelDamping = 0.99f;
    float mOmegaDamping = 0.99f;
    std::vector<SpriteRecord> mBackgroundSprites;
    std::vector<SpriteRecord> mMainSprites;
    // The text attributes of each "Sprite" element read, in document order (the writer's input).
    std::vector<std::vector<std::pair<std::string, std::string>>> mSpriteAttributes;
    bool mIgnoreInEditorObjectSelect = false;
    int mConstraintKind = CONSTRAINT_NONE;

    // Path motor.
    int mMotorOnCount = 0;
    bool mMotorRunning = false;
    bool mMotorPingPong = false;
    bool mMotorBreakable = true;
    bool mMotorHeld = false;
    int mMotorCommandIndex = -1;
    bool mMotorWaiting = false;
    float mMotorProgress = 0.0f;
    float mMotorProgressRate = 0.0f;
    Vostrel::Vector2 mLegStart;
    Vostrel::Vector2 mLegEnd;
    float mStartAngle = 0.0f;
    float mEndAngle = 0.0f;
    float mCommandStartAngle = 0.0f;
    int mMotorDirection = 1;
    int mGearIndex = -1;
    bool mGearReversed = false;
    float mBrokenSpeedMultiplier;
    std::vector<float> mMoveSpeeds;
    std::vector<float> mWaitTimes;
    std::vector<float> mTurnSpeeds;
    std::vector<float> mWaitTurns;
    std::vector<Vostrel::Vector2> mPath;
    bool mPathClosed = false;

    bool mPulseEnabled = true;

    // Pin constraint.
    Vostrel::Vector2 mPinPoint;
    Vostrel::Vector2 mPinArm;
    float mPinBaseAngle = 0.0f;
    float mPinCurrentAngle = 0.0f;
    float mPinMinAngle = 0.0f;
    float mPinMaxAngle = 0.0f;

    float mMaxDragSpeed;

    // Vacuum.
    int mVacuumShapeIndex = -1;
    float mVacuumMinAngle = -45.0f; // degrees
    float mVacuumMaxAngle = 45.0f;  // degrees
    float mVacuumMaxD = 8.0f;
    float mVacuumForce = 20.0f;
    float mVacuumMaxForce = 50.0f;
    float mVacuumBaseAngle = 0.0f; // degrees
    bool mVacuumOn = false;
    bool mVacuumBlows = false;
    Vostrel::Vector2 mVacuumCenterOffsetA;
    Vostrel::Vector2 mVacuumCenterOffsetB;
    float mVacuumFriction = 0.005f;
    float mVacuumRaycastOffset = 0.0f;

    std::vector<Vostrel::Node*> mMainPumpNodes;
    std::vector<Vostrel::Node*> mBackgroundPumpNodes;
    float mPulseTime = 0.0f;

    std::vector<TimeQueueEntry> mTimeQueue;
    int mTimeQueueIndex = 0;
    float mTimeQueueElapsed = 0.0f;

    int mPendingLoads = 0;
    Vostrel::SharedPtr<Vostrel::Callback> mCompletionCallback;

    // Rotation motor.
    float mRotationSpeed = 0.0f;
    float mRotationSign = 1.0f;
    float mRestAngle = 0.0f;
    float mMaxRelativeAngle = 0.0f;
    int mSwitchBehavior = SB_PLAIN;

    bool mClearMaterialGrid = false;
    bool mMute = false;
    bool mFluidsCollide = true;
    bool mWindCollision = false;
    std::set<int> mTouchSprites;
    Switch* mDrivingSwitch = nullptr;
    int mIdentity;

    // The transform the world shapes were last computed with.
    Vostrel::Vector2 mShapePosition;
    float mShapeAngle = 0.0f;
    Vostrel::Vector2 mShapeScale;
    bool mShapeTransformKnown = false;

    // A converter this object names, and the objects that name it.
    InteractiveObject* mConverter = nullptr;
    std::set<InteractiveObject*> mConverterUsers;

protected:
    // Plays a sound group through the screen hooks or the sound manager.
    static void _playGroupSound(int group);
    // Whether the world's game state reports the game over or won (false without a world).
    bool _worldGameEnded() const;

private:
    void _finishLoading(int result);
    void _applyPumpIndices(Vostrel::PropertyList const& properties);
    void _readVacuumProperties(Vostrel::PropertyList const& properties);
    void _readMotorLists(Vostrel::PropertyList const& properties);
    // setProperties' pin joint and path ("PinOffset", "PathPos0", ...), and its motor
    // behaviour ("MotorPingPong" to "ClearMaterialGrid").
    void _readPinAndPath(Vostrel::PropertyList const& properties);
    void _readMotorProperties(Vostrel::PropertyList const& properties);
    void _readDescription(xmlDocPtr doc, xmlNodePtr root);
    void _readShapes(xmlNodePtr element);
    void _readSprites(xmlNodePtr element);
    void _updateLoopStates();
    void _turnGear(float dt);
    int _lastLeg() const;
    bool _legEnds(int leg, Vostrel::Vector2& a, Vostrel::Vector2& b) const;
    // The leg of the motor path nearest to p, the fraction along it and the point there.
    void _closestLeg(Vostrel::Vector2 const& p, int& leg, float& t, Vostrel::Vector2& point) const;
    void _scaleBrokenSpeeds();
    void _updatePathMotor(float dt);
    void _updateRotationMotor(float dt);
    void _removeVacuumShape();
};

} // namespace Tumbel
