/*
 * Turns drops into an animated ring meter. addDrop changes the target level at once and queues
 * actions on three timeline tracks, which move the drawn level, the acid sweep and the tick sounds
 * as update executes them. draw takes position and scale from the portal afresh and lays the
 * overflow and acid sweeps over the base ring. The particles need a world given through setWorld,
 * since its effect textures draw them.
 */
#include "game/screens/WaterMeter.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/FloatingPortal.h"
#include "game/world/GameState.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

namespace {

Vostrel::Vector2 const PARTICLE_SCALE(13.0f, 13.0f);
unsigned const kParticleCount = 50;
float const kCrackleInterval = 0.05f;
float const kTickVolume = 0.6f;

char const* const kBorderPath = "/Tumbel/Textures/portal_border.webp";
char const* const kMeterPath = "/Tumbel/Textures/portal_watermeter.webp";
char const* const kOverflowPath = "/Tumbel/Textures/portal_watermeter_overflow.webp";
char const* const kAcidPath = "/Tumbel/Textures/portal_acidmeter.webp";
char const* const kAcidOverflowPath = "/Tumbel/Textures/portal_acidmeter_overflow.webp";

// The ring's radius in pixels for a portal scale: the design width scaled to the screen's
// height, a little wider than the circle it surrounds.
float ringRadius(float scale) {
    Vostrel::Vector2 const design = Vostrel::ScreenCoord::getDesignResolution();
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    // For example, scale 0.1 with a 1000 by 500 design and a screen 1000 high gives 0.1 * 1000 *
    // 1.05 * 2 = 210 pixels. A design height of zero gives radius 0 instead of a division by zero.
    return design.y > 0.0f ? scale * design.x * 1.05f * (screen.y / design.y) : 0.0f;
}

} // namespace

std::function<void(int, float, float)> WaterMeter::playGroupSound;

// The portal is read here and again on later draws, so it must be non-null and outlive the meter.
// Members initialise in the header's order, which is why mRadius can use mScale. The crackle timer
// starts at a full interval so that the first sweep throws particles without waiting.
WaterMeter::WaterMeter(FloatingPortal* portal)
    : mPosition(portal->getPosition()), mScale(portal->getScale()), mRadius(ringRadius(mScale)),
      mCrackleTimer(kCrackleInterval), mBorderPath(kBorderPath), mMeterPath(kMeterPath),
      mOverflowPath(kOverflowPath), mAcidPath(kAcidPath), mLevel(0.0f), mTargetLevel(0.0f), mAcidProgress(-1.0f),
      mTimeline(3), mPortal(portal), mParticles(new Vostrel::ParticleSet(kParticleCount)), mSoundsPlayed(0),
      mSoundsQueued(0), mWorld(nullptr) {
    _loadTextures();
}

WaterMeter::~WaterMeter() {
    delete mParticles;
}

void WaterMeter::_loadTextures() {
    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    mBorderTexture = textures->getTexture(mBorderPath);
    mMeterTexture = textures->getTexture(mMeterPath);
    mOverflowTexture = textures->getTexture(mOverflowPath);
    if (!mAcidPath.empty()) {
        mAcidTexture = textures->getTexture(mAcidPath);
    }
}

void WaterMeter::setWorld(World* world) {
    mWorld = world;
    // Comparing the path keeps repeated calls for such a level from fetching the textures again.
    if (world && world->mGameState && world->mGameState->getPreset() == GameState::PRESET_BRAMP &&
        mMeterPath != kAcidPath) {
        mMeterPath = kAcidPath;
        mOverflowPath = kAcidOverflowPath;
        _loadTextures();
    }
}

void WaterMeter::reset() {
    mLevel = 0.0f;
    mTargetLevel = 0.0f;
    mAcidProgress = -1.0f;
    // Actions still queued hold the addresses of mLevel and mAcidProgress and would go on moving
    // them after they were zeroed.
    mTimeline.clearActions();
    for (int i = 0; i <= mParticles->mHighestIndex; ++i) {
        if (mParticles->mParticles[size_t(i)].mAlive) {
            mParticles->removeParticle(i);
        }
    }
    mSoundsPlayed = 0;
    mSoundsQueued = 0;
}

