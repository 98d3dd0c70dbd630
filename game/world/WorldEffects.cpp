// The level's small visual effects: acid smoke, crackles and bubbles, water sprays,
// wind sparks, the ambient effects of switches that acid broke, the algae and coal
// animation, the collectible ring, running switches, switch pulses and the ice sparkle.
//
// Every effect goes into a fixed-size set; a full set simply shows nothing. Spins are
// handed to the particle sets as the numbers below (the sets add them every update).
#include "game/world/World.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "game/objects/InteractiveObject.h"
#include "game/world/WorldEffectSpawn.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Tumbel {

using Vostrel::Particle;
using Vostrel::ParticleSet;
using Vostrel::Vector2;
using Vostrel::randomRange;

namespace {

using Vostrel::kPi;
using Vostrel::kDegToRad;

// Effect texture indices.
constexpr int kTexWaterSprayFirst = 48;
// A pulse draws 55 or 56 and acid smoke 57 to 59, right below the crackle at 60. The ranges touch,
// so widening a draw by one would show a neighbouring effect's texture.
constexpr int kTexPulseFirst = 55;
constexpr int kTexAcidSmokeFirst = 57;
constexpr int kTexAcidCrackle = 60;
constexpr int kTexAcidBubble = 61;
constexpr int kTexSparkleFirst = 77;

// A whole number of degrees from 0 to 359.
float randomAngle() {
    return static_cast<float>(randomRange(0, 359));
}

// True one time in n.
bool oneIn(int n) {
    // n must be at least 1. The chance is per call, so an effect rolled in an update gets more
    // frequent when updates do, whatever the step length.
    return randomRange(0, n - 1) == 0;
}

} // namespace

namespace EffectSpawn {

// randomRange(0, 1) is rand() % 2: the same draw as rand() % 2 == 0.
float randomSpin(int lo, int hi) {
    // The two draws stand in separate statements because operands of a single expression could be
    // evaluated in either order. For lo 90 and hi 179, a draw of 90 gives 1.571 or -1.571.
    float const spin = static_cast<float>(randomRange(lo, hi)) * kDegToRad;
    return randomRange(0, 1) == 0 ? -spin : spin;
}

Particle* take(ParticleSet& set, float mass, Vector2 const& position, Vector2 const& previous, float angle,
               Vector2 const& size, Vector2 const& drift, float life, float spin, int texture) {
    // Stays negative unless the set reports a slot; a refusal and a missing index both end in
    // null, so callers need one test.
    int index = -1;
    if (!set.addParticle(mass, position, previous, angle, size, drift, Vector2::Zero, life, spin, texture,
                         index) ||
        index < 0) {
        return nullptr;
    }
    // Points into the set's own storage. Callers adjust the fields at once and do not keep the
    // pointer, since the slot is reused by later particles.
    return &set.mParticles[static_cast<size_t>(index)];
}

// Goes through take and not spawn, so gravity and end size are the two fields written after the
// start; the other drawing fields are not reset here.
void addEffect(ParticleSet* set, Vector2 const& position, Vector2 const& previous, float angle,
               Vector2 const& size, float life, float spin, int texture, bool gravity,
               Vector2 const& endSize) {
    if (!set) {
        return;
    }
    if (Particle* p = take(*set, 1.0f, position, previous, angle, size, Vector2::Zero, life, spin, texture)) {
        p->mGravityAffected = gravity;
        p->mEndSize = endSize;
    }
}

// The resets run after the slot is taken and before it is returned, so a caller's own settings,
// such as a different end size, must be made on the returned pointer to last.
Particle* spawn(ParticleSet& set, Vector2 const& position, Vector2 const& previous, float angle,
                Vector2 const& size, Vector2 const& drift, float life, float spin, int texture,
                bool gravity) {
    Particle* slot = take(set, 1.0f, position, previous, angle, size, drift, life, spin, texture);
    if (!slot) {
        return nullptr;
    }
    Particle& p = *slot;
    p.mDrawOffset = Vector2::Zero;
    p.mStartSize = size;
    // Equal start and end sizes keep the particle at one size unless the caller then changes the
    // end size.
    p.mEndSize = size;
    p.mColorScale = 1.0f;
    p.mFadeInTime = 0.0f;
    p.mGrowTime = 0.0f;
    p.mShrinkStart = 0.0f;
    p.mEaseGrowth = false;
    p.mEaseShrink = false;
    p.mGravityAffected = gravity;
    return &p;
}

} // namespace EffectSpawn

