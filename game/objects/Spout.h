// The level object through which fluid enters and leaves a level. One class, five
// behaviours chosen by "SpoutType":
//   0 open spout    emits its queue from its mouth on its own (optionally on a schedule);
//   1 touch spout   emits only while the player holds it;
//   2 drain         swallows every particle that touches it;
//   3 splitter      passes each particle it swallows on to a connected spout (by percent
//                   range) or, when none takes it, to its first generator;
//   4 particlinator turns the particles it is given into a burst of its emitter and dies
//                   when its first piece's break animation stops.
//
// The queue holds {fluid, temperature} entries; an infinite queue holds one entry that is
// never used up. An open or touch spout whose mouth is covered by material emits nothing
// and accepts nothing; when that changes it asks the world to refresh its spout caches.
// A null world never blocks the mouth.
//
// The sources: Spout.cpp (data, properties, queue, wiring, touch, collisions) and
// SpoutEmission.cpp (update, emission, make-room passes, particlinator).
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/RingBuffer.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/objects/InteractiveObject.h"
#include "game/settings/TumbelConstants.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace Vostrel {
class ParticleEmitter;
} // namespace Vostrel

namespace Tumbel {

class Generator;

class Spout : public InteractiveObject {
public:
    enum SpoutType {
        SPOUT_OPEN = 0,
        SPOUT_TOUCH = 1,
        SPOUT_DRAIN = 2,
        SPOUT_SPLITTER = 3,
        SPOUT_PARTICLINATOR = 4,
    };
    enum TemperatureMode { TM_NORMAL = 0, TM_HOT = 1, TM_COLD = 2, TM_ANY = 3 };

    // Make-room passes over the recent particles before a particle is spawned.
    static constexpr int NUM_LOOPS_FIND_SPAWN_POS = 3;
    static constexpr int RECENT_PARTICLES = 3;
    static constexpr int DEFAULT_QUEUE_THRESHOLD = 1000000;
    // The most particles one request or one "NumberParticles" may queue.
    static constexpr int MAX_QUEUED_PER_REQUEST = 1000000;
    static constexpr float VALVE_ON_ANGLE = 135.0f;       // degrees
    static constexpr float VALVE_TURN_SPEED = 270.0f;     // degrees per second
    static constexpr float PARTICLINATOR_SHOOT_TIME = 0.5f; // seconds
    static constexpr float EXPLOSION_POWER = 4000.0f;

    // One entry of the queue.
    struct QueuedParticle {
        int mFluidType;
        float mTemperature;
    };

    // One percent range of a splitter's connected spout, inclusive at both ends.
    struct Range {
        int mLow;
        int mHigh;
    };

    struct ParticlinatorPiece {
        int mSpriteIndex = -1; // main list
        std::string mIdleAnimation;
        std::string mShootAnimation;
        std::string mBreakAnimation;
    };

    // What the state-change callback receives during the call. mSound is the emitted
    // particle's fluid kind, or -1 for a swallowed particle; mTemperature is filled for
    // emissions only.
    struct StateChangeParameters {
        Spout* mSpout;
        int mEvent; // always 1: pouring
        Vostrel::Vector2 mPosition;
        int mSound;
        float mTemperature;
        bool mMuted;
    };

    // What the game-state callback receives before particles are queued; the receiver
    // may lower mCount, and the spout queues the count it reads back.
    struct GameStateParameters {
        Spout* mSpout;
        int mFluidType;
        int mCount;
    };

    Spout(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale, FluidSimulation* simulation);
    ~Spout() override;

    // InteractiveObject.
    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void draw(Vostrel::SpriteBatch* batch, int layer, bool debug = false, float lineWidth = 0.2f) override;
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;
    void handleTouchDown(Vostrel::Vector2 const& position) override;
    void handleTouchMoved(Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous) override;
    void handleTouchUp(Vostrel::Vector2 const& position) override;
    bool handleLostTouch() override { return true; }
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override {}

    // Queues count particles of a fluid at a temperature; false when refused (dead; for
    // types 0-3 also off, queue at its threshold or mouth blocked; a game-state callback
    // that answers 0).
    bool addParticles(int fluidType, int count, float temperature);
    // Empties the queue; when infinite it then holds the one endless entry.
    void setInfiniteParticles(int fluidType, bool infinite, float temperature);
    // The front entry's fluid, or -1 when the queue is empty or the mouth is blocked.
    int nextFluidInQueue() const;
    // The endless fluid of an infinite open spout, else -1.
    int getInfiniteSpoutFluidType() const;
    Vostrel::Vector2 getWorldMouthPosition(float distance) const;

    void addGenerator(Generator* generator, bool copyFluids);
    bool hasGenerator(Generator* generator) const;
    bool removeGenerator(Generator* generator);
    // share 0..1 of a splitter's particles; ranges are laid end to end in call order.
    void addConnectedSpout(Spout* target, float share);

    void setStateChangeCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mStateChangeCallback = callback; }
    void setGameStateCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mGameStateCallback = callback; }
    std::string getGameStatePreset() const { return mGoalPreset; }

    // A main sprite's animation event (the pieces and the drain sprite report here).
    void _particlinatorEvent(void* data);

    // Fields (public: the world and the loader read them by name).
    Vostrel::Vector2 mMouthOffset;
    Vostrel::RingBuffer<FluidParticle*> mRecentParticles;
    float mOffsetVariation = 0.0f;
    int mSpoutType = SPOUT_OPEN;
    FluidSimulation* mFluidSim;
    float mExpulsionAngle = 0.0f; // radians
    float mAngleVariation = 0.0f; // radians
    float mParticleSpeed = 1.0f;
    float mSprinklerWidth = 0.0f;
    int mSprinklerSteps = 5;
    int mSprinklerStep = 0;
    bool mLegacySprinkler = false;
    bool mMouthBlocked = false;
    int mTemperatureMode = TM_NORMAL;
    int mFluidType = -1;
    std::deque<QueuedParticle> mQueue;
    int mQueueThreshold = DEFAULT_QUEUE_THRESHOLD;
    int mParticlesPerSecond = 1;
    float mEmissionCarry = 0.0f;
    Vostrel::SharedPtr<Vostrel::Callback> mStateChangeCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mGameStateCallback;
    std::vector<Spout*> mConnectedSpouts;
    std::vector<Range> mConnectedRanges;
    int mValveIndex = -1;
    std::vector<Generator*> mGenerators;
    bool mInfinite = false;
    bool mCutHole = true;
    bool mGoal = false;
    std::string mGoalPreset;
    int mDrainSprite = -1;
    Vostrel::ParticleEmitter* mParticleEmitter = nullptr;
    bool mParticlinatorStarted = false;
    std::set<TumbelConstants::FluidType> mAllowedFluids;
    std::set<TumbelConstants::FluidType> mBlockedFluids;
    std::vector<ParticlinatorPiece> mParticlinatorPieces;
    float mShootTime = 0.0f;

private:
    void _readParticlinatorPieces(Vostrel::PropertyList const& properties);
    void _setEmitter(std::string const& file, float angleDegrees);
    void _listenToSprite(int index);
    // Samples the material around the mouth; true when the flag changed.
    bool _updateMouthBlocked();
    // Emits the front entry; false when the simulation had no free particle.
    bool _emitFront(float dt);
    void _makeRoom(Vostrel::Vector2 const& spawn, Vostrel::Vector2 const& direction);
    void _updateParticlinator(float dt);
    void _turnValve(float dt);
    void _report(Vostrel::Vector2 const& position, int sound, float temperature);
};

} // namespace Tumbel
