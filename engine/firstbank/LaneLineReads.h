#pragma once

#include "primitives/DspPrimitives.h"
#include "primitives/MovingReads.h"

#include <cstddef>
#include <cstdint>

// N cubic reads (N a multiple of four) whose lines stay the same over a block, taken four at a
// time: where the four lie is worked out in one vector step, their points are loaded as four
// vectors and turned into one vector per point, and the cubic runs on all four at once, without
// going through memory in between. The operations are readCubic's in its order, so every value
// equals line.readCubic (delay); a group with a read off the direct range (a line's edge, an
// unsized line, a NaN or out-of-range delay) takes readCubic read by read.
template <std::size_t N>
struct LaneLineReads
{
    static_assert (N % 4 == 0, "reads go four at a time");

    const DelayLine* lines[N] {};
    const float* data[N] {};
    alignas (16) float length[N] {};
    alignas (16) float limit[N] {};
    alignas (16) int32_t lengthIndex[N] {};

    void setLine (std::size_t k, const DelayLine& line) noexcept
    {
        lines[k] = &line;
        data[k] = line.buffer.data();
        length[k] = static_cast<float> (line.length);
        lengthIndex[k] = line.length;
        limit[k] = line.directReadLimit;
    }

    // value[k] = read k at delays[k] from its line, whose last write is at index newest[k], for
    // the reads before `count` (a multiple of four).
    void read (const float* newest, const float* delays, float* value, std::size_t count = N) const noexcept
    {
        for (std::size_t g = 0; g < count; g += 4)
            readFour (g, newest, delays, value);
    }

private:
    void readEach (std::size_t g, const float* delays, float* value) const noexcept
    {
        for (std::size_t k = g; k < g + 4; ++k)
            value[k] = lines[k]->readCubic (delays[k]);
    }

#if VESMER_MOVING_READS_SSE2
    void readFour (std::size_t g, const float* newest, const float* delays, float* value) const noexcept
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 d = _mm_loadu_ps (delays + g);
        const __m128 wrap = _mm_load_ps (length + g);
        const __m128 inRange = _mm_and_ps (_mm_cmpgt_ps (d, _mm_set1_ps (0.001f)), _mm_cmple_ps (d, _mm_load_ps (limit + g)));
        __m128 p = _mm_sub_ps (_mm_loadu_ps (newest + g), d);
        p = _mm_add_ps (p, _mm_and_ps (_mm_cmplt_ps (p, zero), wrap));
        p = _mm_min_ps (_mm_max_ps (p, zero), wrap); // keeps a far-off read's index in range
        const __m128i i = _mm_cvttps_epi32 (p);
        const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (i));
        const __m128i len = _mm_load_si128 (reinterpret_cast<const __m128i*> (lengthIndex + g));
        const __m128i inside = _mm_and_si128 (_mm_cmpgt_epi32 (i, _mm_set1_epi32 (0)),
                                              _mm_cmplt_epi32 (_mm_add_epi32 (i, _mm_set1_epi32 (2)), len));
        const __m128 direct = _mm_and_ps (inRange, _mm_castsi128_ps (inside));
        if (_mm_movemask_ps (direct) != 0xF)
        {
            readEach (g, delays, value);
            return;
        }

        alignas (16) int32_t index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        __m128 y0 = _mm_loadu_ps (data[g + 0] + index[0] - 1);
        __m128 y1 = _mm_loadu_ps (data[g + 1] + index[1] - 1);
        __m128 y2 = _mm_loadu_ps (data[g + 2] + index[2] - 1);
        __m128 y3 = _mm_loadu_ps (data[g + 3] + index[3] - 1);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3); // now y0 holds the four reads' first points, and so on

        _mm_storeu_ps (value + g, cubicLanes (y0, y1, y2, y3, t));
    }
#else
    void readFour (std::size_t g, const float*, const float* delays, float* value) const noexcept
    {
        readEach (g, delays, value);
    }
#endif
};
