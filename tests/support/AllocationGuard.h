#pragma once

#include <cstddef>

// Test-side proof that audio-thread code does not allocate. The test binary replaces the global
// operator new/delete; while a ScopedAllocationGuard is alive on a thread, any allocation or
// deallocation on that thread is counted and reported as a test failure when the guard ends.
namespace testsupport
{
class ScopedAllocationGuard
{
public:
    ScopedAllocationGuard();
    ~ScopedAllocationGuard();
    ScopedAllocationGuard (const ScopedAllocationGuard&) = delete;
    ScopedAllocationGuard& operator= (const ScopedAllocationGuard&) = delete;

    // Allocations seen so far inside this guard.
    std::size_t allocations() const;

private:
    std::size_t startCount;
    bool wasActive;
};

// Total number of guarded allocations seen on this thread (for tests of the guard itself).
std::size_t guardedAllocationCount();
} // namespace testsupport

// Runs a statement under the allocation guard.
#define EXPECT_NO_ALLOCATION(statement)                 \
    do                                                  \
    {                                                   \
        ::testsupport::ScopedAllocationGuard guard__;   \
        statement;                                      \
    } while (false)
