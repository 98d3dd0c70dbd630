#ifndef VOSTREL_SCREENS_TRANSITIONLOADER_H
#define VOSTREL_SCREENS_TRANSITIONLOADER_H

#include "Vostrel/core/Callback.h"

#include <cstddef>
#include <vector>

namespace Vostrel {

class Transition;

// The record a transition factory's invoke receives: it stores a new transition there
// when it knows the id, and leaves it null otherwise.
struct TransitionLoaderRequest {
    unsigned int id;
    Transition* transition;
};

// Makes transitions by numeric id through a list of factories asked in order. The
// engine's factory comes first; the game appends its own.
class TransitionLoader {
public:
    static void addTransitionLoader(SharedPtr<Callback> factory);
    // The first transition a factory makes, or null. The caller owns it.
    static Transition* createTransition(unsigned int id);
    // How many factories are registered, the engine's included.
    static size_t getTransitionLoaderCount();

    // The engine's factory: 0 wipe, 1 fade, 2 block, 3 slide, 4 iris, 5 widget slide;
    // any other id makes nothing.
    static void transitionFromNameDefault(void* request);

private:
    static std::vector<SharedPtr<Callback>>& _transitionFunctions();
};

} // namespace Vostrel

#endif
