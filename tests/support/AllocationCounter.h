#pragma once

// Counts the heap allocations made on the calling thread. The program that links
// orv_test_allocations has its allocator replaced by a counting one, so only test programs that
// count link it.

namespace orv::test
{
/** Starts counting this thread's allocations from zero. */
void startCountingAllocations() noexcept;

/** Stops counting and returns how many allocations this thread made since the start. */
int stopCountingAllocations() noexcept;

/** The heap allocations this thread makes while `function` runs. */
template <typename Function>
int allocationsDuring (Function&& function)
{
    startCountingAllocations();
    function();
    return stopCountingAllocations();
}
} // namespace orv::test
