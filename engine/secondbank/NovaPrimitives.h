#pragma once

#include "primitives/DspPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Lean building blocks of the second algorithm bank. They differ on purpose from the first bank's
// primitives: delay d reads the sample written d + 1 samples ago, nothing is sanitised (the bank
// sanitises only its four outputs), and the allpass is the feed-forward -g / feedback +g form.

// Ring buffer of a power-of-two size; every index wraps with the mask, so no read or write can
// leave the buffer whatever the delay.
struct PowerOfTwoDelayLine
{
    std::vector<float> buffer = std::vector<float> (16, 0.0f);
    int mask = 15;
    int writePos = 0;
    float maxDelay = 10.0f;

    // Allocates: size is the smallest power of two >= max(16, minimumSize). Zeroes the line.
    void setSize (int minimumSize);

    // Zeroes the whole buffer and rewinds the write position.
    void clear() noexcept;

    int size() const noexcept { return mask + 1; }

    void write (float x) noexcept
    {
        buffer[static_cast<std::size_t> (writePos)] = x;
        writePos = (writePos + 1) & mask;
    }

    // The delay clamped to 1..maxDelay (a NaN delay reads at 1), so the four points of a read
    // always lie inside the line.
    float clampedDelay (float delaySamples) const noexcept
    {
        const float d = delaySamples >= 1.0f ? delaySamples : 1.0f;
        return d <= maxDelay ? d : maxDelay;
    }

    // Catmull-Rom read at the clamped delay (cubicInterpolate with the newest point first). Read
    // before the write of the same sample, a delay d returns the signal written d + 1 samples earlier.
    float readCubic (float delaySamples) const noexcept
    {
        const float d = clampedDelay (delaySamples);
        const int whole = static_cast<int> (d);
        const float t = d - static_cast<float> (whole);
        const float* b = buffer.data();
        const int base = writePos - whole;
        return cubicInterpolate (b[base & mask], b[(base - 1) & mask], b[(base - 2) & mask], b[(base - 3) & mask], t);
    }

    // Integer tap after the current sample has been written: d = 0 is the sample just written.
    float tap (int d) const noexcept
    {
        return buffer[(static_cast<unsigned> (writePos) - static_cast<unsigned> (d) - 1u) & static_cast<unsigned> (mask)];
    }

    // ---- runs: the reads and writes of several samples at once ----
    static constexpr int maxRun = 64; // the longest run a caller hands over
    // The longest run reads at this delay can be taken ahead for: the clamped delay's whole part.
    // Within it every point a read needs was written before the run's first sample.
    int runLimit (float delaySamples) const noexcept { return static_cast<int> (clampedDelay (delaySamples)); }

