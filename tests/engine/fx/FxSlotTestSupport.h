/*
 * Builds repeatable stereo signals and measures their level, all at a fixed rate of 48 kHz.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// Signals and measures shared by the FX slot tests.
namespace fxtest
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

struct Knobs
{
    float feedback = 0.5f, tune = 0.5f, mod = 0.16f, tone = 0.5f;
};

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (std::size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    // Reads the left channel only, so both must be kept equally long.
    std::size_t size() const { return left.size(); }
};

// Both channels draw in turn from one seeded generator, so they differ from each other but repeat
// with the same seed.
inline Stereo noise (std::size_t n, float amplitude, unsigned seed)
{
    Stereo s (n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    for (std::size_t i = 0; i < n; ++i)
    {
        s.left[i] = dist (rng);
        s.right[i] = dist (rng);
    }
    return s;
}

inline Stereo sine (std::size_t n, double frequency, float amplitude)
{
    Stereo s (n);
    for (std::size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (i) / rate));
    return s;
}

// Covers from up to but not including to, which must not be smaller. An empty range gives 0
// because the divisor is at least 1.
inline double rms (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double> (v[i]) * v[i];
    return std::sqrt (sum / static_cast<double> (std::max<std::size_t> (1, to - from)));
}
} // namespace fxtest
