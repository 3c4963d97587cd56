/*
 * Replaces the global operator new and delete so that heap use can be counted per thread while a
 * guard is alive. Both directions pass through allocate and release, which add to a thread-local
 * counter that is never reset; a guard remembers the counter at its start and works with the
 * difference. Guards may be nested, and then only the outermost reports.
 */
#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool guardActive = false;
thread_local std::size_t guardedCount = 0;

inline void noteAllocation() noexcept
{
    if (guardActive)
        ++guardedCount;
}

void* allocate (std::size_t size, std::size_t alignment)
{
    noteAllocation();
    // malloc (0) may return null, which would be taken for a failure below, while operator new
    // must return a usable pointer.
    if (size == 0)
        size = 1;
    void* p = nullptr;
    // The plain forms pass alignment 0 and so take malloc. Memory from posix_memalign may also go
    // to free, which is why release needs no alignment.
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size);
    else if (posix_memalign (&p, alignment, size) != 0)
        p = nullptr;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    // Deleting null touches no heap and is not counted.
    if (p != nullptr)
        noteAllocation();
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size, 0); }
void* operator new[] (std::size_t size) { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, 0); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, 0); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace testsupport
{
// Keeps the earlier state so that an inner guard's end does not switch off the outer one.
ScopedAllocationGuard::ScopedAllocationGuard()
    : startCount (guardedCount), wasActive (guardActive)
{
    guardActive = true;
}

ScopedAllocationGuard::~ScopedAllocationGuard()
{
    const auto seen = guardedCount - startCount;
    // Restored before the check, because building a failure message allocates and would otherwise
    // be counted. An inner guard stays silent: its count is part of the outer guard's difference.
    guardActive = wasActive;
    if (! wasActive)
    {
        EXPECT_EQ (seen, 0u) << "heap allocation or release on a real-time path";
    }
}

std::size_t ScopedAllocationGuard::allocations() const { return guardedCount - startCount; }

std::size_t guardedAllocationCount() { return guardedCount; }
} // namespace testsupport
