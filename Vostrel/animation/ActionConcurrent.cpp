#include "Vostrel/animation/ActionConcurrent.h"

namespace Vostrel {

bool ActionConcurrent::execute(float dt) {
    unsigned int clearCount = mClearCount;
    List::iterator it = mActions.begin();
    while (it != mActions.end()) {
        SharedPtr<IAction> current = *it;
        bool finished = current->performExecute(dt);
        if (mClearCount != clearCount) {
            // The step cleared this list: the iterator is gone with it, and so is
            // every member this pass had left to step.
            break;
        }
        if (finished) {
            it = mActions.erase(it);
        } else {
            ++it;
        }
    }
    return mActions.empty();
}

} // namespace Vostrel