    // out[i] = what readCubic (delaySamples) gives at the run's sample i, the line written once per
    // sample in between; n must be within runLimit (delaySamples).
    void readCubicRun (float delaySamples, int n, float* out) const noexcept
    {
        const float d = clampedDelay (delaySamples);
        const int whole = static_cast<int> (d);
        const float t = d - static_cast<float> (whole);
        const float* b = buffer.data();
        const int oldest = writePos - whole - 3; // the first sample's fourth point
        if (oldest >= 0 && oldest + n + 2 <= mask)
        {
            // The run's points lie in one stretch of the buffer: sample i's four points are
            // oldest + i .. oldest + i + 3, newest last.
            const float* run = b + oldest;
            for (int i = 0; i < n; ++i)
                out[i] = cubicInterpolate (run[i + 3], run[i + 2], run[i + 1], run[i], t);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const int base = oldest + 3 + i;
                out[i] = cubicInterpolate (b[base & mask], b[(base - 1) & mask], b[(base - 2) & mask], b[(base - 3) & mask], t);
            }
        }
    }

    // The same with a delay of its own at each sample, every one within runLimit of n (n at most
    // maxRun). As in readCubicLanes, the delays are split and the points interpolated as vector
    // steps; only locating the points goes sample by sample.
    void readCubicRun (const float* delays, int n, float* out) const noexcept
    {
        alignas (16) int newest[maxRun]; // each sample's newest point
        alignas (16) float fraction[maxRun];
        for (int i = 0; i < n; ++i)
        {
            const float d = clampedDelay (delays[i]);
            const int whole = static_cast<int> (d);
            fraction[i] = d - static_cast<float> (whole);
            newest[i] = writePos + i - whole;
        }

        alignas (16) float p0[maxRun];
        alignas (16) float p1[maxRun];
        alignas (16) float p2[maxRun];
        alignas (16) float p3[maxRun];
        const float* b = buffer.data();
        for (int i = 0; i < n; ++i)
        {
            const int base = newest[i];
            if (base >= 3) // the four points lie in one stretch of the buffer (nearly always)
            {
                p3[i] = b[base - 3];
                p2[i] = b[base - 2];
                p1[i] = b[base - 1];
                p0[i] = b[base];
            }
            else
            {
                p0[i] = b[base & mask];
                p1[i] = b[(base - 1) & mask];
                p2[i] = b[(base - 2) & mask];
                p3[i] = b[(base - 3) & mask];
            }
        }

        for (int i = 0; i < n; ++i)
            out[i] = cubicInterpolate (p0[i], p1[i], p2[i], p3[i], fraction[i]);
    }

    // After a run of n writes: sum[i] += gain x what tap (d) gave just after the run's write i.
    // d + n must be within size(), so that the run's writes left the tapped samples in place.
    void addTapRun (int d, float gain, int n, float* sum) const noexcept
    {
        const int first = writePos - n - d; // the sample tap (d) finds after the run's first write
        const float* b = buffer.data();
        if (first >= 0)
        {
            for (int i = 0; i < n; ++i)
                sum[i] += gain * b[first + i];
        }
        else
        {
            for (int i = 0; i < n; ++i)
                sum[i] += gain * b[(first + i) & mask];
        }
    }

    // n writes in a row, as n calls of write.
    void writeRun (const float* x, int n) noexcept
    {
        const int untilEnd = std::min (n, size() - writePos);
        std::copy_n (x, untilEnd, buffer.data() + writePos);
        std::copy_n (x + untilEnd, n - untilEnd, buffer.data());
        writePos = (writePos + n) & mask;
    }

    // processAllpass over a run of n <= maxRun samples within runLimit (delaySamples); out may be x.
    void processAllpassRun (const float* x, float delaySamples, float g, int n, float* out) noexcept
    {
        float delayed[maxRun];
        float written[maxRun];
        readCubicRun (delaySamples, n, delayed);
        for (int i = 0; i < n; ++i)
            out[i] = allpassStep (x[i], delayed[i], g, written[i]);
        writeRun (written, n);
    }

    // The allpass around a read already taken, leaving the value to write in written.
    static float allpassStep (float x, float delayed, float g, float& written) noexcept
    {
        written = x + g * delayed;
        return delayed - g * written;
    }

    // Schroeder allpass: v = x + g * delayed is written, the output is delayed - g * v.
    float processAllpass (float x, float delaySamples, float g) noexcept
    {
        return processAllpassWithRead (x, readCubic (delaySamples), g);
    }

    // The allpass step around a read already taken at its delay (see readCubicLanes).
    float processAllpassWithRead (float x, float delayed, float g) noexcept
    {
        float v;
        const float out = allpassStep (x, delayed, g, v);
        write (v);
        return out;
    }
};

// N cubic reads from N neighbouring lines of one size (as the bank sizes each group), taken
// together: the delays are clamped and split as one vector step, the four points are fetched line
// by line, and the interpolation runs as one vector step. Every value equals
// lines[n].readCubic (delays[n]). The reads of allpasses may be taken here too, before their
// writes: an allpass reads its line before it writes it.
template <std::size_t N>
inline void readCubicLanes (const PowerOfTwoDelayLine* lines, const float* delays, float* out) noexcept
{
    const float limit = lines[0].maxDelay;
    alignas (16) int whole[N];
    alignas (16) float fraction[N];
    for (std::size_t n = 0; n < N; ++n)
    {
        float d = delays[n] >= 1.0f ? delays[n] : 1.0f;
        d = d <= limit ? d : limit;
        whole[n] = static_cast<int> (d);
        fraction[n] = d - static_cast<float> (whole[n]);
    }

    alignas (16) float p0[N];
    alignas (16) float p1[N];
    alignas (16) float p2[N];
    alignas (16) float p3[N];
    for (std::size_t n = 0; n < N; ++n)
    {
        const float* b = lines[n].buffer.data();
        const int base = lines[n].writePos - whole[n];
        if (base >= 3) // the four points lie in one run: no wrapping (nearly always)
        {
            const float* run = b + (base - 3);
            p3[n] = run[0];
            p2[n] = run[1];
            p1[n] = run[2];
            p0[n] = run[3];
        }
        else
        {
            const int mask = lines[n].mask;
            p0[n] = b[base & mask];
            p1[n] = b[(base - 1) & mask];
            p2[n] = b[(base - 2) & mask];
            p3[n] = b[(base - 3) & mask];
        }
    }

    for (std::size_t n = 0; n < N; ++n)
        out[n] = cubicInterpolate (p0[n], p1[n], p2[n], p3[n], fraction[n]);
}

