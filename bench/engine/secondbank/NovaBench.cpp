#include "BenchSupport.h"
#include "Denormals.h"

#include "secondbank/NovaBankEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

// "19. Kilonova Afterglow" per character position at the 1x, 2x and 4x working rates; the bank
// is prepared for 4x as the plug-in does, and a 512-sample host block becomes 512 x factor samples.
static void BM_KilonovaAfterglow (benchmark::State& state)
{
    const int position = static_cast<int> (state.range (0));
    const int factor = static_cast<int> (state.range (1));
    testsupport::ScopedFlushDenormals flush;
    const int hostBlock = 512;
    const int block = hostBlock * factor;

    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (4.0 * benchsupport::hostRate);

    NovaParams p;
    p.algorithm = 7;
    p.position = position;
    p.sampleRate = static_cast<float> (benchsupport::hostRate * factor);
    p.decaySeconds = 6.0f;
    p.numSamples = block;
    p.startImmediately = true;

    std::vector<float> input (static_cast<std::size_t> (block));
    uint32_t noise = 1;
    for (auto& x : input)
    {
        noise = noise * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<int32_t> (noise)) * 2.3e-10f;
    }

    float sink = 0.0f;
    for (auto _ : state)
    {
        bank->setParameters (p);
        for (int i = 0; i < block; ++i)
        {
            float eL, eR, lL, lR;
            const float x = input[static_cast<std::size_t> (i)];
            bank->processSample (x, -x, &eL, &eR, &lL, &lR);
            sink += eL + eR + lL + lR;
        }
        benchmark::DoNotOptimize (sink);
    }
    benchsupport::reportAudioSeconds (state, hostBlock / benchsupport::hostRate);
}
BENCHMARK (BM_KilonovaAfterglow)
    ->ArgNames ({ "position", "oversampling" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 1, 2, 4 } });
