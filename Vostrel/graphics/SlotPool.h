// The slot bookkeeping every particle pool shares: a fixed vector of particle records,
// the free slots (the slot freed last is taken first), the highest slot in use and the
// live count. Taking and giving back a slot never allocates.
#pragma once

#include <vector>

namespace Vostrel {

template <class P>
class SlotPool {
public:
    std::vector<P> mParticles;
    // Free slots, the next one to take at the back.
    std::vector<int> mFreeIndices;
    // The highest slot in use, lowered when it is given back (never below slot 0).
    int mHighestIndex = -1;
    int mLiveCount = 0;

protected:
    // n fresh free slots, taken from slot 0 upwards; emptyHighest is the highest index
    // reported before any slot is taken.
    void resetSlots(unsigned n, int emptyHighest) {
        mParticles.assign(n, P());
        mFreeIndices.clear();
        mFreeIndices.reserve(n);
        for (unsigned i = n; i > 0; --i) {
            mFreeIndices.push_back(static_cast<int>(i - 1));
        }
        mHighestIndex = emptyHighest;
        mLiveCount = 0;
    }

    // The next free slot, counted live; -1 when every slot is taken. The caller starts
    // the particle in it.
    int takeSlot() {
        if (mFreeIndices.empty()) {
            return -1;
        }
        int const index = mFreeIndices.back();
        mFreeIndices.pop_back();
        ++mLiveCount;
        if (index > mHighestIndex) {
            mHighestIndex = index;
        }
        return index;
    }

    // Gives a live slot back (its particle is no longer alive); false, and nothing
    // changed, for anything else. When it was the highest slot in use the highest index
    // walks down past free slots, stopping at slot 0.
    bool releaseSlot(int index) {
        if (index < 0 || static_cast<size_t>(index) >= mParticles.size() ||
            !mParticles[static_cast<size_t>(index)].mAlive) {
            return false;
        }
        mParticles[static_cast<size_t>(index)].mAlive = false;
        --mLiveCount;
        mFreeIndices.push_back(index);
        if (index == mHighestIndex && index != 0) {
            int h = index - 1;
            while (h > 0 && !mParticles[static_cast<size_t>(h)].mAlive) {
                --h;
            }
            mHighestIndex = h;
        }
        return true;
    }
};

} // namespace Vostrel
