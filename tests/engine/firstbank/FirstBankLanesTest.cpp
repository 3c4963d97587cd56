#include "firstbank/FirstBankLanes.h"
#include "firstbank/FirstBankTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Phases i .. i + 3 of a cycle cut into `steps`, held at 1 past its end.
void cyclePhases (int i, int steps, float (&phase)[4])
{
    for (std::size_t k = 0; k < 4; ++k)
        phase[k] = std::min (1.0f, static_cast<float> (i + static_cast<int> (k)) / static_cast<float> (steps));
}
} // namespace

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

// Four angles at a time go through SSE2 lanes, odd counts through the plain loop: both must give
// the same values bit for bit, in every quarter turn, at the quarter turns' edges and at 0.
TEST (SinCosLanes, FourAtATimeEqualOneAtATime)
{
    std::vector<float> angles { 0.0f, 0.78539813f, 0.78539819f, 1.5707963f, 2.3561945f, 3.1415927f, 4.712389f, 6.2831855f };
    for (int i = 0; i < 40000; ++i)
        angles.push_back (0.025f * static_cast<float> (i) + 0.0001f * static_cast<float> (i % 7));
    for (std::size_t i = 0; i + 4 <= angles.size(); i += 4)
    {
        float sine[4], cosine[4];
        sinCosLanes<4> (angles.data() + i, sine, cosine);
        for (std::size_t k = 0; k < 4; ++k)
        {
            float single[1], singleCosine[1];
            sinCosLanes<1> (angles.data() + i + k, single, singleCosine);
            ASSERT_EQ (std::memcmp (&sine[k], single, sizeof (float)), 0) << angles[i + k];
            ASSERT_EQ (std::memcmp (&cosine[k], singleCosine, sizeof (float)), 0) << angles[i + k];
        }
    }
}

// An LFO's sine and its cosine partner a fixed angle ahead, over the whole cycle: the partner is
// turned from the phase's own sine and cosine, so a wrong sign or swapped term in the turn shows as
// an error near 1. Both must come within a few float steps of the exact values (rounding 2 pi p
// alone moves them by up to half a step at 2 pi).
TEST (PhaseSineAndShiftedCosine, StayWithinFloatRoundingOfTheExactValues)
{
    const float shifts[] { 2.399963f, 0.0f, 1.5707964f, -3.0f };
    constexpr int steps = 200000;
    constexpr double tolerance = 6.0e-7;
    for (const float shift : shifts)
    {
        const auto cosShift = static_cast<float> (std::cos (static_cast<double> (shift)));
        const auto sinShift = static_cast<float> (std::sin (static_cast<double> (shift)));
        double worst = 0.0;
        float worstPhase = 0.0f;
        for (int i = 0; i <= steps; i += 4)
        {
            float phase[4], sine[4], cosine[4];
            cyclePhases (i, steps, phase);
            phaseSineAndShiftedCosine (phase, cosShift, sinShift, sine, cosine);
            for (std::size_t k = 0; k < 4; ++k)
            {
                const double angle = 6.283185307179586 * static_cast<double> (phase[k]);
                const double error = std::max (std::fabs (sine[k] - std::sin (angle)),
                                               std::fabs (cosine[k] - std::cos (angle + static_cast<double> (shift))));
                if (error > worst)
                {
                    worst = error;
                    worstPhase = phase[k];
                }
            }
        }
        EXPECT_LE (worst, tolerance) << "shift " << shift << ", worst at phase " << worstPhase;
    }
}

// The engine LFO on lanes stands in for the engine's own outputs, std::sin (2 pi p) and
// std::cos (2 pi p + 2.399963) in float: over the cycle it must stay within a few float steps of
// them (a wrong constant for the partner's angle shows as an error far above that).
TEST (EngineLfoLanes, FollowTheEnginesSineAndItsPartner)
{
    constexpr int steps = 100000;
    double worst = 0.0;
    for (int i = 0; i <= steps; i += 4)
    {
        float phase[4], sine[4], cosine[4];
        cyclePhases (i, steps, phase);
        engineLfoLanes (phase, sine, cosine);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const float angle = 6.283185307179586f * phase[k];
            worst = std::max ({ worst, static_cast<double> (std::fabs (sine[k] - std::sin (angle))),
                                static_cast<double> (std::fabs (cosine[k] - std::cos (angle + 2.399963f))) });
        }
    }
    EXPECT_LE (worst, 6.0e-7);
}

