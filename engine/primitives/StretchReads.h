#pragma once

#include "primitives/DspPrimitives.h"
#include "primitives/MovingReads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// N cubic reads over a stretch of samples taken in runs of four, where the caller knows bounds that
// every read's delay keeps over the stretch. begin() checks once per stretch, from those bounds and
// where each line stands, that every read of the stretch lies inside its buffer (off its edges) and
// on samples written before its run; take() then locates, fetches and interpolates a run's reads
// with no checks at all. Each value equals what readCubic gives at its sample bit for bit, also
// after a line's writes have wrapped round its buffer within the stretch (see ReadRuns).
template <std::size_t N>
struct StretchReads
{
    // Read k comes from line until the next block's set-up (the buffer must not be resized).
    void setLine (std::size_t k, const DelayLine& line) noexcept
    {
        lines[k] = &line;
        data[k] = line.buffer.data();
    }

    // Before a stretch whose runs cover n samples, with read k's delay within [lowest[k],
    // highest[k]] at every one of them; writesBefore is 1 for reads that follow their line's write
    // within a sample. False where a read could come near a buffer edge or within 5 samples of its
    // line's newest sample: the caller then reads run by run the checked way.
    bool begin (int n, int32_t writesBefore, const float* lowest, const float* highest) noexcept
    {
        bool clear = true;
        for (std::size_t k = 0; k < N; ++k)
        {
            const DelayLine& line = *lines[k];
            const int32_t newest = line.writePos - 1 + writesBefore;
            const float highestAt = static_cast<float> (line.length - 4);
            for (int m = 0; m < 4; ++m)
            {
                newestAtStart[k][m] = static_cast<float> (newest + m);
                highestPosition[k][m] = highestAt;
            }
            const float earliest = static_cast<float> (newest) - highest[k];
            const float latest = static_cast<float> (newest + n - 1) - lowest[k];
            clear = clear && line.sized && lowest[k] > 5.0f && highest[k] <= line.directReadLimit && earliest >= 1.0f
                    && latest < highestAt;
        }
        return clear;
    }

    // begin() where read k's delay lies between a[k] and b[k], in either order (its values at the
    // two ends of a swing).
    bool beginBetween (int n, int32_t writesBefore, const float* a, const float* b) noexcept
    {
        float lowest[N], highest[N];
        for (std::size_t k = 0; k < N; ++k)
        {
            lowest[k] = std::min (a[k], b[k]);
            highest[k] = std::max (a[k], b[k]);
        }
        return begin (n, writesBefore, lowest, highest);
    }

    // runs[k][m] = read k at the stretch's sample from + m, for a run begin() found clear; delays[k][m]
    // is its delay then.
    void take (int from, const float (*delays)[4], float (*runs)[4]) const noexcept
    {
#if VESMER_MOVING_READS_SSE2
        const __m128 run = _mm_set1_ps (static_cast<float> (from));
        const __m128 first = _mm_set1_ps (1.0f);
        for (std::size_t k = 0; k < N; ++k)
        {
            // readCubic's position at each sample, counted on from the stretch's first newest
            // sample (whole numbers, so the sum is exact). The clamp only guards the buffer
            // (begin() found every position inside it, where it changes nothing); a NaN would go to
            // the first position.
            const __m128 newest = _mm_add_ps (_mm_load_ps (newestAtStart[k]), run);
            __m128 p = _mm_sub_ps (newest, _mm_loadu_ps (delays[k]));
            p = _mm_min_ps (_mm_max_ps (p, first), _mm_load_ps (highestPosition[k]));
            const __m128i whole = _mm_cvttps_epi32 (p);
            const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));
            const float* const points = data[k] - 1;
            // Nearly always the four samples' reads lie one place apart, and their points load as
            // lanes directly.
            const int32_t at = _mm_cvtsi128_si32 (whole);
            const __m128i apart = _mm_cmpeq_epi32 (whole, _mm_add_epi32 (_mm_set1_epi32 (at), _mm_setr_epi32 (0, 1, 2, 3)));
            if (_mm_movemask_ps (_mm_castsi128_ps (apart)) == 0xf)
            {
                const float* const row = points + at;
                _mm_storeu_ps (runs[k], cubicLanes (_mm_loadu_ps (row), _mm_loadu_ps (row + 1), _mm_loadu_ps (row + 2),
                                                    _mm_loadu_ps (row + 3), t));
                continue;
            }
            alignas (16) int32_t index[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);
            __m128 y0 = _mm_loadu_ps (points + index[0]);
            __m128 y1 = _mm_loadu_ps (points + index[1]);
            __m128 y2 = _mm_loadu_ps (points + index[2]);
            __m128 y3 = _mm_loadu_ps (points + index[3]);
            _MM_TRANSPOSE4_PS (y0, y1, y2, y3); // now y0..y3 hold each sample's first..fourth point
            _mm_storeu_ps (runs[k], cubicLanes (y0, y1, y2, y3, t));
        }
#else
        // Without lanes begin() still holds the positions; read them the plain way.
        for (std::size_t k = 0; k < N; ++k)
            for (int m = 0; m < 4; ++m)
            {
                const float p = newestAtStart[k][m] + static_cast<float> (from) - delays[k][m];
                const auto i = static_cast<int32_t> (p);
                const float* const points = data[k] + i - 1;
                runs[k][m] = cubicInterpolate (points[0], points[1], points[2], points[3], p - static_cast<float> (i));
            }
#endif
    }

private:
    const DelayLine* lines[N] {};
    const float* data[N] {};
    // Lane m: each line's newest sample (as the reads see it) m samples into the stretch, and
    // length - 4, the last position whose four points lie inside, ready for a run's four samples.
    alignas (16) float newestAtStart[N][4] {};
    alignas (16) float highestPosition[N][4] {};
};

// N reads for a run of four samples, each taken before its line's write in the sample: without
// checks where begin() found the current stretch clear, otherwise the checked way, which can
// refuse a run. value[k][m] is read k at the run's sample m.
template <std::size_t N>
struct StretchRunReads
{
    void setLine (std::size_t k, const DelayLine& line) noexcept
    {
        checked.setLine (k, line);
        stretch.setLine (k, line);
    }

    // StretchReads::begin and beginBetween for the stretch to come.
    void begin (int n, const float* lowest, const float* highest) noexcept { clear = stretch.begin (n, 0, lowest, highest); }
    void beginBetween (int n, const float* a, const float* b) noexcept { clear = stretch.beginBetween (n, 0, a, b); }
    // No stretch under way: runs are checked until the next begin.
    void endStretch() noexcept { clear = false; }

    // The run at the stretch's sample from (-1: a run outside any stretch), delays[k][m] at sample m.
    bool take (int from, const float (*delays)[4]) noexcept
    {
        if (from >= 0 && clear)
        {
            stretch.take (from, delays, value);
            return true;
        }
        return checked.takeByRead (delays, 0, value);
    }

    alignas (16) float value[N][4] {};

private:
    ReadRuns<N> checked;
    StretchReads<N> stretch;
    bool clear = false;
};
