#include "game/simulation/FluidWorkers.h"

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tumbel {

namespace {

// How long a thread looks for what it waits for before it sleeps: the passes of one
// step follow each other within microseconds, the steps of a frame within a few hundred.
// First pauses (about 40 us), then a worker gives the processor up between looks (so a
// busy machine's other threads run), up to kYieldTime, then sleeps: waking a sleeping
// thread costs tens of microseconds, more than a small pass.
constexpr int kSpins = 2000;
constexpr std::chrono::microseconds kYieldTime(500);
constexpr int kIndexBits = 20;
constexpr uint64_t kIndexMask = (uint64_t(1) << kIndexBits) - 1;

inline void pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Looks at done() until it holds or the spin and yield time ends; true when it holds.
// yield: give the processor up between looks after the first spins (a worker, which
// others can stand in for); the caller, whose wait is the step's, only pauses.
template <class Done> bool waitBriefly(Done done, bool yield) {
    for (int spin = 0; spin < kSpins; ++spin) {
        if (done()) {
            return true;
        }
        pause();
    }
    auto const until = std::chrono::steady_clock::now() + kYieldTime;
    for (;;) {
        for (int spin = 0; spin < 64; ++spin) {
            if (done()) {
                return true;
            }
            pause();
        }
        if (yield) {
            std::this_thread::yield();
            if (done()) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
    }
}

uint32_t runOf(uint64_t ticket) {
    return static_cast<uint32_t>(ticket >> 40);
}

thread_local int tThreadIndex = 0;

} // namespace

FluidWorkers::FluidWorkers(int threads) {
    for (int i = 1; i < threads; ++i) {
        mWorkers.emplace_back([this, i] { _work(i); });
    }
}

FluidWorkers::~FluidWorkers() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mWorkers) {
        t.join();
    }
}

void FluidWorkers::waitFor(std::atomic<uint32_t> const& flag, uint32_t value) {
    // The task waited for is short and running: pauses first, then the processor is
    // given up between looks (on a busy machine the thread running it may need it).
    auto const holds = [&] { return flag.load(std::memory_order_acquire) == value; };
    while (!waitBriefly(holds, true)) {
    }
}

int FluidWorkers::threadIndex() {
    return tThreadIndex;
}

int FluidWorkers::allCores() {
    unsigned const n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void FluidWorkers::_take(uint32_t run) {
    uint64_t ticket = mTicket.load(std::memory_order_acquire);
    for (;;) {
        uint64_t const index = ticket & kIndexMask;
        uint64_t const count = (ticket >> kIndexBits) & kIndexMask;
        if (runOf(ticket) != (run & 0xFFFFFF) || index >= count) {
            return;
        }
        if (!mTicket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) {
            continue;
        }
        // The run cannot end before this task is done: its job stays as it was set.
        mCall(mContext, static_cast<int>(index));
        if (mFinished.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<int>(count)) {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mWaiting) {
                mDone.notify_one();
            }
        }
        ticket = mTicket.load(std::memory_order_acquire);
    }
}

void FluidWorkers::_run(int count, void (*call)(void*, int), void* context, void (*side)(void*),
                        void* sideContext) {
    if (mWorkers.empty() || count <= 1 || count > static_cast<int>(kIndexMask)) {
        if (side) {
            side(sideContext);
        }
        for (int i = 0; i < count; ++i) {
            call(context, i);
        }
        return;
    }
    uint32_t const run = (++mRun) & 0xFFFFFF;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCall = call;
        mContext = context;
        mFinished.store(0, std::memory_order_relaxed);
        mTicket.store((uint64_t(run) << 40) | (uint64_t(count) << kIndexBits), std::memory_order_release);
    }
    mWake.notify_all();
    if (side) {
        side(sideContext);
    }
    _take(run);
    if (!waitBriefly([&] { return mFinished.load(std::memory_order_acquire) >= count; }, false)) {
        std::unique_lock<std::mutex> lock(mMutex);
        mWaiting = true;
        mDone.wait(lock, [&] { return mFinished.load(std::memory_order_acquire) >= count; });
        mWaiting = false;
    }
}

void FluidWorkers::_work(int index) {
    tThreadIndex = index;
    uint32_t seen = 0;
    for (;;) {
        // A short look for the next run (taken without the lock when it comes in time),
        // then sleep until it comes.
        uint32_t next = seen;
        auto const arrived = [&] {
            next = runOf(mTicket.load(std::memory_order_acquire));
            return next != seen;
        };
        if (!waitBriefly(arrived, true)) {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [&] { return mStop || runOf(mTicket.load(std::memory_order_acquire)) != seen; });
            if (mStop) {
                return;
            }
            next = runOf(mTicket.load(std::memory_order_acquire));
        }
        seen = next;
        _take(seen);
    }
}

} // namespace Tumbel
