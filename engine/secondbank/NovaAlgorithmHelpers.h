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

struct StereoSample
{
    float left;
    float right;
};

// The halls' input diffusion: two allpasses in series on each side, lines 0 then 2 on the left and
// 1 then 3 on the right. Delays are in seconds, first stage then second. The four reads do not
// depend on this sample's input, so they are taken together.
template <typename Lines>
inline StereoSample diffuseInput (Lines& lines, float inL, float inR, float rate, const float (&leftSeconds)[2],
                                  const float (&rightSeconds)[2], float firstGain, float secondGain) noexcept
{
    const float delays[4] = { leftSeconds[0] * rate, rightSeconds[0] * rate, leftSeconds[1] * rate, rightSeconds[1] * rate };
    float delayed[4];
    readCubicLanes<4> (lines.data(), delays, delayed);
    float left = lines[0].processAllpassWithRead (inL, delayed[0], firstGain);
    left = lines[2].processAllpassWithRead (left, delayed[2], secondGain);
    float right = lines[1].processAllpassWithRead (inR, delayed[1], firstGain);
    right = lines[3].processAllpassWithRead (right, delayed[3], secondGain);
    return { left, right };
}

// diffuseInput over a run of n samples (at most PowerOfTwoDelayLine::maxRun, and within
// diffusionRunLimit), each stage as one allpass run; the same values sample for sample.
template <typename Lines>
inline void diffuseInputRun (Lines& lines, const float* inL, const float* inR, int n, float rate, const float (&leftSeconds)[2],
                             const float (&rightSeconds)[2], float firstGain, float secondGain, float* left, float* right) noexcept
{
    lines[0].processAllpassRun (inL, leftSeconds[0] * rate, firstGain, n, left);
    lines[2].processAllpassRun (left, leftSeconds[1] * rate, secondGain, n, left);
    lines[1].processAllpassRun (inR, rightSeconds[0] * rate, firstGain, n, right);
    lines[3].processAllpassRun (right, rightSeconds[1] * rate, secondGain, n, right);
}

// The longest run diffuseInputRun can take at once with these delays.
template <typename Lines>
inline int diffusionRunLimit (const Lines& lines, float rate, const float (&leftSeconds)[2], const float (&rightSeconds)[2]) noexcept
{
    return std::min ({ lines[0].runLimit (leftSeconds[0] * rate), lines[2].runLimit (leftSeconds[1] * rate),
                       lines[1].runLimit (rightSeconds[0] * rate), lines[3].runLimit (rightSeconds[1] * rate) });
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

inline int NovaBankEngine::hallRunLimit() const noexcept
{
    int limit = PowerOfTwoDelayLine::maxRun;
    for (std::size_t i = 0; i < 8; ++i)
        limit = std::min (limit, longLines[i].runLimit (delayLength[i]));
    return limit;
}

// The eight-line halls' loop returns, lines 0..7 at their set lengths.
inline void NovaBankEngine::readHallLines (float* y) noexcept
{
    readDampedLines<8> (0, delayLength.data(), y);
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
