#pragma once

#include "firstbank/FirstBankTypes.h"
#include "primitives/FloatLanes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads at delays that hold for a whole block (FixedTap): set up once per block, then each sample
// only gathers the four points and weighs them.

// Sets a tap up for a delay that holds for the block. Its weights are cubicInterpolate's
// polynomial at the block's fraction, worked out in double and rounded once.
inline void setFixedTap (FixedTap& tap, const DelayLine& line, float delay, float gainLeft, float gainRight) noexcept
{
    tap.delay = delay;
    tap.gainLeft = gainLeft;
    tap.gainRight = gainRight;
    // The line's direct range (which also keeps NaN out), from one whole sample on.
    tap.direct = line.sized && delay >= 1.0f && delay <= line.directReadLimit;
    if (! tap.direct)
    {
        // The line's own read stands in as the second point.
        tap.back = 0;
        const float unit[4] { 0.0f, 1.0f, 0.0f, 0.0f };
        const float left[4] { 0.0f, gainLeft, 0.0f, 0.0f };
        const float right[4] { 0.0f, gainRight, 0.0f, 0.0f };
        std::memcpy (tap.weight, unit, sizeof (unit));
        std::memcpy (tap.weightLeft, left, sizeof (left));
        std::memcpy (tap.weightRight, right, sizeof (right));
        return;
    }

    // `delay` behind the newest sample lies between the points `whole` and `whole + 1` back, at
    // fraction 1 - f past the older one.
    const double whole = std::floor (static_cast<double> (delay));
    const double f = static_cast<double> (delay) - whole;
    tap.back = static_cast<int32_t> (whole) + (f > 0.0 ? 1 : 0);
    const double t = f > 0.0 ? 1.0 - f : 0.0;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double w[4] { -0.5 * t + t2 - 0.5 * t3, 1.0 - 2.5 * t2 + 1.5 * t3,
                        0.5 * t + 2.0 * t2 - 1.5 * t3, -0.5 * t2 + 0.5 * t3 };
    for (std::size_t k = 0; k < 4; ++k)
    {
        tap.weight[k] = static_cast<float> (w[k]);
        tap.weightLeft[k] = static_cast<float> (w[k] * static_cast<double> (gainLeft));
        tap.weightRight[k] = static_cast<float> (w[k] * static_cast<double> (gainRight));
    }
}

// The four points around a direct tap's read, the second one `back` samples behind the newest.
inline void gatherFixedTap (const DelayLine& line, int32_t back, float* y) noexcept
{
    const int32_t length = line.length;
    const float* data = line.buffer.data();
    int32_t i = line.writePos - 1 - back;
    if (i < 1)
        i += length;
    if (i >= 1 && i + 2 < length)
    {
        std::memcpy (y, data + i - 1, 4 * sizeof (float));
        return;
    }
    for (int32_t k = 0; k < 4; ++k)
    {
        int32_t j = (i - 1 + k) % length;
        if (j < 0)
            j += length;
        y[k] = data[j];
    }
}

// One tap read on its own, weighted by its left gain.
inline float readFixedTap (const DelayLine& line, const FixedTap& tap) noexcept
{
    if (! tap.direct)
        return tap.gainLeft * line.readCubic (tap.delay);
    float y[4];
    gatherFixedTap (line, tap.back, y);
    return (tap.weightLeft[0] * y[0] + tap.weightLeft[1] * y[1]) + (tap.weightLeft[2] * y[2] + tap.weightLeft[3] * y[3]);
}

// A direct tap's reads at its line's next four samples, each taken before that sample's write, as
// lanes (lane m for sample m); with writesBefore 1, each taken after its sample's write. Once the
// tap reaches 5 samples back or more (6 after the write), the run's points all lie in what the line
// already holds, so they are weighed straight from the line (gathered round the end of the buffer
// where they straddle it); each lane equals readFixedTap at its sample bit for bit. False for a tap
// off the direct range or a shorter one: the caller reads sample by sample.
inline bool readFixedTapRun (const DelayLine& line, const FixedTap& tap, FloatLanes& values, int32_t writesBefore = 0) noexcept
{
    if (! tap.direct || tap.back - writesBefore < 5)
        return false;
    const int32_t length = line.length;
    const float* data = line.buffer.data();
    int32_t i = line.writePos - 1 + writesBefore - tap.back; // the second point at the run's first sample
    if (i < 1)
        i += length;
    const float* points = data + i - 1; // the run's seven points, the first sample's four first
    alignas (16) float gathered[7];
    if (i < 1 || i + 5 >= length)
    {
        for (int32_t k = 0; k < 7; ++k)
        {
            int32_t j = (i - 1 + k) % length;
            if (j < 0)
                j += length;
            gathered[k] = data[j];
        }
        points = gathered;
    }
    const FloatLanes y0 = FloatLanes::load (points), y1 = FloatLanes::load (points + 1);
    const FloatLanes y2 = FloatLanes::load (points + 2), y3 = FloatLanes::load (points + 3);
    values = (FloatLanes::splat (tap.weightLeft[0]) * y0 + FloatLanes::splat (tap.weightLeft[1]) * y1)
             + (FloatLanes::splat (tap.weightLeft[2]) * y2 + FloatLanes::splat (tap.weightLeft[3]) * y3);
    return true;
}

