#include "Vostrel/animation/Action_Callback.h"

namespace Vostrel {

Action_Callback::Action_Callback(SharedPtr<Callback> callback, PropertyList* parameters) : mCallback(callback) {
    if (parameters) {
        mParameters = *parameters;
    }
}

bool Action_Callback::execute(float dt) {
    (void)dt;
    if (mCallback) {
        // Held by a copy: the callback may clear the container that owns this action.
        SharedPtr<Callback> callback = mCallback;
        callback->invoke(&mParameters);
    }
    return true;
}

} // namespace Vostrel
