// A member callback an action hands to a sprite or widget that may keep it after the
// action is gone (a track cleared mid-animation): the action disarms it in its destructor,
// after which invoking it does nothing.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"

namespace Tumbel {

template <class T> class ActionCallback : public Vostrel::Callback {
public:
    typedef void (T::*Member)(void*);

    ActionCallback(T* action, Member member) : mAction(action), mMember(member) {}

    void invoke(void* data) override {
        if (mAction) {
            (mAction->*mMember)(data);
        }
    }

    // Makes a callback for the action and keeps a pointer to it in `handle` for disarm().
    static Vostrel::SharedPtr<Vostrel::Callback> make(T* action, Member member, ActionCallback*& handle) {
        handle = new ActionCallback(action, member);
        return Vostrel::SharedPtr<Vostrel::Callback>(handle);
    }

    void disarm() { mAction = nullptr; }

private:
    T* mAction;
    Member mMember;
};

} // namespace Tumbel
