// A timeline action that changes a level object's local 2D scale from what it is at the
// action's first step to a target, linearly or eased (cosine), over a duration.
#pragma once

#include "game/screens/menus/Action_InteractiveObjectVector.h"

namespace Tumbel {

class Action_ScaleInteractiveObject : public Action_InteractiveObjectVector {
public:
    Action_ScaleInteractiveObject(InteractiveObject* object, Vostrel::Vector2 const& target, float duration,
                                  bool eased);

protected:
    Vostrel::Vector2 _read(InteractiveObject const& object) const override;
    void _write(InteractiveObject& object, Vostrel::Vector2 const& value) const override;
};

} // namespace Tumbel
