/*
 * Checks lfoWaveValue, which maps a shape number, a phase and a seed to a wave value, against
 * hand-worked points, range limits and broken input. It is called without any LFO state: the seed
 * stands in for the cycle count, so what happens across cycles is tested by passing a larger seed.
 * The tables it shares with the waves and the tempo divisions are checked at the end.
 */
#include "fx/LfoWaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct WaveCase
{
    int shape;
    float phase;
    float seed;
    // For example, shape 2 is 2 * phase - 1 up to 0.97, giving 0.94 there, and then drops back to
    // -1 by the end of the cycle, so that the wrap makes no jump. Shape 3 is its mirror image.
    float expected;
    // Zero asks for exact equality.
    float tolerance;
};

// Values at the phases where each shape's construction is easiest to check by hand.
const WaveCase keyValues[] = {
    { 0, 0.25f, 0.0f, 1.0f, 1e-6f },
    { 0, 0.75f, 0.0f, -1.0f, 1e-6f },
    { 1, 0.0f, 0.0f, -1.0f, 0.0f },
    { 1, 0.5f, 3.7f, 1.0f, 0.0f },
    { 1, 0.25f, 0.0f, 0.0f, 1e-6f },
    { 2, 0.0f, 0.0f, -1.0f, 1e-6f },
    { 2, 0.97f, 0.0f, 0.94f, 1e-5f },
    { 2, 0.9999f, 0.0f, -1.0f, 0.01f },
    { 3, 0.0f, 0.0f, 1.0f, 1e-6f },
    { 3, 0.97f, 0.0f, -0.94f, 1e-5f },
    { 3, 0.9999f, 0.0f, 1.0f, 0.01f },
    { 4, 0.25f, 0.0f, 1.0f, 1e-6f },
    { 4, 0.75f, 0.0f, -1.0f, 1e-6f },
    { 5, 0.125f, 0.0f, 0.99995f, 1e-4f },
    { 5, 0.6f, 0.0f, -1.0f, 1e-6f },
    { 6, 0.0f, 0.0f, -1.0f, 1e-6f },
    { 6, 0.5f, 0.0f, 2.0f * (std::exp (1.7f) - 1.0f) / (std::exp (3.4f) - 1.0f) - 1.0f, 1e-5f },
    { 7, 0.0f, 0.0f, 1.0f, 1e-5f },
    { 8, 0.25f, 0.0f, 1.0f, 1e-4f },
    { 9, 0.1f, 0.0f, -1.0f, 1e-6f },
    { 9, 0.3f, 0.0f, -1.0f / 3.0f, 1e-6f },
    { 9, 0.6f, 0.0f, 1.0f / 3.0f, 1e-6f },
    { 9, 0.9f, 0.0f, 1.0f, 1e-6f },
    { 10, 0.0f, 0.0f, -1.0f, 1e-6f },
    { 10, 0.99f, 0.0f, 1.0f, 1e-6f },
    { 11, 0.0f, 0.0f, -1.0f, 0.0f },
    { 11, 0.5f, 0.0f, 1.0f, 0.0f },
    { 11, 0.9f, 0.0f, -0.75f, 0.0f },
    { 12, 0.0f, 0.0f, 1.12f * 0.705f * 0.42f * 0.70710677f, 1e-5f },
    { 13, 0.0f, 0.0f, -1.0f, 1e-6f },
    { 13, 0.5f, 0.0f, 1.00017f, 2e-5f },
    { 14, 0.0f, 0.0f, 0.68f, 0.0f },
    { 14, 0.0f, 0.6180339f, 0.48f, 0.0f },
    { 14, 0.99f, 0.0f, -0.45f, 0.0f },
    { 17, 0.0f, 0.0f, -0.0465082f, 1e-5f },
    { 18, 0.125f, 0.0f, 0.932531f, 1e-5f },
    { 19, 0.25f, 0.0f, 0.3888f, 1e-5f },
};

float maxAbsFor (int shape)
{
    switch (shape)
    {
        // This shape overshoots slightly: the table above has 1.00017 at half a cycle.
        case 13: return 1.0003f;
        case 16: return 0.5f;
        case 17: return 0.381966f;
        default: return 1.0f;
    }
}
} // namespace

TEST (LfoWaves, KeyValuesOfEveryConstruction)
{
    for (const auto& c : keyValues)
        EXPECT_NEAR (lfoWaveValue (c.shape, c.phase, c.seed), c.expected, c.tolerance)
            << "shape " << c.shape << " phase " << c.phase << " seed " << c.seed;
}

