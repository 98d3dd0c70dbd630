/*
 * Hands the engine one process-wide factory object and answers its requests, making a transition
 * for a single id.
 */
#include "game/screens/CustomTransitionLoader.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/screens/TransitionLoader.h"
#include "game/screens/Transition_Gadget.h"

namespace Tumbel {

void CustomTransitionLoader::init() {
    // The callback points at this object, so it lives as long as the process.
    static CustomTransitionLoader sLoader;
    static bool sRegistered = false;
    if (sRegistered) {
        return;
    }
    sRegistered = true;
    Vostrel::TransitionLoader::addTransitionLoader(
        Vostrel::CreateMemberCallbackPtr(sLoader, &CustomTransitionLoader::transitionFromName));
}

void CustomTransitionLoader::transitionFromName(void* record) {
    Vostrel::TransitionLoaderRequest* request = static_cast<Vostrel::TransitionLoaderRequest*>(record);
    if (!request) {
        return;
    }
    // Cleared before the id test, so a request for an id other than 6 goes back with null and not
    // with a leftover pointer.
    request->transition = nullptr;
    if (request->id == kGadgetTransitionId) {
        request->transition = new Transition_Gadget();
    }
}

} // namespace Tumbel