// Bare one-pole: state += a * (x - state). As a low cut, the output is x minus the new state.
struct OnePoleCoefficients
{
    float state = 0.0f;
    float coefficient = 0.5f;

    // Cutoff clamped to 5 Hz..0.45 x rate (the upper bound wins when it is the smaller);
    // coefficient = 1 - p with p = exp(-2 pi f / rate), which is returned. The state is untouched.
    float setCutoff (float frequency, float sampleRate) noexcept;

    float lowPass (float x) noexcept
    {
        state += coefficient * (x - state);
        return state;
    }

    float lowCut (float x) noexcept { return x - lowPass (x); }
};

// Topology-preserving state-variable section; the tick runs in SvfLanes:
//   d = x - s2; band = a1 s1 + a2 d; low = s2 + a2 s1 + a3 d; s1 = 2 band - s1; s2 = 2 low - s2.
struct SvfCoefficients
{
    float s1 = 0.0f;
    float s2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.0f;

    // k = 1 / max(q, 0.3); cutoff clamped to 10 Hz..0.42 x rate; returns g = tan(pi f / rate).
    float setCutoff (float frequency, float q, float sampleRate) noexcept;
};

// N state-variable sections side by side, one array per field, so that a tick of all of them is
// one loop the compiler vectorises. Each lane ticks as SvfCoefficients describes.
template <std::size_t N>
struct SvfLanes
{
    float s1[N] {};
    float s2[N] {};
    float a1[N] {};
    float a2[N] {};
    float a3[N] {};
    float k[N] {};

    void setCutoff (int lane, float frequency, float q, float sampleRate) noexcept
    {
        SvfCoefficients c;
        c.setCutoff (frequency, q, sampleRate);
        const auto n = static_cast<std::size_t> (lane);
        a1[n] = c.a1;
        a2[n] = c.a2;
        a3[n] = c.a3;
        k[n] = c.k;
    }

    void clear() noexcept
    {
        for (std::size_t n = 0; n < N; ++n)
            s1[n] = s2[n] = 0.0f;
    }

    // Ticks lanes first..first+count-1 with inputs x[0..count-1]; kBand gets k times each band output.
    void tickBand (std::size_t first, std::size_t count, const float* x, float* kBand) noexcept
    {
        for (std::size_t j = 0; j < count; ++j)
        {
            const std::size_t n = first + j;
            const float d = x[j] - s2[n];
            const float band = a1[n] * s1[n] + a2[n] * d;
            const float low = s2[n] + a2[n] * s1[n] + a3[n] * d;
            s1[n] = 2.0f * band - s1[n];
            s2[n] = 2.0f * low - s2[n];
            kBand[j] = k[n] * band;
        }
    }
};

// In-place 8-point Walsh-Hadamard transform in natural order, scaled by 1/sqrt(8): butterflies at
// distance 1, 2 and 4, written out so that each stage is straight-line code.
inline void fastHadamard8 (float* v) noexcept
{
    float first[8];
    for (int j = 0; j < 8; j += 2)
    {
        first[j] = v[j] + v[j + 1];
        first[j + 1] = v[j] - v[j + 1];
    }
    float second[8];
    for (int block = 0; block < 8; block += 4)
        for (int j = block; j < block + 2; ++j)
        {
            second[j] = first[j] + first[j + 2];
            second[j + 2] = first[j] - first[j + 2];
        }
    for (int j = 0; j < 4; ++j)
    {
        v[j] = (second[j] + second[j + 4]) * 0.35355338f;
        v[j + 4] = (second[j] - second[j + 4]) * 0.35355338f;
    }
}

// Householder reflection I - (2/N) 1 1^T: energy preserving.
inline void householderReflect (float* v, int count) noexcept
{
    if (count <= 0)
        return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += v[i];
    const float s = sum * (2.0f / static_cast<float> (count));
    for (int i = 0; i < count; ++i)
        v[i] -= s;
}

// Unchanged inside +-t; above, approaches 1.6 t through a tanh knee.
inline float softKneeClip (float x, float t) noexcept
{
    const float magnitude = std::fabs (x);
    if (magnitude <= t)
        return x;
    const float knee = 0.6f * t;
    return std::copysign (t + knee * std::tanh ((magnitude - t) / knee), x);
}

// Magnitude at 1 kHz of the one-pole low-pass with coefficient a.
float onePoleGainAt1kHz (float a, float sampleRate) noexcept;

// Loop gain that makes a delay of that length fall by 60 dB in rt60 seconds.
float decayGainForDelay (float delaySamples, float rt60Seconds, float sampleRate) noexcept;
