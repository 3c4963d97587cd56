#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "primitives/FloatLanes.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define VESMER_SATURATION_SSE2 1
#endif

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

// tanhFloat with each form's polynomials taken in pairs (x^2 and x^4 terms side by side) rather
// than nested: the same curve within rounding (not bit for bit), and about half the wait, for a
// sample that runs several tanh stages one after another.
inline float tanhFloatPaired (float x) noexcept
{
    const float a = std::fabs (x);
    if (a < 0.75f)
    {
        const float s = x * x;
        const float s2 = s * s;
        const float q = ((45045.0f + 2772.0f * s) + 27.0f * s2) / ((135135.0f + 62370.0f * s) + s2 * (3150.0f + 28.0f * s));
        return x - x * s * q;
    }
    if (a < 9.5f)
    {
        // e^2|x| as expFloat works it out, its Taylor polynomial in pairs.
        const float y = a + a;
        constexpr float shifter = 12582912.0f;
        const float k = (y * 1.44269504088896341f + shifter) - shifter;
        const float r = (y - k * 0.693359375f) + k * 2.12194440e-4f;
        const float r2 = r * r;
        const float p = ((1.0f + r) + r2 * (0.5f + r * (1.0f / 6.0f)))
                        + (r2 * r2) * ((1.0f / 24.0f + r * (1.0f / 120.0f)) + r2 * (1.0f / 720.0f + r * (1.0f / 5040.0f)));
        const int32_t bits = (static_cast<int32_t> (k) + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof scale);
        return std::copysign (1.0f - 2.0f / (p * scale + 1.0f), x);
    }
    return std::isnan (x) ? x : std::copysign (1.0f, x);
}

// Sine within about two units in the last place of the exact value for |x| up to 100 (the
// preamp's curves stay far below). x less the nearest multiple n of pi (pi in four parts, so the
// products with n stay exact), then the Taylor polynomial of degree 13, whose own error on
// [-pi/2, pi/2] lies below float rounding; odd n flips the sign. Non-finite x gives a non-finite
// value (callers sanitise first).
namespace floatsine
{
constexpr float inversePi = 0.318309886183790671538f;
constexpr float piParts[4] { 3.140625f, 0.0009670257568359375f, 6.2771141529083251953e-07f, 1.2154201256553420762e-10f };
constexpr float taylor[6] { -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f, 1.0f / 362880.0f, -1.0f / 39916800.0f,
                            1.0f / 6227020800.0f };
} // namespace floatsine

inline float sinFloat (float x) noexcept
{
    using namespace floatsine;
    const long turns = std::lrint (x * inversePi); // to nearest, as the lane form rounds
    const float n = static_cast<float> (turns);
    const float r = (((x - n * piParts[0]) - n * piParts[1]) - n * piParts[2]) - n * piParts[3];
    const float z = r * r;
    const float p = taylor[0] + z * (taylor[1] + z * (taylor[2] + z * (taylor[3] + z * (taylor[4] + z * taylor[5]))));
    const float s = r + r * z * p;
    return (turns & 1) != 0 ? -s : s;
}

// Arc tangent of x >= 0 within a couple of units in the last place: x folded into [0, tan pi/8]
// by atan x = pi/4 + atan ((x - 1) / (x + 1)) or pi/2 - atan (1 / x), then an odd polynomial of
// degree 9 fitted on that interval. NaN stays NaN.
inline float atanNonNegativeFloat (float x) noexcept
{
    constexpr float quarterPi = 0.785398163397448309616f;
    constexpr float halfPi = 1.57079632679489661923f;
    float base = 0.0f;
    if (x > 2.414213562373095f)
    {
        base = halfPi;
        x = -1.0f / x;
    }
    else if (x > 0.414213562373095f)
    {
        base = quarterPi;
        x = (x - 1.0f) / (x + 1.0f);
    }
    const float z = x * x;
    return base + (x + x * z * (-3.33329491539e-1f + z * (1.99777106478e-1f + z * (-1.38776856032e-1f + z * 8.05374449538e-2f))));
}

#if VESMER_SATURATION_SSE2
// sanitizeSample on four SSE lanes: finite values clamped to +-8, NaN and the infinities to 0.
inline __m128 sanitizeLanes (__m128 x) noexcept
{
    const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps());
    return _mm_and_ps (finite, _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-8.0f)), _mm_set1_ps (8.0f)));
}

