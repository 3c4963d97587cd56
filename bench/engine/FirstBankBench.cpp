/*
 * Times the first bank's per-sample dispatch apart from the rest of the engine's block processing.
 * A zero-length processEngine call sets the engine up, and the block values it leaves are copied
 * once and handed back to prepareFirstBankBlock before each timed block. Reverb state and LFO
 * phases stay in the one engine, so they run on from iteration to iteration while the same input
 * block repeats. The setup must keep its order: prepare, the empty call, then the read of
 * firstBankBlock.
 */
#include "BenchSupport.h"

#include "AlgorithmCatalogue.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// The first bank's algorithms one by one, straight from the engine's dispatch: a 512-sample stereo
// block of noise-like input at 48 kHz per iteration, with the engine LFOs advanced per sample as
// the block loop does. Arguments: algorithm index 0..10 (UI order), character position 0..2.
static void BM_FirstBankAlgorithm (benchmark::State& state)
{
    const int algorithm = static_cast<int> (state.range (0));
    const int position = static_cast<int> (state.range (1));
    constexpr int blockSize = 512;

    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (benchsupport::hostRate);
    EngineProcessArgs args;
    args.algorithm = algorithm;
    args.position = position;
    args.decay = 4.0f;
    processEngine (*engine, nullptr, nullptr, 0, args); // selects the algorithm, sets up the block
    // The dispatch takes the engine's own case number, so the UI index is translated once here,
    // outside the timed loop.
    const int engineCase = algorithmEngineIndex[static_cast<std::size_t> (algorithm)];
    const FirstBankBlockValues values = engine->firstBankBlock;

    std::vector<float> left (blockSize), right (blockSize);
    uint32_t seed = 12345u;
    for (int i = 0; i < blockSize; ++i)
    {
        // The unsigned seed wraps modulo 2^32. Its top 24 bits divided by 2^24 give [0, 1), so the
        // samples lie in [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        left[static_cast<std::size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        right[static_cast<std::size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    }

    const float r = static_cast<float> (benchsupport::hostRate);
    constexpr float twoPi = 6.2831853f;
    float sink = 0.0f;
    for (auto _ : state)
    {
        engine->prepareFirstBankBlock (engineCase, values);
        for (int i = 0; i < blockSize; ++i)
        {
            float* p = engine->lfoPhases;
            // Adding 0.618 / 48000 per sample makes this LFO run at about 0.618 Hz. The step is
            // far below 1, so a single subtraction is enough to wrap the phase.
            p[0] += 0.6180339f / r;
            if (p[0] >= 1.0f)
                p[0] -= 1.0f;
            p[1] += 1.6180339f / r;
            if (p[1] >= 1.0f)
                p[1] -= 1.0f;
            engine->lfoSin1 = std::sin (twoPi * p[0]);
            engine->lfoCos1 = std::cos (twoPi * p[0] + 2.399963f);
            engine->lfoSin2 = std::sin (twoPi * p[1]);

            float eL, eR, lL, lR;
            engine->processFirstBank (engineCase, left[static_cast<std::size_t> (i)], right[static_cast<std::size_t> (i)],
                                      eL, eR, lL, lR);
            sink += eL + eR + lL + lR;
        }
        benchmark::DoNotOptimize (sink);
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
}

BENCHMARK (BM_FirstBankAlgorithm)
    ->ArgNames ({ "algorithm", "position" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, { 0, 1, 2 } });
