/*
 * Puts every first-bank algorithm, at each of its three positions, through the same checks. A case
 * list feeds one parameterised suite, and each test builds a fresh rig from its case, so no engine
 * state passes between tests. One test compares the energy of impulse responses at a short and a
 * long decay, one demands exact silence for silent input, and one drives loud noise at extreme
 * settings.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "firstbank/FirstBankTestRig.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace firstbanktest;

namespace
{
struct Case
{
    int algorithm;
    int position;
    double tailStart; // seconds after the impulse where the tail is measured
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    // The bound is inclusive: sunflowerGalaxy is the highest index covered, so an algorithm
    // numbered above it would go untested.
    for (int algorithm = 0; algorithm <= sunflowerGalaxy; ++algorithm)
        for (int position = 0; position < 3; ++position)
            // The gate closes within its hold of at most a few hundred milliseconds.
            cases.push_back ({ algorithm, position, algorithm == studioClassics && position == 0 ? 0.3 : 1.0 });
    return cases;
}

// Adds one to both zero-based indices: algorithm 0 at position 2 becomes "Algorithm1Position3".
// The pair is unique per case, as test names must be.
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return "Algorithm" + std::to_string (info.param.algorithm + 1) + "Position" + std::to_string (info.param.position + 1);
}

struct ImpulseResponse
{
    bool finiteAndBounded = true;
    double head = 0.0; // energy of the first half second
    double tail = 0.0; // energy of the half second from the case's tail start
};

// Sums energy as it steps, so nothing needs storing while the allocation guard is active. The two
// windows are independent and may overlap: with a tail start of 0.3 s, samples from 0.3 to 0.5 s
// count in both head and tail.
ImpulseResponse impulseResponse (const Case& c, float decay)
{
    Rig rig (c.algorithm, c.position, Settings { decay });
    ImpulseResponse ir;
    const int headEnd = rig.samples (0.5);
    const int tailBegin = rig.samples (c.tailStart);
    const int tailEnd = rig.samples (c.tailStart + 0.5);
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < tailEnd; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        const Outputs o = rig.step (x, x);
        ir.finiteAndBounded = ir.finiteAndBounded && o.finiteWithin (8.0f);
        if (i < headEnd)
            ir.head += o.energy();
        if (i >= tailBegin)
            ir.tail += o.energy();
    }
    return ir;
}

class EveryFirstBankPosition : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (EveryFirstBankPosition, ImpulseResponseIsBoundedAndDecaysWithTheDecayTime)
{
    testsupport::ScopedFlushDenormals ftz;
    const Case c = GetParam();
    const ImpulseResponse shortDecay = impulseResponse (c, 1.0f);
    const ImpulseResponse longDecay = impulseResponse (c, 12.0f);

    EXPECT_TRUE (shortDecay.finiteAndBounded);
    EXPECT_TRUE (longDecay.finiteAndBounded);
    // A dead algorithm would pass the bounds above; this floor demands audible output.
    EXPECT_GT (longDecay.head, 1e-4);
    EXPECT_GT (longDecay.tail, shortDecay.tail);
    EXPECT_LT (longDecay.tail, longDecay.head);
}

TEST_P (EveryFirstBankPosition, SilenceInGivesSilenceOut)
{
    testsupport::ScopedFlushDenormals ftz;
    const Case c = GetParam();
    Rig rig (c.algorithm, c.position);
    bool silent = true;
    EXPECT_NO_ALLOCATION (
        for (int i = 0; i < rig.samples (0.25); ++i) {
            const Outputs o = rig.step (0.0f, 0.0f);
            silent = silent && vesmer::exactlyEqual (o.earlyL, 0.0f) && vesmer::exactlyEqual (o.earlyR, 0.0f) && vesmer::exactlyEqual (o.lateL, 0.0f) && vesmer::exactlyEqual (o.lateR, 0.0f);
        });
    EXPECT_TRUE (silent);
}

// Every corner of the macros and the decay, at the highest working rate the lines are sized for,
// under a loud noise burst: nothing escapes as a non-finite or runaway value.
TEST_P (EveryFirstBankPosition, ExtremeSettingsAtFourTimesTheRateStayFinite)
{
    testsupport::ScopedFlushDenormals ftz;
    const Case c = GetParam();
    for (const Settings s : { Settings { 0.1f, 0.0f, 0.0f, 0.0f }, Settings { 25.0f, 1.0f, 1.0f, 1.0f } })
    {
        Rig rig (c.algorithm, c.position, s, 192000.0);
        // The fixed seed gives both settings the same noise and makes a failure repeatable.
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-2.0f, 2.0f);
        float peak = 0.0f;
        bool finite = true;
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < rig.samples (0.25); ++i)
        {
            // 0.15 s of noise, then 0.1 s of silence in which feedback alone could still grow.
            const bool burst = i < rig.samples (0.15);
            const Outputs o = rig.step (burst ? noise (random) : 0.0f, burst ? noise (random) : 0.0f);
            // std::max keeps the old peak when given a NaN, so the peak check alone would miss
            // one.
            finite = finite && o.finiteWithin (std::numeric_limits<float>::max());
            for (float x : { o.earlyL, o.earlyR, o.lateL, o.lateR })
                peak = std::max (peak, std::fabs (x));
        }
        EXPECT_TRUE (finite) << "decay " << s.decay;
        EXPECT_LT (peak, 16.0f) << "decay " << s.decay;
        // A bad value can sit in the feedback state before it reaches an output.
        for (float value : rig.engine->tankFeedback)
            EXPECT_TRUE (std::isfinite (value));
    }
}

INSTANTIATE_TEST_SUITE_P (FirstBank, EveryFirstBankPosition, testing::ValuesIn (allCases()), caseName);

