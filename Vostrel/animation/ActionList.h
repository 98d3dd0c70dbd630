#ifndef VOSTREL_ANIMATION_ACTIONLIST_H
#define VOSTREL_ANIMATION_ACTIONLIST_H

#include "Vostrel/animation/IAction.h"

#include <list>

namespace Vostrel {

// An ordered list of actions; ActionSequence and ActionConcurrent decide how it runs.
class ActionList : public IAction {
public:
    typedef std::list<SharedPtr<IAction>> List;

    ActionList() : mClearCount(0) {}
    ~ActionList() override {}

    // The leaf actions still pending, nested lists included; 0 when empty.
    int calculateActionUnits() const override;

    // Takes ownership of a newly created action and appends it.
    template <class T> void addAction(T* action) { mActions.push_back(CreateActionPtr(action)); }
    // Appends an action that is already shared; an empty pointer is ignored.
    void addAction(SharedPtr<IAction> const& action) {
        if (action) {
            mActions.push_back(action);
        }
    }

    // Drops every member. Safe while the list itself is being stepped: the member that
    // is running stays alive until its step returns.
    void clear();

    bool isEmpty() const { return mActions.empty(); }
    size_t getActionCount() const { return mActions.size(); }

protected:
    // Removes one member by identity; false when it is no longer in the list.
    bool _removeAction(IAction* action);

    List mActions;
    // Bumped by clear(), so that a pass over the list notices that its members went away.
    unsigned int mClearCount;
};

} // namespace Vostrel

#endif
