#ifndef VOSTREL_ANIMATION_ACTION_TIMEDCALLBACK_H
#define VOSTREL_ANIMATION_ACTION_TIMEDCALLBACK_H

#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/PropertyList.h"

namespace Vostrel {

// A delay followed by a callback. Being a sequence, the callback runs one step after the
// step in which the delay finished.
class Action_TimedCallback : public ActionSequence {
public:
    // The parameters are copied into the callback action when given.
    Action_TimedCallback(float delay, SharedPtr<Callback> callback, PropertyList* parameters);
};

} // namespace Vostrel

#endif
