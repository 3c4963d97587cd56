#pragma once

#include "primitives/ExactCompare.h"

#include <cmath>
#include <cstring>
#include <utility>

// Four floats stepped together: one SSE2 register on x86 (every x86-64 has it), four plain floats
// elsewhere. For the eight-line tanks, whose loops the compiler vectorises poorly once clamps are
// chained. Every operation rounds exactly as the scalar one, so a loop moved onto lanes gives the
// same samples.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define VESMER_FLOAT_LANES_SSE2 1
#else
    #define VESMER_FLOAT_LANES_SSE2 0
#endif

struct FloatLanes
{
#if VESMER_FLOAT_LANES_SSE2
    __m128 v;

    static FloatLanes load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static FloatLanes splat (float x) noexcept { return { _mm_set1_ps (x) }; }
    static FloatLanes of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    // (p[0], p[1], p[0], p[1]), and lanes 0 and 1 stored to p[0], p[1]: one sample pair of two sides.
    static FloatLanes pairTwice (const float* p) noexcept
    {
        const __m128 pair = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
        return { _mm_movelh_ps (pair, pair) };
    }
    void storePair (float* p) const noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }
    // (a0, a1, b0, b1): the lower pairs of two values side by side.
    static FloatLanes lowerPairs (FloatLanes a, FloatLanes b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    // (a2, a3, b2, b3): the upper pairs of two values side by side.
    static FloatLanes upperPairs (FloatLanes a, FloatLanes b) noexcept { return { _mm_movehl_ps (b.v, a.v) }; }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    // sanitizeSample on every lane: non-finite becomes 0, anything else is clamped to +-8.
    friend FloatLanes sanitizeLanes (FloatLanes x) noexcept
    {
        const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (x.v, x.v), _mm_setzero_ps()); // x - x is NaN otherwise
        const __m128 clamped = _mm_min_ps (_mm_max_ps (x.v, _mm_set1_ps (-8.0f)), _mm_set1_ps (8.0f));
        return { _mm_and_ps (finite, clamped) };
    }

    // True if any lane's magnitude is above limit (a NaN lane counts as not above).
    friend bool anyAbove (FloatLanes x, float limit) noexcept
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v);
        return _mm_movemask_ps (_mm_cmpgt_ps (magnitude, _mm_set1_ps (limit))) != 0;
    }

    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    friend FloatLanes sqrt (FloatLanes x) noexcept { return { _mm_sqrt_ps (x.v) }; }
    // x where finite, 0 where NaN or infinite.
    friend FloatLanes finiteOrZero (FloatLanes x) noexcept
    {
        return { _mm_and_ps (_mm_cmpeq_ps (_mm_sub_ps (x.v, x.v), _mm_setzero_ps()), x.v) };
    }
    friend FloatLanes abs (FloatLanes x) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v) }; }
    // std::min (a, b) and std::max (a, b) lane by lane, NaN handling included (a when either is NaN).
    friend FloatLanes min (FloatLanes a, FloatLanes b) noexcept { return { _mm_min_ps (b.v, a.v) }; }
    friend FloatLanes max (FloatLanes a, FloatLanes b) noexcept { return { _mm_max_ps (b.v, a.v) }; }
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    // Lanes (0, 1, 0, 1) and (2, 3, 2, 3): two sides' values held in the lower or upper pair.
    FloatLanes lowerPairTwice() const noexcept { return { _mm_movelh_ps (v, v) }; }
    FloatLanes upperPairTwice() const noexcept { return { _mm_movehl_ps (v, v) }; }
#else
    float v[4];

    static FloatLanes load (const float* p) noexcept
    {
        FloatLanes r;
        std::memcpy (r.v, p, sizeof r.v);
        return r;
    }
    static FloatLanes splat (float x) noexcept { return { { x, x, x, x } }; }
    static FloatLanes of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    void store (float* p) const noexcept { std::memcpy (p, v, sizeof v); }
    static FloatLanes pairTwice (const float* p) noexcept { return { { p[0], p[1], p[0], p[1] } }; }
    void storePair (float* p) const noexcept { std::memcpy (p, v, 2 * sizeof (float)); }
    static FloatLanes lowerPairs (FloatLanes a, FloatLanes b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    static FloatLanes upperPairs (FloatLanes a, FloatLanes b) noexcept { return { { a.v[2], a.v[3], b.v[2], b.v[3] } }; }

    template <typename Op>
    static FloatLanes each (FloatLanes a, FloatLanes b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }
    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return each (a, b, [] (float p, float q) { return p + q; }); }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return each (a, b, [] (float p, float q) { return p - q; }); }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return each (a, b, [] (float p, float q) { return p * q; }); }

    friend FloatLanes sanitizeLanes (FloatLanes x) noexcept
    {
        FloatLanes r;
        for (int k = 0; k < 4; ++k)
        {
            const float a = x.v[k];
            const float clamped = a < -8.0f ? -8.0f : (a > 8.0f ? 8.0f : a);
            r.v[k] = vesmer::exactlyEqual (a - a, 0.0f) ? clamped : 0.0f; // false for NaN and the infinities
        }
        return r;
    }

    friend bool anyAbove (FloatLanes x, float limit) noexcept
    {
        for (float a : x.v)
            if (a > limit || a < -limit)
                return true;
        return false;
    }

    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return each (a, b, [] (float p, float q) { return p / q; }); }
    friend FloatLanes sqrt (FloatLanes x) noexcept { return each (x, x, [] (float p, float) { return std::sqrt (p); }); }
    friend FloatLanes finiteOrZero (FloatLanes x) noexcept
    {
        return each (x, x, [] (float p, float) { return std::isfinite (p) ? p : 0.0f; });
    }
    friend FloatLanes abs (FloatLanes x) noexcept { return each (x, x, [] (float p, float) { return std::fabs (p); }); }
    friend FloatLanes min (FloatLanes a, FloatLanes b) noexcept { return each (a, b, [] (float p, float q) { return q < p ? q : p; }); }
    friend FloatLanes max (FloatLanes a, FloatLanes b) noexcept { return each (a, b, [] (float p, float q) { return p < q ? q : p; }); }
    float first() const noexcept { return v[0]; }
    FloatLanes lowerPairTwice() const noexcept { return { { v[0], v[1], v[0], v[1] } }; }
    FloatLanes upperPairTwice() const noexcept { return { { v[2], v[3], v[2], v[3] } }; }
#endif
    float operator[] (int lane) const noexcept
    {
        alignas (16) float values[4];
        store (values);
        return values[lane];
    }
};

// x as a plain float or spread over lanes (the type of the second argument), so one step can be
// written for a single sample and for lanes of samples alike.
inline float splatAs (float x, float) noexcept { return x; }
inline FloatLanes splatAs (float x, FloatLanes) noexcept { return FloatLanes::splat (x); }

// Four groups of lanes as a 4 x 4 block turned over: afterwards group m holds what lane m of each
// group held (rows of four samples of four lines become four samples per line, and back).
inline void transposeLanes (FloatLanes& a, FloatLanes& b, FloatLanes& c, FloatLanes& d) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
#else
    FloatLanes* const rows[4] { &a, &b, &c, &d };
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap (rows[i]->v[j], rows[j]->v[i]);
#endif
}
