#ifndef VOSTREL_ANIMATION_ACTIONCONCURRENT_H
#define VOSTREL_ANIMATION_ACTIONCONCURRENT_H

#include "Vostrel/animation/ActionList.h"

namespace Vostrel {

// Runs its actions side by side: every member steps with the same dt and leaves the
// list as soon as it finishes. Members appended during a pass step in that pass.
// Finished when empty.
class ActionConcurrent : public ActionList {
public:
    bool execute(float dt) override;
};

} // namespace Vostrel

#endif
