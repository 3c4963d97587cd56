#include "primitives/SmallAngleSinCos.h"

#include <gtest/gtest.h>

#include <cmath>

// smallAngleSinCos stands in for the library's sin and cos of turns within +-pi/2: across that
// range it must stay within about two float steps below 1 (5.96e-8 each) of the exact values, keep sine odd and cosine
// even, and give the exact values at zero.
TEST (SmallAngleSinCos, MatchesTheExactFunctionsWithinFloatRounding)
{
    constexpr double halfPi = 1.5707963267948966;
    constexpr int steps = 1 << 20;
    double worstSine = 0.0, worstCosine = 0.0;
    float worstSineAt = 0.0f, worstCosineAt = 0.0f;
    for (int n = 0; n <= steps; ++n)
    {
        const auto x = static_cast<float> (halfPi * static_cast<double> (n) / steps);
        float s = 0.0f, c = 0.0f, sNeg = 0.0f, cNeg = 0.0f;
        smallAngleSinCos (x, s, c);
        smallAngleSinCos (-x, sNeg, cNeg);
        ASSERT_EQ (sNeg, -s) << "at " << x;
        ASSERT_EQ (cNeg, c) << "at " << x;
        const double sineError = std::abs (static_cast<double> (s) - std::sin (static_cast<double> (x)));
        const double cosineError = std::abs (static_cast<double> (c) - std::cos (static_cast<double> (x)));
        if (sineError > worstSine)
        {
            worstSine = sineError;
            worstSineAt = x;
        }
        if (cosineError > worstCosine)
        {
            worstCosine = cosineError;
            worstCosineAt = x;
        }
    }
    EXPECT_LE (worstSine, 1.5e-7) << "at " << worstSineAt;
    EXPECT_LE (worstCosine, 1.5e-7) << "at " << worstCosineAt;

    float s = 1.0f, c = 0.0f;
    smallAngleSinCos (0.0f, s, c);
    EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (c, 1.0f);
}

// sineOfTurns stands in for the library's sine of 2 pi u for oscillator phases: within a few
// float steps of the exact value over several turns either side of zero, in every lane, exact at
// the half turns and a float step from +-1 at the quarter turns.
TEST (SmallAngleSinCos, SineOfTurnsMatchesTheExactSineInEveryLane)
{
    constexpr double twoPi = 6.283185307179586;
    constexpr int steps = 1 << 20;
    double worst = 0.0;
    float worstAt = 0.0f;
    for (int n = 0; n < steps; ++n)
    {
        const auto u = static_cast<float> (-2.0 + 5.0 * static_cast<double> (n) / steps);
        const float lanes[4] { u, u + 0.125f, -u, 0.5f * u };
        alignas (16) float values[4];
        sineOfTurns (FloatLanes::load (lanes)).store (values);
        for (int k = 0; k < 4; ++k)
        {
            const double error = std::abs (static_cast<double> (values[k]) - std::sin (twoPi * static_cast<double> (lanes[k])));
            if (error > worst)
            {
                worst = error;
                worstAt = lanes[k];
            }
        }
    }
    EXPECT_LE (worst, 2.0e-7) << "at " << worstAt;

    alignas (16) float values[4];
    sineOfTurns (FloatLanes::of (0.0f, 0.25f, 0.5f, -0.25f)).store (values);
    EXPECT_EQ (values[0], 0.0f);
    EXPECT_NEAR (values[1], 1.0f, 1.2e-7f);
    EXPECT_EQ (values[2], 0.0f);
    EXPECT_NEAR (values[3], -1.0f, 1.2e-7f);
}
