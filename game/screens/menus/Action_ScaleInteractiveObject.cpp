#include "game/screens/menus/Action_ScaleInteractiveObject.h"

#include "game/objects/InteractiveObject.h"
#include "game/screens/menus/ObjectTween.h"

namespace Tumbel {

Action_ScaleInteractiveObject::Action_ScaleInteractiveObject(InteractiveObject* object,
                                                             Vostrel::Vector2 const& target, float duration,
                                                             bool eased)
    : mObject(object), mTarget(target), mDuration(duration), mElapsed(0.0f), mStart(Vostrel::Vector2::Zero),
      mEased(eased) {}

Action_ScaleInteractiveObject::~Action_ScaleInteractiveObject() {}

void Action_ScaleInteractiveObject::executeSetup(float dt) {
    (void)dt;
    if (mObject) {
        mStart = mObject->getLocalScale2D();
    }
}

Vostrel::Vector2 Action_ScaleInteractiveObject::_interpolate() const {
    return ObjectTween::between(mStart, mTarget, ObjectTween::fraction(mElapsed, mDuration), mEased);
}

bool Action_ScaleInteractiveObject::execute(float dt) {
    bool const done = ObjectTween::advance(mElapsed, dt, mDuration);
    if (mObject) {
        mObject->setLocalScale2D(_interpolate());
    }
    return done;
}

} // namespace Tumbel