using EffectSpawn::kTexWhiteSmoke;
using EffectSpawn::randomSpin;
using EffectSpawn::spawn;
using EffectSpawn::spawnPuff;

namespace {

// A crackle or an acid bubble flying off at v: it shrinks to a quarter unit over its life.
void spawnBurst(ParticleSet& set, Vector2 const& position, Vector2 const& size, Vector2 const& v, int texture) {
    float const life =
        randomRange(TumbelConstants::ACID_SWITCHKILL_PARTICLELIFE_MIN, TumbelConstants::ACID_SWITCHKILL_PARTICLELIFE_MAX);
    float const spin = randomSpin(90, 179);
    // Turning v by a random whole degree keeps its length, so bursts differ in direction and not
    // in speed. Position minus previous is the first step: (0.1, 0.1) gives about 0.14 per step.
    Vector2 const turned = Vostrel::VectorTools::rotateVector(v, static_cast<float>(randomRange(0, 360)) * kDegToRad);
    if (Particle* p = spawn(set, position, position - turned, 0.0f, size, turned, life, spin, texture, true)) {
        p->mEndSize = Vector2(0.25f, 0.25f);
        p->mFadeOutTime = 0.0f;
        // Shrinking starts at birth: the size runs from the given size to the end size.
        p->mShrinkStart = 0.0f;
    }
}

} // namespace

// The first step comes from a previous point up to 0.1 away on each axis, so speed varies along
// with direction. Gravity is on, and a full set silently drops the puff.
void EffectSpawn::spawnPuff(ParticleSet& set, Vector2 const& position, int texture) {
    Vector2 const previous = position + Vector2(randomRange(-0.1f, 0.1f), randomRange(-0.1f, 0.1f));
    float const angle = randomAngle();
    float const s = randomRange(0.75f, 1.25f);
    float const life = randomRange(0.75f, 1.25f);
    float const spin = randomSpin(30, 59);
    spawn(set, position, previous, angle, Vector2(s, s), Vector2::Zero, life, spin, texture, true);
}

// ---- switches ----

World::SwitchEffectInfoSource& World::switchEffectInfoSource() {
    // One source serves all worlds. It is null until assigned through the returned reference, and
    // until then no switch yields any effect info.
    static SwitchEffectInfoSource source = nullptr;
    return source;
}

// False for a null switch, with no source installed, or when the source itself declines. In the
// first two cases out is untouched, so callers that reuse one info across a loop must read it only
// after true.
bool World::_getSwitchEffectInfo(Switch* sw, SwitchEffectInfo& out) {
    SwitchEffectInfoSource const source = switchEffectInfoSource();
    return sw && source && source(sw, out);
}

// ---- spawns ----

void World::spawnAcidSmoke(ParticleSet& set, Vector2 position, float lifeMin, float lifeMax, Vector2 size,
                           bool faint) {
    // It rises 0.025 per step and drifts a little sideways.
    Vector2 const previous = position + Vector2(randomRange(-0.015f, 0.015f), -0.025f);
    // One factor for both axes keeps the proportions of the given size.
    Vector2 const scaled = size * randomRange(0.75f, 1.25f);
    float const life = randomRange(lifeMin, lifeMax);
    // Half of the puffs turn the other way at three quarters of the speed: a draw of 120 degrees
    // ends as 120 or -90.
    float spin = static_cast<float>(randomRange(90, 179)) * kDegToRad;
    if (randomRange(0, 1) == 0) {
        spin *= -0.75f;
    }
    int const texture = randomRange(kTexAcidSmokeFirst, kTexAcidSmokeFirst + 2);
    if (Particle* p = spawn(set, position, previous, 0.0f, scaled, Vector2::Zero, life, spin, texture, false)) {
        if (faint) {
            p->mColorScale = 0.15f;
        }
    }
}

