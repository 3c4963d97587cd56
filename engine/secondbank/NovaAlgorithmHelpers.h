#pragma once

#include "primitives/ExactCompare.h"
#include "secondbank/NovaBankEngine.h"
#include "secondbank/NovaPrimitives.h"

#include <algorithm>
#include <cmath>

// Inline single-sample helpers shared by the second bank's algorithm files.
namespace novaalgo
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

// One-pole low-pass tick; the output is the new state.
inline float onePoleLow (OnePoleCoefficients& f, float x) noexcept
{
    f.state += f.coefficient * (x - f.state);
    return f.state;
}

// The same one-pole used as a low cut: the input minus its low-pass.
inline float onePoleLowCut (OnePoleCoefficients& f, float x) noexcept
{
    return x - onePoleLow (f, x);
}

// std::clamp on values rather than references (NaN passes through as there), which lets the
// compiler turn a loop of them into vector min/max steps.
inline float clampValue (float x, float low, float high) noexcept
{
    const float raised = x < low ? low : x;
    return high < raised ? high : raised;
}

// Advances a 0..1 phase and wraps it.
inline float advancePhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= std::floor (phase);
    return phase;
}

// The eight-line networks' stereo output taps: channel 0 reads the even lines, 1 the odd ones.
inline float networkTap (const float* y, int channel) noexcept
{
    return 0.5f * (y[channel] - y[channel + 2] + 0.8f * y[channel + 4] - 0.6f * y[channel + 6]);
}

// round() with halves away from zero, then clamped: the macros' step selectors.
inline int macroStep (float macro, int steps) noexcept
{
    const float scaled = macro * static_cast<float> (steps);
    if (! vesmer::exactlyEqual (scaled, scaled))
        return 0;
    return std::clamp (static_cast<int> (std::round (std::clamp (scaled, -1.0f, static_cast<float> (steps) + 1.0f))), 0, steps);
}

// Injection weight of the eight-line halls' inputs: the first four lines get more.
inline float hallInputWeight (int line) noexcept
{
    return line < 4 ? 0.4f : 0.28f;
}

// The halls' input diffusion: two allpasses in series on each side, short lines 0 then 2 on the
// left and 1 then 3 on the right, and the early outputs taken from its result.
struct HallDiffusion
{
    float leftSeconds[2];  // delays, first stage then second
    float rightSeconds[2];
    float firstGain;
    float secondGain;
    float earlyGain; // early output = earlyGain x diffused input
};

// A hall's stretch in runs. Each run's diffusion is one allpass run per stage, its early outputs
// one vector step; then loops (start, count, dL, dR) does the rest of samples start..start+count-1
// with their diffused inputs dL[0..count-1], dR[0..count-1]. Runs are at most longestRun and short
// enough that every diffuser read is taken ahead (a stage's delay is far longer than a run at
// usual rates): every value is what the same steps give sample by sample.
template <typename Lines, typename Loops>
inline void runDiffusedHall (Lines& lines, float rate, const HallDiffusion& diffusion, int longestRun, const float* inL,
                             const float* inR, float* earlyL, float* earlyR, int n, Loops&& loops) noexcept
{
    const float leftDelays[2] = { diffusion.leftSeconds[0] * rate, diffusion.leftSeconds[1] * rate };
    const float rightDelays[2] = { diffusion.rightSeconds[0] * rate, diffusion.rightSeconds[1] * rate };
    const int longest = std::min ({ longestRun, PowerOfTwoDelayLine::maxRun, lines[0].runLimit (leftDelays[0]),
                                    lines[2].runLimit (leftDelays[1]), lines[1].runLimit (rightDelays[0]),
                                    lines[3].runLimit (rightDelays[1]) });
    for (int start = 0; start < n; start += longest)
    {
        const int count = std::min (longest, n - start);
        float dL[PowerOfTwoDelayLine::maxRun];
        float dR[PowerOfTwoDelayLine::maxRun];
        lines[0].processAllpassRun (inL + start, leftDelays[0], diffusion.firstGain, count, dL);
        lines[2].processAllpassRun (dL, leftDelays[1], diffusion.secondGain, count, dL);
        lines[1].processAllpassRun (inR + start, rightDelays[0], diffusion.firstGain, count, dR);
        lines[3].processAllpassRun (dR, rightDelays[1], diffusion.secondGain, count, dR);
        for (int i = 0; i < count; ++i)
        {
            earlyL[start + i] = diffusion.earlyGain * dL[i];
            earlyR[start + i] = diffusion.earlyGain * dR[i];
        }
        loops (start, count, dL, dR);
    }
}

// Turns the stereo image by angle radians.
inline void rotateStereo (float& left, float& right, float angle) noexcept
{
    const float c = std::cos (angle);
    const float s = std::sin (angle);
    const float rotatedLeft = left * c - right * s;
    right = left * s + right * c;
    left = rotatedLeft;
}
} // namespace novaalgo