// tanhFloat on four SSE lanes: the same operations in the same order, so each lane equals
// tanhFloat's value bit for bit (NaN included). Both of tanhFloat's forms are worked out and each
// lane keeps the one tanhFloat would take; the exponential's argument stops at 2 x 9.5, where
// 1 - 2 / (e^19 + 1) already rounds to 1 as tanhFloat's flat top does.
inline __m128 tanhFloatLanes (__m128 x) noexcept
{
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 a = _mm_and_ps (x, absMask);
    const __m128 sign = _mm_andnot_ps (absMask, x);

    // Near zero: x - x s q with the [7/6] Pade ratio q.
    const __m128 s = _mm_mul_ps (x, x);
    const __m128 numerator = _mm_add_ps (_mm_set1_ps (45045.0f),
                                         _mm_mul_ps (s, _mm_add_ps (_mm_set1_ps (2772.0f), _mm_mul_ps (_mm_set1_ps (27.0f), s))));
    const __m128 denominator = _mm_add_ps (
        _mm_set1_ps (135135.0f),
        _mm_mul_ps (s, _mm_add_ps (_mm_set1_ps (62370.0f),
                                   _mm_mul_ps (s, _mm_add_ps (_mm_set1_ps (3150.0f), _mm_mul_ps (_mm_set1_ps (28.0f), s))))));
    const __m128 near = _mm_sub_ps (x, _mm_mul_ps (_mm_mul_ps (x, s), _mm_div_ps (numerator, denominator)));
    const __m128 nearLane = _mm_cmplt_ps (a, _mm_set1_ps (0.75f)); // false for NaN
    if (_mm_movemask_ps (nearLane) == 0xf)
        return near; // the usual case at audio levels: every lane near zero

    // Elsewhere: 1 - 2 / (e^2|x| + 1), expFloat step by step; the min also turns NaN into 9.5.
    const __m128 top = _mm_min_ps (a, _mm_set1_ps (9.5f));
    const __m128 y = _mm_add_ps (top, top);
    const __m128 shifter = _mm_set1_ps (12582912.0f);
    const __m128 k = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (1.44269504088896341f)), shifter), shifter);
    const __m128 r = _mm_add_ps (_mm_sub_ps (y, _mm_mul_ps (k, _mm_set1_ps (0.693359375f))),
                                 _mm_mul_ps (k, _mm_set1_ps (2.12194440e-4f)));
    __m128 p = _mm_set1_ps (1.0f / 5040.0f);
    for (const float c : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        p = _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (r, p));
    const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (k), _mm_set1_epi32 (127)), 23);
    const __m128 e = _mm_mul_ps (p, _mm_castsi128_ps (bits));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 far = _mm_or_ps (_mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, one))), sign);

    const __m128 value = _mm_or_ps (_mm_and_ps (nearLane, near), _mm_andnot_ps (nearLane, far));
    const __m128 nan = _mm_cmpunord_ps (x, x);
    return _mm_or_ps (_mm_and_ps (nan, x), _mm_andnot_ps (nan, value));
}
#endif

// tanhFloat of four values at once, in place; each equals tanhFloat's value bit for bit.
inline void tanhFloat4 (float* values) noexcept
{
#if VESMER_SATURATION_SSE2
    _mm_storeu_ps (values, tanhFloatLanes (_mm_loadu_ps (values)));
#else
    for (int i = 0; i < 4; ++i)
        values[i] = tanhFloat (values[i]);
#endif
}

// tanhFloat and sinFloat on FloatLanes; each lane equals the single curve's value bit for bit.
inline FloatLanes tanhLanes (FloatLanes x) noexcept
{
#if VESMER_SATURATION_SSE2
    return { tanhFloatLanes (x.v) };
#else
    alignas (16) float values[4];
    x.store (values);
    tanhFloat4 (values);
    return FloatLanes::load (values);
#endif
}

inline FloatLanes sinLanes (FloatLanes x) noexcept
{
#if VESMER_SATURATION_SSE2
    using namespace floatsine;
    const __m128i turns = _mm_cvtps_epi32 (_mm_mul_ps (x.v, _mm_set1_ps (inversePi))); // nearest
    const __m128 n = _mm_cvtepi32_ps (turns);
    __m128 r = x.v;
    for (const float part : piParts)
        r = _mm_sub_ps (r, _mm_mul_ps (n, _mm_set1_ps (part)));
    const __m128 z = _mm_mul_ps (r, r);
    __m128 p = _mm_set1_ps (taylor[5]);
    for (int k = 4; k >= 0; --k)
        p = _mm_add_ps (_mm_set1_ps (taylor[k]), _mm_mul_ps (z, p));
    const __m128 s = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, z), p));
    const __m128 oddTurn = _mm_castsi128_ps (_mm_slli_epi32 (turns, 31));
    return { _mm_xor_ps (s, oddTurn) };
#else
    alignas (16) float values[4];
    x.store (values);
    for (float& v : values)
        v = sinFloat (v);
    return FloatLanes::load (values);
#endif
}

// v[i] = outer x tanhFloat (inner x sanitizeSample (v[i])) for i below n, four values at a time:
// the per-sample curve of a stage that saturates a whole block, with each value equal to the
// per-sample form's.
inline void saturateBlock (float* v, int n, float inner, float outer) noexcept
{
    int i = 0;
#if VESMER_SATURATION_SSE2
    const __m128 innerLanes = _mm_set1_ps (inner);
    const __m128 outerLanes = _mm_set1_ps (outer);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 clean = sanitizeLanes (_mm_loadu_ps (v + i));
        _mm_storeu_ps (v + i, _mm_mul_ps (outerLanes, tanhFloatLanes (_mm_mul_ps (innerLanes, clean))));
    }
#endif
    for (; i < n; ++i)
    {
        const float x = v[i];
        const float clean = std::fabs (x) <= 8.0f ? x : (std::isfinite (x) ? std::copysign (8.0f, x) : 0.0f);
        v[i] = outer * tanhFloat (inner * clean);
    }
}
