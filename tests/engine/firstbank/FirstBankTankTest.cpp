#include "AllocationGuard.h"
#include "Denormals.h"
#include "firstbank/FirstBankTestRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using firstbanktest::Rig;

namespace
{
constexpr int conchShell = 6; // runs on the shared tank; any tank user gives the tank a rate

// Fills every slot of a line so that a read at any delay returns `value`.
void fillLine (DelayLine& line, float value)
{
    for (int i = 0; i < line.length; ++i)
        line.write (value);
}

struct TankRig
{
    TankRig() : rig (conchShell, 1) {}
    ReverbEngine& engine() { return *rig.engine; }
    Rig rig;
};
} // namespace

TEST (ClassicsTank, SilentInputAndNoFeedbackOnlyDrainsTheLines)
{
    testsupport::ScopedFlushDenormals ftz;
    TankRig t;
    auto& e = t.engine();
    for (int i = 0; i < 8; ++i)
        fillLine (e.tankLines[i], 0.25f * static_cast<float> (i + 1));

    float outL = 0.0f, outR = 0.0f;
    EXPECT_NO_ALLOCATION (e.processClassicsTank (0.0f, 0.0f, outL, outR, 1.0f, 0.0f, 8000.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NE (outL, 0.0f); // what was in the lines
    EXPECT_NE (outR, 0.0f);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (e.tankFeedback[k], 0.0f) << k;
        EXPECT_EQ (e.tankLines[k].readCubic (0.0f), 0.0f) << k;
    }
}

TEST (ClassicsTank, EqualLinesFeedBackThemselvesTimesFeedback)
{
    testsupport::ScopedFlushDenormals ftz;
    TankRig t;
    auto& e = t.engine();
    for (auto& line : e.tankLines)
        fillLine (line, 0.5f);

    const float feedback = 0.7f;
    float outL = 0.0f, outR = 0.0f;
    EXPECT_NO_ALLOCATION (e.processClassicsTank (0.0f, 0.0f, outL, outR, 1.0f, feedback, 8000.0f, 0.0f, 0.0f, 0.0f));

    // Every line read the same y; the left output weighs lines 0, 2, 4, 6 by 1, -0.78, 0.618, -0.5.
    const float y = outL / (0.55f * (1.0f - 0.78f + 0.618f - 0.5f));
    EXPECT_GT (y, 0.0f);
    EXPECT_NEAR (outR, outL, 1e-6f);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (e.tankFeedback[k], y * feedback, 1e-5f) << k;
}

TEST (ClassicsTank, ZeroSumPatternIsFedBackInverted)
{
    testsupport::ScopedFlushDenormals ftz;
    TankRig t;
    auto& e = t.engine();
    // +Y on even lines and -Y on odd lines: the eight reads sum to zero.
    for (int i = 0; i < 8; ++i)
        fillLine (e.tankLines[i], (i & 1) == 0 ? 0.5f : -0.5f);

    const float feedback = 0.6f;
    float outL = 0.0f, outR = 0.0f;
    EXPECT_NO_ALLOCATION (e.processClassicsTank (0.0f, 0.0f, outL, outR, 1.0f, feedback, 8000.0f, 0.0f, 0.0f, 0.0f));

    const float y = outL / (0.55f * (1.0f - 0.78f + 0.618f - 0.5f)); // the even lines' read
    EXPECT_GT (y, 0.0f);
    EXPECT_NEAR (outR, -outL, 1e-6f);
    for (int k = 0; k < 8; ++k)
    {
        const float yk = (k & 1) == 0 ? y : -y;
        EXPECT_NEAR (e.tankFeedback[k], -yk * feedback, 1e-5f) << k;
    }
}

TEST (ClassicsTank, LargeValuesAreSoftLimitedBeforeTheWrite)
{
    testsupport::ScopedFlushDenormals ftz;
    TankRig t;
    auto& e = t.engine();
    float outL = 0.0f, outR = 0.0f;
    // 0.35 a = 3 on line 0; line 4 takes 0.618034 of it (1.854, inside the limit).
    EXPECT_NO_ALLOCATION (e.processClassicsTank (3.0f / 0.35f, 0.0f, outL, outR, 1.0f, 0.5f, 8000.0f, 0.0f, 0.0f, 0.0f));
    const float limited = 2.5f * std::tanh (1.2f);
    EXPECT_NEAR (e.tankFeedback[0], limited, 1e-5f);
    EXPECT_NEAR (e.tankLines[0].readCubic (0.0f), limited, 1e-5f);
    EXPECT_NEAR (e.tankFeedback[4], 3.0f * 0.618034f, 1e-5f);
    EXPECT_EQ (e.tankFeedback[1], 0.0f);

    // A non-finite feed is written as silence, never carried into the loop.
    EXPECT_NO_ALLOCATION (e.processClassicsTank (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                                 outL, outR, 1.0f, 0.5f, 8000.0f, 0.0f, 0.0f, 0.0f));
    for (float value : e.tankFeedback)
        EXPECT_TRUE (std::isfinite (value));
    EXPECT_TRUE (std::isfinite (outL) && std::isfinite (outR));
}

TEST (RampAccumulator, FallingBelowZeroClimbsBackToEightThenFollowsTheStep)
{
    RampAccumulator ramp;
    const float riseStep = 0.5f;
    ramp.advance (-0.1f, riseStep);
    EXPECT_TRUE (ramp.rising);
    EXPECT_EQ (ramp.value, 0.0f);
    for (int i = 0; i < 15; ++i)
        ramp.advance (-0.1f, riseStep);
    EXPECT_TRUE (ramp.rising);
    ramp.advance (-0.1f, riseStep); // the 16th rise (8 / 0.5) reaches the top
    EXPECT_FALSE (ramp.rising);
    EXPECT_EQ (ramp.value, 8.0f);
    ramp.advance (-0.1f, riseStep);
    EXPECT_NEAR (ramp.value, 7.9f, 1e-6f);

    RampAccumulator capped;
    capped.advance (20.0f, riseStep);
    EXPECT_EQ (capped.value, 8.0f);
    capped.advance (std::numeric_limits<float>::quiet_NaN(), riseStep);
    EXPECT_EQ (capped.value, 0.0f);
    EXPECT_FALSE (capped.rising);
}

TEST (QuasiRandomLfo, StaysWithinUnitRangeOverTheWholeSpinCycle)
{
    testsupport::ScopedFlushDenormals ftz;
    Rig rig (9, 2); // "10. Vesmer Studio Classics", random hall
    auto& e = *rig.engine;
    float lowest = 1.0f, highest = -1.0f;
    EXPECT_NO_ALLOCATION (
        for (int i = 0; i < 400000; ++i) {
            e.hallSpin = 618.0f * static_cast<float> (i) / 400000.0f;
            for (float a : { 0.0f, 1.618f, 3.236f, 4.854f })
            {
                const float value = e.quasiRandomLfo (a);
                lowest = std::min (lowest, value);
                highest = std::max (highest, value);
            }
        });
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LE (highest, 1.0f);
    // Its three partials are phase-locked (0.381966 + 0.618034 = 1), so only the top reaches 1.
    EXPECT_GT (highest, 0.95f);
    EXPECT_LT (lowest, -0.5f);
}

// The random hall's waves come from straight-line segments between values worked out exactly at
// their ends. Against the waves computed in double they must be no further off than working each
// sample out in float already is (its argument's rounding), also across the spin's wrap and a
// change of its step.
TEST (StudioHallModulation, SegmentsAreAsCloseAsSampleBySampleEvaluation)
{
    auto engine = std::make_unique<ReverbEngine>();
    auto& e = *engine;
    e.hallSpin = 617.9;
    static constexpr double offsets[4] { 0.0, 1.618, 3.236, 4.854 };
    const auto wave = [] (double a, double spin)
    {
        const double t = 6.283185307179586 * (a + spin);
        return 0.45 * std::sin (0.381966 * t) + 0.33 * std::cos (0.618034 * t) + 0.22 * std::sin (t);
    };
    double worstSegment = 0.0, worstSampleBySample = 0.0;
    alignas (16) float ahead[4][4] {};
    for (int i = 0; i < 400000; ++i)
    {
        const double step = i < 200000 ? 0.42 * 1.75 / 48000.0 : 0.42 * 0.25 / 96000.0;
        if (i == 200000)
            e.hallSegmentIndex = ReverbEngine::hallSegmentLength; // a new block with another step
        e.hallSpin += step;
        if (e.hallSpin >= 618.0)
            e.hallSpin -= 618.0;
        const HallWaves waves = e.hallModulation (step);
        const float (&q)[4] = waves.q;
        // The waves worked out ahead at a run's first sample are the ones each of its four samples
        // then gets.
        if (waves.segmentSample >= 0 && (waves.segmentSample & 3) == 0)
        {
            const std::array<FloatLanes, 4> lanes = e.hallModulationAhead (waves.segmentSample);
            for (std::size_t k = 0; k < 4; ++k)
                lanes[k].store (ahead[k]);
        }
        if (waves.segmentSample >= 0)
        {
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_EQ (ahead[k][waves.segmentSample & 3], q[k]) << "sample " << i << " wave " << k;
        }
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double exact = wave (offsets[k], e.hallSpin);
            worstSegment = std::max (worstSegment, std::abs (q[k] - exact));
            worstSampleBySample = std::max (worstSampleBySample,
                                            std::abs (ReverbEngine::quasiRandomLfoAt (static_cast<float> (offsets[k]), e.hallSpin) - exact));
        }
    }
    EXPECT_LE (worstSegment, worstSampleBySample + 1.0e-6);
}
