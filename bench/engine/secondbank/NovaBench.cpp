#include "BenchSupport.h"
#include "Denormals.h"

#include "secondbank/NovaBankEngine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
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

// How evenly "19. Kilonova Afterglow" spreads its frame work over host blocks: 48 kHz, 512-sample
// blocks, one iteration per 16-block cycle (the hop of its largest frame). Each block of the cycle
// is timed on its own and averaged over the iterations; "max_over_mean" is the costliest block
// position of the cycle relative to the mean block, "mean_block_us" the mean block time.
static void BM_KilonovaBlockSpread (benchmark::State& state)
{
    const int position = static_cast<int> (state.range (0));
    testsupport::ScopedFlushDenormals flush;
    constexpr int block = 512;
    constexpr int cycle = 16;

    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (4.0 * benchsupport::hostRate);

    NovaParams p;
    p.algorithm = 7;
    p.position = position;
    p.sampleRate = static_cast<float> (benchsupport::hostRate);
    p.decaySeconds = 6.0f;
    p.numSamples = block;
    p.startImmediately = true;

    std::vector<float> input (static_cast<std::size_t> (block * cycle));
    uint32_t noise = 1;
    for (auto& x : input)
    {
        noise = noise * 1664525u + 1013904223u;
        x = static_cast<float> (static_cast<int32_t> (noise)) * 2.3e-10f;
    }

    std::array<double, cycle> seconds {};
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int b = 0; b < cycle; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            bank->setParameters (p);
            for (int i = 0; i < block; ++i)
            {
                float eL, eR, lL, lR;
                const float x = input[static_cast<std::size_t> (b * block + i)];
                bank->processSample (x, -x, &eL, &eR, &lL, &lR);
                sink += eL + eR + lL + lR;
            }
            seconds[static_cast<std::size_t> (b)] += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
        benchmark::DoNotOptimize (sink);
    }

    const double total = std::accumulate (seconds.begin(), seconds.end(), 0.0);
    const double mean = total / cycle;
    state.counters["max_over_mean"] = mean > 0.0 ? *std::max_element (seconds.begin(), seconds.end()) / mean : 0.0;
    state.counters["mean_block_us"] = 1.0e6 * mean / static_cast<double> (std::max<int64_t> (state.iterations(), 1));
    benchsupport::reportAudioSeconds (state, cycle * block / benchsupport::hostRate);
}
BENCHMARK (BM_KilonovaBlockSpread)->ArgName ("position")->DenseRange (0, 2)->MinTime (2.0);
