#pragma once

#include "primitives/DspPrimitives.h"
#include "primitives/FloatLanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The engine's primitives already pick SSE2 where every x86-64 has it (cubicLanes lives there).
#define VESMER_MOVING_READS_SSE2 VESMER_DSP_SSE2

// The lines of N reads, noted once per block: each read's line, buffer, length and direct-read
// limit, the length also as a float. Read k comes from its line until the next block's set-up
// (the buffer must not be resized in between).
template <std::size_t N>
struct NotedLines
{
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

    // Reads first .. first + count - 1 all come from line (the taps of one line).
    void setLines (std::size_t first, std::size_t count, const DelayLine& line) noexcept
    {
        for (std::size_t k = first; k < first + count; ++k)
            setLine (k, line);
    }
};

// N cubic reads (N a multiple of 4) whose lines hold for a block while their delays move every
// sample, as on a modulated tank. Each read's line, buffer, length and direct-read limit are noted
// once per block; a sample then locates, fetches and interpolates four reads at a time on SSE2
// lanes, the points going straight from the buffers into registers. The polynomial runs in
// cubicInterpolate's operations and order, so every value equals readCubic's bit for bit. A group
// of four with a read off the direct path (the buffer's edge, a tiny or non-finite delay, an
// unsized line) reads all four the line's own way.
template <std::size_t N>
struct MovingReads : NotedLines<N>
{
    static_assert (N % 4 == 0, "reads go four at a time");

    using NotedLines<N>::lines;
    using NotedLines<N>::data;
    using NotedLines<N>::length;
    using NotedLines<N>::limit;
    using NotedLines<N>::lengthIndex;

    // values[k] = lines[k]->readCubic (delays[k]) for every k.
    void read (const float* delays, float* values) const noexcept
    {
        for (std::size_t g = 0; g < N; g += 4)
            readFour (g, newestOf (g), delays, values);
    }

    // The same for the reads before `count` (a multiple of four), where the caller already has
    // each line's newest index (its write position less one) as a float.
    void read (const float* newest, const float* delays, float* values, std::size_t count = N) const noexcept
    {
        for (std::size_t g = 0; g < count; g += 4)
            readFour (g, loadNewest (newest + g), delays, values);
    }

    // Reads 0 .. 3 with their delays and values held as lanes, for a caller that keeps both in
    // registers (values built lane by lane in memory and loaded whole would stall the load).
    FloatLanes readLanes (FloatLanes delays) const noexcept
    {
#if VESMER_MOVING_READS_SSE2
        return { readFourLanes (0, newestOf (0), delays.v) };
#else
        alignas (16) float at[4], values[4];
        delays.store (at);
        readEach (0, at, values);
        return FloatLanes::load (values);
#endif
    }

    // Reads 0 .. 3 as readLanes gives them once `ahead` more samples have been written to each
    // line, taken before those writes: each read's newest index counts them in. Only where every
    // read lies on the direct path with no point among the writes still to come (its delay at
    // least ahead + 2) and those writes do not wrap round the buffer; otherwise false, and the
    // caller reads after writing.
    bool readLanesAhead (FloatLanes delays, int32_t ahead, FloatLanes& values) const noexcept
    {
#if VESMER_MOVING_READS_SSE2
        for (std::size_t k = 0; k < 4; ++k)
            if (lines[k]->writePos + ahead >= lengthIndex[k])
                return false;
        const __m128i written = _mm_setr_epi32 (lines[0]->writePos, lines[1]->writePos, lines[2]->writePos, lines[3]->writePos);
        const __m128 newest = _mm_cvtepi32_ps (_mm_add_epi32 (written, _mm_set1_epi32 (ahead - 1)));
        const __m128 d = delays.v;
        const __m128 wrap = _mm_load_ps (length);
        const __m128 clear = _mm_cvtepi32_ps (_mm_set1_epi32 (ahead + 2));
        const __m128 inRange = _mm_and_ps (_mm_cmpge_ps (d, clear), _mm_cmple_ps (d, _mm_load_ps (limit)));
        __m128 p = _mm_sub_ps (newest, d);
        p = _mm_add_ps (p, _mm_and_ps (_mm_cmplt_ps (p, _mm_setzero_ps()), wrap));
        const __m128i whole = _mm_cvttps_epi32 (p);
        const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));
        const __m128i inside = _mm_and_si128 (_mm_cmpgt_epi32 (whole, _mm_setzero_si128()),
                                              _mm_cmpgt_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (lengthIndex)),
                                                               _mm_add_epi32 (whole, _mm_set1_epi32 (2))));
        if (_mm_movemask_ps (_mm_and_ps (inRange, _mm_castsi128_ps (inside))) != 0xf)
            return false;
        alignas (16) int32_t index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);
        __m128 y0 = _mm_loadu_ps (data[0] + index[0] - 1);
        __m128 y1 = _mm_loadu_ps (data[1] + index[1] - 1);
        __m128 y2 = _mm_loadu_ps (data[2] + index[2] - 1);
        __m128 y3 = _mm_loadu_ps (data[3] + index[3] - 1);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
        values = { cubicLanes (y0, y1, y2, y3, t) };
        return true;
