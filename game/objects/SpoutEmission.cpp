// The spout's step and drawing: schedule, mouth test, emission with its jitter,
// sprinkler and make-room passes, the particlinator's burst, the valve and the emitter.
#include "game/objects/Spout.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

// FluidDescriptions is indexed by the kind, so a kind that fails this test must not reach that
// table.
bool isFluidKind(int kind) { return kind >= 0 && kind < TumbelConstants::NUM_FLUID_TYPES; }

// value x r, r uniform in [0, 1), negated on an even chance.
float randomSigned(float value) {
    // The sum is made in double because RAND_MAX + 1 may not fit in an int.
    float const r = static_cast<float>(static_cast<double>(std::rand()) / (static_cast<double>(RAND_MAX) + 1.0));
    float out = value * r;
    if (std::rand() % 100 < 50) {
        out = -out;
    }
    return out;
}

} // namespace

void Spout::update(float dt) {
    InteractiveObject::update(dt);

    // A schedule overrules mActive on every step, so a value set from elsewhere lasts only until
    // the next update of a scheduled open spout.
    if (mSpoutType == SPOUT_OPEN && !mTimeQueue.empty()) {
        mActive = pollTimerOnOff();
    }
    // The type is tested first, so drains, splitters and particlinators never sample the mouth.
    // The mouth test comes before the mWorld test, so the flag is brought up to date even when
    // there is no world to tell.
    if ((mSpoutType == SPOUT_OPEN || mSpoutType == SPOUT_TOUCH) && _updateMouthBlocked() && mWorld) {
        if (mSpoutType == SPOUT_TOUCH) {
            mWorld->updateTouchSpoutCache();
        } else if (mInfinite) {
            mWorld->updateInifinteSpoutCache();
        }
    }

    if (mActive && !mMouthBlocked) {
        // The fraction of a particle left over from a step is carried to the next. At 6 particles
        // per second and dt 0.25 the first budget is 1.5, which emits 1 and carries 0.5; the next
        // is 2.0, which emits 2 and carries 0.
        float const budget = std::max(mEmissionCarry + dt * static_cast<float>(mParticlesPerSecond), 0.0f);
        float const whole = std::floor(budget);
        // An infinite budget minus its own floor would be NaN and would spoil the carry of every
        // later step.
        mEmissionCarry = std::isfinite(budget) ? budget - whole : 0.0f;
        // The cap comes before the cast, since converting a float beyond the range of int is
        // undefined.
        int n = static_cast<int>(std::min(whole, 1.0e6f));
        bool const emits = mSpoutType == SPOUT_OPEN || mSpoutType == SPOUT_TOUCH;
        // Whole particles that find the queue empty or the pool full are dropped from the budget,
        // not saved, so no burst follows once the way is clear again.
        while (n-- > 0 && !mQueue.empty()) {
            if (emits && !_emitFront(dt)) {
                break; // the pool is full: the entry waits
            }
            if (mInfinite) {
                if (!emits) {
                    break; // nothing would change on the next turns
                }
            } else {
                // The entry leaves the queue only after its particle exists. Types that do not
                // emit here simply use their entries up at the same rate.
                mQueue.pop_front();
            }
        }
        if (mSpoutType == SPOUT_PARTICLINATOR) {
            _updateParticlinator(dt);
        }
    }

    // This runs for an inactive spout too, because the valve has to turn back after the flow
    // stops.
    _turnValve(dt);
    if (mParticleEmitter) {
        mParticleEmitter->update(dt);
    }
}

void Spout::draw(Vostrel::SpriteBatch* batch, int layer, bool debug, float lineWidth) {
    InteractiveObject::draw(batch, layer, debug, lineWidth);
    if (mParticleEmitter) {
        mParticleEmitter->draw(batch);
    }
}

// Looks at the mouth and its eight neighbours, one grid cell apart, and stops at the first that
// holds material. Without a world or a grid the mouth counts as open.
bool Spout::_updateMouthBlocked() {
    bool blocked = false;
    if (mWorld && mWorld->mGrid) {
        Vector2 const mouth = getWorldMouthPosition(0.0f);
        Vector2 const cell = mWorld->mGrid->absCellSize;
        for (int i = -1; i <= 1 && !blocked; ++i) {
            for (int j = -1; j <= 1 && !blocked; ++j) {
                Vector2 const at = mouth + Vector2(static_cast<float>(i) * cell.x, static_cast<float>(j) * cell.y);
                blocked = mWorld->getMaterialForPosition(at) != TumbelConstants::MATERIAL_EMPTY;
            }
        }
    }
    bool const changed = blocked != mMouthBlocked;
    mMouthBlocked = blocked;
    return changed;
}

