/*
 * Runs a timed change of one 2D value: set-up reads the start through the subclass's _read, then
 * each execute advances the elapsed time, blends start and target through ObjectTween and hands
 * the result to _write. Set-up has to come first, or the blend starts from zero.
 */
#include "game/screens/menus/Action_InteractiveObjectVector.h"

#include "game/objects/InteractiveObject.h"
#include "game/screens/menus/ObjectTween.h"

namespace Tumbel {

Action_InteractiveObjectVector::Action_InteractiveObjectVector(InteractiveObject* object,
                                                               Vostrel::Vector2 const& target, float duration,
                                                               bool eased)
    : mObject(object), mTarget(target), mDuration(duration), mElapsed(0.0f), mStart(Vostrel::Vector2::Zero),
      mEased(eased) {}

Action_InteractiveObjectVector::~Action_InteractiveObjectVector() {}

void Action_InteractiveObjectVector::executeSetup(float dt) {
    (void)dt;
    if (mObject) {
        mStart = _read(*mObject);
    }
}

Vostrel::Vector2 Action_InteractiveObjectVector::_interpolate() const {
    return ObjectTween::between(mStart, mTarget, ObjectTween::fraction(mElapsed, mDuration), mEased);
}

bool Action_InteractiveObjectVector::execute(float dt) {
    bool const done = ObjectTween::advance(mElapsed, dt, mDuration);
    // Without an object the time still advances, so the action reports its end as usual.
    if (mObject) {
        _write(*mObject, _interpolate());
    }
    return done;
}

} // namespace Tumbel
