#include "game/screens/menus/Action_MoveInteractiveObject.h"

#include "game/objects/InteractiveObject.h"
#include "game/screens/menus/ObjectTween.h"

namespace Tumbel {

Action_MoveInteractiveObject::Action_MoveInteractiveObject(InteractiveObject* object, Vostrel::Vector2 const& target,
                                                           float duration, bool eased)
    : mObject(object), mTarget(target), mDuration(duration), mElapsed(0.0f), mStart(Vostrel::Vector2::Zero),
      mEased(eased) {}

Action_MoveInteractiveObject::~Action_MoveInteractiveObject() {}

void Action_MoveInteractiveObject::executeSetup(float dt) {
    (void)dt;
    if (mObject) {
        mStart = mObject->getLocalPosition2D();
    }
}

Vostrel::Vector2 Action_MoveInteractiveObject::_interpolate() const {
    return ObjectTween::between(mStart, mTarget, ObjectTween::fraction(mElapsed, mDuration), mEased);
}

bool Action_MoveInteractiveObject::execute(float dt) {
    bool const done = ObjectTween::advance(mElapsed, dt, mDuration);
    if (mObject) {
        mObject->setLocalPosition2D(_interpolate());
    }
    return done;
}

} // namespace Tumbel
