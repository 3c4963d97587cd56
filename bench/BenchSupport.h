#pragma once

#include <benchmark/benchmark.h>

// Every case processes audio at 48 kHz and reports "cpu_per_audio_second": the CPU seconds spent
// per second of stereo audio (0.01 = 1 % of one core; real-time factor = 1 / that value).
namespace benchsupport
{
constexpr double hostRate = 48000.0;

inline void reportAudioSeconds (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["cpu_per_audio_second"] = benchmark::Counter (
        audioSecondsPerIteration * static_cast<double> (state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace benchsupport
