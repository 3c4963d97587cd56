#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Every case processes audio at 48 kHz and reports "cpu_per_audio_second": the CPU seconds spent
// per second of stereo audio (0.01 = 1 % of one core; real-time factor = 1 / that value).
namespace benchsupport
{
constexpr double hostRate = 48000.0;

// `size` samples of white noise within +-0.5, the same for the same seed.
inline std::vector<float> noiseBlock (unsigned seed, int size)
{
    std::vector<float> x (static_cast<std::size_t> (size));
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

inline void reportAudioSeconds (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["cpu_per_audio_second"] = benchmark::Counter (
        audioSecondsPerIteration * static_cast<double> (state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace benchsupport