void WaterMeter::addDrop(bool right) {
    if (mTargetLevel >= 2.0f) {
        return;
    }
    // At or past full, or without an acid path, a wrong drop falls through and fills the meter
    // like a right one.
    if (mTargetLevel < 1.0f && !right && !mAcidPath.empty()) {
        // Negative means that no sweep has begun. The value stays at 1 after the sweep, so further
        // wrong drops change nothing here until reset.
        if (mAcidProgress < 0.0f) {
            mAcidProgress = 0.0f;
            mTimeline.addActionToTrack(TRACK_ACID, new Vostrel::Action_FloatLerpTo(&mAcidProgress, 1.0f, 1.0f));
        }
        return;
    }
    // About 20 drops of 0.05 fill the ring and about 10 of 0.1 the overflow. The test reads the
    // target because the drawn level may still lag behind it.
    bool const overflow = mTargetLevel > 1.0f;
    float const step = overflow ? 0.1f : 0.05f;
    float const duration = overflow ? 0.1f : 0.025f;
    mTargetLevel += step;
    mTimeline.addActionToTrack(TRACK_FILL, new Vostrel::Action_FloatLerpTo(&mLevel, mTargetLevel, duration));
    // The cap counts ticks queued since the last reset, not those still waiting, so later drops
    // fill without a tick.
    if (mSoundsQueued < kMaxTickSounds) {
        mTimeline.addActionToTrack(
            TRACK_SOUND,
            new Vostrel::Action_Callback(Vostrel::CreateMemberCallbackPtr(*this, &WaterMeter::_playMeterSound),
                                         nullptr));
        mTimeline.addActionToTrack(TRACK_SOUND, new Vostrel::Action_Delay(0.01f));
        ++mSoundsQueued;
    }
}

void WaterMeter::_playMeterSound(void*) {
    ++mSoundsPlayed;
    if (mLevel >= 1.0f) {
        return; // overflow ticks are silent
    }
    // The drawn level is read when the tick plays: an empty ring gives 0.8, a half full one 1.15,
    // and the pitch nears 1.5 towards full.
    float const pitch = 0.8f + 0.7f * mLevel;
    if (playGroupSound) {
        playGroupSound(kTickSoundGroup, kTickVolume, pitch);
    } else {
        Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(kTickSoundGroup, kTickVolume, pitch);
    }
}

void WaterMeter::update(float dt) {
    mTimeline.execute(dt);
    if (mAcidProgress >= 0.0f && mAcidProgress < 1.0f) {
        mCrackleTimer += dt;
        if (mCrackleTimer > kCrackleInterval) {
            // Dropping to zero without carrying the excess over limits a long frame to one burst.
            mCrackleTimer = 0.0f;
            if (mWorld) {
                // On the ring as drawn, where the sweep has reached (clockwise from the top).
                float const r = 0.95f * ringRadius(mPortal->getScale());
                float const angle = mAcidProgress * 2.0f * float(M_PI);
                // Screen y grows downward, hence the minus. At a quarter of the sweep the angle is
                // pi/2 and the point lies r to the right of the centre.
                Vostrel::Vector2 const point = mPosition + Vostrel::Vector2(r * std::sin(angle), -r * std::cos(angle));
                World::spawnAcidCrackle(*mParticles, point, PARTICLE_SCALE);
                World::spawnAcidSmoke(*mParticles, point, 2.0f, 3.0f, PARTICLE_SCALE, false);
            }
        }
    }
    mParticles->updateParticles(dt);
    for (int i = 0; i <= mParticles->mHighestIndex; ++i) {
        Vostrel::Particle& particle = mParticles->mParticles[size_t(i)];
        if (particle.mAlive) {
            // Added after updateParticles, so the upward push first counts in the next update.
            particle.mForce += Vostrel::Vector2(0.0f, -10.0f);
        }
    }
}

void WaterMeter::draw(Vostrel::SpriteBatch& batch) {
    mPosition = mPortal->getPosition();
    mScale = mPortal->getScale();
    mRadius = ringRadius(mScale);
    if (mBorderTexture) {
        batch.drawQuad(mBorderTexture, mPosition, 0.0f, Vostrel::Vector2(2.0f * mRadius, 2.0f * mRadius),
                       Vostrel::Color::White);
    }
    if (!mMeterTexture) {
        return;
    }
    // The overflow and acid sweeps reuse this rectangle, so their drawings must sit at the same
    // place in their textures as the meter's.
    Vostrel::Rect const uv = mMeterTexture->getTextureRect();
    batch.drawSweptCircle(mMeterTexture, mPosition, mRadius, uv, Vostrel::Color::White, 16, std::min(mLevel, 1.0f));
    // At level 1.3 the base ring is whole and the overflow covers 0.3 of the circle. The clamp
    // keeps a last step that passes 2 from sweeping more than one turn.
    if (mLevel > 1.0f && mOverflowTexture) {
        batch.drawSweptCircle(mOverflowTexture, mPosition, mRadius, uv, Vostrel::Color::White, 16,
                              std::min(mLevel, 2.0f) - 1.0f);
    }
    if (mAcidProgress > 0.0f && !mAcidPath.empty() && mAcidTexture) {
        batch.drawSweptCircle(mAcidTexture, mPosition, mRadius, uv, Vostrel::Color::White, 16, mAcidProgress);
    }
    if (mWorld && !mWorld->mEffectTextures.empty()) {
        mParticles->drawParticles(batch, mWorld->mEffectTextures, Vostrel::Color::White, 10);
    }
}

} // namespace Tumbel
