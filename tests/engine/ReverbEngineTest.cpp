#include "AllocationGuard.h"
#include "Denormals.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
struct Block
{
    explicit Block (int n, float value = 0.0f) : left (static_cast<std::size_t> (n), value), right (static_cast<std::size_t> (n), value) {}
    int size() const { return static_cast<int> (left.size()); }
    std::vector<float> left, right;
};

bool allFinite (const Block& b, float limit = 8.0f)
{
    for (std::size_t i = 0; i < b.left.size(); ++i)
        if (! std::isfinite (b.left[i]) || ! std::isfinite (b.right[i]) || std::abs (b.left[i]) > limit
            || std::abs (b.right[i]) > limit)
            return false;
    return true;
}

void run (ReverbEngine& engine, Block& b, const EngineProcessArgs& args = {})
{
    EXPECT_NO_ALLOCATION (processEngine (engine, b.left.data(), b.right.data(), b.size(), args));
}
} // namespace

// An engine that was never prepared has lines with no storage; processing must stay in bounds.
TEST (ReverbEngine, ProcessBeforePrepareStaysInBoundsAndFinite)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = std::make_unique<ReverbEngine>();
    Block b (256, 0.5f);
    run (*engine, b);
    EXPECT_TRUE (allFinite (b));
}

TEST (ReverbEngine, ZeroSampleBlockAndNullBuffersAreHarmless)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (48000.0);
    EngineProcessArgs args;
    EXPECT_NO_ALLOCATION (processEngine (*engine, nullptr, nullptr, 0, args));
    EXPECT_NO_ALLOCATION (processEngine (*engine, nullptr, nullptr, 64, args));
    Block b (0);
    EXPECT_NO_ALLOCATION (processEngine (*engine, b.left.data(), b.right.data(), 0, args));
    // The block's bookkeeping ran: the requested algorithm is current, no sample consumed.
    EXPECT_EQ (engine->currentAlgorithm, args.algorithm);
    EXPECT_EQ (engine->predelayLeft.writePos, 0);
}
