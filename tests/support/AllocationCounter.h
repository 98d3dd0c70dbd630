// Heap allocations of the calling thread, counted by a replaced global operator new.
// A test executable gets the counter by linking tumbel_allocation_counter; every
// allocation of that executable then goes through it (plain malloc underneath).
#pragma once

namespace TestSupport {

// Allocations made by this thread so far.
long allocationCount();

} // namespace TestSupport
