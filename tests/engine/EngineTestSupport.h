#pragma once

#include "AllocationGuard.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace enginetest
{
struct Block
{
    explicit Block (int n, float value = 0.0f)
        : left (static_cast<std::size_t> (n), value), right (static_cast<std::size_t> (n), value) {}
    int size() const { return static_cast<int> (left.size()); }
    std::vector<float> left, right;
};

inline bool allFiniteWithin (const Block& b, float limit)
{
    for (std::size_t i = 0; i < b.left.size(); ++i)
        if (! std::isfinite (b.left[i]) || ! std::isfinite (b.right[i]) || std::abs (b.left[i]) > limit
            || std::abs (b.right[i]) > limit)
            return false;
    return true;
}

// Runs one block under the allocation guard.
inline void run (ReverbEngine& engine, Block& b, const EngineProcessArgs& args)
{
    EXPECT_NO_ALLOCATION (processEngine (engine, b.left.data(), b.right.data(), b.size(), args));
}

inline void runSamples (ReverbEngine& engine, int n, float value, const EngineProcessArgs& args)
{
    Block b (n, value);
    run (engine, b, args);
}

// The engine is large; keep it off the stack.
inline std::unique_ptr<ReverbEngine> preparedEngine (double maxRate, double workingRate)
{
    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (maxRate);
    engine->setSampleRate (workingRate);
    return engine;
}

// Arguments that leave only the plain dry path audible: no reverb, no preamp, no dry panner.
inline EngineProcessArgs dryPathArgs()
{
    EngineProcessArgs a;
    a.reverbLevel = 0.0f;
    a.preampModel = 0;
    a.panReverbOnly = true;
    return a;
}
} // namespace enginetest
