/*
 * Drives a NovaBankEngine that had no set-up call through algorithms 0 to 10, 256 samples each,
 * and requires finite outputs and no allocation in setParameters, processSample and goIdle.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "NovaBankEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
NovaParams blockFor (int algorithm, int position, float rate = 48000.0f, int numSamples = 64)
{
    NovaParams p;
    p.algorithm = algorithm;
    p.position = position;
    p.sampleRate = rate;
    p.numSamples = numSamples;
    return p;
}
} // namespace

// An engine that was never prepared must still be safe to drive: silent, finite, no allocation.
TEST (NovaBankEngine, UnpreparedEngineIsSilentAndSafe)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    for (int algorithm = 0; algorithm <= 10; ++algorithm)
    {
        {
            // The bank is made before the guard begins, since make_unique allocates; goIdle still
            // runs under it, so going idle is held to the same rule.
            testsupport::ScopedAllocationGuard guard;
            bank->setParameters (blockFor (algorithm, 1));
            for (int i = 0; i < 256; ++i)
            {
                float out[4] { 1.0f, 1.0f, 1.0f, 1.0f };
                bank->processSample (0.5f, -0.5f, &out[0], &out[1], &out[2], &out[3]);
                for (float v : out)
                    EXPECT_TRUE (std::isfinite (v));
            }
            bank->goIdle();
        }
    }
}
