/*
 * Times one FX slot per type on a fixed noise block, with the same settings for each type so that
 * the figures can be compared. The slot lives through all iterations and its outputs are summed
 * into a value the optimiser must keep.
 */
#include "BenchSupport.h"
#include "fx/FxSlotEngine.h"

#include <memory>
#include <random>
#include <vector>

// Cost of one FX slot rendering each type (unstyled / Classic) at full depth, with the LFO
// clock running, per second of 48 kHz stereo audio.
static void BM_FxType (benchmark::State& state)
{
    const int type = static_cast<int> (state.range (0));
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (benchsupport::hostRate);

    constexpr int blockSize = 512;
    std::vector<float> left (blockSize), right (blockSize);
    // The fixed seed gives each type the same noise, so differences between runs come from the
    // type and not from the input.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < blockSize; ++i)
    {
        left[static_cast<std::size_t> (i)] = noise (rng);
        right[static_cast<std::size_t> (i)] = noise (rng);
    }

    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float inL = left[static_cast<std::size_t> (i)], inR = right[static_cast<std::size_t> (i)];
            float outL = 0.0f, outR = 0.0f;
            slot->keyInput = 0.5f * (inL + inR);
            slot->processSample (inL, inR, type, false, 17, 1.0f, 0.6f, 0.5f, 0.4f, 0.5f, &outL, &outR);
            // The LFO steps after the sample, so the first sample is rendered with the LFO state
            // that prepare left.
            slot->advanceLfo (false, 0, 17, 120.0);
            sink += outL + outR;
        }
        benchmark::DoNotOptimize (sink);
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
    state.SetLabel ("type " + std::to_string (type));
}
BENCHMARK (BM_FxType)->DenseRange (0, 9);
