/*
 * Turns an object about z by plain linear blending: set-up stores the current angle, and each
 * execute advances the time before writing the angle for it.
 */
#include "game/screens/menus/Action_RotateInteractiveObject.h"

#include "game/objects/InteractiveObject.h"
#include "game/screens/menus/ObjectTween.h"

namespace Tumbel {

Action_RotateInteractiveObject::Action_RotateInteractiveObject(InteractiveObject* object, float target,
                                                               float duration)
    : mObject(object), mStart(0.0f), mTarget(target), mDuration(duration), mElapsed(0.0f) {}

Action_RotateInteractiveObject::~Action_RotateInteractiveObject() {}

void Action_RotateInteractiveObject::executeSetup(float dt) {
    (void)dt;
    if (mObject) {
        mStart = mObject->getLocalAngleZ();
    }
}

float Action_RotateInteractiveObject::_interpolate() const {
    float const f = ObjectTween::fraction(mElapsed, mDuration);
    // The end returns the target itself, free of rounding. The difference is not wrapped: from 3.0
    // to -3.0, half the time gives 0.0, so the turn passes through zero.
    return f >= 1.0f ? mTarget : mStart + (mTarget - mStart) * f;
}

bool Action_RotateInteractiveObject::execute(float dt) {
    bool const done = ObjectTween::advance(mElapsed, dt, mDuration);
    if (mObject) {
        mObject->setLocalAngleZ(_interpolate());
    }
    return done;
}

} // namespace Tumbel