TEST (LfoWaves, EveryShapeStaysInItsRangeForAnySeed)
{
    // The second and third seeds are the offsets used for an LFO's other two outputs. 617.9 is
    // close to the largest seed reached before the wrap after a thousand cycles, and 1.0e30 is far
    // beyond it.
    const float seeds[] = { 0.0f, 0.6180339f, 1.2360679f, 300.5f, 617.9f, 1.0e30f };
    for (int shape = 0; shape < numLfoWaveShapes; ++shape)
        for (float seed : seeds)
            for (int i = 0; i <= 4096; ++i)
            {
                // The last step passes a phase of exactly 1, which has to wrap to 0.
                const float v = lfoWaveValue (shape, static_cast<float> (i) / 4096.0f, seed);
                ASSERT_TRUE (std::isfinite (v)) << "shape " << shape;
                ASSERT_LE (std::abs (v), maxAbsFor (shape)) << "shape " << shape << " step " << i << " seed " << seed;
            }
}

TEST (LfoWaves, OnlyTheFractionalPhaseCounts)
{
    for (int shape = 0; shape < numLfoWaveShapes; ++shape)
    {
        // These phases are exact in binary, so their fractional parts are all exactly 0.25 and the
        // results can be compared without a tolerance.
        const float reference = lfoWaveValue (shape, 0.25f, 2.5f);
        EXPECT_EQ (lfoWaveValue (shape, 1.25f, 2.5f), reference) << "shape " << shape;
        // A negative phase wraps upwards: -0.75 less its floor of -1 is 0.25. Truncating towards
        // zero would leave it negative.
        EXPECT_EQ (lfoWaveValue (shape, -0.75f, 2.5f), reference) << "shape " << shape;
        EXPECT_EQ (lfoWaveValue (shape, 7.25f, 2.5f), reference) << "shape " << shape;
    }
}

TEST (LfoWaves, OutOfRangeShapesFallBackToTheEnds)
{
    for (float phase : { 0.0f, 0.1f, 0.37f, 0.8f })
    {
        EXPECT_EQ (lfoWaveValue (-3, phase, 0.0f), lfoWaveValue (0, phase, 0.0f));
        EXPECT_EQ (lfoWaveValue (40, phase, 0.0f), lfoWaveValue (19, phase, 0.0f));
    }
}

TEST (LfoWaves, BrokenPhaseOrSeedGivesAFiniteValue)
{
    // 3.0e38 is finite, but merely doubling it overflows a float.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f };
    for (int shape = 0; shape < numLfoWaveShapes; ++shape)
        for (float x : bad)
        {
            // Phase and seed are broken one at a time, so a failure shows which of them got
            // through.
            EXPECT_TRUE (std::isfinite (lfoWaveValue (shape, x, 0.0f))) << "shape " << shape;
            EXPECT_TRUE (std::isfinite (lfoWaveValue (shape, 0.3f, x))) << "shape " << shape;
        }
}

// The seed grows by 0.6180339 per cycle; the random walks must run on across the cycle boundary.
TEST (LfoWaves, RandomWalksContinueAcrossCycles)
{
    for (int shape : { 15, 16 })
        for (float seed : { 0.0f, 0.6180339f * 7.0f, 0.6180339f * 400.0f })
        {
            const float endOfCycle = lfoWaveValue (shape, 0.99999f, seed);
            // The start of the next cycle is phase 0 with the seed one step on. The tolerance
            // covers the small stretch of phase left before the boundary and the coarser rounding
            // of large seeds.
            const float startOfNext = lfoWaveValue (shape, 0.0f, seed + 0.6180339f);
            EXPECT_NEAR (endOfCycle, startOfNext, 2e-3f) << "shape " << shape << " seed " << seed;
        }
}

// The sample-and-hold steps sixteen times a cycle and its offset moves with the cycle.
TEST (LfoWaves, SampleAndHoldStepsThroughItsTable)
{
    for (int step = 0; step < 16; ++step)
    {
        // The middle of a step, clear of rounding at its edges: step 0 is read at 0.03125.
        const float phase = (static_cast<float> (step) + 0.5f) / 16.0f;
        EXPECT_EQ (lfoWaveValue (14, phase, 0.0f), sampleHoldSteps[static_cast<std::size_t> (step)]);
        // One cycle later the table is read four entries further on, wrapping at 16: step 0 reads
        // entry 4 and step 13 reads entry 1.
        EXPECT_EQ (lfoWaveValue (14, phase, 0.6180339f), sampleHoldSteps[static_cast<std::size_t> ((step + 4) & 15)]);
    }
}

TEST (LfoWaves, DivisionTableGivesTheNoteValues)
{
    EXPECT_EQ (lfoDivisionBeats[11], 4.0);
    EXPECT_NEAR (lfoDivisionBeats[12], 4.0 * 1.6180339887498949, 1e-12);
    // At 120 BPM a beat lasts 0.5 s, so this division takes 3.236 s per cycle, which is the same
    // rate as the free-running LFO's 0.309 Hz.
    EXPECT_NEAR (1.0 / (0.5 * lfoDivisionBeats[12]), 0.3090169943749474, 1e-15);
}
