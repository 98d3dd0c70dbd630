#pragma once

#include <cstddef>
#include <cstdint>

namespace Vostrel {

// Reference-counted owning pointer. The count is a plain integer allocated only
// for a non-null object, so a SharedPtr and its copies belong to one thread.
template <class T> class SharedPtr {
public:
    SharedPtr(T* object = nullptr) : mObject(object), mCount(nullptr) {
        if (mObject) {
            mCount = new int32_t(1);
        }
    }

    SharedPtr(SharedPtr<T> const& other) : mObject(other.mObject), mCount(other.mCount) { _addShare(); }

    // Converting copy: a derived pointee to its base (MemberCallback<X> to Callback...).
    template <class U> SharedPtr(SharedPtr<U> const& other) : mObject(other.mObject), mCount(other.mCount) {
        _addShare();
    }

    ~SharedPtr() { _release(mObject, mCount); }

    SharedPtr<T>& operator=(SharedPtr<T> const& other) {
        if (mObject == other.mObject) {
            return *this;
        }
        T* oldObject = mObject;
        int32_t* oldCount = mCount;
        mObject = other.mObject;
        mCount = other.mCount;
        _addShare();
        _release(oldObject, oldCount);
        return *this;
    }

    template <class U> SharedPtr<T>& operator=(SharedPtr<U> const& other) {
        return *this = SharedPtr<T>(other);
    }

    // Gives up this pointer's share. The fields are cleared before the object may
    // be deleted, so its destructor already sees this pointer empty.
    void reset() {
        T* oldObject = mObject;
        int32_t* oldCount = mCount;
        mObject = nullptr;
        mCount = nullptr;
        _release(oldObject, oldCount);
    }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    bool isNull() const { return mObject == nullptr; }
    explicit operator bool() const { return mObject != nullptr; }

    // Number of owners sharing the object; 0 for an empty pointer.
    int32_t getCount() const { return mCount ? *mCount : 0; }

    template <class U> bool operator==(SharedPtr<U> const& o) const { return mObject == o.get(); }
    template <class U> bool operator!=(SharedPtr<U> const& o) const { return mObject != o.get(); }
    bool operator==(std::nullptr_t) const { return mObject == nullptr; }
    bool operator!=(std::nullptr_t) const { return mObject != nullptr; }
    template <class U> bool operator<(SharedPtr<U> const& o) const { return mObject < o.get(); }

private:
    template <class U> friend class SharedPtr;
    template <class A, class B> friend SharedPtr<A> static_pointer_cast(SharedPtr<B> const& p);

    SharedPtr(T* object, int32_t* count) : mObject(object), mCount(count) { _addShare(); }

    void _addShare() {
        if (mObject) {
            ++*mCount;
        }
    }

// GCC 12 reports a use-after-free here when several owners of one count die in one
// function after inlining; the shared count rules that path out.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    static void _release(T* object, int32_t* count) {
        if (!object) {
            return;
        }
        if (--*count == 0) {
            delete object;
            delete count;
        }
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

    T* mObject;
    int32_t* mCount;
};

// A pointer to the same object seen as T, sharing p's count.
template <class T, class U> SharedPtr<T> static_pointer_cast(SharedPtr<U> const& p) {
    if (!p.mObject) {
        return SharedPtr<T>();
    }
    return SharedPtr<T>(static_cast<T*>(p.mObject), p.mCount);
}

} // namespace Vostrel