void World::spawnAcidCrackle(ParticleSet& set, Vector2 position, Vector2 size) {
    spawnBurst(set, position, size, Vector2(0.1f, 0.1f), kTexAcidCrackle);
}

// Unlike the crackle's fixed kick, the speed grows with the bubble: a size of 3.5 gives 0.1001 per
// axis, almost the crackle's 0.1.
void World::spawnAcidContamination(ParticleSet& set, Vector2 position, Vector2 size) {
    spawnBurst(set, position, size, size * 0.0286f, kTexAcidBubble);
}

void World::_spawnWaterSpray(ParticleSet&, Vector2 position) {
    // Every caller means the top set; the drawing order depends on it.
    if (!mEffects.mTopParticles) {
        return;
    }
    spawnPuff(*mEffects.mTopParticles, position, randomRange(kTexWaterSprayFirst, kTexWaterSprayFirst + 2));
}

void World::spawnWindHitCloud(Vector2 position, Vector2 direction) {
    if (!mEffects.mCloudEffectParticles) {
        return;
    }
    int const count = randomRange(3, 8);
    // Used twice for each particle: subtracted from the start to give the previous point, and
    // passed as the drift. All particles of one hit therefore head the same way, while start,
    // angle, size, life and spin are drawn anew for each.
    Vector2 const v = direction * 0.0055f;
    for (int i = 0; i < count; ++i) {
        Vector2 const at = position + Vector2(randomRange(-2.0f, 2.0f), randomRange(-2.0f, 2.0f));
        float const angle = randomRange(-2.0f * kPi, 2.0f * kPi);
        float const s = randomRange(1.2f, 1.5f);
        float const life = randomRange(2.0f, 3.0f);
        float const spin = randomSpin(90, 179);
        spawn(*mEffects.mCloudEffectParticles, at, at - v, angle, Vector2(s, s), v, life, spin,
              kTexAcidCrackle, false);
    }
}

void World::spawnWindCrash(Vector2, Vector2) {}

namespace {

// Runs f(info) for every switch of the level that acid broke.
template <class F>
void forEachAcidBrokenSwitch(World& world, F f) {
    // One record is refilled for each switch, so f must use it during the call and not keep a
    // reference to it.
    World::SwitchEffectInfo info;
    for (Switch* sw : world.mSwitches) {
        if (World::_getSwitchEffectInfo(sw, info) && info.acidTouched) {
            f(info);
        }
    }
}

} // namespace

void World::_spawnAmbientSparks(void*) {
    if (!mEffects.mTopParticles) {
        return;
    }
    forEachAcidBrokenSwitch(*this, [this](SwitchEffectInfo const& info) {
        // Drawn once per switch, so its connected objects all get the same number: with 2 and four
        // objects, eight crackles. The switch itself gets none here, unlike in the ambient smoke.
        int const n = randomRange(1, 3);
        for (InteractiveObject* object : info.connected) {
            if (!object) {
                continue;
            }
            Vector2 const at = object->getWorldPosition2D();
            for (int i = 0; i < n; ++i) {
                Vector2 const offset(randomRange(-2.0f, 2.0f), randomRange(-2.0f, 2.0f));
                spawnAcidCrackle(*mEffects.mTopParticles, at + offset, Vector2(3.0f, 3.0f));
            }
        }
    });
}

void World::_spawnAmbientSmoke(void*) {
    if (!mEffects.mAcidSmokeParticles) {
        return;
    }
    forEachAcidBrokenSwitch(*this, [this](SwitchEffectInfo const& info) {
        // The switch and its objects share this base size, but spawnAcidSmoke scales each puff
        // again by 0.75 to 1.25, so sizes run from 2.25 to 6.25.
        float const s = randomRange(3.0f, 5.0f);
        spawnAcidSmoke(*mEffects.mAcidSmokeParticles, info.position, 4.0f, 5.0f, Vector2(s, s), false);
        for (InteractiveObject* object : info.connected) {
            if (object) {
                spawnAcidSmoke(*mEffects.mAcidSmokeParticles, object->getWorldPosition2D(), 4.0f, 5.0f,
                               Vector2(s, s), false);
            }
        }
    });
}

