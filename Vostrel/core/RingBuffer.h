#pragma once

namespace Vostrel {

// Fixed-capacity history of the last values pushed, read back by how many pushes
// ago. Fields are public: a reset screen clears mCount and mNewest directly.
template <class T> class RingBuffer {
public:
    T* mItems;
    int mCapacity;
    int mNewest;
    int mCount;

    RingBuffer() : mItems(new T[5]()), mCapacity(5), mNewest(0), mCount(0) {}
    ~RingBuffer() { delete[] mItems; }
    RingBuffer(RingBuffer const&) = delete;
    RingBuffer& operator=(RingBuffer const&) = delete;

    // Reallocates the slots and empties the buffer. A capacity below 1 is taken as 1.
    void setCapacity(int capacity) {
        if (capacity < 1) {
            capacity = 1;
        }
        delete[] mItems;
        mItems = new T[capacity]();
        mCapacity = capacity;
        mNewest = 0;
        mCount = 0;
    }

    void push(T value) {
        ++mNewest;
        if (mNewest >= mCapacity) {
            mNewest = 0;
        }
        mItems[mNewest] = value;
        if (mCount < mCapacity) {
            ++mCount;
        }
    }

    // The entry pushed n pushes before the newest (0 is the newest); n must lie in
    // 0..count-1, otherwise null.
    T* goBack(int n) {
        if (n < 0 || n >= mCount) {
            return nullptr;
        }
        int slot = mNewest - n;
        if (slot < 0) {
            slot += mCapacity;
        }
        return &mItems[slot];
    }

    int getCount() const { return mCount; }
    int getCapacity() const { return mCapacity; }
};

} // namespace Vostrel
