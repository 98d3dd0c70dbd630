// The ring-shaped goal meter around the floating portal. Each particle the level's goal
// takes adds a step with a short fill and a rising tick; past full it fills an overflow
// ring up to twice full. A wrong drop below full sweeps an acid overlay round the ring in
// one second instead, throwing crackle and smoke. The second storyline's levels draw the
// meter with acid art.
#pragma once

#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"

#include <functional>
#include <string>

namespace Vostrel {
class ParticleSet;
class SpriteBatch;
class Texture;
} // namespace Vostrel

namespace Tumbel {

class FloatingPortal;
class World;

class WaterMeter {
public:
    enum Tracks { TRACK_FILL = 0, TRACK_ACID = 1, TRACK_SOUND = 2 };
    static constexpr int kMaxTickSounds = 20;
    static constexpr int kTickSoundGroup = 51;

    // Plays a tick (group, volume, pitch); empty: through the sound manager.
    static std::function<void(int group, float volume, float pitch)> playGroupSound;

    explicit WaterMeter(FloatingPortal* portal);
    ~WaterMeter();
    WaterMeter(WaterMeter const&) = delete;
    WaterMeter& operator=(WaterMeter const&) = delete;

    // The level (null: none). A second-storyline level switches to the acid art; null or
    // any other level keeps the art it has.
    void setWorld(World* world);
    void reset();
    // One particle the goal took; right: the fluid suits the goal.
    void addDrop(bool right);
    void update(float dt);
    void draw(Vostrel::SpriteBatch& batch);
    void _playMeterSound(void*);

    // Read by the portal and tests.
    float getLevel() const { return mLevel; }
    float getTargetLevel() const { return mTargetLevel; }
    float getAcidProgress() const { return mAcidProgress; }
    float getRadius() const { return mRadius; }
    int getSoundsPlayed() const { return mSoundsPlayed; }
    int getSoundsQueued() const { return mSoundsQueued; }
    std::string const& getMeterPath() const { return mMeterPath; }
    std::string const& getOverflowPath() const { return mOverflowPath; }
    Vostrel::ParticleSet const& getParticles() const { return *mParticles; }
    World* getWorld() const { return mWorld; }

private:
    void _loadTextures();

    Vostrel::Vector2 mPosition;
    float mScale;
    float mRadius;
    float mCrackleTimer;
    std::string mBorderPath;
    std::string mMeterPath;
    std::string mOverflowPath;
    std::string mAcidPath;
    Vostrel::SharedPtr<Vostrel::Texture> mBorderTexture;
    Vostrel::SharedPtr<Vostrel::Texture> mMeterTexture;
    Vostrel::SharedPtr<Vostrel::Texture> mOverflowTexture;
    Vostrel::SharedPtr<Vostrel::Texture> mAcidTexture;
    float mLevel;
    float mTargetLevel;
    float mAcidProgress;
    Vostrel::ActionTimeline mTimeline;
    FloatingPortal* mPortal;
    Vostrel::ParticleSet* mParticles;
    int mSoundsPlayed;
    int mSoundsQueued;
    World* mWorld;
};

} // namespace Tumbel