// ---- per-step effects ----

void World::_updateAlgaeDots(float step) {
    // A curve that is missing or has no keys must not be evaluated. The dots' timers still advance
    // then, while size or angle keeps its last value.
    auto loaded = [](Vostrel::SharedPtr<Vostrel::Curve> const& curve) {
        return curve && curve->getKeyCount() > 0;
    };
    bool const bounce = loaded(mBounceCurve);
    bool const rocking = loaded(mRockingCurve);
    for (auto& entry : mAlgaeDots) {
        AlgaeDot& dot = entry.second;
        // The timer has two uses: elapsed growing time up to ALGAE_GROW_TIME, then the phase of
        // the rocking sine. In the second phase it moves by rockingSpeed per update, not by step.
        if (dot.timer < ALGAE_GROW_TIME) {
            dot.timer += step;
            if (bounce) {
                dot.size = dot.fullSize * mBounceCurve->evaluate(2.0f * dot.timer);
            }
        } else {
            dot.timer += dot.rockingSpeed;
            if (rocking) {
                // Worked out from baseAngle each time, so the swing stays within
                // ALGAE_ROCKING_FACTOR of it and no error builds up.
                dot.angle = dot.baseAngle + ALGAE_ROCKING_FACTOR * std::sin(dot.timer);
            }
        }
    }
}

void World::_updateCoalDots(float step) {
    // Half the duration covers one pair of neighbouring glow colours, so a full climb runs through
    // three colours.
    float const span = COAL_LERP_DURATION / 2.0f;
    for (auto& entry : mCoalDots) {
        CoalDot& dot = entry.second;
        // Rolled per dot and per update: 400 dots give about one spark an update on average.
        if (oneIn(400)) {
            float const dx = randomRange(-0.015f, 0.015f);
            float const s = randomRange(0.5f, 0.75f);
            float const life = randomRange(3.0f, 4.0f);
            // Starting 0.025 below the dot makes the spark rise. Offset, size and life are drawn
            // before the set is tested because the haze puff uses them too.
            Vector2 const previous(dot.position.x + dx, dot.position.y - 0.025f);
            if (mEffects.mEffectParticles) {
                float const angle = randomAngle();
                float const spin = randomSpin(90, 179);
                int const texture = kCoalSparkTexture + randomRange(0, 1);
                spawn(*mEffects.mEffectParticles, dot.position, previous, angle, Vector2(s, s), Vector2::Zero,
                      life, spin, texture, false);
            }
            // A haze puff goes with each spark; the world's drawing does not show that set.
            if (mEffects.mHazeParticles) {
                // Tied to the spark's draws: with s at 0.6 the puff goes from 9 to 3.6 and ends a
                // quarter second before the spark's life does.
                if (Particle* haze =
                        spawn(*mEffects.mHazeParticles, dot.position, previous, randomAngle(),
                              Vector2(15.0f * s, 15.0f * s), Vector2::Zero, life - 0.25f, 0.0f, 0, true)) {
                    haze->mEndSize = Vector2(6.0f * s, 6.0f * s);
                }
            }
        }
        if (dot.glowingUp) {
            dot.glowTimer += step;
            if (dot.glowTimer >= COAL_LERP_DURATION) {
                dot.glowTimer = 2.49f;
                dot.glowingUp = false;
            }
        } else {
            dot.glowTimer -= step;
            if (dot.glowTimer <= 0.0f) {
                dot.glowTimer = 0.0f;
                dot.glowingUp = true;
            }
        }
        // At three quarters of COAL_LERP_DURATION the timer is 1.5 spans: index 1 and fraction
        // 0.5, halfway between the second and third colours.
        int const index = static_cast<int>(dot.glowTimer / span);
        // The blend reads index + 1 as well, so a list too short for the pair leaves the dot's
        // colour as it was.
        if (index >= 0 && static_cast<size_t>(index) + 1 < mDraw.mCoalGlowColors.size()) {
            float const fraction = std::fmod(dot.glowTimer, span) / span;
            dot.color = mDraw.mCoalGlowColors[static_cast<size_t>(index)].lerp(
                mDraw.mCoalGlowColors[static_cast<size_t>(index) + 1], fraction);
        }
    }
}

