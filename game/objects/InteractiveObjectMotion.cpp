// How objects move besides falling and dragging: the path motor that switches start,
// stop, reverse and break; the rotation motor with its switch behaviours; the path and
// pin constraints; the on/off schedule.
#include "game/objects/InteractiveObject.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/TumbelConstants.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

using Vostrel::kPi;
// Moves an object along its path or around its own axis, holds it to a path or pin, and keeps the
// list behind its on/off schedule. Switch requests are counted in setMotorOn, which sets
// mMotorRunning and mRotationSign; _updateMotor then steps the rotation or the path. The path
// motor runs one command at a time, a wait or a leg: _applyCommand sets its end points, angles and
// rate, _updatePathMotor carries mMotorProgress from 0 to 1, and _goNextMotorCommand picks the
// next. A command index of -1 makes the next path update find the nearest leg again. The path
// constraint shares mPath and that nearest-leg search.
constexpr int kSettleSoundGroup = 112;
// The rate of a command that takes no time: it ends within the step.
constexpr float kInstantRate = 1.0e9f;
constexpr float kArrivedSlack = 1.0e-5f;

// Lists may be shorter than the path: the index is clamped, so {2, 5} gives 5 for index 4 and 2
// for index -1. An empty list gives 0.
float entry(std::vector<float> const& list, int index) {
    if (list.empty()) {
        return 0.0f;
    }
    index = std::max(0, std::min(index, static_cast<int>(list.size()) - 1));
    return list[static_cast<size_t>(index)];
}

} // namespace

// ---------------------------------------------------------------- switch requests

void InteractiveObject::setMotorOn(bool on) {
    // Several switches may drive one motor. After two requests on and one off the count is 1 and
    // the motor stays held. An off that comes first makes the count negative, which is why the
    // tests below use "less than 1".
    mMotorOnCount += on ? 1 : -1;
    int const count = mMotorOnCount;
    bool const wasRunning = mMotorRunning;
    // Another switch still holds the motor: only the gear follows.
    bool const held = !on && count >= 1;
    switch (mSwitchBehavior) {
    // Here a switch changes direction and not mMotorRunning: the sign is -1 while a switch is on
    // and returns to 1 when the last one lets go.
    case SB_REVERSE:
        if (on) {
            mRotationSign = -1.0f;
        } else if (count < 1) {
            mRotationSign = 1.0f;
        }
        break;
    // Inverted sense: switching on stops the motor, and the last release starts it again.
    case SB_PAUSE:
        if (on) {
            mRotationSign = 0.0f;
            mMotorRunning = false;
        } else if (count < 1) {
            mRotationSign = 1.0f;
            mMotorRunning = true;
        }
        break;
    // On turns away from the rest angle and the last release turns back; _updateRotationMotor
    // clamps both ends, so the motor can keep running.
    case SB_GRAVITY:
        if (on) {
            mRotationSign = 1.0f;
        } else if (count < 1) {
            mRotationSign = -1.0f;
        }
        break;
    default:
        break;
    }
    if (!held) {
        if (mSwitchBehavior == SB_PLAIN) {
            mMotorRunning = on;
        }
        // An object under gravity may have moved while the motor was off, so its place on the path
        // is searched again. Without gravity it resumes the command it was in.
        if (!wasRunning && mMotorRunning && mGravityScale != 0.0f) {
            _inferMotorPosition();
        }
        // Stopping marks the forward sound as paused if it was playing or had no entry; another
        // state is left as it is.
        if (wasRunning && !mMotorRunning && mIdentity > 0 && !mMute && mWorld) {
            auto it = mWorld->mSounds.mForwardSoundStates.find(mIdentity);
            if (it == mWorld->mSounds.mForwardSoundStates.end() ||
                it->second == Vostrel::SoundEffectInstance::ES_Playing) {
                mWorld->mSounds.mForwardSoundStates[mIdentity] = Vostrel::SoundEffectInstance::ES_Paused;
            }
        }
    }
    if (Vostrel::Sprite* gear = getMainSprite(mGearIndex)) {
        char const* const name = mMotorRunning ? "IDLE_ON" : "IDLE";
        Vostrel::SharedPtr<Vostrel::SpriteAnimation> current = gear->getCurrentAnimation();
        // Compared by name so that a repeated request does not restart the animation.
        if (!current || current->getName() != name) {
            gear->playAnimation(name);
        }
    }
}

