#include "BenchSupport.h"
#include "Denormals.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"
#include "fingerprint/FingerprintScenes.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The whole engine per second of 48 kHz stereo audio, 512-sample host blocks (512 x factor at the
// working rate), denormals flushed as the plug-in's audio callback does.
void runEngine (benchmark::State& state, const EngineProcessArgs& args, int factor)
{
    testsupport::ScopedFlushDenormals flush;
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
} // namespace

// The first factory program at the working rates of the three oversampling choices.
static void BM_EngineDefaultSound (benchmark::State& state)
{
    EngineProcessArgs args;
    fingerprint::defaultProgram (args);
    runEngine (state, args, static_cast<int> (state.range (0)));
}
BENCHMARK (BM_EngineDefaultSound)->Arg (1)->Arg (2)->Arg (4);

// Every algorithm and character position at 1x, FX off, other parameters at their defaults.
static void BM_EngineAlgorithm (benchmark::State& state)
{
    EngineProcessArgs args;
    args.algorithm = static_cast<int> (state.range (0));
    args.position = static_cast<int> (state.range (1));
    runEngine (state, args, 1);
}
BENCHMARK (BM_EngineAlgorithm)->ArgsProduct ({ benchmark::CreateDenseRange (0, 21, 1), { 0, 1, 2 } })->ArgNames ({ "algorithm", "position" });