#else
        (void) delays;
        (void) ahead;
        (void) values;
        return false;
#endif
    }

private:
    void readEach (std::size_t g, const float* delays, float* values) const noexcept
    {
        for (std::size_t k = g; k < g + 4; ++k)
            values[k] = lines[k]->readCubic (delays[k]);
    }

#if VESMER_MOVING_READS_SSE2
    __m128 newestOf (std::size_t g) const noexcept
    {
        const __m128i written = _mm_setr_epi32 (lines[g]->writePos, lines[g + 1]->writePos,
                                                lines[g + 2]->writePos, lines[g + 3]->writePos);
        return _mm_cvtepi32_ps (_mm_sub_epi32 (written, _mm_set1_epi32 (1)));
    }

    static __m128 loadNewest (const float* newest) noexcept { return _mm_loadu_ps (newest); }

    void readFour (std::size_t g, __m128 newest, const float* delays, float* values) const noexcept
    {
        _mm_storeu_ps (values + g, readFourLanes (g, newest, _mm_loadu_ps (delays + g)));
    }

    __m128 readFourLanes (std::size_t g, __m128 newest, __m128 d) const noexcept
    {
        // Where each read lies: readCubic's position arithmetic, with the direct-path test on all
        // four at once.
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
            alignas (16) float delays[N], values[N];
            _mm_store_ps (delays + g, d);
            readEach (g, delays, values);
            return _mm_load_ps (values + g);
        }

        alignas (16) int32_t index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);
        __m128 y0 = _mm_loadu_ps (data[g] + index[0] - 1);
        __m128 y1 = _mm_loadu_ps (data[g + 1] + index[1] - 1);
        __m128 y2 = _mm_loadu_ps (data[g + 2] + index[2] - 1);
        __m128 y3 = _mm_loadu_ps (data[g + 3] + index[3] - 1);
        _MM_TRANSPOSE4_PS (y0, y1, y2, y3); // now y0..y3 hold each read's first..fourth point

        return cubicLanes (y0, y1, y2, y3, t);
    }
#else
    int newestOf (std::size_t) const noexcept { return 0; }
    static int loadNewest (const float*) noexcept { return 0; }
    void readFour (std::size_t g, int, const float* delays, float* values) const noexcept { readEach (g, delays, values); }
#endif
};

// N cubic reads (N a multiple of 4) over a run of four samples, all taken before the run's first
// sample: read k at sample m (0..3) comes from its line at delays[k][m] once m + writesBefore more
// samples have been written to it (writesBefore 1 for a read that follows its line's write within
// the sample). That is possible while every delay lies above 5 samples and within the line's
// direct-read limit: the points then lie in what the line already holds and no write of the run
// reaches them. Each value equals what readCubic gives at its sample bit for bit, reads round the
// end of the buffer included. Otherwise take() reports false and the caller reads sample by sample.
// Each read's line is noted once per block, with its length and limit ready as lanes.
template <std::size_t N>
struct ReadRuns
{
    alignas (16) float value[4][N]; // value[m][k]: read k at the run's sample m (N a multiple of 4)

    // Read k comes from line until the next block's set-up (the buffer must not be resized).
    void setLine (std::size_t k, const DelayLine& line) noexcept
    {
        RunLine& r = runLines[k];
        r.line = &line;
        r.data = line.buffer.data();
        for (std::size_t m = 0; m < 4; ++m)
        {
            r.length[m] = static_cast<float> (line.length);
            r.limit[m] = line.directReadLimit;
            r.lengthIndex[m] = line.length;
        }
    }

    bool take (const float (*delays)[4], int32_t writesBefore) noexcept
    {
        static_assert (N % 4 == 0, "take turns the reads over four at a time; takeByRead takes any number");
#if VESMER_MOVING_READS_SSE2
        for (std::size_t g = 0; g < N; g += 4)
        {
            __m128 v[4];
            for (std::size_t k = 0; k < 4; ++k)
                if (! runOfFour (runLines[g + k], delays[g + k], writesBefore, v[k]))
                    return false;
            _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]); // now v[m] holds the four reads at sample m
            for (std::size_t m = 0; m < 4; ++m)
                _mm_store_ps (value[m] + g, v[m]);
        }
        return true;
#else
        (void) delays;
        (void) writesBefore;
        return false;