// The weighted sums of a block's fixed taps on two lines, four points at a time. While no tap
// wraps round the end of its buffer (nearly always) each tap's points are weighed straight from
// the line; otherwise they are gathered first (a tap off the direct range reads the line itself).
// The taps add up in the same order either way, so both give the same sums.
template <std::size_t MaxTaps>
void weighFixedTaps (const FixedTapMix<MaxTaps>& m, const DelayLine& lineA, const DelayLine& lineB, float& left, float& right) noexcept
{
    FloatLanes accLeft = FloatLanes::splat (0.0f);
    FloatLanes accRight = FloatLanes::splat (0.0f);
    const auto weigh = [&accLeft, &accRight] (const FixedTap& tap, const float* y) noexcept
    {
        const FloatLanes points = FloatLanes::load (y);
        accLeft = accLeft + FloatLanes::load (tap.weightLeft) * points;
        accRight = accRight + FloatLanes::load (tap.weightRight) * points;
    };

    const int32_t newestA = lineA.writePos - 1;
    const int32_t newestB = lineB.writePos - 1;
    if (m.allDirect && newestA - m.farthestBack[0] >= 1 && newestB - m.farthestBack[1] >= 1)
    {
        const float* beforeNewestA = lineA.buffer.data() + (newestA - 1);
        const float* beforeNewestB = lineB.buffer.data() + (newestB - 1);
        for (int32_t n = 0; n < m.firstOfSecondLine; ++n)
            weigh (m.taps[n], beforeNewestA - m.taps[n].back);
        for (int32_t n = m.firstOfSecondLine; n < m.count; ++n)
            weigh (m.taps[n], beforeNewestB - m.taps[n].back);
    }
    else
    {
        for (int32_t n = 0; n < m.count; ++n)
        {
            const FixedTap& tap = m.taps[n];
            const DelayLine& line = n < m.firstOfSecondLine ? lineA : lineB;
            alignas (16) float points[4] { 0.0f, 0.0f, 0.0f, 0.0f };
            if (tap.direct)
                gatherFixedTap (line, tap.back, points);
            else
                points[1] = line.readCubic (tap.delay); // weighed 0, 1, 0, 0
            weigh (tap, points);
        }
    }
    alignas (16) float sumLeft[4], sumRight[4];
    accLeft.store (sumLeft);
    accRight.store (sumRight);
    left = (sumLeft[0] + sumLeft[1]) + (sumLeft[2] + sumLeft[3]);
    right = (sumRight[0] + sumRight[1]) + (sumRight[2] + sumRight[3]);
}

// The same sums taken tap by tap: each tap's read is interpolated once with its cubic weights, then
// weighed by its two gains, the taps adding up in turn. This order lets a run of four samples weigh
// its taps as lanes of samples (mixFixedTapsRun) in the same operations.
inline float interpolateFixedTap (const FixedTap& tap, const float* y) noexcept
{
    return (tap.weight[0] * y[0] + tap.weight[1] * y[1]) + (tap.weight[2] * y[2] + tap.weight[3] * y[3]);
}

