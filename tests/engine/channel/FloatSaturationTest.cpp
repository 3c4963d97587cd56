#include "channel/FloatSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// Every 251st float from 0 up to 10 (both signs): the curve stands in for the exact tanh in the
// preamp, the panners and the output clip, so it must stay at float rounding, including the
// change of form at 0.75 and the flat top.
TEST (FloatSaturation, TanhStaysWithinRoundingOfTheExactValue)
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
            const double e = ulpError (tanhFloat (v), std::tanh (static_cast<double> (v)));
            if (e > worst)
            {
                worst = e;
                worstAt = v;
            }
        }
    }
    EXPECT_LE (worst, 1.2) << "at " << worstAt;
}

TEST (FloatSaturation, TanhEdgesAndExp)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (tanhFloat (inf), 1.0f);
    EXPECT_EQ (tanhFloat (-inf), -1.0f);
    EXPECT_EQ (tanhFloat (1.0e30f), 1.0f);
    EXPECT_TRUE (std::isnan (tanhFloat (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (tanhFloat (0.0f), 0.0f);

    // The exponential over the range the curve uses (up to e^19).
    for (float y = -19.0f; y <= 19.0f; y += 0.01f)
        EXPECT_LE (ulpError (expFloat (y), std::exp (static_cast<double> (y))), 1.5) << "e^" << y;
}
