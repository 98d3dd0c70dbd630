#include "Vostrel/animation/ActionSequence.h"

namespace Vostrel {

bool ActionSequence::execute(float dt) {
    if (!mActions.empty()) {
        // The copy keeps the action alive even if its step clears this sequence.
        SharedPtr<IAction> current = mActions.front();
        if (current->performExecute(dt)) {
            // Removed by identity: a step that cleared the sequence and queued new
            // actions must not lose the first of them.
            if (!mActions.empty() && mActions.front() == current) {
                mActions.pop_front();
            } else {
                _removeAction(current.get());
            }
        }
    }
    return mActions.empty();
}

} // namespace Vostrel
