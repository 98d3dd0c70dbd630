/*
 * Binds the shared 2D tween to an object's local position: the base calls _read at set-up for the
 * start and _write at each step with the blended value, both in the same local space.
 */
#include "game/screens/menus/Action_MoveInteractiveObject.h"

#include "game/objects/InteractiveObject.h"

namespace Tumbel {

Action_MoveInteractiveObject::Action_MoveInteractiveObject(InteractiveObject* object, Vostrel::Vector2 const& target,
                                                           float duration, bool eased)
    : Action_InteractiveObjectVector(object, target, duration, eased) {}

Vostrel::Vector2 Action_MoveInteractiveObject::_read(InteractiveObject const& object) const {
    return object.getLocalPosition2D();
}

void Action_MoveInteractiveObject::_write(InteractiveObject& object, Vostrel::Vector2 const& value) const {
    object.setLocalPosition2D(value);
}

} // namespace Tumbel
