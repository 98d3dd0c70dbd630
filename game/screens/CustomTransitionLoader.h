// The game's transition factory: it makes the gadget transition for its id and leaves
// every other id to the engine's factory, which is asked first.
#pragma once

namespace Tumbel {

class CustomTransitionLoader {
public:
    // The transition id the game adds to the engine's 0 to 5.
    static unsigned int const kGadgetTransitionId = 6;

    // Appends the factory to the engine's transition loaders, bound to the one loader
    // object the process keeps. Only the first call registers; later calls add nothing.
    static void init();

    // Factory callback: the record is a Vostrel::TransitionLoaderRequest. Clears its
    // transition, then stores a new Transition_Gadget there for kGadgetTransitionId.
    // The screen stack owns what it stores.
    void transitionFromName(void* record);
};

} // namespace Tumbel
