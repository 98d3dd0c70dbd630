/*
 * Builds a two-member sequence; the delay has to be added first, because members run in the order
 * of adding.
 */
#include "Vostrel/animation/Action_TimedCallback.h"

#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"

namespace Vostrel {

Action_TimedCallback::Action_TimedCallback(float delay, SharedPtr<Callback> callback, PropertyList* parameters) {
    addAction(new Action_Delay(delay));
    addAction(new Action_Callback(callback, parameters));
}

} // namespace Vostrel