// ---------------------------------------------------------------- motors

int InteractiveObject::_lastLeg() const {
    // Index of the last leg: four points give 3 on a closed path and 2 on an open one. An empty
    // path gives a negative index, so loops up to it do not run.
    int const n = static_cast<int>(mPath.size());
    return mPathClosed ? n - 1 : n - 2;
}

bool InteractiveObject::_legEnds(int leg, Vector2& a, Vector2& b) const {
    int const n = static_cast<int>(mPath.size());
    if (n < 2 || leg < 0 || leg > _lastLeg()) {
        return false;
    }
    a = mPath[static_cast<size_t>(leg)];
    // The remainder closes the loop: leg 3 of a closed four-point path runs from point 3 to point
    // 0.
    b = mPath[static_cast<size_t>((leg + 1) % n)];
    return true;
}

void InteractiveObject::_closestLeg(Vector2 const& p, int& leg, float& t, Vector2& point) const {
    // A negative best means no leg has been measured yet. Callers make sure the path has two
    // points, because without a leg the outputs stay unset.
    float best = -1.0f;
    for (int k = 0; k <= _lastLeg(); ++k) {
        Vector2 a;
        Vector2 b;
        _legEnds(k, a, b);
        float f = 0.0f;
        Vector2 const q = Vostrel::VectorTools::closestPointOnLineSegment(a, b, p, f);
        float const d = (q - p).squaredLength();
        // The strictly nearest wins: of equally near legs, the first.
        if (best < 0.0f || d < best) {
            best = d;
            leg = k;
            t = f;
            point = q;
        }
    }
}

// Changes the lists in place, so it must run once per break; the callers ensure this by setting
// mMotorReturning in the command that follows. A multiplier of 2 doubles both speeds and halves
// the waits, which leaves the total turn over a leg unchanged. mTurnSpeeds and mWaitTimes must be
// at least as long as mMoveSpeeds.
void InteractiveObject::_scaleBrokenSpeeds() {
    float const m = mBrokenSpeedMultiplier;
    for (size_t i = 0; i < mMoveSpeeds.size(); ++i) {
        mMoveSpeeds[i] *= m;
        mTurnSpeeds[i] *= m;
        if (m != 0.0f) {
            mWaitTimes[i] /= m;
        }
    }
}

void InteractiveObject::_updateMotor(float dt) {
    if (!mMotorRunning) {
        return;
    }
    // A rotation speed takes precedence: with one set, the path is not run.
    if (mRotationSpeed != 0.0f) {
        _updateRotationMotor(dt);
    } else {
        _updatePathMotor(dt);
    }
}

void InteractiveObject::_updateRotationMotor(float dt) {
    float angle = getLocalAngleZ() + mRotationSpeed * mRotationSign * dt;
    if (mSwitchBehavior == SB_GRAVITY) {
        // fmod gives a result between -2 pi and 2 pi, so one correction brings it into the half
        // turn on either side of rest.
        float rel = std::fmod(angle - mRestAngle, 2.0f * kPi);
        if (rel > kPi) {
            rel -= 2.0f * kPi;
        } else if (rel <= -kPi) {
            rel += 2.0f * kPi;
        }
        // Measured along the motor's own direction, so a is positive away from rest even for a
        // negative speed. With rest 0, speed 1 and limit 1, an angle of 1.02 becomes 1 and -0.01
        // becomes 0. The limit is added with its sign, so it needs the sign of mRotationSpeed.
        float const a = rel * (mRotationSpeed < 0.0f ? -1.0f : 1.0f);
        if (a > std::fabs(mMaxRelativeAngle)) {
            angle = mRestAngle + mMaxRelativeAngle;
        } else if (a < 0.0f) {
            angle = mRestAngle;
        }
    }
    setLocalAngleZ(angle);
}

