#include "game/screens/menus/Action_ScaleInteractiveObject.h"

#include "game/objects/InteractiveObject.h"

#include <algorithm>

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
    // Without a duration there is nothing between start and target.
    if (!(mDuration > 0.0f)) {
        return mTarget;
    }
    float const f = mElapsed / mDuration;
    return mEased ? mStart.slerp(mTarget, f) : mStart.lerp(mTarget, f);
}

bool Action_ScaleInteractiveObject::execute(float dt) {
    mElapsed = std::min(mElapsed + dt, std::max(mDuration, 0.0f));
    if (mObject) {
        mObject->setLocalScale2D(_interpolate());
    }
    return mElapsed >= mDuration;
}

} // namespace Tumbel
