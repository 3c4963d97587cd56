#include "BenchSupport.h"
#include "Denormals.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"
#include "fingerprint/FxProgramScenes.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The whole engine playing each factory program that runs an FX slot, per second of 48 kHz stereo
// audio in 512-sample blocks, and the same program with its FX slot switched off: the difference
// is what the slot costs beside the reverb it runs with. The input is played music (notes of a
// harmonic tone over a little noise), so the pitch tracker, the bloom and the level followers work
// as they would in use.
namespace
{
constexpr int hostBlock = 512;
constexpr int signalLength = 96000; // two seconds, looped

std::vector<float> playedNotes (unsigned seed, double detune)
{
    std::vector<float> x (signalLength);
    const double notes[] { 57.0, 61.0, 64.0, 52.0 }; // half a second each
    for (int i = 0; i < signalLength; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double t = i / benchsupport::hostRate;
        const double note = notes[static_cast<std::size_t> (i / (signalLength / 4))];
        const double f = 440.0 * std::exp2 ((note - 69.0) / 12.0) * detune;
        const double within = std::fmod (t, 0.5);
        double sum = 0.0;
        for (int h = 1; h <= 5; ++h)
            sum += std::sin (6.283185307179586 * h * f * t) / h;
        const double envelope = std::exp (-3.0 * within);
        x[static_cast<std::size_t> (i)] = static_cast<float> (0.25 * envelope * sum)
                                          + 0.01f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

void runProgram (benchmark::State& state, bool fxOn)
{
    const auto& program = fingerprint::fxProgramScenes[static_cast<std::size_t> (state.range (0))];
    testsupport::ScopedFlushDenormals flush;

    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (4.0 * benchsupport::hostRate);
    engine->setSampleRate (benchsupport::hostRate);
    fingerprint::setSlotMembers (*engine, 0, program.fx);

    EngineProcessArgs args;
    fingerprint::setProgramArgs (args, program);
    args.fxEnabled = fxOn;

    static const auto sourceL = playedNotes (1, 1.0), sourceR = playedNotes (2, 1.003);
    std::vector<float> left (hostBlock), right (hostBlock);
    std::size_t position = 0;

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < hostBlock; ++i)
        {
            left[i] = sourceL[position];
            right[i] = sourceR[position];
            position = position + 1 < sourceL.size() ? position + 1 : 0;
        }
        processEngine (*engine, left.data(), right.data(), hostBlock, args);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    benchsupport::reportAudioSeconds (state, hostBlock / benchsupport::hostRate);
    state.SetLabel ("program " + std::to_string (program.program) + " " + program.name);
}

void everyFxProgram (benchmark::internal::Benchmark* b)
{
    b->ArgName ("scene")->DenseRange (0, static_cast<int> (fingerprint::fxProgramScenes.size()) - 1);
}
} // namespace

static void BM_FxProgram (benchmark::State& state) { runProgram (state, true); }
BENCHMARK (BM_FxProgram)->Apply (everyFxProgram);

static void BM_FxProgramSlotOff (benchmark::State& state) { runProgram (state, false); }
BENCHMARK (BM_FxProgramSlotOff)->Apply (everyFxProgram);