void InteractiveObject::_updatePathMotor(float dt) {
    // A single point has no leg to run.
    if (mPath.size() < 2) {
        return;
    }
    if (mMotorCommandIndex == -1) {
        _inferMotorPosition();
    }
    int const n = static_cast<int>(mPath.size());
    mMotorProgress = std::min(std::max(mMotorProgress + dt * mMotorProgressRate, 0.0f), 1.0f);
    // Summed steps fall short of 1 by rounding; such a leg has arrived.
    if (mMotorProgress > 1.0f - kArrivedSlack) {
        mMotorProgress = 1.0f;
    }
    int const last = _lastLeg();
    bool const done = mMotorProgress >= 1.0f;
    // A finished wait does not count as the end, since its leg is still to come. The end is the
    // last leg when running forward and leg 0 when running backward.
    bool const atEnd = done && !mMotorWaiting &&
                       ((mMotorCommandIndex == last && mMotorDirection > 0) ||
                        (mMotorCommandIndex == 0 && mMotorDirection < 0));
    bool next = done;
    Vector2 position = getLocalPosition2D();
    float angle = getLocalAngleZ();

    if (!atEnd && !(done && mMotorHeld)) {
        if (mMotorBreakable && mMotorBroken && !mMotorReturning) {
            // The switch broke during this leg: run back from here at once.
            mMotorDirection = -mMotorDirection;
            _scaleBrokenSpeeds();
            next = true;
        }
        position = mLegStart + (mLegEnd - mLegStart) * mMotorProgress;
        angle = mStartAngle + (mEndAngle - mStartAngle) * mMotorProgress;
    } else if (!mMotorPingPong && !mMotorBreakable) {
        next = false;
        if (mPathClosed) {
            // The loop closes at point 0: the object is placed there and the next
            // update re-places the motor on leg 0 (with its wait, when it has one).
            position = mLegEnd;
            angle = mEndAngle;
            mMotorCommandIndex = -1;
        } else {
            // On an open path the motor stays on after arrival and comes through here at each
            // update. The notThere test limits the sound to the step that arrives, and realMove
            // silences moves under 1 unit and 5 degrees.
            bool const realMove = (mLegEnd - mLegStart).length() >= 1.0f ||
                                  std::fabs(mEndAngle - mStartAngle) >= 5.0f * kDegToRad;
            bool const notThere = (getWorldPosition2D() - mLegEnd).length() > 0.01f ||
                                  std::fabs(getLocalAngleZ() - mEndAngle) > 0.5f * kDegToRad;
            if (realMove && notThere) {
                mReferenceWorldPosition = getWorldPosition2D();
                _playGroupSound(kSettleSoundGroup);
            }
            position = mLegEnd;
            angle = mEndAngle;
        }
    } else if (mMotorPingPong) {
        // Steps past the end so that the next command lands on the same leg in reverse. From leg 2
        // forward the index becomes 3 and the direction -1, and _goNextMotorCommand brings it back
        // to 2.
        mMotorCommandIndex += mMotorDirection;
        mMotorDirection = -mMotorDirection;
        next = true;
    } else if (mMotorCommandIndex == 0 && !mMotorHeld && entry(mWaitTurns, 0) != 0.0f) {
        // One more command runs before the motor stops: the wait at point 0 with its turn.
        // mMotorHeld then sends the end of that wait to the branches below instead of back here.
        mMotorHeld = entry(mWaitTimes, 0) > 0.0f;
        next = true;
    } else if (!mMotorBroken) {
        _playGroupSound(kSettleSoundGroup);
        mMotorRunning = false;
        next = false;
    } else if (mMotorReturning) {
        if (mMotorCommandIndex != 0) {
            mMotorCommandIndex = n - 1;
        }
        mMotorRunning = false;
        next = false;
        _playGroupSound(kSettleSoundGroup);
        // The switch is marked dead here, after the run back has finished, and not when it breaks.
        if (mDrivingSwitch && screenHooks().markSwitchDead) {
            screenHooks().markSwitchDead(mDrivingSwitch);
        }
    } else {
        // The break is met at the end of the path, so the run back starts from there.
        mMotorDirection = -mMotorDirection;
        _scaleBrokenSpeeds();
        next = true;
    }

    // The pose must be stored before the next command is chosen, because _applyCommand reads the
    // current position and angle as its starting values.
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    _turnGear(dt);
    if (next) {
        _goNextMotorCommand();
    }
}

