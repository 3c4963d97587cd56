#include "BenchSupport.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <cmath>
#include <memory>
#include <vector>

// The whole engine with the default sound, per second of 48 kHz stereo audio, at the working
// rates of the three oversampling choices (the engine then runs factor x as many samples).
static void BM_EngineDefaultSound (benchmark::State& state)
{
    const int factor = static_cast<int> (state.range (0));
    const int hostBlock = 512;
    const int block = hostBlock * factor;

    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (4.0 * benchsupport::hostRate);
    engine->setSampleRate (benchsupport::hostRate * factor);

    std::vector<float> sourceL (static_cast<std::size_t> (block)), sourceR (static_cast<std::size_t> (block));
    for (int i = 0; i < block; ++i)
    {
        // Decaying noise-like bursts keep the reverb busy without growing.
        const float t = static_cast<float> (i) / static_cast<float> (block);
        sourceL[static_cast<std::size_t> (i)] = 0.3f * std::sin (0.173f * i) * std::exp (-4.0f * t);
        sourceR[static_cast<std::size_t> (i)] = 0.3f * std::sin (0.131f * i + 1.0f) * std::exp (-4.0f * t);
    }
    std::vector<float> left (sourceL), right (sourceR);
    const EngineProcessArgs args;

    for (auto _ : state)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        processEngine (*engine, left.data(), right.data(), block, args);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    benchsupport::reportAudioSeconds (state, hostBlock / benchsupport::hostRate);
}
BENCHMARK (BM_EngineDefaultSound)->Arg (1)->Arg (2)->Arg (4);
