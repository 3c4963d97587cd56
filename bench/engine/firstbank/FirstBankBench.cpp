#include "BenchSupport.h"
#include "Denormals.h"

#include "firstbank/FirstBankTestRig.h"

#include <cstdint>
#include <vector>

// The first bank's algorithms one by one, straight from the engine's dispatch: a 512-sample stereo
// block of noise-like input at 48 kHz per iteration, with the engine LFOs advanced per sample as
// the block loop does. Arguments: algorithm index 0..10 (UI order), character position 0..2.
static void BM_FirstBankAlgorithm (benchmark::State& state)
{
    testsupport::ScopedFlushDenormals flush;
    constexpr int blockSize = 512;
    firstbanktest::Settings settings;
    settings.decay = 4.0f;
    firstbanktest::Rig rig (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)), settings,
                            benchsupport::hostRate);
    const FirstBankBlockValues values = rig.engine->firstBankBlock;

    std::vector<float> left (blockSize), right (blockSize);
    uint32_t seed = 12345u;
    for (int i = 0; i < blockSize; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[static_cast<std::size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        seed = seed * 1664525u + 1013904223u;
        right[static_cast<std::size_t> (i)] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    }

    // The engine runs the bank over stretches of 64 samples.
    constexpr int stretch = 64;
    firstbanktest::Outputs out[stretch];
    float sink = 0.0f;
    for (auto _ : state)
    {
        rig.engine->prepareFirstBankBlock (rig.engineCase, values);
        for (int i = 0; i < blockSize; i += stretch)
        {
            rig.stepStretch (left.data() + i, right.data() + i, out, stretch);
            for (const auto& o : out)
                sink += o.earlyL + o.earlyR + o.lateL + o.lateR;
        }
        benchmark::DoNotOptimize (sink);
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
}

BENCHMARK (BM_FirstBankAlgorithm)
    ->ArgNames ({ "algorithm", "position" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, { 0, 1, 2 } });