void InteractiveObject::_turnGear(float dt) {
    if (mMainSprites.size() < 2) {
        return;
    }
    Vostrel::Sprite* gear = mMainSprites.back().mSprite;
    // The index may lie outside the path here, after a ping-pong turn or a closed lap; entry
    // clamps it. A reversed gear on a broken motor flips twice and turns the normal way.
    float turn =
        entry(mMoveSpeeds, mMotorCommandIndex) * TumbelConstants::SWITCH_GEAR_ROTATION_SPEED_MULTIPLIER * dt;
    if (mGearReversed) {
        turn = -turn;
    }
    if (mMotorBroken) {
        turn = -turn;
    }
    gear->applyAngleOffsetZ(turn);
    if (mMotorBroken && !mMotorReturning) {
        if (Vostrel::SharedPtr<Vostrel::SpriteAnimation> current = gear->getCurrentAnimation()) {
            current->setCurrentFrameOffset(Vector2(1.1f, 1.1f));
        }
    }
}

void InteractiveObject::_goNextMotorCommand() {
    int a = mMotorCommandIndex;
    // A broken motor that has not yet started back keeps its index, so it retraces the leg it was
    // on.
    bool const frozen = mMotorBreakable && mMotorBroken && !(mMotorReturning && !mMotorHeld);
    if (!frozen && !mMotorWaiting) {
        a += mMotorDirection;
    }
    a = std::max(0, std::min(a, _lastLeg()));
    bool wait = false;
    // A point's wait comes before its leg, under the same index. With wait times {0, 2}, leg 0 is
    // followed by a wait at index 1; when that ends the index stays 1 and the leg runs.
    if (mMotorWaiting) {
        wait = false;
    } else {
        wait = entry(mWaitTimes, a) > 0.0f;
    }
    mMotorWaiting = wait;
    _applyCommand(a, wait);
}

void InteractiveObject::_applyCommand(int index, bool wait) {
    int const n = static_cast<int>(mPath.size());
    if (n < 2) {
        return;
    }
    mMotorCommandIndex = index;
    Vector2 const a = mPath[static_cast<size_t>(((index % n) + n) % n)];
    Vector2 const b = mPath[static_cast<size_t>((((index + 1) % n) + n) % n)];
    float const current = getLocalAngleZ();

    // A motor that has just broken skips the wait and heads back at once.
    if (wait && !(mMotorBreakable && mMotorBroken && !mMotorReturning)) {
        mMotorWaiting = true;
        int used = index;
        if (mMotorBroken && mMotorReturning && !mMotorHeld) {
            // Leg k run backward begins at point k + 1, so that point's wait applies.
            used = index + 1;
        }
        if (mMotorBroken && !mMotorBreakable && !mMotorReturning) {
            mLegStart = getLocalPosition2D();
        } else {
            mLegStart = mPath[static_cast<size_t>(used % n)];
        }
        // Equal ends hold the object in place while the angle still changes.
        mLegEnd = mLegStart;
        mStartAngle = current;
        mEndAngle = current + static_cast<float>(mMotorDirection) * entry(mWaitTurns, used);
        // The first wait on the way back undoes the turn of the previous wait command, even if
        // that was cut short. Started at 0.5 and now at 0.8 with a positive wait turn, it ends at
        // 0.5.
        if (mMotorBroken && mMotorReturning && !mReturnTurnDone) {
            mReturnTurnDone = true;
            float const d = std::fabs(mCommandStartAngle - current);
            mEndAngle = entry(mWaitTurns, used) > 0.0f ? current - d : current + d;
        }
        mCommandStartAngle = current;
        mMotorProgress = 0.0f;
        float const time = entry(mWaitTimes, used);
        // The rate is progress per second: a wait of 2 seconds gives 0.5.
        mMotorProgressRate = time > 0.0f ? 1.0f / time : kInstantRate;
        return;
    }

    mMotorWaiting = false;
    float const turn = entry(mTurnSpeeds, index);
    if (mMotorDirection >= 0) {
        mLegStart = a;
        mLegEnd = b;
    } else {
        mLegStart = b;
        mLegEnd = a;
    }
    // Starting from the present position avoids a jump to the leg's far end when the break came
    // partway along.
    if (mMotorBroken && !mMotorReturning) {
        mLegStart = getLocalPosition2D();
        mLegEnd = mMotorDirection >= 0 ? b : a;
        mMotorReturning = true;
    }
    Vector2 scale = getLocalScale2D();
    if (scale.x == 0.0f) {
        scale.x = 1.0f;
    }
    if (scale.y == 0.0f) {
        scale.y = 1.0f;
    }
    // Distance is measured in units of the object's scale: 10 units at scale 2 count as 5, which
    // speed 5 covers in one second. A zero scale was replaced by 1 above to avoid dividing by
    // zero.
    float const length = ((mLegStart - mLegEnd) / scale).length();
    float const speed = entry(mMoveSpeeds, index);
    mMotorProgress = 0.0f;
    mStartAngle = current;
    // Written as a negation so that NaN is caught along with zero and negative speeds. A rate of 0
    // means the leg does not finish.
    if (!(speed > 0.0f)) {
        // No speed: the object stays where the leg begins.
        mMotorProgressRate = 0.0f;
        mEndAngle = current;
        return;
    }
    float const duration = length / speed;
    mMotorProgressRate = duration > 0.0f ? 1.0f / duration : kInstantRate;
    // The turn speed is per second: 0.5 over a leg of 2 seconds adds 1 radian, or takes it away
    // when running backward.
    mEndAngle = current + static_cast<float>(mMotorDirection) * turn * duration;
}