#endif
    }

    // The same reads kept read by read: runs[k][m] is read k at the run's sample m (for a step
    // that runs over the four samples of one read at a time).
    bool takeByRead (const float (*delays)[4], int32_t writesBefore, float (*runs)[4]) noexcept
    {
#if VESMER_MOVING_READS_SSE2
        for (std::size_t k = 0; k < N; ++k)
        {
            __m128 v;
            if (! runOfFour (runLines[k], delays[k], writesBefore, v))
                return false;
            _mm_store_ps (runs[k], v);
        }
        return true;
#else
        (void) delays;
        (void) writesBefore;
        (void) runs;
        return false;
#endif
    }

private:
    struct RunLine
    {
        const DelayLine* line = nullptr;
        const float* data = nullptr;
        alignas (16) float length[4] {};
        alignas (16) float limit[4] {};
        alignas (16) int32_t lengthIndex[4] {};
    };
    RunLine runLines[N];

#if VESMER_MOVING_READS_SSE2
    // One line's reads at its four delays, lane m for sample m.
    static bool runOfFour (const RunLine& r, const float* delays, int32_t writesBefore, __m128& v) noexcept
    {
        // readCubic's position at each sample, from the newest sample written by then. Counted on
        // past the end of the buffer it gives the same position: where readCubic's newest has
        // wrapped to the start, its newest - d is negative (d is above 5) and exact, and adding the
        // length rounds the same value once.
        const __m128i step = _mm_setr_epi32 (0, 1, 2, 3);
        const __m128 d = _mm_loadu_ps (delays);
        const __m128 wrap = _mm_load_ps (r.length);
        const __m128i lengthIndex = _mm_load_si128 (reinterpret_cast<const __m128i*> (r.lengthIndex));
        const __m128 newest = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (r.line->writePos - 1 + writesBefore), step));
        __m128 p = _mm_sub_ps (newest, d);
        p = _mm_add_ps (p, _mm_and_ps (_mm_cmplt_ps (p, _mm_setzero_ps()), wrap));
        const __m128i whole = _mm_cvttps_epi32 (p);
        const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));

        // Nearly always the four reads lie one sample apart inside the buffer, and their points load
        // as lanes directly.
        const __m128 inRange = _mm_and_ps (_mm_cmpgt_ps (d, _mm_set1_ps (5.0f)), _mm_cmple_ps (d, _mm_load_ps (r.limit)));
        const int32_t first = _mm_cvtsi128_si32 (whole);
        const __m128i inside = _mm_and_si128 (_mm_cmpgt_epi32 (whole, _mm_setzero_si128()),
                                              _mm_cmpgt_epi32 (lengthIndex, _mm_add_epi32 (whole, _mm_set1_epi32 (2))));
        const __m128i consecutive = _mm_and_si128 (inside, _mm_cmpeq_epi32 (whole, _mm_add_epi32 (_mm_set1_epi32 (first), step)));
        if (_mm_movemask_ps (_mm_and_ps (inRange, _mm_castsi128_ps (consecutive))) == 0xf)
        {
            const float* const base = r.data + first - 1;
            v = cubicLanes (_mm_loadu_ps (base), _mm_loadu_ps (base + 1), _mm_loadu_ps (base + 2), _mm_loadu_ps (base + 3), t);
            return true;
        }
        if (_mm_movemask_ps (inRange) != 0xf)
            return false; // also for NaN and for an unsized line (its limit is -1)

        // Otherwise each read's points are fetched (round the end of the buffer where they
        // straddle it) and turned into lanes.
        alignas (16) int32_t index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);
        const int insideMask = _mm_movemask_ps (_mm_castsi128_ps (inside));
        const int32_t length = r.lengthIndex[0];
        __m128 rows[4];
        for (int m = 0; m < 4; ++m)
        {
            if ((insideMask >> m) & 1)
            {
                rows[m] = _mm_loadu_ps (r.data + index[m] - 1);
                continue;
            }
            alignas (16) float points[4];
            for (int32_t k = 0; k < 4; ++k)
            {
                int32_t j = index[m] - 1 + k;
                j += j < 0 ? length : (j >= length ? -length : 0);
                points[k] = r.data[j];
            }
            rows[m] = _mm_load_ps (points);
        }
        _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
        v = cubicLanes (rows[0], rows[1], rows[2], rows[3], t);
        return true;
    }
#endif
};

// Four writes in a row of values already finite and within +-8: what writeSanitized gives for
// v[0] .. v[3] in turn, as one copy unless the run reaches the end of the buffer. The write half
// of a run whose reads ReadRuns took ahead.
inline void writeFourSanitized (DelayLine& line, const float* v) noexcept
{
    const int32_t w = line.writePos;
    if (! line.sized || w + 4 >= line.length)
    {
        for (std::size_t m = 0; m < 4; ++m)
            line.writeSanitized (v[m]);
        return;
    }
    std::memcpy (line.buffer.data() + w, v, 4 * sizeof (float));
    line.writePos = w + 4; // off 0, so the line shows it holds content
}
