#pragma once

#include "Vostrel/core/SharedPtr.h"

namespace Vostrel {

// Wraps a plain function; every asynchronous answer arrives through invoke(data),
// where data points to a record that lives only during the call.
class Callback {
public:
    typedef void (*FunctionPtr)(void*);

    explicit Callback(FunctionPtr function = nullptr) : mFunction(function) {}
    virtual ~Callback() {}

    virtual void invoke(void* data) {
        if (mFunction) {
            mFunction(data);
        }
    }

protected:
    FunctionPtr mFunction;
};

template <class T> struct MemberCallbackPtr { typedef void (T::*MemberCallbackFunctionPtr)(void*); };

// Calls a member function of an object it does not own: the owner keeps the object
// alive for as long as the callback may be invoked.
template <class T> class MemberCallback : public Callback {
public:
    typedef typename MemberCallbackPtr<T>::MemberCallbackFunctionPtr MemberCallbackFunctionPtr;

    MemberCallback(T* object, MemberCallbackFunctionPtr member)
        : Callback(nullptr), mObject(object), mMember(member) {}

    void invoke(void* data) override {
        if (!mMember || !mObject) {
            return;
        }
        (mObject->*mMember)(data);
    }

protected:
    T* mObject;
    MemberCallbackFunctionPtr mMember;
};

inline SharedPtr<Callback> CreateCallbackPtr(Callback::FunctionPtr function) {
    return SharedPtr<Callback>(new Callback(function));
}

template <class T>
SharedPtr<Callback> CreateMemberCallbackPtr(T& object,
                                            typename MemberCallbackPtr<T>::MemberCallbackFunctionPtr member) {
    SharedPtr<MemberCallback<T>> narrow(new MemberCallback<T>(&object, member));
    return static_pointer_cast<Callback>(narrow);
}

} // namespace Vostrel
