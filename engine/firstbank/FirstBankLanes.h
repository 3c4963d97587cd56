#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define VESMER_FIRST_BANK_LANES_SSE2 1
#else
    #define VESMER_FIRST_BANK_LANES_SSE2 0
#endif

// Elementary functions over arrays of lanes, written without branches so the compiler vectorises
// them: where an algorithm needs many sines in one sample, one vector pass costs less than the
// library's scalar calls.

// Sine and cosine of N angles in [0, 1000]. The angle is reduced to [-pi/4, pi/4] around the
// nearest quarter turn (pi/2 split in three parts, so the products with the turn count stay exact)
// and minimax polynomials do the rest: within a few float rounding steps of std::sin / std::cos.
#if VESMER_FIRST_BANK_LANES_SSE2
// sinCosLanes' steps for four angles on SSE2 lanes, in its operations and order (the compiler does
// not vectorise the scalar loop's quadrant choices), so every value is the same.
inline void sinCosFour (const float* angle, float* sine, float* cosine) noexcept
{
    const __m128 a = _mm_loadu_ps (angle);
    const __m128i turns = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (a, _mm_set1_ps (0.636619772f)), _mm_set1_ps (0.5f)));
    const __m128 n = _mm_cvtepi32_ps (turns);
    const __m128 x = _mm_sub_ps (_mm_sub_ps (_mm_sub_ps (a, _mm_mul_ps (n, _mm_set1_ps (1.5703125f))),
                                             _mm_mul_ps (n, _mm_set1_ps (4.837512969970703125e-4f))),
                                 _mm_mul_ps (n, _mm_set1_ps (7.54978995489188216e-8f)));
    const __m128 z = _mm_mul_ps (x, x);
    const __m128 sinePart = _mm_add_ps (_mm_set1_ps (8.3321608736e-3f), _mm_mul_ps (z, _mm_set1_ps (-1.9515295891e-4f)));
    const __m128 s = _mm_add_ps (x, _mm_mul_ps (_mm_mul_ps (x, z),
                                                _mm_add_ps (_mm_set1_ps (-1.6666654611e-1f), _mm_mul_ps (z, sinePart))));
    const __m128 cosinePart = _mm_add_ps (_mm_set1_ps (-1.388731625493765e-3f), _mm_mul_ps (z, _mm_set1_ps (2.443315711809948e-5f)));
    const __m128 c = _mm_add_ps (_mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (0.5f), z)),
                                 _mm_mul_ps (_mm_mul_ps (z, z), _mm_add_ps (_mm_set1_ps (4.166664568298827e-2f), _mm_mul_ps (z, cosinePart))));
    // Odd quarter turns swap sine and cosine; bit 1 of the turn count (of the count plus one for
    // the cosine) moved to the sign bit flips the sign.
    const __m128i one = _mm_set1_epi32 (1), two = _mm_set1_epi32 (2);
    const __m128 swap = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (turns, one), one));
    const __m128 sineMagnitude = _mm_or_ps (_mm_and_ps (swap, c), _mm_andnot_ps (swap, s));
    const __m128 cosineMagnitude = _mm_or_ps (_mm_and_ps (swap, s), _mm_andnot_ps (swap, c));
    const __m128 sineSign = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (turns, two), 30));
    const __m128 cosineSign = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (_mm_add_epi32 (turns, one), two), 30));
    _mm_storeu_ps (sine, _mm_xor_ps (sineMagnitude, sineSign));
    _mm_storeu_ps (cosine, _mm_xor_ps (cosineMagnitude, cosineSign));
}
#endif

