#ifndef VOSTREL_ANIMATION_ACTION_CALLBACK_H
#define VOSTREL_ANIMATION_ACTION_CALLBACK_H

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/PropertyList.h"

namespace Vostrel {

// Invokes its callback once, with the address of its own property list, and finishes in
// that same step. A null callback just finishes.
class Action_Callback : public IAction {
public:
    // The list is copied when given.
    Action_Callback(SharedPtr<Callback> callback, PropertyList* parameters);

    bool execute(float dt) override;

private:
    SharedPtr<Callback> mCallback;
    PropertyList mParameters;
};

} // namespace Vostrel

#endif
