/*
 * Raises the soft stack limit through a replaceable pair of calls and later puts it back. Call
 * raise() first: restore() relies on the values it read and does nothing if that read failed.
 */
#include "port/StackLimit.h"

#include "port/PortDiagnostics.h"

namespace Port {

namespace {

int systemGet(rlimit* limit) {
    return getrlimit(RLIMIT_STACK, limit);
}

int systemSet(rlimit const* limit) {
    return setrlimit(RLIMIT_STACK, limit);
}

} // namespace

StackLimit::Calls StackLimit::systemCalls() {
    return Calls{&systemGet, &systemSet};
}

void StackLimit::raise() {
    mHaveLimit = mCalls.get(&mOriginal) == 0;
    if (!mHaveLimit) {
        return;
    }
    if (mOriginal.rlim_cur < kWanted) {
        if (mOriginal.rlim_max < kWanted) {
            diagnostic(
                "stack limit: the hard limit (%llu bytes) is below 32 MiB; the limit stays at %llu bytes",
                static_cast<unsigned long long>(mOriginal.rlim_max),
                static_cast<unsigned long long>(mOriginal.rlim_cur));
        } else {
            rlimit raised = mOriginal;
            // Only the soft limit changes: 8 MiB under an unlimited hard limit becomes 32 MiB.
            raised.rlim_cur = kWanted;
            mCalls.set(&raised);
        }
    }
    // Filled beforehand, so a failing second read leaves the original values for restore().
    mAfter = mOriginal;
    mCalls.get(&mAfter);
}

void StackLimit::restore() {
    if (!mHaveLimit) {
        return;
    }
    rlimit restored = mAfter;
    restored.rlim_cur = mOriginal.rlim_cur;
    mCalls.set(&restored);
}

} // namespace Port
