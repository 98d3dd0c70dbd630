// The main thread's stack limit: raised to 32 MiB for the game's deep recursions (the
// terrain's flood fills) and put back at the end.
#pragma once

#include <sys/resource.h>

namespace Port {

class StackLimit {
public:
    static constexpr rlim_t kWanted = 0x2000000; // 32 MiB

    // getrlimit and setrlimit for RLIMIT_STACK; tests replace them.
    struct Calls {
        int (*get)(rlimit* limit);
        int (*set)(rlimit const* limit);
    };
    static Calls systemCalls();

    explicit StackLimit(Calls calls = systemCalls()) : mCalls(calls) {}

    // Raises a soft limit below 32 MiB to 32 MiB, when the hard limit allows it (a lower
    // hard limit is left and logged), and keeps the soft limit read first.
    void raise();
    // Puts the kept soft limit back, with the hard limit as read after the change.
    void restore();

    bool haveLimit() const { return mHaveLimit; }
    rlimit const& original() const { return mOriginal; }

private:
    Calls mCalls;
    bool mHaveLimit = false;
    rlimit mOriginal{};
    rlimit mAfter{};
};

} // namespace Port