template <std::size_t MaxTaps>
void mixFixedTaps (const FixedTapMix<MaxTaps>& m, const DelayLine& lineA, const DelayLine& lineB, float& left, float& right) noexcept
{
    left = right = 0.0f;
    const int32_t newestA = lineA.writePos - 1;
    const int32_t newestB = lineB.writePos - 1;
    if (m.allDirect && newestA - m.farthestBack[0] >= 1 && newestB - m.farthestBack[1] >= 1)
    {
        // Nearly always no tap wraps round the end of its buffer: its points are weighed in place.
        for (int32_t n = 0; n < m.count; ++n)
        {
            const FixedTap& tap = m.taps[n];
            const float* const beforeNewest = n < m.firstOfSecondLine ? lineA.buffer.data() + (newestA - 1)
                                                                      : lineB.buffer.data() + (newestB - 1);
            const float v = interpolateFixedTap (tap, beforeNewest - tap.back);
            left = left + tap.gainLeft * v;
            right = right + tap.gainRight * v;
        }
        return;
    }
    for (int32_t n = 0; n < m.count; ++n)
    {
        const FixedTap& tap = m.taps[n];
        const DelayLine& line = n < m.firstOfSecondLine ? lineA : lineB;
        float points[4] { 0.0f, 0.0f, 0.0f, 0.0f };
        if (tap.direct)
            gatherFixedTap (line, tap.back, points);
        else
            points[1] = line.readCubic (tap.delay); // weighed 0, 1, 0, 0
        const float v = interpolateFixedTap (tap, points);
        left = left + tap.gainLeft * v;
        right = right + tap.gainRight * v;
    }
}

// Whether a run of four samples can mix its taps with mixFixedTapsRun: every tap direct and at
// least two samples back (so a sample's points lie in what the run has written up to that sample
// and no further) and short enough of its line's length that no later write of the run has
// overwritten its oldest point, and the run's four writes clear of each buffer's end.
template <std::size_t MaxTaps>
bool fixedTapRunReady (const FixedTapMix<MaxTaps>& m, const DelayLine& lineA, const DelayLine& lineB) noexcept
{
    const auto clear = [] (const DelayLine& line, int32_t farthest) noexcept
    {
        return line.sized && line.writePos + 4 < line.length && farthest + 5 <= line.length;
    };
    return m.allDirect && m.nearestBack >= 2 && clear (lineA, m.farthestBack[0]) && clear (lineB, m.farthestBack[1]);
}

// mixFixedTaps at each of a run's four samples, lane m for sample m, once the lines have taken the
// run's four writes (each sample's taps read after its own write), in mixFixedTaps' operations and
// order, so each lane equals its sums at its sample bit for bit. Only where fixedTapRunReady held
// before the writes.
template <std::size_t MaxTaps>
void mixFixedTapsRun (const FixedTapMix<MaxTaps>& m, const DelayLine& lineA, const DelayLine& lineB, FloatLanes& left,
                      FloatLanes& right) noexcept
{
    left = right = FloatLanes::splat (0.0f);
    // The run's seven points of tap n: its first point at the run's first sample sits `back` before
    // the one before that sample's newest; sample m's points follow m places on.
    const auto mix = [&left, &right, &m] (int32_t n, const float* points) noexcept
    {
        const float (&w)[6][4] = m.runWeights[n];
        const FloatLanes v = (FloatLanes::load (w[0]) * FloatLanes::load (points) + FloatLanes::load (w[1]) * FloatLanes::load (points + 1))
                             + (FloatLanes::load (w[2]) * FloatLanes::load (points + 2)
                                + FloatLanes::load (w[3]) * FloatLanes::load (points + 3));
        left = left + FloatLanes::load (w[4]) * v;
        right = right + FloatLanes::load (w[5]) * v;
    };
    const auto mixLine = [&mix, &m] (const DelayLine& line, int32_t from, int32_t to, int32_t farthest) noexcept
    {
        const float* const data = line.buffer.data();
        const int32_t beforeFirstNewest = line.writePos - 4 - 1;
        if (beforeFirstNewest - farthest >= 0)
        {
            for (int32_t n = from; n < to; ++n)
                mix (n, data + beforeFirstNewest - m.taps[n].back);
            return;
        }
        // Some taps reach back past the start of the buffer: theirs are gathered round its end.
        for (int32_t n = from; n < to; ++n)
        {
            const int32_t first = beforeFirstNewest - m.taps[n].back;
            if (first >= 0)
            {
                mix (n, data + first);
                continue;
            }
            alignas (16) float gathered[8] {};
            for (int32_t k = 0; k < 7; ++k)
                gathered[k] = data[first + k < 0 ? first + k + line.length : first + k];
            mix (n, gathered);
        }
    };
    mixLine (lineA, 0, m.firstOfSecondLine, m.farthestBack[0]);
    mixLine (lineB, m.firstOfSecondLine, m.count, m.farthestBack[1]);
}