void InteractiveObject::_inferMotorPosition() {
    if (mPath.size() < 2) {
        return;
    }
    mMotorWaiting = false;
    int winner = 0;
    float winnerT = 0.0f;
    Vector2 point;
    _closestLeg(getWorldPosition2D(), winner, winnerT, point);
    // The wait at point 0 is started only when the object stands practically on that point;
    // further along, the leg continues from where it is.
    bool wait = winner == 0 && winnerT < 0.0001f && entry(mWaitTimes, 0) > 0.0f;
    mMotorWaiting = wait;
    _applyCommand(winner, wait);
    // Must follow _applyCommand, which resets the progress to 0. An object 40 percent along its
    // leg continues from 0.4.
    mMotorProgress = winnerT;
}

// ---------------------------------------------------------------- constraints

void InteractiveObject::constrainToPath(std::vector<Vector2> const& points) {
    mConstraintKind = CONSTRAINT_PATH;
    mPath = points;
    // Any earlier command refers to the old points, so the next path update has to place the motor
    // afresh.
    mMotorCommandIndex = -1;
}

void InteractiveObject::constrainRotation(Vector2 const& pin, float minimum, float maximum) {
    mConstraintKind = CONSTRAINT_PIN;
    mPinPoint = pin;
    // The arm and base angle are taken from the present pose, so the object must already stand in
    // its neutral position. The limits are radians relative to it.
    mPinArm = getWorldPosition2D() - pin;
    mPinBaseAngle = getLocalAngleZ();
    mPinCurrentAngle = 0.0f;
    mPinMinAngle = minimum;
    mPinMaxAngle = maximum;
}

bool InteractiveObject::getMotorPath(std::vector<Vector2>& points, bool& closed) const {
    if (mPath.empty()) {
        return false;
    }
    points = mPath;
    closed = mPathClosed;
    return true;
}

