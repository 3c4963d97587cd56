#include "AllocationGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace
{
int* volatile sink = nullptr;

void allocateAndRelease()
{
    sink = new int (1);
    delete sink;
}
} // namespace

// The guard must see allocations, or every real-time test built on it proves nothing.
TEST (AllocationGuard, ReportsAnAllocationAsATestFailure)
{
    EXPECT_NONFATAL_FAILURE (
        {
            testsupport::ScopedAllocationGuard guard;
            allocateAndRelease();
        },
        "real-time path");
}

TEST (AllocationGuard, StaysQuietOutsideAndWithoutAllocation)
{
    allocateAndRelease();
    int local = 0;
    EXPECT_NO_ALLOCATION (local += 3);
    EXPECT_EQ (local, 3);
}
