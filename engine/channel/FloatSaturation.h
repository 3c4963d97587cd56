#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Saturation curves of the engine's own channel (preamp, panners, output clip) worked out in
// float. They run several times per sample, and the double-precision forms cost a double division
// or a library exp each; these stay within a little over one unit in the last place of the exact
// value.

// e^y for |y| below about 87: 2^k times a degree-7 Taylor polynomial of the remainder, which lies
// within ln 2 / 2 of zero, where the polynomial's error is below float rounding.
inline float expFloat (float y) noexcept
{
    constexpr float shifter = 12582912.0f; // 1.5 x 2^23: adding and removing it rounds to an integer
    const float k = (y * 1.44269504088896341f + shifter) - shifter;
    // ln 2 in two parts, the first exact in few bits, so k x ln 2 comes off without rounding.
    const float r = (y - k * 0.693359375f) + k * 2.12194440e-4f;
    const float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f
                    + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
    const int32_t bits = (static_cast<int32_t> (k) + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// Hyperbolic tangent within 1.14 units in the last place of the exact value (checked over every
// float). Below 0.75 a [7/6] Pade form written as x minus a small correction, so the correction's
// rounding hardly reaches the result; above, 1 - 2 / (e^2|x| + 1). NaN stays NaN; beyond 9.5 the
// value is +-1 in float.
inline float tanhFloat (float x) noexcept
{
    const float a = std::fabs (x);
    if (a < 0.75f)
    {
        const float s = x * x;
        const float q = (45045.0f + s * (2772.0f + 27.0f * s)) / (135135.0f + s * (62370.0f + s * (3150.0f + 28.0f * s)));
        return x - x * s * q;
    }
    if (a < 9.5f)
        return std::copysign (1.0f - 2.0f / (expFloat (a + a) + 1.0f), x);
    return std::isnan (x) ? x : std::copysign (1.0f, x);
}
