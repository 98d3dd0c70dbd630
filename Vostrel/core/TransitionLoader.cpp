#include "Vostrel/core/TransitionLoader.h"

#include "Vostrel/core/Transition.h"

namespace Vostrel {

std::vector<SharedPtr<Callback>>& TransitionLoader::_transitionFunctions() {
    static std::vector<SharedPtr<Callback>> sFunctions(1, CreateCallbackPtr(&TransitionLoader::transitionFromNameDefault));
    return sFunctions;
}

void TransitionLoader::addTransitionLoader(SharedPtr<Callback> factory) {
    if (factory) {
        _transitionFunctions().push_back(factory);
    }
}

Transition* TransitionLoader::createTransition(unsigned int id) {
    // A copy: a factory may register another one while it is asked.
    std::vector<SharedPtr<Callback>> factories = _transitionFunctions();
    for (SharedPtr<Callback> const& factory : factories) {
        TransitionLoaderRequest request = {id, nullptr};
        factory->invoke(&request);
        if (request.transition) {
            return request.transition;
        }
    }
    return nullptr;
}

void TransitionLoader::transitionFromNameDefault(void* request) {
    TransitionLoaderRequest* record = static_cast<TransitionLoaderRequest*>(request);
    if (!record) {
        return;
    }
    // The drawn engine kinds register their ids here; no kind is built in yet, so every
    // id is left to the factories that follow.
    record->transition = nullptr;
}

} // namespace Vostrel