// The countdown is in updates, not seconds: set to 3, the ring appears on the third call. It then
// rests at -1, which the first test rejects, so a ring shows once per setting. Without the
// particle set the countdown holds its value.
void World::_updateCollectiblePulse() {
    if (mEffects.mPulseCountdown <= 0 || !mEffects.mEffectParticles) {
        return;
    }
    if (--mEffects.mPulseCountdown != 0) {
        return;
    }
    mEffects.mPulseCountdown = -1;
    _spawnParticleRing(mEffects.mPulsePosition, 10, 0.8f, kTexWhiteSmoke);
}

void World::_spawnParticleRing(Vector2 const& position, int count, float speed, int texture) {
    if (!mEffects.mEffectParticles || count <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The casts must come before the division, as whole numbers would give 0 for each i. A
        // count of 10 places the particles 36 degrees apart.
        float const turn = static_cast<float>(i) / static_cast<float>(count) * 360.0f * kDegToRad;
        Vector2 const offset = Vostrel::VectorTools::rotateVector(Vector2(speed, 0.0f), turn);
        // Subtracting the offset puts the previous point on the opposite side, so each particle
        // moves outward by speed in its first step.
        spawn(*mEffects.mEffectParticles, position, position - offset, 180.0f, Vector2(2.5f, 2.5f),
              Vector2::Zero, 0.6f, 0.0f, texture, true);
    }
}

// Three cases: a switch free of acid gives white puffs, an acid-touched one that is not dead gives
// crackles and smoke at itself and at the gears of its connected objects, and an acid-touched dead
// one gives nothing.
void World::_updateRunningSwitchEffects() {
    SwitchEffectInfo info;
    for (Switch* sw : mSwitchesAnimating) {
        if (!_getSwitchEffectInfo(sw, info)) {
            continue;
        }
        if (!info.acidTouched) {
            if (oneIn(3) && mEffects.mEffectParticles) {
                spawnPuff(*mEffects.mEffectParticles, info.position, kTexWhiteSmoke);
            }
            continue;
        }
        if (info.dead) {
            continue;
        }
        Vector2 const crackleSize(3.0f, 3.0f);
        if (oneIn(25) && mEffects.mTopParticles) {
            Vector2 const offset(randomRange(-1.5f, 1.5f), randomRange(-2.0f, 2.0f));
            spawnAcidCrackle(*mEffects.mTopParticles, info.position + offset, crackleSize);
        }
        if (oneIn(30) && mEffects.mAcidSmokeParticles) {
            Vector2 const offset(0.0f, randomRange(0.0f, 2.5f));
            spawnAcidSmoke(*mEffects.mAcidSmokeParticles, info.position + offset, 3.0f, 3.5f, crackleSize,
                           false);
        }
        for (InteractiveObject* object : info.connected) {
            Vector2 gear;
            // The position is valid only when getGearPosition returns true; objects that report no
            // gear are passed over.
            if (!object || !object->getGearPosition(gear)) {
                continue;
            }
            if (oneIn(25) && mEffects.mTopParticles) {
                Vector2 const offset(randomRange(-2.0f, 2.0f), randomRange(-1.5f, 1.5f));
                spawnAcidCrackle(*mEffects.mTopParticles, gear + offset, crackleSize);
            }
            if (oneIn(20) && mEffects.mAcidSmokeParticles) {
                Vector2 const offset(0.0f, randomRange(2.0f, 3.0f));
                spawnAcidSmoke(*mEffects.mAcidSmokeParticles, gear + offset, 3.0f, 3.5f, crackleSize, false);
            }
        }
    }
}

