#ifndef VOSTREL_ANIMATION_ACTIONSEQUENCE_H
#define VOSTREL_ANIMATION_ACTIONSEQUENCE_H

#include "Vostrel/animation/ActionList.h"

namespace Vostrel {

// Runs its actions one after another: only the first steps; when it finishes, the next
// one starts at the following step. Finished when empty.
class ActionSequence : public ActionList {
public:
    bool execute(float dt) override;
};

} // namespace Vostrel

#endif