// Places one particle at the mouth but leaves the queue to update, which pops the entry only on
// true. The entry must exist, as front() on an empty deque is undefined.
bool Spout::_emitFront(float dt) {
    QueuedParticle const entry = mQueue.front();
    if (!mFluidSim || !isFluidKind(entry.mFluidType)) {
        return false;
    }
    float const worldAngle = getWorldAngleZ();
    // The offset is scaled before it is turned, so the scale acts along the spout's own axes.
    Vector2 const m = Vostrel::VectorTools::rotateVector(mMouthOffset * getWorldScale2D(), worldAngle);
    float const a = worldAngle + mExpulsionAngle;
    float const jitter = mAngleVariation != 0.0f ? randomSigned(mAngleVariation) : 0.0f;
    Vector2 const direction(std::cos(a + jitter), std::sin(a + jitter));
    // Built from the angle without jitter, so the line on which particles start stays square to
    // the spout while their directions vary.
    Vector2 const sideways(-std::sin(a), std::cos(a));

    float offset = mOffsetVariation != 0.0f ? randomSigned(mOffsetVariation) : 0.0f;
    if (mSprinklerWidth != 0.0f) {
        int const step = mSprinklerStep;
        // At least one step is assumed here, since a remainder by 0 is undefined.
        mSprinklerStep = (mSprinklerStep + 1) % std::max(mSprinklerSteps, 1);
        // Fewer than two steps leave every particle in the middle (no zero divisor).
        offset = 0.0f;
        if (mSprinklerSteps >= 2) {
            // With 5 steps and a width of 2 the offsets are -1, -0.5, 0, 0.5 and 1, reaching both
            // edges. The legacy divisor of 5 gives -1, -0.6, -0.2, 0.2 and 0.6.
            float const divisor = static_cast<float>(mLegacySprinkler ? mSprinklerSteps : mSprinklerSteps - 1);
            offset = (static_cast<float>(step) / divisor - 0.5f) * mSprinklerWidth;
        }
    }

    Vector2 const spawn = getWorldPosition2D() + m + sideways * offset;
    _makeRoom(spawn, direction);
    auto const kind = static_cast<TumbelConstants::FluidType>(entry.mFluidType);
    FluidParticle* particle =
        mFluidSim->addParticle(kind, TumbelConstants::FluidDescriptions[kind].particleMass, spawn,
                               spawn - direction * (mParticleSpeed * dt), entry.mTemperature);
    if (!particle) {
        return false;
    }
    mRecentParticles.push(particle);
    _report(getWorldPosition2D() + m, entry.mFluidType, entry.mTemperature);
    return true;
}

// Pushes recent particles away from the spawn point while they lie within their own interaction
// radius. A pass that moves nothing ends the work early, since another would find the same
// positions.
void Spout::_makeRoom(Vector2 const& spawn, Vector2 const& direction) {
    for (int pass = 0; pass < NUM_LOOPS_FIND_SPAWN_POS; ++pass) {
        bool moved = false;
        for (int n = 0; n < mRecentParticles.getCount(); ++n) {
            FluidParticle* const* slot = mRecentParticles.goBack(n);
            FluidParticle* p = slot ? *slot : nullptr;
            // The ring keeps plain pointers after their particles have died, so each one is
            // checked again before use.
            if (!p || !p->mAlive || !isFluidKind(p->mFluidType)) {
                continue;
            }
            Vector2 const away = p->mPosition - spawn;
            float const radius = TumbelConstants::FluidDescriptions[p->mFluidType].interactionRadius;
            if (away.squaredLength() >= radius * radius) {
                continue;
            }
            // fastLength: the exponent-halving square root of the squared distance.
            float const e = away.fastLength();
            Vector2 unit = away;
            if (unit.divideByLength(unit.length()) <= 1e-8f) {
                unit = direction; // on the spawn point itself: push it ahead
            }
            // The push is as long as the present distance plus a little, so one pass about doubles
            // the distance: 0.25 becomes roughly 0.501.
            Vector2 const push = unit * (e + 0.001f);
            p->mPosition += push;
            // Moving both positions by the same amount keeps the step between them, so making room
            // adds no speed.
            p->mPrevPosition += push;
            moved = true;
        }
        if (!moved) {
            break;
        }
    }
}

void Spout::_updateParticlinator(float dt) {
    if (mParticleEmitter) {
        // The emitter is switched from the time before the countdown and the pieces from the time
        // after it. With 0.5 s left and dt 0.25 the emitter is on for two steps, the shoot
        // animation for one.
        mParticleEmitter->mActive = mShootTime > 0.0f;
    }
    if (mShootTime > 0.0f) {
        mShootTime -= dt;
    }
    bool const shooting = mShootTime > 0.0f;
    for (ParticlinatorPiece const& piece : mParticlinatorPieces) {
        Vostrel::Sprite* sprite = getMainSprite(piece.mSpriteIndex);
        std::string const& wanted = shooting ? piece.mShootAnimation : piece.mIdleAnimation;
        if (!sprite || wanted.empty()) {
            continue;
        }
        auto current = sprite->getCurrentAnimation();
        // Only a change of animation is played, so one that is already running is not asked to
        // start again on every step.
        if (!current || current->getName() != wanted) {
            sprite->playAnimation(wanted);
        }
    }
}

void Spout::_turnValve(float dt) {
    Vostrel::Sprite* valve = getMainSprite(mValveIndex);
    if (!valve) {
        return;
    }
    float const target = (mActive ? VALVE_ON_ANGLE : 0.0f) * kDegToRad;
    float const maxStep = VALVE_TURN_SPEED * kDegToRad * dt;
    float const current = valve->getLocalAngleZ();
    // Limits the turn in both directions and lets the last step land on the target. At 270 degrees
    // per second the full 135 degrees take half a second.
    float const step = std::max(-maxStep, std::min(target - current, maxStep));
    if (step != 0.0f) {
        valve->setLocalAngleZ(current + step);
    }
}

void Spout::_particlinatorEvent(void* data) {
    auto* event = static_cast<Vostrel::Sprite::SpriteEventCallbackParameters*>(data);
    if (!event || event->mEvent != Vostrel::AET_STOPPED || mParticlinatorPieces.empty() || !event->mAnimation) {
        return;
    }
    // Only the first piece decides, so the ends of the other pieces' animations and of its own
    // idle and shoot animations are ignored.
    if (event->mAnimation->getName() != mParticlinatorPieces.front().mBreakAnimation) {
        return;
    }
    mDead = true;
    if (mWorld) {
        Vector2 const size = mAABB.getSize();
        mWorld->goExplosion(getWorldMouthPosition(0.0f), std::max(size.x, size.y), EXPLOSION_POWER, false, false);
    }
}

} // namespace Tumbel
