/*
 * Times one delay-network algorithm of the second bank at a time, following the engine's calling
 * pattern: setParameters once for the block, then processStretch over consecutive pieces of it.
 * One bank serves all iterations, so its tail carries on while the same noise block repeats. The
 * four outputs are summed so that none of the rendering can be optimised away.
 */
#include "BenchSupport.h"
#include "Denormals.h"

#include "secondbank/NovaBankEngine.h"

#include <cmath>
#include <memory>
#include <vector>

// The second bank's delay-network algorithms one by one: a 512-sample stereo block of noise-like
// input at 48 kHz per iteration, parameters set once per block as the engine does.
// Arguments: second-bank algorithm index, character position (0..2).
static void BM_NovaAlgorithm (benchmark::State& state)
{
    const int algorithm = static_cast<int> (state.range (0));
    const int position = static_cast<int> (state.range (1));
    testsupport::ScopedFlushDenormals flush;
    constexpr int blockSize = 512;

    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (benchsupport::hostRate);

    NovaParams block;
    block.algorithm = algorithm;
    block.position = position;
    block.sampleRate = static_cast<float> (benchsupport::hostRate);
    block.decaySeconds = 4.0f;
    // This must match the number of samples rendered between two setParameters calls, here 8
    // stretches of 64.
    block.numSamples = blockSize;
    block.startImmediately = true;

    std::vector<float> left (blockSize), right (blockSize);
    uint32_t seed = 12345u;
    for (int i = 0; i < blockSize; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[static_cast<size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        right[static_cast<size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    }

    // The engine hands the bank 64-sample stretches.
    constexpr int stretch = 64;
    std::vector<float> earlyL (blockSize), earlyR (blockSize), lateL (blockSize), lateR (blockSize);
    float sink = 0.0f;
    for (auto _ : state)
    {
        bank->setParameters (block);
        // The block size must stay a multiple of the stretch. With a remainder, the last call
        // would read and write past the end of the vectors.
        for (int i = 0; i < blockSize; i += stretch)
            bank->processStretch (left.data() + i, right.data() + i, earlyL.data() + i, earlyR.data() + i, lateL.data() + i,
                                  lateR.data() + i, stretch);
        // The summing is part of the timed loop, so the reported cost includes these additions.
        for (int i = 0; i < blockSize; ++i)
            sink += earlyL[static_cast<size_t> (i)] + earlyR[static_cast<size_t> (i)] + lateL[static_cast<size_t> (i)]
                    + lateR[static_cast<size_t> (i)];
        benchmark::DoNotOptimize (sink);
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
}

// Index 7 is not in the list; BM_KilonovaAfterglow measures it. Ten algorithms at three positions
// give 30 runs.
BENCHMARK (BM_NovaAlgorithm)
    ->ArgNames ({ "algorithm", "position" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10 }, { 0, 1, 2 } });
