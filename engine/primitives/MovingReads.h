#pragma once

#include "primitives/DspPrimitives.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define VESMER_MOVING_READS_SSE2 1
#else
    #define VESMER_MOVING_READS_SSE2 0
#endif

// N cubic reads (N a multiple of 4) whose lines hold for a block while their delays move every
// sample, as on a modulated tank. Each read's line, buffer, length and direct-read limit are noted
// once per block; a sample then locates, fetches and interpolates four reads at a time on SSE2
// lanes, the points going straight from the buffers into registers. The polynomial runs in
// cubicInterpolate's operations and order, so every value equals readCubic's bit for bit. A group
// of four with a read off the direct path (the buffer's edge, a tiny or non-finite delay, an
// unsized line) reads all four the line's own way.
template <std::size_t N>
struct MovingReads
{
    static_assert (N % 4 == 0, "reads go four at a time");

    const DelayLine* lines[N] {};
    const float* data[N] {};
    alignas (16) float length[N] {};
    alignas (16) float limit[N] {};
    alignas (16) int32_t lengthIndex[N] {};

    // Read k comes from line until the next block's set-up (the buffer must not be resized).
    void setLine (std::size_t k, const DelayLine& line) noexcept
    {
        lines[k] = &line;
        data[k] = line.buffer.data();
        length[k] = static_cast<float> (line.length);
        lengthIndex[k] = line.length;
        limit[k] = line.directReadLimit;
    }

    // values[k] = lines[k]->readCubic (delays[k]) for every k.
    void read (const float* delays, float* values) const noexcept
    {
        for (std::size_t g = 0; g < N; g += 4)
            readFour (g, delays + g, values + g);
    }

private:
#if VESMER_MOVING_READS_SSE2
    void readFour (std::size_t g, const float* delays, float* values) const noexcept
    {
        // Where each read lies: readCubic's position arithmetic, with the direct-path test on all
        // four at once.
        const __m128 d = _mm_loadu_ps (delays);
        const __m128i written = _mm_setr_epi32 (lines[g]->writePos, lines[g + 1]->writePos,
                                                lines[g + 2]->writePos, lines[g + 3]->writePos);
        const __m128 newest = _mm_cvtepi32_ps (_mm_sub_epi32 (written, _mm_set1_epi32 (1)));
        const __m128 wrap = _mm_load_ps (length + g);
        const __m128 inRange = _mm_and_ps (_mm_cmpgt_ps (d, _mm_set1_ps (0.001f)), _mm_cmple_ps (d, _mm_load_ps (limit + g)));
        __m128 p = _mm_sub_ps (newest, d);
        p = _mm_add_ps (p, _mm_and_ps (_mm_cmplt_ps (p, _mm_setzero_ps()), wrap));
        const __m128i whole = _mm_cvttps_epi32 (p);
        const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));
        const __m128i inside = _mm_and_si128 (_mm_cmpgt_epi32 (whole, _mm_setzero_si128()),
                                              _mm_cmpgt_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (lengthIndex + g)),
                                                               _mm_add_epi32 (whole, _mm_set1_epi32 (2))));
        if (_mm_movemask_ps (_mm_and_ps (inRange, _mm_castsi128_ps (inside))) != 0xf)
        {
            for (std::size_t k = 0; k < 4; ++k)
                values[k] = lines[g + k]->readCubic (delays[k]);
            return;
        }

        alignas (16) int32_t index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);
        __m128 y0 = _mm_loadu_ps (data[g] + index[0] - 1);
        __m128 y1 = _mm_loadu_ps (data[g + 1] + index[1] - 1);
        __m128 y2 = _mm_loadu_ps (data[g + 2] + index[2] - 1);
        __m128 y3 = _mm_loadu_ps (data[g + 3] + index[3] - 1);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3); // now y0..y3 hold each read's first..fourth point

        // cubicInterpolate, lane by lane.
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y2, y0));
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (_mm_set1_ps (2.5f), y1)),
                                                  _mm_mul_ps (_mm_set1_ps (2.0f), y2)),
                                      _mm_mul_ps (half, y3));
        const __m128 c3 = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y1, y2)),
                                      _mm_mul_ps (half, _mm_sub_ps (y3, y0)));
        const __m128 v = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, t), c2), t), c1), t), y1);
        _mm_storeu_ps (values, v);
    }
#else
    void readFour (std::size_t g, const float* delays, float* values) const noexcept
    {
        for (std::size_t k = 0; k < 4; ++k)
            values[k] = lines[g + k]->readCubic (delays[k]);
    }
#endif
};
