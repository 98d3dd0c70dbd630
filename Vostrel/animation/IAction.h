#ifndef VOSTREL_ANIMATION_IACTION_H
#define VOSTREL_ANIMATION_IACTION_H

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Utilities.h"

namespace Vostrel {

// A timed task stepped once per frame until it reports that it has finished.
// Actions live on the heap, are held as SharedPtr<IAction> and are never copied.
class IAction : private Utilities::noncopyable_::noncopyable {
public:
    IAction() : mIsSetup(false) {}

    // How much pending work the action stands for; containers sum their members.
    virtual int calculateActionUnits() const { return 1; }

    virtual ~IAction() {}

    // Runs once, just before the first execute, with that step's dt.
    virtual void executeSetup(float dt) { (void)dt; }

    // One step of dt seconds; true when finished.
    virtual bool execute(float dt) = 0;

    // The call through which containers step an action: set-up on the first step,
    // then execute with the same dt.
    bool performExecute(float dt) {
        if (!mIsSetup) {
            executeSetup(dt);
            mIsSetup = true;
        }
        return execute(dt);
    }

    bool isSetup() const { return mIsSetup; }

private:
    bool mIsSetup;
};

// Takes ownership of a newly created action and hands it out as a shared action.
template <class T> SharedPtr<IAction> CreateActionPtr(T* action) {
    SharedPtr<T> narrow(action);
    return SharedPtr<IAction>(narrow);
}

} // namespace Vostrel

#endif
