// A small pool of worker threads for the fluid step's passes. The caller's thread works
// too: run() hands out task indices until none are left and returns when every task has
// finished; a worker that is slow to wake finds the tasks taken and sleeps again, so a
// busy machine costs at most the caller doing the work alone. The passes split their
// work into tasks that never touch the same particle (rows of one parity of the search
// grid, stretches of the packed particles), so the results do not depend on which
// thread did which task, nor on how many there are; threadIndex() lets a pass give each
// thread the same share of its work every time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Tumbel {

class FluidWorkers {
public:
    // threads - 1 workers (the caller is the last thread); 1 or less makes none.
    explicit FluidWorkers(int threads);
    ~FluidWorkers();

    FluidWorkers(FluidWorkers const&) = delete;
    FluidWorkers& operator=(FluidWorkers const&) = delete;

    int threads() const { return static_cast<int>(mWorkers.size()) + 1; }

    // task(i) for every i in [0, count), spread over the threads.
    template <class F> void run(int count, F& task) {
        _run(count, [](void* f, int i) { (*static_cast<F*>(f))(i); }, &task, nullptr, nullptr);
    }
    // The same, with side() done by the caller first, alongside the workers' tasks
    // (side must touch nothing the tasks do).
    template <class F, class S> void run(int count, F& task, S& side) {
        _run(count, [](void* f, int i) { (*static_cast<F*>(f))(i); }, &task,
             [](void* s) { (*static_cast<S*>(s))(); }, &side);
    }

    // Waits until flag holds value (set by a task of the same run taken before the
    // waiting one, so it is running and does not wait in turn).
    static void waitFor(std::atomic<uint32_t> const& flag, uint32_t value);

    // The threads of "every core" (0): the machine's processors, at least one.
    static int allCores();

    // The calling thread's place in its pool: 1 to threads() - 1 on a worker, 0 on any
    // other thread (the caller's). Passes that split their work the same way every time
    // give each thread the same share, so what a share wrote stays in that thread's cache.
    static int threadIndex();

private:
    void _run(int count, void (*call)(void*, int), void* context, void (*side)(void*), void* sideContext);
    void _work(int index);
    // Takes and does tasks of the run numbered run until none are left.
    void _take(uint32_t run);

    std::vector<std::thread> mWorkers;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDone;
    // The job of the current run, set before its ticket is.
    void (*mCall)(void*, int) = nullptr;
    void* mContext = nullptr;
    // The run's number (high 24 bits), its task count (20 bits) and the next task (low
    // 20 bits): a task is taken by moving the ticket on, which fails once the run's
    // tasks are all taken or another run has begun. The ticket (read by every waiting
    // thread) and the count of finished tasks (written at the end of each task) are on
    // cache lines of their own, so finishing a task does not take the line the others
    // are reading.
    alignas(64) std::atomic<uint64_t> mTicket{0};
    alignas(64) std::atomic<int> mFinished{0};
    uint32_t mRun = 0;
    bool mWaiting = false;
    bool mStop = false;
};

} // namespace Tumbel
