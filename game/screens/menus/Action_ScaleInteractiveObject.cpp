/*
 * Binds the shared 2D tween to an object's local scale. The start is read at set-up, not at
 * construction, so scale changes made before then are taken in; x and y reach their own targets
 * together.
 */
#include "game/screens/menus/Action_ScaleInteractiveObject.h"

#include "game/objects/InteractiveObject.h"

namespace Tumbel {

Action_ScaleInteractiveObject::Action_ScaleInteractiveObject(InteractiveObject* object,
                                                             Vostrel::Vector2 const& target, float duration,
                                                             bool eased)
    : Action_InteractiveObjectVector(object, target, duration, eased) {}

Vostrel::Vector2 Action_ScaleInteractiveObject::_read(InteractiveObject const& object) const {
    return object.getLocalScale2D();
}

void Action_ScaleInteractiveObject::_write(InteractiveObject& object, Vostrel::Vector2 const& value) const {
    object.setLocalScale2D(value);
}

} // namespace Tumbel