// Lane functions standing in for exact ones over the range each serves: the power of two for
// std::exp2 on exponents in [0, 1] (rounded once from a polynomial far more accurate than float,
// so within half a float step), and the tangent for the prewarped gain of band-passes set well
// below the rate (within two float steps). Errors are relative.
TEST (LaneFunctions, StayWithinFloatRoundingOfTheExactValues)
{
    struct Case
    {
        const char* name;
        void (*lanes) (const float*, float*);
        double (*exact) (double);
        float rangeEnd;
        double tolerance;
    };
    const Case cases[] {
        { "exp2Lanes", [] (const float* x, float* y) { exp2Lanes<4> (x, y); }, [] (double x) { return std::exp2 (x); }, 1.0f, 6.0e-8 },
        { "smallAngleTanLanes", [] (const float* x, float* y) { smallAngleTanLanes<4> (x, y); }, [] (double x) { return std::tan (x); },
          0.25f, 1.2e-7 },
    };
    constexpr int steps = 400000;
    for (const Case& c : cases)
    {
        double worst = 0.0;
        float worstInput = 0.0f;
        for (int i = 0; i <= steps; i += 4)
        {
            float input[4], output[4];
            for (std::size_t k = 0; k < 4; ++k)
                input[k] = std::min (c.rangeEnd, c.rangeEnd * static_cast<float> (i + static_cast<int> (k)) / steps);
            c.lanes (input, output);
            for (std::size_t k = 0; k < 4; ++k)
            {
                const double exact = c.exact (static_cast<double> (input[k]));
                const double error = exact > 0.0 ? std::fabs (output[k] - exact) / exact : std::fabs (output[k]);
                if (error > worst)
                {
                    worst = error;
                    worstInput = input[k];
                }
            }
        }
        EXPECT_LE (worst, c.tolerance) << c.name << ", worst at " << worstInput;
    }
}

// A band-pass's gains worked out lane by lane must be what the filter's own exact set-up gives
// (within float rounding where the small-angle prewarp serves, exactly where it cannot), and each
// lane's gains must not depend on its neighbours, or a run of samples would ring differently from
// the same samples one at a time.
TEST (BandPassGainsLaneByLane, FollowTheExactGainsAndKeepEachLaneToItself)
{
    struct Case
    {
        float rate;
        float frequency[4];
        float q[4];
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] {
        { 48000.0f, { 360.0f, 582.5f, 220.0f, 355.9f }, { 2.0f, 5.2f, 1.85f, 1.85f } },  // every angle small
        { 8000.0f, { 600.0f, 700.0f, 2000.0f, 3900.0f }, { 2.0f, 0.3f, 1.85f, 3.0f } },  // small and wide mixed
        { 48000.0f, { 5.0f, nan, 30000.0f, 19000.0f }, { 1.0f, 2.0f, 0.1f, 4.0f } },     // floor, NaN, top clamp
    };
    for (const Case& c : cases)
    {
        const float prewarpScale = static_cast<float> (3.1415926535897932384626433832795 / static_cast<double> (c.rate));
        FloatLanes a[3];
        bandPassGainsLaneByLane (FloatLanes::load (c.frequency), FloatLanes::load (c.q), c.rate, prewarpScale, a[0], a[1], a[2]);
        for (int k = 0; k < 4; ++k)
        {
            const SvfGains exact = SvfGains::at (c.frequency[k], c.q[k], c.rate, 20.0f);
            const float expected[3] { exact.a1, exact.a2, exact.a3 };
            const float fc = std::clamp (c.frequency[k] >= 20.0f ? c.frequency[k] : 20.0f, 20.0f, 0.42f * c.rate);
            const bool small = prewarpScale * fc <= 0.25f;
            // The same setting in every lane gives the same gains.
            FloatLanes alone[3];
            bandPassGainsLaneByLane (FloatLanes::splat (c.frequency[k]), FloatLanes::splat (c.q[k]), c.rate, prewarpScale, alone[0],
                                     alone[1], alone[2]);
            for (std::size_t j = 0; j < 3; ++j)
            {
                const float got = a[j][k];
                if (small)
                {
                    EXPECT_NEAR (got, expected[j], 4.0e-7f * std::fabs (expected[j])) << c.frequency[k] << " Hz, gain " << j;
                }
                else
                {
                    EXPECT_EQ (got, expected[j]) << c.frequency[k] << " Hz, gain " << j;
                }
                const float byItself = alone[j][0];
                EXPECT_EQ (std::memcmp (&got, &byItself, sizeof got), 0) << c.frequency[k] << " Hz, gain " << j;
            }
        }
    }
}
