// A scene node that spawns particles into its own particle set at a configured
// rate, from spawn zones and in directions drawn from ranges, and pulls them with a
// constant gravity. Configured by an emitter file (XML, root "Emitter").
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Node.h"
#include "Vostrel/graphics/ParticleSet.h"

#include <libxml/tree.h>

#include <string>
#include <utility>
#include <vector>

namespace Vostrel {

class SpriteBatch;
class Texture;

class ParticleEmitter : public Node {
public:
    // One spawn zone, in the emitter's local units.
    struct EmitterZone {
        Vector2 mPosition;
        // Spawn points lie within this distance of the position.
        float mRadius = 0.0f;
        // Width and height of a box of extra random offset around the point.
        Vector2 mRect;
        // Particles per spawn event, spread evenly around a full turn.
        int mRingParticles = 1;
        // Distance of each ring particle from the spawn point.
        float mRingRadius = 0.0f;
    };

    // What the load callback receives.
    struct EmitterLoadedCallbackParameters {
        // 1 loaded, 3 the file was not read, 4 the document did not load.
        int mResult;
    };

    static constexpr int kResultLoaded = 1;
    static constexpr int kResultNotRead = 3;
    static constexpr int kResultBadDocument = 4;
    // Limits on what a file may ask for, so a broken file cannot exhaust memory or
    // stall a frame.
    static constexpr int kMaxParticles = 65536;
    static constexpr int kMaxRingParticles = 1024;
    // Particles are drawn on this sprite-batch layer.
    static constexpr int kDrawLayer = 100;

    // Owners pass 0 and let the file's "maxParticles" size the set.
    explicit ParticleEmitter(int capacity);
    // Detaches the node from its parent.
    ~ParticleEmitter() override;

    // Reads the emitter file and answers the callback (when set) with an
    // EmitterLoadedCallbackParameters; a file that does not load keeps the defaults.
    void loadFromXML(std::string const& path, SharedPtr<Callback> loaded);
    // Reads an emitter document already in memory (the file handler's second half;
    // also used by content tools). Returns the result code.
    int loadFromMemory(char const* buffer, unsigned int length);
    // Appends (min, max) converted to radians.
    void addDirectionRangeDegrees(float minDegrees, float maxDegrees);

    // Spawns (while active, events are left and the interval is not 0), updates the
    // particle set, then adds gravity x gravity factor to the force of every live
    // gravity-affected particle.
    void update(float dt);
    // The particle set with the textures, opaque white, on layer 100.
    void draw(SpriteBatch* batch);

    // The file handler.
    void _fileRead(void* data);

    // --- configuration (ranges are min, max; a value is min + randomRange(0, max - min))
    std::vector<SharedPtr<Texture>> mTextures;
    std::vector<EmitterZone> mZones;
    Vector2 mSizeMin = Vector2(1, 1), mSizeMax = Vector2(1, 1);
    Vector2 mStartSizeMin = Vector2(1, 1), mStartSizeMax = Vector2(1, 1);
    Vector2 mGrowToSizeMin = Vector2(1, 1), mGrowToSizeMax = Vector2(1, 1);
    // Radians.
    std::vector<std::pair<float, float>> mDirectionRanges;
    // Distance moved per step at birth.
    float mSpeedMin = 0.0f, mSpeedMax = 0.0f;
    float mScreenSpeedMin = 0.0f, mScreenSpeedMax = 0.0f;
    // Spawn events per second.
    float mSpawnRateMin = 0.0f, mSpawnRateMax = 0.0f;
    float mMassMin = 1.0f, mMassMax = 1.0f;
    // Degrees; spin in degrees per update.
    float mAngleMin = 0.0f, mAngleMax = 0.0f;
    float mSpinMin = 0.0f, mSpinMax = 0.0f;
    // Seconds; 0 makes particles that never expire.
    float mLifetimeMin = 0.0f, mLifetimeMax = 0.0f;
    float mFadeOutMin = 0.5f, mFadeOutMax = 0.5f;
    Vector2 mGravity;
    // Grow time and shrink start given to each particle.
    float mApexStart = 0.0f, mApexEnd = 0.0f;
    bool mEaseGrowth = false, mEaseShrink = false;
    SharedPtr<Callback> mLoadCallback;

    // --- state; owners read and set mActive, mSpawnEventsLeft, mGravityFactor and
    // mUseScreenSpeed directly.
    // Seconds per spawn event; 0 stops spawning.
    float mSpawnInterval = 0.0f;
    // Time not yet spent on spawns.
    float mSpawnAccumulator = 0.0f;
    float mGravityFactor = 1.0f;
    // Counts spawn events down when positive; -1 is unlimited; 0 stops spawning.
    int mSpawnEventsLeft = -1;
    ParticleSet mParticles;
    // Copied into every new particle's gravity-affected flag.
    bool mGravityFlag = false;
    bool mActive = false;
    // Selects the screen speed range.
    bool mUseScreenSpeed = false;

private:
    ParticleEmitter(ParticleEmitter const&) = delete;
    ParticleEmitter& operator=(ParticleEmitter const&) = delete;

    void _spawnEvent();
    void _drawSpawnInterval();
    void _readRoot(xmlNodePtr root);
    void _readZones(xmlNodePtr element);
    void _readTextures(xmlNodePtr element);
    void _readParticles(xmlNodePtr element);
};

} // namespace Vostrel
