#include "channel/FloatSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Distance of a float result from the exact value, in units of the last place of the rounded exact value.
double ulpError (float got, double exact)
{
    const float rounded = static_cast<float> (exact);
    const double ulp = static_cast<double> (std::nextafter (std::fabs (rounded), std::numeric_limits<float>::infinity())) - std::fabs (rounded);
    return std::fabs (static_cast<double> (got) - exact) / std::max (ulp, 1.0e-45);
}
} // namespace

// Every 251st float from 0 up to 10 (both signs): the curves stand in for the exact tanh in the
// preamp, the panners, the output clip and the ring modulator, so they must stay at float
// rounding, including the change of form at 0.75 and the flat top.
TEST (FloatSaturation, TanhStaysWithinRoundingOfTheExactValue)
{
    const struct
    {
        const char* name;
        float (*curve) (float);
        double limit;
    } curves[] { { "tanhFloat", [] (float x) { return tanhFloat (x); }, 1.2 },
                 { "tanhFloatPaired", [] (float x) { return tanhFloatPaired (x); }, 1.2 } };
    for (const auto& c : curves)
    {
        double worst = 0.0;
        float worstAt = 0.0f;
        for (uint32_t bits = 0;; bits += 251)
        {
            float x;
            std::memcpy (&x, &bits, sizeof x);
            if (! (x < 10.0f))
                break;
            for (const float v : { x, -x })
            {
                const double e = ulpError (c.curve (v), std::tanh (static_cast<double> (v)));
                if (e > worst)
                {
                    worst = e;
                    worstAt = v;
                }
            }
        }
        EXPECT_LE (worst, c.limit) << c.name << " at " << worstAt;
    }
}

TEST (FloatSaturation, TanhEdgesAndExp)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float (*curve) (float) : { +[] (float x) { return tanhFloat (x); }, +[] (float x) { return tanhFloatPaired (x); } })
    {
        EXPECT_EQ (curve (inf), 1.0f);
        EXPECT_EQ (curve (-inf), -1.0f);
        EXPECT_EQ (curve (1.0e30f), 1.0f);
        EXPECT_TRUE (std::isnan (curve (std::numeric_limits<float>::quiet_NaN())));
        EXPECT_EQ (curve (0.0f), 0.0f);
    }

    // The exponential over the range the curve uses (up to e^19).
    for (float y = -19.0f; y <= 19.0f; y += 0.01f)
        EXPECT_LE (ulpError (expFloat (y), std::exp (static_cast<double> (y))), 1.5) << "e^" << y;
}

// The four-lane curve stands in for tanhFloat where whole blocks saturate at once, so it must give
// tanhFloat's value bit for bit: every 499th float of both signs (zero, subnormals, the change of
// form at 0.75, the flat top from 9.5, the infinities) and NaN, in every lane position.
TEST (FloatSaturation, FourLaneTanhEqualsTheSingleCurve)
{
    std::vector<float> inputs { std::numeric_limits<float>::quiet_NaN(), 0.75f, -0.75f, 9.5f, -9.5f,
                                std::nextafter (0.75f, 0.0f), std::nextafter (9.5f, 0.0f) };
    for (uint64_t bits = 0; bits <= 0x7f800000u; bits += 499)
    {
        float x;
        const auto b = static_cast<uint32_t> (bits);
        std::memcpy (&x, &b, sizeof x);
        inputs.push_back (x);
        inputs.push_back (-x);
    }
    inputs.push_back (std::numeric_limits<float>::infinity());
    inputs.push_back (-std::numeric_limits<float>::infinity());

    std::size_t mismatches = 0;
    for (std::size_t start = 0; start < inputs.size(); ++start)
    {
        // A sliding window puts every value through all four lanes.
        float lanes[4];
        for (std::size_t k = 0; k < 4; ++k)
            lanes[k] = inputs[(start + k) % inputs.size()];
        tanhFloat4 (lanes);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const float expected = tanhFloat (inputs[(start + k) % inputs.size()]);
            if (std::memcmp (&expected, &lanes[k], sizeof expected) != 0 && mismatches++ < 5)
                ADD_FAILURE() << "tanh (" << inputs[(start + k) % inputs.size()] << "): " << lanes[k] << " instead of " << expected;
        }
    }
    EXPECT_EQ (mismatches, 0u);
}

// The sine stands in for the library's in the console-bus preamp curve, whose argument stays within
// +-40: every 97th float up to 100 (both signs) must stay at float rounding, the turn points at odd
// multiples of pi/2 and the sign changes at multiples of pi included, and the lane form must give
// the single form's value bit for bit in every lane.
TEST (FloatSaturation, SineStaysWithinRoundingAndLanesMatch)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    std::size_t laneMismatches = 0;
    for (uint32_t bits = 0;; bits += 97)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        if (! (x <= 100.0f))
            break;
        const float pair[4] { x, -x, 0.5f * x, -2.0f * x };
        alignas (16) float lanes[4];
        sinLanes (FloatLanes::load (pair)).store (lanes);
        for (int k = 0; k < 4; ++k)
        {
            const float single = sinFloat (pair[k]);
            if (std::memcmp (&single, &lanes[k], sizeof single) != 0 && laneMismatches++ < 5)
                ADD_FAILURE() << "sin (" << pair[k] << "): lane " << lanes[k] << ", single " << single;
            if (std::fabs (pair[k]) > 100.0f)
                continue;
            const double e = ulpError (single, std::sin (static_cast<double> (pair[k])));
            if (e > worst)
            {
                worst = e;
                worstAt = pair[k];
            }
        }
    }
    EXPECT_LE (worst, 2.2) << "at " << worstAt;
    EXPECT_EQ (laneMismatches, 0u);
    EXPECT_EQ (sinFloat (0.0f), 0.0f);
    EXPECT_FALSE (std::isfinite (sinFloat (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE (std::isfinite (sinFloat (std::numeric_limits<float>::infinity())));
}