// Loop returns of lines first..first+N-1 read at the given delays, each through its damping
// low-pass and low cut.
template <std::size_t N>
inline void NovaBankEngine::readDampedLines (std::size_t first, const float* delays, float* y) noexcept
{
    readCubicLanes<N> (longLines.data() + first, delays, y);
    dampLines<N> (first, y);
}

template <std::size_t N>
inline void NovaBankEngine::dampLines (std::size_t first, float* y) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        y[i] = novaalgo::onePoleLowCut (lowCutFilters[first + i], novaalgo::onePoleLow (dampingFilters[first + i], y[i]));
}

inline int NovaBankEngine::hallRunLimit (std::size_t first) const noexcept
{
    int limit = PowerOfTwoDelayLine::maxRun;
    for (std::size_t i = first; i < first + 8; ++i)
        limit = std::min (limit, longLines[i].runLimit (delayLength[i]));
    return limit;
}

template <void (NovaBankEngine::*loops) (float, float, float, float, float&, float&) noexcept>
inline void NovaBankEngine::runHallBySample (const novaalgo::HallDiffusion& diffusion, const float* inL, const float* inR,
                                             float* earlyL, float* earlyR, float* lateL, float* lateR, int n) noexcept
{
    novaalgo::runDiffusedHall (shortLines, sampleRate, diffusion, PowerOfTwoDelayLine::maxRun, inL, inR, earlyL, earlyR, n,
                               [&] (int start, int count, const float* dL, const float* dR) {
                                   for (int i = start; i < start + count; ++i)
                                       (this->*loops) (inL[i], inR[i], dL[i - start], dR[i - start], lateL[i], lateR[i]);
                               });
}

template <typename Loops>
inline void NovaBankEngine::runHallLoops (std::size_t first, int count, Loops&& loops, const HallRun* moving) noexcept
{
    HallRun run;
    for (std::size_t k = 0; k < 8; ++k)
    {
        if (moving != nullptr)
            longLines[first + k].readCubicRun (moving->lines[k], count, run.lines[k]);
        else
            longLines[first + k].readCubicRun (delayLength[first + k], count, run.lines[k]);
    }
    for (int i = 0; i < count; ++i)
    {
        float y[8];
        run.take (i, y);
        dampLines<8> (first, y);
        loops (i, y);
        run.put (i, y);
    }
    for (std::size_t k = 0; k < 8; ++k)
        longLines[first + k].writeRun (run.lines[k], count);
}

template <void (NovaBankEngine::*sample) (float, float, float*, float&, float&, float&, float&) noexcept>
inline void NovaBankEngine::runLoopsBySample (std::size_t first, const float* inL, const float* inR, float* earlyL,
                                              float* earlyR, float* lateL, float* lateR, int n) noexcept
{
    const int longest = hallRunLimit (first);
    for (int start = 0; start < n; start += longest)
        runHallLoops (first, std::min (longest, n - start), [&] (int i, float* y) {
            const int at = start + i;
            (this->*sample) (inL[at], inR[at], y, earlyL[at], earlyR[at], lateL[at], lateR[at]);
        });
}

template <void (NovaBankEngine::*loops) (float, float, float, float, float*, float&, float&) noexcept>
inline void NovaBankEngine::runHallWithLoopRuns (const novaalgo::HallDiffusion& diffusion, const float* inL, const float* inR,
                                                 float* earlyL, float* earlyR, float* lateL, float* lateR, int n) noexcept
{
    novaalgo::runDiffusedHall (shortLines, sampleRate, diffusion, hallRunLimit(), inL, inR, earlyL, earlyR, n,
                               [&] (int start, int count, const float* dL, const float* dR) {
                                   runHallLoops (0, count, [&] (int i, float* y) {
                                       (this->*loops) (inL[start + i], inR[start + i], dL[i], dR[i], y, lateL[start + i],
                                                       lateR[start + i]);
                                   });
                               });
}

// Mixes the eight loop returns and writes them back with their feedback gains (scaled by keep) and
// the diffused input: left feeds the even lines, right the odd ones.
inline void NovaBankEngine::feedHallLines (float* y, float dL, float dR, float keep) noexcept
{
    mixHallFeed (y, dL, dR, keep);
    for (std::size_t i = 0; i < 8; ++i)
        longLines[i].write (y[i]);
}

inline void NovaBankEngine::mixHallFeed (float* y, float dL, float dR, float keep) noexcept
{
    householderReflect (y, 8);
    for (int i = 0; i < 8; ++i)
        y[i] = softKneeClip (y[i] * feedbackGain[static_cast<size_t> (i)] * keep + novaalgo::hallInputWeight (i) * ((i & 1) == 0 ? dL : dR), 2.4f);
}
