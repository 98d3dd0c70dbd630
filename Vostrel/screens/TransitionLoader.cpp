/*
 * Turns a numeric id into a transition object by asking a list of factories in order until one
 * answers. A factory replies by filling the transition field of the request record it is handed,
 * so callbacks need no return value. The list is shared by the whole program, and its first entry
 * is the built-in factory, so later ones cannot replace the ids it handles.
 */
#include "Vostrel/screens/TransitionLoader.h"

#include "Vostrel/screens/Transition.h"
#include "Vostrel/screens/Transition_Block.h"
#include "Vostrel/screens/Transition_Fade.h"
#include "Vostrel/screens/Transition_Iris.h"
#include "Vostrel/screens/Transition_Slide.h"
#include "Vostrel/screens/Transition_Widget_Slide.h"
#include "Vostrel/screens/Transition_Wipe.h"

namespace Vostrel {

std::vector<SharedPtr<Callback>>& TransitionLoader::_transitionFunctions() {
    // Built on first use, so a factory registered from another file's static initialiser still
    // lands behind the built-in one.
    static std::vector<SharedPtr<Callback>> sFunctions(
        1, CreateCallbackPtr(&TransitionLoader::transitionFromNameDefault));
    return sFunctions;
}

void TransitionLoader::addTransitionLoader(SharedPtr<Callback> factory) {
    // Null factories are dropped here because createTransition invokes its entries without a
    // check.
    if (factory) {
        _transitionFunctions().push_back(factory);
    }
}

size_t TransitionLoader::getTransitionLoaderCount() {
    return _transitionFunctions().size();
}

Transition* TransitionLoader::createTransition(unsigned int id) {
    // A copy: a factory may register another one while it is asked.
    std::vector<SharedPtr<Callback>> factories = _transitionFunctions();
    for (SharedPtr<Callback> const& factory : factories) {
        // The record lives only for this one call. For id 7 the built-in factory leaves it null
        // and the next factory is asked.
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
    switch (record->id) {
    case 0:
        record->transition = new Transition_Wipe();
        break;
    case 1:
        record->transition = new Transition_Fade();
        break;
    case 2:
        record->transition = new Transition_Block();
        break;
    case 3:
        // Transition_Slide creates its GL objects in its constructor, so id 3 needs a current GL
        // context.
        record->transition = new Transition_Slide();
        break;
    case 4:
        record->transition = new Transition_Iris();
        break;
    case 5:
        record->transition = new Transition_Widget_Slide();
        break;
    // Other ids are left to the factories that follow.
    default:
        break;
    }
}

} // namespace Vostrel
