#include "firstbank/FirstBankLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

// The lane sine and cosine stand in for std::sin / std::cos where the first bank turns many taps
// per sample, so they must stay within float rounding of the exact values across every quarter
// turn of the range they serve (a wrong quadrant or reduction step shows as an error near 1).
TEST (SinCosLanes, StayWithinTwoRoundingStepsOfTheExactValues)
{
    struct Range
    {
        float from, to;
    };
    const Range ranges[] { { 0.0f, 0.8f }, { 0.0f, 16.0f }, { 16.0f, 128.0f }, { 128.0f, 1000.0f } };
    constexpr int steps = 200000;
    constexpr double tolerance = 1.2e-7; // two float rounding steps at 1

    for (const Range& range : ranges)
    {
        double worst = 0.0;
        float worstAngle = 0.0f;
        for (int i = 0; i < steps; i += 8)
        {
            float angle[8], sine[8], cosine[8];
            for (std::size_t k = 0; k < 8; ++k)
                angle[k] = range.from + (range.to - range.from) * static_cast<float> (i + static_cast<int> (k)) / steps;
            sinCosLanes<8> (angle, sine, cosine);
            for (std::size_t k = 0; k < 8; ++k)
            {
                const double a = angle[k];
                const double error = std::max (std::fabs (sine[k] - std::sin (a)), std::fabs (cosine[k] - std::cos (a)));
                if (error > worst)
                {
                    worst = error;
                    worstAngle = angle[k];
                }
            }
        }
        EXPECT_LE (worst, tolerance) << "angles " << range.from << " to " << range.to << ", worst at " << worstAngle;
    }
}

// The lane power of two stands in for std::exp2 on exponents in [0, 1]; rounded once from a
// polynomial far more accurate than float, it must stay within one rounding step of the exact value.
TEST (Exp2Lanes, StaysWithinOneRoundingStepOfTheExactValue)
{
    constexpr int steps = 400000;
    double worst = 0.0;
    float worstExponent = 0.0f;
    for (int i = 0; i <= steps; i += 4)
    {
        float exponent[4], power[4];
        for (std::size_t k = 0; k < 4; ++k)
            exponent[k] = std::min (1.0f, static_cast<float> (i + static_cast<int> (k)) / steps);
        exp2Lanes<4> (exponent, power);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double exact = std::exp2 (static_cast<double> (exponent[k]));
            const double error = std::fabs (power[k] - exact) / exact;
            if (error > worst)
            {
                worst = error;
                worstExponent = exponent[k];
            }
        }
    }
    EXPECT_LE (worst, 6.0e-8) << "worst at " << worstExponent; // half a float step, relative
}

// The lane tangent stands in for the prewarped gain of band-passes set well below the rate; over
// the angles it serves it must stay within float rounding of the exact value.
TEST (SmallAngleTanLanes, StaysWithinTwoRoundingStepsOfTheExactValue)
{
    constexpr int steps = 400000;
    double worst = 0.0;
    float worstAngle = 0.0f;
    for (int i = 0; i <= steps; i += 4)
    {
        float angle[4], tangent[4];
        for (std::size_t k = 0; k < 4; ++k)
            angle[k] = std::min (0.25f, 0.25f * static_cast<float> (i + static_cast<int> (k)) / steps);
        smallAngleTanLanes<4> (angle, tangent);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double exact = std::tan (static_cast<double> (angle[k]));
            const double error = exact > 0.0 ? std::fabs (tangent[k] - exact) / exact : std::fabs (tangent[k]);
            if (error > worst)
            {
                worst = error;
                worstAngle = angle[k];
            }
        }
    }
    EXPECT_LE (worst, 1.2e-7) << "worst at " << worstAngle; // two float steps, relative
}