template <std::size_t N>
inline void sinCosLanes (const float* angle, float* sine, float* cosine) noexcept
{
#if VESMER_FIRST_BANK_LANES_SSE2
    if constexpr (N % 4 == 0)
    {
        for (std::size_t k = 0; k < N; k += 4)
            sinCosFour (angle + k, sine + k, cosine + k);
        return;
    }
#endif
    for (std::size_t k = 0; k < N; ++k)
    {
        const float a = angle[k];
        const int32_t turns = static_cast<int32_t> (a * 0.636619772f + 0.5f);
        const float n = static_cast<float> (turns);
        const float x = ((a - n * 1.5703125f) - n * 4.837512969970703125e-4f) - n * 7.54978995489188216e-8f;
        const float z = x * x;
        const float s = x + x * z * (-1.6666654611e-1f + z * (8.3321608736e-3f + z * -1.9515295891e-4f));
        const float c = 1.0f - 0.5f * z
                        + z * z * (4.166664568298827e-2f + z * (-1.388731625493765e-3f + z * 2.443315711809948e-5f));
        // Odd quarter turns swap sine and cosine; the sine is negative in the third and fourth
        // quarters, the cosine in the second and third.
        const bool swap = (turns & 1) != 0;
        const float sineMagnitude = swap ? c : s;
        const float cosineMagnitude = swap ? s : c;
        sine[k] = (turns & 2) != 0 ? -sineMagnitude : sineMagnitude;
        cosine[k] = ((turns + 1) & 2) != 0 ? -cosineMagnitude : cosineMagnitude;
    }
}

// sin (2 pi p) and cos (2 pi p + shift) for four phases p in [0, 1] (a sine LFO and a cosine
// partner a fixed angle ahead), given the shift's own cosine and sine: the partner is turned from
// the sine and cosine of 2 pi p, so one sinCosLanes pass serves both. Within a few float rounding
// steps of the exact values, as close as rounding 2 pi p + shift to a float already comes.
inline void phaseSineAndShiftedCosine (const float* phase, float cosShift, float sinShift, float* sine, float* cosine) noexcept
{
    alignas (16) float angle[4], c[4];
    for (std::size_t k = 0; k < 4; ++k)
        angle[k] = 6.28318548f * phase[k];
    sinCosLanes<4> (angle, sine, c);
    for (std::size_t k = 0; k < 4; ++k)
        cosine[k] = cosShift * c[k] - sinShift * sine[k];
}

// The engine's first LFO at four phases p: its sine, sin (2 pi p), and its cosine partner
// 2.399963 ahead, cos (2 pi p + 2.399963), within a few float rounding steps of the exact values.
inline void engineLfoLanes (const float* phase, float* sine, float* cosine) noexcept
{
    constexpr float cosineOfShift = -0.737368643f, sineOfShift = 0.675490558f; // of 2.399963
    phaseSineAndShiftedCosine (phase, cosineOfShift, sineOfShift, sine, cosine);
}

// 2^x for N exponents in [0, 1]: the Taylor polynomial of degree 8 about 1/2, in double and rounded
// once. Its relative error stays below 1e-9, so the result nearly always equals std::exp2's.
template <std::size_t N>
inline void exp2Lanes (const float* exponent, float* out) noexcept
{
    for (std::size_t k = 0; k < N; ++k)
    {
        const double t = static_cast<double> (exponent[k]) - 0.5;
        const double p = 1.4142135623730951
                         + t * (0.9802581434685472
                         + t * (0.3397315841830749
                         + t * (0.07849466324122069
                         + t * (0.013602088628663626
                         + t * (0.0018856498765369369
                         + t * (0.00021783881590746446
                         + t * (2.157062300896799e-05 + t * 1.8689520651984559e-06)))))));
        out[k] = static_cast<float> (p);
    }
}

// tan x for N angles in [0, 0.25], the prewarp pi f / rate of band-passes set below 0.08 of the
// rate: its Taylor series to the x^11 term, whose own error there stays below 2e-10 relative, so
// what is left is float rounding. Outside that range it loses accuracy fast.
template <std::size_t N>
inline void smallAngleTanLanes (const float* angle, float* out) noexcept
{
    for (std::size_t k = 0; k < N; ++k)
    {
        const float x = angle[k];
        const float z = x * x;
        out[k] = x + x * z * (3.3333334e-1f + z * (1.3333334e-1f + z * (5.3968254e-2f
                 + z * (2.1869489e-2f + z * 8.8632355e-3f))));
    }
}
