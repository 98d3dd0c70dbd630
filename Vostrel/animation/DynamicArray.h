// The engine's growable array of plain values {count, capacity, storage}: keys and
// per-key data of the keyframe curves.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Vostrel {

template <typename T> class DynamicArray {
    static_assert(std::is_trivially_copyable<T>::value, "DynamicArray holds plain values only");

public:
    static const unsigned kDefaultCapacity = 4;

    DynamicArray() : mCount(0), mCapacity(kDefaultCapacity), mData(_allocate(kDefaultCapacity)) {}

    DynamicArray(const DynamicArray& other) : mCount(0), mCapacity(0), mData(nullptr) { *this = other; }

    DynamicArray& operator=(const DynamicArray& other) {
        if (this == &other)
            return *this;
        T* data = _allocate(other.mCapacity);
        if (other.mCount > 0)
            std::memcpy(static_cast<void*>(data), other.mData, sizeof(T) * other.mCount);
        delete[] mData;
        mData = data;
        mCount = other.mCount;
        mCapacity = other.mCapacity;
        return *this;
    }

    ~DynamicArray() {
        delete[] mData;
        mData = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    unsigned size() const { return mCount; }
    unsigned capacity() const { return mCapacity; }
    bool empty() const { return mCount == 0; }

    T& operator[](unsigned i) { return mData[i]; }
    const T& operator[](unsigned i) const { return mData[i]; }
    T& back() { return mData[mCount - 1]; }
    const T& back() const { return mData[mCount - 1]; }
    T* data() { return mData; }
    const T* data() const { return mData; }

    // Appends; a full array doubles its capacity (an array of capacity 0 grows to the
    // default capacity, so a stored empty array can grow too).
    void push_back(const T& value) {
        if (mCount >= mCapacity)
            _reallocate(mCapacity == 0 ? kDefaultCapacity : mCapacity * 2);
        mData[mCount++] = value;
    }

    // Fewer entries only lowers the count; more reallocates to exactly n entries and
    // sets the new ones to fill.
    void resize(unsigned n, const T& fill) {
        if (n <= mCount) {
            mCount = n;
            return;
        }
        if (n > mCapacity)
            _reallocate(n);
        for (unsigned i = mCount; i < n; ++i)
            mData[i] = fill;
        mCount = n;
    }

    void reserve(unsigned n) {
        if (n > mCapacity)
            _reallocate(n);
    }

    void clear() { mCount = 0; }

    // Replaces the content with count entries copied from raw storage (which need not be
    // aligned); capacity becomes count.
    void assign(const void* entries, unsigned count) {
        T* data = _allocate(count);
        if (count > 0)
            std::memcpy(static_cast<void*>(data), entries, sizeof(T) * count);
        delete[] mData;
        mData = data;
        mCount = count;
        mCapacity = count;
    }

    // The count as a 32-bit word followed by the raw entries; returns the bytes written.
    int writeToBuffer(char* out) const {
        const uint32_t count = mCount;
        std::memcpy(out, &count, 4);
        if (mCount > 0)
            std::memcpy(out + 4, mData, sizeof(T) * mCount);
        return static_cast<int>(4 + sizeof(T) * mCount);
    }

private:
    static T* _allocate(unsigned n) { return n > 0 ? new T[n]() : nullptr; }

    void _reallocate(unsigned capacity) {
        T* data = _allocate(capacity);
        if (mCount > 0)
            std::memcpy(static_cast<void*>(data), mData, sizeof(T) * mCount);
        delete[] mData;
        mData = data;
        mCapacity = capacity;
    }

    unsigned mCount;
    unsigned mCapacity;
    T* mData;
};

} // namespace Vostrel
