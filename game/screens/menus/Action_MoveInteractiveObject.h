// A timeline action that moves a level object's local 2D position from where it is at the
// action's first step to a target over a duration, linearly or eased.
#pragma once

#include "game/screens/menus/Action_InteractiveObjectVector.h"

namespace Tumbel {

class Action_MoveInteractiveObject : public Action_InteractiveObjectVector {
public:
    Action_MoveInteractiveObject(InteractiveObject* object, Vostrel::Vector2 const& target, float duration,
                                 bool eased);

protected:
    Vostrel::Vector2 _read(InteractiveObject const& object) const override;
    void _write(InteractiveObject& object, Vostrel::Vector2 const& value) const override;
};

} // namespace Tumbel