void World::_updateSwitchPulses(float step) {
    float const interval = SWITCH_ANIM_LENGTH / static_cast<float>(SWITCH_ANIM_STEPS);
    // The sign of a cell size does not matter here, only its width; without a grid the world's own
    // cell size stands in.
    float const cellWidth = mGrid ? std::fabs(mGrid->absCellSize.x) : std::fabs(mCellSize);
    float const w = 10.0f * cellWidth;
    SwitchEffectInfo info;
    auto pulseAt = [&](Vector2 const& at) {
        if (!mEffects.mEffectParticles) {
            return;
        }
        int const texture = randomRange(kTexPulseFirst, kTexPulseFirst + 1);
        // Position and previous are the same point, so the pulse stays put and only grows. With
        // cells 0.5 wide it goes from 5 to 15.
        if (Particle* p = spawn(*mEffects.mEffectParticles, at, at, 0.0f, Vector2(w, w), Vector2::Zero, 1.25f,
                                0.0f, texture, false)) {
            p->mEndSize = Vector2(3.0f * w, 3.0f * w);
        }
    };
    for (auto& entry : mEffects.mSwitchAnims) {
        SwitchAnimInfo& anim = entry.second;
        if (anim.steps >= SWITCH_ANIM_STEPS) {
            continue;
        }
        anim.elapsed += step;
        // With steps at 0 the threshold is 0, so the first pulse comes at once. A long step shows
        // one pulse and drops those it missed: at elapsed 0.7 the count goes to at least 3.
        if (anim.elapsed < static_cast<float>(anim.steps) * interval) {
            continue;
        }
        // Never the same pulse twice, should rounding put elapsed x 3 just below a whole number.
        anim.steps = std::max(anim.steps + 1, static_cast<int>(anim.elapsed * 3.0f) + 1);
        // Tested after the count has moved on, so an animation whose switch gives no info still
        // runs out and is erased below.
        if (!_getSwitchEffectInfo(entry.first, info)) {
            continue;
        }
        pulseAt(info.position);
        for (InteractiveObject* object : info.connected) {
            if (object && object->mPulseEnabled) {
                pulseAt(object->getWorldPosition2D());
            }
        }
    }
    // Finished entries go in a pass of their own, since erasing inside the range loop above would
    // invalidate its iterator. Erase returns the next entry to visit.
    for (auto it = mEffects.mSwitchAnims.begin(); it != mEffects.mSwitchAnims.end();) {
        it = it->second.steps >= SWITCH_ANIM_STEPS ? mEffects.mSwitchAnims.erase(it) : std::next(it);
    }
}

void World::_updateCoolingElementSparkle(float dt) {
    if (mFrozenWater.empty()) {
        return;
    }
    mEffects.mSparkleTimer -= dt;
    if (!(mEffects.mSparkleTimer < 0.0f)) {
        return;
    }
    // Set afresh, not increased, so a long dt leads to one roll and not several. A failed roll
    // also costs the full quarter second.
    mEffects.mSparkleTimer = 0.25f;
    int const n = static_cast<int>(mFrozenWater.size());
    // More ice sparkles more often: 4 cells are lifted from 0.02 to the floor of 0.05, 50 cells
    // give 0.25, or about one sparkle a second at four rolls, and from 200 cells the chance is
    // capped at 1.
    float const chance = Vostrel::clampf(static_cast<float>(n) / 200.0f, 0.05f, 1.0f);
    if (!(randomRange(0.0f, 1.0f) < chance) || !mEffects.mTopParticles || !mGrid) {
        return;
    }
    auto it = mFrozenWater.begin();
    // The empty test at the top guarantees n is at least 1, so the iterator stops on a real cell
    // and never at the end.
    std::advance(it, randomRange(0, n - 1));
    Vector2 const at = mGrid->getCellPos(it->first);
    float const angle = randomRange(0.0f, 360.0f);
    float const life = randomRange(1.0f, 1.3f);
    float const spin = randomRange(-3.0f, 3.0f);
    int const texture = randomRange(kTexSparkleFirst, kTexSparkleFirst + 2);
    if (Particle* p = spawn(*mEffects.mTopParticles, at, at, angle, Vector2(4.0f, -4.0f), Vector2::Zero, life,
                            spin, texture, false)) {
        p->mFadeOutTime = 1.2f;
    }
}

} // namespace Tumbel