void InteractiveObject::_applyConstraints() {
    if (mConstraintKind == CONSTRAINT_PATH && !mPath.empty()) {
        Vector2 const p = getWorldPosition2D();
        if (mPath.size() == 1) {
            setLocalPosition2D(mPath[0]);
            mVelocity = Vector2::Zero;
            return;
        }
        int winner = 0;
        float winnerT = 0.0f;
        Vector2 winnerPoint;
        _closestLeg(p, winner, winnerT, winnerPoint);
        setLocalPosition2D(winnerPoint);
        if ((winner == 0 && winnerT == 0.0f) || (winner == _lastLeg() && winnerT == 1.0f)) {
            mVelocity = Vector2::Zero;
        } else {
            Vector2 a;
            Vector2 b;
            _legEnds(winner, a, b);
            Vector2 u = b - a;
            float const length = u.length();
            // Only the part of the velocity along the leg survives: (3, 4) on a leg along x
            // becomes (3, 0). A leg of no length gives zero.
            mVelocity = length > 0.0f ? (u / length) * mVelocity.dotProduct(u / length) : Vector2::Zero;
        }
    } else if (mConstraintKind == CONSTRAINT_PIN) {
        Vector2 arm = getWorldPosition2D() - mPinPoint;
        float const armLength = arm.length();
        float const initialLength = mPinArm.length();
        if (!(armLength > 1e-6f) || !(initialLength > 1e-6f)) {
            return; // pinned at its own position: nothing to swing
        }
        Vector2 const current = arm / armLength;
        Vector2 const initial = mPinArm / initialLength;
        // Rounding can push the product of two unit vectors slightly past 1, where acos returns
        // NaN.
        float const dot = std::max(-1.0f, std::min(1.0f, current.dotProduct(initial)));
        float angle = std::acos(dot);
        // acos gives no direction, so the cross product supplies it. From (1, 0) to (0, -1) it is
        // 1, which makes the angle a negative, clockwise quarter turn.
        if (current.x * initial.y - current.y * initial.x >= 0.0f) {
            angle = -angle;
        }
        angle = std::max(mPinMinAngle, std::min(angle, mPinMaxAngle));
        mPinCurrentAngle = angle;
        // Rotating the stored arm restores its original length, so dragging cannot stretch the
        // object away from its pin.
        Vector2 const rotated = Vostrel::VectorTools::rotateVector(mPinArm, angle);
        setLocalPosition2D(mPinPoint + rotated);
        setLocalAngleZ(mPinBaseAngle + angle);
        Vector2 const unit = rotated / initialLength;
        Vector2 const tangent(-unit.y, unit.x);
        // Motion along the arm is removed and the swing remains; at either limit the swing stops
        // too.
        mVelocity = tangent * mVelocity.dotProduct(tangent);
        if (angle <= mPinMinAngle || angle >= mPinMaxAngle) {
            mVelocity = Vector2::Zero;
        }
    }
}

// ---------------------------------------------------------------- schedule and helpers

void InteractiveObject::addTimeQueueEntry(bool on, float duration) {
    // The first entry takes effect at once; later ones just join the queue.
    if (mTimeQueue.empty()) {
        mActive = on;
    }
    mTimeQueue.push_back(TimeQueueEntry{on, duration});
}

bool InteractiveObject::pollTimerOnOff() const {
    if (mTimeQueue.empty()) {
        return false;
    }
    // mTimeQueueIndex must stay within the queue, as it is not checked here.
    return mTimeQueue[static_cast<size_t>(mTimeQueueIndex)].mOn;
}

// Matches exact lower-case words; other text, such as "Both", means no easing.
InteractiveObject::MoveEase InteractiveObject::strToMoveEase(std::string const& text) {
    if (text == "in") {
        return ME_IN;
    }
    if (text == "out") {
        return ME_OUT;
    }
    if (text == "both") {
        return ME_BOTH;
    }
    return ME_NONE;
}

void InteractiveObject::breakGateSprites() {
    for (SpriteRecord& r : mMainSprites) {
        if (r.mSprite->getAnimation("BROKEN")) {
            r.mSprite->playAnimation("BROKEN");
            // The remainder plus one gives 1 to 4 quarter turns: a draw of 6 gives 3, or 270
            // degrees. Sprites without a "BROKEN" animation keep their look and angle.
            int const quarter = Vostrel::randomRange(0, 1 << 20) % 4 + 1;
            r.mSprite->setLocalAngleZ(static_cast<float>(quarter) * 90.0f * kDegToRad);
        }
    }
}

} // namespace Tumbel
