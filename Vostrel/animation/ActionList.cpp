#include "Vostrel/animation/ActionList.h"

namespace Vostrel {

int ActionList::calculateActionUnits() const {
    int units = 0;
    for (SharedPtr<IAction> const& action : mActions) {
        units += action->calculateActionUnits();
    }
    return units;
}

void ActionList::clear() {
    ++mClearCount;
    // Released only after the list is empty, so a destructor that looks at this list
    // sees it empty.
    List released;
    released.swap(mActions);
}

bool ActionList::_removeAction(IAction* action) {
    for (List::iterator it = mActions.begin(); it != mActions.end(); ++it) {
        if (it->get() == action) {
            mActions.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace Vostrel
